// The course commands on real files: upgrade, waypoints import, task set,
// task import, show and export, run as the built tool.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/support.h"
#include "tests/tools/course_command_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Sql;
using testing_support::WriteFile;

using course_testing::CourseCommandTest;
using course_testing::kTask;
using course_testing::kWaypoints;

// An old file: the template without the course columns.
void DropCourseColumns(const std::string& file) {
    Sql(file,
        "ALTER TABLE tblTask DROP COLUMN tasDeadline; ALTER TABLE tblTurnpoint DROP COLUMN "
        "trnLatitude; ALTER TABLE tblTaskTurnpoint DROP COLUMN ttpRole; ALTER TABLE "
        "tblCompetition DROP COLUMN comUTCOffset;");
}

TEST_F(CourseCommandTest, UpgradeAddsOnlyWhatIsMissingAndOthersAskForIt) {
    DropCourseColumns(file_);
    std::string before = ReadFile(file_);
    auto refused = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("run ventalo upgrade " + file_), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(file_), before);

    auto up = Run("upgrade " + file_ + " --utc-offset +02:00");
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out,
              "added tblCompetition.comUTCOffset\nadded tblTurnpoint.trnLatitude\n"
              "added tblTask.tasDeadline\nadded tblTaskTurnpoint.ttpRole\nUTC offset +02:00\n");
    EXPECT_EQ(Q("SELECT comUTCOffset FROM tblCompetition"), "120");
    EXPECT_EQ(Run("upgrade " + file_).out, file_ + " has every course column already\n");
}

// A file made before the later columns (discipline, formula parameters,
// stopped tasks, ...): the commands that worked on it still do, and upgrade
// adds them all, once.
TEST_F(CourseCommandTest, AFileWithoutTheLaterColumnsKeepsWorkingUntilUpgraded) {
    const std::string demo = dir_.File("old.mdb");
    ASSERT_EQ(Run("demo " + demo + " --pilots 12 --tasks 2").status, 0);
    Sql(demo,
        "ALTER TABLE tblCompetition DROP COLUMN comDiscipline; "
        "ALTER TABLE tblPilot DROP COLUMN pilBirthdate; "
        "ALTER TABLE tblPilot DROP COLUMN pilFAILicence; "
        "ALTER TABLE tblTask DROP COLUMN tasStopTime; "
        "ALTER TABLE tblTask DROP COLUMN tasScoreBack; "
        "ALTER TABLE tblTask DROP COLUMN tasCancelled; "
        "ALTER TABLE tblTask DROP COLUMN tasDistanceSource; "
        "ALTER TABLE tblResult DROP COLUMN resPenaltyPoints; "
        "DROP TABLE tblFormulaParameter;");
    const std::string number = Sql(demo, "SELECT min(pilNumber) FROM tblPilot");
    const std::string commands[] = {
        "score " + demo + " 1",
        "result " + demo + " 1 " + number + " --penalty 20 --comment Airspace",
        "report " + demo + " --task 1 --out " + dir_.File("t1.html"),
        "report " + demo + " --out " + dir_.File("overall.html"),
        "pilots export " + demo + " " + dir_.File("p.csv"),
        "pilots import " + demo + " " + dir_.File("p.csv"),
        "task show " + demo + " 1",
        "task export " + demo + " 1 " + dir_.File("t1.xctsk"),
        "publish " + demo + " " + dir_.File("site"),
    };
    for (const std::string& c : commands) {
        auto run = Run(c);
        EXPECT_EQ(run.status, 0) << c << ": " << run.err;
    }

    auto up = Run("upgrade " + demo);
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out,
              "added tblCompetition.comDiscipline\nadded tblPilot.pilBirthdate\n"
              "added tblPilot.pilFAILicence\nadded tblTask.tasStopTime\n"
              "added tblTask.tasScoreBack\nadded tblTask.tasCancelled\n"
              "added tblTask.tasDistanceSource\nadded tblResult.resPenaltyPoints\n"
              "added tblFormulaParameter\n");
    EXPECT_EQ(Sql(demo, "SELECT count(*) FROM tblFormulaParameter"), "0");
    EXPECT_EQ(Run("upgrade " + demo).out, demo + " has every course column already\n");
}

TEST_F(CourseCommandTest, ImportedTaskIsMeasuredStoredAndExportedAlike) {
    ASSERT_EQ(Run("upgrade " + file_ + " --utc-offset +02:00").status, 0);
    auto imported = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --name Day1");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out.rfind("Task 1: Day1\n", 0), 0u) << imported.out;
    EXPECT_NE(imported.out.find("Result rows added: 3"), std::string::npos);
    // Distances in km, as the reports show them; legs add up.
    double total = std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1"));
    EXPECT_NEAR(total, std::stod(Q("SELECT sum(ttpDistanceDiff) FROM tblTaskTurnpoint")), 1e-9);
    EXPECT_GT(total, 10);
    EXPECT_LT(total, 60);
    EXPECT_EQ(Q("SELECT group_concat(ttpRole || ':' || ttpRadius || ':' || ttpNrText) FROM "
                "(SELECT * FROM tblTaskTurnpoint ORDER BY ttpNr)"),
              "TAKEOFF:400.0:TO,SSS:3000.0:SS,TP:1000.0:TP1,GOAL:400.0:GOAL");
    // 10:00Z at UTC+2 is 12:00 of the task's day (the competition's first).
    EXPECT_EQ(Q("SELECT tasSSOpen || '|' || tasDeadline FROM tblTask"), "45500.5|45500.75");
    EXPECT_EQ(Q("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resStatus = 'NYP'"), "3");
    // The same fresh rows a pilot list gives: zeros, not empty columns.
    EXPECT_EQ(Q("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resDistance = 0 AND "
                "resScore = 0 AND resComment = ''"),
              "3");

    auto exported = Run("task export " + file_ + " 1 " + dir_.File("out.xctsk"));
    ASSERT_EQ(exported.status, 0) << exported.err;
    auto again = Run("task import " + file_ + " " + dir_.File("out.xctsk") + " --task 1");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NEAR(std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1")), total, 1e-9);
    EXPECT_EQ(Q("SELECT count(*) FROM tblTask") + "/" + Q("SELECT count(*) FROM tblResult"), "1/3");

    auto shown = Run("task show " + file_ + " 1");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Race, start enter, gates 12:00:00, deadline 18:00:00"),
              std::string::npos)
        << shown.out;
}

