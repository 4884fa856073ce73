// Reading, checking and writing the demo plant's description.
#include "plant/PlantDescription.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/InputFile.h"
#include "support/QuotedInput.h"

namespace plant {

namespace {

using Json = nlohmann::json;

// One key of the plant file and the field it sets.
struct Field {
    const char* section;  // "" for a key at the top level
    const char* key;
    // Just one of `whole`, `real` and `ranked` is non-null in each row of `fields`. Reading,
    // checking and writing all branch on which one it is, so it also tells the field's type.
    int PlantDescription::*whole;
    double PlantDescription::*real;
    RankValues PlantDescription::*ranked;  // a number, a list by rank, or {"ranks": [...], "values": [...]}
    // The lower bound is allowed unless `minExcluded` is set; the upper bound is always allowed.
    // For a ranked field the bounds apply to each value, not to the ranks.
    double min;
    double max;
    bool minExcluded;  // for sizes and durations that must be above zero
};

// The largest 32-bit int, held as a double. -anyInt - 1.0 is then exactly -2147483648, so a
// category that passes its range check fits the cast to int in setField.
constexpr double anyInt = 2147483647.0;

// These three builders fill the one member pointer that matches the field's type and leave the
// others null. Whole numbers need no excluded minimum: a count that must be above zero starts at
// 1.
Field whole(const char* section, const char* key, int PlantDescription::*f, double min, double max)
{
    return {section, key, f, nullptr, nullptr, min, max, false};
}
Field real(const char* section, const char* key, double PlantDescription::*f, double min, double max,
           bool minExcluded)
{
    return {section, key, nullptr, f, nullptr, min, max, minExcluded};
}
Field ranked(const char* section, const char* key, RankValues PlantDescription::*f, double min, double max,
             bool minExcluded)
{
    return {section, key, nullptr, nullptr, f, min, max, minExcluded};
}

// One row per key, shared by the reader, the checker and the writer, so a new row reaches all
// three at once. A row under a new section also needs that section's name in `sections`. The order
// of the rows decides which bad field checkPlantDescription reports first.
const Field fields[] = {
    whole("categories", "main_stem", &PlantDescription::mainStemCategory, -anyInt - 1.0, anyInt),
    whole("categories", "tiller", &PlantDescription::tillerCategory, -anyInt - 1.0, anyInt),
    whole("categories", "leaf", &PlantDescription::leafCategory, -anyInt - 1.0, anyInt),
    real("", "plastochron", &PlantDescription::plastochron, 0.0, 1e6, true),
    real("", "phyllotaxy", &PlantDescription::phyllotaxy, -360.0, 360.0, false),
    real("", "spacing", &PlantDescription::plantSpacing, 0.0, 1e6, true),
    whole("main_stem", "phytomers", &PlantDescription::mainStemPhytomers, 1.0, 1000.0),
    ranked("main_stem", "internode_length", &PlantDescription::internodeLength, 0.0, 1e6, true),
    real("main_stem", "diameter", &PlantDescription::stemDiameter, 0.0, 1e6, true),
    whole("tillers", "count", &PlantDescription::tillerCount, 0.0, 100.0),
    whole("tillers", "first_phytomer", &PlantDescription::firstTillerPhytomer, 0.0, 999.0),
    real("tillers", "delay", &PlantDescription::tillerDelay, 0.0, 1e6, false),
    whole("tillers", "phytomers", &PlantDescription::tillerPhytomers, 1.0, 1000.0),
    real("tillers", "insertion_angle", &PlantDescription::tillerInsertionAngle, 0.0, 180.0, false),
    real("tillers", "diameter", &PlantDescription::tillerDiameter, 0.0, 1e6, true),
    real("tillers", "upturn", &PlantDescription::tillerUpturn, 0.0, 90.0, false),
    whole("leaf", "elements", &PlantDescription::leafElements, 1.0, 1000.0),
    ranked("leaf", "length", &PlantDescription::leafLength, 0.0, 1e6, true),
    ranked("leaf", "width", &PlantDescription::leafWidth, 0.0, 1e6, true),
    ranked("leaf", "insertion_angle", &PlantDescription::leafInsertionAngle, 0.0, 180.0, false),
    real("leaf", "elongation_time", &PlantDescription::leafElongationTime, 0.0, 1e6, false),
};

// Keys of earlier plant files, and what says the same now.
struct Renamed {
    // The full dotted name, as unknownKey receives it, not the bare key within its section.
    const char* key;
    // Ends the sentence "is no longer read: give ...", so it carries its own quotes around the new
    // key.
    const char* now;
};
const Renamed renamed[] = {
    {"leaf.element_length", "\"leaf.length\", the whole blade (elements times the element length), by rank"},
};

// The names readPlantFile descends into. A section that has rows in `fields` but is absent here
// would be looked up as a top-level key and refused as unknown.
const char* const sections[] = {"categories", "main_stem", "tillers", "leaf"};

// The section naming the plant's units: {"length": "cm", "time": "day"}, each optional.
const char* const unitsSection = "units";

// A plant file is two levels deep; a deeper one is refused before anything
// walks it, for a value nested thousands deep would overflow the stack of a
// function that recurses (printing it in a message).
constexpr int deepestNesting = 32;

// The deepest nesting of arrays and objects in `text`, counted up to just past `limit`.
int nestingDepth(const std::string& text, int limit)
{
    // Works on the raw text, ahead of the parser, so it tracks strings itself: brackets inside
    // quotes do not nest. {"a": [1, "[["]} gives 2. The loop ends as soon as the limit is passed,
    // so the result is at most limit + 1.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// A value as a message shows it: its JSON text, cut after about 80 characters.
std::string shownValue(const Json& value)
{
    const std::string text = value.dump();
    if (text.size() <= support::longestQuote) return text;
    return text.substr(0, support::longestQuote) + "... (cut, " + std::to_string(text.size()) +
           " bytes in all)";
}

// A key as a message names it.
std::string shownKey(const std::string& key)
{
    return support::quotedInput(key, support::longestQuote, '"');
}

std::string keyName(const Field& f)
{
    // Gives "tillers.count" for a key in a section and "plastochron" for one at the top level.
    return *f.section == '\0' ? std::string(f.key) : std::string(f.section) + "." + f.key;
}

// Words the rule so that it fits after "must be" in a message. The stem diameter gives "a number
// above 0 and at most 1e+06", the stream's default six digits turning 1000000 into that form.
std::string rangeText(const Field& f)
{
    std::ostringstream text;
    if (f.ranked != nullptr)
        text << "a number, a list of numbers by rank from 1, or {\"ranks\": [...], \"values\": [...]}, each ";
    if (f.whole != nullptr) {
        // True just for the categories, whose minimum is -2147483648: they accept the full int
        // range, so the message leaves the bounds out.
        if (f.min <= -anyInt) return "a whole number";
        text << "a whole number from " << f.min << " to " << f.max;
    } else if (f.minExcluded) {
        text << "a number above " << f.min << " and at most " << f.max;
    } else {
        text << "a number from " << f.min << " to " << f.max;
    }
    return text.str();
}

bool inRange(const Field& f, double v)
{
    if (!std::isfinite(v)) return false;
    // With a minimum of 0, a value of 0 fails for "diameter", where it is excluded, and passes for
    // "delay", where it is not.
    if (f.minExcluded ? !(v > f.min) : !(v >= f.min)) return false;
    return v <= f.max;
}

// Being noreturn, it lets callers go on after a failed test as if the test had held: readPlantFile
// dereferences the result of findField right after its null check, relying on unknownKey ending
// here.
[[noreturn]] void fail(const std::string& origin, const std::string& what)
{
    throw PlantFileError(origin + ": " + what);
}

// `badValue` is the complete message, made by setField from the key's entire value, so a bad
// number inside a list is reported with the list around it. A JSON true or a quoted "5" is no
// number and is refused.
double numberIn(const Field& f, const Json& value, const std::string& origin, const std::string& badValue)
{
    if (!value.is_number()) fail(origin, badValue);
    const double v = value.get<double>();
    if (!inRange(f, v)) fail(origin, badValue);
    return v;
}

RankValues rankValues(const Field& f, const Json& value, const std::string& origin,
                      const std::string& badValue)
{
    // A plain number goes through RankValues::constant, and a list such as [3, 5] becomes ranks 1
    // and 2. The object form states its ranks and may skip some, leaving RankValues::at to
    // interpolate between them.
    if (value.is_number()) return RankValues::constant(numberIn(f, value, origin, badValue));
    if (value.is_array()) {
        // RankValues::at reads the first and last entries without a test, so an empty table must
        // not get past this point.
        if (value.empty()) fail(origin, badValue);
        std::vector<double> values;
        for (const Json& v : value) values.push_back(numberIn(f, v, origin, badValue));
        return RankValues::byRank(values);
    }
    if (!value.is_object()) fail(origin, badValue);
    const std::string name = keyName(f);
    // Stray keys are refused before the two lists are looked at, so a misspelt "rank" is named
    // itself rather than reported as a missing "ranks".
    for (const auto& [key, inner] : value.items()) {
        if (key != "ranks" && key != "values")
            fail(origin, "unknown key " + shownKey(name + "." + key) + "; " + badValue);
    }
    // The `contains` tests must come first: operator[] on a const JSON object has no defined
    // result for an absent key. Past this check both lists are non-empty and of equal length.
    if (!value.contains("ranks") || !value.contains("values") || !value["ranks"].is_array() ||
        !value["values"].is_array() || value["ranks"].empty() ||
        value["ranks"].size() != value["values"].size()) {
        fail(origin, "key \"" + name +
                         "\" needs \"ranks\" and \"values\", two lists of the same length, got " +
                         shownValue(value));
    }
    RankValues r;
    for (const Json& rank : value["ranks"]) {
        // is_number comes first because get<double> throws for a value of another type.
        const bool whole = rank.is_number() && std::isfinite(rank.get<double>()) &&
                           std::trunc(rank.get<double>()) == rank.get<double>();
        // Each rank must be strictly above the one before, so 1, 4, 4 is refused at the second 4.
        // RankValues::at divides by the difference of neighbouring ranks, and equal ones would
        // make that zero.
        if (!whole || rank.get<double>() < 1.0 || rank.get<double>() > 1000.0 ||
            (!r.ranks.empty() && !(rank.get<double>() > r.ranks.back()))) {
            fail(origin, "key \"" + name + ".ranks\" must be rising whole numbers from 1 to 1000, got " +
                             shownValue(value["ranks"]));
        }
        r.ranks.push_back(rank.get<double>());
    }
    for (const Json& v : value["values"]) r.values.push_back(numberIn(f, v, origin, badValue));
    return r;
}

void setField(PlantDescription& plant, const Field& f, const Json& value, const std::string& origin)
{
    // Built before any test, since each refusal of the value below uses it, apart from those that
    // rankValues words itself for the object form.
    const std::string badValue =
        "key \"" + keyName(f) + "\" must be " + rangeText(f) + ", got " + shownValue(value);
    if (f.ranked != nullptr) {
        plant.*f.ranked = rankValues(f, value, origin, badValue);
        return;
    }
    const double v = numberIn(f, value, origin, badValue);
    if (f.whole != nullptr) {
        // 3.0 is accepted as 3 and 3.5 is refused. numberIn has already checked the range, so the
        // cast that follows cannot overflow.
        if (std::trunc(v) != v) fail(origin, badValue);
        plant.*f.whole = static_cast<int>(v);
    } else {
        plant.*f.real = v;
    }
}

[[noreturn]] void unknownKey(const std::string& origin, const std::string& key)
{
    // Renamed keys are tried first, so an older file is told what to write instead of just that
    // the key is unknown.
    for (const Renamed& r : renamed) {
        if (key == r.key) fail(origin, "key \"" + key + "\" is no longer read: give " + r.now);
    }
    fail(origin, "unknown key " + shownKey(key));
}

// An empty `section` matches the top-level keys. The pointer returned is into the static table and
// stays valid; null means no such key.
const Field* findField(const std::string& section, const std::string& key)
{
    for (const Field& f : fields) {
        if (section == f.section && key == f.key) return &f;
    }
    return nullptr;
}

bool isSection(const std::string& name)
{
    for (const char* s : sections) {
        if (name == s) return true;
    }
    return false;
}

// The line (from 1) where the key `section`.`key` stands in the JSON `text`
// (`key` alone at the top level when `section` is empty); 0 when it is not found.
int lineOfKey(const std::string& text, const std::string& section, const std::string& key)
{
    struct Open {
        bool object;
        std::string key;  // the object's key read last
    };
    // The arrays and objects enclosing the current position, outermost first. The scan checks no
    // syntax: its caller passes text that has already been parsed as JSON.
    std::vector<Open> open;
    std::string lastString;
    bool keyNext = false;  // a string just read, so a colon makes it a key
    int line = 1;
    int stringLine = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            lastString.clear();
            // The line of the key's opening quote is kept apart from `line`, since the colon that
            // confirms the key may stand on a later line.
            stringLine = line;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                if (text[i] == '\n') ++line;
                lastString.push_back(text[i]);
            }
            keyNext = true;
            continue;
        }
        if (c == '\n') ++line;
        if (c == ':' && keyNext && !open.empty() && open.back().object) {
            open.back().key = lastString;
            // open[0] is the root object, and its last key names the section being read. In
            // {"units": {"length": "cm"}} the colon after "length" finds two levels open and
            // "units" in open[0]. The same key name nested deeper does not match.
            const bool found =
                section.empty() ? open.size() == 1 : open.size() == 2 && open[0].key == section;
            if (found && lastString == key) return stringLine;
        } else if (c == '{' || c == '[') {
            open.push_back({c == '{', ""});
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        }
        // Blanks may stand between a key and its colon, but another character means the string was
        // a value. Strings skip this line through the `continue` above, so they do not clear their
        // own flag.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') keyNext = false;
    }
    return 0;
}

