// The competition results report: standings rows, shared places, the cells
// of unscored tasks, the stored competition totals, and whole runs.
#include "reports/competitionreport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "reports/reportquery.h"
#include "scoring/formulainterface.h"

namespace {

using report_testing::Lines;
using report_testing::Rows;

// Three tasks; task 3 is not scored yet (top score 0). Two pilots named Ana
// share their total with Bea; Cai has no identity and no origin.
constexpr const char* kStandings =
    "INSERT INTO tblNation VALUES (1, 'FR', 'FRA', 'France');"
    "INSERT INTO tblOrigin VALUES (1, 1, 'Alps', 'ALP');"
    "INSERT INTO tblManufacturer VALUES (1, 'Ozone');"
    "INSERT INTO tblGlider VALUES (1, 1, 'Enzo <R>', 3);"
    "INSERT INTO tblTask (tasPk, tasName, tasTopScore) VALUES (1, 'T one', 1000),"
    " (2, 'T two', 1000), (3, 'T three', 0);"
    "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilIDGlobal, oriPk, gliPk,"
    " pilCompetitionScore) VALUES (1, 'Ana', 'One', 'A1', 1, 1, 1520),"
    " (2, 'Bea', 'Two', 'B2', 1, 1, 1520), (3, 'Cai', 'Three', NULL, NULL, 1, 1400),"
    " (4, 'Ana', 'Four', 'A4', 1, 1, 1520);"
    "INSERT INTO tblResult (pilPk, tasPk, resStatus, resScore) VALUES"
    " (1, 1, 'GOAL', 600), (1, 2, 'GOAL', 920), (1, 3, 'LO', 0),"
    " (2, 1, 'GOAL', 520), (2, 2, 'GOAL', 1000), (2, 3, 'LO', 0),"
    " (3, 1, 'DNF', 0.4), (3, 2, 'GOAL', 1400), (3, 3, 'ABS', 0),"
    " (4, 1, 'GOAL', 700), (4, 2, 'GOAL', 820), (4, 3, 'LO', 0);";

// Renders only the pilot rows of the standings, so tests can compare them cell by cell.
class StandingsTest : public report_testing::ReportFileTest {
protected:
    // Reads the unfiltered standings query and the nation table, appends the pilot rows to a page
    // and splits it into rows of cells; gives no rows if the file cannot be opened.
    std::vector<std::vector<std::string>> Standings(const TTaskList& tasks) {
        if (!OpenDatabase()) return {};
        TRecordSet standings, nations;
        OpenQuery(StandingsQuery(""), standings);
        OpenQuery("Select * from tblNation", nations);
        DString page("");
        AppendPilotStandings(page, standings, nations, tasks);
        return Rows(page.Text());
    }

