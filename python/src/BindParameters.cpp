// Python access to a parameter file's fields and to the plug-in's tables and laws, element by element over
// numpy arrays.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "model/ParameterEntries.h"
#include "model/ParameterFile.h"
#include "model/ParameterText.h"
#include "python/src/Bindings.h"
#include "python/src/ParameterSet.h"
#include "tools/check/EntryNotes.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace pemlo_python {

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Held for the life of the process: Python may be gone when static objects die.
py::handle tableType;   // collections.namedtuple("Table", "ages values")
// Both handles are empty until bindParameters sets them, so nothing that makes or tests a Table or
// a report may run before that.
py::handle reportType;  // collections.namedtuple("ReadReport", ...)

// Copies the pairs into two float32 columns and wraps them in the named tuple, so a Table that
// Python holds on to doesn't follow later changes of the parameters.
py::object tableObject(const Pemloparameter& table)
{
    const py::ssize_t n = static_cast<py::ssize_t>(table.points.size());
    FloatArray ages(n);
    FloatArray values(n);
    // The accessor checks the number of dimensions once and then writes without bounds checks, so
    // the loop below must stay within `n`.
    auto a = ages.mutable_unchecked<1>();
    auto v = values.mutable_unchecked<1>();
    for (py::ssize_t i = 0; i < n; ++i) {
        a(i) = table.points[static_cast<std::size_t>(i)].x;
        v(i) = table.points[static_cast<std::size_t>(i)].y;
    }
    // A copy of the pairs: read-only, so that a write to it raises instead of
    // being lost (the table changes only through an assignment or set_table).
    for (FloatArray* column : {&ages, &values}) column->attr("flags").attr("writeable") = false;
    return tableType(ages, values);
}

// The shortest text that reads back to `value`.
std::string numberText(double value)
{
    // NaN is unequal to itself, so the comparison in the loop below could not succeed for it.
    if (std::isnan(value)) return "nan";
    std::ostringstream text;
    text << std::setprecision(17) << value;
    // Tries one digit more at a time and stops at the first text that reads back to the same
    // double: 0.1 is done with one digit, 0.25 needs two. Seventeen digits are enough for a
    // double, so the long form only backs up the loop.
    for (int digits = 1; digits <= 17; ++digits) {
        std::ostringstream shorter;
        shorter << std::setprecision(digits) << value;
        if (std::stod(shorter.str()) == value) return shorter.str();
    }
    return text.str();
}

// Refuses at once, in the unit given, what the table cannot hold: a value that
// is not a number or infinite, or one beyond single precision (an age of 1e39
// would be read as infinite, 1e300 degrees as an infinite angle).
void checkPoint(const std::string& name, std::size_t pair, const char* what, double value, const char* unit)
{
    // The tests go from special to general: infinity is also greater than FLT_MAX, so it must be
    // asked for first to get its own message.
    std::string problem;
    if (std::isnan(value)) {
        problem = "is not a number (NaN)";
    } else if (std::isinf(value)) {
        problem = "is infinite";
    } else if (std::fabs(value) > FLT_MAX) {
        problem = "is beyond single precision, whose largest number is 3.4028235e+38";
    }
    if (problem.empty()) return;
    // Pairs are counted from 1 in the message, as in the "pair" column of to_dict. The unit is
    // left out where it is empty, as for ages.
    const std::string given = numberText(value) + (unit[0] != '\0' ? std::string(" ") + unit : "");
    throw py::value_error(name + ": the " + what + " of pair " + std::to_string(pair + 1) + ", " + given +
                          ", " + problem + "; a table holds finite single-precision numbers");
}

