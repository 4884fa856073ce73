// The pieces the writers are made of, on data made by hand: base64, the threaded fan-out, GLB ids, the output set.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/grow/GrowRun.h"
#include "tools/grow/Base64Out.h"
#include "tools/grow/GltfWriter.h"
#include "tools/grow/OutputSet.h"
#include "tools/grow/ParallelFan.h"
#include "tools/grow/ScratchFile.h"

namespace {

using namespace growtest;

TEST(Base64Out, MatchesTheStandardVectorsHoweverTheBytesArrive)
{
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},           {"f", "Zg=="},           {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\xfe", 3), "/wD+"}};
    for (const Case& c : cases) {
        const std::string& bytes = c.bytes;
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

TEST(ScratchFile, GivesBackWhatWasAppendedInAnySizes)
{
    const fs::path dir = freshFolder("scratch");
    grow::ScratchFile scratch(dir.string());
    std::string expected;
    for (std::size_t n : {std::size_t(3), std::size_t(1) << 20, std::size_t(5), (std::size_t(1) << 21) + 7}) {
        const std::string piece(n, static_cast<char>('a' + n % 26));
        scratch.append(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(scratch.size(), expected.size());
    std::ostringstream out;
    scratch.copyTo(out);
    EXPECT_TRUE(out.str() == expected);
    EXPECT_TRUE(fs::is_empty(dir)) << "the scratch file has no name";
    fs::remove_all(dir);
}

// One leaf axis of `elements` straight elements, plant `plant`, at `time`.
struct HandMadeAxis {
    grow::AxisRow axis{};
    std::vector<grow::ElementRow> elements;

    HandMadeAxis(int plant, int axisIndex, int parent, int elementCount, double time)
    {
        axis.time = time;
        axis.plant = plant;
        axis.axis = axisIndex;
        axis.parent = parent;
        axis.kind = parent < 0 ? grow::AxisKind::mainStem : grow::AxisKind::leaf;
        axis.rank = parent < 0 ? 0 : 1;
        axis.age = 5.0f;
        axis.elements = elementCount;
        for (int i = 0; i < elementCount; ++i) {
            grow::ElementRow e{};
            e.axisRow = &axis;
            e.time = time;
            e.plant = plant;
            e.axis = axisIndex;
            e.parent = parent;
            e.kind = axis.kind;
            e.rank = axis.rank;
            e.element = i;
            e.length = 1.0;
            e.diameter = 0.5;
            e.position = Felkan::Vector3(0.0f, 0.0f, static_cast<float>(i));
            e.main = Felkan::Vector3(0.0f, 0.0f, 1.0f);
            e.normal = Felkan::Vector3(1.0f, 0.0f, 0.0f);
            e.third = Felkan::Vector3(0.0f, 1.0f, 0.0f);
            e.tip = Felkan::Vector3(0.0f, 0.0f, static_cast<float>(i + 1));
            elements.push_back(e);
        }
    }

    void sendTo(grow::ElementSink& sink) const
    {
        sink.axis(axis);
        for (const grow::ElementRow& e : elements) sink.element(e);
        sink.endAxis(axis);
    }
};

// Notes every call as text.
class Recorder : public grow::ElementSink {
public:
    void beginTime(double time, int index) override { log << "begin " << time << " " << index << "\n"; }
    void axis(const grow::AxisRow& a) override { log << "axis " << a.plant << "/" << a.axis << "\n"; }
    void element(const grow::ElementRow& e) override
    {
        log << "element " << e.plant << "/" << e.axis << "/" << e.element << " of " << e.axisRow->axis << "\n";
    }
    void endAxis(const grow::AxisRow& a) override { log << "end axis " << a.axis << "\n"; }
    void endTime(double time) override { log << "end " << time << "\n"; }
    std::ostringstream log;
};

void sendRun(grow::ElementSink& sink)
{
    for (int t = 0; t < 3; ++t) {
        sink.beginTime(10.0 * t, t);
        for (int a = 0; a < 40; ++a) HandMadeAxis(a % 3, a, a == 0 ? -1 : 0, 1 + (a * 37) % 300, 10.0 * t).sendTo(sink);
        sink.endTime(10.0 * t);
    }
}

TEST(ParallelFan, EverySinkGetsEveryCallInOrderWithItsAxis)
{
    Recorder direct;
    sendRun(direct);
    Recorder first;
    Recorder second;
    grow::ParallelFan fan({&first, &second});
    sendRun(fan);
    fan.finish();
    EXPECT_EQ(first.log.str(), direct.log.str());
    EXPECT_EQ(second.log.str(), direct.log.str());
}

TEST(ParallelFan, ASinkThatThrowsStopsTheRunWithItsException)
{
    class Failing : public grow::ElementSink {
    public:
        void element(const grow::ElementRow& e) override
        {
            if (e.axis == 20) throw std::runtime_error("disk full");
        }
    };
    Failing failing;
    Recorder recorder;
    grow::ParallelFan fan({&recorder, &failing});
    try {
        sendRun(fan);
        fan.finish();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
}

TEST(GltfWriter, IdsAreUnsignedShortsUnlessTheStandIsTooLargeThenExactFloats)
{
    struct Case {
        const char* name;
        int plants;
        int plant;          // of the element sent
        int componentType;  // of the id attributes
        double parentOfMainStem;
    } cases[] = {{"small stand", 2, 1, 5123, 65535.0}, {"70000 plants", 70000, 69999, 5126, -1.0}};
    for (const Case& c : cases) {
        grow::Stand stand;
        stand.plan.resize(2);
        for (grow::AxisPlan& a : stand.plan) a.elementCount = 2;
        stand.sites.assign(static_cast<std::size_t>(c.plants), grow::PlantSite{0.0f, 0.0f, 0.0});
        grow::RunContext context;
        context.stand = &stand;
        context.times = {7.0};
        std::ostringstream out;
        grow::GltfWriter writer(context, out, grow::GltfWriter::Container::binary);
        writer.beginTime(7.0, 0);
        HandMadeAxis(c.plant, 0, -1, 2, 7.0).sendTo(writer);
        HandMadeAxis(c.plant, 1, 0, 2, 7.0).sendTo(writer);
        writer.endTime(7.0);
        writer.finish();

        const Glb glb = glbOf(out.str());
        const nlohmann::json& at = glb.json["meshes"][0]["primitives"][0]["attributes"];
        for (const char* id : {"_PLANT", "_AXIS", "_PARENT", "_KIND", "_RANK", "_ELEMENT"}) {
            EXPECT_EQ(glb.json["accessors"][at[id].get<int>()]["componentType"], c.componentType) << c.name << " " << id;
        }
        // The main stem's 24 tube vertices, then the leaf's 4 + 3.
        const std::size_t count = glb.json["accessors"][at["_PLANT"].get<int>()]["count"];
        ASSERT_EQ(count, 2 * 2 * grow::tubeSides + 7u) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PLANT"], 0), c.plant) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PARENT"], 0), c.parentOfMainStem) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_PARENT"], count - 1), 0.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_KIND"], count - 1), 2.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_ELEMENT"], count - 1), 1.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_ELEMENT"], 2 * grow::tubeSides), 1.0) << c.name;
        EXPECT_EQ(attributeAt(glb, at["_TIME"], 0), 7.0) << c.name;
        EXPECT_EQ(glb.json["nodes"][0]["name"], "t=7") << c.name;
    }
}