// The "units" section: each unit a name from its list, refused with the line it stands on.
void readUnits(PlantDescription& plant, const Json& value, const std::string& text, const std::string& origin)
{
    if (!value.is_object())
        fail(origin, "key \"units\" must be an object such as {\"length\": \"cm\", \"time\": \"day\"}, got " +
                         shownValue(value));
    for (const auto& [key, inner] : value.items()) {
        const bool length = key == "length";
        if (!length && key != "time") unknownKey(origin, std::string(unitsSection) + "." + key);
        const std::string name = inner.is_string() ? inner.get<std::string>() : std::string();
        const bool known = length ? metresPer(name) > 0.0 : isTimeUnit(name);
        if (!known) {
            // The parsed JSON keeps no positions, so the text is scanned again, and only once a
            // unit has been refused. A result of 0 leaves the line out of the message.
            const int line = lineOfKey(text, unitsSection, key);
            fail(origin + (line > 0 ? ", line " + std::to_string(line) : std::string()),
                 "key \"units." + key + "\" must name a " + (length ? "length" : "time") + " unit, one of " +
                     (length ? lengthUnitList() : timeUnitList()) + "; got " + shownValue(inner));
        }
        (length ? plant.units.length : plant.units.time) = name;
    }
}

}  // namespace

// Reads the text, limits its nesting, parses it, then sends each key to its field. Keys the file
// leaves out keep the values a default PlantDescription has, and the finished plant is checked as
// a whole.
PlantDescription readPlantFile(const std::string& path)
{
    const std::string origin = "plant file " + support::quotedInput(path, 256);
    std::string text;
    try {
        text = support::readInputFile(path, "the plant file");
    } catch (const support::InputError& e) {
        // Rethrown as PlantFileError, so a caller catches the same type for an unreadable file as
        // for one with bad contents.
        throw PlantFileError(e.what());
    }
    if (nestingDepth(text, deepestNesting) > deepestNesting) {
        fail(origin, "nests arrays or objects more than " + std::to_string(deepestNesting) +
                         " deep; a plant file has two levels");
    }
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::exception& e) {
        // A number too large for a double (1e400) is an out_of_range error, not a parse_error.
        fail(origin, std::string("is not valid JSON: ") + e.what());
    }
    if (!root.is_object()) fail(origin, "must hold one JSON object, got " + std::string(root.type_name()));

    PlantDescription plant;
    // nlohmann::json holds an object's keys sorted by name, so of several bad keys the first
    // reported is the first in that order, not the first in the file.
    for (const auto& [name, value] : root.items()) {
        if (name == unitsSection) {
            readUnits(plant, value, text, origin);
            continue;
        }
        if (isSection(name)) {
            if (!value.is_object())
                fail(origin, "key " + shownKey(name) + " must be an object, got " + shownValue(value));
            for (const auto& [key, inner] : value.items()) {
                const Field* f = findField(name, key);
                if (f == nullptr) unknownKey(origin, name + "." + key);
                setField(plant, *f, inner, origin);
            }
            continue;
        }
        const Field* f = findField("", name);
        if (f == nullptr) unknownKey(origin, name);
        setField(plant, *f, value, origin);
    }
    // The tiller rule joins three keys, some of which may still hold defaults, so it can be tested
    // only after the last key is read.
    checkPlantDescription(plant, origin);
    return plant;
}