// A Table, a pair (ages, values) or an array of shape (n, 2) as breakpoints,
// each checked in `unit` ("degrees", "radians" or "" for a table of plain values).
std::vector<couple> tablePoints(const py::object& given, int entry, const char* unit)
{
    const std::string name = parameterEntryField(entry);
    // The values stay in double precision until checkPoint has seen them; as floats, 1e39 would
    // already have become infinite and could not be quoted as given.
    std::vector<std::pair<double, double>> read;
    // Only a numpy array with two dimensions is read as rows of (age, value). The array [[0, 1],
    // [2, 3]] gives the pairs (0, 1) and (2, 3), while the same numbers as nested lists take the
    // other branch and give the ages 0, 1 and the values 2, 3.
    if (py::isinstance<py::array>(given) && py::array(given).ndim() == 2) {
        const DoubleArray pairs = DoubleArray::ensure(given);
        if (!pairs || pairs.shape(1) != 2)
            throw py::value_error(name + ": an array of pairs has the shape (n, 2)");
        for (py::ssize_t i = 0; i < pairs.shape(0); ++i) read.emplace_back(pairs.at(i, 0), pairs.at(i, 1));
    } else {
        const std::string takes = name + " takes (ages, values) or an array of shape (n, 2)";
        // A string is a sequence too, and one of two characters would pass the length test below,
        // so strings are turned away here.
        if (!py::isinstance<py::sequence>(given) || py::isinstance<py::str>(given))
            throw py::type_error(takes);
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(given);
        if (pair.size() != 2) throw py::value_error(takes);
        // `ensure` returns an empty handle instead of throwing when the conversion fails, so both
        // results are tested before use. Whole numbers and numpy scalars of other types are
        // converted to double.
        const DoubleArray ages = DoubleArray::ensure(pair[0]);
        const DoubleArray values = DoubleArray::ensure(pair[1]);
        if (!ages || !values || ages.ndim() != 1 || values.ndim() != 1) {
            PyErr_Clear();
            throw py::value_error(name + ": ages and values are one-dimensional arrays of numbers");
        }
        if (ages.shape(0) != values.shape(0)) {
            throw py::value_error(name + ": " + std::to_string(ages.shape(0)) + " ages but " +
                                  std::to_string(values.shape(0)) + " values");
        }
        for (py::ssize_t i = 0; i < ages.shape(0); ++i) read.emplace_back(ages.at(i), values.at(i));
    }
    // The pairs keep the order in which they were given. Two empty columns pass all the checks and
    // make a table without pairs.
    std::vector<couple> points;
    for (std::size_t i = 0; i < read.size(); ++i) {
        checkPoint(name, i, "age", read[i].first, "");
        checkPoint(name, i, "value", read[i].second, unit);
        // checkPoint has let through only finite values within single precision, so this narrowing
        // rounds but does not overflow.
        points.push_back(couple{static_cast<float>(read[i].first), static_cast<float>(read[i].second)});
    }
    return points;
}

// Declared ahead because setTableIn uses it before its definition; it throws for a name that is no
// table, so callers need not test the result.
int tableEntry(const std::string& name);

// More than a full turn: as radians a leaf's angle rarely reaches it, as degrees it is common.
constexpr float largestLikelyRadians = 6.2831855f;

// The last step of both setters. It replaces the table's pairs as a whole, after the checks have
// passed, so a refused assignment leaves the old table in place.
void putTable(ParameterSet& set, int entry, std::vector<couple> points)
{
    // An angle table holds what a file's degrees can give, so that writing it
    // and reading it back keeps every bit.
    if (parameterEntry(entry).angles) {
        for (couple& p : points) p.y = model::nearestFileRadians(p.y);
    }
    (set.plugin().*parameterEntry(entry).tableField).points = std::move(points);
}

// A bare assignment to an angle table takes radians, as the getter gives them;
// values that look like degrees are refused rather than taken as radians.
void setTable(ParameterSet& set, int entry, const py::object& given)
{
    // The unit given here only words the messages of checkPoint; it converts nothing.
    std::vector<couple> points = tablePoints(given, entry, parameterEntry(entry).angles ? "radians" : "");
    // A Table, such as one read from another Params, carries radians by definition, so the test
    // for degrees below is skipped and it can be assigned whatever the size of its angles.
    const bool fromTable = py::isinstance(given, tableType);
    if (parameterEntry(entry).angles && !fromTable) {
        // The test goes by the largest magnitude, so -45 counts like 45. One value over the limit
        // refuses the whole table; a table whose values reach 3 at most is taken as radians.
        float largest = 0.0f;
        for (const couple& p : points) {
            if (std::isfinite(p.y)) largest = std::max(largest, std::fabs(p.y));
        }
        if (largest > largestLikelyRadians) {
            const std::string name = parameterEntryField(entry);
            std::ostringstream value;
            value << largest;
            throw py::value_error(name + ": a value of " + value.str() + " looks like degrees, but " + name +
                                  " = (ages, values) takes radians; say which: "
                                  "params.set_table('" +
                                  name + "', ages, degrees=[...]) or params.set_table('" + name +
                                  "', ages, radians=[...])");
        }
    }
    putTable(set, entry, std::move(points));
}

