// The task results report: result rows, positions, pagination, and whole
// pages written after the task is rescored.
#include "reports/taskreport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"
#include "demo/democompetition.h"
#include "report_fixture.h"
#include "reports/pagewriter.h"
#include "reports/reportquery.h"
#include "reports/stylesheet.h"
#include "scoring/formulainterface.h"

namespace {

using report_testing::Count;
using report_testing::Lines;
using report_testing::Rows;
using testing_support::ReadFile;

// Nations FR and ES; origin 3 points at a nation without a row.
constexpr const char* kPlaces =
    "INSERT INTO tblNation VALUES (1, 'FR', 'FRA', 'France'), (2, 'ES', 'ESP', 'Espa\xC3\xB1"
    "a');"
    "INSERT INTO tblOrigin VALUES (1, 1, 'Alps', 'ALP'), (2, 2, 'Pyrenees', 'PYR'),"
    " (3, 99, 'Nowhere', 'NW');"
    "INSERT INTO tblManufacturer VALUES (1, 'Ozone');"
    "INSERT INTO tblGlider VALUES (1, 1, 'Enzo', 3);"
    "INSERT INTO tblTask (tasPk, tasName, tasDate, tasTaskType, tasDistance, tasTopScore)"
    " VALUES (1, 'Task One', 37817, 'RACE', 80.5, 1000), (2, 'Task Two', 37818, 'RACE', 60, 1000);";

// Five pilots of task 1 with their scores as a scoring run left them, and one
// row of task 2 that a two-task query brings along.
constexpr const char* kTaskOneResults =
    "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilSex, pilIDGlobal,"
    " oriPk, gliPk) VALUES (1, 'Ana', '<Ace> & Co', 7, 0, 'A1', 1, 1),"
    " (2, 'Bea', 'Two', 8, 0, '', 3, 1), (3, 'Cai', 'Three', 9, 1, 'C3', 2, 1),"
    " (4, 'Dan', 'Four', 10, 1, NULL, NULL, 1), (5, 'Eve', 'Five', 11, 0, 'E5', 1, 1);"
    "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resSSTime, resESTime, resTime,"
    " resSpeed, resDistance, resDistanceReal, resDistanceScore, resDepartureScore,"
    " resLeadingScore, resSpeedScore, resArrivalScore, resScore, resPenaltyValueAbsolute)"
    " VALUES"
    " (1, 1, 1, 'GOAL', 37817 + 45000.0 / 86400, 37817 + 50707.0 / 86400, 5707.0 / 86400,"
    "  35.254, 80.5, 80.5, 400.26, 60.04, 30.57, 90.12, 19.03, 600, 0),"
    " (2, 2, 1, 'LO', 37817 + 45000.0 / 86400, 0, 0, 0, 5, 3, 25.1, 0, 0, 0, 0, 523.4, 0),"
    " (3, 3, 1, 'LO', 37817 + 45000.0 / 86400, 0, 0, 0, 42.37, 42.37, 300.2, 1.5, 2.5, 0, 0,"
    "  523.2, 0),"
    " (4, 4, 1, 'ABS', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    " (5, 5, 1, 'DNF', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    " (6, 1, 2, 'GOAL', 0, 0, 0, 30, 60, 60, 500, 0, 0, 400, 0, 900, 0);";

// Fixture for the row writer alone. It runs the results query with a caller-given WHERE condition,
// hands the rows to AppendResultRows with fresh pagination, and returns only the HTML fragment
// that the call wrote into an empty page.
class ResultRowsTest : public report_testing::ReportFileTest {
protected:
    // The pilots (pilPk) whose flights the page's map draws.
    std::set<int64_t> tracked;
    // The rows of the results query for `condition`, written from the start
    // of a page whose headings and turnpoints took `lines` lines.
    std::string WriteRows(const char* condition, int task_key, int lines, bool with_leading = true,
                          double min_distance = 5, int* pages_out = nullptr) {
        // If the database cannot be opened, the test gets an empty string, so its row assertions
        // fail instead of reading from a closed connection.
        if (!OpenDatabase()) return "";
        DString sql = THTMLSystem::ResultsQuery();
        // The ordering is the one the whole-report test compares against: best score first, then
        // longer real distance, then status. Positions are worked out from rows arriving in this
        // order.
        sql << " WHERE " << condition
            << " ORDER BY resScore DESC, resDistanceReal DESC, resStatus ASC;";
        TRecordSet results, nations, tasks;
        OpenQuery(sql, results);
        // Nations and tasks are passed whole. The writer looks up task_key among the tasks, and
        // ATaskWithoutItsTaskRowGetsNoRows shows that it writes no rows when that task row is
        // absent.
        OpenQuery("Select * from tblNation", nations);
        OpenQuery("SELECT * from tblTask", tasks);
        TFormParams params;
        // A row whose real distance is strictly below this minimum gets the note cell and shows
        // its real distance. In the tests, Bea's 3 km gets the note at 5 but not at 3.
        params.MinDistance = min_distance;
        TPagination pages;
        // Seeds the line count of the first page with what headings and turnpoints already used,
        // so the first break comes earlier on a busier page.
        pages.lines = lines;
        DString page("");
        // 25 is the number of rows a full later page holds, as PagingTest checks. The tracked set
        // decides which names become links.
        AppendResultRows(page, results, nations, tasks, task_key, params, 25, with_leading, tracked,
                         pages, nullptr);
        // After the call, pages.page holds the number of the last page opened, counting an empty
        // one left after a final break.
        if (pages_out != nullptr) *pages_out = pages.page;
        return page.Text();
    }
};

// Rows of tasks 1 and 2 are queried but only task 1 is written: five rows come out, so the task 2
// row that the query brings along is skipped.
TEST_F(ResultRowsTest, EveryCellOfTheRowsOfATask) {
    Sql(kPlaces);
    Sql(kTaskOneResults);
    std::string page = WriteRows("((tblResult.tasPk)=1) Or ((tblResult.tasPk)=2)", 1, 5);
    // Start and end times are seconds past midnight: 45000 s is 12:30:00 and 50707 s is 14:05:07.
    // The flight time of 5707 s is 1 h 35 min 7 s, shown as 01:35:07. Speed keeps two decimals
    // (35.254 to 35.25), scores one (400.26 to 400.3), and the bold total is written without a
    // trailing .0.
    std::vector<std::vector<std::string>> want = {
        {"<td width=\"4%\" class=\"Contenido\">1</td>",
         "<td width=\"30%\" class=\"ContenidoName\">Ana &lt;Ace&gt; &amp; Co</td>",
         "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">7</div></td>",
         "<td class=\"Contenido\"><div align=\"center\">FR</div></td>",
         "<td width=\"8%\" class=\"Contenido\">2003-07-15 12:30:00</td>",
         "<td width=\"8%\" class=\"Contenido\">2003-07-15 14:05:07</td>",
         "<td width=\"8%\" class=\"Contenido\">01:35:07</td>",
         "<td width=\"4%\" class=\"Contenido\">35.25</td>",
         "<td width=\"4%\" class=\"Contenido\">80.5</td>",
         "<td width=\"4%\" class=\"Contenido\">400.3</td>",
         "<td width=\"5%\" class=\"Contenido\">60.0</td>",
         "<td width=\"5%\" class=\"Contenido\">30.6</td>",
         "<td width=\"4%\" class=\"Contenido\">90.1</td>",
         "<td width=\"4%\" class=\"Contenido\">19.0</td>",
         "<td width=\"4%\" class=\"Contenido\"><strong>600</strong></td>"},
        // Below the minimum distance: the note and the real distance. The
        // nation cell is empty although the row before had a nation.
        {"<td width=\"4%\" class=\"Contenido\">2</td>",
         "<td width=\"30%\" class=\"ContenidoName\">Bea Two</td>",
         "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">8</div></td>",
         "<td class=\"Contenido\">&nbsp;</td>",
         "<td width=\"8%\" class=\"Contenido\">2003-07-15 12:30:00</td>",
         "<td width=\"20%\" colspan=3 class=\"Comentari\">Minimum distance set to 5.0 km</td>",
         "<td width=\"4%\"class=\"Contenido\">3.0</td>",
         "<td width=\"4%\" class=\"Contenido\">25.1</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\"><strong>523.4</strong></td>"},
        // 523.2 rounds to 523 as 523.4 does: the same position.
        {"<td width=\"4%\" class=\"Contenido\">2</td>",
         "<td width=\"30%\" class=\"ContenidoName\">Cai Three</td>",
         "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">9</div></td>",
         "<td class=\"Contenido\"><div align=\"center\">ES</div></td>",
         "<td width=\"8%\" class=\"Contenido\">2003-07-15 12:30:00</td>",
         "<td width=\"20%\" colspan=3 class=\"Contenido\">&nbsp;</td>",
         "<td width=\"4%\" class=\"Contenido\">42.4</td>",
         "<td width=\"4%\" class=\"Contenido\">300.2</td>",
         "<td width=\"5%\" class=\"Contenido\">1.5</td>",
         "<td width=\"5%\" class=\"Contenido\">2.5</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\"><strong>523.2</strong></td>"},
        // After two pilots on 2, the next score takes position 4.
        {"<td width=\"4%\" class=\"Contenido\">4</td>",
         "<td width=\"30%\" class=\"ContenidoName\">Dan Four</td>",
         "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">10</div></td>",
         "<td class=\"Contenido\">&nbsp;</td>", "<td class=\"Contenido\">&nbsp;</td>",
         "<td width=\"20%\" colspan=3 class=\"Contenido\">ABS</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\"><strong>0</strong></td>"},
        {"<td width=\"4%\" class=\"Contenido\">4</td>",
         "<td width=\"30%\" class=\"ContenidoName\">Eve Five</td>",
         "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">11</div></td>",
         "<td class=\"Contenido\"><div align=\"center\">FR</div></td>",
         "<td class=\"Contenido\">&nbsp;</td>",
         "<td width=\"20%\" colspan=3 class=\"Contenido\">DNF</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"5%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\">0.0</td>",
         "<td width=\"4%\" class=\"Contenido\"><strong>0</strong></td>"},
    };
    // Rows splits the fragment into rows of cells; the size check prints the whole fragment when
    // the row count is off.
    std::vector<std::vector<std::string>> got = Rows(page);
    ASSERT_EQ(got.size(), want.size()) << page;
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(got[r], want[r]) << "row " << r + 1;
    // The fragment ends by closing the results table, even though the caller opened it.
    EXPECT_EQ(Lines(page).back(), "</table>");
}

// With the leading column off, a row has 14 cells instead of 15. The cell that Ana's 30.57 leading
// points would give, 30.6, is the one missing.
TEST_F(ResultRowsTest, WithoutLeadingColumnTheRowHasNoLeadingCell) {
    Sql(kPlaces);
    Sql(kTaskOneResults);
    std::vector<std::vector<std::string>> rows =
        Rows(WriteRows("((tblResult.tasPk)=1)", 1, 5, false));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].size(), 14u);
    EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(),
                         "<td width=\"5%\" class=\"Contenido\">30.6</td>"),
              0);
    // The header writer follows the same flag: no P Lead. heading without the column, and with it
    // the heading sits on the fourteenth line.
    DString header("");
    THTMLSystem::ResultsTableHeader(header, false);
    EXPECT_EQ(Count(header.Text(), "P Lead."), 0u);
    header = "";
    THTMLSystem::ResultsTableHeader(header, true);
    EXPECT_EQ(Lines(header.Text())[13], "<th width=\"6%\" class=\"Cabezera\">P Lead.</th>");
}

