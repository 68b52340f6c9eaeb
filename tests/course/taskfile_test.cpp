/*
 * These tests read and write task files in two forms: a JSON form and a compact text form that
 * starts "XCTSK:". ReadXctsk takes the text, a name that begins every error message, and a UTC
 * offset in minutes that turns the file's Z times into local seconds. Round trips through
 * WriteXctsk and WriteXctskQr are checked turnpoint by turnpoint and by comparing optimised route
 * lengths. KeepWhatTheFileCannotHold merges a course read back with the stored one, and the number
 * codec is checked on its own. Broken or hostile text must raise TaskFileError, with a message
 * naming the file and the field.
 */
#include "course/taskfile.h"

#include <gtest/gtest.h>

#include <string>

#include "course/optimiser.h"

namespace course {
namespace {

// A task as an instrument writes it, with fields this reader does not know.
const char* kTask = R"({
  "taskType": "CLASSIC", "version": 1, "earthModel": "WGS84", "colour": "red",
  "turnpoints": [
    {"type": "TAKEOFF", "radius": 400, "waypoint": {"name": "LAUNCH", "description": "Meduno",
     "lat": 46.2181, "lon": 12.7901, "altSmoothed": 1200, "owner": "club"}},
    {"type": "SSS", "radius": 5000, "waypoint": {"name": "B01", "lat": 46.2181, "lon": 12.7901, "altSmoothed": 1200}},
    {"radius": 1000, "waypoint": {"name": "B07", "lat": 46.10, "lon": 12.55, "altSmoothed": 300}},
    {"type": "ESS", "radius": 2000, "waypoint": {"name": "B12", "lat": 46.05, "lon": 12.95, "altSmoothed": 150}},
    {"radius": 200, "waypoint": {"name": "GOAL", "lat": 46.04, "lon": 12.96, "altSmoothed": 150}}
  ],
  "takeoff": {"timeOpen": "09:30:00Z", "timeClose": "11:00:00Z"},
  "sss": {"type": "RACE", "direction": "EXIT", "timeGates": ["10:30:00Z", "10:45:00Z"]},
  "goal": {"type": "LINE", "deadline": "16:00:00Z"}
})";

TEST(TaskFileTest, ReadsAnXctrackTaskWithLocalTimes) {
    // An offset of 120 minutes puts local time at UTC+2.
    Course c = ReadXctsk(kTask, "day1.xctsk", 120);
    ASSERT_EQ(c.turnpoints.size(), 5u);
    EXPECT_EQ(c.turnpoints[0].role, Role::Takeoff);
    EXPECT_EQ(c.turnpoints[1].role, Role::StartOfSpeedSection);
    EXPECT_EQ(c.turnpoints[2].role, Role::Turnpoint);
    EXPECT_EQ(c.turnpoints[3].role, Role::EndOfSpeedSection);
    EXPECT_EQ(c.turnpoints[4].role, Role::Goal);
    EXPECT_EQ(c.turnpoints[0].turnpoint.description, "Meduno");
    EXPECT_DOUBLE_EQ(c.turnpoints[2].turnpoint.position.lon, 12.55);
    EXPECT_DOUBLE_EQ(c.turnpoints[3].turnpoint.altitude, 150);
    EXPECT_EQ(c.startDirection, StartDirection::Exit);
    EXPECT_EQ(c.type, SpeedSectionType::Race);
    // UTC+2: 10:30Z is 12:30 local.
    EXPECT_EQ(c.startGates, (std::vector<LocalSeconds>{12 * 3600 + 1800, 12 * 3600 + 2700}));
    EXPECT_EQ(c.takeoffOpen, 11 * 3600 + 1800);
    EXPECT_EQ(c.deadline, 18 * 3600);
    EXPECT_EQ(c.goalType, GoalType::Line);
    EXPECT_DOUBLE_EQ(c.goalLineLength, 400);  // twice the goal's radius
    EXPECT_EQ(c.utcOffsetMinutes, 120);
}

