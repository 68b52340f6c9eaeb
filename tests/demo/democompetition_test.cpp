// The demo competition.
#include "demo/democompetition.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/module.h"
#include "base/exception.h"
#include "course/optimiser.h"
#include "db/coursestore.h"
#include "db/database.h"
#include "db/db_support.h"
#include "support/support.h"

namespace {

using db_testing::Sql;

// Runs the command through the shell with stderr merged into stdout and returns everything
// printed; status is set from pclose only if the pipe opened, so callers start it at -1.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo looks for its template under VENTALO_HOME at Data/Templates/Template.mdb, so
        // the built template is copied there for each test.
        std::filesystem::create_directories(home_.Path() / "Data/Templates");
        std::filesystem::copy_file(db_testing::BuiltTemplate(),
                                   home_.Path() / "Data/Templates/Template.mdb");
    }

    testing_support::TempDir home_;
    // Declared after home_, so the directory exists before the environment variable points at it.
    testing_support::ScopedEnv env_{"VENTALO_HOME", home_.Path().string()};
    db_testing::MethodReset method_reset_;
};

TEST_F(Demo, DefaultCompetitionHasEverythingTheReportsShow) {
    std::string path = home_.File("demo.mdb");
    TDemoSummary summary = WriteDemoCompetition(path.c_str(), TDemoOptions());
    EXPECT_EQ(summary.pilots, 90);
    EXPECT_EQ(summary.nations, 12);
    EXPECT_EQ(summary.tasks, 5);
    // The 450 results are one for each of the 90 pilots in each of the 5 tasks.
    EXPECT_EQ(summary.results, 450);
    db_testing::ExpectIntact(path);
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblPilot"), "90");
    // Counts distinct nations across the pilots' origins.
    EXPECT_EQ(Sql(path, "SELECT count(DISTINCT natPk) FROM tblPilot JOIN tblOrigin USING (oriPk)"),
              "12");
    EXPECT_EQ(Sql(path, "SELECT DISTINCT resStatus FROM tblResult ORDER BY 1"),
              "ABS|DF|DNF|GOAL|LO|NYP");
    // The five default tasks cover all four task types, with RACE used twice.
    EXPECT_EQ(Sql(path, "SELECT group_concat(tasTaskType) FROM tblTask ORDER BY tasPk"),
              "RACE,ELAPSED,SPEEDRUN,FREE,RACE");
    // Some pilots in goal arrive after the end-of-speed-section close time.
    EXPECT_NE(Sql(path,
                  "SELECT count(*) FROM tblResult r JOIN tblTask t USING (tasPk) WHERE "
                  "t.tasESClose > 0 AND r.resStatus = 'GOAL' AND r.resESTime > t.tasESClose"),
              "0");
    // Exactly one task sets a speed-section close time.
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblTask WHERE tasESClose > 0"), "1");
    // Every pilot has a value of each of the three attributes of the competition.
    EXPECT_EQ(Sql(path, "SELECT attPk1 || attPk2 || attPk3 FROM tblCompetition"), "123");
    EXPECT_EQ(Sql(path,
                  "SELECT count(*) FROM tblPilot p JOIN tblAttributeValue a1 ON "
                  "a1.avaPk = p.avaPk1 AND a1.attPk = 1 JOIN tblAttributeValue a2 ON "
                  "a2.avaPk = p.avaPk2 AND a2.attPk = 2 JOIN tblAttributeValue a3 ON "
                  "a3.avaPk = p.avaPk3 AND a3.attPk = 3"),
              "90");
    // The GLOB matches any character outside printable ASCII space to tilde, so some last names
    // carry non-ASCII letters.
    EXPECT_NE(Sql(path, "SELECT count(*) FROM tblPilot WHERE pilLastName GLOB '*[^ -~]*'"), "0");
    EXPECT_NE(Sql(path, "SELECT count(*) FROM tblResult WHERE resPenaltyValueAbsolute > 0"), "0");
    EXPECT_NE(Sql(path, "SELECT count(*) FROM tblResult WHERE resLeadingCoeff > 0"), "0");
    EXPECT_EQ(Sql(path, "SELECT forParameter FROM tblFormulaCompetition WHERE forPk = 1"),
              "10;70;30;2.5;1;2002;1");
    EXPECT_EQ(Sql(path, "SELECT comFormulaID FROM tblCompetition"), "1");
    EXPECT_NE(Sql(path, "SELECT count(*) FROM tblFormulaTask"), "0");
    // Leg distances add up to the task distance.
    EXPECT_EQ(Sql(path,
                  "SELECT count(*) FROM tblTask t WHERE abs(t.tasDistance - (SELECT "
                  "max(ttpDistanceTotal) FROM tblTaskTurnpoint x WHERE x.tasPk = t.tasPk)) "
                  "> 0.05"),
              "0");
    // The report view gives one row for each result.
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM rptPilotCompetitionResultPerTask"), "450");
}