    // The task list as MarkUnscoredTask leaves it for kStandings: not all scored, task 3 the
    // unscored one.
    TTaskList UnscoredThird() {
        TTaskList tasks;
        tasks.keys = {1, 2, 3};
        tasks.all_scored = false;
        tasks.unscored_key = "3";
        return tasks;
    }
};

TEST_F(StandingsTest, EqualTotalsSharePlacesAndEachPilotKeepsItsOwnCells) {
    Sql(kStandings);
    // Rows follow the total, best first; the total cell is the stored pilCompetitionScore. Task 3,
    // unscored, shows a centred 0 whatever the status; Cai's missing identity gives a &nbsp; cell
    // and his missing origin an empty nation cell.
    std::vector<std::vector<std::string>> want = {
        {"<th width=\"4%\" class=\"Cabezera\">1</th>", "<td class=\"Contenido\">Ana One</td>",
         "<td class=\"Contenido\">A1</td>", "<td class=\"Contenido\">Ozone Enzo &lt;R&gt;</td>",
         "<td class=\"Contenido\">France</td>", "<td class=\"Contenido\">600</td>",
         "<td class=\"Contenido\">920</td>", "<td align=center>0</td>",
         "<th width=\"4%\" class=\"Cabezera\">1520</th>"},
        {"<th width=\"4%\" class=\"Cabezera\">1</th>", "<td class=\"Contenido\">Ana Four</td>",
         "<td class=\"Contenido\">A4</td>", "<td class=\"Contenido\">Ozone Enzo &lt;R&gt;</td>",
         "<td class=\"Contenido\">France</td>", "<td class=\"Contenido\">700</td>",
         "<td class=\"Contenido\">820</td>", "<td align=center>0</td>",
         "<th width=\"4%\" class=\"Cabezera\">1520</th>"},
        {"<th width=\"4%\" class=\"Cabezera\">1</th>", "<td class=\"Contenido\">Bea Two</td>",
         "<td class=\"Contenido\">B2</td>", "<td class=\"Contenido\">Ozone Enzo &lt;R&gt;</td>",
         "<td class=\"Contenido\">France</td>", "<td class=\"Contenido\">520</td>",
         "<td class=\"Contenido\">1000</td>", "<td align=center>0</td>",
         "<th width=\"4%\" class=\"Cabezera\">1520</th>"},
        // After three pilots on 1520 the next total takes place 4; a score that
        // rounds to 0 shows the status.
        {"<th width=\"4%\" class=\"Cabezera\">4</th>", "<td class=\"Contenido\">Cai Three</td>",
         "<td>&nbsp;</td>", "<td class=\"Contenido\">Ozone Enzo &lt;R&gt;</td>",
         "<td class=\"Contenido\"></td>", "<td class=\"Contenido\">DNF</td>",
         "<td class=\"Contenido\">1400</td>", "<td align=center>0</td>",
         "<th width=\"4%\" class=\"Cabezera\">1400</th>"},
    };
    // The three pilots on 1520 appear in this order; the test pins it.
    EXPECT_EQ(Standings(UnscoredThird()), want);
}

TEST_F(StandingsTest, WhenEveryTaskIsScoredAZeroScoreShowsTheStatus) {
    Sql(kStandings);
    // all_scored is left at its default, so task 3 counts as scored.
    TTaskList tasks;
    tasks.keys = {1, 2, 3};
    std::vector<std::vector<std::string>> rows = Standings(tasks);
    ASSERT_EQ(rows.size(), 4u);
    // Cell 7 is the third task: place, name, identity, glider and nation come first, then one cell
    // per task.
    EXPECT_EQ(rows[0][7], "<td class=\"Contenido\">LO</td>");
    EXPECT_EQ(rows[3][7], "<td class=\"Contenido\">ABS</td>");
}

// Names come from outside and the pages get published: every text from the
// file is escaped.
TEST_F(StandingsTest, NamesFromTheFileAreEscaped) {
    Sql(kStandings);
    // Last name, identity and nation name hold &, < and > and double quotes, all of which must
    // come out as entities.
    Sql("UPDATE tblPilot SET pilLastName = '<One & \"Co\">', pilIDGlobal = '<A1>' WHERE pilPk "
        "= 1; UPDATE tblNation SET natName = 'France & <Alps>'");
    std::vector<std::vector<std::string>> rows = Standings(UnscoredThird());
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_GE(rows[0].size(), 5u);
    EXPECT_EQ(rows[0][1], "<td class=\"Contenido\">Ana &lt;One &amp; &quot;Co&quot;&gt;</td>");
    EXPECT_EQ(rows[0][2], "<td class=\"Contenido\">&lt;A1&gt;</td>");
    EXPECT_EQ(rows[0][4], "<td class=\"Contenido\">France &amp; &lt;Alps&gt;</td>");
}

TEST_F(StandingsTest, APilotWithoutARowForATaskGetsAnEmptyCellInItsColumn) {
    Sql(kStandings);
    // Bea has no result row for task 2.
    Sql("DELETE FROM tblResult WHERE pilPk = 2 AND tasPk = 2");
    std::vector<std::vector<std::string>> rows = Standings(UnscoredThird());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2][1], "<td class=\"Contenido\">Bea Two</td>");
    EXPECT_EQ(rows[2][5], "<td class=\"Contenido\">520</td>");
    // The missing task still gets a cell, so the later cells stay in their columns; task 3 keeps
    // the unscored 0.
    EXPECT_EQ(rows[2][6], "<td class=\"Contenido\">&nbsp;</td>");
    EXPECT_EQ(rows[2][7], "<td align=center>0</td>");
}

