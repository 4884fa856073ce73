// Tests of the parameter file reader, through StartPlugin as the host calls it.
#include <gtest/gtest.h>

#include <array>
#include <cctype>  // std::isalpha
#include <cstdint>
#include <cstdio>
#include <cstring>  // std::memcpy
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"
#include "tests/support/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

// Every field the file fills, one entry to an element, numbers as text with the
// bits of each float, so that == is an exact comparison and a failure reads well.
using Entry = std::vector<std::string>;
using Snapshot = std::array<Entry, parameterEntryCount>;

// The text joins nine significant digits, enough to tell one float from another, with the raw
// bits, which also separate 0 from -0. A comparison of two such texts is therefore exact, with no
// tolerance: 0.4f and its nearest neighbour differ in the last hex digit.
std::string floatText(std::uint32_t bits)
{
    float f;
    // Copying the bytes is the defined way to view the bits as a float; a pointer cast would break
    // the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    char text[48];
    std::snprintf(text, sizeof text, "%.9g/0x%08X", static_cast<double>(f), bits);
    return text;
}

// F goes through the bits and ends in the same floatText as B, so a value given as a literal and
// one given as bits compare equal when they are the same float.
std::string F(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return floatText(bits);
}

// B serves expected values that are clearer as exact bits than as a decimal literal, such as
// angles after conversion: 0x3F490FDB is the float nearest to pi/4, the result for 45 degrees.
std::string B(std::uint32_t bits)
{
    return floatText(bits);
}

std::string pair(const std::string& x, const std::string& y)
{
    return "(" + x + ", " + y + ")";
}

// Points are taken in stored order and repeated ones are kept, so a reader that sorted or merged
// pairs would fail the comparison. A table without points gives an empty Entry.
Entry tableEntry(const Pemloparameter& table)
{
    Entry out;
    for (const couple& c : table.points) out.push_back(pair(F(c.x), F(c.y)));
    return out;
}

// The walk follows the entry table: each entry's kind says which of its member pointers is used to
// reach the value. Entry numbers start at 1 and array places at 0, hence the number - 1 throughout
// these tests.
Snapshot snapshotOf(const PemloPlugin& plugin)
{
    const model::Parameters p = parametersOf(plugin);
    Snapshot out;
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        switch (e.kind) {
            case EntryKind::category:
                // Categories are printed as integers, so a value such as 1099511627776 keeps all
                // its digits; passing it through a float text could lose some.
                out[number - 1] = {std::to_string(p.*e.categoryField)};
                break;
            case EntryKind::number:
                out[number - 1] = {F(p.*e.numberField)};
                break;
            case EntryKind::table:
                out[number - 1] = tableEntry(p.*e.tableField);
                break;
        }
    }
    return out;
}

// A tiller bound that reading never reached: only an empty range is promised.
const Entry unreadTillerBound{};

// What an object holds when reading stopped before entry 1.
Snapshot initialSnapshot()
{
    // Elements stand in entry order and match snapshotOf by place alone. The empty braces are
    // tables without pairs, except places 10 and 11, which carry the tiller marker that
    // expectFields treats apart.
    return {{
        {"999"},
        {"1"},
        {F(0.0f)},
        {F(0.0f)},
        {},
        {},
        {},
        {F(0.0f)},
        {F(0.0f)},
        unreadTillerBound,
        unreadTillerBound,
        {},
        {},
        {F(999999.0f)},
        {F(0.0f)},
        {F(1.0f)},
        {F(1.0f)},
    }};
}

// The values the example file gives.
Snapshot exampleSnapshot()
{
    // Expected angles are in radians although the file gives degrees. The fifth element comes from
    // the pairs 0 0, 20 45 and 60 90: x stays 0, 20 and 60 while y becomes 0, pi/4 and pi/2.
    // Tables that hold no angle, such as the sixth, keep both numbers as written.
    return {{
        {"3"},
        {"3"},
        {F(0.4f)},
        {F(0.7f)},
        {pair(F(0), F(0)), pair(F(20), B(0x3F490FDB)), pair(F(60), B(0x3FC90FDB))},
        {pair(F(0), F(0.2f)), pair(F(60), F(0.5f))},
        {pair(F(0), F(0)), pair(F(60), B(0x40490FDB))},
        {F(0.1f)},
        {F(0.6f)},
        {"2"},
        {"2"},
        {pair(F(0), B(0x3E32B8C2)), pair(F(100), B(0x3F860A92))},
        {pair(F(0), F(0.8f))},
        {F(30)},
        {F(15)},
        {F(0.6f)},
        {F(0.9f)},
    }};
}