TEST_F(Demo, SameOptionsGiveTheSameCompetition) {
    // Two statements; Sql returns their outputs together, so one string compares pilots and
    // results at once.
    const char* dump =
        "SELECT group_concat(pilFirstName || pilLastName || avaPk1 || gliPk) FROM tblPilot;"
        "SELECT group_concat(resStatus || resDistance || resSSTime || resESTime || "
        "ifnull(resLeadingCoeff, '')) FROM tblResult";
    std::string a = home_.File("a.mdb"), b = home_.File("b.mdb"), c = home_.File("c.mdb");
    WriteDemoCompetition(a.c_str(), TDemoOptions());
    WriteDemoCompetition(b.c_str(), TDemoOptions());
    TDemoOptions other;
    other.seed = 7;
    WriteDemoCompetition(c.c_str(), other);
    EXPECT_EQ(Sql(a, dump), Sql(b, dump));
    // A different seed must change the output, so the generation follows the seed.
    EXPECT_NE(Sql(a, dump), Sql(c, dump));
}

// Every task has a real course: coordinates, radii and roles, its stored
// distances those of the optimised route (to the metre), and the pilots who
// landed out lie on that route as far along it as their distance says.
TEST_F(Demo, TasksHaveRealCoursesAndPilotsLandOnThem) {
    std::string path = home_.File("demo.mdb");
    WriteDemoCompetition(path.c_str(), TDemoOptions());
    auto db = OpenSqliteBackend(path.c_str());
    // UTC offset in minutes.
    EXPECT_EQ(ReadUtcOffset(*db), 120);
    for (int key = 1; key <= 5; ++key) {
        SCOPED_TRACE("task " + std::to_string(key));
        TStoredTask task = ReadStoredTask(*db, key);
        const course::Course& c = task.course;
        ASSERT_EQ(course::CourseFault(c), "");
        EXPECT_EQ(c.turnpoints.front().role, course::Role::Takeoff);
        course::Route route = course::OptimisedRoute(c);
        EXPECT_GE(route.distance, 40000);
        EXPECT_LE(route.distance, 120000);
        // tasDistance is in km and matched to 0.0005 km, half a metre, of the optimised route.
        EXPECT_NEAR(std::stod(Sql(path, "SELECT tasDistance FROM tblTask WHERE tasPk = " +
                                            std::to_string(key))),
                    route.distance / 1000, 0.0005);
        // Each landed-out result comes back as four space-separated numbers, all joined into one
        // string that the stream below reads four at a time.
        std::string landings = Sql(path,
                                   "SELECT group_concat(resDistance || ' ' || "
                                   "resPositionLatitudeDecimal || ' ' || "
                                   "resPositionLongitudeDecimal || ' ' || resTurnpointsReached, "
                                   "' ') FROM tblResult WHERE resStatus = 'LO' AND tasPk = " +
                                       std::to_string(key));
        std::istringstream in(landings);
        double km = 0;
        course::LatLon at;
        int reached = 0, checked = 0;
        while (in >> km >> at.lat >> at.lon >> reached) {
            ASSERT_GE(reached, 1);
            // The rest of the optimised route from the landing is what the
            // pilot had still to fly.
            EXPECT_NEAR(course::RemainingDistance(c, at, static_cast<size_t>(reached)),
                        route.distance - km * 1000, 1.0)
                << km << " km, " << reached << " turnpoints";
            ++checked;
        }
        // More than five landings per task are checked, so the loop cannot pass without checking
        // anything.
        EXPECT_GT(checked, 5);
    }
}