// set_table(name, ages, values=None, *, degrees=None, radians=None): an angle
// table in the unit named, any other table from its values.
void setTableIn(ParameterSet& set, const std::string& name, const py::object& ages, const py::object& values,
                const py::object& degrees, const py::object& radians)
{
    // An unknown name ends here with a ValueError that lists the tables, before the other
    // arguments are looked at.
    const int entry = tableEntry(name);
    const bool angles = parameterEntry(entry).angles;
    // Each comparison counts as 0 or 1, so the sum is the number of value arguments that were
    // given.
    const int given = !values.is_none() + !degrees.is_none() + !radians.is_none();
    // An angle table needs exactly one of degrees and radians. The second test refuses `values`
    // even when it stands alone, because it doesn't say which unit is meant.
    if (angles && (given != 1 || !values.is_none())) {
        throw py::type_error(name +
                             " holds angles: give them as degrees=[...] or as radians=[...], one of the two");
    }
    // The reverse case: one argument, and it must be `values`. Giving both `values` and `degrees`
    // makes the count 2 and is refused as well.
    if (!angles && (given != 1 || values.is_none())) {
        throw py::type_error(name +
                             " holds no angles: give its values as values=[...] (or as the third argument)");
    }
    const py::object& chosen = !values.is_none() ? values : !degrees.is_none() ? degrees : radians;
    const char* unit = !degrees.is_none() ? "degrees" : !radians.is_none() ? "radians" : "";
    // Wrapped in a tuple, the two columns take the (ages, values) branch of tablePoints, which
    // checks that they have one dimension and the same length. Messages quote the numbers in the
    // unit the caller used, since the conversion comes afterwards.
    std::vector<couple> points = tablePoints(py::make_tuple(ages, chosen), entry, unit);
    // Degrees become radians exactly as the reader makes them of a file's value.
    if (!degrees.is_none()) {
        for (couple& p : points) p.y = model::radiansFromFile(p.y);
    }
    // Angles given as radians go through the rounding in putTable just as converted degrees do.
    putTable(set, entry, std::move(points));
}

// One row per value: a number or category on a row of its own (pair 0, no
// age), a table's pairs one to a row; angles in degrees, as the file writes them.
py::dict longTable(const ParameterSet& s)
{
    std::vector<std::int64_t> entries;
    std::vector<std::int64_t> pairs;
    std::vector<double> ages;
    std::vector<double> values;
    py::list fields;
    py::list units;
    const model::Parameters& p = s.plugin();
    // Entries are numbered from 1, so the loops over them run up to and including the count.
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        const py::str field(parameterEntryField(entry));
        const py::str unit(check::entryNotes(entry).unit);
        // The six columns grow only through this lambda, which adds one item to each, so they keep
        // the same length and row i means the same value in all of them.
        const auto row = [&](std::int64_t pair, double age, double value) {
            entries.push_back(entry);
            pairs.push_back(pair);
            ages.push_back(age);
            values.push_back(value);
            fields.append(field);
            units.append(unit);
        };
        switch (e.kind) {
            case EntryKind::category:
                row(0, std::nan(""), static_cast<double>(p.*e.categoryField));
                break;
            case EntryKind::number:
                row(0, std::nan(""), p.*e.numberField);
                break;
            case EntryKind::table: {
                const std::vector<couple>& points = (p.*e.tableField).points;
                for (std::size_t i = 0; i < points.size(); ++i) {
                    double value = points[i].y;
                    if (e.angles) {
                        // fileDegrees may have no degrees to offer for an angle. The plain
                        // conversion then steps in, worked in double precision because its factor
                        // is a double.
                        const std::optional<float> written = model::fileDegrees(points[i].y);
                        value = written ? *written : points[i].y * (180.0 / 3.14159265358979323846);
                    }
                    // Pairs count from 1 here; 0 is kept for the numbers and categories, which
                    // have no pairs.
                    row(static_cast<std::int64_t>(i + 1), points[i].x, value);
                }
                break;
            }
        }
    }
    // With the dtype "object" numpy keeps the Python strings themselves instead of making a
    // fixed-width text type as wide as the longest one.
    const py::object asArray = py::module_::import("numpy").attr("array");
    py::dict d;
    // No owner is passed, so numpy copies the data; the vectors end with this function.
    d["entry"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(entries.size()), entries.data());
    d["field"] = asArray(fields, "dtype"_a = "object");
    d["pair"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(pairs.size()), pairs.data());
    d["age"] = py::array_t<double>(static_cast<py::ssize_t>(ages.size()), ages.data());
    d["value"] = py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
    d["unit"] = asArray(units, "dtype"_a = "object");
    return d;
}