// Compares entry by entry, so one run reports each field that differs. The checks are non-fatal
// and carry the case name, since many callers run this in a loop.
void expectFields(const PemloPlugin& p, const Snapshot& expected, const std::string& caseName)
{
    const Snapshot actual = snapshotOf(p);
    for (int e = 1; e <= parameterEntryCount; ++e) {
        // The entry number has to be tested as well as the marker: the marker is an empty Entry,
        // which is also the correct expected value of a table without pairs, and those must still
        // be compared.
        const bool tillerBound = e == 10 || e == 11;
        if (tillerBound && expected[e - 1] == unreadTillerBound) continue;
        EXPECT_EQ(actual[e - 1], expected[e - 1])
            << caseName << ": entry " << e << " (" << parameterEntryField(e) << ")";
    }
    // One unread bound is enough to require an empty range. A file that stops between entries 10
    // and 11 has set one bound from its text, and the other must still leave the minimum above the
    // maximum so that no category counts as a tiller.
    if (expected[9] == unreadTillerBound || expected[10] == unreadTillerBound) {
        EXPECT_GT(p.tillerMinCategory, p.tillerMaxCategory)
            << caseName << ": the tiller range must stay empty";
    }
}

// If the example cannot be opened the result is an empty text; exampleWith then reports a failure
// because its search finds nothing.
std::string exampleText()
{
    std::ifstream in(std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at white space, as the formatted reads of a stream do, so one token here corresponds to
// one item the reader takes from the example.
std::vector<std::string> tokensOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// A count above the number of tokens is cut down to it, and no separator follows the last token.
// Callers that want a final line end add it themselves, which lets them test files without one.
std::string join(const std::vector<std::string>& tokens, std::size_t count, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < count && i < tokens.size(); ++i) out += (i == 0 ? "" : separator) + tokens[i];
    return out;
}

// The example's text with `from` replaced by `to` once, at its first place.
std::string exampleWith(const std::string& from, const std::string& to)
{
    std::string text = exampleText();
    // When the wanted text is absent the failure is recorded but not fatal, and the unchanged
    // example is returned. This matters because the case tables call the function while they are
    // being built.
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        ADD_FAILURE() << "the example holds no '" << from << "'";
    else
        text.replace(at, from.size(), to);
    return text;
}

// The example's first `lines` lines, each with its line end.
std::string exampleLines(int lines)
{
    std::istringstream in(exampleText());
    std::string out;
    std::string line;
    for (int i = 0; i < lines && std::getline(in, line); ++i) out += line + "\n";
    return out;
}

// Entries 1 to `last` of `s` as the example gives them.
void takeExampleUpTo(Snapshot& s, int last)
{
    for (int e = 1; e <= last; ++e) s[e - 1] = exampleSnapshot()[e - 1];
}

// What one StartPlugin call wrote and built.
struct Load {
    std::unique_ptr<PemloPlugin> plugin;
    std::string out;
    std::string err;
};

// The tests use just the address, as the owner argument of StartPlugin, the constructors and
// pluginWithoutFile. At namespace scope it outlives the plugins that receive it.
int ownerTag;

// Both captures start before the call and are taken back right after it. They have to stay paired,
// because the framework allows one active capture per stream and the next load starts new ones.
Load startPlugin(const std::string& path)
{
    Load load;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    load.plugin.reset(StartPlugin(path, &ownerTag));
    load.err = testing::internal::GetCapturedStderr();
    load.out = testing::internal::GetCapturedStdout();
    return load;
}

std::string loadLine(const std::string& path)
{
    return "loading PemloPlugin module with parameter " + path + "\n";
}

// The second argument brings its own joining mark: a space for a text such as " cannot be opened",
// a colon for one such as ": entry 1 ...". Nothing is inserted between it and the closing quote.
std::string diagnostic(const std::string& path, const std::string& what)
{
    return "PemloPlugin: parameter file '" + path + "'" + what + "\n";
}

// Loads `path` as the host does and checks every field, the load line and the
// diagnostic, which is empty for a clean read. Call it under ASSERT_NO_FATAL_FAILURE.
void expectLoad(const std::string& path, const Snapshot& expected, const std::string& err,
                const std::string& caseName)
{
    const Load load = startPlugin(path);
    // A fatal failure returns from this helper but not from its caller, which is why callers wrap
    // it: without that, a loop would go on with its next case.
    ASSERT_NE(load.plugin, nullptr) << caseName;
    expectFields(*load.plugin, expected, caseName);
    EXPECT_EQ(load.out, loadLine(path)) << caseName;
    EXPECT_EQ(load.err, err) << caseName;
}

// The base supplies the scratch folder dir and write, which puts a text into a file there and
// gives back its path.
class ParameterFileTest : public ScratchFolderTest {};

TEST_F(ParameterFileTest, ExampleFileGivesItsResultColumnSilently)
{
    const std::string path = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
    ASSERT_NO_FATAL_FAILURE(expectLoad(path, exampleSnapshot(), "", "example"));
}

// Each case starts from the example's values and changes what its text should alter. The expected
// diagnostic is empty throughout, so these are layouts and endings the reader must accept
// silently.
TEST_F(ParameterFileTest, EndingsAndLayoutsGiveTheDecidedValues)
{
    const std::vector<std::string> tokens = tokensOf(exampleText());
    std::vector<std::string> sameLabel = tokens;
    std::vector<std::string> numericLabel = tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // In the example the tokens that begin with a letter are the labels, so this leaves the
        // numbers alone. The cast keeps isalpha defined for characters that are negative as plain
        // char.
        if (std::isalpha(static_cast<unsigned char>(tokens[i][0])) == 0) continue;
        sameLabel[i] = "entry";
        // A label made of digits shows that labels are taken by position: a reader that looked for
        // the next number would take the label 1 as a value.
        numericLabel[i] = "1";
    }
    using Change = void (*)(Snapshot&);
    // The cases hold lambdas without captures, which convert to this plain function pointer; one
    // that captured a local would not compile here.
    struct Case {
        const char* name;
        std::string text;
        Change change;
    };
    const Change none = [](Snapshot&) {};
    // Entries 14 to 17 fall back together, to 999999, 0, 1 and 1, when the text ends before the
    // number of entry 14, whether or not its label is there.
    const Change noShrink = [](Snapshot& s) {
        for (int e = 14; e <= 17; ++e) s[e - 1] = initialSnapshot()[e - 1];
    };
    const Change noRatios = [](Snapshot& s) {
        s[15] = {F(1)};
        s[16] = {F(1)};
    };
    // Dropping the last 8 tokens removes four entries of a label and a number each, so the text
    // ends at the last number of entry 13 without a line end. A label with no number after it at
    // the end is accepted for entries 14, 16 and 17 and leaves the default in place.
    const Case cases[] = {
        {"without entries 14 to 17", exampleLines(23), noShrink},
        {"without entries 14 to 17 nor a final line end", join(tokens, tokens.size() - 8, " "), noShrink},
        {"without entries 16 and 17", exampleLines(25), noRatios},
        {"label of entry 14 and no number", exampleLines(23) + "shrink_start\n", noShrink},
        {"label of entry 16 and no number", exampleLines(25) + "diam_ratio", noRatios},
        {"label of entry 17 and no number", exampleLines(26) + "length_ratio \n",
         [](Snapshot& s) { s[16] = {F(1)}; }},
        {"every label the same word", join(sameLabel, sameLabel.size(), "\n"), none},
        {"label 1 everywhere", join(numericLabel, numericLabel.size(), " "), none},
        {"all on one line, no final line end", join(tokens, tokens.size(), " "), none},
        {"tabs and CR LF", join(tokens, tokens.size(), "\t\r\n") + "\r\n", none},
        {"text after entry 17", exampleText() + "\nextra 12 words abc 1e999 -5000000000\n", none},
        {"count 0 takes no pair", exampleWith("bend_angle 3\n0 0\n20 45\n60 90", "bend_angle 0"),
         [](Snapshot& s) { s[4] = {}; }},
        {"negative count takes no pair", exampleWith("tiller_angle 2\n0 10\n100 60", "tiller_angle -2"),
         [](Snapshot& s) { s[11] = {}; }},
        {"pairs out of order keep their order",
         exampleWith("zone_length 2\n0 0.2\n60 0.5", "zone_length 3 60 0.5 0 0.2 30 0.1"),
         [](Snapshot& s) {
             s[5] = {pair(F(60), F(0.5f)), pair(F(0), F(0.2f)), pair(F(30), F(0.1f))};
         }},
        {"angle y 0.15 and 90, x never converted",
         exampleWith("bend_angle 3\n0 0\n20 45\n60 90", "bend_angle 2 90 0.15 0.15 90"),
         [](Snapshot& s) {
             // The numbers 90 and 0.15 swap columns between the two pairs. As x they stay 90 and
             // 0.15; as y they become about 0.002618 and pi/2. A conversion applied to the wrong
             // column, or to both, cannot pass.
             s[4] = {pair(F(90), B(0x3B2B92A7)), pair(F(0.15f), B(0x3FC90FDB))};
         }},
        {"a signed 64-bit leaf range",
         exampleWith("leaf_max 3\nleaf_min 3", "leaf_max 1099511627776 leaf_min -5"),
         [](Snapshot& s) {
             // 1099511627776 is 2 to the power 40, so a 32-bit field could not hold it, and -5
             // shows that the lower bound keeps its sign.
             s[0] = {"1099511627776"};
             s[1] = {"-5"};
         }},
    };
    for (const Case& c : cases) {
        Snapshot expected = exampleSnapshot();
        c.change(expected);
        ASSERT_NO_FATAL_FAILURE(expectLoad(write("case.param", c.text), expected, "", c.name));
    }
}

