// The leaves split by --group-by and each group's file names: the part a group's value gives, one
// file per group, and the names that cannot name one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/fit/CsvTable.h"
#include "tools/fit/Groups.h"

namespace {

fit::MeasuredLeaf leafOf(const std::string& id, const std::string& group)
{
    fit::MeasuredLeaf leaf;
    leaf.id = id;
    leaf.group = group;
    return leaf;
}

std::vector<fit::LeafGroup> groupsNamed(const std::vector<std::string>& names)
{
    std::vector<fit::LeafGroup> groups;
    for (const std::string& name : names) groups.push_back(fit::LeafGroup{name, {leafOf("1", name)}});
    return groups;
}

TEST(FitGroups, AGroupsValueBecomesAFileNamePartOfPlainBytes)
{
    const struct {
        std::string group, part;
    } cases[] = {
        {"Mercia", "Mercia"},
        {"early/Mercia", "early_Mercia"},  // the group columns' values are joined by '/'
        {"a b", "a_b"},
        {"v1.2_x-y+z", "v1.2_x-y+z"},
        {"../up", ".._up"},
        {"caf\xc3\xa9", "caf__"},  // each byte outside the plain ones
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
    };
    for (const auto& c : cases) EXPECT_EQ(fit::fileNamePart(c.group), c.part) << "group '" << c.group << "'";
}

TEST(FitGroups, EveryGroupMarkIsReplaced)
{
    EXPECT_EQ(fit::withGroup("out/{group}/fit-{group}.param", "early"), "out/early/fit-early.param");
    EXPECT_EQ(fit::withGroup("fit.param", "early"), "fit.param");
    // A part holding the mark itself is not replaced again.
    EXPECT_EQ(fit::withGroup("{group}.json", "{group}"), "{group}.json");
    EXPECT_EQ(fit::withGroup("", "early"), "");
}

TEST(FitGroups, LeavesAreGroupedInTheOrderTheirGroupFirstAppears)
{
    const std::vector<fit::LeafGroup> groups = fit::groupLeaves(
        {leafOf("1", "b"), leafOf("2", "a"), leafOf("3", "b"), leafOf("4", "c"), leafOf("5", "a")});
    ASSERT_EQ(groups.size(), 3u);
    const std::vector<std::string> names = {"b", "a", "c"};
    const std::vector<std::vector<std::string>> ids = {{"1", "3"}, {"2", "5"}, {"4"}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].name, names[g]);
        std::vector<std::string> got;
        for (const fit::MeasuredLeaf& leaf : groups[g].leaves) got.push_back(leaf.id);
        EXPECT_EQ(got, ids[g]) << "group " << names[g];
    }
    // Without --group-by every leaf has the empty group: one group of all.
    const std::vector<fit::LeafGroup> one = fit::groupLeaves({leafOf("1", ""), leafOf("2", "")});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].leaves.size(), 2u);
    EXPECT_TRUE(fit::groupLeaves({}).empty());
}

TEST(FitGroups, EachGroupGetsItsOwnFiles)
{
    fit::OutputNames names;
    names.parameters = "fit-{group}.param";
    names.plot = "plots/{group}.svg";
    const std::vector<fit::OutputNames> out =
        fit::groupOutputNames(names, "label", groupsNamed({"early/A", "late"}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].parameters, "fit-early_A.param");
    EXPECT_EQ(out[0].plot, "plots/early_A.svg");
    EXPECT_EQ(out[1].parameters, "fit-late.param");
    EXPECT_EQ(out[1].plot, "plots/late.svg");
    EXPECT_EQ(out[0].json, "");  // not asked for
    EXPECT_EQ(out[1].plant, "");

    // One group needs no {group}; without --group-by the names stay as given.
    fit::OutputNames plain;
    plain.parameters = "fit.param";
    EXPECT_EQ(fit::groupOutputNames(plain, "label", groupsNamed({"A"}))[0].parameters, "fit.param");
    EXPECT_EQ(fit::groupOutputNames(plain, "", groupsNamed({""}))[0].parameters, "fit.param");
}

TEST(FitGroups, NamesThatCannotNameOneFilePerGroupAreRefused)
{
    // {group} without --group-by, in any of the four names.
    for (std::string fit::OutputNames::*name : {&fit::OutputNames::parameters, &fit::OutputNames::json,
                                                &fit::OutputNames::plot, &fit::OutputNames::plant}) {
        fit::OutputNames names;
        names.*name = "x-{group}";
        EXPECT_THROW(fit::checkGroupNames(names, ""), fit::GroupNameError) << names.*name;
        EXPECT_NO_THROW(fit::checkGroupNames(names, "label"));
    }
    fit::OutputNames none;
    none.parameters = "fit.param";
    EXPECT_NO_THROW(fit::checkGroupNames(none, ""));

    // Several groups and a name without {group}: every group would write the one file.
    fit::OutputNames mixed;
    mixed.parameters = "fit-{group}.param";
    mixed.json = "report.json";
    try {
        fit::groupOutputNames(mixed, "label", groupsNamed({"A", "B", "C"}));
        ADD_FAILURE() << "a name without {group} for three groups was accepted";
    } catch (const fit::GroupNameError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--group-by label gives 3 groups: 'report.json' needs {group} to name one file per group");
    }

    // Two values giving one file name part would write over each other's files.
    fit::OutputNames grouped;
    grouped.parameters = "fit-{group}.param";
    try {
        fit::groupOutputNames(grouped, "label", groupsNamed({"a b", "late", "a/b"}));
        ADD_FAILURE() << "'a b' and 'a/b' both named fit-a_b.param";
    } catch (const fit::DataError& e) {
        EXPECT_NE(std::string(e.what()).find("give the file name part"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("a_b"), std::string::npos) << e.what();
    }
}

}  // namespace