// Compares the name with the table entries alone, so the name of a number or category is refused
// like an unknown one. The list of names is put together only when the search has failed.
int tableEntry(const std::string& name)
{
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        if (isTableEntry(entry) && name == parameterEntryField(entry)) return entry;
    }
    std::string names;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        if (isTableEntry(entry)) names += std::string(names.empty() ? "" : ", ") + parameterEntryField(entry);
    }
    throw py::value_error("no table named '" + name + "'; the tables are " + names);
}

// Bytes from a file as Python text; bytes that are not UTF-8 survive as escapes.
py::str fileText(const std::string& bytes)
{
    // Each byte that doesn't decode becomes a lone surrogate, 0xFF for instance U+DCFF, and
    // encoding with the same error handler gives the byte back.
    PyObject* text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    // The decoder returned a new reference, which `steal` takes over; borrowing it would leak the
    // string.
    return py::reinterpret_steal<py::str>(text);
}

geomType shrinkKind(const py::object& kind)
{
    if (py::isinstance<py::str>(kind)) {
        const std::string name = py::cast<std::string>(kind);
        if (name == "length") return GEOM_LENGTH;
        // Another string falls through to the error at the end, like a value of a wrong type.
        if (name == "diameter") return GEOM_DIAMETER;
    } else if (py::isinstance<py::int_>(kind) && !py::isinstance<py::bool_>(kind)) {
        // Python's bool is a subclass of int, so without the test above True would pass for 1 and
        // mean the diameter.
        const long long value = py::cast<long long>(kind);
        if (value == GEOM_LENGTH) return GEOM_LENGTH;
        if (value == GEOM_DIAMETER) return GEOM_DIAMETER;
    }
    throw py::value_error("the kind of a shrink is 'length' (0) or 'diameter' (1), not " +
                          py::cast<std::string>(py::repr(kind)));
}

// Entry and line numbers start at 1, so 0 stands for "none" and becomes None in the report. The
// entry itself is passed on as the number it is. The word and message may quote raw bytes of the
// file and go through fileText for that reason.
py::object readReport(const ReadOutcome& o)
{
    return reportType(o.stop, o.entry,
                      o.entry > 0 ? py::object(py::str(parameterEntryField(o.entry))) : py::none(),
                      o.line > 0 ? py::object(py::int_(o.line)) : py::none(), fileText(o.word),
                      fileText(o.message), o.entriesRead);
}

// Arguments whose shapes do not broadcast raise numpy's own ValueError.
template <class... Arrays>
void requireBroadcast(const Arrays&... arrays)
{
    // Called for its error alone; the broadcast object it returns is dropped.
    py::module_::import("numpy").attr("broadcast")(arrays...);
}

