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
    // One column is dropped from each of four tables, so upgrade must report exactly four
    // additions.
    Sql(file,
        "ALTER TABLE tblTask DROP COLUMN tasDeadline; ALTER TABLE tblTurnpoint DROP COLUMN "
        "trnLatitude; ALTER TABLE tblTaskTurnpoint DROP COLUMN ttpRole; ALTER TABLE "
        "tblCompetition DROP COLUMN comUTCOffset;");
}

TEST_F(CourseCommandTest, UpgradeAddsOnlyWhatIsMissingAndOthersAskForIt) {
    DropCourseColumns(file_);
    // The bytes are kept so the refusal can be shown to have written nothing.
    std::string before = ReadFile(file_);
    auto refused = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("run ventalo upgrade " + file_), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(file_), before);

    // The four columns are reported in the tool's own order, not the order they were dropped in.
    // The offset is stored in minutes, so +02:00 becomes 120.
    auto up = Run("upgrade " + file_ + " --utc-offset +02:00");
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out,
              "added tblCompetition.comUTCOffset\nadded tblTurnpoint.trnLatitude\n"
              "added tblTask.tasDeadline\nadded tblTaskTurnpoint.ttpRole\nUTC offset +02:00\n");
    EXPECT_EQ(Q("SELECT comUTCOffset FROM tblCompetition"), "120");
    // A second upgrade finds nothing to add and says so instead of failing.
    EXPECT_EQ(Run("upgrade " + file_).out, file_ + " has every course column already\n");
}

// A file made before the later columns (discipline, formula parameters,
// stopped tasks, ...): the commands that worked on it still do, and upgrade
// adds them all, once.
TEST_F(CourseCommandTest, AFileWithoutTheLaterColumnsKeepsWorkingUntilUpgraded) {
    const std::string demo = dir_.File("old.mdb");
    // ASSERT, because every later step needs the demo file with its pilots and tasks.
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
    // The smallest pilot number is used so the result command addresses a pilot the demo file
    // really holds.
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
    // Each command must still succeed on the file that lacks the later columns.
    for (const std::string& c : commands) {
        auto run = Run(c);
        EXPECT_EQ(run.status, 0) << c << ": " << run.err;
    }

    auto up = Run("upgrade " + demo);
    EXPECT_EQ(up.status, 0) << up.err;
    // Eight columns and one table, each reported once, in the order upgrade checks them.
    EXPECT_EQ(up.out,
              "added tblCompetition.comDiscipline\nadded tblPilot.pilBirthdate\n"
              "added tblPilot.pilFAILicence\nadded tblTask.tasStopTime\n"
              "added tblTask.tasScoreBack\nadded tblTask.tasCancelled\n"
              "added tblTask.tasDistanceSource\nadded tblResult.resPenaltyPoints\n"
              "added tblFormulaParameter\n");
    // The recreated parameter table starts empty.
    EXPECT_EQ(Sql(demo, "SELECT count(*) FROM tblFormulaParameter"), "0");
    EXPECT_EQ(Run("upgrade " + demo).out, demo + " has every course column already\n");
}