// Only tracked pilots that have a row get a link. Pilot 42 has no result and changes nothing, and
// each link points to the anchor named after the pilot's pilPk.
TEST_F(ResultRowsTest, ThePilotsWhoseFlightsTheMapDrawsLinkToThem) {
    Sql(kPlaces);
    Sql(kTaskOneResults);
    tracked = {1, 5, 42};  // Ana, Eve, and a pilot without a row here
    std::vector<std::vector<std::string>> rows = Rows(WriteRows("((tblResult.tasPk)=1)", 1, 5));
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row[1]);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "<td width=\"30%\" class=\"ContenidoName\"><a href=\"#track-1\">Ana "
                         "&lt;Ace&gt; &amp; Co</a></td>",
                         "<td width=\"30%\" class=\"ContenidoName\">Bea Two</td>",
                         "<td width=\"30%\" class=\"ContenidoName\">Cai Three</td>",
                         "<td width=\"30%\" class=\"ContenidoName\">Dan Four</td>",
                         "<td width=\"30%\" class=\"ContenidoName\"><a href=\"#track-5\">Eve "
                         "Five</a></td>"}));
}

TEST_F(ResultRowsTest, AtOrAboveTheMinimumDistanceNoNote) {
    Sql(kPlaces);
    Sql(kTaskOneResults);
    // With a minimum of 3 km, Bea's 3.0 km is not below it: her flown distance shows.
    std::vector<std::vector<std::string>> rows =
        Rows(WriteRows("((tblResult.tasPk)=1)", 1, 5, true, 3.0));
    ASSERT_GE(rows.size(), 2u);
    // At or above the minimum, the colspan cell is blank as for any pilot without a note, and the
    // flown distance (resDistance 5) is shown instead of the real 3.
    EXPECT_EQ(rows[1][5], "<td width=\"20%\" colspan=3 class=\"Contenido\">&nbsp;</td>");
    EXPECT_EQ(rows[1][6], "<td width=\"4%\" class=\"Contenido\">5.0</td>");
}

