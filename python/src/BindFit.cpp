// Python access to the calibration tool's core: the bending law fitted to measured midribs.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "model/HostMidrib.h"
#include "model/Parameters.h"
#include "python/src/Bindings.h"
#include "python/src/ParameterSet.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/CsvTable.h"
#include "tools/fit/FitJson.h"
#include "tools/fit/FitReport.h"
#include "tools/fit/MidribData.h"

namespace py = pybind11;

namespace pemlo_python {

// Registers on the module the calibration error, a fitting function, a function that draws midribs
// from a parameter set, and the three classes that carry a fit's input. Python fills a source,
// with its column names, and an options object, and passes both to `_fit`, which sorts the leaves
// into groups, calibrates each on its own and returns plain Python values. `_midrib` fits nothing:
// it evaluates the law already in a parameter set at each age. The options class shows the nested
// `law` and `ages` settings as flat properties, so Python never handles those inner structs.
void bindFit(py::module_& m)
{
    // errorBases reads PemloError from the module, so bindErrors must have run on `m` before this.
    // With both bases, `except ValueError` catches the error as well as `except PemloError`.
    py::register_exception<fit::DataError>(m, "FitDataError", errorBases(m, PyExc_ValueError));
    m.def(
        "_fit",
        [](const fit::MidribSource& source, fit::CalibrationOptions options) {
            // The column names are set on the source alone and copied here, so the two cannot
            // disagree. `options` is taken by value, which leaves the caller's object as it was.
            options.columns = source.columns;
            // One fit per group, in the order the groups first appear, as pemlo-fit --group-by fits them.
            std::vector<std::pair<std::string, std::vector<fit::MeasuredLeaf>>> groups;
            // The leaves are taken by non-const reference because each is moved into its group
            // below.
            for (fit::MeasuredLeaf& leaf : fit::readMidribs(source)) {
                // A linear search over a vector keeps the order of first appearance, which a
                // sorted map would lose: leaves of groups B, A, B give B with two leaves, then A
                // with one.
                auto found = std::find_if(groups.begin(), groups.end(),
                                          [&](const auto& g) { return g.first == leaf.group; });
                if (found == groups.end()) {
                    groups.emplace_back(leaf.group, std::vector<fit::MeasuredLeaf>{});
                    // emplace_back may move the vector's storage and leaves the old end iterator
                    // invalid, so `found` is taken again.
                    found = std::prev(groups.end());
                }
                found->second.push_back(std::move(leaf));
            }
            py::list results;
            for (const auto& [group, leaves] : groups) {
                fit::CalibrationOptions groupOptions = options;
                groupOptions.group = group;
                // 0 says that no group column was named; with one named the count is passed even
                // when it is 1.
                groupOptions.groups = source.columns.group.empty() ? 0 : static_cast<int>(groups.size());
                // Declared outside the block below so that the result outlives the scope that
                // releases the interpreter lock.
                fit::Calibration c;
                {
                    // Other Python threads can run during the fit. Only C++ data may be used in
                    // this block; the Python objects are built after it, once the lock is held
                    // again.
                    py::gil_scoped_release released;
                    c = fit::calibrate(leaves, groupOptions);
                }
                std::ostringstream text;
                fit::printReport(text, c, groupOptions);
                // Both branches are wrapped as py::object because the conditional needs one common
                // type.
                const py::object plant = fit::wholeRanks(leaves) ? py::object(py::str(fit::hostPlantFile(c)))
                                                                 : py::object(py::none());
                // The fitted file goes out as bytes, so it reaches Python exactly as produced,
                // with no decoding; the JSON and the report text become str.
                results.append(py::make_tuple(group, py::bytes(c.parameters),
                                              fit::reportAsJson(c, groupOptions).dump(), text.str(), plant));
            }
            return results;
        },
        py::arg("source"), py::arg("options"),
        "Fits the law to the midribs of `source`, one fit per group: for each, the group's value, the fitted "
        "file's bytes, the report as JSON text, the report's text, and the plant file of the host's angles "
        "by rank (None without whole ranks).");

    m.def(
        "_midrib",
        [](ParameterSet& s, const std::vector<float>& ages, int elements, double length, double insertion) {
            if (elements < 1) throw py::value_error("elements must be 1 or more");
            // Written as a negated comparison so that NaN is refused too, since NaN > 0 is false;
            // isfinite then refuses infinity.
            if (!(length > 0.0) || !std::isfinite(length))
                throw py::value_error("length must be a finite number above 0");
            if (!std::isfinite(insertion))
                throw py::value_error("insertion must be a finite number of degrees");
            const model::Parameters& p = s.plugin();
            // Both tables are checked before any lookup by age and before the array is allocated;
            // Python sees an IndexError.
            if (p.bendAngle.points.empty() || p.bendZoneLength.points.empty()) {
                throw py::index_error("the bendAngle or bendZoneLength table is empty");
            }
            // A midrib of n elements has n + 1 points, base and tip included: 3 ages and 30
            // elements give a 3 x 31 x 2 array. The cast comes before the + 1, so the largest int
            // does not overflow.
            py::array_t<double> out({ages.size(), static_cast<std::size_t>(elements) + 1, std::size_t{2}});
            // The unchecked view tests no index, so the loops below rely on a drawn line having no
            // more than elements + 1 points.
            auto view = out.mutable_unchecked<3>();
            for (std::size_t a = 0; a < ages.size(); ++a) {
                // The zone's centre and share are the same at every age; its length and the bend
                // angle are looked up in their tables for this age.
                const model::BendLawAtAge law{p.bendZoneCenter, p.bendZoneShare,
                                              p.bendZoneLength.getValue(ages[a]),
                                              p.bendAngle.getValue(ages[a])};
                // `insertion` comes in degrees and is turned into radians here: 90 becomes about
                // 1.5708.
                const model::Polyline line =
                    model::hostMidrib(law, elements, length, insertion * 0.017453292519943295);
                for (std::size_t k = 0; k < line.size(); ++k) {
                    view(a, k, 0) = line[k].x;
                    view(a, k, 1) = line[k].y;
                }
            }
            return out;
        },
        py::arg("params"), py::arg("ages"), py::arg("elements"), py::arg("length"), py::arg("insertion"),
        "The host-drawn midribs (ages x elements + 1 x 2) of the law in `params`, the model's drawing.");

    // The two text properties are read back as bytes because a plain string member would be
    // decoded as UTF-8 and fail on other encodings; the setters take str or bytes. `columns` is
    // returned as a copy, so changing a field of `source.columns` in Python has no effect on the
    // source: change a MidribColumns object and assign it whole.
    py::class_<fit::MidribSource>(m, "_MidribSource")
        .def(py::init<>())
        .def_readwrite("midribs", &fit::MidribSource::midribs)
        .def_readwrite("leaves", &fit::MidribSource::leaves)
        .def_property(
            "midribs_text", [](const fit::MidribSource& s) { return py::bytes(s.midribsText); },
            [](fit::MidribSource& s, const std::string& text) { s.midribsText = text; })
        .def_property(
            "leaves_text", [](const fit::MidribSource& s) { return py::bytes(s.leavesText); },
            [](fit::MidribSource& s, const std::string& text) { s.leavesText = text; })
        .def_readwrite("where", &fit::MidribSource::where)
        .def_readwrite("only_joined", &fit::MidribSource::onlyJoined)
        .def_property(
            "columns", [](const fit::MidribSource& s) { return s.columns; },
            [](fit::MidribSource& s, const fit::MidribColumns& c) { s.columns = c; });
    // An empty `group` means that no grouping column is named, which `_fit` reports as 0 groups.
    py::class_<fit::MidribColumns>(m, "_MidribColumns")
        .def(py::init<>())
        .def_readwrite("leaf", &fit::MidribColumns::leaf)
        .def_readwrite("age", &fit::MidribColumns::age)
        .def_readwrite("x", &fit::MidribColumns::x)
        .def_readwrite("y", &fit::MidribColumns::y)
        .def_readwrite("plant", &fit::MidribColumns::plant)
        .def_readwrite("plant_required", &fit::MidribColumns::plantRequired)
        .def_readwrite("group", &fit::MidribColumns::group);
    // List-valued properties are converted on each read, so appending to the list Python gets back
    // changes nothing here; assign a whole list instead.
    py::class_<fit::CalibrationOptions>(m, "_CalibrationOptions")
        .def(py::init<>())
        .def_readwrite("knot_count", &fit::CalibrationOptions::knotCount)
        .def_readwrite("test_fraction", &fit::CalibrationOptions::testFraction)
        .def_readwrite("per_leaf", &fit::CalibrationOptions::perLeaf)
        .def_readwrite("per_leaf_starts", &fit::CalibrationOptions::perLeafStarts)
        .def_property(
            "age_mapping",
            [](const fit::CalibrationOptions& o) {
                // Scale, offset and the `given` flag travel as one tuple, so Python sets the three
                // together and in this order.
                return py::make_tuple(o.ages.scale, o.ages.offset, o.ages.given);
            },
            [](fit::CalibrationOptions& o, const std::tuple<double, double, bool>& v) {
                o.ages.scale = std::get<0>(v);
                o.ages.offset = std::get<1>(v);
                o.ages.given = std::get<2>(v);
            })
        .def_readwrite("bootstrap", &fit::CalibrationOptions::bootstrap)
        .def_readwrite("validation_folds", &fit::CalibrationOptions::validationFolds)
        .def_readwrite("candidate_knot_counts", &fit::CalibrationOptions::candidateKnotCounts)
        .def_property(
            "candidate_losses",
            [](const fit::CalibrationOptions& o) {
                std::vector<std::string> names;
                for (fit::Loss l : o.candidateLosses) names.push_back(fit::lossName(l));
                return names;
            },
            [](fit::CalibrationOptions& o, const std::vector<std::string>& names) {
                // Assigning replaces the earlier choice instead of adding to it.
                o.candidateLosses.clear();
                for (const std::string& n : names) {
                    // The name is tested first because the conditional below would take any word
                    // other than "soft-l1" as squared.
                    if (n != "squared" && n != "soft-l1")
                        throw py::value_error("a loss is 'squared' or 'soft-l1', not '" + n + "'");
                    o.candidateLosses.push_back(n == "soft-l1" ? fit::Loss::softL1 : fit::Loss::squared);
                }
            })
        .def_readwrite("repeats", &fit::CalibrationOptions::repeats)
        .def_readwrite("search_at_host_angles", &fit::CalibrationOptions::searchAtHostAngles)
        .def_property(
            "monotone", [](const fit::CalibrationOptions& o) { return o.law.monotone; },
            [](fit::CalibrationOptions& o, const std::vector<std::string>& v) { o.law.monotone = v; })
        .def_property(
            "soft_l1", [](const fit::CalibrationOptions& o) { return o.law.loss == fit::Loss::softL1; },
            [](fit::CalibrationOptions& o, bool soft) {
                // This flag and `candidate_losses` set different fields: this one the loss in
                // `law`, the other the list of candidates.
                o.law.loss = soft ? fit::Loss::softL1 : fit::Loss::squared;
            })
        .def_property(
            "min_zone_elements", [](const fit::CalibrationOptions& o) { return o.law.minZoneElements; },
            [](fit::CalibrationOptions& o, int v) { o.law.minZoneElements = v; })
        .def_property(
            "max_element_turn", [](const fit::CalibrationOptions& o) { return o.law.maxElementTurnDegrees; },
            [](fit::CalibrationOptions& o, double v) { o.law.maxElementTurnDegrees = v; })
        .def_property(
            "ranges",
            [](const fit::CalibrationOptions& o) {
                // Each range reads as (entry, low, high), the same shape the setter takes, so a
                // value read from one options object can be assigned to another.
                std::vector<std::tuple<std::string, double, double>> out;
                for (const fit::EntryRange& r : o.law.ranges) out.emplace_back(r.entry, r.low, r.high);
                return out;
            },
            [](fit::CalibrationOptions& o, const std::vector<std::tuple<std::string, double, double>>& v) {
                // Cleared first, so an empty list removes every range.
                o.law.ranges.clear();
                for (const auto& [entry, low, high] : v) o.law.ranges.push_back({entry, low, high});
            })
        .def_property(
            "base_parameters",
            [](const fit::CalibrationOptions& o) { return py::bytes(o.law.baseParameters); },
            [](fit::CalibrationOptions& o, const std::string& text) { o.law.baseParameters = text; })
        .def_property(
            "elements", [](const fit::CalibrationOptions& o) { return o.law.elements; },
            [](fit::CalibrationOptions& o, int v) { o.law.elements = v; })
        .def_property(
            "knots", [](const fit::CalibrationOptions& o) { return o.law.knots; },
            [](fit::CalibrationOptions& o, const std::vector<float>& v) { o.law.knots = v; })
        .def_property(
            "smooth", [](const fit::CalibrationOptions& o) { return o.law.smooth; },
            [](fit::CalibrationOptions& o, double v) { o.law.smooth = v; })
        .def_property(
            "host_drawing",
            [](const fit::CalibrationOptions& o) { return o.law.drawing == fit::Drawing::host; },
            [](fit::CalibrationOptions& o, bool host) {
                // The enum is shown to Python as a flag: True selects the host's drawing, False
                // the plain one.
                o.law.drawing = host ? fit::Drawing::host : fit::Drawing::plain;
            })
        .def_property(
            "starts", [](const fit::CalibrationOptions& o) { return o.law.starts; },
            [](fit::CalibrationOptions& o, int v) { o.law.starts = v; })
        .def_property(
            "threads", [](const fit::CalibrationOptions& o) { return o.law.threads; },
            [](fit::CalibrationOptions& o, int v) { o.law.threads = v; })
        .def_property(
            "seed", [](const fit::CalibrationOptions& o) { return o.law.seed; },
            [](fit::CalibrationOptions& o, unsigned v) { o.law.seed = v; })
        .def_property(
            "evaluations", [](const fit::CalibrationOptions& o) { return o.law.globalEvaluations; },
            [](fit::CalibrationOptions& o, int v) { o.law.globalEvaluations = v; });
}

}  // namespace pemlo_python
