// Reading, checking and writing the demo plant's description.
#include "tools/grow/PlantDescription.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/InputFile.h"
#include "support/QuotedInput.h"

namespace grow {

namespace {

using Json = nlohmann::json;

// One key of the plant file and the field it sets.
struct Field {
    const char* section;  // "" for a key at the top level
    const char* key;
    // Exactly one of `whole` and `real` is set in each row; a null `whole` is what marks a
    // real-valued key.
    int PlantDescription::*whole;
    double PlantDescription::*real;
    double min;
    double max;
    bool minExcluded;  // for sizes and durations that must be above zero
};

// The largest 32-bit int, which a double holds exactly; the category rows use -anyInt - 1 to reach
// the smallest one.
constexpr double anyInt = 2147483647.0;

// Reading, checking and writing all loop over this table, so a row here is enough to add a key to
// an existing section. When several values are out of range, checkPlantDescription() reports the
// one whose row comes first.
const Field fields[] = {
    {"categories", "main_stem", &PlantDescription::mainStemCategory, nullptr, -anyInt - 1.0, anyInt, false},
    {"categories", "tiller", &PlantDescription::tillerCategory, nullptr, -anyInt - 1.0, anyInt, false},
    {"categories", "leaf", &PlantDescription::leafCategory, nullptr, -anyInt - 1.0, anyInt, false},
    {"", "plastochron", nullptr, &PlantDescription::plastochron, 0.0, 1e6, true},
    {"", "phyllotaxy", nullptr, &PlantDescription::phyllotaxy, -360.0, 360.0, false},
    {"", "spacing", nullptr, &PlantDescription::plantSpacing, 0.0, 1e6, true},
    {"main_stem", "phytomers", &PlantDescription::mainStemPhytomers, nullptr, 1.0, 1000.0, false},
    {"main_stem", "internode_length", nullptr, &PlantDescription::internodeLength, 0.0, 1e6, true},
    {"main_stem", "diameter", nullptr, &PlantDescription::stemDiameter, 0.0, 1e6, true},
    {"tillers", "count", &PlantDescription::tillerCount, nullptr, 0.0, 100.0, false},
    {"tillers", "first_phytomer", &PlantDescription::firstTillerPhytomer, nullptr, 0.0, 999.0, false},
    {"tillers", "delay", nullptr, &PlantDescription::tillerDelay, 0.0, 1e6, false},
    {"tillers", "phytomers", &PlantDescription::tillerPhytomers, nullptr, 1.0, 1000.0, false},
    {"tillers", "insertion_angle", nullptr, &PlantDescription::tillerInsertionAngle, 0.0, 180.0, false},
    {"tillers", "diameter", nullptr, &PlantDescription::tillerDiameter, 0.0, 1e6, true},
    {"leaf", "elements", &PlantDescription::leafElements, nullptr, 1.0, 1000.0, false},
    {"leaf", "element_length", nullptr, &PlantDescription::leafElementLength, 0.0, 1e6, true},
    {"leaf", "width", nullptr, &PlantDescription::leafWidth, 0.0, 1e6, true},
    {"leaf", "insertion_angle", nullptr, &PlantDescription::leafInsertionAngle, 0.0, 180.0, false},
    {"leaf", "elongation_time", nullptr, &PlantDescription::leafElongationTime, 0.0, 1e6, false},
};

// Must name every section used in `fields`: a section absent here would be looked up as a
// top-level key and refused as unknown.
const char* const sections[] = {"categories", "main_stem", "tillers", "leaf"};

// A plant file is two levels deep; a deeper one is refused before anything
// walks it, for a value nested thousands deep would overflow the stack of a
// function that recurses (printing it in a message).
constexpr int deepestNesting = 32;

// The deepest nesting of arrays and objects in `text`, counted up to just past `limit`.
int nestingDepth(const std::string& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    // Stops as soon as the limit is passed, so a limit of 32 gives at most 33. The text {"a":[1]}
    // gives 2.
    for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string and brackets
                // after it are not counted.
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
    return text.substr(0, support::longestQuote) + "... (cut, " + std::to_string(text.size()) + " bytes in all)";
}

// A key as a message names it.
std::string shownKey(const std::string& key) { return support::quotedInput(key, support::longestQuote, '"'); }

// Joins section and key with a dot, as in main_stem.diameter; a top-level key such as spacing
// stands alone.
std::string keyName(const Field& f)
{
    return *f.section == '\0' ? std::string(f.key) : std::string(f.section) + "." + f.key;
}

std::string rangeText(const Field& f)
{
    std::ostringstream text;
    if (f.whole != nullptr) {
        // Only the category rows reach this low; they accept any int, so naming bounds would tell
        // the user nothing.
        if (f.min <= -anyInt) return "a whole number";
        text << "a whole number from " << f.min << " to " << f.max;
    } else if (f.minExcluded) {
        // The stream prints six significant digits, so a limit of 1e6 reads as 1e+06 in the
        // message.
        text << "a number above " << f.min << " and at most " << f.max;
    } else {
        text << "a number from " << f.min << " to " << f.max;
    }
    return text.str();
}

bool inRange(const Field& f, double v)
{
    if (!std::isfinite(v)) return false;
    // The upper limit is always included, the lower one only without `minExcluded`: 0 is refused
    // for plastochron but accepted for tillers.delay.
    if (f.minExcluded ? !(v > f.min) : !(v >= f.min)) return false;
    return v <= f.max;
}

[[noreturn]] void fail(const std::string& origin, const std::string& what)
{
    throw PlantFileError(origin + ": " + what);
}

void setField(PlantDescription& plant, const Field& f, const Json& value, const std::string& origin)
{
    const std::string badValue = "key \"" + keyName(f) + "\" must be " + rangeText(f) + ", got " + shownValue(value);
    if (!value.is_number()) fail(origin, badValue);
    // Whole-number keys are read as double too, so 8 and 8.0 are both accepted and a huge integer
    // fails the range test instead of wrapping.
    const double v = value.get<double>();
    if (!inRange(f, v)) fail(origin, badValue);
    if (f.whole != nullptr) {
        // Refuses 8.5 rather than cutting it to 8. The range test has already passed, so the cast
        // below fits an int.
        if (std::trunc(v) != v) fail(origin, badValue);
        plant.*f.whole = static_cast<int>(v);
    } else {
        plant.*f.real = v;
    }
}

// Finds the row for a key, with an empty section for the top level; null means the key is unknown.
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

}  // namespace

// Goes from the cheapest check to the most specific: read the text, bound its nesting, parse it,
// set each key over the defaults, then check the keys against each other. The first problem ends
// the reading with a PlantFileError.
PlantDescription readPlantFile(const std::string& path)
{
    const std::string origin = "plant file " + support::quotedInput(path, 256);
    std::string text;
    try {
        text = support::readInputFile(path, "the plant file");
    } catch (const support::InputError& e) {
        // Changes only the type, so callers have a single exception to catch; the message is
        // passed on as it is.
        throw PlantFileError(e.what());
    }
    // Runs on the raw text, before a Json value exists that shownValue() could be asked to print.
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

    // Starts from the defaults, so a key absent from the file keeps its default value.
    PlantDescription plant;
    for (const auto& [name, value] : root.items()) {
        if (isSection(name)) {
            // An empty object is accepted and leaves the section's defaults in place; a bare value
            // such as "leaf": 3 is refused.
            if (!value.is_object()) fail(origin, "key " + shownKey(name) + " must be an object, got " + shownValue(value));
            for (const auto& [key, inner] : value.items()) {
                const Field* f = findField(name, key);
                if (f == nullptr) fail(origin, "unknown key " + shownKey(name + "." + key));
                setField(plant, *f, inner, origin);
            }
            continue;
        }
        const Field* f = findField("", name);
        if (f == nullptr) fail(origin, "unknown key " + shownKey(name));
        setField(plant, *f, value, origin);
    }
    // Each key given has passed its own range by now; this adds the rule that links tillers to the
    // main stem, which may involve defaults the file never mentions.
    checkPlantDescription(plant, origin);
    return plant;
}

void checkPlantDescription(const PlantDescription& plant, const std::string& origin)
{
    for (const Field& f : fields) {
        const double v = f.whole != nullptr ? plant.*f.whole : plant.*f.real;
        if (!inRange(f, v) || (f.whole == nullptr ? false : std::trunc(v) != v)) {
            std::ostringstream shown;
            shown << v;
            fail(origin, "key \"" + keyName(f) + "\" must be " + rangeText(f) + ", got " + shown.str());
        }
    }
    // Tillers grow from phytomers of the main stem, so those must exist.
    if (plant.tillerCount > 0 && plant.firstTillerPhytomer + plant.tillerCount > plant.mainStemPhytomers) {
        fail(origin, "key \"tillers.count\" is " + std::to_string(plant.tillerCount) + " from \"tillers.first_phytomer\" " +
                         std::to_string(plant.firstTillerPhytomer) + ", but \"main_stem.phytomers\" is only " +
                         std::to_string(plant.mainStemPhytomers));
    }
}

std::string plantFileText(const PlantDescription& plant)
{
    Json root = Json::object();
    for (const Field& f : fields) {
        // Indexing the root by section creates that section the first time one of its rows comes
        // up.
        Json& target = *f.section == '\0' ? root : root[f.section];
        if (f.whole != nullptr) {
            target[f.key] = plant.*f.whole;
        } else {
            target[f.key] = plant.*f.real;
        }
    }
    // Json keeps object keys sorted, so the text is in alphabetical order, not in the table's.
    return root.dump(2) + "\n";
}

}  // namespace grow