TEST_F(Demo, LargerCompetitionsForBenchmarks) {
    std::string path = home_.File("big.mdb");
    TDemoOptions options;
    options.pilots = 200;
    options.tasks = 12;
    TDemoSummary summary = WriteDemoCompetition(path.c_str(), options);
    // 200 pilots × 12 tasks = 2400 results.
    EXPECT_EQ(summary.results, 2400);
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblResult"), "2400");
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM rptPilotCompetitionResultPerTask"), "2400");
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblTask"), "12");
    db_testing::ExpectIntact(path);
}

// A tracklog named after a pilot's number, as the demo names them, fits
// that pilot only: no CIVL ID repeats or is a pilot's number, also in a
// field whose numbers run past 10000.
TEST_F(Demo, CivlIdsAreNoOtherPilotsNumberOrId) {
    // Run with the default field and with 10000 pilots, where pilot numbers reach the range the
    // IDs use.
    for (int pilots : {TDemoOptions().pilots, 10000}) {
        SCOPED_TRACE(std::to_string(pilots) + " pilots");
        TDemoOptions options;
        options.pilots = pilots;
        options.tasks = 1;
        std::string path = home_.File("civl" + std::to_string(pilots) + ".mdb");
        WriteDemoCompetition(path.c_str(), options);
        EXPECT_EQ(
            Sql(path, "SELECT count(*) FROM tblPilot WHERE pilIDGlobal NOT GLOB 'CIVL [1-9]*'"),
            "0");
        // substr from 6 drops the five characters "CIVL "; the first count is repeated IDs, the
        // second IDs equal to some pilot's number, and both must be 0.
        EXPECT_EQ(Sql(path,
                      "WITH ids AS (SELECT CAST(substr(pilIDGlobal, 6) AS INTEGER) AS id FROM "
                      "tblPilot) SELECT (SELECT count(*) - count(DISTINCT id) FROM ids) || ' ' || "
                      "(SELECT count(*) FROM ids JOIN tblPilot ON id = pilNumber)"),
                  "0 0");
    }
}

TEST_F(Demo, MissingTemplateIsAClearErrorAndLeavesTheTargetAlone) {
    std::filesystem::remove(home_.Path() / "Data/Templates/Template.mdb");
    std::string path = home_.File("keep.mdb");
    testing_support::WriteFile(path, "keep me");
    try {
        // With the template gone the write must throw before the existing target is touched.
        WriteDemoCompetition(path.c_str(), TDemoOptions());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.Message().Text()).find("Template.mdb is missing"),
                  std::string::npos);
    }
    EXPECT_EQ(testing_support::ReadFile(path), "keep me");
}

TEST_F(Demo, OpensInTheModuleOnBothMethods) {
    std::string path = home_.File("demo.mdb");
    WriteDemoCompetition(path.c_str(), TDemoOptions());
    TModuleScope module;
    // The same file must open and return all 90 pilot rows under each of methods 0 and 1.
    for (int method : {0, 1}) {
        db_testing::UseMethod(method);
        TBasedatos_RACE& db = ModuleDatabase();
        DString error;
        ASSERT_TRUE(db.Open(TStringNomFitx(path.c_str()), error)) << error.Text();
        TRecordSet rs;
        bool ok = false;
        db.creadata_query(ok, "SELECT * FROM tblPilot ORDER BY pilPk ASC;", error, &rs);
        ASSERT_TRUE(ok) << error.Text();
        EXPECT_EQ(rs.RecordCount(), 90);
        db.Close();
    }
}