TEST(TaskFileTest, MissingDirectionIsInferredFromTheTakeoff) {
    std::string text = kTask;
    // This removes the whole `"direction": "EXIT", ` text, which is 21 characters long. The
    // take-off and the start share a centre, and the start radius is 5000, so the take-off lies
    // inside the start cylinder.
    text.replace(text.find("\"direction\": \"EXIT\", "), 21, "");
    EXPECT_EQ(ReadXctsk(text, "t", 0).startDirection, StartDirection::Exit);  // take-off inside
}

// Names, descriptions and roles must match exactly and radii to the last bit. Positions only need
// to match within `tolerance`, so forms that round coordinates can pass. `text` is printed on a
// count mismatch to show what was written.
void ExpectSameTurnpoints(const Course& back, const Course& c, double tolerance,
                          const std::string& text) {
    ASSERT_EQ(back.turnpoints.size(), c.turnpoints.size()) << text;
    for (size_t i = 0; i < c.turnpoints.size(); ++i) {
        const TaskTurnpoint &a = c.turnpoints[i], &b = back.turnpoints[i];
        EXPECT_EQ(b.turnpoint.name, a.turnpoint.name);
        EXPECT_EQ(b.turnpoint.description, a.turnpoint.description);
        EXPECT_NEAR(b.turnpoint.position.lat, a.turnpoint.position.lat, tolerance);
        EXPECT_NEAR(b.turnpoint.position.lon, a.turnpoint.position.lon, tolerance);
        EXPECT_DOUBLE_EQ(b.radius, a.radius);
        EXPECT_EQ(b.role, a.role);
    }
}

TEST(TaskFileTest, WrittenTasksReadBackAsTheSameCourse) {
    // An offset of -180 minutes is UTC-3. Every time must survive the shift both ways.
    Course c = ReadXctsk(kTask, "day1.xctsk", -180);
    c.esClose.reset();  // the task format has no place for it
    std::string text = WriteXctsk(c);
    Course back = ReadXctsk(text, "back", -180);
    ExpectSameTurnpoints(back, c, 1e-12, text);
    EXPECT_EQ(back.startGates, c.startGates);
    EXPECT_EQ(back.startDirection, c.startDirection);
    EXPECT_EQ(back.deadline, c.deadline);
    EXPECT_EQ(back.takeoffOpen, c.takeoffOpen);
    EXPECT_EQ(back.takeoffClose, c.takeoffClose);
    EXPECT_EQ(back.goalType, c.goalType);
    EXPECT_DOUBLE_EQ(back.goalLineLength, c.goalLineLength);
    // The same course must give the same optimised length to a micrometre.
    EXPECT_NEAR(OptimisedRoute(back).distance, OptimisedRoute(c).distance, 1e-6);
}

TEST(TaskFileTest, QrTextKeepsTheCourseButNotTheTakeoff) {
    Course c = ReadXctsk(kTask, "day1.xctsk", -180);
    std::string text = WriteXctskQr(c);
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // "XCTSK:{".
    ASSERT_EQ(text.rfind("XCTSK:{", 0), 0u) << text;
    Course back = ReadXctsk(text, "back", -180);
    // The QR form has no take-off; the rest comes back, to 5 decimals.
    Course without_takeoff = c;
    without_takeoff.turnpoints.erase(without_takeoff.turnpoints.begin());
    // A tolerance of 0.6e-5 degrees allows for rounding to 5 decimals, at most 0.5e-5, plus a
    // margin.
    ExpectSameTurnpoints(back, without_takeoff, 0.6e-5, text);
    EXPECT_FALSE(back.takeoffOpen);
    EXPECT_EQ(back.startGates, c.startGates);
    EXPECT_EQ(back.startDirection, c.startDirection);
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.deadline, c.deadline);
    EXPECT_EQ(back.goalType, c.goalType);
    EXPECT_DOUBLE_EQ(back.goalLineLength, c.goalLineLength);
    // Rounding the positions can move the optimised length by up to 2 m.
    EXPECT_NEAR(OptimisedRoute(back).distance, OptimisedRoute(without_takeoff).distance, 2.0);

    // Take-off and goal alone: the take-off stays, as the first cylinder.
    Course two = c;
    // This keeps only the first and last turnpoints, the take-off and the goal. The gates are
    // cleared because start gates without a start of speed section are a fault.
    two.turnpoints.erase(two.turnpoints.begin() + 1, two.turnpoints.end() - 1);
    two.startGates.clear();
    Course two_back = ReadXctsk(WriteXctskQr(two), "two", 0);
    ASSERT_EQ(two_back.turnpoints.size(), 2u);
    EXPECT_EQ(two_back.turnpoints[0].turnpoint.name, "LAUNCH");
}

