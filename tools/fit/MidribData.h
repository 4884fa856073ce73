// Measured midribs read from CSV files: one polyline per leaf with its age and plant.
#ifndef PEMLO_FIT_MIDRIB_DATA_H
#define PEMLO_FIT_MIDRIB_DATA_H

#include <string>
#include <utility>
#include <vector>

#include "tools/fit/CsvTable.h"
#include "tools/fit/Midrib.h"

namespace fit {

struct MeasuredLeaf {
    std::string id;
    std::string plant;  // the plant it grew on; the leaf's own id when the data name no plant
    float age = 0.0f;
    std::string rank;   // the rank column's value, empty without one
    std::string group;  // the group columns' values joined by '/', empty without any
    // The label-like columns found (label, cultivar, variety, genotype): name and value.
    std::vector<std::pair<std::string, std::string>> labels;
    Polyline points;    // base to tip, the base moved to (0, 0); x along the leaf's side, y up
    std::string where;  // "FILE line N" of its first row, for messages
};

// Which columns hold what. A per-leaf column (age, plant, a filter) is looked for
// in the midrib file first, then in the leaf file when there is one.
struct MidribColumns {
    std::string leaf = "leaf";
    std::string age = "age";
    std::string x = "x";
    std::string y = "y";
    // Their values joined make the plant's key, e.g. {"Source", "plant"}.
    std::vector<std::string> plant = {"plant"};
    // True when the plant columns were asked for: then they must exist.
    bool plantRequired = false;
    std::string rank = "rank";       // used when present
    std::vector<std::string> group;  // each must exist; their values joined make the leaf's group
};

// Columns whose name says they hold a cultivar or a label, looked for to warn of mixed data.
const std::vector<std::string>& labelColumnNames();
// Columns that, with the plant column, name a plant (plants are numbered per source), looked for to warn of
// merged plants.
const std::vector<std::string>& plantContextColumnNames();

struct MidribSource {
    std::string midribs;  // one row per point, a leaf's rows base to tip
    std::string leaves;   // optional: one row per leaf, joined on the leaf column
    // The tables' text itself, used in place of reading the files when set;
    // `midribs` and `leaves` then name them in messages.
    std::string midribsText;
    std::string leavesText;
    MidribColumns columns;
    // Only the leaves whose column has the value: {"label", "Tremie12"}.
    std::vector<std::pair<std::string, std::string>> where;
    // True: a leaf of the midrib table without a row in the leaf table is left
    // out, as when one of the two tables was filtered; false: it is an error.
    bool onlyJoined = false;
};

// Every leaf in file order. Throws DataError, naming the file and the row, for
// a missing column, a field that is not a finite number, a leaf whose rows are
// split or whose age changes, a leaf of fewer than 3 points or of zero length,
// a leaf missing from the leaf file, and for no leaves at all.
std::vector<MeasuredLeaf> readMidribs(const MidribSource& source);

}  // namespace fit

#endif