TEST_F(Demo, OpensInTheSqliteShell) {
    std::string path = home_.File("demo.mdb");
    WriteDemoCompetition(path.c_str(), TDemoOptions());
    int status = -1;
    // Runs the sqlite3 shell on the file: the integrity check prints ok, then 90 pilots and 90
    // rows of the competition report, one per pilot.
    std::string out =
        RunCommand("sqlite3 '" + path +
                       "' 'PRAGMA integrity_check; SELECT count(*) FROM tblPilot; SELECT "
                       "count(*) FROM rptPilotCompetitionResult;'",
                   status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ok\n90\n90\n");
}

TEST_F(Demo, CommandRefusesAnExistingFileUnlessForced) {
    std::string tool = std::string(VENTALO_BUILD_DIR) + "/ventalo";
    std::string path = home_.File("cli.mdb");
    testing_support::WriteFile(path, "old");
    int status = -1;
    // Without --force the command exits non-zero and leaves the old file's bytes.
    std::string out = RunCommand("'" + tool + "' demo '" + path + "'", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("exists; give --force to replace it"), std::string::npos) << out;
    EXPECT_EQ(testing_support::ReadFile(path), "old");
    out = RunCommand("'" + tool + "' demo '" + path + "' --force --pilots 30 --tasks 2", status);
    EXPECT_EQ(status, 0) << out;
    // 30 pilots × 2 tasks = 60 results, still from 12 nations.
    EXPECT_NE(out.find("30 pilots from 12 nations, 2 tasks, 60 results"), std::string::npos) << out;
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblResult"), "60");
}

// The demo is written under a name of its own: a file the user keeps beside
// the target under any other name is never touched, and nothing is left
// behind.
TEST_F(Demo, WritingTouchesNoOtherFileBesideTheTarget) {
    std::string path = home_.File("race.mdb");
    // A file named like the target plus ".writing" must survive, so the demo's own working name is
    // not that one.
    testing_support::WriteFile(path + ".writing", "my notes");
    testing_support::WriteFile(path, "old");
    WriteDemoCompetition(path.c_str(), TDemoOptions());
    EXPECT_EQ(testing_support::ReadFile(path + ".writing"), "my notes");
    db_testing::ExpectIntact(path);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // After the write the directory holds the data folder, the target and the user's file, and no
    // working file.
    EXPECT_EQ(names, (std::vector<std::string>{"Data", "race.mdb", "race.mdb.writing"}));
}

// A failed write (no room for the new file here) leaves the old file as it
// was and no partial file beside it.
TEST_F(Demo, AFailedWriteLeavesTheOldFileAndNothingBeside) {
    std::string path = home_.File("race.mdb");
    testing_support::WriteFile(path, "old");
    std::filesystem::remove(home_.Path() / "Data/Templates/Template.mdb");
    // A directory where the template file should be makes the copy fail after the target already
    // exists.
    std::filesystem::create_directory(home_.Path() / "Data/Templates/Template.mdb");
    EXPECT_THROW(WriteDemoCompetition(path.c_str(), TDemoOptions()), Exception);
    EXPECT_EQ(testing_support::ReadFile(path), "old");
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path())) {
        (void)entry;
        ++count;
    }
    // Only the data folder and the untouched target remain.
    EXPECT_EQ(count, 2u);  // Data and race.mdb
}

// Each bad count (zero, too large, not a number, negative seed, or no value at all) ends with exit
// status 2, the accepted range in the message, and no file created.
TEST_F(Demo, CommandGivesTheRangeOfACountItRefuses) {
    std::string tool = std::string(VENTALO_BUILD_DIR) + "/ventalo";
    std::string path = home_.File("counts.mdb");
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--pilots 0", "--pilots takes a whole number from 1 to 100000"},
        {"--pilots 100001", "--pilots takes a whole number from 1 to 100000"},
        {"--tasks two", "--tasks takes a whole number from 1 to 100"},
        {"--seed -1", "--seed takes a whole number from 0 to 2147483647"},
        {"--tasks", "--tasks takes a whole number from 1 to 100"},
    };
    for (const auto& c : cases) {
        int status = -1;
        std::string out = RunCommand("'" + tool + "' demo '" + path + "' " + c.args, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.args;
    }
}

}  // namespace