TEST_F(CourseCommandTest, ImportedTaskIsMeasuredStoredAndExportedAlike) {
    // Upgrading with an offset first lets the UTC times in the task file become local times.
    ASSERT_EQ(Run("upgrade " + file_ + " --utc-offset +02:00").status, 0);
    auto imported = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --name Day1");
    ASSERT_EQ(imported.status, 0) << imported.err;
    // rfind with position 0 only matches at the start, so this checks the output begins with the
    // task line.
    EXPECT_EQ(imported.out.rfind("Task 1: Day1\n", 0), 0u) << imported.out;
    EXPECT_NE(imported.out.find("Result rows added: 3"), std::string::npos);
    // Distances in km, as the reports show them; legs add up.
    double total = std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1"));
    // The task's length must equal the sum of its leg distances.
    EXPECT_NEAR(total, std::stod(Q("SELECT sum(ttpDistanceDiff) FROM tblTaskTurnpoint")), 1e-9);
    EXPECT_GT(total, 10);
    // The bounds only check that the distance is in kilometres, not metres.
    EXPECT_LT(total, 60);
    // The ESS turnpoint of the file ends up with role GOAL, the untyped one as TP, and radii are
    // stored as reals.
    EXPECT_EQ(Q("SELECT group_concat(ttpRole || ':' || ttpRadius || ':' || ttpNrText) FROM "
                "(SELECT * FROM tblTaskTurnpoint ORDER BY ttpNr)"),
              "TAKEOFF:400.0:TO,SSS:3000.0:SS,TP:1000.0:TP1,GOAL:400.0:GOAL");
    // 10:00Z at UTC+2 is 12:00 of the task's day (the competition's first).
    EXPECT_EQ(Q("SELECT tasSSOpen || '|' || tasDeadline FROM tblTask"), "45500.5|45500.75");
    // One NYP row for each of the three fixture pilots.
    EXPECT_EQ(Q("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resStatus = 'NYP'"), "3");
    // The same fresh rows a pilot list gives: zeros, not empty columns.
    EXPECT_EQ(Q("SELECT count(*) FROM tblResult WHERE tasPk = 1 AND resDistance = 0 AND "
                "resScore = 0 AND resComment = ''"),
              "3");

    auto exported = Run("task export " + file_ + " 1 " + dir_.File("out.xctsk"));
    ASSERT_EQ(exported.status, 0) << exported.err;
    // With --task 1 the import replaces task 1 instead of adding a task, so the length must match
    // the first import.
    auto again = Run("task import " + file_ + " " + dir_.File("out.xctsk") + " --task 1");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NEAR(std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1")), total, 1e-9);
    // Still one task and three results: reading the file again duplicates neither.
    EXPECT_EQ(Q("SELECT count(*) FROM tblTask") + "/" + Q("SELECT count(*) FROM tblResult"), "1/3");

    auto shown = Run("task show " + file_ + " 1");
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The show command prints local times: 10:00Z and 16:00Z at +02:00 are 12:00:00 and 18:00:00.
    EXPECT_NE(shown.out.find("Race, start enter, gates 12:00:00, deadline 18:00:00"),
              std::string::npos)
        << shown.out;
}

TEST_F(CourseCommandTest, CourseBuiltFromWaypointNames) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    auto w = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    ASSERT_EQ(w.status, 0) << w.err;
    // All four waypoints are new, because the fixture's competition has none.
    EXPECT_EQ(w.out, "Waypoints: 4 added, 0 updated\n");
    // Turnpoints are given as name:radius with an optional role. The lowercase launch must still
    // find LAUNCH. Three gates 15 minutes apart from 12:00 give 12:00, 12:15 and 12:30.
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
    // Nine characters are replaced, moving B07 two minutes of latitude south.
    moved.replace(moved.find("4607.000N"), 9, "4605.000N");
    WriteFile(dir_.File("w2.cup"), moved);
    auto again = Run("waypoints import " + file_ + " " + dir_.File("w2.cup"));
    // Every waypoint already exists, so all four are updated, and task 1, which uses B07, is
    // measured again.
    EXPECT_EQ(again.out, "Waypoints: 0 added, 4 updated\nTask 1 measured again\n");
    EXPECT_NE(std::stod(Q("SELECT tasDistance FROM tblTask")), before);
}

// Tasks another program wrote: a speed run keeps its kind when its course
// is replaced, and a task with a turnpoint that has no coordinates does not
// stop a waypoint file from being read (it is only not measured).
TEST_F(CourseCommandTest, TasksOfAnotherProgramKeepWhatTheCourseDoesNotSay) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    // Task 7 is a speed run. Task 8 uses X99, a turnpoint inserted without coordinates, and
    // carries a stored total of 12.5.
    Q("INSERT INTO tblTask (tasPk, tasName, tasDate, tasTaskType, tasStartType) VALUES "
      "(7, 'Speed run', 45501, 'SPEEDRUN', 'SPEEDRUN'), (8, 'Old', 45502, 'RACE', 'RACE');"
      "INSERT INTO tblTurnpoint (trnPk, trnID, trnName) VALUES (50, 'B07', 'Spilimbergo'), "
      "(51, 'X99', 'Nowhere');"
      "INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpDistanceTotal) VALUES "
      "(8, 50, 1, 0), (8, 51, 2, 12.5);");
    auto imported = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --task 7");
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The imported file says RACE, yet the stored kinds of task 7 are kept.
    EXPECT_EQ(Q("SELECT tasTaskType || '/' || tasStartType FROM tblTask WHERE tasPk = 7"),
              "SPEEDRUN/SPEEDRUN");
    auto w = Run("waypoints import " + file_ + " " + dir_.File("w.cup"));
    ASSERT_EQ(w.status, 0) << w.err;
    // The task file brought the four names; task 7 is measured again, task 8
    // cannot be.
    EXPECT_EQ(w.out, "Waypoints: 0 added, 4 updated\nTask 7 measured again\n");
    // Task 8 cannot be measured, so its stored total stays as inserted.
    EXPECT_EQ(Q("SELECT ttpDistanceTotal FROM tblTaskTurnpoint WHERE tasPk = 8 AND ttpNr = 2"),
              "12.5");
}