// A task file read again over the stored task: what its form has no place
// for stays as stored.
TEST(TaskFileTest, ReadingAgainKeepsWhatTheFileCannotHold) {
    Course stored = ReadXctsk(kTask, "day1.xctsk", 120);
    stored.esClose = 17 * 3600;
    stored.startClose = 14 * 3600;

    // The last argument is false for the JSON form and true for the compact form, matching what
    // IsXctskQr reports for each.
    Course file =
        KeepWhatTheFileCannotHold(ReadXctsk(WriteXctsk(stored), "again", 120), stored, false);
    EXPECT_EQ(file.esClose, stored.esClose);
    EXPECT_EQ(file.startClose, stored.startClose);  // the file holds it itself
    EXPECT_EQ(file.takeoffOpen, stored.takeoffOpen);

    std::string qr = WriteXctskQr(stored);
    ASSERT_TRUE(IsXctskQr(qr));
    ASSERT_FALSE(IsXctskQr(WriteXctsk(stored)));
    // The compact form drops the take-off. Merging puts it back from the stored course, so the
    // count of turnpoints matches again.
    Course back = KeepWhatTheFileCannotHold(ReadXctsk(qr, "qr", 120), stored, true);
    ASSERT_EQ(back.turnpoints.size(), stored.turnpoints.size());
    EXPECT_EQ(back.turnpoints[0].role, Role::Takeoff);
    EXPECT_EQ(back.turnpoints[0].turnpoint.name, "LAUNCH");
    EXPECT_EQ(back.takeoffOpen, stored.takeoffOpen);
    EXPECT_EQ(back.takeoffClose, stored.takeoffClose);
    EXPECT_EQ(back.startClose, stored.startClose);
    EXPECT_EQ(back.esClose, stored.esClose);
    // The length comes back with the take-off (to the QR form's rounding).
    EXPECT_NEAR(OptimisedRoute(back).distance, OptimisedRoute(stored).distance, 2.0);

    // Values the file gives win over the stored ones.
    Course later = stored;
    // Only the deadline differs from the stored course, so the result must take it from the file.
    later.deadline = 19 * 3600;
    Course changed =
        KeepWhatTheFileCannotHold(ReadXctsk(WriteXctskQr(later), "qr", 120), stored, true);
    EXPECT_EQ(changed.deadline, 19 * 3600);
}