// A change to the standings data and the unscored task key MarkUnscoredTask should find after it.
struct UnscoredCase {
    const char* name;
    const char* change;    // SQL run on the standings data
    const char* unscored;  // expected key, "" when every task is scored
};

void PrintTo(const UnscoredCase& c, std::ostream* os) { *os << c.name; }

class UnscoredTaskTest : public StandingsTest, public testing::WithParamInterface<UnscoredCase> {};

// The test fills keys and top_score_zero in the same order from tblTask; MarkUnscoredTask then
// reads the standings to set unscored_key and all_scored.
TEST_P(UnscoredTaskTest, LastTaskWithoutTopScoreAndWithoutPoints) {
    Sql(kStandings);
    Sql(GetParam().change);
    ASSERT_TRUE(OpenDatabase());
    TRecordSet list, standings;
    OpenQuery("SELECT * FROM tblTask;", list);
    TTaskList tasks;
    // Reads every task in the order the query returns them.
    for (; !list.Eof(); list.Next()) {
        tasks.keys.push_back(list.AsInteger("tasPk"));
        tasks.top_score_zero.push_back(list.AsInteger("tasTopScore") == 0);
    }
    OpenQuery(StandingsQuery(""), standings);
    MarkUnscoredTask(tasks, standings);
    EXPECT_STREQ(tasks.unscored_key.Text(), GetParam().unscored);
    EXPECT_EQ(tasks.all_scored, std::string(GetParam().unscored).empty());
    EXPECT_FALSE(standings.Eof());  // left on its first record for the rows
}

// "SELECT 1" changes nothing. In LastOfTwo tasks 1 and 3 both lack a top score and points, and the
// later one is named; in EarlierOneOnly task 3 gets a top score, so task 1 is named.
INSTANTIATE_TEST_SUITE_P(
    Tasks, UnscoredTaskTest,
    testing::Values(UnscoredCase{"NoPointsYet", "SELECT 1", "3"},
                    // Rescored since tblTask was written: its points show.
                    UnscoredCase{"RescoredTask",
                                 "UPDATE tblResult SET resScore = 12 WHERE "
                                 "tasPk = 3 AND pilPk = 2",
                                 ""},
                    UnscoredCase{"LastOfTwo",
                                 "UPDATE tblTask SET tasTopScore = 0 WHERE tasPk = 1;"
                                 "UPDATE tblResult SET resScore = 0 WHERE tasPk = 1",
                                 "3"},
                    UnscoredCase{"EarlierOneOnly",
                                 "UPDATE tblTask SET tasTopScore = 0 WHERE "
                                 "tasPk = 1; UPDATE tblResult SET resScore = 0 "
                                 "WHERE tasPk = 1; UPDATE tblTask SET "
                                 "tasTopScore = 5 WHERE tasPk = 3",
                                 "1"}),
    testing_support::CaseName());

