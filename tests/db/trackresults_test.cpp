/*
 * Tests reading a task for tracklog checking and writing the checked flights back into the
 * competition file. The fixture copies the template, adds three pilots with raw SQL, writes one
 * four-turnpoint task through the course store and deletes pilot 3's result row. ReadTrackTask
 * then yields the course, pilots and tolerance that WriteTrackResults takes back together with the
 * flights and a route. The tests check the values written into result rows, that a failed write
 * changes nothing, that the write is refused when the file changed after the task was read, and
 * the stored flight lines with their text format.
 */
#include "db/trackresults.h"

#include <gtest/gtest.h>

#include "base/exception.h"
#include "course/geodesy.h"
#include "db/coursestore.h"
#include "db/db_support.h"
#include "db/tracklines.h"
#include "support/course_fixture.h"

namespace {

using course::LatLon;
using course::Role;
using db_testing::CopyTemplate;
using testing_support::Cylinder;
using testing_support::ReadFile;
using testing_support::Sql;
using tracks::FlightResult;
using tracks::FlightStatus;

// Take-off, also reused as the crossing and landing point wherever the position itself is not
// checked.
constexpr LatLon kTakeoff{46.2, 7.9};
// Date-times in the file are this day number plus a fraction of a day, which is how the expected
// resSSTime and resESTime values below are computed.
constexpr double kDay = testing_support::kTaskDayInFile;  // 2024-07-01

class TrackResultsTest : public testing::Test {
protected:
    // Numbers 12, 3 and 7 make number order (Ben, Cy, Ana) differ from key order; pilot 2 has a
    // NULL CIVL ID and pilot 3 one with text in it.
    void SetUp() override {
        Sql(file_,
            "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilIDGlobal) "
            "VALUES (1, 'Ana', 'Pérez', 12, '10234'), (2, 'Ben', 'Roth', 3, NULL), "
            "(3, 'Cy', 'Ode', 7, 'CIVL 555')");
        db_ = OpenSqliteBackend(DString(file_.c_str()));
        TTaskWrite write;
        write.date = kDay;
        write.name = "Day 1";
        // Start cylinder of 2000 m round take-off, a turnpoint and goal each 20 000 m from
        // take-off, with radii of 1000 m and 400 m.
        write.course.turnpoints = {
            Cylinder("TO", kTakeoff, 0, Role::Takeoff),
            Cylinder("SSS", kTakeoff, 2000, Role::StartOfSpeedSection),
            Cylinder("TP1", course::Destination(kTakeoff, 0, 20'000), 1000, Role::Turnpoint),
            Cylinder("GOAL", course::Destination(kTakeoff, 90, 20'000), 400, Role::Goal)};
        write.course.startDirection = course::StartDirection::Exit;
        // One start gate at 12:00, in seconds of the day; the UTC offset is in minutes, so 120 is
        // two hours.
        write.course.startGates = {12 * 3600};
        write.course.utcOffsetMinutes = 120;
        // The key of the written task, passed to every read and write; the change messages below
        // call it task 1.
        task_ = WriteStoredTask(*db_, write).key;
        // Pilot 3 has no result row in the task.
        Sql(file_, "DELETE FROM tblResult WHERE pilPk = 3");
    }

    testing_support::TempDir dir_;
    // Members are built in declaration order, so dir_ exists before CopyTemplate copies the
    // template into it, and file_ is filled before SetUp runs.
    std::string file_ = CopyTemplate(dir_, "c.mdb");
    // Opened in SetUp; tests reset it before altering the schema or comparing the file's bytes,
    // and reopen it so it sees the new schema.
    std::unique_ptr<TConnectionBackend> db_;
    int task_ = 0;
};

TEST_F(TrackResultsTest, ReadsTheCourseThePilotsAndTheTolerance) {
    TTrackTask task = ReadTrackTask(*db_, task_, file_);
    EXPECT_EQ(task.task.course.turnpoints.size(), 4u);
    EXPECT_DOUBLE_EQ(task.tolerance, 0.001);  // none set: 0.1 %
    ASSERT_EQ(task.pilots.size(), 3u);
    // Pilots come sorted by number: 3 (Ben), 7 (Cy), 12 (Ana).
    EXPECT_EQ(task.pilots[0].number, 3);  // by number
    EXPECT_EQ(task.pilots[1].civlId, "CIVL 555");
    EXPECT_EQ(task.pilots[2].firstName + " " + task.pilots[2].lastName, "Ana Pérez");
    EXPECT_EQ(task.pilots[2].civlId, "10234");

    // The tolerance is written in percent and read as a fraction: 0.5 becomes 0.005.
    WriteCylinderTolerance(*db_, 0.5);
    EXPECT_DOUBLE_EQ(ReadTrackTask(*db_, task_, file_).tolerance, 0.005);
}

TEST_F(TrackResultsTest, RefusesWhatCannotBeChecked) {
    // Returns the text of the Exception ReadTrackTask throws, or "no error" if it returns
    // normally.
    const auto message = [&](int key) {
        try {
            ReadTrackTask(*db_, key, file_);
        } catch (const Exception& e) {
            return std::string(e.Message().Text());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(99), "The competition file has no task 99");
    // 12 % is past the 10 % limit the reader enforces.
    Sql(file_, "UPDATE tblCompetition SET comCylinderTolerance = 12");
    EXPECT_EQ(message(task_),
              "The competition's cylinder tolerance (12 %) must lie between 0 and "
              "10 %");
    // The tolerance goes back to NULL so the read gets as far as the course, where turning the
    // last turnpoint into a plain TP leaves no goal.
    Sql(file_,
        "UPDATE tblCompetition SET comCylinderTolerance = NULL; UPDATE tblTaskTurnpoint SET "
        "ttpRole = 'TP' WHERE ttpNr = 4");
    EXPECT_EQ(message(task_),
              "The course of task 1 cannot be flown: the course has no goal (its last turnpoint)");
    // Without the deadline column the read fails with a message naming the upgrade command and
    // this file; the backend is reopened first so it reads the changed schema.
    Sql(file_, "ALTER TABLE tblTask DROP COLUMN tasDeadline");
    db_ = OpenSqliteBackend(DString(file_.c_str()));
    EXPECT_NE(message(task_).find("run ventalo upgrade " + file_), std::string::npos);
}

// A pilot in goal, one landed out in the southern and western hemisphere,
// and one who never left take-off.
std::vector<TTrackResult> ThreeFlights() {
    TTrackResult goal;
    goal.pilot = 1;
    goal.flight.status = FlightStatus::Goal;
    goal.flight.distance = 41.5;
    goal.flight.turnpointsReached = 3;
    // Crossing 125 s after the gate; startTime is the gate, and the end of the speed section at
    // 14:00:30.5 puts the pilot 7230.5 s after it.
    goal.flight.startCrossing = tracks::Crossing{12 * 3600 + 125, kTakeoff};
    goal.flight.startTime = 12 * 3600;
    goal.flight.endOfSpeedSection = tracks::Crossing{14 * 3600 + 30.5, kTakeoff};
    goal.flight.landing = LatLon{46.25, 7.5};
    goal.leadingCoefficient = 1.75;

    TTrackResult landed;
    landed.pilot = 3;
    landed.flight.status = FlightStatus::LandedOut;
    landed.flight.distance = 12.25;
    landed.flight.turnpointsReached = 1;
    landed.flight.startTime = 12 * 3600 + 900;
    // A southern, western landing, so the written direction letters are S and W.
    landed.flight.landing = LatLon{-33.5125, -70.755};
    landed.leadingCoefficient = 3.5;

    // Left at its default values; the write records it as DNF with distance 0 and no leading
    // coefficient, as checked below.
    TTrackResult stayed;
    stayed.pilot = 2;
    stayed.flight.landing = kTakeoff;
    return {goal, landed, stayed};
}

TEST_F(TrackResultsTest, WritesEachFlightIntoItsResultRow) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    const course::Route route = course::OptimisedRoute(task.task.course);
    // Comment and penalty are set beforehand to show the write keeps columns it does not fill.
    Sql(file_, "UPDATE tblResult SET resComment = 'kept', resPenaltyValue = 5 WHERE pilPk = 1");
    WriteTrackResults(*db_, task, route, ThreeFlights());

    const auto row = [&](int pilot, const char* columns) {
        return Sql(file_, std::string("SELECT ") + columns + " FROM tblResult WHERE tasPk = " +
                              std::to_string(task_) + " AND pilPk = " + std::to_string(pilot));
    };
    // Times are date-times of the task's day; resTime the time from the
    // gate; resSpeed km/h over the speed section.
    EXPECT_EQ(row(1,
                  "resStatus || ' ' || resDistance || ' ' || resDistanceReal || ' ' || "
                  "resTurnpointsReached || ' ' || resReachedES || ' ' || resLeadingCoeff"),
              "GOAL 41.5 41.5 3 1 1.75");
    // 12 * 3600 / 86400 = 0.5: the start time written is the gate, not the crossing at 12:02:05.
    EXPECT_NEAR(std::stod(row(1, "resSSTime")), kDay + 0.5, 1e-9);
    EXPECT_NEAR(std::stod(row(1, "resESTime")), kDay + (14 * 3600 + 30.5) / 86400, 1e-9);
    // 14:00:30.5 less the 12:00 gate is 7230.5 s, written as a fraction of a day.
    EXPECT_NEAR(std::stod(row(1, "resTime")), 7230.5 / 86400, 1e-12);
    // Speed in km/h: the route's speed-section metres / 1000 over 7230.5 / 3600 ≈ 2.0085 h.
    EXPECT_NEAR(std::stod(row(1, "resSpeed")), route.speedSectionDistance / 1000 / (7230.5 / 3600),
                1e-9);
    // Both columns survive the write; the penalty reads back as a real, 5.0.
    EXPECT_EQ(row(1, "resComment || ' ' || resPenaltyValue"), "kept 5.0");

    // A row made for the pilot who had none; the landing in degrees,
    // minutes and seconds of the hemisphere its letters name.
    EXPECT_EQ(row(3, "resStatus || ' ' || resReachedES || ' ' || resESTime || ' ' || resTime"),
              "LO 0 0.0 0.0");
    // 33.5125°: 0.5125 × 60 = 30.75, giving 30 minutes and 0.75 × 60 = 45 seconds; the decimal
    // keeps its sign while the letter gives the hemisphere.
    EXPECT_EQ(row(3,
                  "resPositionLatitudeDecimal || ' ' || resPositionLatitudeDirection || ' ' || "
                  "resPositionLatitudeDegree || ' ' || resPositionLatitudeMinute || ' ' || "
                  "round(resPositionLatitudeSecond, 6)"),
              "-33.5125 S 33.0 30.0 45.0");
    // 70.755°: 0.755 × 60 = 45.3, giving 45 minutes and 0.3 × 60 = 18 seconds; zone 19 is
    // floor((-70.755 + 180) / 6) + 1, as in UTM.
    EXPECT_EQ(row(3,
                  "resPositionLongitudeDirection || ' ' || resPositionLongitudeDegree || ' ' || "
                  "resPositionLongitudeMinute || ' ' || round(resPositionLongitudeSecond, 6) || "
                  "' ' || resPositionMapZone"),
              "W 70.0 45.0 18.0 19");
    // Around 3709 km south of the equator, which gives a northing near 10 000 000 − 3 709 000 when
    // measured from a southern false origin.
    EXPECT_NEAR(std::stod(row(3, "resPositionNorthings")), 6'291'000, 2000);

    EXPECT_EQ(row(2,
                  "resStatus || ' ' || resDistance || ' ' || resSSTime || ' ' || "
                  "ifnull(resLeadingCoeff, 'none')"),
              "DNF 0.0 0.0 none");
    // The write marks the task so its scores are computed again.
    EXPECT_EQ(Sql(file_, "SELECT tasNeedsComputing FROM tblTask"), "1");
}

// Landed between the end of the speed section and goal: he arrived, and
// his time and speed count.
TEST_F(TrackResultsTest, ALandedPilotWhoReachedTheEndOfSpeedSectionArrived) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    std::vector<TTrackResult> flights = ThreeFlights();
    TTrackResult& landed = flights[1];
    // Reaching the end of the speed section an hour after this pilot's own start at 12:15 makes
    // resTime 1 hour, so the time counts from the pilot's startTime, not from the gate.
    landed.flight.endOfSpeedSection = tracks::Crossing{12 * 3600 + 900 + 3600, kTakeoff};
    WriteTrackResults(*db_, task, course::OptimisedRoute(task.task.course), flights);
    EXPECT_EQ(Sql(file_,
                  "SELECT resStatus || ' ' || resReachedES || ' ' || round(resTime * 24, 6) "
                  "FROM tblResult WHERE pilPk = 3"),
              "LO 1 1.0");
    EXPECT_GT(std::stod(Sql(file_, "SELECT resSpeed FROM tblResult WHERE pilPk = 3")), 0);
}

TEST_F(TrackResultsTest, PilotsWithoutATrackKeepTheirRows) {
    // quote() keeps NULLs and types apart in the comparison, so any change to pilot 2's row shows
    // up.
    Sql(file_, "UPDATE tblResult SET resStatus = 'ABS', resDistance = 3 WHERE pilPk = 2");
    const std::string before = Sql(file_,
                                   "SELECT quote(resStatus) || quote(resDistance) || "
                                   "quote(resLeadingCoeff) FROM tblResult WHERE pilPk = 2");
    std::vector<TTrackResult> flights = ThreeFlights();
    // Drops the last flight (pilot 2's), so the write gets no flight for pilot 2.
    flights.pop_back();
    // An empty Route is passed because this test checks only a row that must stay untouched.
    WriteTrackResults(*db_, ReadTrackTask(*db_, task_, file_), course::Route{}, flights);
    EXPECT_EQ(Sql(file_,
                  "SELECT quote(resStatus) || quote(resDistance) || quote(resLeadingCoeff) "
                  "FROM tblResult WHERE pilPk = 2"),
              before);
}

TEST_F(TrackResultsTest, AFailedWriteLeavesTheFileAsItWas) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    // The backend is closed before the schema change and the byte snapshot, so neither races an
    // open connection.
    db_.reset();
    // The third flight's row (a DNF) cannot be written.
    testing_support::AddCheckConstraint(file_, "tblResult", "length(resStatus) IS NOT 3");
    const std::string before = ReadFile(file_);
    db_ = OpenSqliteBackend(DString(file_.c_str()));
    EXPECT_THROW(WriteTrackResults(*db_, task, course::Route{}, ThreeFlights()), Exception);
    db_.reset();
    EXPECT_TRUE(ReadFile(file_) == before);
}

// What another program may change while the tracklogs are checked: the
// results were checked against the file as it was, so none is written.
struct ChangeCase {
    // Case label, printed through PrintTo and used as the test name.
    const char* name;
    // Statement run after the task was read, as another program would.
    const char* sql;
    const char* message;  // "": the results are written
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class TrackResultsChangeTest : public TrackResultsTest,
                               public testing::WithParamInterface<ChangeCase> {};

TEST_P(TrackResultsChangeTest, AChangeMadeWhileCheckingRefusesTheWrite) {
    // The task is read before the change, so the write is checked against the file as it was when
    // the tracklogs were checked.
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    Sql(file_, GetParam().sql);
    // Taken after the change, so a refused write must leave the changed file exactly as it is.
    const std::string before = ReadFile(file_);
    const std::string expected = GetParam().message;
    try {
        WriteTrackResults(*db_, task, course::Route{}, ThreeFlights());
        // Reaching this line means the write went through, which only the cases with an empty
        // message expect.
        EXPECT_EQ(expected, "") << "written";
    } catch (const Exception& e) {
        // Every refusal is the case's own text followed by the same fixed sentence.
        EXPECT_EQ(std::string(e.Message().Text()),
                  expected +
                      " in the competition file while the tracklogs were checked: "
                      "nothing was written; check them again");
    }
    if (expected.empty()) {
        EXPECT_EQ(Sql(file_, "SELECT resStatus FROM tblResult WHERE pilPk = 1"), "GOAL");
    } else {
        // Closed first so the comparison reads the file as it is on disk.
        db_.reset();
        EXPECT_TRUE(ReadFile(file_) == before);
    }
}

// The first eleven cases touch something a check reads: geometry, gate, UTC offset, date,
// tolerance, the set of pilots, or the task itself; pilots are named by number and names as they
// were read.
INSTANTIATE_TEST_SUITE_P(
    Changes, TrackResultsChangeTest,
    testing::Values(
        ChangeCase{"Radius", "UPDATE tblTaskTurnpoint SET ttpRadius = 3000 WHERE ttpNr = 3",
                   "The course of task 1 was changed"},
        ChangeCase{"TurnpointMoved",
                   "UPDATE tblTurnpoint SET trnLatitude = trnLatitude - 0.1 WHERE trnID = 'TP1'",
                   "The course of task 1 was changed"},
        ChangeCase{"TurnpointLeftOut",
                   "DELETE FROM tblTaskTurnpoint WHERE ttpNr = 3; UPDATE tblTaskTurnpoint SET "
                   "ttpNr = 3 WHERE ttpNr = 4",
                   "The course of task 1 was changed"},
        ChangeCase{"Gate", "UPDATE tblTask SET tasStartGates = '12:30:00'",
                   "The course of task 1 was changed"},
        ChangeCase{"UtcOffset", "UPDATE tblCompetition SET comUTCOffset = 60",
                   "The course of task 1 was changed"},
        ChangeCase{"Date", "UPDATE tblTask SET tasDate = tasDate + 1",
                   "The date of task 1 was changed"},
        ChangeCase{"Tolerance", "UPDATE tblCompetition SET comCylinderTolerance = 1",
                   "The cylinder tolerance was changed"},
        ChangeCase{"PilotRemoved", "DELETE FROM tblPilot WHERE pilPk = 3",
                   "Pilot 7 (Cy Ode) was removed"},
        ChangeCase{"PilotRenumbered", "UPDATE tblPilot SET pilNumber = 70 WHERE pilPk = 1",
                   "Pilot 12 (Ana Pérez) was changed"},
        ChangeCase{"PilotAdded",
                   "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber) VALUES "
                   "(9, 'Di', 'Ode', 8)",
                   "Pilot 8 (Di Ode) was added"},
        ChangeCase{"TaskRemoved", "DELETE FROM tblTask",
                   "Task 1 could no longer be read (The competition file has no task 1)"},
        // What no check reads may change.
        ChangeCase{"TurnpointRenamed", "UPDATE tblTurnpoint SET trnName = 'The long name'", ""},
        ChangeCase{"Altitude", "UPDATE tblTurnpoint SET trnAltitude = 2500", ""},
        ChangeCase{"ResultComment", "UPDATE tblResult SET resComment = 'protest'", ""},
        ChangeCase{"TaskName", "UPDATE tblTask SET tasName = 'Day one'", ""}),
    testing_support::CaseName());

// The report view is dropped first because it reads resLeadingCoeff; the backend is closed and
// reopened around the schema change.
TEST_F(TrackResultsTest, AFileWithoutLeadingCoefficientsTakesTheRest) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    db_.reset();
    Sql(file_,
        "DROP VIEW IF EXISTS rptPilotCompetitionResultPerTask; "
        "ALTER TABLE tblResult DROP COLUMN resLeadingCoeff");
    db_ = OpenSqliteBackend(DString(file_.c_str()));
    WriteTrackResults(*db_, task, course::Route{}, ThreeFlights());
    EXPECT_EQ(Sql(file_, "SELECT resStatus FROM tblResult WHERE pilPk = 1"), "GOAL");
}

}  // namespace

namespace {

TEST_F(TrackResultsTest, KeepsEachFlightsLineForTheMapAndReplacesItOnTheNextRun) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    std::vector<TTrackResult> flights = ThreeFlights();
    // Ana's line has three points and Cy's two; Ben, who stayed, gets none.
    flights[0].flight.line = {kTakeoff, LatLon{46.21234, 7.95678}, LatLon{46.25, 7.5}};
    flights[1].flight.line = {LatLon{-33.5, -70.75}, LatLon{-33.5125, -70.755}};
    EXPECT_TRUE(WriteTrackResults(*db_, task, course::Route{}, flights));

    std::vector<TStoredTrackLine> lines = ReadTrackLines(*db_, task_);
    ASSERT_EQ(lines.size(), 2u);    // the pilot who stayed has no line
    // Lines come sorted by pilot number, so Cy (7) is before Ana (12).
    EXPECT_EQ(lines[0].number, 7);  // by pilot number
    EXPECT_EQ(lines[0].name, "Cy Ode");
    EXPECT_EQ(lines[1].pilot, 1);
    EXPECT_EQ(lines[1].name, "Ana Pérez");
    ASSERT_EQ(lines[1].line.size(), 3u);
    // Points are stored in steps of 1e-5 degrees, so a read-back point may be off by up to half a
    // step, 5e-6.
    EXPECT_NEAR(lines[1].line[1].lat, 46.21234, 5e-6);
    EXPECT_NEAR(lines[1].line[1].lon, 7.95678, 5e-6);
    EXPECT_NEAR(lines[0].line[1].lon, -70.755, 5e-6);

    // A second run of Ana's track alone replaces her line, keeps Cy's.
    flights[0].flight.line = {kTakeoff, LatLon{46.3, 7.9}};
    // The write returns true when the line table exists; writing one flight touches only that
    // pilot's line.
    WriteTrackResults(*db_, task, course::Route{}, {flights[0]});
    lines = ReadTrackLines(*db_, task_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].line.size(), 2u);
    EXPECT_EQ(lines[0].line.size(), 2u);
    EXPECT_EQ(Sql(file_, "SELECT count(*) FROM tblTrackLine"), "2");

    // A line the file holds that does not read as one stays off the map;
    // so does the line of a pilot no longer in the file.
    Sql(file_, "UPDATE tblTrackLine SET tlnPoints = '4600000,790000 x' WHERE pilPk = 3");
    Sql(file_, "INSERT INTO tblTrackLine VALUES (" + std::to_string(task_) + ", 99, '1,1')");
    lines = ReadTrackLines(*db_, task_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pilot, 1);
}

TEST_F(TrackResultsTest, AFileWithoutTheTableOfLinesKeepsItsResultsAndGetsTheTableOnUpgrade) {
    const TTrackTask task = ReadTrackTask(*db_, task_, file_);
    db_.reset();
    Sql(file_, "DROP TABLE tblTrackLine");
    db_ = OpenSqliteBackend(DString(file_.c_str()));
    std::vector<TTrackResult> flights = ThreeFlights();
    flights[0].flight.line = {kTakeoff, LatLon{46.25, 7.5}};
    // Without the table the results are still written, but the write returns false to say no line
    // was kept.
    EXPECT_FALSE(WriteTrackResults(*db_, task, course::Route{}, flights));
    EXPECT_EQ(Sql(file_, "SELECT resStatus FROM tblResult WHERE pilPk = 1"), "GOAL");
    EXPECT_TRUE(ReadTrackLines(*db_, task_).empty());

    // The upgrade adds the missing table and names it; a second run finds nothing to add and
    // returns an empty list.
    EXPECT_EQ(UpgradeCourseColumns(*db_), std::vector<std::string>{"tblTrackLine"});
    EXPECT_TRUE(UpgradeCourseColumns(*db_).empty());
    EXPECT_TRUE(WriteTrackResults(*db_, task, course::Route{}, flights));
    EXPECT_EQ(ReadTrackLines(*db_, task_).size(), 1u);
}

struct LineTextCase {
    const char* name;
    const char* text;
    bool reads;
    size_t points;
};

void PrintTo(const LineTextCase& c, std::ostream* os) { *os << c.name; }

class TrackLineTextTest : public testing::TestWithParam<LineTextCase> {};

TEST_P(TrackLineTextTest, ReadsOnlyWhatIsALine) {
    // The text either reads as a whole or not at all: any bad piece gives no value.
    std::optional<std::vector<LatLon>> line = ParseTrackLineText(GetParam().text);
    ASSERT_EQ(line.has_value(), GetParam().reads);
    if (line) {
        EXPECT_EQ(line->size(), GetParam().points);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TrackLineTextTest,
    testing::Values(LineTextCase{"Empty", "", true, 0},
                    LineTextCase{"OnePoint", "4612345,795678", true, 1},
                    LineTextCase{"Steps", "4612345,795678 -12,40 0,-3", true, 3},
                    LineTextCase{"Poles", "9000000,18000000 -18000000,-36000000", true, 2},
                    LineTextCase{"PastThePole", "9000000,0 1,0", false, 0},
                    LineTextCase{"HugeStep", "0,0 9223372036854775807,0", false, 0},
                    LineTextCase{"Overflow", "99999999999999999999,0", false, 0},
                    LineTextCase{"Letters", "46a,7", false, 0},
                    LineTextCase{"HalfAPoint", "4612345,", false, 0},
                    LineTextCase{"NoComma", "4612345 795678", false, 0},
                    LineTextCase{"ThreeNumbers", "1,2,3", false, 0},
                    LineTextCase{"Plus", "+1,2", false, 0},
                    LineTextCase{"TwoSpaces", "1,2  3,4", false, 0}),
    [](const testing::TestParamInfo<LineTextCase>& info) { return info.param.name; });

// Writing then reading a line returns every point within 5e-6 degrees, including points near the
// latitude and longitude limits.
TEST(TrackLineText, ALineReadsBackToTheMetre) {
    std::vector<LatLon> line{
        {46.123456, 7.987654}, {-33.5, -70.755}, {89.99999, 179.99999}, {0, -180}};
    std::optional<std::vector<LatLon>> back = ParseTrackLineText(TrackLineText(line));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_NEAR((*back)[i].lat, line[i].lat, 5e-6);
        EXPECT_NEAR((*back)[i].lon, line[i].lon, 5e-6);
    }
}

}  // namespace
