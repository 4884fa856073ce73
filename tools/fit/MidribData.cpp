// Measured midribs read from CSV files: one polyline per leaf with its age and plant.
#include "tools/fit/MidribData.h"

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstdlib>  // std::strtod
#include <map>
#include <set>

#include "support/QuotedInput.h"

namespace fit {

namespace {

// A per-leaf column found in one of the two tables.
struct LeafColumn {
    // Null here and -1 in `index` go together and mean not found; callers test `index`. The
    // pointer leads into the `Tables` object that gave it, so a column must not be used after that
    // object is gone.
    const CsvTable* table = nullptr;
    int index = -1;
};

// Joins the midrib table, one row per point, with the optional leaf table, one row per leaf, on
// the leaf id. A name is first resolved to a `LeafColumn` by `find` or `require`; `field` then
// reads its value for a given midrib row, from whichever table holds it.
class Tables {
public:
    explicit Tables(const MidribSource& source)
    {
        // An empty text counts as not given, and the table is then read from its path.
        midribs_ = source.midribsText.empty() ? readCsv(source.midribs)
                                              : parseCsv(source.midribs, source.midribsText);
        if (!source.leaves.empty() || !source.leavesText.empty()) {
            leaves_ = source.leavesText.empty() ? readCsv(source.leaves)
                                                : parseCsv(source.leaves, source.leavesText);
            haveLeaves_ = true;
            const int key = leaves_.column(source.columns.leaf);
            // Without the leaf column in this table too there is nothing to join on.
            if (key < 0) throw missing(leaves_, source.columns.leaf);
            for (std::size_t r = 0; r < leaves_.rows.size(); ++r) {
                // `emplace` leaves an existing key alone and returns false in `second`, so a
                // repeated id is caught here; with two rows for one leaf, its values would depend
                // on which was taken.
                if (!leafRow_.emplace(leaves_.rows[r][static_cast<std::size_t>(key)], r).second) {
                    throw DataError(leaves_.where(r) + ": leaf " +
                                    support::cutText(leaves_.rows[r][static_cast<std::size_t>(key)]) +
                                    " appears a second time");
                }
            }
        }
    }

    const CsvTable& midribs() const { return midribs_; }

    // False only when there is a leaf table without a row for `leaf`.
    bool joined(const std::string& leaf) const { return !haveLeaves_ || leafRow_.count(leaf) > 0; }

    // -1 when neither table has it.
    LeafColumn find(const std::string& name) const
    {
        // The midrib table wins when both have the column, so a leaf table cannot override a value
        // written beside the points.
        if (midribs_.column(name) >= 0) return {&midribs_, midribs_.column(name)};
        if (haveLeaves_ && leaves_.column(name) >= 0) return {&leaves_, leaves_.column(name)};
        return {};
    }

    LeafColumn require(const std::string& name) const
    {
        const LeafColumn c = find(name);
        if (c.index < 0) throw missing(midribs_, name, haveLeaves_ ? &leaves_ : nullptr);
        return c;
    }

    // The field of column `c` for the leaf of midrib row `row` with id `leaf`.
    const std::string& field(const LeafColumn& c, std::size_t row, const std::string& leaf) const
    {
        // A midrib column is read at the very row asked for, not at the leaf's first, which lets
        // `readMidribs` notice an age that changes within a leaf.
        if (c.table == &midribs_) return midribs_.rows[row][static_cast<std::size_t>(c.index)];
        const auto found = leafRow_.find(leaf);
        if (found == leafRow_.end()) {
            throw DataError(midribs_.where(row) + ": leaf " + support::cutText(leaf) + " has no row in " +
                            leaves_.path);
        }
        return leaves_.rows[found->second][static_cast<std::size_t>(c.index)];
    }