// Results of task 1 stay in the database, but without its task row the writer emits nothing except
// the closing tag with its CRLF.
TEST_F(ResultRowsTest, ATaskWithoutItsTaskRowGetsNoRows) {
    Sql(kPlaces);
    Sql(kTaskOneResults);
    Sql("DELETE FROM tblTask WHERE tasPk = 1");
    std::string page = WriteRows("((tblResult.tasPk)=1)", 1, 5);
    EXPECT_TRUE(Rows(page).empty());
    EXPECT_EQ(page, "</table>\r\n");
}

TEST_F(ResultRowsTest, PlacesComeFromScoresRoundedToTheNearestIntegerHalvesToEven) {
    Sql(kPlaces);
    Sql("INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, oriPk, gliPk)"
        " VALUES (1, 'A', 'L', 1, 1, 1), (2, 'B', 'L', 2, 1, 1), (3, 'C', 'L', 3, 1, 1),"
        " (4, 'D', 'L', 4, 1, 1), (5, 'E', 'L', 5, 1, 1);"
        "INSERT INTO tblResult (pilPk, tasPk, resStatus, resDistance, resDistanceReal, resScore)"
        " VALUES (1, 1, 'LO', 10, 10, 524.6), (2, 1, 'LO', 10, 10, 524.5),"
        " (3, 1, 'LO', 10, 10, 524.4), (4, 1, 'LO', 10, 10, 523.5), (5, 1, 'LO', 10, 10, 522.6);");
    // 525, 524, 524, 524, 523: truncating would give 1, 1, 1, 4, 5 and
    // rounding halves up 1, 1, 3, 3, 5.
    std::vector<std::string> places;
    // The first cell of each row is the position; ties share a position and the next distinct
    // score skips the places taken.
    for (const auto& row : Rows(WriteRows("((tblResult.tasPk)=1)", 1, 5))) places.push_back(row[0]);
    const std::string cell = "<td width=\"4%\" class=\"Contenido\">";
    EXPECT_EQ(places, (std::vector<std::string>{cell + "1</td>", cell + "2</td>", cell + "2</td>",
                                                cell + "2</td>", cell + "5</td>"}));
}

// One pagination scenario: turnpoints on the page, pilots with a result, and the rows expected on
// each page in order.
struct PagingCase {
    int turnpoints;
    int pilots;
    std::vector<int> rows_per_page;  // result rows on each page, an empty last page as 0
};

// Lets googletest print the three fields when a parameterised case fails.
void PrintTo(const PagingCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.turnpoints, c.pilots, c.rows_per_page);
}

