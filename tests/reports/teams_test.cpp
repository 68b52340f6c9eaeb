/*
 * Tests that render team reports as HTML and compare them with expected markup. Each test reads
 * the pilots, nations and results of the TeamCompetition database. THTMLSystem::BuildFilter turns
 * filter entries into a condition and a set of groups. THTMLSystem::TeamTable and
 * THTMLSystem::TeamStandings then render from those groups, so the filter step must run first.
 * Expected pages are built from small row and cell helpers that reproduce the markup exactly,
 * including escaping and the CRLF line ends. MissingTaskRows reruns one check over the pilot
 * standings and both team forms, after adding a third task and removing some results.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"
#include "db/database.h"
#include "db/recordset.h"
#include "report_fixture.h"
#include "reports/competitionreport.h"
#include "reports/htmlsystem.h"
#include "reports/reportquery.h"
#include "support/teamcompetition.h"

namespace {

// Copies the four fields as given. In the tests, Name picks the kind of entry ("Build by", "per
// task", "Sex"). Text is what headings show, escaped, so "Task one <1>" comes out as "Task one
// &lt;1&gt;".
TFiltre Entry(const char* name, const char* text, int32_t key, int32_t item) {
    TFiltre f;
    f.Name = name;
    f.Text = text;
    f.Key = key;
    f.Item = item;
    return f;
}

// Adds each entry in order with AddCopy, so the vector can be a temporary.
TFiltres SetOf(const std::vector<TFiltre>& entries) {
    TFiltres set;
    for (const TFiltre& e : entries) set.AddCopy(e);
    return set;
}

// The blank cell line the renderers emit for an empty column; expected rows repeat it wherever a
// column is empty.
const std::string kEmpty = "<td>&nbsp;</td>\r\n";

// Counts overlapping matches because each search restarts one character after the last hit, so
// "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Fixture that routes every render through Filter, so groups are always built before TeamTable or
// TeamStandings reads them.
class Teams : public TeamCompetition {
protected:
    // The condition and groups the task report builds for `filters`.
    DString Filter(const TFiltres& filters, int32_t best, bool withTasks, TGrup& groups) {
        DString condition;
        int32_t task = 0;
        // The 2 matches the fixture's two tasks; MissingTaskRows passes 3 after adding a third.
        // task is an out value that no test reads.
        THTMLSystem::BuildFilter(filters, condition, 2, best, groups, withTasks, task);
        return condition;
    }

    // text goes in holding the condition and comes back holding the table. The check ties
    // attributeFilter to slots 1 to 4: slot 0 in the Nation test expects false, and slot 1 in the
    // Club test expects true.
    std::string TeamTable(const TFiltres& filters, int32_t best, int32_t slot) {
        TGrup groups;
        DString text = Filter(filters, best, true, groups);
        bool attributeFilter = false;
        THTMLSystem::TeamTable(text, filters, 2, queries_, attributeFilter, groups, slot);
        EXPECT_EQ(attributeFilter, slot >= 1 && slot <= 4);
        return text.Text();
    }

    // Builds groups without tasks and reads every nation row for the renderer. Any nonzero best
    // selects the best-members form; a failed nation query is reported with its error text.
    std::string Standings(const TFiltres& filters, int32_t best, bool noPilotFilter) {
        TGrup groups;
        DString condition = Filter(filters, best, false, groups);
        TRecordSet nations;
        bool ok = false;
        DString error;
        ModuleDatabase().creadata_query(ok, "Select * from tblNation", error, &nations);
        EXPECT_TRUE(ok) << error.Text();
        DString page;
        THTMLSystem::TeamStandings(queries_, groups, filters, kStandingsQuery, condition, page, 2,
                                   best != 0, false, "2", noPilotFilter, nations);
        return page.Text();
    }

    // Collects the named queries the renderers add, so tests can inspect the last one or check
    // that none was added.
    TPCarpeta queries_;
};

const char* const kTableHead =
    "<span class=\"Contenido\"><br>\r\n</span>\r\n<br>\r\n"
    "<table border=1 cellpadding=\"1\" cellspacing=\"0\">\r\n<tr>\r\n"
    "<td align=\"center\" class=\"Cabezera\">Pos.</td>\r\n"
    "<td align=\"center\" class=\"Cabezera\">Team</td>\r\n"
    "<td align=\"center\" class=\"Cabezera\">Nr.</td>\r\n"
    "<td align=\"center\" class=\"Cabezera\">Nation</td>\r\n";

// One team heading row: blank number and nation cells, with the team's points in the task column.
std::string TeamRow(int position, const std::string& name, int points) {
    return "<tr>\r\n<th><span class=\"Grup\">" + std::to_string(position) +
           "</span></th>\r\n<th><span class=\"Grup\">" + name + "</span></th>\r\n" + kEmpty +
           kEmpty + "<th><span class=\"Grup\">" + std::to_string(points) + "</span></th>\r\n</tr>";
}

// The number and nation cells are passed whole, so a test can put kEmpty or a cell without a
// nation in their place.
std::string MemberRow(const std::string& name, const std::string& numberCell,
                      const std::string& nationCell, const std::string& task) {
    return "<tr><td>&nbsp;</td><td align=\"left\" class=\"Contenido\">" + name + "</td>\r\n" +
           numberCell + nationCell + "<td align=\"center\" class=\"Contenido\">" + task +
           "</td>\r\n</tr>";
}

std::string NumberCell(const std::string& n) {
    return "<td align=\"center\" class=\"Contenido\">" + n + "</td>\r\n";
}

std::string NationCell(const std::string& n) {
    return "<td align=\"center\" class=\"Contenido\">" + n + "</td>\r\n";
}

const char* const kTableEnd =
    "</table>\r\n<br>\r\n<p class=\"Contenido\">* Points for team </p>\r\n";

// Best 2 with teams built by nation. The two counted scores carry a star, and the absent pilot's
// status takes the place of a score.
TEST_F(Teams, NationTeamTableStarsTheCountedScores) {
    TFiltres filters =
        SetOf({Entry("Build by", "Nation", 0, 0), Entry("per task", "Task one <1>", 0, 1)});
    std::string table = TeamTable(filters, 2, 0);
    // Spain counts Ana and Carl (100 + 80); Bea's 0 shows her status.
    std::string expected =
        std::string(kTableHead) +
        "<td align=\"center\" class=\"Cabezera\">Task one &lt;1&gt;</td>\r\n</tr>\r\n" +
        TeamRow(1, "España", 180) +
        MemberRow("Ana Alba", NumberCell("101"), NationCell("España"), "*100.4") +
        MemberRow("Carl O'Neil &amp; Co", NumberCell("103"), NationCell("España"), "*80") +
        MemberRow("Bea Bravo", NumberCell("102"), NationCell("España"), "ABS") +
        TeamRow(2, "France", 210) + MemberRow("Dan Diaz", kEmpty, NationCell("France"), "*120") +
        MemberRow("Eve Evans", NumberCell("105"), NationCell("France"), "*90") + kTableEnd;
    EXPECT_EQ(table, expected);
    // The last query the table adds is the one named MembresGrup.
    EXPECT_EQ(queries_[queries_.Count() - 1].Name, "MembresGrup");
}

TEST_F(Teams, AttributeTeamTableShowsMembersWithoutNation) {
    TFiltres filters = SetOf({Entry("Build by", "Club", 1, 1), Entry("per task", "T1", 0, 1)});
    // Club teams, best 0, slot 1: every scored member is starred. Alpha's 190 is Ana's 100 plus
    // Eve's 90, and Beta's 250 is 120 + 80 + 50. The team name is escaped as "Beta &lt;&amp;&gt;".
    std::string table = TeamTable(filters, 0, 1);
    const std::string noNation =
        "<td align=\"left\" class=\"Contenido\"><td class=\"Grup\">&nbsp;</td> </td>\r\n";
    std::string expected =
        std::string(kTableHead) + "<td align=\"center\" class=\"Cabezera\">T1</td>\r\n</tr>\r\n" +
        TeamRow(1, "Alpha", 190) +
        MemberRow("Ana Alba", NumberCell("101"), NationCell("España"), "*100.4") +
        MemberRow("Eve Evans", NumberCell("105"), NationCell("France"), "*90") +
        MemberRow("Bea Bravo", NumberCell("102"), NationCell("España"), "ABS") +
        TeamRow(2, "Beta &lt;&amp;&gt;", 250) +
        MemberRow("Dan Diaz", kEmpty, NationCell("France"), "*120") +
        MemberRow("Carl O'Neil &amp; Co", NumberCell("103"), NationCell("España"), "*80") +
        MemberRow("Fay Fox", NumberCell("106"), noNation, "*50") + kTableEnd;
    EXPECT_EQ(table, expected);
}

TEST_F(Teams, TeamTableWithoutTeamsHasHeadingAndEndOnly) {
    // With every competition score zeroed, no team gets a row, leaving only the heading and the
    // closing text.
    Exec("UPDATE tblPilot SET pilCompetitionScore = 0;");
    std::string table =
        TeamTable(SetOf({Entry("Build by", "Nation", 0, 0), Entry("per task", "T1", 0, 1)}), 0, 0);
    EXPECT_EQ(table, std::string(kTableHead) +
                         "<td align=\"center\" class=\"Cabezera\">T1</td>\r\n</tr>\r\n" +
                         kTableEnd);
}

TEST_F(Teams, TeamTableNeedsTheTeamScoringTable) {
    // Without tblTeamScoring the table cannot be built, and TeamTable throws Exception.
    Exec("DROP TABLE tblTeamScoring;");
    EXPECT_THROW(
        TeamTable(SetOf({Entry("Build by", "Nation", 0, 0), Entry("per task", "T1", 0, 1)}), 0, 0),
        Exception);
}

TEST_F(Teams, StandingsListEveryMemberWithTheTeamTotal) {
    // Best 0 with noPilotFilter set: every member is listed, and Spain's heading shows its 2000
    // total.
    std::string page = Standings(SetOf({Entry("Build by", "Nation", 0, 0)}), 0, true);
    std::string spain =
        "<tr>\r\n<th  class=\"Cabezera\">1</th>\r\n<th  class=\"Cabezera\">España</th>\r\n" +
        kEmpty + kEmpty + kEmpty + kEmpty + kEmpty +
        "<th width=\"6%\" class=\"Cabezera\">2000</th>\r\n</tr>\r\n";
    // Task 2 is the unscored task: its cells show 0.
    std::string ana = "<tr>\r\n" + kEmpty +
                      "<td width=\"34%\" class=\"Contenido\">Ana Alba</td>\r\n"
                      "<td width=\"4%\" class=\"Contenido\">ID1</td>\r\n"
                      "<td class=\"Contenido\">Ozone Enzo</td>\r\n"
                      "<td class=\"Contenido\">España</td>\r\n"
                      "<td class=\"Contenido\">100.4</td>\r\n<td class=\"Contenido\">0</td>\r\n"
                      "<td class=\"Contenido\">900</td>\r\n</tr>\r\n";
    std::string bea = "<tr>\r\n" + kEmpty +
                      "<td width=\"34%\" class=\"Contenido\">Bea Bravo</td>\r\n" + kEmpty +
                      "<td class=\"Contenido\">Ozone Enzo</td>\r\n"
                      "<td class=\"Contenido\">España</td>\r\n"
                      "<td class=\"Contenido\">ABS</td>\r\n<td class=\"Contenido\">0</td>\r\n"
                      "<td class=\"Contenido\">700</td>\r\n</tr>\r\n";
    // rfind with position 0 only matches at the start, so this checks that the page begins with
    // Spain's block.
    EXPECT_EQ(page.rfind(spain + ana + bea, 0), 0u) << page;
    // Two team rows and five member rows of 2 + 3 + 2 + 1 cells each.
    EXPECT_EQ(Count(page, "<tr>"), 7);
    // Each row has 8 cells: a team row has position, name, five blanks and a total, and 7 rows
    // give 56.
    EXPECT_EQ(Count(page, "<td") + Count(page, "<th"), 7 * 8);
    EXPECT_NE(page.find(">France</th>"), std::string::npos);
}

TEST_F(Teams, BestNStandingsListTheCountedMembersOfTheFilteredPilots) {
    // Women only, best 1: Spain counts Ana, France counts Dan (all pilots
    // count for the total), but the member rows show filtered pilots.
    TFiltres filters = SetOf({Entry("Sex", "Female", 0, 0), Entry("Build by", "Nation", 0, 0)});
    // Exact equality also proves no male pilot's row and no other team row appears.
    std::string page = Standings(filters, 1, false);
    // Each team row carries the total that ranks it: its best pilot's.
    std::string spain = "<tr>\r\n<td><b>1</b></td>\r\n<td><b>España</b></td>\r\n" + kEmpty +
                        kEmpty + kEmpty + kEmpty + kEmpty + "<td><b>900</b></td>\r\n</tr>\r\n";
    std::string ana = "<tr>\r\n" + kEmpty +
                      "<td>Ana Alba</td>\r\n<td>101</td>\r\n<td>Ozone Enzo</td>\r\n"
                      "<td>ESP</td>\r\n<td>100.4</td>\r\n<td>0</td>\r\n<td>900</td>\r\n</tr>\r\n";
    std::string france = "<tr>\r\n<td><b>2</b></td>\r\n<td><b>France</b></td>\r\n" + kEmpty +
                         kEmpty + kEmpty + kEmpty + kEmpty + "<td><b>800</b></td>\r\n</tr>\r\n";
    std::string eve = "<tr>\r\n" + kEmpty +
                      "<td>Eve Evans</td>\r\n<td>105</td>\r\n<td>Ozone Enzo</td>\r\n"
                      "<td>FRA</td>\r\n<td>90</td>\r\n<td>0</td>\r\n<td>500</td>\r\n</tr>\r\n";
    EXPECT_EQ(page, spain + ana + france + eve);
}

// The standings and both team forms with a third task, Carl missing task 1
// and Eve missing tasks 1 and 3: each score stays under its own task.
enum class StandingsForm { Pilots, AllMembers, BestMembers };

// Adds a task and removes some results before rendering, so a score that slid into a neighbouring
// column would show under the wrong task.
class MissingTaskRows : public Teams, public ::testing::WithParamInterface<StandingsForm> {
protected:
    std::string Page() {
        // Every pilot gets an LO result of 10 + pilPk in task 3, so Ana (1) has 11 and Gus (7) has
        // 17. Then Carl's task 1 result and Eve's task 1 and 3 results are deleted.
        Exec(
            "INSERT INTO tblTask (tasPk, tasName, tasTopScore) VALUES (3, 'Task three', 100);"
            "INSERT INTO tblResult (pilPk, tasPk, resStatus, resScore)"
            " SELECT pilPk, 3, 'LO', 10 + pilPk FROM tblPilot;"
            "DELETE FROM tblResult WHERE (pilPk = 3 AND tasPk = 1) OR"
            " (pilPk = 5 AND tasPk IN (1, 3));");
        TRecordSet nations;
        OpenQuery("Select * from tblNation", nations);
        DString page("");
        // The Pilots form lists tasks 1 to 3 directly from the standings query. The team forms
        // group by nation over three tasks, and only BestMembers passes true for the best flag.
        if (GetParam() == StandingsForm::Pilots) {
            TTaskList tasks;
            tasks.keys = {1, 2, 3};
            TRecordSet standings;
            OpenQuery(StandingsQuery(""), standings);
            AppendPilotStandings(page, standings, nations, tasks);
        } else {
            TFiltres filters = SetOf({Entry("Build by", "Nation", 0, 0)});
            TGrup groups;
            DString condition = Filter(filters, 3, false, groups);
            THTMLSystem::TeamStandings(queries_, groups, filters, kStandingsQuery, condition, page,
                                       3, GetParam() == StandingsForm::BestMembers, true, "", true,
                                       nations);
        }
        return page.Text();
    }
};

// The text inside a cell line.
std::string Inner(const std::string& cell) {
    // Returns the text between the first '>' and the last '<', so "<td>90</td>" gives "90".
    // Without a '>' or with no '<' after it, the whole string comes back.
    size_t open = cell.find('>');
    size_t close = cell.rfind('<');
    return open == std::string::npos || close <= open ? cell
                                                      : cell.substr(open + 1, close - open - 1);
}

// Gives both the printed parameter and the test-name suffix; the final "" is reached only by a
// value outside the three forms.
const char* FormName(StandingsForm form) {
    switch (form) {
        case StandingsForm::Pilots:
            return "Pilots";
        case StandingsForm::AllMembers:
            return "AllMembers";
        case StandingsForm::BestMembers:
            return "BestMembers";
    }
    return "";
}

// gtest finds this through argument lookup when it prints a parameter.
void PrintTo(StandingsForm form, std::ostream* os) { *os << FormName(form); }

TEST_P(MissingTaskRows, EachScoreStaysUnderItsTask) {
    // The expected T1 to T3 text per pilot; "&nbsp;" marks a deleted result.
    const std::map<std::string, std::vector<std::string>> cells = {
        {"Ana Alba", {"100.4", "60", "11"}},
        {"Bea Bravo", {"ABS", "50", "12"}},
        {"Carl O'Neil &amp; Co", {"&nbsp;", "40", "13"}},
        {"Dan Diaz", {"120", "LO", "14"}},
        {"Eve Evans", {"&nbsp;", "30", "&nbsp;"}},
        {"Fay Fox", {"50", "20", "16"}},
        {"Gus Gallo", {"DNF", "DNF", "17"}},
    };
    std::set<std::string> shown;
    for (const auto& row : report_testing::Rows(Page())) {
        // Heading and team rows are skipped, because their second cell is not a listed pilot name.
        if (row.size() < 2) continue;
        auto pilot = cells.find(Inner(row[1]));
        if (pilot == cells.end()) continue;
        SCOPED_TRACE(pilot->first);
        shown.insert(pilot->first);
        // Place or blank, name, identity, glider, nation, T1 to T3, total.
        ASSERT_EQ(row.size(), 9u);
        for (int t = 0; t < 3; ++t) EXPECT_EQ(Inner(row[5 + t]), pilot->second[t]) << "T" << t + 1;
    }
    // The teams are Spain (Ana, Bea, Carl) and France (Dan, Eve).
    EXPECT_EQ(shown.count("Carl O'Neil &amp; Co"), 1u);
    EXPECT_EQ(shown.count("Eve Evans"), 1u);
    // The pilot standings show all seven pilots; the team forms show only the five members of
    // Spain and France.
    EXPECT_EQ(shown.size(), GetParam() == StandingsForm::Pilots ? 7u : 5u);
}

// Names each instance after its form so a failure identifies the layout.
INSTANTIATE_TEST_SUITE_P(Forms, MissingTaskRows,
                         ::testing::Values(StandingsForm::Pilots, StandingsForm::AllMembers,
                                           StandingsForm::BestMembers),
                         [](const ::testing::TestParamInfo<StandingsForm>& info) {
                             return std::string(FormName(info.param));
                         });

// An Item of 5 under "Build by" names no slot, and TeamStandings throws for it. Because queries_
// stays empty, the refusal happens before any query is added.
TEST_F(Teams, StandingsRefuseAnAttributeInNoSlot) {
    TGrup groups;
    TSubgrup team;
    team.Name = "x";
    team.Points = 10;
    groups.AddCopy(team);
    TRecordSet nations;
    DString page;
    EXPECT_THROW(
        THTMLSystem::TeamStandings(queries_, groups, SetOf({Entry("Build by", "Region", 0, 5)}),
                                   kStandingsQuery, "", page, 2, false, true, "", true, nations),
        Exception);
    EXPECT_EQ(queries_.Count(), 0);
}

}  // namespace
