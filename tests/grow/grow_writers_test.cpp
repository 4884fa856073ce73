// The pieces the writers are made of, on data made by hand: base64, scratch files, GLB ids, the output set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/OutputSet.h"
#include "support/ScratchFile.h"
#include "tests/grow/GrowRun.h"
#include "tests/grow/HandMadeAxis.h"
#include "tools/grow/Base64Out.h"
#include "tools/grow/GltfWriter.h"
#include "tools/grow/TextOut.h"

namespace {

using namespace growtest;

TEST(Base64Out, MatchesTheStandardVectorsHoweverTheBytesArrive)
{
    // The bytes are a std::string because the last case holds a zero byte, which would end a C
    // string early; its length is given as 3. That case also reaches the alphabet's last two
    // characters: ff 00 fe splits into 63, 48, 3, 62, which is "/wD+".
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const Case& c : cases) {
        const std::string& bytes = c.bytes;
        // Cuts the input at every position, both ends included, so empty writes occur too. A cut
        // inside a group of three, such as "fo" then "obar", makes the encoder carry the leftover
        // bytes into the next write; padding may appear only at finish().
        for (std::size_t split = 0; split <= bytes.size(); ++split) {
            std::ostringstream out;
            grow::Base64Out base64(out);
            base64.write(bytes.data(), split);
            base64.write(bytes.data() + split, bytes.size() - split);
            base64.finish();
            EXPECT_EQ(out.str(), c.text) << c.text << " split at " << split;
        }
    }
}

// The text std::to_chars gives, which the tables and meshes were written with before the fast paths.
template <class T>
std::string plainShortest(T v)
{
    // The shortest form of a double takes at most 24 characters, so 64 is ample. std::to_chars
    // writes no terminating zero; the end pointer it returns bounds the string.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// Values on which a fast number formatter is likely to go wrong: both zeros, steps around 10000,
// powers of ten, subnormals, the type's limits, infinities and NaNs of both signs, then long runs
// of integers, halves and random numbers.
template <class T>
std::vector<T> awkwardValues()
{
    using L = std::numeric_limits<T>;
    std::vector<T> values = {T(0),
                             -T(0),
                             T(1),
                             T(-1),
                             T(0.1),
                             T(-0.1),
                             T(1) / T(3),
                             T(2) / T(3),
                             T(9999),
                             T(-9999),
                             T(9999.5),
                             T(-9999.5),
                             T(10000),
                             T(-10000),
                             T(10001),
                             T(100000),
                             T(1e5) + T(1),
                             T(1e7),
                             T(1e16),
                             T(123456789),
                             T(0.5),
                             T(-0.25),
                             T(1e-5),
                             T(-1e-7),
                             T(1e-30),
                             T(3e38),
                             L::min(),
                             -L::min(),
                             L::denorm_min(),
                             -L::denorm_min(),
                             L::denorm_min() * T(7),
                             L::min() / T(3),
                             L::max(),
                             L::lowest(),
                             L::epsilon(),
                             T(1) + L::epsilon(),
                             T(4096) - L::epsilon() * T(2048),
                             L::infinity(),
                             -L::infinity(),
                             L::quiet_NaN(),
                             -L::quiet_NaN()};
    for (int i = -10001; i <= 10001; ++i) values.push_back(T(i));
    for (int i = -1000; i <= 1000; ++i) values.push_back(T(i) + T(0.5));
    // A fixed seed repeats the same sequence on each run, so a failing value can be found again.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The lowest exponent reaches the smallest subnormal: for double -1021 - 53 = -1074, for float
    // -125 - 24 = -149. At the top, the factor's size is at most 1, so max_exponent - 1 cannot
    // overflow.
    std::uniform_int_distribution<int> exponent(L::min_exponent - L::digits, L::max_exponent - 1);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<T>(std::ldexp(unit(random), exponent(random))));
    // The loop above spreads its values over the whole exponent range, so few have everyday sizes;
    // these lie within 20000 of zero.
    for (int i = 0; i < 20000; ++i) values.push_back(static_cast<T>(unit(random) * 20000.0));
    return values;
}

