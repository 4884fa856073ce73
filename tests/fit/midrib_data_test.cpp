// Reading measured midribs: the column options, the join of a leaf file, and a clear error for bad data.
#include <gtest/gtest.h>

#include "tests/support/ScratchFolderTest.h"
#include "tools/fit/MidribData.h"

namespace {

// Writes small CSV texts into the scratch folder, points a MidribSource at them and checks what
// fit::readMidribs makes of them. The source carries the choices under test: column names, an
// optional leaf file joined by leaf id, a selection of values, and the flags for leaves without a
// match and for plants. Bad input must end in a fit::DataError, whose message the table of cases
// checks; good input is judged by the leaves returned, their order, ages, plants and points.
class MidribDataTest : public ScratchFolderTest {};

const char* const goodLeaf =
    "leaf,age,x,y\n"
    "a,2,0,0\n"
    "a,2,1,1\n"
    "a,2,2,1.5\n";

TEST_F(MidribDataTest, BadDataGivesAnErrorNamingTheRow)
{
    struct Case {
        const char* name;
        std::string midribs;
        std::string leaves;    // none when empty
        std::string expected;  // part of the message
    };
    const Case cases[] = {
        {"empty file", "", "", "midribs.csv: the file is empty"},
        {"header alone", "leaf,age,x,y\n", "", "midribs.csv: no leaves"},
        {"leaf of two points", "leaf,age,x,y\nb,1,0,0\nb,1,1,1\n", "",
         "midribs.csv line 2: leaf b has 2 points"},
        {"NaN coordinate", "leaf,age,x,y\na,2,0,0\na,2,NaN,1\na,2,2,2\n", "",
         "midribs.csv line 3: x is \"NaN\""},
        {"word for a number", "leaf,age,x,y\na,2,0,0\na,2,1,1\na,2,2,up\n", "",
         "midribs.csv line 4: y is \"up\""},
        {"infinite age", "leaf,age,x,y\na,inf,0,0\na,inf,1,1\na,inf,2,2\n", "",
         "midribs.csv line 2: age is \"inf\""},
        {"leaf of zero length", "leaf,age,x,y\nz,1,3,3\nz,1,3,3\nz,1,3,3\n", "",
         "midribs.csv line 2: leaf z has zero length"},
        {"column missing", "leaf,age,x\na,2,0\na,2,1\na,2,2\n", "", "midribs.csv line 1: no column \"y\""},
        {"age changing within a leaf", "leaf,age,x,y\na,2,0,0\na,3,1,1\na,2,2,2\n", "",
         "midribs.csv line 3: the age of leaf a changes"},
        {"leaf split by another", std::string(goodLeaf) + "b,1,0,0\nb,1,1,0\nb,1,2,0\na,2,3,2\n", "",
         "midribs.csv line 8: leaf a starts again"},
        {"row too short", "leaf,age,x,y\na,2,0,0\na,2\n", "", "midribs.csv line 3: 2 fields"},
        {"leaf missing from the leaf file", "leaf,x,y\na,0,0\na,1,1\na,2,2\n", "leaf,age\nb,1\n",
         "midribs.csv line 2: leaf a has no row in"},
        {"age NA in the leaf file", "leaf,x,y\na,0,0\na,1,1\na,2,2\n", "leaf,age\na,NA\n",
         "midribs.csv line 2: age is \"NA\""},
        {"age in neither file", "leaf,x,y\na,0,0\na,1,1\na,2,2\n", "leaf,rank\na,1\n",
         "no column \"age\" in the header, nor in"},
        {"quoted field never closed", "leaf,age,x,y\na,2,0,0\n\"a,2,1,1\na,2,2,2\n", "",
         "midribs.csv line 3: a quoted field is not closed"},
        {"row after a quoted line end named by its first line",
         "leaf,note,age,x,y\na,\"two\nlines\",2,0,0\na,,2,1,1\na,,2,2,up\n", "",
         "midribs.csv line 5: y is \"up\""},
    };
    for (const Case& c : cases) {
        // A new source for each case keeps the leaf file of an earlier case, still in the folder,
        // from being joined to this one.
        fit::MidribSource source;
        source.midribs = write("midribs.csv", c.midribs);
        if (!c.leaves.empty()) source.leaves = write("leaves.csv", c.leaves);
        try {
            fit::readMidribs(source);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const fit::DataError& e) {
            // Only a part is compared, because the message also holds the scratch folder's path,
            // which the table cannot know.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST_F(MidribDataTest, JoinedFilesReadWithTheirOwnColumnNamesAndASelection)
{
    fit::MidribSource source;
    source.midribs = write("midribs.csv",
                           "\"inerv\",\"s\",\"xr\",\"yr\"\n"
                           "7,0,1,1\n7,1,1,2\n7,2,2,3\n"
                           "8,0,0,0\n8,1,1,0\n8,2,2,0\n"
                           "9,0,0,0\n9,1,0,1\n9,2,0,2\n");
    // The rows are in another order than the midribs, so the join has to go by leaf id and not by
    // position.
    source.leaves = write("leaves.csv",
                          "\"inerv\",\"label\",\"Source\",\"plant\",\"age\"\n"
                          "9,\"T13\",\"s1\",4,-0.5\n"
                          "7,\"T13\",\"s2\",4,1.25\n"
                          "8,\"T12\",\"s1\",4,3\n");
    source.columns.leaf = "inerv";
    source.columns.x = "xr";
    source.columns.y = "yr";
    source.columns.plant = {"Source", "plant"};
    // The label column is only in the leaf file, so the selection works on joined values: leaf 8,
    // with T12, drops out.
    source.where = {{"label", "T13"}};
    const std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(source);
    ASSERT_EQ(leaves.size(), 2u);
    // Leaves keep the order of the midrib file, 7 before 9, although the leaf file lists 9 first.
    EXPECT_EQ(leaves[0].id, "7");
    EXPECT_EQ(leaves[0].age, 1.25f);
    EXPECT_EQ(leaves[0].plant, "s2/4");
    EXPECT_EQ(leaves[1].plant, "s1/4");
    EXPECT_EQ(leaves[1].age, -0.5f);
    // The base moves to the origin.
    EXPECT_EQ(leaves[0].points[0].x, 0.0);
    // Leaf 7 runs from (1,1) to (2,3); with its base taken off, the last point is (1,2).
    EXPECT_EQ(leaves[0].points[2].x, 1.0);
    EXPECT_EQ(leaves[0].points[2].y, 2.0);
    EXPECT_EQ(leaves[0].where, dir.string() + "/midribs.csv line 2");
}

TEST_F(MidribDataTest, AByteOrderMarkAndQuotedLineEndsReadAsASpreadsheetWritesThem)
{
    // A spreadsheet's UTF-8 export: a byte-order mark before the first name, CR LF line ends,
    // a quoted note over two lines.
    fit::MidribSource source;
    source.midribs = write("midribs.csv",
                           "\xEF\xBB\xBF\"leaf\",age,x,y,note\r\n"
                           "a,2,0,0,\"first\r\nsecond, with a comma\"\r\n"
                           "a,2,1,1,\r\n"
                           "a,2,2,1.5,\"say \"\"hi\"\"\"\r\n");
    // The CR LF inside the quotes is matched as a plain line feed. Only the leaf's first row holds
    // this note, yet all three points are kept: the other rows' notes do not drop them.
    source.where = {{"note", "first\nsecond, with a comma"}};
    const std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(source);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].id, "a");
    EXPECT_EQ(leaves[0].points.size(), 3u);
    EXPECT_EQ(leaves[0].points[2].y, 1.5);
    EXPECT_EQ(leaves[0].where, dir.string() + "/midribs.csv line 2");
}

TEST_F(MidribDataTest, WithOnlyJoinedALeafMissingFromTheLeafFileIsLeftOut)
{
    fit::MidribSource source;
    source.midribs = write("midribs.csv", "leaf,x,y\na,0,0\na,1,1\na,2,2\nb,0,0\nb,1,0\nb,2,0\n");
    source.leaves = write("leaves.csv", "leaf,age\nb,1\n");
    // The same source is read twice, so the flag alone makes the difference between the error and
    // leaf a being left out.
    EXPECT_THROW(fit::readMidribs(source), fit::DataError);
    source.onlyJoined = true;
    const std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(source);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].id, "b");
}

TEST_F(MidribDataTest, WithoutAPlantColumnEachLeafIsItsOwnPlantUnlessOneIsAskedFor)
{
    fit::MidribSource source;
    source.midribs = write("midribs.csv", std::string(goodLeaf) + "b,1,0,0\nb,1,1,0\nb,1,2,0\n");
    const std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(source);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].plant, "a");
    EXPECT_EQ(leaves[1].plant, "b");
    // With the flag set, falling back on the leaf's id as its plant is refused.
    source.columns.plantRequired = true;
    EXPECT_THROW(fit::readMidribs(source), fit::DataError);
}

}  // namespace