// Where each token of the example belongs, and which value it completes.
struct TokenRole {
    int entry;
    int pairIndex;   // for the y of a pair, its index in the table; -1 otherwise
    bool completes;  // the number of a scalar, or the y of a pair
};

// Builds one role per token by walking the entries in order, with i at the current entry's label.
// A scalar takes 2 tokens and a table 2 plus 2 per pair: bend_angle starts at token 8 with count
// 3, so the next label is at 8 + 2 + 6 = 16.
std::vector<TokenRole> rolesOf(const std::vector<std::string>& tokens)
{
    std::vector<TokenRole> roles;
    std::size_t i = 0;
    for (int e = 1; e <= parameterEntryCount; ++e) {
        roles.push_back({e, -1, false});  // label
        if (!isTableEntry(e)) {
            roles.push_back({e, -1, true});
            i += 2;
            continue;
        }
        // at throws when the text is shorter than the entries need, so a damaged example stops the
        // test instead of being read out of bounds.
        const int count = std::stoi(tokens.at(i + 1));
        roles.push_back({e, -1, false});  // count
        for (int k = 0; k < count; ++k) {
            roles.push_back({e, -1, false});
            roles.push_back({e, k, true});
        }
        i += 2 + 2 * static_cast<std::size_t>(count);
    }
    return roles;
}