// The job rewrites each pilot's competition score, including a pilot with no result rows, from the
// rounded task scores.
TEST_F(StandingsTest, SumsStoreEveryPilotsRoundedTaskScores) {
    Sql(kStandings);
    // The stored totals are set to 5 first, so only a recomputation gives the expected sums.
    Sql("UPDATE tblPilot SET pilCompetitionScore = 5;"
        "UPDATE tblResult SET resScore = 600.5 WHERE pilPk = 1 AND tasPk = 1;"
        "UPDATE tblResult SET resScore = 919.5 WHERE pilPk = 1 AND tasPk = 2;"
        // A pilot without any result row.
        "INSERT INTO tblPilot (pilPk, pilFirstName, pilCompetitionScore) VALUES (9, 'Zed', 77);");
    ASSERT_TRUE(OpenDatabase());
    TPCarpeta carpeta;
    THTMLSystem::SumCompetitionScores(carpeta, 3, {1, 2, 3}, false, "");
    // Halves round to even: 600.5 counts 600 and 919.5 counts 920.
    EXPECT_EQ(Sql("SELECT group_concat(pilCompetitionScore) FROM"
                  " (SELECT pilCompetitionScore FROM tblPilot ORDER BY pilPk)"),
              "1520,1520,1400,1520,0");
    // The job adds two entries to carpeta: the first named ResultTotal, the second reading the
    // per-task result report in pilot order.
    ASSERT_EQ(carpeta.Count(), 2);
    EXPECT_STREQ(carpeta[0].Name.Text(), "ResultTotal");
    EXPECT_STREQ(carpeta[1].Sql.Text(),
                 "SELECT * FROM rptPilotCompetitionResultPerTask ORDER BY pilPk ASC;");
    ExpectIntact();
}

}  // namespace

namespace {

// Whole competition reports of the demo competition.
class CompetitionReportTest : public report_testing::ReportFileTest {
protected:
    // Every test starts from the demo competition.
    void SetUp() override {
        ReportFileTest::SetUp();
        MakeDemo();
        PreviewMode = true;
    }

    // Fills in the file path and, unless set, the default page path; page_ is read anew after each
    // run and left empty when no page exists.
    bool Run(TDatosPrintCompeti& request) {
        request.DatabasePath = path_.c_str();
        if (request.ReportFile == nullptr) request.ReportFile = page_path_.c_str();
        bool ok = CompetitionReportJob(&request, message_, nullptr);
        page_ = std::filesystem::exists(page_path_) ? testing_support::ReadFile(page_path_) : "";
        return ok;
    }

    // Each pilot's sum of task scores rounded to integers (halves to even).
    std::string SummedTotals() {
        // One "pilot:score" row per result, or one with 0 for a pilot without results; rows come
        // joined by '|'.
        std::string rows = Sql(
            "SELECT p.pilPk || ':' || ifnull(r.resScore, 0) FROM tblPilot p LEFT JOIN tblResult r"
            " USING (pilPk) ORDER BY p.pilPk");
        std::map<int, long> sums;
        size_t at = 0;
        while (at < rows.size()) {
            size_t end = rows.find('|', at);
            if (end == std::string::npos) end = rows.size();
            std::string row = rows.substr(at, end - at);
            size_t colon = row.find(':');
            // lrint rounds halves to even under the default rounding mode, as the job does (see
            // SumsStoreEveryPilotsRoundedTaskScores).
            sums[std::stoi(row.substr(0, colon))] += std::lrint(std::stod(row.substr(colon + 1)));
            at = end + 1;
        }
        std::string out;
        // std::map keeps the pilots in pilPk order, matching the ORDER BY pilPk used for the
        // stored totals.
        for (const auto& [pilot, sum] : sums) out += (out.empty() ? "" : ",") + std::to_string(sum);
        return out;
    }