    // Returns the error for the caller to throw. Static, because `readMidribs` also uses it for
    // the columns it looks up in the midrib table alone.
    static DataError missing(const CsvTable& table, const std::string& name, const CsvTable* other = nullptr)
    {
        std::string message = table.path + " line 1: no column \"" + name + "\" in the header";
        if (other != nullptr) message += ", nor in " + other->path;
        return DataError(message);
    }

private:
    CsvTable midribs_;
    CsvTable leaves_;
    // Tells no leaf table from one without rows: in the first case `joined` accepts every leaf, in
    // the second none.
    bool haveLeaves_ = false;
    std::map<std::string, std::size_t> leafRow_;
};

double number(const std::string& text, const std::string& column, const std::string& where)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // `strtod` stops at the first character it cannot use, and `end` shows where: "12.5 " passes
    // once the blank is stepped over, "12.5cm" stops at the c and is refused. "1e999" overflows to
    // infinity and falls to the finiteness test.
    const double value = std::strtod(begin, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    // Compared with the text's own end: a NUL byte inside it must not end the number early.
    if (end == begin || end != begin + text.size() || !std::isfinite(value)) {
        throw DataError(where + ": " + column + " is " +
                        support::quotedInput(text, support::longestQuote, '"') + ", not a finite number");
    }
    return value;
}

// A leaf's age, within what its age class (whole phyllochrons, an int) can count.
float leafAge(const std::string& text, const std::string& column, const std::string& where)
{
    const double value = number(text, column, where);
    // Floats just below 2^31 lie 128 apart: 2147483600 passes the first comparison but rounds to
    // 2147483648 and fails the second, while 2147483500 rounds to 2147483520 and is accepted.
    constexpr double beyond = 2147483648.0;  // 2^31
    // Compared before and after the rounding to float, which may carry a value up to 2^31.
    if (!(std::fabs(value) < beyond) ||
        !(std::fabs(static_cast<float>(value)) < static_cast<float>(beyond))) {
        throw DataError(where + ": " + column + " is " +
                        support::quotedInput(text, support::longestQuote, '"') +
                        ", beyond 2147483647, the largest age whose age class pemlo-fit can count");
    }
    return static_cast<float>(value);
}

}  // namespace

const std::vector<std::string>& labelColumnNames()
{
    static const std::vector<std::string> names = {"label", "cultivar", "variety", "genotype",
                                                   "Label", "Cultivar", "Variety", "Genotype"};
    return names;
}

const std::vector<std::string>& plantContextColumnNames()
{
    static const std::vector<std::string> names = {"Source", "source"};
    return names;
}

// Resolves the columns before touching a row, so a wrong header fails first. One pass then gathers
// the points leaf by leaf, and a second checks the gathered leaves and moves their bases to the
// origin.
std::vector<MeasuredLeaf> readMidribs(const MidribSource& source)
{
    const Tables tables(source);
    const CsvTable& midribs = tables.midribs();
    const MidribColumns& names = source.columns;
    // Leaf, x and y are looked up in the midrib table alone, since they belong to the single
    // point.
    const int leafColumn = midribs.column(names.leaf);
    if (leafColumn < 0) throw Tables::missing(midribs, names.leaf);
    const int xColumn = midribs.column(names.x);
    if (xColumn < 0) throw Tables::missing(midribs, names.x);
    const int yColumn = midribs.column(names.y);
    if (yColumn < 0) throw Tables::missing(midribs, names.y);
    const LeafColumn age = tables.require(names.age);
    std::vector<LeafColumn> plant;
    for (const std::string& name : names.plant) {
        // Columns that were not asked for may be missing and are dropped; if none remains, the
        // leaf's own id becomes its plant.
        const LeafColumn c = names.plantRequired ? tables.require(name) : tables.find(name);
        if (c.index >= 0) plant.push_back(c);
    }
    std::vector<std::pair<LeafColumn, std::string>> filters;
    for (const auto& [name, value] : source.where) filters.emplace_back(tables.require(name), value);
    const LeafColumn rank = tables.find(names.rank);
    std::vector<LeafColumn> group;
    for (const std::string& name : names.group) group.push_back(tables.require(name));
    std::vector<std::pair<std::string, LeafColumn>> labels;
    for (const std::string& name : labelColumnNames()) {
        const LeafColumn c = tables.find(name);
        if (c.index >= 0) labels.emplace_back(name, c);
    }
    for (const std::string& name : plantContextColumnNames()) {
        const LeafColumn c = tables.find(name);
        // A source column already in the plant's key tells the plants apart, so it is not listed
        // again among the labels.
        const bool inPlant = std::find(names.plant.begin(), names.plant.end(), name) != names.plant.end();
        if (c.index >= 0 && !inPlant) labels.emplace_back(name, c);
    }

    std::vector<MeasuredLeaf> leaves;
    // Holds the ids of skipped leaves as well, so split rows are an error even for a leaf the
    // selection drops.
    std::set<std::string> finished;
    std::string
        firstUnjoined;  // where the first leaf passed over for having no row in the leaves table starts
    // Decided on a leaf's first row and carried over to its other rows.
    bool kept = false;
    for (std::size_t r = 0; r < midribs.rows.size(); ++r) {
        const std::vector<std::string>& row = midribs.rows[r];
        const std::string& id = row[static_cast<std::size_t>(leafColumn)];
        const std::string where = midribs.where(r);
        // For the ids A, A, B, A the first, third and fourth rows start a leaf, and the fourth is
        // then refused because A was already met.
        const bool starts = r == 0 || midribs.rows[r - 1][static_cast<std::size_t>(leafColumn)] != id;
        if (starts) {
            if (!finished.insert(id).second) {
                throw DataError(where + ": leaf " + support::cutText(id) +
                                " starts again after rows of other leaves");
            }
            kept = !source.onlyJoined || tables.joined(id);
            if (!kept && firstUnjoined.empty()) firstUnjoined = where + ": leaf " + support::cutText(id);
            // Values are compared as text, so "12" does not match "12.0". The `&&` stops at the
            // first failure, which keeps `field` from throwing for a leaf just passed over as
            // unjoined.
            for (const auto& [column, value] : filters) kept = kept && tables.field(column, r, id) == value;
            if (kept) {
                MeasuredLeaf leaf;
                leaf.id = id;
                leaf.where = where;
                leaf.age = leafAge(tables.field(age, r, id), names.age, where);
                // The values "S1" and "3" give the key "S1/3".
                for (const LeafColumn& c : plant) {
                    if (!leaf.plant.empty()) leaf.plant += '/';
                    leaf.plant += tables.field(c, r, id);
                }
                if (plant.empty()) leaf.plant = id;
                if (rank.index >= 0) leaf.rank = tables.field(rank, r, id);
                for (const LeafColumn& c : group) {
                    if (!leaf.group.empty()) leaf.group += '/';
                    leaf.group += tables.field(c, r, id);
                }
                for (const auto& [name, c] : labels) leaf.labels.emplace_back(name, tables.field(c, r, id));
                leaves.push_back(std::move(leaf));
            }
        }
        // Coordinates of a skipped leaf are not parsed, so a bad number there does not stop the
        // reading.
        if (!kept) continue;
        MeasuredLeaf& leaf = leaves.back();
        // An age from the leaf table has one row per leaf and cannot change. The comparison is
        // between floats, so "12" and "12.0" agree.
        if (!starts && age.table == &midribs &&
            leafAge(tables.field(age, r, id), names.age, where) != leaf.age) {
            throw DataError(where + ": the age of leaf " + support::cutText(id) +
                            " changes from the one on " + leaf.where);
        }
        leaf.points.push_back({number(row[static_cast<std::size_t>(xColumn)], names.x, where),
                               number(row[static_cast<std::size_t>(yColumn)], names.y, where)});
    }

    for (MeasuredLeaf& leaf : leaves) {
        if (leaf.points.size() < 3) {
            throw DataError(leaf.where + ": leaf " + support::cutText(leaf.id) + " has " +
                            std::to_string(leaf.points.size()) + " points; a midrib needs at least 3");
        }
        // A copy, not a reference: the loop sets the first point to (0, 0) at once, and the later
        // points would then be moved by nothing. With the base at (2, 1), the point (5, 5) becomes
        // (3, 4).
        const Point base = leaf.points.front();
        for (Point& p : leaf.points) p = {p.x - base.x, p.y - base.y};
        // Written as a negation so that a NaN length is refused too. `errorPercent` later divides
        // by this length.
        if (!(polylineLength(leaf.points) > 0.0)) {
            throw DataError(leaf.where + ": leaf " + support::cutText(leaf.id) +
                            " has zero length (all its points coincide)");
        }
    }
    // Throwing here means a caller that gets a result has at least one leaf.
    if (leaves.empty()) {
        // Leaves without a row in the leaves table are passed over only when asked; say so when that left
        // none.
        const std::string unjoined =
            firstUnjoined.empty()
                ? ""
                : "; those passed over for having no row in the leaves table begin with " + firstUnjoined;
        throw DataError(midribs.path + ": no leaves" + (source.where.empty() ? "" : " pass the selection") +
                        unjoined);
    }
    return leaves;
}

}  // namespace fit