TEST_F(ParameterFileTest, EveryCutOfTheExampleKeepsWhatWasReadAndNamesTheEntry)
{
    const std::vector<std::string> tokens = tokensOf(exampleText());
    const std::vector<TokenRole> roles = rolesOf(tokens);
    // The roles are indexed by token position below, so the two lists must have the same length
    // before the loop starts.
    ASSERT_EQ(roles.size(), tokens.size());
    const Snapshot full = exampleSnapshot();
    // Both ends are included: a cut of 0 leaves a file with just a line end, and a cut at the full
    // size leaves the whole example.
    for (std::size_t cut = 0; cut <= tokens.size(); ++cut) {
        const std::string name = "cut after " + std::to_string(cut) + " items";
        Snapshot expected = initialSnapshot();
        for (std::size_t t = 0; t < cut; ++t) {
            const TokenRole& r = roles[t];
            // Labels, counts and the x of a pair change no field by themselves. After 13 items the
            // text ends at x = 20 of the second bend_angle pair, so one pair is expected and the
            // 20 must not appear in the table.
            if (!r.completes) continue;
            Entry& entry = expected[r.entry - 1];
            if (r.pairIndex < 0)
                entry = full[r.entry - 1];
            else
                entry.push_back(full[r.entry - 1][r.pairIndex]);
        }
        const std::string path = write("cut.param", join(tokens, cut, "\n") + "\n");
        // roles[cut] is the first token left out, and the size test keeps that index valid for the
        // uncut file. At a cut of 45 the token left out is the y of entry 13's pair, so a
        // diagnostic is due; at 46 it is the label of entry 14, which is optional, so none is.
        const bool beforeEntry13Ends = cut < tokens.size() && roles[cut].entry < firstOptionalParameterEntry;
        std::string err;
        if (beforeEntry13Ends) {
            const int entry = roles[cut].entry;
            err = diagnostic(path, " ends inside entry " + std::to_string(entry) + " (" +
                                       parameterEntryField(entry) + ")");
        }
        ASSERT_NO_FATAL_FAILURE(expectLoad(path, expected, err, name));
    }
}