    std::string page_path_ = dir_.File("Arxiu3.htm");
    std::string page_;
    DString message_ = "";
};

TEST_F(CompetitionReportTest, StandingsAfterRescoringEveryTask) {
    // Every total is set to 1 so that only a recomputation can match the sums.
    Sql("UPDATE tblPilot SET pilCompetitionScore = 1");
    TDatosPrintCompeti request;
    ASSERT_TRUE(Run(request)) << message_.Text();
    ExpectIntact();
    EXPECT_EQ(Sql("SELECT group_concat(pilCompetitionScore) FROM (SELECT pilCompetitionScore"
                  " FROM tblPilot ORDER BY pilPk)"),
              SummedTotals());

    std::vector<std::string> lines = Lines(page_);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[2], "<meta charset=\"utf-8\">");
    // The task list's header is a row of its own.
    auto list = std::find(lines.begin(), lines.end(),
                          "<table border=1 cellpadding=\"1\" cellspacing=\"0\">");
    // Also guards against find returning end, when the table is missing.
    ASSERT_LT(list + 2, lines.end());
    EXPECT_EQ(list[1], "<tr>");
    EXPECT_EQ(list[2], "<th class=\"Cabezera\">Task</th>");
    // The demo competition has five tasks, so T1 to T5 each head a column and there is no T6.
    for (int t = 1; t <= 5; ++t) {
        EXPECT_EQ(report_testing::Count(
                      page_, "<th width=\"5%\" class=\"Cabezera\">T" + std::to_string(t) + "</th>"),
                  1u);
    }
    EXPECT_EQ(report_testing::Count(page_, "<th width=\"5%\" class=\"Cabezera\">T6</th>"), 0u);
    // One row per pilot with five task cells, totals as stored, best first.
    int pilots = 0;
    // Starts above any total so the first row passes the check.
    long previous = 1L << 30;
    for (const auto& row : Rows(page_)) {
        // Pilot rows have 11 cells: place, name, identity, glider, nation, five tasks and total;
        // the header row holding "Pos." is skipped.
        if (row.size() != 11 || row[0].rfind("<th width=\"4%\" class=\"Cabezera\">", 0) != 0 ||
            row[0].find("Pos.") != std::string::npos)
            continue;
        ++pilots;
        // The total is the number after the cell's first '>'; stol stops at the following '<'.
        long total = std::stol(row[10].substr(row[10].find('>') + 1));
        EXPECT_LE(total, previous);
        previous = total;
        // The rescored tasks all have points now: none shows the unscored 0.
        EXPECT_EQ(std::count(row.begin(), row.end(), "<td align=center>0</td>"), 0);
    }
    // Each pilot with results has one row.
    EXPECT_EQ(std::to_string(pilots), Sql("SELECT count(DISTINCT pilPk) FROM tblResult"));
}

TEST_F(CompetitionReportTest, StandingsScoreEveryTaskWithTheCompetitionsFormula) {
    const struct {
        const char* stored;
        int formula;
    } cases[] = {{"2", 2}, {"5", 5}, {"NULL", 1}};
    std::vector<int> tasks;
    std::string keys = Sql("SELECT tasPk FROM tblTask");
    // Walks the '|'-joined keys; stoi reads each key up to the next '|'.
    for (size_t at = 0; at < keys.size(); at = keys.find('|', at) + 1) {
        tasks.push_back(std::stoi(keys.substr(at)));
        if (keys.find('|', at) == std::string::npos) break;
    }
    ASSERT_EQ(tasks.size(), 5u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Sql(std::string("UPDATE tblCompetition SET comFormulaID = ") + c.stored);
        TDatosPrintCompeti request;
        ASSERT_TRUE(Run(request)) << message_.Text();
        std::string reported = Scores();
        // What scoring each task on its own with that formula stores.
        for (int task : tasks) Calcul_formula(path_.c_str(), c.formula, task);
        // Closes the module's database before the file is read again.
        ModuleDatabase().Close();
        // Scoring each task alone stores the same scores as the report's rescoring did.
        EXPECT_EQ(Scores(), reported);
    }
}