TEST_F(CourseCommandTest, CourseBuiltFromWaypointNames) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    auto w = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "Waypoints: 4 added, 0 updated\n");
    auto set = Run("task set " + file_ +
                   " new --turnpoint launch:400 --turnpoint B01:3000:SSS --turnpoint B07:1000"
                   " --turnpoint GOAL:400 --start 12:00 --gates 3 --gate-interval 15"
                   " --deadline 18:00 --goal-line 200 --date 2025-07-01");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(
        Q("SELECT tasStartGates || '|' || tasGoalType || '|' || tasGoalLineLength FROM tblTask"),
        "12:00:00 12:15:00 12:30:00|LINE|200.0");
    // Moving a turnpoint measures the task that uses it again.
    double before = std::stod(Q("SELECT tasDistance FROM tblTask"));
    std::string moved = kWaypoints;
    moved.replace(moved.find("4607.000N"), 9, "4605.000N");
    WriteFile(dir_.File("w2.cup"), moved);
    auto again = Run("waypoints import " + file_ + " " + dir_.File("w2.cup"));
    EXPECT_EQ(again.out, "Waypoints: 0 added, 4 updated\nTask 1 measured again\n");
    EXPECT_NE(std::stod(Q("SELECT tasDistance FROM tblTask")), before);
}

// Tasks another program wrote: a speed run keeps its kind when its course
// is replaced, and a task with a turnpoint that has no coordinates does not
// stop a waypoint file from being read (it is only not measured).
TEST_F(CourseCommandTest, TasksOfAnotherProgramKeepWhatTheCourseDoesNotSay) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    Q("INSERT INTO tblTask (tasPk, tasName, tasDate, tasTaskType, tasStartType) VALUES "
      "(7, 'Speed run', 45501, 'SPEEDRUN', 'SPEEDRUN'), (8, 'Old', 45502, 'RACE', 'RACE');"
      "INSERT INTO tblTurnpoint (trnPk, trnID, trnName) VALUES (50, 'B07', 'Spilimbergo'), "
      "(51, 'X99', 'Nowhere');"
      "INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpDistanceTotal) VALUES "
      "(8, 50, 1, 0), (8, 51, 2, 12.5);");
    auto imported = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --task 7");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(Q("SELECT tasTaskType || '/' || tasStartType FROM tblTask WHERE tasPk = 7"),
              "SPEEDRUN/SPEEDRUN");
    auto w = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    ASSERT_EQ(w.status, 0) << w.err;
    // The task file brought the four names; task 7 is measured again, task 8
    // cannot be.
    EXPECT_EQ(w.out, "Waypoints: 0 added, 4 updated\nTask 7 measured again\n");
    EXPECT_EQ(Q("SELECT ttpDistanceTotal FROM tblTaskTurnpoint WHERE tasPk = 8 AND ttpNr = 2"),
              "12.5");
}

TEST_F(CourseCommandTest, RefusedInputLeavesTheFileAsItWas) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    ASSERT_EQ(Run("waypoints import " + file_ + " " + dir_.File("w.cup")).status, 0);
    WriteFile(dir_.File("bad.cup"),
              std::string(kWaypoints) + "Dup,B07,IT,4607.000N,01253.000E,0m,1\n");
    WriteFile(dir_.File("noversion.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("\"version\": 1, "), 14, ""));
    WriteFile(dir_.File("late.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("16:00:00Z"), 9, "09:00:00Z"));
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"waypoints import " + file_ + " " + dir_.File("bad.cup"),
         "the name B07 is already used on line 4"},
        {"task import " + file_ + " " + dir_.File("noversion.xctsk"), "field version is missing"},
        {"task import " + file_ + " " + dir_.File("late.xctsk"), "is not before the deadline"},
        {"task import " + file_ + " " + dir_.File("t.xctsk") + " --task 9", "has no task 9"},
        {"task set " + file_ + " new --turnpoint LAUNCH:400 --turnpoint NOWHERE:400 --start 12:00",
         "the turnpoint NOWHERE is not in"},
        {"task set " + file_ + " new --turnpoint LAUNCH:400 --turnpoint B07:-1 --start 12:00",
         "radius must be between 0 and 1000000 m"},
        {"task export " + file_ + " 1 " + file_ + "-wal", "where SQLite keeps changes"},
        {"task export " + file_ + " 1 " + file_, "is the competition file"},
    };
    std::string before = ReadFile(file_);
    for (const Case& k : cases) {
        auto run = Run(k.args);
        EXPECT_EQ(run.status, 1) << k.args;
        EXPECT_NE(run.err.find(k.message), std::string::npos) << k.args << ": " << run.err;
        EXPECT_EQ(ReadFile(file_), before) << k.args;
    }
}

}  // namespace