// Here the expected values start from the initial snapshot and take over what precedes the bad
// item. That checks two rules at once: values already read are kept, and later fields stay as they
// were.
TEST_F(ParameterFileTest, BadFilesStopAtTheFirstUnreadableItemWithOneLine)
{
    using Change = void (*)(Snapshot&);
    struct Case {
        const char* name;
        std::string text;  // the file's content; the missing file has none
        std::string what;  // the diagnostic after the file's name
        Change change;     // from the initial values
    };
    const Change unchanged = [](Snapshot&) {};
    // The example read up to entry 4, then none, one or all pairs of entry 5, or up to entry 14.
    const Change upToEntry4 = [](Snapshot& s) { takeExampleUpTo(s, 4); };
    // A pair enters the table when both its numbers have been read, so a bad x or a bad y in the
    // second pair leaves the same result: the first pair alone.
    const Change oneBendPair = [](Snapshot& s) {
        takeExampleUpTo(s, 4);
        s[4] = {exampleSnapshot()[4][0]};
    };
    const Change upToEntry5 = [](Snapshot& s) { takeExampleUpTo(s, 5); };
    const Change upToEntry14 = [](Snapshot& s) { takeExampleUpTo(s, 14); };
    // The limits are chosen just past the edge: 9223372036854775808 is one above the largest
    // signed 64-bit integer and -2147483649 one below the smallest 32-bit one. The count
    // 4294967299 is 2 to the power 32 plus 3, so a reader that cut it to 32 bits would see a
    // plausible 3 and go unnoticed.
    const Case cases[] = {
        {"empty file", "", " ends inside entry 1 (leafMaxCategory)", unchanged},
        {"blanks only", " \n\t\n", " ends inside entry 1 (leafMaxCategory)", unchanged},
        {"word for an integer", exampleWith("leaf_max 3", "leaf_max three"),
         ": entry 1 (leafMaxCategory) holds the word 'three' where a number stands", unchanged},
        {"integer beyond 64 bits", exampleWith("leaf_max 3", "leaf_max 9223372036854775808"),
         ": entry 1 (leafMaxCategory) holds '9223372036854775808', a number beyond its range", unchanged},
        {"word for a float", exampleWith("zone_center 0.4", "zone_center x0.4"),
         ": entry 3 (bendZoneCenter) holds the word 'x0.4' where a number stands",
         [](Snapshot& s) { s[0] = s[1] = {"3"}; }},
        {"float with an empty exponent", exampleWith("zone_share 0.7", "zone_share 1e"),
         ": entry 4 (bendZoneShare) holds the word '1e' where a number stands",
         [](Snapshot& s) {
             s[0] = s[1] = {"3"};
             s[2] = {F(0.4f)};
         }},
        {"float beyond single precision", exampleWith("zone_share 0.7", "zone_share -1e39"),
         ": entry 4 (bendZoneShare) holds '-1e39', a number beyond its range",
         [](Snapshot& s) {
             s[0] = s[1] = {"3"};
             s[2] = {F(0.4f)};
         }},
        {"word for a count", exampleWith("bend_angle 3", "bend_angle three"),
         ": entry 5 (bendAngle) holds the word 'three' where a number stands", upToEntry4},
        {"count beyond 32 bits", exampleWith("bend_angle 3", "bend_angle 4294967299"),
         ": entry 5 (bendAngle) holds '4294967299', a number beyond its range", upToEntry4},
        {"negative count beyond 32 bits", exampleWith("bend_angle 3", "bend_angle -2147483649"),
         ": entry 5 (bendAngle) holds '-2147483649', a number beyond its range", upToEntry4},
        {"word for a pair's x", exampleWith("20 45", "twenty 45"),
         ": entry 5 (bendAngle) holds the word 'twenty' where a number stands", oneBendPair},
        {"a number ends where its digits end", exampleWith("20 45", "20 45deg"),
         ": entry 5 (bendAngle) holds the word 'deg' where a number stands",
         [](Snapshot& s) {
             // In 45deg the number ends after 45, so the second pair is complete and kept. The
             // rest, deg, is then met where the x of the third pair is due.
             takeExampleUpTo(s, 4);
             s[4] = {exampleSnapshot()[4][0], exampleSnapshot()[4][1]};
         }},
        {"word for a pair's y", exampleWith("20 45", "20 deg45"),
         ": entry 5 (bendAngle) holds the word 'deg45' where a number stands", oneBendPair},
        {"too few pairs before the next label", exampleWith("bend_angle 3", "bend_angle 4"),
         ": entry 5 (bendAngle) holds the word 'zone_length' where a number stands", upToEntry5},
        {"word for an optional float", exampleWith("shrink_duration 15", "shrink_duration fifteen"),
         ": entry 15 (shrinkDuration) holds the word 'fifteen' where a number stands", upToEntry14},
    };
    for (const Case& c : cases) {
        const std::string path = write("bad.param", c.text);
        Snapshot expected = initialSnapshot();
        c.change(expected);
        ASSERT_NO_FATAL_FAILURE(expectLoad(path, expected, diagnostic(path, c.what), c.name));
    }
}

// A path that gives no data still yields a usable plugin with the initial values. A folder has its
// own message because it gets past opening and fails at the first read.
TEST_F(ParameterFileTest, MissingOrUnreadableFileReadsAsEmptyAndSaysSo)
{
    struct Case {
        const char* name;
        std::string path;
        std::string what;
    };
    const Case cases[] = {
        {"missing file", (dir / "no-such.param").string(), " cannot be opened"},
        {"missing folder", (dir / "no-such" / "pemlo.param").string(), " cannot be opened"},
        {"empty parameter", "", " cannot be opened"},
        {"a folder", dir.string(), " cannot be read (stopped in entry 1, leafMaxCategory)"},
    };
    for (const Case& c : cases) {
        const Load load = startPlugin(c.path);
        ASSERT_NE(load.plugin, nullptr) << c.name;
        expectFields(*load.plugin, initialSnapshot(), c.name);
        // The initial leaf bounds 1 and 999 are both inclusive, so the two end categories count as
        // leaves, while the empty tiller range accepts not even category 1.
        EXPECT_TRUE(load.plugin->isLeaf(1) && load.plugin->isLeaf(999) && !load.plugin->isTiller(1))
            << c.name;
        EXPECT_EQ(load.out, loadLine(c.path)) << c.name;
        EXPECT_EQ(load.err, diagnostic(c.path, c.what)) << c.name;
    }
}

// The count promises two thousand million pairs but three follow. They equal the example's pairs,
// so entries 1 to 5 match it and reading ends inside entry 5.
TEST_F(ParameterFileTest, HugeCountReadsOnlyThePairsThatStandAndAllocatesForThem)
{
    const std::string path =
        write("huge.param", exampleLines(4) + "bend_angle 2000000000\n0 0\n20 45\n60 90\n");
    const Load load = startPlugin(path);
    ASSERT_NE(load.plugin, nullptr);
    Snapshot expected = initialSnapshot();
    takeExampleUpTo(expected, 5);
    expectFields(*load.plugin, expected, "huge count");
    // Three points added one at a time need room for no more than 4 when a vector doubles its
    // capacity. Reserving from the stated count would exceed that by far, or fail to allocate.
    EXPECT_LE(load.plugin->bendAngle.points.capacity(), 4u);
    EXPECT_EQ(load.err, diagnostic(path, " ends inside entry 5 (bendAngle)"));
}