TEST_F(CompetitionReportTest, FilteredStandingsShowTheGroupsFiguresAndLeaveTheFile) {
    std::string nation = Sql("SELECT natPk FROM tblNation WHERE natCode3 = 'ITA'");
    ASSERT_FALSE(nation.empty());
    // "Filtered Group": the tasks are scored over the Italians alone.
    struct TScoreFiltered {
        // Sets ScoreAllPilots back to true when the scope ends, even when an assertion returns
        // early.
        TScoreFiltered() { ScoreAllPilots = false; }
        ~TScoreFiltered() { ScoreAllPilots = true; }
    } score_filtered;
    for (int rescore_mode : {1, 2}) {
        SCOPED_TRACE(rescore_mode);
        // Marks that a rescoring of the Italians replaces on their rows.
        Sql("UPDATE tblResult SET resScore = 7777; UPDATE tblPilot SET pilCompetitionScore = 1");
        const std::string before = Scores();
        TDatosPrintCompeti request;
        TFiltre italy;
        italy.Name = "Nation";
        italy.Code = "ITA";
        italy.Key = std::stoi(nation);
        request.Filters.AddCopy(italy);
        request.RescoreMode = rescore_mode;
        ASSERT_TRUE(Run(request)) << message_.Text();
        // Rescoring over the filtered pilots writes nothing to the file: scores and totals keep
        // their marks.
        EXPECT_EQ(Scores(), before);
        ExpectIntact();
        int pilots = 0;
        for (const auto& row : Rows(page_)) {
            if (row.size() != 11 || row[0].find("Pos.") != std::string::npos) continue;
            ++pilots;
            // The page shows the scores computed for this run, not the 7777 marks.
            for (const std::string& cell : row) EXPECT_EQ(cell.find("7777"), std::string::npos);
            // Nor is any total the stored 1.
            EXPECT_NE(row[10], "<th width=\"4%\" class=\"Cabezera\">1</th>");
        }
        // One row per pilot of that nation.
        EXPECT_EQ(std::to_string(pilots),
                  Sql("SELECT count(*) FROM tblPilot JOIN tblOrigin USING (oriPk) WHERE natPk = " +
                      nation));
    }
}

TEST_F(CompetitionReportTest, KeepingStoredScoresSumsThemWithoutScoringAgain) {
    TDatosPrintCompeti plain;
    ASSERT_TRUE(Run(plain)) << message_.Text();
    // Changes one stored score; with stored scores kept, the totals must sum it as it stands.
    Sql("UPDATE tblResult SET resScore = 777 WHERE resPk = (SELECT min(resPk) FROM tblResult)");
    std::string stored = Sql("SELECT group_concat(resScore) FROM tblResult");
    TDatosPrintCompeti request;
    request.RescoreMode = kKeepStoredScores;
    ASSERT_TRUE(Run(request)) << message_.Text();
    EXPECT_EQ(Sql("SELECT group_concat(resScore) FROM tblResult"), stored);
    EXPECT_EQ(Sql("SELECT group_concat(pilCompetitionScore) FROM (SELECT pilCompetitionScore"
                  " FROM tblPilot ORDER BY pilPk)"),
              SummedTotals());
    // The changed score shows in exactly one cell.
    EXPECT_EQ(report_testing::Count(page_, "<td class=\"Contenido\">777</td>"), 1u);
}

TEST_F(CompetitionReportTest, APageThatCannotBeWrittenLeavesScoresAndTotalsAsTheyWere) {
    std::string before = Scores();
    std::string missing = dir_.File("gone/Arxiu3.htm");
    TDatosPrintCompeti request;
    request.ReportFile = missing.c_str();
    EXPECT_FALSE(Run(request));
    // The message is exactly this Spanish text with the path as given.
    EXPECT_EQ(std::string(message_.Text()), "No se pudo escribir en " + missing);
    EXPECT_EQ(Scores(), before);
    ExpectIntact();
    // The job leaves the database closed after the failure.
    EXPECT_FALSE(ModuleDatabase().IsOpen());
}

// A file that does not exist fails the job with a message and no page.
TEST_F(CompetitionReportTest, AFileThatCannotBeOpenedFailsTheJob) {
    std::string missing = dir_.File("missing.mdb");
    TDatosPrintCompeti request;
    request.DatabasePath = missing.c_str();
    request.ReportFile = page_path_.c_str();
    EXPECT_FALSE(CompetitionReportJob(&request, message_, nullptr));
    EXPECT_FALSE(message_.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(page_path_));
}