TEST_F(CourseCommandTest, RefusedInputLeavesTheFileAsItWas) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    ASSERT_EQ(Run("waypoints import " + file_ + " " + dir_.File("w.cup")).status, 0);
    WriteFile(dir_.File("bad.cup"),
              std::string(kWaypoints) + "Dup,B07,IT,4607.000N,01253.000E,0m,1\n");
    // The 14 characters removed are the whole version field and the comma and space after it.
    WriteFile(dir_.File("noversion.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("\"version\": 1, "), 14, ""));
    // The deadline moved to 09:00Z now comes before the 10:00Z gate.
    WriteFile(dir_.File("late.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("16:00:00Z"), 9, "09:00:00Z"));
    // The 13 characters replaced are the goal's "radius": 400.
    WriteFile(dir_.File("nogoal.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("\"radius\": 400, \"waypoint\": "
                                                                 "{\"name\": \"GOAL\""),
                                         13, "\"radius\": 0"));
    // B07 1.5 km north of the waypoint of that name.
    WriteFile(dir_.File("far.xctsk"),
              std::string(kTask).replace(std::string(kTask).find("46.1167"), 7, "46.1302"));
    // Two waypoints share the code TWIN, so naming TWIN in a task is ambiguous.
    Q("INSERT INTO tblTurnpoint (trnID, trnName, trnLatitude, trnLongitude, trnAltitude) VALUES "
      "('TWIN', 'North', 46.3, 12.8, 500), ('TWIN', 'South', 46.0, 12.8, 500);");
    struct Case {
        std::string args;
        const char* message;
        int status = 1;  // 2: the command line itself is wrong
    };
    // Exit status 2 marks a bad command line, such as the impossible date 2025-02-31 or year 0000.
    // Status 1 marks input the competition refuses. The last two cases name the competition file
    // itself, or its SQLite -wal file beside it, as the export target.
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
        {"task import " + file_ + " " + dir_.File("nogoal.xctsk"),
         "the goal cylinder needs a radius above 0 m"},
        {"task import " + file_ + " " + dir_.File("far.xctsk"),
         "B07 lies 1.5"},  // km from the waypoint B07 the competition holds
        {"task import " + file_ + " " + dir_.File("t.xctsk") + " --date 2025-02-31",
         "bad date 2025-02-31", 2},
        {"task import " + file_ + " " + dir_.File("t.xctsk") + " --date 0000-07-01",
         "bad date 0000-07-01", 2},
        {"task set " + file_ +
             " new --turnpoint LAUNCH:400 --turnpoint GOAL:400 --start 12:00 --deadline 18:00"
             " --takeoff-open 11:00 --takeoff-close 10:30",
         "the take-off closes (10:30:00) before it opens (11:00:00)"},
        {"task set " + file_ +
             " new --turnpoint LAUNCH:400 --turnpoint GOAL:400 --start 12:00 --deadline 18:00"
             " --start-close 18:30",
         "the start's close (18:30:00) is after the deadline (18:00:00)"},
        {"task set " + file_ + " new --turnpoint LAUNCH:400 --turnpoint TWIN:400 --start 12:00",
         "2 waypoints are named TWIN: TWIN (North) at 46.30000 12.80000; TWIN (South) at "
         "46.00000 12.80000."},
        {"task export " + file_ + " 1 " + file_ + "-wal", "where SQLite keeps changes"},
        {"task export " + file_ + " 1 " + file_, "is the competition file"},
    };
    // One snapshot taken after set-up; every refused case must leave exactly these bytes.
    std::string before = ReadFile(file_);
    for (const Case& k : cases) {
        auto run = Run(k.args);
        EXPECT_EQ(run.status, k.status) << k.args;
        EXPECT_NE(run.err.find(k.message), std::string::npos) << k.args << ": " << run.err;
        // The file is compared after each case, so a case that wrote anything is named by its own
        // arguments.
        EXPECT_EQ(ReadFile(file_), before) << k.args;
    }
}