// Line feed, quote, backslash, DEL and bytes above 0x7F each appear as \x and two hex digits, so
// the diagnostic stays on one line and a quote inside a name cannot be taken for the closing one.
TEST_F(ParameterFileTest, DiagnosticEscapesOddBytesOfPathAndWordAndCutsALongWord)
{
    const std::string oddName = "odd\n'\xC3\xA9\\\x7F.param";
    const std::string oddPath = (dir / oddName).string();
    // dir is copied in unescaped, so this expected text holds as long as the scratch folder's own
    // path has no byte that needs escaping.
    const std::string shownPath = dir.string() + "/odd\\x0A\\x27\\xC3\\xA9\\x5C\\x7F.param";
    const std::string longWord(100, 'w');
    struct Case {
        const char* name;
        std::string path;
        const char* text;  // nullptr: no file
        std::string line;
    };
    const Case cases[] = {
        {"odd path, missing", oddPath, nullptr,
         "PemloPlugin: parameter file '" + shownPath + "' cannot be opened\n"},
        {"odd path and word", oddPath, "leaf_max \x01'\xFF\\q",
         "PemloPlugin: parameter file '" + shownPath +
             "': entry 1 (leafMaxCategory) holds the word '\\x01\\x27\\xFF\\x5Cq' where a number stands\n"},
    };
    for (const Case& c : cases) {
        if (c.text != nullptr)
            write(oddName, c.text);
        else
            fs::remove(c.path);
        // Both cases share one path, so the file is written or removed just before each load and
        // the result does not depend on the order of the cases.
        const Load load = startPlugin(c.path);
        EXPECT_EQ(load.err, c.line) << c.name;
    }
    // Of the 100 letters the message shows 40, then the closing quote and three dots, which tell a
    // shortened word from one that is exactly 40 long.
    const std::string path = write("long.param", "leaf_max " + longWord + " leaf_min 3");
    const Load load = startPlugin(path);
    EXPECT_EQ(load.err, diagnostic(path, ": entry 1 (leafMaxCategory) holds the word '" +
                                             std::string(40, 'w') + "'... where a number stands"));
}

// A host's locale whose decimal point is a comma and whose thousands are grouped.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one character of value 3, not the digit 3: it is the size of each digit
    // group.
    std::string do_grouping() const override { return "\3"; }
};

// Installs a global locale for the length of a scope. The constructor keeps the locale it replaced
// and the destructor puts it back, so an early return cannot leave later tests with a decimal
// comma.
class GlobalLocale {
public:
    explicit GlobalLocale(const std::locale& l) : previous(std::locale::global(l)) {}
    ~GlobalLocale() { std::locale::global(previous); }

private:
    std::locale previous;
};

TEST_F(ParameterFileTest, GlobalLocaleWithDecimalCommaChangesNothing)
{
    // The locale takes ownership of the facet made with new and deletes it when the last copy of
    // the locale is gone, so no delete belongs here.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    {
        // The locale does change what a stream that follows it reads.
        std::istringstream probe("0.4");
        probe.imbue(comma);
        float f = 0.0f;
        probe >> f;
        // This guards the test itself. In this locale the point is a grouping mark, so the probe
        // cannot give 0.4; if it did, the load below would pass without proving anything.
        ASSERT_NE(F(f), F(0.4f));
    }
    const std::string path = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
    Load load;
    {
        // The inner block ends the global change as soon as the load is done, so the comparisons
        // run under the usual locale.
        const GlobalLocale global(comma);
        load = startPlugin(path);
    }
    ASSERT_NE(load.plugin, nullptr);
    expectFields(*load.plugin, exampleSnapshot(), "decimal comma");
    EXPECT_EQ(load.err, "");
}

// Calls the stream constructor directly, so there is no load line, and problems go to the report
// instead of standard error. Both captured texts must therefore be empty.
TEST_F(ParameterFileTest, StreamReaderReportsHowFarItGotAndReadsNothingAfterEntry17)
{
    std::istringstream in(exampleText() + "\nafter 1 2 3");
    ParameterReadReport report;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::unique_ptr<PemloPlugin> plugin(new PemloPlugin(in, &ownerTag, report));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    expectFields(*plugin, exampleSnapshot(), "stream");
    EXPECT_EQ(report.stop, ParameterReadStop::complete);
    EXPECT_EQ(report.entriesRead, parameterEntryCount);
    ASSERT_EQ(report.labels.size(), 17u);
    EXPECT_EQ(report.labels[16].label, "length_ratio");
    std::string next;
    in >> next;
    // Reading the next word from the same stream shows where the reader stopped: right after the
    // number of entry 17, with the following text untouched.
    EXPECT_EQ(next, "after");
    EXPECT_EQ(out + err, "");
}

}  // namespace