// Tests the fields themselves rather than JSON, so it serves equally for a plant that was not read
// from a file. Units that are not named pass.
void checkPlantDescription(const PlantDescription& plant, const std::string& origin)
{
    if (plant.units.lengthNamed() && !(metresPer(plant.units.length) > 0.0))
        fail(origin,
             "the length unit must be one of " + lengthUnitList() + ", got " + shownKey(plant.units.length));
    if (plant.units.timeNamed() && !isTimeUnit(plant.units.time))
        fail(origin,
             "the time unit must be one of " + timeUnitList() + ", got " + shownKey(plant.units.time));
    for (const Field& f : fields) {
        std::vector<double> values;
        if (f.ranked != nullptr) {
            values = (plant.*f.ranked).values;
            // Tested before the values are, because an empty list would go through the loop below
            // without a complaint.
            if (values.empty() || values.size() != (plant.*f.ranked).ranks.size()) {
                fail(origin, "key \"" + keyName(f) + "\" needs one value for each of its ranks");
            }
        } else {
            values.push_back(f.whole != nullptr ? plant.*f.whole : plant.*f.real);
        }
        for (const double v : values) {
            if (!inRange(f, v) || (f.whole == nullptr ? false : std::trunc(v) != v)) {
                std::ostringstream shown;
                shown << v;
                fail(origin, "key \"" + keyName(f) + "\" must be " + rangeText(f) + ", got " + shown.str());
            }
        }
    }
    // Tillers grow from phytomers of the main stem, so those must exist.
    if (plant.tillerCount > 0 && plant.firstTillerPhytomer + plant.tillerCount > plant.mainStemPhytomers) {
        // The rule in numbers: with 5 phytomers and a first_phytomer of 2, 3 tillers pass (2 + 3 =
        // 5) and a fourth is refused. The range checks above must run first: they hold the two
        // terms to 999 and 100, so the sum cannot overflow.
        fail(origin, "key \"tillers.count\" is " + std::to_string(plant.tillerCount) +
                         " from \"tillers.first_phytomer\" " + std::to_string(plant.firstTillerPhytomer) +
                         ", but \"main_stem.phytomers\" is only " + std::to_string(plant.mainStemPhytomers));
    }
}