template <class T>
void expectShortestAsToChars()
{
    const std::vector<T> values = awkwardValues<T>();
    for (T v : values) {
        char text[64];
        // shortestText fills the buffer and returns the end of what it wrote, as std::to_chars
        // does, with no terminating zero.
        const std::string fast(text, grow::shortestText(text, v));
        // Stops at the first difference, since one mistake could fail thousands of values.
        // Hexadecimal output shows the exact value, which a rounded decimal would hide.
        ASSERT_EQ(fast, plainShortest(v)) << "bits of " << std::hexfloat << v;
    }
    // Through the writer's buffer and its table of recent values: each value
    // several times, far apart and in a row, past a flush of the buffer.
    std::ostringstream written;
    std::string expected;
    {
        // The inner scope destroys the writer before its text is compared, so whatever it still
        // buffers has reached the stream by then.
        grow::TextOut out(written);
        for (int round = 0; round < 4; ++round) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                // The step is 1, 3, 5, then 7: round 0 takes the values in order, round 1 takes
                // indexes 0, 3, 6 and so on, wrapping at the end. Values therefore come back in a
                // different order and at other distances, which a stale entry in the table would
                // not survive.
                const T v = values[(i * (2 * round + 1)) % values.size()];
                out << v << ',' << v << ' ';
                expected += plainShortest(v) + ',' + plainShortest(v) + ' ';
            }
        }
    }
    ASSERT_GT(expected.size(), std::size_t(1) << 21) << "the text crosses the buffer's flushes";
    // Compared as a plain truth value so that a failure does not print megabytes of text.
    EXPECT_TRUE(written.str() == expected) << "TextOut's text differs from std::to_chars's";
}

// Floats need their own run because the shortest digits depend on the type: 0.1f is "0.1" as a
// float, but widened to double it would be written 0.10000000149011612.
TEST(TextOut, WritesFloatsAsStdToCharsDoesByteForByte)
{
    expectShortestAsToChars<float>();
}

TEST(TextOut, WritesDoublesAsStdToCharsDoesByteForByte)
{
    expectShortestAsToChars<double>();
}

TEST(TextOut, WritesIntegersAndTextAsGiven)
{
    std::ostringstream written;
    // Three mebibytes in a single piece, with short pieces before and after it, so order is
    // checked where one text is far longer than its neighbours.
    const std::string longText(3 << 20, 'x');
    {
        grow::TextOut out(written);
        // The lowest int is written as a subtraction because 2147483648 does not fit an int, and a
        // minus sign before it would give a wider type. The subtraction binds tighter than <<, so
        // one number is sent.
        out << -2147483647 - 1 << ' ' << 18446744073709551615ull << ' ' << -9223372036854775807ll << ' '
            << 4294967295ul << '\n'
            << longText << "end" << std::string("!");
    }
    EXPECT_TRUE(written.str() ==
                "-2147483648 18446744073709551615 -9223372036854775807 4294967295\n" + longText + "end!");
}

TEST(AppendFixedTwo, WritesAsAStreamInFixedWithTwoDecimals)
{
    std::vector<double> values = awkwardValues<double>();
    // Rounding has to follow the stored binary value, not the decimal in the source. 0.125 is an
    // exact tie and goes to the even digit, "0.12"; 2.675 is stored slightly low and gives "2.67";
    // 0.005 is stored slightly high and gives "0.01"; -0.001 keeps its sign as "-0.00".
    for (double v : {0.125, 0.375, -0.125, 2.675, 1.005, 0.005, -0.005, -0.001, 0.015, 1e15 + 0.5, 1e22,
                     1e300, -1e308, 4503599627370495.5, 123.455})
        values.push_back(v);
    for (double v : values) {
        std::ostringstream stream;
        // The classic locale fixes the point and leaves out digit grouping, whatever the global
        // locale is.
        stream.imbue(std::locale::classic());
        stream << std::fixed << std::setprecision(2) << v;
        std::string fast;
        grow::appendFixedTwo(fast, v);
        ASSERT_EQ(fast, stream.str()) << "bits of " << std::hexfloat << v;
    }
}