// The plug-in's look-up throws std::out_of_range on a table without pairs; the
// IndexError raised for it names the empty tables among `tables` (those the
// call `reader` reads, "" for a look-up of one table) and how to fill one.
[[noreturn]] void emptyTable(const ParameterSet& s, const std::vector<std::string>& tables,
                             const char* reader)
{
    // The tables are looked at again here because the exception doesn't say which one the look-up
    // failed on.
    std::vector<std::string> empty;
    for (const std::string& name : tables) {
        if ((s.plugin().*parameterEntry(tableEntry(name)).tableField).points.empty()) empty.push_back(name);
    }
    // Reaching this means the out_of_range came from something other than a missing pair. Blaming
    // a table would mislead, so it is raised as an internal error.
    if (empty.empty()) throw std::logic_error("a look-up failed on a table that is not empty");
    // Names two tables at most, which covers the callers: bending passes two, torsion and table
    // one. With both of bending's tables empty the text begins "bending: bendZoneLength and
    // bendAngle are empty".
    std::string names = empty[0];
    if (empty.size() > 1) names += " and " + empty[1];
    const std::string& first = empty[0];
    // The hint follows the first empty table, since set_table accepts different arguments for
    // angle tables and for the others.
    const char* given = parameterEntry(tableEntry(first)).angles ? "degrees=[...]" : "values=[...]";
    throw py::index_error((reader[0] != '\0' ? std::string(reader) + ": " : std::string()) + names +
                          (empty.size() > 1 ? " are" : " is") +
                          " empty, and a table's look-up needs at least one (age, value) pair; give " +
                          first + " its pairs with params.set_table('" + first + "', ages, " + given + ")");
}

using Law = float (model::Parameters::*)(int, float, float, float, float) const;

// A law element by element; neither law reads the category, so 0 serves.
void bindLaw(py::class_<ParameterSet>& c, const char* name, Law law, std::vector<std::string> tables,
             const char* doc)
{
    // The lambda keeps its own copy of the table list but only the pointer to `name`, so the name
    // must be text that lasts as long as the class, such as a string literal.
    c.def(
        name,
        [law, name, tables](ParameterSet& s, FloatArray position, FloatArray elemLength,
                            FloatArray axisLength, FloatArray age) {
            // Must come before the vectorized call, which would otherwise raise an error of its
            // own for shapes that don't fit together.
            requireBroadcast(position, elemLength, axisLength, age);
            const model::Parameters& p = s.plugin();
            try {
                // The arguments have already been converted to float32, so the law sees single
                // precision whatever the caller passed. Where the broadcast shape is empty the law
                // isn't called, and an empty table goes unnoticed.
                return py::vectorize([&p, law](float sv, float l, float L, float a) {
                    return (p.*law)(0, sv, l, L, a);
                })(position, elemLength, axisLength, age);
            } catch (const std::out_of_range&) {
                // This call doesn't return, so the lambda needs no value to give back on this
                // path.
                emptyTable(s, tables, name);
            }
        },
        py::arg("position"), py::arg("elem_length"), py::arg("axis_length"), py::arg("age"), doc);
}

// What a numeric field is assigned: anything pybind takes as `T` (a number,
// a numpy scalar), else a TypeError that names the field and what was given.
template <class T>
T fieldValue(const char* name, const py::object& given, const char* takes)
{
    py::detail::make_caster<T> caster;
    // The second argument allows pybind's conversions, which lets numpy scalars in. For a
    // whole-number type a float is still refused, so 2.5 does not become the category 2.
    if (caster.load(given, true)) return py::detail::cast_op<T>(caster);
    // A failed conversion can leave a Python error set, which would get in the way of the calls to
    // Python below.
    PyErr_Clear();
    // The cut keeps a large array or a long string from filling the message.
    const std::string what = py::cast<std::string>(py::repr(given)).substr(0, 80);
    // A whole number that did not load into a whole-number type can only have been too large or
    // too small, for instance 2**63 for a signed 64-bit field. It gets the message about the range
    // instead of the one about the type.
    if (std::is_integral<T>::value && PyIndex_Check(given.ptr()) && !py::isinstance<py::bool_>(given)) {
        throw py::type_error(std::string(name) + " is " + takes + ", and " + what + " is out of its range");
    }
    throw py::type_error(std::string(name) + " is " + takes + ", not " + what + " (" +
                         py::cast<std::string>(py::type::handle_of(given).attr("__name__")) + ")");
}