// Reuses the row-writing fixture so each case only sets its turnpoint count and pilot count.
class PagingTest : public ResultRowsTest, public testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, BreaksAfterTheDesignedNumberOfRows) {
    const PagingCase& c = GetParam();
    Sql(kPlaces);
    // A recursive CTE numbers pilots 1 to c.pilots. Each pilot scores 1000 - pilPk, so no two
    // scores tie and rows come out in pilPk order.
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(c.pilots) +
        ") INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, oriPk, gliPk)"
        " SELECT i, 'P' || i, 'L', i, 1, 1 FROM n;"
        "INSERT INTO tblResult (pilPk, tasPk, resStatus, resDistance, resDistanceReal, resScore)"
        " SELECT pilPk, 1, 'LO', 10, 10, 1000 - pilPk FROM tblPilot;");
    // Filled from pages.page so it can be compared with the number of pages counted in the text.
    int last_page = 0;
    // Headings and the turnpoint table take 4 lines besides the turnpoints.
    std::string page = WriteRows("((tblResult.tasPk)=1)", 1, 4 + c.turnpoints, true, 5, &last_page);
    // Starts with one counter for page 1; each page marker opens the counter of the next page.
    std::vector<int> got(1, 0);
    for (const std::string& line : Lines(page)) {
        // A name cell opens every result row, so counting them counts rows on the current page.
        if (line.rfind("<td width=\"30%\" class=\"ContenidoName\">", 0) == 0) ++got.back();
        if (line.rfind("    <p>Page ", 0) == 0) {
            // Markers number the pages consecutively from 2, the first page having none.
            EXPECT_EQ(line, "    <p>Page " + std::to_string(got.size() + 1) + "</p>");
            got.push_back(0);
        }
    }
    EXPECT_EQ(got, c.rows_per_page);
    // The reported last page equals the pages counted, including a trailing page with no rows.
    EXPECT_EQ(last_page, static_cast<int>(got.size()));
    // Every break closes the table and opens a new one with its header.
    EXPECT_EQ(Count(page, "</table>\r\n<p CLASS=page align=center> </p>\r\n"),
              static_cast<size_t>(last_page - 1));
    EXPECT_EQ(Count(page, "<th width=\"4%\" class=\"Cabezera\">Pos.</th>"),
              static_cast<size_t>(last_page - 1));
}

// With 3 turnpoints the page starts at 7 lines and holds 7 rows: 7 + 25 + 8 = 40. With 32 pilots,
// 7 + 25 fill two pages exactly and the break after the last row leaves page 3 empty. At 16 lines
// (12 turnpoints) the first page still holds 1 row. With no turnpoints, 9 rows fit and a tenth
// fills the page, opening an empty one.
INSTANTIATE_TEST_SUITE_P(Turnpoints, PagingTest,
                         testing::Values(PagingCase{3, 40, {7, 25, 8}},
                                         PagingCase{3, 32, {7, 25, 0}},
                                         PagingCase{12, 30, {1, 25, 4}}, PagingCase{0, 9, {9}},
                                         PagingCase{0, 10, {10, 0}}));

}  // namespace

namespace {

using report_testing::Count;
using report_testing::Lines;
using report_testing::Rows;

// Whole task reports of the demo competition, rescored by the scoring run.
class TaskReportTest : public report_testing::DemoReportTest {
protected:
    // The per-task filter: Item is the task key, and Text and Date are printed as the second
    // heading and the subheading under the task name.
    TFiltre Task(int key) {
        TFiltre entry;
        entry.Name = "per task";
        entry.Text = ("Task " + std::to_string(key)).c_str();
        entry.Item = key;
        entry.Date = "2003-07-12";
        return entry;
    }

    // A nation filter: Key is the nation's natPk and Code the code shown in captions.
    TFiltre Nation(int key, const char* code) {
        TFiltre entry;
        entry.Name = "Nation";
        entry.Code = code;
        entry.Key = key;
        return entry;
    }

    // Runs the job for a request; the page is read into page_.
    bool Run(TDatosPrintTask& request) {
        // Each run points the job at the fixture's database and, unless a test chose another file,
        // at page_path_. The task name holds angle brackets so that escaping of the heading is
        // checked.
        request.DatabasePath = path_.c_str();
        if (request.ReportFile == nullptr) request.ReportFile = page_path_.c_str();
        request.TaskName = "Task heading <1>";
        request.TaskCount = 5;
        // The job returns false with message_ filled when it fails. The page is read only if the
        // file exists, so page_ is empty when nothing was written.
        bool ok = TaskReportJob(&request, message_, nullptr);
        page_ = std::filesystem::exists(page_path_) ? ReadFile(page_path_) : "";
        return ok;
    }

    // The report file lives in the test's own directory, so runs do not see each other's pages.
    std::string page_path_ = dir_.File("Arxiu7.htm");
    std::string page_;
    DString message_ = "";
};

TEST_F(TaskReportTest, PageOfATaskAfterItsRescoring) {
    // A last name with markup characters and quotes must come out escaped exactly once, with no
    // raw copy on the page.
    Sql("UPDATE tblPilot SET pilLastName = 'M<b>& \"x\"' WHERE pilPk = 1");
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(1));
    ASSERT_TRUE(Run(request)) << message_.Text();
    ExpectIntact();
    // The page read from disk must equal ReportText(), and the stylesheet file must be written
    // next to it.
    EXPECT_EQ(page_, std::string(ReportText().Text()));
    EXPECT_TRUE(std::filesystem::exists(dir_.File("estils.css")));