TEST(TaskFileTest, QrTextReadsTheCompactFields) {
    // Longitude, latitude (times 1e5), altitude and radius, each number on
    // its own; types 2 and 3 mark the speed section; s.t 2 is elapsed time,
    // s.d 2 an exit start; g.t 1 a goal line.
    std::string z1 = EncodePolylineNumbers({1279010, 4621810, 1200, 5000});
    // This turnpoint gives 46.1, 12.55 and 300 m altitude after dividing the first two numbers by
    // 1e5.
    std::string z2 = EncodePolylineNumbers({1255000, 4610000, 300, 1000});
    // The goal's radius is 250, so its line is read as 500 m long, twice the radius.
    std::string z3 = EncodePolylineNumbers({1296000, 4604000, 150, 250});
    std::string text = "XCTSK:{\"taskType\":\"CLASSIC\",\"version\":2,\"t\":[{\"z\":\"" + z1 +
                       "\",\"n\":\"B01\",\"t\":2},{\"z\":\"" + z2 +
                       "\",\"n\":\"B07\",\"d\":\"Bridge\"},{\"z\":\"" + z3 +
                       "\",\"n\":\"GOAL\",\"t\":3}],\"s\":{\"g\":[\"10:00:00Z\"],\"d\":2,"
                       "\"t\":2},\"g\":{\"d\":\"15:00:00Z\",\"t\":1},\"e\":0}";
    // An offset of 60 minutes turns 10:00Z into an 11:00 gate and 15:00Z into a 16:00 deadline.
    Course c = ReadXctsk(text, "qr.txt", 60);
    ASSERT_EQ(c.turnpoints.size(), 3u);
    EXPECT_EQ(c.turnpoints[0].role, Role::StartOfSpeedSection);
    EXPECT_EQ(c.turnpoints[1].role, Role::Turnpoint);
    EXPECT_EQ(c.turnpoints[2].role, Role::Goal);
    EXPECT_DOUBLE_EQ(c.turnpoints[1].turnpoint.position.lat, 46.1);
    EXPECT_DOUBLE_EQ(c.turnpoints[1].turnpoint.position.lon, 12.55);
    EXPECT_DOUBLE_EQ(c.turnpoints[1].turnpoint.altitude, 300);
    EXPECT_DOUBLE_EQ(c.turnpoints[0].radius, 5000);
    EXPECT_EQ(c.turnpoints[1].turnpoint.description, "Bridge");
    EXPECT_EQ(c.type, SpeedSectionType::ElapsedTime);
    EXPECT_EQ(c.startDirection, StartDirection::Exit);
    EXPECT_EQ(c.startGates, std::vector<LocalSeconds>{11 * 3600});
    EXPECT_EQ(c.deadline, 16 * 3600);
    EXPECT_EQ(c.goalType, GoalType::Line);
    EXPECT_DOUBLE_EQ(c.goalLineLength, 500);
}

TEST(TaskFileTest, GoalEndingTheSpeedSectionIsWrittenAsEss) {
    Course c = ReadXctsk(kTask, "t", 0);
    // Without an explicit end of speed section, the goal ends it. The written file must still
    // carry an "ESS" type somewhere, and reading it back must keep the last turnpoint as goal.
    c.turnpoints[3].role = Role::Turnpoint;
    std::string text = WriteXctsk(c);
    EXPECT_NE(text.find("\"ESS\""), std::string::npos);
    EXPECT_EQ(ReadXctsk(text, "t", 0).turnpoints[4].role, Role::Goal);
}

TEST(TaskFileTest, PolylineNumbersDecodeAsPublished) {
    // A waypoint of the QR form: longitude, latitude (times 1e5), altitude.
    EXPECT_EQ(DecodePolylineNumbers("|dz~FligrB?"),
              (std::vector<long long>{-4191839, -1888423, 0}));
    // The format's own example: 147.97455 E, 36.18604 S, 940 m, radius 400 m.
    EXPECT_EQ(EncodePolylineNumbers({14797455, -3618604, 940, 400}), "}gdf[vqz{Ewy@_X");
    // The list covers zero, ±1, coordinates near ±180 times 1e5, and a large altitude and radius.
    // Each must come back exactly after encoding and decoding.
    std::vector<long long> numbers{0, 1, -1, 17999999, -17999999, 8848, 50000};
    EXPECT_EQ(DecodePolylineNumbers(EncodePolylineNumbers(numbers)), numbers);
    EXPECT_THROW(DecodePolylineNumbers("|dz~"), std::invalid_argument);  // cut in a number
    // Text holding a space is refused as well.
    EXPECT_THROW(DecodePolylineNumbers("ab c"), std::invalid_argument);
}

