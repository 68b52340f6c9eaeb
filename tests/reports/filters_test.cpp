/*
 * Tests the report filter code. BuildFilter turns a set of filter entries into an SQL condition, a
 * clause count and a task key, and FilterCaption names the pilot filters. The file also covers
 * copies of filter sets, query registration, SortGroups and the HTML and SQL escaping helpers.
 * Each builder makes one kind of entry and SetOf copies a list of them in order into a TFiltres.
 * The parameterised cases then compare the condition, count and key against fixed texts.
 */
#include "reports/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/htmlsystem.h"
#include "reports/textescape.h"
#include "support/support.h"

namespace {

// Key is the number written as ((natPk)=key), so Nation(5) gives ((natPk)=5); Text stays the same
// whatever the code.
TFiltre Nation(int32_t key, const char* code = "FRA") {
    TFiltre f;
    f.Name = "Nation";
    f.Text = "FRA France";
    f.Code = code;
    f.Key = key;
    return f;
}

// The dialog gives "Female" the key 0 and any other choice 1; key_override
// builds an entry whose key disagrees with its text.
TFiltre Sex(const char* text, int32_t key_override = -1) {
    TFiltre f;
    f.Name = "Sex";
    f.Text = text;
    // Without an override, only the exact text "Female" gets key 0, so "female" and "Male" both
    // get 1. The cases show the condition follows the text and not this key.
    f.Key = key_override >= 0 ? key_override : (DString(text) == "Female" ? 0 : 1);
    return f;
}

// Item is the value compared with avaPk<slot>, so Attribute(2, 17) gives ((avaPk2)=17). Only the
// flag matching the slot is set, because a flag that disagrees with the slot adds no clause.
TFiltre Attribute(int32_t slot, int32_t value, const char* name = "Club") {
    TFiltre f;
    f.Name = name;
    f.Text = "value";
    f.Item = value;
    f.Slot = slot;
    f.IsAttribute1 = slot == 1;
    f.IsAttribute2 = slot == 2;
    f.IsAttribute3 = slot == 3;
    f.IsAttribute4 = slot == 4;
    return f;
}

// The name "per task" marks the entry as a task, and Item holds the tasPk written into the clause.
TFiltre Task(int32_t key) {
    TFiltre f;
    f.Name = "per task";
    f.Text = "Task";
    f.Item = key;
    return f;
}

// Key 3 is fixed; the cases show "Region" and "FAI Class" add no clause and no caption.
TFiltre Named(const char* name) {
    TFiltre f;
    f.Name = name;
    f.Text = "something";
    f.Key = 3;
    return f;
}

// Order is kept, which the cases rely on: the last nation and sex entries win, and the first entry
// of an attribute slot wins.
TFiltres SetOf(const std::vector<TFiltre>& entries) {
    TFiltres set;
    for (const TFiltre& e : entries) set.AddCopy(e);
    return set;
}

struct ConditionCase {
    const char* name;
    std::vector<TFiltre> entries;
    bool withTasks;
    const char* condition;
    // Counts every pilot or task entry read, not the clauses left in the text. LastNationAndSexWin
    // gives 4 although only two clauses remain.
    int32_t clauses;
    int32_t taskKey;  // -7: left unchanged
};

void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }

class BuildFilterCondition : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(BuildFilterCondition, WritesTheConditionClauseCountAndTaskKey) {
    const ConditionCase& c = GetParam();
    DString condition;
    TGrup groups;
    // Starting at -7 shows whether BuildFilter wrote the key. When it does, it holds the last
    // task's key, for example 9 for tasks 7 and 9.
    int32_t taskKey = -7;
    int32_t clauses =
        THTMLSystem::BuildFilter(SetOf(c.entries), condition, 5, 0, groups, c.withTasks, taskKey);
    EXPECT_STREQ(condition.Text(), c.condition);
    EXPECT_EQ(clauses, c.clauses);
    EXPECT_EQ(taskKey, c.taskKey);
    // No entry is named "Build by", so no groups are filled.
    EXPECT_EQ(groups.Count(), 0);
}

std::vector<TFiltre> TwelveTasks() {
    std::vector<TFiltre> tasks;
    // Keys 10, 20 … 120 check that all twelve task clauses are joined, not only the first ten, and
    // that the key ends at 120.
    for (int k = 1; k <= 12; ++k) tasks.push_back(Task(k * 10));
    return tasks;
}