    std::vector<std::string> lines = Lines(page_);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[1], "<head>");
    EXPECT_EQ(lines[2], "<meta charset=\"utf-8\">");
    EXPECT_EQ(lines.back(), "</html>");
    // Every line of the page ends in CRLF, so the marker for a missing line ending never appears.
    EXPECT_EQ(Count(page_, "<no CRLF>"), 0u);
    EXPECT_EQ(
        Count(page_, "<H3>Task heading &lt;1&gt;</H3>\r\n<H3> Task 1</H3>\r\n<H4>2003-07-12</H4>"),
        1u);
    // With only the task filter there is no filter caption.
    EXPECT_EQ(Count(page_, "Filtered by"), 0u);
    EXPECT_EQ(Count(page_, "M&lt;b&gt;&amp; &quot;x&quot;"), 1u);
    EXPECT_EQ(Count(page_, "M<b>"), 0u);

    // One row per result of the task, its total as the rescoring stored it,
    // best first.
    std::string totals;
    // Result rows are told from rows of other tables by having at least 10 cells and a name cell
    // second.
    for (const auto& row : Rows(page_)) {
        if (row.size() < 10 || row[1].rfind("<td width=\"30%\"", 0) != 0) continue;
        const std::string& cell = row.back();
        // Adding 8 skips the length of "<strong>" to reach the total's text.
        size_t from = cell.find("<strong>") + 8;
        totals += (totals.empty() ? "" : "|") + cell.substr(from, cell.find("</strong>") - from);
    }
    // The totals, joined with "|", must match the stored scores printed with %g in the report's
    // own order. This shows the page lists the scores the rescoring saved.
    EXPECT_EQ(
        totals,
        Sql("SELECT printf('%g', resScore) FROM tblResult WHERE tasPk = 1 ORDER BY resScore DESC,"
            " resDistanceReal DESC, resStatus ASC"));
    EXPECT_EQ(Count(totals, "|"), 89u);  // the demo's 90 pilots
    // Guards against a rescoring that leaves all zeros, which would make the comparison above
    // trivial.
    EXPECT_NE(Sql("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resScore > 0"), "0");

    // The penalties of this task (the demo has some in other tasks too).
    EXPECT_EQ(Count(page_, "     <H3 class=\"Contenido\">Penalties</H3>"), 1u);
    // The penalties table precedes the statistics; the text between the two headings is searched
    // below.
    size_t penalties = page_.find("Penalties</H3>");
    size_t statistics = page_.find("General Task Statics");
    ASSERT_LT(penalties, statistics);
    // Other tasks must have penalties, so an equal count below shows that only task 1's penalties
    // are listed.
    ASSERT_NE(Sql("SELECT count(*) FROM tblResult WHERE tasPk <> 1 AND "
                  "resPenaltyValueAbsolute <> 0"),
              "0");
    // Each penalty row starts with a CRLF-ended "<tr>" line, and their number must equal task 1's
    // penalised results.
    EXPECT_EQ(
        std::to_string(Count(page_.substr(penalties, statistics - penalties), "\n<tr>\r\n")),
        Sql("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resPenaltyValueAbsolute <> 0"));
    // The results table has a column of the points each penalty took.
    EXPECT_EQ(Count(page_,
                    "<th width=\"4%\" class=\"Cabezera\">Pen.</th>\r\n"
                    "<th width=\"4%\" class=\"Cabezera\">Total</th>"),
              Count(page_, "<th width=\"4%\" class=\"Cabezera\">Total</th>"));
    // A 10-point penalty is shown as -10 in the cell just before the bold total, once per such
    // result.
    EXPECT_EQ(
        std::to_string(Count(page_,
                             "<td width=\"4%\" class=\"Contenido\">-10</td>\r\n"
                             "<td width=\"4%\" class=\"Contenido\"><strong>")),
        Sql("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resPenaltyValueAbsolute = 10"));
    // The statistics count all 90 results of the task.
    EXPECT_EQ(
        Count(page_,
              "<td>Total:</td>\r\n   <td align=\"center\"><span class=\"Con_statics\">90</td>"),
        1u);
}

// A page-break scenario over the demo's 90 pilots: a case name, the turnpoint count, and the rows
// already written at each page marker.
struct PageBreakCase {
    const char* name;
    int turnpoints;
    std::vector<int> rows_before_break;  // result rows above each page-break block
};

// Names each instance by its case name, as testing_support::CaseName is also given for the suite.
void PrintTo(const PageBreakCase& c, std::ostream* os) { *os << c.name; }

class TaskPageBreakTest : public TaskReportTest,
                          public testing::WithParamInterface<PageBreakCase> {};

// The demo's 90 pilots on a page whose task has a known number of
// turnpoints: the first page holds 10 - t rows (at least one), every later
// page 25, and the statistics open a page of their own after the last row.
TEST_P(TaskPageBreakTest, EachPageStartsWithTheRowAfterThePageBefore) {
    // Replaces task 1's turnpoints with exactly t rows, numbered 1 to t and 10 km apart, so the
    // first page's space depends on t alone.
    Sql("DELETE FROM tblTaskTurnpoint WHERE tasPk = 1;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(GetParam().turnpoints) +
        ") INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpNrText, ttpDistanceTotal)"
        " SELECT 1, 1, i, 'TP' || i, 10 * i FROM n WHERE i <= " +
        std::to_string(GetParam().turnpoints));
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(1));
    ASSERT_TRUE(Run(request)) << message_.Text();
    std::vector<int> rows_before_break;
    int rows = 0;
    // Records the running row count at each page marker, so each entry is the total of rows above
    // that break.
    for (const std::string& line : Lines(page_)) {
        if (line.rfind("<td width=\"30%\" class=\"ContenidoName\">", 0) == 0) ++rows;
        if (line.rfind("    <p>Page ", 0) == 0) {
            EXPECT_EQ(line, "    <p>Page " + std::to_string(rows_before_break.size() + 2) + "</p>");
            rows_before_break.push_back(rows);
        }
    }
    EXPECT_EQ(rows_before_break, GetParam().rows_before_break);
}