TEST_F(CompetitionReportTest, NationTeamsReplaceThePilotRows) {
    // Teams are ranked by the totals stored before the run: store them first.
    TDatosPrintCompeti plain;
    // This first run stores the totals the team ranking reads.
    ASSERT_TRUE(Run(plain)) << message_.Text();
    TDatosPrintCompeti request;
    TFiltre build;
    build.Name = "Build by";
    build.Text = "Nation";
    build.Code = "natPk";
    request.Filters.AddCopy(build);
    ASSERT_TRUE(Run(request)) << message_.Text();
    EXPECT_EQ(report_testing::Count(page_, "<th width=\"34%\" class=\"Cabezera\">Team</th>"), 1u);
    // One team in first place; this header cell has two spaces before class.
    EXPECT_EQ(report_testing::Count(page_, "<th  class=\"Cabezera\">1</th>"), 1u);
    ExpectIntact();
}

// A standings page filtered on a nation, scored over every pilot or over the
// nation's pilots alone. Pilots are told apart by name and total (two
// pilots may share a name).
class FilteredStandingsTest : public CompetitionReportTest,
                              public testing::WithParamInterface<bool> {
protected:
    // Gives each pilot row as "name=total", taking each cell's text between its first '>' and its
    // last '<'.
    std::multiset<std::string> ShownTotals() {
        std::multiset<std::string> totals;
        for (const auto& row : Rows(page_)) {
            if (row.size() != 11 || row[0].find("Pos.") != std::string::npos) continue;
            auto text = [](const std::string& cell) {
                size_t open = cell.find('>') + 1;
                return cell.substr(open, cell.rfind('<') - open);
            };
            totals.insert(text(row[1]) + "=" + text(row[10]));
        }
        return totals;
    }
};

TEST_P(FilteredStandingsTest, ListsTheNationsPilotsWithOfficialOrFilteredTotals) {
    const bool score_all = GetParam();
    TDatosPrintCompeti plain;
    ASSERT_TRUE(Run(plain)) << message_.Text();
    // The nation with the most pilots; a tie goes to the smallest natPk.
    const std::string nation =
        Sql("SELECT o.natPk FROM tblPilot p JOIN tblOrigin o USING (oriPk) GROUP BY o.natPk"
            " ORDER BY count(*) DESC, o.natPk LIMIT 1");
    std::multiset<std::string> official;
    std::string rows =
        Sql("SELECT pilFirstName || ' ' || pilLastName || '=' || pilCompetitionScore FROM tblPilot"
            " JOIN tblOrigin USING (oriPk) WHERE natPk = " +
            nation);
    // Splits the '|'-joined rows; min turns the npos of the last row into the text's end.
    for (size_t at = 0; at < rows.size();) {
        size_t end = std::min(rows.find('|', at), rows.size());
        official.insert(rows.substr(at, end - at));
        at = end + 1;
    }
    // At least three pilots, so that scoring over the nation alone moves some totals.
    ASSERT_GE(official.size(), 3u);

    // Set before the run and set back before the assertion, so a failed run cannot leave it false
    // for later tests.
    ScoreAllPilots = score_all;
    TDatosPrintCompeti request;
    TFiltre entry;
    entry.Name = "Nation";
    entry.Key = std::stoi(nation);
    request.Filters.AddCopy(entry);
    bool ok = Run(request);
    ScoreAllPilots = true;
    ASSERT_TRUE(ok) << message_.Text();
    std::multiset<std::string> shown = ShownTotals();
    ASSERT_EQ(shown.size(), official.size());
    // Scored over the nation alone, its pilots share the day's points among
    // fewer pilots: their totals move.
    EXPECT_EQ(shown == official, score_all);
}

// Names the two cases by whom the tasks are scored over.
INSTANTIATE_TEST_SUITE_P(ScoreOver, FilteredStandingsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AllPilots" : "FilteredPilots");
                         });

}  // namespace