std::string plantFileText(const PlantDescription& plant)
{
    Json root = Json::object();
    for (const Field& f : fields) {
        // Indexing `root` with a section name creates that section at its first key. Both branches
        // are lvalues, so `target` refers into `root` and not to a copy.
        Json& target = *f.section == '\0' ? root : root[f.section];
        if (f.whole != nullptr) {
            target[f.key] = plant.*f.whole;
        } else if (f.real != nullptr) {
            target[f.key] = plant.*f.real;
        } else {
            const RankValues& r = plant.*f.ranked;
            // With a single value RankValues::at gives the same result at every rank, so a plain
            // number says as much and the rank can be dropped.
            if (r.values.size() == 1) {
                target[f.key] = r.values[0];
            } else {
                // Ranks are stored as doubles; converting them writes 1 where the file would
                // otherwise show 1.0.
                std::vector<int> ranks(r.ranks.begin(), r.ranks.end());
                target[f.key] = {{"ranks", ranks}, {"values", r.values}};
            }
        }
    }
    // Only the units named, so that a plant without them writes the file it always did.
    if (plant.units.lengthNamed()) root[unitsSection]["length"] = plant.units.length;
    if (plant.units.timeNamed()) root[unitsSection]["time"] = plant.units.time;
    return root.dump(2) + "\n";
}

// The first value belongs to rank 1, not 0: {4, 6} gives ranks 1 and 2. An empty input gives an
// empty table, which `at` must not be asked to read.
RankValues RankValues::byRank(const std::vector<double>& values)
{
    RankValues r;
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.ranks.push_back(static_cast<double>(i + 1));
        r.values.push_back(values[i]);
    }
    return r;
}

// Interpolates linearly between the listed ranks and holds the end values outside them. Ranks 2
// and 6 with values 10 and 30 give 10 at rank 1, 10 + 2 * 20 / 4 = 20 at rank 4, and 30 at rank 9.
// Needs a non-empty table with rising ranks and one value for each.
double RankValues::at(int rank) const
{
    const double k = rank;
    if (!(k > ranks.front())) return values.front();
    // Stops at the first listed rank at or above `k`. The earlier ones were below it, so `k` lies
    // between ranks i - 1 and i.
    for (std::size_t i = 1; i < ranks.size(); ++i) {
        if (k <= ranks[i])
            return values[i - 1] +
                   (k - ranks[i - 1]) * (values[i] - values[i - 1]) / (ranks[i] - ranks[i - 1]);
    }
    return values.back();
}

}  // namespace plant