// A lone clause or a run of task clauses starts with a space, while several pilot clauses are
// joined by AND with no leading space. Tasks are joined by Or and put in one more pair of
// parentheses when a pilot clause comes first. With withTasks false, task entries add neither
// clauses nor a key.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildFilterCondition,
    ::testing::Values(
        ConditionCase{"EmptySet", {}, true, "", 0, -7},
        ConditionCase{"NationSexAttributeAndTask",
                      {Nation(5), Sex("Female"), Attribute(2, 17), Task(3)},
                      true,
                      "((natPk)=5) AND ((pilSex)=0) AND ((avaPk2)=17) AND ((tblResult.tasPk)=3)",
                      4,
                      3},
        ConditionCase{"TasksOnly",
                      {Task(7), Task(9)},
                      true,
                      " ((tblResult.tasPk)=7) Or ((tblResult.tasPk)=9)",
                      2,
                      9},
        ConditionCase{"TasksLeftOut", {Task(7), Task(9)}, false, "", 0, -7},
        ConditionCase{"PilotConditionsWithoutTasks",
                      {Nation(5), Sex("Female"), Task(3)},
                      false,
                      "((natPk)=5) AND ((pilSex)=0)",
                      2,
                      -7},
        ConditionCase{"Male", {Sex("Male")}, true, " ((pilSex)=1)", 1, -7},
        ConditionCase{"OnlyExactFemaleIsFemale", {Sex("female")}, true, " ((pilSex)=1)", 1, -7},
        // The text decides, whatever the key says.
        ConditionCase{"FemaleTextWithKeyOne", {Sex("Female", 1)}, true, " ((pilSex)=0)", 1, -7},
        ConditionCase{"MaleTextWithKeyZero", {Sex("Male", 0)}, true, " ((pilSex)=1)", 1, -7},
        ConditionCase{"LastNationAndSexWin",
                      {Nation(5), Nation(8), Sex("Female"), Sex("Male")},
                      true,
                      "((natPk)=8) AND ((pilSex)=1)",
                      4,
                      -7},
        ConditionCase{"FirstEntryOfASlotWins",
                      {Attribute(3, 4), Attribute(3, 6)},
                      true,
                      " ((avaPk3)=4)",
                      1,
                      -7},
        ConditionCase{"SlotsInOrder",
                      {Attribute(4, 40), Attribute(1, 10)},
                      true,
                      " ((avaPk1)=10) AND ((avaPk4)=40)",
                      2,
                      -7},
        ConditionCase{"FlagOfAnotherSlotIsNotTaken",
                      {[] {
                          // The slot says 2 but only the slot 3 flag is set, so the entry gives an
                          // empty condition and 0 clauses.
                          TFiltre f = Attribute(2, 17);
                          f.IsAttribute2 = false;
                          f.IsAttribute3 = true;
                          return f;
                      }()},
                      true,
                      "",
                      0,
                      -7},
        ConditionCase{
            "RegionAndFaiClassAddNothing", {Named("Region"), Named("FAI Class")}, true, "", 0, -7},
        ConditionCase{"PilotConditionsHoldForEveryTask",
                      {Nation(5), Task(7), Task(9)},
                      true,
                      "((natPk)=5) AND (((tblResult.tasPk)=7) Or ((tblResult.tasPk)=9))",
                      3,
                      9},
        ConditionCase{"MoreThanTenTasks", TwelveTasks(), true,
                      " ((tblResult.tasPk)=10) Or ((tblResult.tasPk)=20) Or ((tblResult.tasPk)=30)"
                      " Or ((tblResult.tasPk)=40) Or ((tblResult.tasPk)=50) Or "
                      "((tblResult.tasPk)=60) Or ((tblResult.tasPk)=70) Or ((tblResult.tasPk)=80)"
                      " Or ((tblResult.tasPk)=90) Or ((tblResult.tasPk)=100) Or "
                      "((tblResult.tasPk)=110) Or ((tblResult.tasPk)=120)",
                      12, 120}),
    testing_support::CaseName());

struct CaptionCase {
    const char* name;
    std::vector<TFiltre> entries;
    bool scoreAll;
    const char* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class Caption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Caption, NamesThePilotFilters) {
    const CaptionCase& c = GetParam();
    // The cases show the pilot filter names joined by spaces, with "Nation" and "Sex" separated by
    // two. Then comes "and Scored for all pilots" or "for filtered pilots", following scoreAll.
    // The caption is empty when no pilot filter is present, even with tasks or other entries.
    EXPECT_STREQ(FilterCaption(SetOf(c.entries), c.scoreAll).Text(), c.caption);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Caption,
    ::testing::Values(
        CaptionCase{"Empty", {}, true, ""},
        CaptionCase{"NationAndSex",
                    {Nation(5), Sex("Male")},
                    true,
                    "Nation  Sex and Scored for all pilots"},
        CaptionCase{"AttributeFilteredScore",
                    {Attribute(2, 17, "Club"), Task(3)},
                    false,
                    " Club and Scored for filtered pilots"},
        CaptionCase{"NoPilotFilter", {Named("Region"), Named("Build by"), Task(3)}, true, ""}),
    testing_support::CaseName());