// A task file's turnpoint named as a waypoint of the competition: within a
// few metres it is that waypoint; farther the file is refused (above) unless
// the waypoint is to move to the task's position.
TEST_F(CourseCommandTest, KnownWaypointElsewhereMovesOnlyWhenAsked) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    ASSERT_EQ(Run("waypoints import " + file_ + " " + dir_.File("w.cup")).status, 0);
    // The task file's coordinates lie up to 4 m from the .cup's rounded ones.
    auto near = Run("task import " + file_ + " " + dir_.File("t.xctsk"));
    ASSERT_EQ(near.status, 0) << near.err;
    // The task file's points lie within a few metres of the imported waypoints, so they are reused
    // and no fifth waypoint appears.
    EXPECT_EQ(Q("SELECT count(*) FROM tblTurnpoint"), "4");

    std::string far = kTask;
    far.replace(far.find("46.1167"), 7, "46.1302");
    WriteFile(dir_.File("far.xctsk"), far);
    // B07 is 1.5 km off, which is refused unless --move-waypoints is given.
    auto moved = Run("task import " + file_ + " " + dir_.File("far.xctsk") + " --move-waypoints");
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("Waypoint B07 moved to the task's position\nTask 1 measured again\n"),
              std::string::npos)
        << moved.out;
    // The existing B07 is moved rather than duplicated: one row, with the task file's latitude.
    EXPECT_EQ(Q("SELECT count(*) || '|' || round(trnLatitude, 4) FROM tblTurnpoint WHERE trnID = "
                "'B07'"),
              "1|46.1302");
    EXPECT_EQ(Q("SELECT count(*) FROM tblTurnpoint"), "4");
}

// A task file read again over its task keeps what the file cannot hold:
// the .xctsk has no end of speed section's close, the QR text no take-off,
// no take-off times and no start's close.
TEST_F(CourseCommandTest, TaskFileReadAgainKeepsWhatItCannotHold) {
    ASSERT_EQ(Run("upgrade " + file_ + " --utc-offset +02:00").status, 0);
    ASSERT_EQ(Run("waypoints import " + file_ + " " + dir_.File("w.cup")).status, 0);
    // The times set here cover what neither file format can hold: start close, take-off open and
    // close, and ES close.
    auto set = Run("task set " + file_ +
                   " new --turnpoint LAUNCH:400 --turnpoint B01:3000:SSS --turnpoint B07:1000"
                   " --turnpoint GOAL:400 --start 12:00 --start-close 13:30 --takeoff-open 11:00"
                   " --takeoff-close 13:00 --es-close 17:30 --deadline 18:00 --date 2025-07-01");
    ASSERT_EQ(set.status, 0) << set.err;
    const char* const kTimes =
        "SELECT tasSSClose || '|' || tasTakeoffOpen || '|' || tasTakeoffClose || '|' || "
        "tasESClose FROM tblTask WHERE tasPk = 1";
    // These values, and the length, are what each re-import must leave unchanged.
    std::string times = Q(kTimes);
    double length = std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1"));
    auto shown = Run("task show " + file_ + " 1");
    EXPECT_NE(shown.out.find("start closes 13:30:00, ES closes 17:30:00, deadline 18:00:00"),
              std::string::npos)
        << shown.out;

    ASSERT_EQ(Run("task export " + file_ + " 1 " + dir_.File("own.xctsk")).status, 0);
    ASSERT_EQ(Run("task export " + file_ + " 1 " + dir_.File("own.qr") + " --qr").status, 0);
    // Each exported format is read back over task 1 in turn. The times and roles must survive both
    // formats, and the length must match within a rounding margin.
    for (const char* file : {"own.xctsk", "own.qr"}) {
        auto again = Run("task import " + file_ + " " + dir_.File(file) + " --task 1");
        ASSERT_EQ(again.status, 0) << file << ": " << again.err;
        EXPECT_EQ(Q(kTimes), times) << file;
        // The QR text's coordinates are rounded to 5 decimals (a metre).
        EXPECT_NEAR(std::stod(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 1")), length, 0.002)
            << file;
        // The turnpoint roles must come back in the same order from either file.
        EXPECT_EQ(Q("SELECT group_concat(ttpRole) FROM (SELECT * FROM tblTaskTurnpoint WHERE "
                    "tasPk = 1 ORDER BY ttpNr)"),
                  "TAKEOFF,SSS,TP,GOAL")
            << file;
    }
}

TEST_F(CourseCommandTest, TaskDayOutsideTheCompetitionIsSaid) {
    ASSERT_EQ(Run("upgrade " + file_).status, 0);
    Q("UPDATE tblCompetition SET comDateFrom = 45839, comDateTo = 45845;");  // 2025-07-01 to 07
    // The chosen day lies inside the competition's range, so no warning is printed.
    auto inside = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --date 2025-07-03");
    ASSERT_EQ(inside.status, 0) << inside.err;
    EXPECT_EQ(inside.err.find("warning"), std::string::npos) << inside.err;
    // An outside day is still accepted with status 0. As the second import, this task is task 2,
    // and the warning names it and the competition's days.
    auto outside = Run("task import " + file_ + " " + dir_.File("t.xctsk") + " --date 2025-07-09");
    ASSERT_EQ(outside.status, 0) << outside.err;
    EXPECT_NE(outside.err.find("warning: task 2 is on 2025-07-09, outside the competition's days "
                               "(2025-07-01 to 2025-07-07)"),
              std::string::npos)
        << outside.err;
}

}  // namespace