namespace {

TEST_F(ParameterFileTest, StreamReaderKeepsTheCallersExceptionMaskAndNeverThrowsAtTheEnd)
{
    // A stream that throws on failure and at its end: the reader stops where the
    // items stop, reports it, and hands the stream back with its mask.
    struct Case {
        const char* name;
        std::string text;
        ParameterReadStop stop;
    };
    const Case cases[] = {
        {"complete file", exampleText(), ParameterReadStop::complete},
        {"file ending after entry 13", exampleLines(23), ParameterReadStop::complete},
        {"file ending inside entry 5", exampleLines(6), ParameterReadStop::endOfFile},
        {"word in place of a number", exampleWith("zone_share 0.7", "zone_share much"),
         ParameterReadStop::notANumber},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // With this mask the stream throws as soon as a read fails or meets the end. Setting a
        // mask also throws at once if one of its bits is already set, so handing it back after a
        // failed read is a step that could itself throw.
        in.exceptions(std::ios::failbit | std::ios::eofbit);
        ParameterReadReport report;
        std::unique_ptr<PemloPlugin> plugin;
        EXPECT_NO_THROW(plugin.reset(new PemloPlugin(in, &ownerTag, report))) << c.name;
        EXPECT_EQ(report.stop, c.stop) << c.name;
        EXPECT_EQ(in.exceptions(), std::ios::failbit | std::ios::eofbit) << c.name;
    }
}

}  // namespace

namespace {

// A stream buffer over a text that cannot tell or change its place, as a pipe.
class UnseekableBuffer : public std::stringbuf {
public:
    explicit UnseekableBuffer(const std::string& text) : std::stringbuf(text, std::ios::in) {}

protected:
    // A position of -1 is how a stream buffer reports that seeking failed, so tellg on a stream
    // over this buffer gives -1 while reading works as usual.
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(-1); }
};

// Each text is read once from a seekable stream and once from one that cannot seek. Stop reason,
// word and message must agree; the word's offset is the one difference, and is -1 where no
// position is known.
TEST_F(ParameterFileTest, UnseekableStreamQuotesTheItemThatFailedAsASeekableOneDoes)
{
    struct Case {
        const char* name;
        std::string text;
        ParameterReadStop stop;
        std::string word;
    };
    const std::string longWord(60, '7');
    // The stored word is limited to 41 characters, one more than a message shows, so 60 digits
    // come back as 41 and can still be recognised as too long. For "- 7" the word is the sign
    // alone, since the space ends it.
    const Case cases[] = {
        {"count beyond 32 bits", exampleWith("bend_angle 3", "bend_angle 99999999999"),
         ParameterReadStop::outOfRange, "99999999999"},
        {"word for a float", exampleWith("zone_center 0.4", "zone_center x0.4"),
         ParameterReadStop::notANumber, "x0.4"},
        {"sign alone", exampleWith("zone_share 0.7", "zone_share - 7"), ParameterReadStop::notANumber, "-"},
        {"long number cut after 41 characters", exampleWith("bend_angle 3", "bend_angle " + longWord),
         ParameterReadStop::outOfRange, longWord.substr(0, 41)},
    };
    for (const Case& c : cases) {
        std::istringstream seekable(c.text);
        UnseekableBuffer pipeLike(c.text);
        std::istream unseekable(&pipeLike);
        ParameterReadReport seekableReport;
        ParameterReadReport unseekableReport;
        PemloPlugin fromFile(seekable, &ownerTag, seekableReport);
        PemloPlugin fromPipe(unseekable, &ownerTag, unseekableReport);
        EXPECT_EQ(seekableReport.stop, c.stop) << c.name;
        EXPECT_EQ(unseekableReport.stop, c.stop) << c.name;
        EXPECT_EQ(seekableReport.word, c.word) << c.name;
        EXPECT_EQ(unseekableReport.word, c.word) << c.name;
        EXPECT_EQ(describeParameterProblem("p", unseekableReport),
                  describeParameterProblem("p", seekableReport))
            << c.name;
        // find returns the first place of the word, so a new case needs a word that does not occur
        // earlier in its text.
        EXPECT_EQ(seekableReport.wordOffset, static_cast<long long>(c.text.find(c.word))) << c.name;
        EXPECT_EQ(unseekableReport.wordOffset, -1) << c.name;
    }
}