// Changing the copy's key and text leaves the original as it was, so the copy holds its own
// entries.
TEST(FilterSet, CopiesAreIndependent) {
    TFiltres original = SetOf({Nation(5), Task(3)});
    TFiltres copy(original);
    copy[0].Key = 9;
    copy[1].Text = "changed";
    EXPECT_EQ(original[0].Key, 5);
    EXPECT_STREQ(original[1].Text.Text(), "Task");
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[1].Item, 3);
}

TEST(QueryRegister, KeepsEveryQueryInOrder) {
    TPCarpeta queries;
    queries.Register("Nation", "SELECT 1");
    // Register returns a reference to the stored entry, which is the same object as queries[1].
    TRegCarpeta& last = queries.Register("Result", "SELECT 2");
    ASSERT_EQ(queries.Count(), 2);
    EXPECT_EQ(&last, &queries[1]);
    EXPECT_STREQ(queries[0].Name.Text(), "Nation");
    EXPECT_STREQ(queries[1].Sql.Text(), "SELECT 2");
}

// Counted is points / 100, so 800 gives 8. Key is the 1-based position in the list, so "top", the
// third team, gets key 3.
TGrup Groups(const std::vector<std::pair<const char*, int32_t>>& teams) {
    TGrup groups;
    for (const auto& [name, points] : teams) {
        TSubgrup g;
        g.Name = name;
        g.Points = points;
        g.Counted = points / 100;
        g.Members = 7;
        g.Key = static_cast<int32_t>(groups.Count()) + 1;
        groups.AddCopy(g);
    }
    return groups;
}

std::vector<std::string> Names(const TGrup& groups) {
    std::vector<std::string> names;
    for (int i = 0; i < groups.Count(); ++i) names.emplace_back(groups[i].Name.Text());
    return names;
}

// SortGroups orders by Points from high to low and keeps the input order for equal totals. It
// drops teams with 0 points, so four teams become three.
TEST(SortGroups, HighestFirstEqualTotalsKeepTheirOrderAndZerosGo) {
    TGrup groups = Groups({{"zero", 0}, {"first500", 500}, {"top", 800}, {"second500", 500}});
    THTMLSystem::SortGroups(groups);
    EXPECT_EQ(Names(groups), (std::vector<std::string>{"top", "first500", "second500"}));
    // Whole copies: the totals and the other numbers travel with the name.
    EXPECT_EQ(groups[0].Points, 800);
    EXPECT_EQ(groups[0].Counted, 8);
    EXPECT_EQ(groups[0].Key, 3);
    EXPECT_EQ(groups[2].Points, 500);
    EXPECT_EQ(groups[2].Members, 7);
}

// Both an all-zero list and an empty list end empty.
TEST(SortGroups, NoTeamWithPointsLeavesAnEmptyList) {
    TGrup groups = Groups({{"a", 0}, {"b", 0}});
    THTMLSystem::SortGroups(groups);
    EXPECT_EQ(groups.Count(), 0);
    TGrup none;
    THTMLSystem::SortGroups(none);
    EXPECT_EQ(none.Count(), 0);
}

TEST(SortGroups, ManyTeams) {
    TGrup groups = Groups({{"c", 100}, {"a", 300}, {"z", 0}, {"b", 200}, {"d", 50}, {"y", 0}});
    THTMLSystem::SortGroups(groups);
    EXPECT_EQ(Names(groups), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(Escaping, HtmlAndSqlLiterals) {
    // Only <, >, & and " are escaped; the apostrophe and the multibyte ë pass through unchanged.
    // QuoteSqlLiteral doubles every quote and wraps the text in quotes, so the three quotes in
    // E'S''P become six.
    EXPECT_STREQ(EscapeHtmlText("Zoë <b>\"O'Neil\" & Co</b>").Text(),
                 "Zoë &lt;b&gt;&quot;O'Neil&quot; &amp; Co&lt;/b&gt;");
    EXPECT_STREQ(EscapeHtmlText(DString()).Text(), "");
    EXPECT_STREQ(QuoteSqlLiteral("ESP").Text(), "'ESP'");
    EXPECT_STREQ(QuoteSqlLiteral("E'S''P").Text(), "'E''S''''P'");
}

}  // namespace