void bindFields(py::class_<ParameterSet>& c)
{
    // One Python property is made per entry, under the name parameterEntryField gives it, so a new
    // entry in the table of entries shows up here without further code.
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& f = parameterEntry(entry);
        // The setters capture this pointer, not a copy of the text, so the name has to outlive the
        // loop and last as long as the class.
        const char* name = parameterEntryField(entry);
        switch (f.kind) {
            case EntryKind::category:
                // The captures copy the pointer to the member, so the accessors don't depend on
                // the loop's reference `f`.
                c.def_property(
                    name, [m = f.categoryField](const ParameterSet& s) { return s.plugin().*m; },
                    [m = f.categoryField, name](ParameterSet& s, const py::object& v) {
                        s.plugin().*m = fieldValue<std::int64_t>(name, v, "a whole number (signed 64-bit)");
                    },
                    "a category bound, a signed 64-bit integer");
                break;
            case EntryKind::number:
                c.def_property(
                    name, [m = f.numberField](const ParameterSet& s) { return s.plugin().*m; },
                    [m = f.numberField, name](ParameterSet& s, const py::object& v) {
                        s.plugin().*m = fieldValue<float>(name, v, "a number (single precision)");
                    },
                    "a single-precision value; a value set is rounded to single precision");
                break;
            case EntryKind::table:
                // The getter returns a fresh read-only copy and the setter replaces the whole
                // table through setTable, so there is no way to change a single pair in place.
                c.def_property(
                    name, [m = f.tableField](const ParameterSet& s) { return tableObject(s.plugin().*m); },
                    [entry](ParameterSet& s, const py::object& v) { setTable(s, entry, v); },
                    f.angles
                        ? "Table(ages, values), values in radians; set with set_table(name, ages, "
                          "degrees=... or "
                          "radians=...), or with (ages, radians) or an (n, 2) array (values that look like "
                          "degrees are refused)"
                        : "Table(ages, values); set with (ages, values) or an (n, 2) array");
                break;
        }
    }
}

// A parameter set as picklable state: every field's value (numbers and table
// pairs as Python floats, which hold single precision exactly), the labels,
// the path and the read report; a sweep's workers get the very bits.
py::tuple pickledState(const ParameterSet& s)
{
    const model::Parameters& p = s.plugin();
    py::list fields;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        switch (e.kind) {
            case EntryKind::category:
                // A Python int holds the 64-bit category exactly, where a float would lose digits
                // beyond 2**53.
                fields.append(py::int_(p.*e.categoryField));
                break;
            case EntryKind::number:
                fields.append(py::float_(p.*e.numberField));
                break;
            case EntryKind::table: {
                py::list pairs;
                for (const couple& c : (p.*e.tableField).points) pairs.append(py::make_tuple(c.x, c.y));
                fields.append(pairs);
                break;
            }
        }
    }
    py::list labels;
    // The labels are indexed by entry, from 1, but the pickled list starts at 0, so the label of
    // entry 1 is item 0; fromPickledState shifts them back. Bytes are used because a label need
    // not be valid UTF-8.
    for (int entry = 1; entry <= parameterEntryCount; ++entry) labels.append(py::bytes(s.labels[entry]));
    const ReadOutcome& o = s.outcome;
    // The leading 1 numbers the layout of this tuple. fromPickledState reads the items by position
    // and checks that number, so a change to the order or contents needs a new number in both
    // functions.
    return py::make_tuple(
        1, py::bytes(s.path), fields, labels,
        py::make_tuple(o.stop, o.entry, o.line, py::bytes(o.word), py::bytes(o.message), o.entriesRead));
}