// With 3 turnpoints: 7 rows, then 25 per page (32, 57, 82), and a last break at 90 before the
// statistics. With 9 or 12, 10 - t drops to 1 or below, so the first page holds 1 row. With none
// it holds 10.
INSTANTIATE_TEST_SUITE_P(Turnpoints, TaskPageBreakTest,
                         testing::Values(PageBreakCase{"Three", 3, {7, 32, 57, 82, 90}},
                                         PageBreakCase{"Nine", 9, {1, 26, 51, 76, 90}},
                                         PageBreakCase{"Twelve", 12, {1, 26, 51, 76, 90}},
                                         PageBreakCase{"None", 0, {10, 35, 60, 85, 90}}),
                         testing_support::CaseName());

// With every penalty set to zero there is neither a penalties table nor a Pen. column, while the
// statistics still appear once.
TEST_F(TaskReportTest, NoPenaltyAnywhereNoPenaltiesTable) {
    Sql("UPDATE tblResult SET resPenaltyValueAbsolute = 0");
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(2));
    ASSERT_TRUE(Run(request)) << message_.Text();
    EXPECT_EQ(Count(page_, "Penalties"), 0u);
    EXPECT_EQ(Count(page_, "Pen."), 0u);
    EXPECT_EQ(Count(page_, "General Task Statics"), 1u);
}

// A penalty in percent shows the points it came to and the percent; its
// reason is the result's comment. The pilot's total is his points less it.
TEST_F(TaskReportTest, PercentPenaltyShowsItsPointsAndItsReason) {
    // Clears every penalty, then gives the first goal pilot of task 1 a type 2 penalty of 50 with
    // a comment. The points it costs are left for the rescoring to store.
    Sql("UPDATE tblResult SET resPenaltyType = 0, resPenaltyValue = 0, "
        "resPenaltyValueAbsolute = 0;"
        "UPDATE tblResult SET resPenaltyType = 2, resPenaltyValue = 50, resComment = "
        "'Flew through the cloud' WHERE tasPk = 1 AND pilPk = (SELECT pilPk FROM tblResult "
        "WHERE tasPk = 1 AND resStatus = 'GOAL' ORDER BY pilPk LIMIT 1)");
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(1));
    ASSERT_TRUE(Run(request)) << message_.Text();
    // The penalty's points are read back after the run, as the rescoring stored them; zero would
    // make the checks below meaningless.
    std::string points =
        Sql("SELECT resPenaltyValueAbsolute FROM tblResult WHERE tasPk = 1 AND resPenaltyType = 2");
    ASSERT_NE(points, "0");
    // The penalty row shows the points followed by the percent in brackets, then the comment as
    // the reason.
    EXPECT_NE(page_.find("<td class=\"Contenido\">" + points +
                         " (50%)</td>\r\n<td class=\"Contenido\">Flew through the cloud</td>"),
              std::string::npos)
        << page_.substr(page_.find("Penalties</H3>"));
    // In the results row, the points show with a minus sign just before a bold total equal to the
    // stored score.
    EXPECT_NE(page_.find("<td width=\"4%\" class=\"Contenido\">-" + points +
                         "</td>\r\n<td width=\"4%\" class=\"Contenido\"><strong>" +
                         Sql("SELECT printf('%g', resScore) FROM tblResult WHERE tasPk = 1 AND "
                             "resPenaltyType = 2") +
                         "</strong>"),
              std::string::npos);
    // The percent appears only in the penalties table, not in the results row.
    EXPECT_EQ(Count(page_, "(50%)"), 1u);
}

// Whether the rescore covers every pilot, and the filter caption expected for that choice.
struct ScoreOverCase {
    bool score_all;
    const char* caption;
};

// Prints both fields when a parameterised case fails.
void PrintTo(const ScoreOverCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.score_all, c.caption);
}

class FilteredTaskReportTest : public TaskReportTest,
                               public testing::WithParamInterface<ScoreOverCase> {};