TEST(TaskFileTest, HostileTaskFilesAreRefusedNamingTheField) {
    // Replaces the first match of `from`. When `from` is missing, it records a failure and returns
    // the task unchanged, so the bad case cannot pass silently.
    auto with = [](const std::string& from, const std::string& to) {
        std::string text = kTask;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Cutting the text at 300 characters leaves broken JSON. The byte 0xE9 alone is not valid
    // UTF-8. 1e309 is beyond a double's range. All three are refused as not being JSON at all.
    const Case cases[] = {
        {"missing version", with("\"version\": 1, ", ""), "task.xctsk: field version is missing"},
        {"unknown version", with("\"version\": 1", "\"version\": 3"),
         "task.xctsk: field version 3 is not supported (task files are version 1)"},
        {"truncated", std::string(kTask).substr(0, 300), "task.xctsk: not a task file (JSON)"},
        {"wrong encoding",
         with("Meduno",
              "M\xe9"
              "duno"),
         "task.xctsk: not a task file (JSON)"},
        {"latitude 91", with("\"lat\": 46.10", "\"lat\": 91"),
         "task.xctsk: turnpoint 3 (B07): latitude must be between -90 and 90"},
        {"radius -1", with("\"radius\": 1000", "\"radius\": -1"),
         "task.xctsk: turnpoint 3 (B07): radius must be between 0 and 1000000 m"},
        {"missing radius", with("\"radius\": 1000, ", ""),
         "task.xctsk: field turnpoints[2].radius is missing"},
        {"text for a number", with("\"lon\": 12.55", "\"lon\": \"12.55\""),
         "task.xctsk: field turnpoints[2].waypoint.lon must be a number"},
        {"number beyond a double", with("\"lon\": 12.55", "\"lon\": 1e309"),
         "task.xctsk: not a task file (JSON)"},
        {"start after deadline", with("\"16:00:00Z\"", "\"10:00:00Z\""),
         "task.xctsk: the start (10:30:00) is not before the deadline (10:00:00)"},
        {"bad time", with("\"10:45:00Z\"", "\"10:75\""),
         "task.xctsk: field sss.timeGates[1] must be a time HH:MM:SSZ, not \"10:75\""},
        {"unknown turnpoint type", with("\"type\": \"ESS\"", "\"type\": \"FINISH\""),
         "task.xctsk: field turnpoints[3].type must be TAKEOFF, SSS or ESS, not \"FINISH\""},
        {"not an object", "[1, 2]", "task.xctsk: not a task file: the text is not a JSON object"},
        {"QR text of version 1", "XCTSK:{\"taskType\":\"CLASSIC\",\"version\":1,\"t\":[]}",
         "task.xctsk: field version 1 is not supported (QR tasks are version 2)"},
        {"QR turnpoint type unknown",
         "XCTSK:{\"taskType\":\"CLASSIC\",\"version\":2,\"t\":[{\"n\":\"A\",\"z\":\"caamAc~ayG_"
         "jAowH\","
         "\"t\":1}]}",
         "task.xctsk: field t[0].t must be 2 (SSS) or 3 (ESS)"},
        {"QR turnpoint cut short",
         "XCTSK:{\"taskType\":\"CLASSIC\",\"version\":2,\"t\":[{\"n\":\"A\",\"z\":\"|dz~F\"}]}",
         "task.xctsk: field t[0].z must hold longitude, latitude, altitude and radius"},
    };
    // Each text must throw TaskFileError, and the message must begin with the expected text, which
    // the rfind at position 0 checks. Any other exception escapes and fails the test.
    for (const Case& k : cases) {
        try {
            ReadXctsk(k.text, "task.xctsk", 0);
            ADD_FAILURE() << k.what << ": accepted";
        } catch (const TaskFileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(k.message, 0), 0u) << k.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace course