TEST(ScratchFile, GivesBackWhatWasAppendedInAnySizes)
{
    const fs::path dir = freshFolder("scratch");
    support::ScratchFile scratch(dir.string());
    std::string expected;
    // Small and large pieces alternate, so the big ones arrive after an odd number of bytes and at
    // no round offset.
    for (std::size_t n : {std::size_t(3), std::size_t(1) << 20, std::size_t(5), (std::size_t(1) << 21) + 7}) {
        // The letter depends on the size: these four give d, w, f and z, so pieces swapped or lost
        // change the text and not just its length.
        const std::string piece(n, static_cast<char>('a' + n % 26));
        scratch.append(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(scratch.size(), expected.size());
    std::ostringstream out;
    scratch.copyTo(out);
    EXPECT_TRUE(out.str() == expected);
    // Checked while the scratch file is still in use, so a file removed only on destruction would
    // fail here.
    EXPECT_TRUE(fs::is_empty(dir)) << "the scratch file has no name";
    fs::remove_all(dir);
}

TEST(GltfWriter, IdsAreUnsignedShortsUnlessTheStandIsTooLargeThenExactFloats)
{
    struct Case {
        const char* name;
        int plants;
        int plant;          // of the element sent
        int componentType;  // of the id attributes
        // The main stem's parent is -1. An unsigned short cannot hold that, so it appears as 65535
        // there, while the float form keeps -1.
        double parentOfMainStem;
    } cases[] = {{"small stand", 2, 1, 5123, 65535.0}, {"70000 plants", 70000, 69999, 5126, -1.0}};
    for (const Case& c : cases) {
        grow::Stand stand;
        stand.plan.resize(2);
        for (grow::AxisPlan& a : stand.plan) a.elementCount = 2;
        // One site per plant makes the stand large although elements of a single plant are sent.
        // Number 69999 is past 65535, the top of an unsigned short, but far below 2^24, up to
        // which a float holds every integer exactly.
        stand.sites.assign(static_cast<std::size_t>(c.plants), grow::PlantSite{0.0f, 0.0f, 0.0});
        grow::RunContext context;
        context.stand = &stand;
        context.times = {7.0};
        std::ostringstream out;
        grow::GltfWriter writer(context, out, grow::GltfWriter::Container::binary);
        // The calls have a fixed order: beginTime, the axes, endTime, and finish once after the
        // last time. The output is parsed only after finish().
        writer.beginTime(7.0, 0);
        HandMadeAxis(c.plant, 0, -1, 2, 7.0).sendTo(writer);
        HandMadeAxis(c.plant, 1, 0, 2, 7.0).sendTo(writer);
        writer.endTime(7.0);
        writer.finish();

        const Glb glb = glbOf(out.str());
        const nlohmann::json& at = glb.json["meshes"][0]["primitives"][0]["attributes"];
        for (const char* id : {"_PLANT", "_AXIS", "_PARENT", "_KIND", "_RANK", "_ELEMENT"}) {
            EXPECT_EQ(glb.json["accessors"][at[id].get<int>()]["componentType"], c.componentType)
                << c.name << " " << id;
        }
        // The main stem's 24 tube vertices, then the leaf's 4 + 3.
        const std::size_t count = glb.json["accessors"][at["_PLANT"].get<int>()]["count"];
        // With two elements of two rings each, the stem has 2 * 2 * 6 = 24 vertices, and the leaf
        // brings the total to 31. Fatal, because the checks below index from this count.
        ASSERT_EQ(count, 2 * 2 * grow::tubeSides + 7u) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PLANT"], 0), c.plant) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PARENT"], 0), c.parentOfMainStem) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PARENT"], count - 1), 0.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_KIND"], count - 1), 2.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_ELEMENT"], count - 1), 1.0) << c.name;
        // Vertex 12 is the first of the stem's second element, as each element takes two rings of
        // six; this catches an element number that is constant along an axis.
        EXPECT_EQ(attributeAt(glb, at["_ELEMENT"], 2 * grow::tubeSides), 1.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_TIME"], 0), 7.0) << c.name;
        EXPECT_EQ(glb.json["nodes"][0]["name"], "t=7") << c.name;
    }
}

// The binary glTF's vertex data goes straight into its stream, its header is filled in at the end: the
// room held for the header fits the JSON of the longest numbers, padded with spaces, and a stream that
// cannot be moved back is refused before anything is written.
TEST(GltfWriter, BinaryFillsTheHeaderRoomItHeldOrRefusesAStreamItCannotMoveBackIn)
{
    grow::Stand stand;
    stand.plan.resize(2);
    for (grow::AxisPlan& a : stand.plan) a.elementCount = 2;
    stand.sites.assign(3, grow::PlantSite{0.0f, 0.0f, 0.0});
    grow::RunContext context;
    context.stand = &stand;
    context.times = {7.0, 8.0};
    std::ostringstream out;
    {
        grow::GltfWriter writer(context, out, grow::GltfWriter::Container::binary);
        for (int t = 0; t < 2; ++t) {
            writer.beginTime(context.times[t], t);
            // Far from the origin, so that the bounds take long numbers.
            HandMadeAxis axis(2, 0, -1, 2, context.times[t]);
            const Felkan::Vector3 far(-1.2345678e30f, 0.1f, 3.0e-30f);
            // Both ends of each element move, so the whole axis is displaced rather than
            // stretched.
            for (grow::ElementRow& e : axis.elements) {
                e.position = e.position + far;
                e.tip = e.tip + far;
            }
            axis.sendTo(writer);
            writer.endTime(context.times[t]);
        }
        writer.finish();
    }
    const std::string bytes = out.str();
    const Glb glb = glbOf(bytes);
    // A float of this size absorbs the small coordinate added to it, so the lower bound must be
    // exactly the offset. Any digit lost in writing the number would show.
    EXPECT_EQ(glb.json["accessors"][0]["min"][0].get<double>(), double(-1.2345678e30f));
    std::uint32_t jsonLength = 0;
    // A GLB file has a 12-byte header, then the first chunk's length at byte 12, its type at 16
    // and its JSON at 20. Copying the bytes avoids reading an integer through a misaligned
    // pointer.
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    const std::string chunk = bytes.substr(20, jsonLength);
    EXPECT_EQ(chunk.find_last_not_of(' ') + 1, glb.json.dump().size()) << "the JSON, then spaces alone";

    // Accepts characters but inherits the default seek functions of std::streambuf, which report
    // failure, much as a pipe would.
    struct Unmovable : std::streambuf {
        int_type overflow(int_type c) override { return c; }
    } sink;
    std::ostream pipe(&sink);
    try {
        // The refusal has to come from the constructor: no time is begun, so a writer that noticed
        // only at finish() would reach the failure below.
        grow::GltfWriter writer(context, pipe, grow::GltfWriter::Container::binary);
        ADD_FAILURE() << "a stream that cannot be moved back was taken";
    } catch (const support::OutputError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot be moved back"), std::string::npos) << e.what();
    }
}