TEST_P(FilteredTaskReportTest, ListsTheFilteredPilotsScoredOverAllOrThemAlone) {
    // Marks every score of the task so that the rows the run rescored show.
    Sql("UPDATE tblResult SET resScore = 7777 WHERE tasPk = 1");
    // The nation's key is looked up by its three-letter code, so the test does not rely on the
    // demo's numbering.
    std::string nation = Sql("SELECT natPk FROM tblNation WHERE natCode3 = 'ITA'");
    // ScoreAllPilots decides whether the job rescores every pilot of the task or only those
    // passing the filters.
    ScoreAllPilots = GetParam().score_all;
    TDatosPrintTask request;
    request.Filters.AddCopy(Nation(std::stoi(nation), "ITA"));
    request.Filters.AddCopy(Task(1));
    // The nation filter applies to pilots only when NoPilotFilter is false.
    request.NoPilotFilter = false;
    // Snapshot of the stored scores, compared after the run when only the filtered pilots are
    // scored.
    const std::string before = Scores();
    ASSERT_TRUE(Run(request)) << message_.Text();
    // The caption names the filter and the scoring choice.
    EXPECT_EQ(Count(page_, std::string("<H4> Filtered by: ") + GetParam().caption + "</H4>"), 1u);

    const std::string of_nation =
        " FROM tblResult r JOIN tblPilot p USING (pilPk) JOIN tblOrigin o USING (oriPk)"
        " WHERE r.tasPk = 1 AND o.natPk = " +
        nation;
    // Scoring all pilots writes back to the file, so no 7777 mark survives. Scoring the filtered
    // pilots alone leaves the file as it was.
    if (GetParam().score_all) {
        // Every pilot of the task was scored: the file keeps the scores.
        EXPECT_EQ(Sql("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resScore = 7777"), "0");
    } else {
        // The scores of the nation alone stand on the page, not in the file.
        EXPECT_EQ(Scores(), before);
    }
    // Only the nation's pilots are listed, with their rescored points.
    size_t listed = 0;
    // Every listed row must carry the nation's code and a total other than the 7777 mark, so it
    // was rescored.
    for (const auto& row : Rows(page_)) {
        if (row.size() > 10 && row[1].rfind("<td width=\"30%\"", 0) == 0) {
            ++listed;
            EXPECT_EQ(row[3], "<td class=\"Contenido\"><div align=\"center\">IT</div></td>");
            EXPECT_NE(row.back(),
                      "<td width=\"4%\" class=\"Contenido\"><strong>7777</strong></td>");
        }
    }
    // The number of listed rows equals task 1's results of pilots from that nation.
    EXPECT_EQ(std::to_string(listed), Sql("SELECT count(*)" + of_nation));
}

// The two captions differ only in "all pilots" against "filtered pilots".
INSTANTIATE_TEST_SUITE_P(ScoreOver, FilteredTaskReportTest,
                         testing::Values(ScoreOverCase{true, "Nation and Scored for all pilots"},
                                         ScoreOverCase{false,
                                                       "Nation and Scored for filtered pilots"}));

TEST_F(TaskReportTest, FilteredGapRescoringScoresTheFilteredPilotsAlone) {
    // Marks task 1's scores with 7777 so that any total not rescored would show the mark.
    Sql("UPDATE tblResult SET resScore = 7777 WHERE tasPk = 1");
    ScoreAllPilots = false;
    TDatosPrintTask request;
    // A filter with only a name and a text: pilots of sex Female.
    TFiltre women;
    women.Name = "Sex";
    women.Text = "Female";
    request.Filters.AddCopy(women);
    request.Filters.AddCopy(Task(1));
    request.NoPilotFilter = false;
    request.RescoreMode = 2;
    const std::string before = Scores();
    ASSERT_TRUE(Run(request)) << message_.Text();
    // The women's scores stand on the page, whole as a scoring run gives
    // them; the file keeps every score it had.
    ASSERT_NE(Sql("SELECT count(*) FROM tblPilot WHERE pilSex = 0"), "0");
    EXPECT_EQ(Scores(), before);
    size_t listed = 0;
    for (const auto& row : Rows(page_)) {
        if (row.size() < 10 || row[1].rfind("<td width=\"30%\"", 0) != 0) continue;
        ++listed;
        const std::string& total = row.back();
        EXPECT_EQ(total.find("7777"), std::string::npos) << total;
        // Totals carry no decimal point, so whole numbers are shown.
        EXPECT_EQ(total.find('.'), std::string::npos) << total;
    }
    EXPECT_NE(listed, 0u);
    // The caption has two spaces before the filter name.
    EXPECT_EQ(Count(page_, "<H4> Filtered by:  Sex and Scored for filtered pilots</H4>"), 1u);
    EXPECT_EQ(Count(page_, "General Task Statics"), 1u);
    ExpectIntact();
}

TEST_F(TaskReportTest, TeamsReplaceTheResultRows) {
    // Gives each pilot a different competition score, 100 + pilPk, so the team table has distinct
    // values.
    Sql("UPDATE tblPilot SET pilCompetitionScore = 100 + pilPk");
    TDatosPrintTask request;
    TFiltre build;
    build.Name = "Build by";
    build.Text = "Nation";
    build.Code = "natPk";
    // The Build by filter groups pilots into teams by nation; its Code is the column to group on.
    request.Filters.AddCopy(build);
    request.Filters.AddCopy(Task(1));
    ASSERT_TRUE(Run(request)) << message_.Text();
    // The team table replaces the result rows: Team and Task 1 headings, group rows, and no Name
    // column, while the statistics still follow once.
    EXPECT_EQ(Count(page_, "<td align=\"center\" class=\"Cabezera\">Team</td>"), 1u);
    EXPECT_EQ(Count(page_, "<td align=\"center\" class=\"Cabezera\">Task 1</td>"), 1u);
    EXPECT_EQ(Count(page_, "<th width=\"30%\" class=\"Cabezera\">Name</th>"), 0u);
    EXPECT_GT(Count(page_, "<th><span class=\"Grup\">"), 0u);
    EXPECT_EQ(Count(page_, "General Task Statics"), 1u);
}