TEST_F(ParameterFileTest, KeptItemsGiveEachItemsPlaceLengthAndWrittenValue)
{
    // Every item of the example is a whole word: its place and length give it back.
    const std::string text = exampleText();
    std::istringstream in(text);
    std::vector<ParameterItem> items;
    const std::unique_ptr<PemloPlugin> plugin = pluginWithoutFile(&ownerTag);
    const ParameterReadReport report = readParameters(in, *plugin, items);
    EXPECT_EQ(report.stop, ParameterReadStop::complete);
    const std::vector<std::string> words = tokensOf(text);
    // One item is expected for each word, labels and counts included. The loop below relies on
    // equal lengths to index both lists together.
    ASSERT_EQ(items.size(), words.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_GE(items[i].offset, 0) << i;
        EXPECT_EQ(text.substr(static_cast<std::size_t>(items[i].offset), items[i].length), words[i]) << i;
    }
    // The second pair of bend_angle, as written: 20 and 45 degrees.
    EXPECT_EQ(items[12].role, ParameterItemRole::age);
    EXPECT_EQ(items[12].value, 20.0);
    EXPECT_EQ(items[13].role, ParameterItemRole::pairValue);
    EXPECT_EQ(items[13].value, 45.0);
    EXPECT_EQ(items[13].entry, bendAngleEntry);

    // A number read in part ends where the stream stopped taking characters.
    const std::string comma = exampleWith("zone_center 0.4", "zone_center 0,4");
    std::istringstream commaIn(comma);
    std::vector<ParameterItem> commaItems;
    const std::unique_ptr<PemloPlugin> other = pluginWithoutFile(&ownerTag);
    readParameters(commaIn, *other, commaItems);
    // Just a lower bound is asked for, because this text cannot be read to its end: once ",4" has
    // served as a label, the word zone_share stands where entry 4 needs a number.
    ASSERT_GE(commaItems.size(), 7u);
    EXPECT_EQ(commaItems[5].entry, bendZoneCenterEntry);
    EXPECT_EQ(commaItems[5].offset, static_cast<long long>(comma.find("0,4")));
    EXPECT_EQ(commaItems[5].length, 1u);
    EXPECT_EQ(commaItems[6].role, ParameterItemRole::label);
    EXPECT_EQ(commaItems[6].length, 2u);  // ",4" became the label of entry 4
}

}  // namespace

namespace {

TEST_F(ParameterFileTest, OptionalEntriesLeftOutTakeTheDefaultsTheEntryTableStates)
{
    for (int lines = 23; lines <= 26; ++lines) {
        std::istringstream in(exampleLines(lines));
        ParameterReadReport report;
        PemloPlugin plugin(in, &ownerTag, report);
        EXPECT_EQ(report.stop, ParameterReadStop::complete) << lines;
        for (int entry = report.entriesRead + 1; entry <= parameterEntryCount; ++entry) {
            const ParameterEntry& e = parameterEntry(entry);
            // This has to be fatal: the next check uses numberField and defaultValue, which fit
            // the optional number entries.
            ASSERT_TRUE(e.optional) << lines << " lines, entry " << entry;
            EXPECT_EQ(F(parametersOf(plugin).*e.numberField), F(e.defaultValue))
                << lines << " lines, entry " << entry;
        }
    }
}

}  // namespace

namespace {

// A stream buffer over a text that counts how often it is asked for its place,
// which a file stream answers with a system call each time.
class PlaceCountingBuffer : public std::stringbuf {
public:
    explicit PlaceCountingBuffer(const std::string& text) : std::stringbuf(text, std::ios::in) {}
    int asked = 0;

protected:
    // tellg reaches the buffer through this function, so each question about the current place
    // adds one. The real position is still returned, unlike in UnseekableBuffer.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override
    {
        ++asked;
        return std::stringbuf::seekoff(off, dir, which);
    }
};

TEST_F(ParameterFileTest, ReaderAsksTheStreamForItsPlaceOnceHoweverLongTheFile)
{
    std::string text = exampleWith("bend_angle 3\n0 0\n20 45\n60 90", "bend_angle 1000");
    std::string pairs;
    for (int i = 0; i < 1000; ++i) pairs += std::to_string(i) + " 45\n";
    // "bend_angle 1000" has 15 characters, and the line end left over from the replaced text is
    // the 16th, so the pairs go in at the start of the next line. Each brings its own line end, so
    // zone_length still begins a line.
    text.insert(text.find("bend_angle 1000") + 16, pairs);
    PlaceCountingBuffer buffer(text);
    std::istream in(&buffer);
    ParameterReadReport report;
    PemloPlugin plugin(in, &ownerTag, report);
    EXPECT_EQ(report.stop, ParameterReadStop::complete);
    EXPECT_EQ(plugin.bendAngle.points.size(), 1000u);
    // One question gives the starting place and later offsets have to come from counting
    // characters. Asking once per item would give over 2000 here, two for each of the 1000 pairs.
    EXPECT_EQ(buffer.asked, 1);
    // The offsets it counts are the places a seekable stream would have told.
    ASSERT_EQ(report.labels.size(), 17u);
    EXPECT_EQ(report.labels[5].offset, static_cast<long long>(text.find("zone_length")));
    // The end is the place just after the last number, so the 3 characters of 0.9 are added and
    // the line end behind them is not counted.
    EXPECT_EQ(report.endOffset, static_cast<long long>(text.find("0.9") + 3));
}

}  // namespace