TEST(OutputSet, CommitsEveryFileOrLeavesEveryOldOne)
{
    const fs::path dir = freshFolder("output-set");
    std::ofstream(dir / "a.txt") << "old a";
    // A name of the temporary kind planted beforehand is neither used nor touched.
    std::ofstream(dir / ".b.txt.tmp-XXXXXX") << "planted";
    {
        // The scope ends the set's life before the folder is counted, so anything its destructor
        // clears away is gone by then.
        support::OutputSet files(dir.string());
        files.open("a.txt") << "new a";
        files.open("b.txt") << "new b";
        files.commit();
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "new a");
    EXPECT_EQ(readFile(dir / "b.txt"), "new b");
    EXPECT_EQ(readFile(dir / ".b.txt.tmp-XXXXXX"), "planted");
    // The three are a.txt, b.txt and the planted file; a fourth would be a temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    EXPECT_EQ(fs::status(dir / "b.txt").permissions() & fs::perms::owner_read, fs::perms::owner_read);

    // A folder in the way of the second: nothing is renamed, nothing is left.
    fs::remove(dir / "b.txt");
    fs::create_directory(dir / "b.txt");
    {
        support::OutputSet files(dir.string());
        files.open("a.txt") << "newer a";
        files.open("b.txt") << "newer b";
        // A file cannot be renamed over a folder. a.txt was opened first and has nothing in its
        // way, so its unchanged text below shows that one obstacle holds back the whole set.
        EXPECT_THROW(files.commit(), support::OutputError);
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "new a");
    EXPECT_TRUE(fs::is_directory(dir / "b.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    fs::remove_all(dir);
}

// Sets or clears the immutable flag; false where the file system or the user may not.
bool setImmutable(const fs::path& file, bool on)
{
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // Reads the present flags first, so that only the immutable bit changes. If the read fails,
    // the && below skips the write, which would otherwise clear the file's other flags.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

TEST(OutputSet, ARenameThatFailsUndoesTheOnesDoneAndSaysWhichFilesAreWhich)
{
    const fs::path dir = freshFolder("output-set-undo");
    std::ofstream(dir / "a.txt") << "old a";
    std::ofstream(dir / "c.txt") << "old c";
    // Nothing may replace an immutable file, so the last rename fails.
    if (!setImmutable(dir / "c.txt", true)) {
        // Cleans up before the skip, which returns from the test at once.
        fs::remove_all(dir);
        GTEST_SKIP() << "cannot make a file immutable here";
    }
    std::string message;
    {
        // The order sets up both kinds of undoing before c.txt fails: a.txt replaced an old file,
        // whose text must come back, and b.txt is new, so it must vanish.
        support::OutputSet files(dir.string());
        files.open("a.txt") << "new a";
        files.open("b.txt") << "new b";
        files.open("c.txt") << "new c";
        try {
            files.commit();
        } catch (const support::OutputError& e) {
            message = e.what();
        }
    }
    // Has to come before remove_all, since an immutable file cannot be deleted. The checks after
    // it are non-fatal, so the clean-up is always reached.
    setImmutable(dir / "c.txt", false);
    // If commit() threw nothing, the message is still empty and both searches fail, so no separate
    // check for the exception is needed.
    EXPECT_NE(message.find("c.txt"), std::string::npos) << message;
    EXPECT_NE(message.find("new: none"), std::string::npos) << message;
    EXPECT_EQ(readFile(dir / "a.txt"), "old a");
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
    EXPECT_EQ(readFile(dir / "c.txt"), "old c");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
        << "no temporary file is left";
    fs::remove_all(dir);
}

}  // namespace