// Every column of every row of a table, reals to 15 significant digits: the
// SQLite ODBC driver hands a bound real to SQLite as text of about 16 digits,
// so an unrounded real written over ODBC may differ in its last bit.
std::string WholeTable(const std::string& path, const char* table) {
    // Each row becomes one line of columns ending in "|". NULLs are written as NULL, and ORDER BY
    // 1 makes two files comparable row for row.
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        // A failed open still hands back a handle, which must be closed.
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Forty characters are enough for any %.15g double, sign and exponent included.
                char real[40];
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_NULL:
                        out += "NULL";
                        break;
                    case SQLITE_FLOAT:
                        std::snprintf(real, sizeof real, "%.15g", sqlite3_column_double(stmt, c));
                        out += real;
                        break;
                    default:
                        // Integers, text and blobs all come through the text form of the column.
                        out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                }
                out += "|";
            }
            out += "\n";
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    // Finalizing a null statement is harmless, so this runs whether or not preparing succeeded.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// The second connection method end to end: a scoring run and a task report
// over ODBC leave the same file and write the same page as over the SQLite
// library.
TEST_F(TaskReportTest, OverOdbcTheSameFileAndTheSamePage) {
    // Marks every score and place so the checks after the loop can tell that both runs rewrote
    // them.
    Sql("UPDATE tblResult SET resScore = 7777, resPlaceES = 77");
    const std::string odbc_file = dir_.File("odbc.mdb");
    // The ODBC run works on a copy of the same file, so the two runs start from identical data.
    std::filesystem::copy_file(path_, odbc_file);
    const std::string sqlite_file = path_;
    std::string pages[2];
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        // connectionMethod selects the connection: 0 opens the file with the SQLite library, 1
        // over ODBC.
        connectionMethod = method;
        path_ = method == 0 ? sqlite_file : odbc_file;
        Calcul_formula(path_.c_str(), 1, 2);
        TDatosPrintTask request;
        request.Filters.AddCopy(Task(1));
        bool ok = Run(request);
        // The job must leave the method as it was set, not switch to the other one.
        EXPECT_EQ(connectionMethod, method);
        ASSERT_TRUE(ok) << message_.Text();
        pages[method] = page_;
        // Closing the module's database lets the next method open its own connection instead of
        // reusing this one.
        ModuleDatabase().Close();
    }
    // Restores the method and the fixture's path so later tests and the checks below use the
    // SQLite file.
    connectionMethod = -1;
    path_ = sqlite_file;
    EXPECT_EQ(WholeTable(odbc_file, "tblResult"), WholeTable(sqlite_file, "tblResult"));
    EXPECT_EQ(WholeTable(odbc_file, "tblPilot"), WholeTable(sqlite_file, "tblPilot"));
    // No 7777 mark is left in tasks 1 and 2 of the SQLite file.
    EXPECT_EQ(Sql("SELECT count(*) FROM tblResult WHERE tasPk <= 2 AND resScore = 7777"), "0");
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_FALSE(pages[0].empty());
}

// Set by the recording printer, so the test can tell whether the page reached the printer and
// which path it got.
bool g_printer_called = false;
std::string g_printed;

// Stands in for the printer: records that it was called and the path it got, and reports success.
bool RecordPrinted(const DString& path) {
    g_printer_called = true;
    g_printed = path.Text();
    return true;
}

TEST_F(TaskReportTest, PrintModeHandsTheWrittenPageToThePrinter) {
    // With preview off, the job hands the written page to the printer installed here.
    PreviewMode = false;
    TReportPrinter before = SetReportPrinter(&RecordPrinted);
    g_printed.clear();
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(3));
    bool ok = Run(request);
    // The previous printer and preview mode are restored before any assertion, so a failure cannot
    // leave them set for later tests.
    SetReportPrinter(before);
    PreviewMode = true;
    ASSERT_TRUE(ok) << message_.Text();
    EXPECT_EQ(g_printed, page_path_);
    EXPECT_FALSE(page_.empty());
}

TEST_F(TaskReportTest, APageThatCannotBeWrittenLeavesTheScoresAsTheyWere) {
    std::string before = Scores();
    // A directory that does not exist, so the page cannot be created.
    std::string missing = dir_.File("no/such/dir/Arxiu1.htm");
    TDatosPrintTask request;
    request.ReportFile = missing.c_str();
    request.Filters.AddCopy(Task(1));
    EXPECT_FALSE(Run(request));
    // The message is the write failure followed by the path.
    EXPECT_EQ(std::string(message_.Text()), "No se pudo escribir en " + missing);
    EXPECT_EQ(Scores(), before);
    ExpectIntact();
    // A failed write leaves scores untouched and the module's database closed.
    EXPECT_FALSE(ModuleDatabase().IsOpen());
}

TEST_F(TaskReportTest, AFileThatCannotBeOpenedFailsTheJobWithTheOpensMessage) {
    std::string missing = dir_.File("missing.mdb");
    TDatosPrintTask request;
    request.Filters.AddCopy(Task(1));
    // A database path that does not exist makes the job fail before any page is written, with the
    // open's message in message_.
    request.DatabasePath = missing.c_str();
    request.ReportFile = page_path_.c_str();
    EXPECT_FALSE(TaskReportJob(&request, message_, nullptr));
    EXPECT_FALSE(message_.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(page_path_));
}

TEST_F(TaskReportTest, ARequestWithoutTaskIsRefusedAndChangesNothing) {
    std::string before = Scores();
    TDatosPrintTask request;
    request.Filters.AddCopy(Nation(1, "FRA"));
    // A request with a nation filter but no task makes Run throw. Neither the scores nor the
    // report file are touched.
    EXPECT_THROW(Run(request), Exception);
    EXPECT_EQ(Scores(), before);
    EXPECT_FALSE(std::filesystem::exists(page_path_));
}

}  // namespace