ParameterSet fromPickledState(const py::tuple& state)
{
    // The length is tested first, so that an empty tuple is refused before its first item is read.
    if (state.size() != 5 || py::cast<int>(state[0]) != 1)
        throw py::value_error("not the pickled state of a pemlo.Params of this version");
    ParameterSet s;
    s.path = py::cast<std::string>(state[1]);
    model::Parameters& p = s.plugin();
    const py::list fields = state[2];
    const py::list labels = state[3];
    // The fields are matched by position alone, so a state with another number of entries could
    // put values into the wrong fields.
    if (fields.size() != parameterEntryCount || labels.size() != parameterEntryCount)
        throw py::value_error("the pickled pemlo.Params holds another number of fields");
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        const py::handle field = fields[static_cast<std::size_t>(entry - 1)];
        switch (e.kind) {
            case EntryKind::category:
                p.*e.categoryField = py::cast<std::int64_t>(field);
                break;
            case EntryKind::number:
                p.*e.numberField = py::cast<float>(field);
                break;
            case EntryKind::table: {
                std::vector<couple> points;
                for (const py::handle pair : py::reinterpret_borrow<py::list>(field)) {
                    const py::tuple xy = py::reinterpret_borrow<py::tuple>(pair);
                    // The pairs are stored directly and not through putTable, which rounds angles;
                    // unpickling must give back the bits that were pickled.
                    points.push_back(couple{py::cast<float>(xy[0]), py::cast<float>(xy[1])});
                }
                (p.*e.tableField).points = std::move(points);
                break;
            }
        }
        // The conversion to std::string takes bytes as they are, so labels that are not UTF-8 come
        // back unchanged.
        s.labels[entry] = py::cast<std::string>(labels[static_cast<std::size_t>(entry - 1)]);
    }
    // The items follow the order in which pickledState wrote them: stop, entry, line, word,
    // message, entries read.
    const py::tuple o = state[4];
    s.outcome.stop = py::cast<std::string>(o[0]);
    s.outcome.entry = py::cast<int>(o[1]);
    s.outcome.line = py::cast<int>(o[2]);
    s.outcome.word = py::cast<std::string>(o[3]);
    s.outcome.message = py::cast<std::string>(o[4]);
    s.outcome.entriesRead = py::cast<int>(o[5]);
    return s;
}

}  // namespace

