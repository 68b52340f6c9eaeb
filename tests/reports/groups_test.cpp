/*
 * Tests THTMLSystem's team building against the TeamCompetition fixture. NationList lists the
 * nations of the filtered pilots, NationGroups and AttributeGroups total each team's scores, and
 * BuildFilter fills the groups of its "Build by" entry. Teams turns a TGrup into plain Team values
 * so EXPECT_EQ can compare whole lists. The expected totals come from the pilot scores given in
 * the case comments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "reports/htmlsystem.h"
#include "support/teamcompetition.h"

namespace {

// The field order matches the brace initialisation in Teams. The defaulted == lets vectors of
// teams be compared, and operator<< prints them when a test fails.
struct Team {
    std::string name;
    int32_t points, counted, members, key;
    bool operator==(const Team&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Team& t) {
    return os << "{" << t.name << " " << t.points << " " << t.counted << " " << t.members << " "
              << t.key << "}";
}

std::vector<Team> Teams(const TGrup& groups) {
    std::vector<Team> teams;
    for (int i = 0; i < groups.Count(); ++i) {
        const TSubgrup& g = groups[i];
        teams.push_back({g.Name.Text(), g.Points, g.Counted, g.Members, g.Key});
    }
    return teams;
}

TFiltre Entry(const char* name, const char* text, int32_t key, int32_t item,
              const char* code = "") {
    TFiltre f;
    f.Name = name;
    f.Text = text;
    f.Key = key;
    f.Item = item;
    f.Code = code;
    return f;
}

TFiltre NationEntry(int32_t natPk, const char* code) {
    return Entry("Nation", "nation", natPk, 0, code);
}

// Key holds the slot and Item the attPk; only the text "Nation" gets the code "natPk".
TFiltre BuildBy(const char* text, int32_t slot, int32_t attPk) {
    return Entry("Build by", text, slot, attPk, text == std::string("Nation") ? "natPk" : "");
}

TFiltres SetOf(const std::vector<TFiltre>& entries) {
    TFiltres set;
    for (const TFiltre& e : entries) set.AddCopy(e);
    return set;
}

using Groups = TeamCompetition;

// Each team's name and key are the nation key, with zero totals. Fay has no nation, so she adds no
// team.
TEST_F(Groups, NationListHoldsEachFilteredNationOnceHighestKeyFirst) {
    // Female pilots in task 1: Ana and Bea (7), Eve (3) and Fay (no nation).
    TGrup nations;
    THTMLSystem::NationList("((pilSex)=0) AND ((tblResult.tasPk)=1)", nations);
    EXPECT_EQ(Teams(nations), (std::vector<Team>{{"7", 0, 0, 0, 7}, {"3", 0, 0, 0, 3}}));
}

TEST_F(Groups, NationListWithoutConditionTakesEveryResult) {
    TGrup nations;
    // With an empty condition, all three nations of the results are listed, the one with 0 points
    // included.
    THTMLSystem::NationList("", nations);
    EXPECT_EQ(nations.Count(), 3);
}

struct NationCase {
    const char* name;
    int32_t best;
    const char* condition;
    std::vector<Team> expected;
};

class NationTeams : public TeamCompetition, public ::testing::WithParamInterface<NationCase> {};

// The condition only decides which nations form teams; the totals are then summed over every pilot
// of those nations.
TEST_P(NationTeams, TotalsTakeEveryPilotOfTheNation) {
    const NationCase& c = GetParam();
    TGrup groups;
    THTMLSystem::NationGroups(groups, c.best, c.condition);
    EXPECT_EQ(Teams(groups), c.expected);
}

// Counted is the number of pilot scores summed and Members the nation's pilot count. With best 0
// every score counts, so Spain has 3 counted, and Italy's total of 0 drops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NationTeams,
    ::testing::Values(
        // Spain 900 + 700 (+ 400), France 800 + 500; Italy has 0 and is dropped.
        NationCase{"BestTwo",
                   2,
                   "((tblResult.tasPk)=1)",
                   {{"España", 1600, 2, 3, 7}, {"France", 1300, 2, 2, 3}}},
        NationCase{"Everybody",
                   0,
                   "((tblResult.tasPk)=1)",
                   {{"España", 2000, 3, 3, 7}, {"France", 1300, 2, 2, 3}}},
        // Only female pilots decide which nations form teams; the totals
        // still include Carl and Dan.
        NationCase{"FilteredOnSex",
                   0,
                   "((pilSex)=0)",
                   {{"España", 2000, 3, 3, 7}, {"France", 1300, 2, 2, 3}}},
        NationCase{"NoFilteredPilot", 0, "((pilSex)=5)", {}}),
    [](const ::testing::TestParamInfo<NationCase>& info) { return info.param.name; });

struct AttributeCase {
    const char* name;
    int32_t best;
    std::vector<TFiltre> filters;
    int32_t clauses;
    std::vector<Team> expected;
};

class AttributeTeams : public TeamCompetition,
                       public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTeams, OneTeamPerValue) {
    const AttributeCase& c = GetParam();
    TGrup groups;
    // Names are stored as they are, so "Beta <&>" comes back unescaped.
    THTMLSystem::AttributeGroups(1, 1, groups, c.best, SetOf(c.filters), c.clauses, "");
    EXPECT_EQ(Teams(groups), c.expected);
}

// In NationAndSex only Ana (900) and Bea (700) are Spanish women, giving 1600 over 2 members; Beta
// has none and vanishes. With a quoted nation code, the cases show no team and no SQL error.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeTeams,
    ::testing::Values(
        // Alpha: Ana 900, Bea 700, Eve 500; Beta: Dan 800, Carl 400, Fay 300;
        // Empty: Gus 0 (dropped).
        AttributeCase{
            "Everybody", 0, {}, 0, {{"Alpha", 2100, 3, 3, 11}, {"Beta <&>", 1500, 3, 3, 12}}},
        // Best by competition total: Ana (900) for Alpha, Dan (800) for Beta.
        AttributeCase{"BestOne", 1, {}, 0, {{"Alpha", 900, 1, 3, 11}, {"Beta <&>", 800, 1, 3, 12}}},
        // Nation and Sex: the members are Spanish women only.
        AttributeCase{"NationAndSex",
                      0,
                      {NationEntry(7, "ESP"), Entry("Sex", "Female", 0, 0), BuildBy("Club", 1, 1)},
                      2,
                      {{"Alpha", 1600, 2, 2, 11}}},
        // A single pilot filter leaves the teams whole.
        AttributeCase{"SinglePilotFilter",
                      0,
                      {NationEntry(7, "ESP"), BuildBy("Club", 1, 1)},
                      1,
                      {{"Alpha", 2100, 3, 3, 11}, {"Beta <&>", 1500, 3, 3, 12}}},
        // A nation code from the file is a literal, not SQL.
        AttributeCase{
            "QuoteInNationCode", 0, {NationEntry(7, "E'S"), Entry("Sex", "Female", 0, 0)}, 2, {}},
        // Entries without a pilot condition add nothing (no dangling AND).
        AttributeCase{
            "NoPilotConditionAmongTheClauses",
            0,
            {BuildBy("Club", 1, 1), Entry("per task", "T1", 0, 1), Entry("per task", "T2", 0, 2)},
            2,
            {{"Alpha", 2100, 3, 3, 11}, {"Beta <&>", 1500, 3, 3, 12}}}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// Places are cleared and Dan is raised to 1000. Beta's best is then 1000, which sorts it above
// Alpha's 900.
TEST_F(Groups, BestPilotsOfAnAttributeTeamAreItsHighestTotals) {
    // The module stores competition totals, never competition places; Dan
    // is Beta's best pilot although Carl comes first by key.
    Exec(
        "UPDATE tblPilot SET pilCompetitionPlace = NULL;"
        "UPDATE tblPilot SET pilCompetitionScore = 1000 WHERE pilPk = 4;");
    TGrup groups;
    THTMLSystem::AttributeGroups(1, 1, groups, 1, TFiltres(), 0, "");
    EXPECT_EQ(Teams(groups),
              (std::vector<Team>{{"Beta <&>", 1000, 1, 3, 12}, {"Alpha", 900, 1, 3, 11}}));
}

// The second argument 0 raises an exception whose text names the four pilot attributes, and no
// group is added.
TEST_F(Groups, AttributeOutsideThePilotSlotsIsRefused) {
    TGrup groups;
    try {
        THTMLSystem::AttributeGroups(1, 0, groups, 0, TFiltres(), 0, "");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("four pilot attributes"), std::string::npos);
    }
    EXPECT_EQ(groups.Count(), 0);
}

// The "Build by" Nation entry fills the groups while the per-task entry still gives the condition.
// The second call shows a Club entry fills groups even with tasks left out.
TEST_F(Groups, BuildFilterFillsTheGroupsOfItsBuildByEntry) {
    DString condition;
    TGrup byNation;
    int32_t task = 0;
    THTMLSystem::BuildFilter(SetOf({BuildBy("Nation", 0, 0), Entry("per task", "T1", 0, 1)}),
                             condition, 2, 2, byNation, true, task);
    EXPECT_STREQ(condition.Text(), " ((tblResult.tasPk)=1)");
    EXPECT_EQ(Teams(byNation),
              (std::vector<Team>{{"España", 1600, 2, 3, 7}, {"France", 1300, 2, 2, 3}}));

    DString none;
    TGrup byClub;
    THTMLSystem::BuildFilter(SetOf({BuildBy("Club", 1, 1)}), none, 2, 0, byClub, false, task);
    EXPECT_EQ(Teams(byClub),
              (std::vector<Team>{{"Alpha", 2100, 3, 3, 11}, {"Beta <&>", 1500, 3, 3, 12}}));
}

// A "Build by" entry with slot 0 and no nation code raises an Exception.
TEST_F(Groups, BuildFilterRefusesAnAttributeInNoSlot) {
    DString condition;
    TGrup groups;
    int32_t task = 0;
    EXPECT_THROW(THTMLSystem::BuildFilter(SetOf({BuildBy("Region", 0, 5)}), condition, 2, 0, groups,
                                          false, task),
                 Exception);
}

}  // namespace