TEST(OutputSet, CommitsEveryFileOrLeavesEveryOldOne)
{
    const fs::path dir = freshFolder("output-set");
    std::ofstream(dir / "a.txt") << "old a";
    // A name of the temporary kind planted beforehand is neither used nor touched.
    std::ofstream(dir / ".b.txt.tmp-XXXXXX") << "planted";
    {
        grow::OutputSet files(dir.string());
        files.open("a.txt") << "new a";
        files.open("b.txt") << "new b";
        files.commit();
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "new a");
    EXPECT_EQ(readFile(dir / "b.txt"), "new b");
    EXPECT_EQ(readFile(dir / ".b.txt.tmp-XXXXXX"), "planted");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    EXPECT_EQ(fs::status(dir / "b.txt").permissions() & fs::perms::owner_read, fs::perms::owner_read);

    // A folder in the way of the second: nothing is renamed, nothing is left.
    fs::remove(dir / "b.txt");
    fs::create_directory(dir / "b.txt");
    {
        grow::OutputSet files(dir.string());
        files.open("a.txt") << "newer a";
        files.open("b.txt") << "newer b";
        EXPECT_THROW(files.commit(), grow::OutputError);
    }
    EXPECT_EQ(readFile(dir / "a.txt"), "new a");
    EXPECT_TRUE(fs::is_directory(dir / "b.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    fs::remove_all(dir);
}

}  // namespace