void bindParameters(py::module_& m)
{
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    // Named as the package shows them, not after the module that made them.
    tableType = namedtuple("Table", "ages values", "module"_a = "pemlo").release();
    // release() gives up the reference without counting it down, so both types stay alive after
    // this function, even if the module's own attributes are deleted.
    reportType =
        namedtuple("ReadReport", "stop entry field line word message entries_read", "module"_a = "pemlo")
            .release();
    m.attr("ReadReport") = reportType;
    m.attr("Table") = tableType;
    m.attr("GEOM_LENGTH") = static_cast<int>(GEOM_LENGTH);
    m.attr("GEOM_DIAMETER") = static_cast<int>(GEOM_DIAMETER);

    // The names are collected in entry order, so FIELDS[0] is the field of entry 1, and frozen in
    // a tuple so that Python code can't change the list.
    py::list fieldNames;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) fieldNames.append(parameterEntryField(entry));
    m.attr("FIELDS") = py::tuple(fieldNames);

    py::class_<ParameterSet> c(m, "Params",
                               R"(The plug-in's parameters, every field under the plug-in's own name.

Params() holds what the plug-in holds before it reads a file; pemlo.read(path)
gives what it holds after reading one.)");
    c.def(py::init<>());
    c.def_static("_from_bytes", &ParameterSet::fromBytes, py::arg("path"), py::arg("data"));
    c.def_property_readonly(
        "path", [](const ParameterSet& s) { return fileText(s.path); },
        "the file read, '' for parameters built in memory");
    c.def_property_readonly(
        "report", [](const ParameterSet& s) { return readReport(s.outcome); },
        "how reading the file went: stop, entry, field, line, word, message, entries_read");
    c.def_property_readonly(
        "labels",
        [](const ParameterSet& s) {
            py::list labels;
            for (int entry = 1; entry <= parameterEntryCount; ++entry)
                labels.append(fileText(s.labels[entry]));
            return py::tuple(labels);
        },
        "each entry's label as read, '' where none was");
    c.def("copy", &ParameterSet::copy, "an independent copy");
    c.def("__copy__", &ParameterSet::copy);
    // The memo that Python passes is ignored: copy() already gives an independent set.
    c.def("__deepcopy__", [](const ParameterSet& s, const py::object&) { return s.copy(); });
    c.def(py::pickle(&pickledState, &fromPickledState));
    c.def(
        "_file_bytes",
        [](const ParameterSet& s) { return py::bytes(model::parameterText(s.plugin(), s.labels)); },
        "the parameter file's bytes, which the plug-in reads back to the same bits");
    c.def(
        "__eq__",
        [](const ParameterSet& a, const py::object& b) -> py::object {
            // NotImplemented lets Python ask the other operand and, if that doesn't know either,
            // settle for unequal instead of raising an error.
            if (!py::isinstance<ParameterSet>(b))
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            // Only the plug-in's parameters are compared; two sets read from different paths, or
            // with different labels or reports, can be equal.
            return py::bool_(model::sameParameters(a.plugin(), py::cast<const ParameterSet&>(b).plugin()));
        },
        "the same bits in every field");
    // Equality goes by the fields, and these can be assigned, so a hash could change while the
    // object sits in a dict or set. With None, Python refuses to hash it.
    c.attr("__hash__") = py::none();
    bindFields(c);

    bindLaw(c, "bending", &model::Parameters::computeBending, {"bendZoneLength", "bendAngle"},
            "The plug-in's bending angle (radians, float32) of each element, arguments broadcast as numpy "
            "does.\nIndexError naming the table when one it reads (bendZoneLength, bendAngle) is empty.");
    bindLaw(
        c, "torsion", &model::Parameters::computeTorsion, {"torsionAngle"},
        "The plug-in's torsion angle (radians, float32) of each element, arguments broadcast as numpy "
        "does.\nIndexError naming the table when torsionAngle, which it reads past torsionStart, is empty.");
    c.def(
        "table",
        [](ParameterSet& s, const std::string& name, FloatArray ages) {
            // A reference, not a copy: the look-ups below read the set's own table, which `s`
            // keeps alive during the call.
            const Pemloparameter& table = s.plugin().*parameterEntry(tableEntry(name)).tableField;
            // Asked of no age, an empty table gives an empty array, as a law does.
            if (table.points.empty() && ages.size() > 0) emptyTable(s, {name}, "");
            // The empty table has been dealt with above, so unlike in bindLaw no exception needs
            // catching around the look-ups.
            return py::vectorize([&table](float x) { return table.getValue(x); })(ages);
        },
        py::arg("name"), py::arg("ages"),
        "The plug-in's look-up of the table `name` (float32) at each age; IndexError naming the table when "
        "it\n"
        "is empty.");
    // After the keyword-only mark `degrees` and `radians` must be named, so a third positional
    // argument can only be `values`; setTableIn then refuses that for an angle table.
    c.def("set_table", &setTableIn, py::arg("name"), py::arg("ages"), py::arg("values") = py::none(),
          py::kw_only(), py::arg("degrees") = py::none(), py::arg("radians") = py::none(),
          "Sets the table `name` from its ages and values: an angle table (bendAngle, torsionAngle,\n"
          "tillerAngle) from degrees=[...] (converted as the reader converts a file's degrees) or\n"
          "radians=[...], any other table from values=[...].");
    c.def("to_dict", &longTable,
          "Every value as a long table, one 1-D array per column: entry, field, pair (0 for a number or\n"
          "category, from 1 for a table's pairs), age (NaN off a table), value (angles in degrees, as the\n"
          "file writes them; categories as float64, exact to 2**53) and unit. pandas.DataFrame takes it.");
    c.def(
        "shrink",
        [](ParameterSet& s, const py::object& kind, FloatArray age, DoubleArray value) {
            // The kind is settled once for the whole call; only the age and the value are
            // broadcast against each other.
            const geomType k = shrinkKind(kind);
            requireBroadcast(age, value);
            const model::Parameters& p = s.plugin();
            // The age is taken as single precision, while the value stays a double on its way in.
            return py::vectorize([&p, k](float a, double v) { return p.shrunk(k, a, v); })(age, value);
        },
        py::arg("kind"), py::arg("age"), py::arg("value"),
        "The length ('length') or diameter ('diameter') the plug-in leaves for a leaf element whose "
        "internode\n"
        "is `age` old (float64, as the host's record holds it), arguments broadcast as numpy does.");
}

}  // namespace pemlo_python
