// Results entered by hand: what each entry does to a pilot's row, and the
// entries that make no sense for the task or the row.
#include "db/resultentry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/support.h"

namespace {

// Tests ApplyResultEntry, which applies a hand-typed TResultEntry to a pilot's TEntryRow for a
// given TEntryTask. It returns an empty string when it accepts the entry and a message when it
// refuses it. Small builders make the tasks, the rows and the entries, and each case combines one
// of each. Accepted cases compare the whole row with a row built by a factory. Refused cases check
// that the message holds a fragment and that the row is unchanged. The helpers ParseTimeOfDay,
// TaskDay, SecondsOfDay, ParsePenalty and PenaltyText are tested on their own, and stored times
// are counted in days, so kDay is a whole-day offset.
constexpr double kDay = 37814;  // 2003-07-12
// One hour as a fraction of a day, so 12 * kHour is 0.5 and 12:00 on the task day is kDay + 0.5.
constexpr double kHour = 1.0 / 24;

// A race of 80 km with a 70 km speed section; the start is open from 12:00
// to 14:00.
TEntryTask Race() {
    TEntryTask task;
    task.type = "RACE";
    task.distance = 80;
    task.ssDistance = 70;
    // The start window is stored as absolute day values: 12:00 is kDay + 0.5 and 14:00 is kDay +
    // 0.5833.
    task.ssOpen = kDay + 12 * kHour;
    task.ssClose = kDay + 14 * kHour;
    task.day = kDay;
    return task;
}

// A FREE task has only a distance and no speed section. The refused cases show that times and GOAL
// are turned down for it, while a landing beyond its 120 km is accepted.
TEntryTask Free() {
    TEntryTask task;
    task.type = "FREE";
    task.distance = 120;
    task.day = kDay;
    return task;
}

TEntryTask WithoutDate(TEntryTask task) {
    // A day of 0 marks a file that keeps bare times of day, so the window shifts back to 0.5 to
    // 0.5833 with no day part.
    task.day = 0;
    task.ssOpen -= kDay;
    task.ssClose -= kDay;
    return task;
}

TEntryTask WithoutDistance(TEntryTask task) {
    // A distance of 0 means the task has none. GOAL then keeps the distance typed, and GOAL with
    // no distance typed is refused.
    task.distance = 0;
    return task;
}

TEntryRow Fresh() {
    TEntryRow row;
    // NYP with every other field left at its default. The refusals show that NYP counts as not
    // having flown, so times cannot be given to this row.
    row.status = "NYP";
    return row;
}

// Landed out at 75 km after reaching the end of the speed section at
// 14:00:00, having started at 12:10:00, with a comment.
TEntryRow LandedAtEs() {
    TEntryRow row;
    row.status = "LO";
    row.distance = row.distanceReal = 75;
    row.ssTime = kDay + (12 + 10.0 / 60) * kHour;
    row.esTime = kDay + 14 * kHour;
    // The time is the end of the speed section minus the start, 14:00 - 12:10 = 1 h 50 min. The
    // speed uses the 70 km speed section, not the 75 km flown: 70 / 1.8333 ≈ 38.18 km/h.
    row.time = (1 + 50.0 / 60) * kHour;
    row.speed = 70 / (1 + 50.0 / 60);
    row.reachedES = true;
    row.comment = "witness";
    return row;
}

TResultEntry Entry(const char* status, std::optional<double> distance = std::nullopt,
                   const char* start = nullptr, const char* es = nullptr) {
    TResultEntry entry;
    // A null status, start or end time leaves that field of the entry unset, so the entry changes
    // only what is given. Times are read into seconds of the day.
    if (status != nullptr) entry.status = status;
    entry.distance = distance;
    if (start != nullptr) entry.start = ParseTimeOfDay(start);
    if (es != nullptr) entry.es = ParseTimeOfDay(es);
    return entry;
}

TResultEntry Penalty(double value, int type = 1) {
    TResultEntry entry;
    // Type 1 is a penalty in points and type 2 is a percentage, as PenaltyText shows with "50" and
    // "20%".
    entry.penalty = TPenaltyEntry{type, value};
    return entry;
}

// The race with gates every quarter hour from 12:00 to 13:30, the end of the
// speed section closing at 16:00 and the deadline at 17:00.
TEntryTask RaceWithGates() {
    TEntryTask task = Race();
    task.race = true;
    // Gates are seconds of the day, 900 s apart: seven of them, from 43200 (12:00) to 48600
    // (13:30).
    task.gates = {12 * 3600, 12 * 3600 + 900, 12 * 3600 + 1800, 12 * 3600 + 2700,
                  13 * 3600, 13 * 3600 + 900, 13 * 3600 + 1800};
    // Unlike the gates, the close of the end of the speed section and the deadline are absolute
    // day values, like the other stored times.
    task.esClose = kDay + 16 * kHour;
    task.deadline = kDay + 17 * kHour;
    return task;
}

TEntryTask ElapsedWithGates() {
    TEntryTask task = RaceWithGates();
    // The same gates without race, so the start is taken as typed instead of being moved back to a
    // gate.
    task.race = false;
    return task;
}

TEntryTask GatesFromAQuarterPast() {
    TEntryTask task = RaceWithGates();
    // Dropping the 12:00 gate makes 12:15 the first gate, so a start at 12:10 is refused.
    task.gates.erase(task.gates.begin());
    return task;
}

TEntryTask DeadlineOnly() {
    TEntryTask task = RaceWithGates();
    // An esClose of 0 means there is no close, so only the 17:00 deadline limits the arrival.
    task.esClose = 0;
    return task;
}

TResultEntry Comment(const std::string& text) {
    TResultEntry entry;
    // An entry that sets only the comment. An empty text is still a value and clears the stored
    // comment.
    entry.comment = text;
    return entry;
}

void ExpectRow(const TEntryRow& actual, const TEntryRow& expected) {
    EXPECT_EQ(actual.status, expected.status);
    // Times and speeds are computed, so doubles are compared within 1e-9. Strings, flags and
    // penalty fields must match exactly.
    EXPECT_NEAR(actual.distance, expected.distance, 1e-9);
    EXPECT_NEAR(actual.distanceReal, expected.distanceReal, 1e-9);
    EXPECT_NEAR(actual.ssTime, expected.ssTime, 1e-9);
    EXPECT_NEAR(actual.esTime, expected.esTime, 1e-9);
    EXPECT_NEAR(actual.time, expected.time, 1e-9);
    EXPECT_NEAR(actual.speed, expected.speed, 1e-9);
    EXPECT_EQ(actual.reachedES, expected.reachedES);
    EXPECT_EQ(actual.penaltyPoints, expected.penaltyPoints);
    EXPECT_EQ(actual.penaltyValue, expected.penaltyValue);
    EXPECT_EQ(actual.penaltyType, expected.penaltyType);
    EXPECT_EQ(actual.comment, expected.comment);
}

struct TAcceptedCase {
    const char* name;
    TEntryTask task;
    TEntryRow row;
    TResultEntry entry;
    // A plain function pointer, so the captureless lambdas in the cases convert to it and the
    // expected row is built only when the test runs.
    TEntryRow (*expected)();
};

// gtest then shows the case name instead of a byte dump of the struct.
void PrintTo(const TAcceptedCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture: each case carries its task, row, entry and expected row.
class ResultEntryTest : public ::testing::TestWithParam<TAcceptedCase> {};

TEST_P(ResultEntryTest, WritesTheRow) {
    const TAcceptedCase& c = GetParam();
    // The parameter is const and ApplyResultEntry writes into the row, so it works on a copy.
    TEntryRow row = c.row;
    EXPECT_EQ(ApplyResultEntry(c.task, c.entry, row), "");
    ExpectRow(row, c.expected());
}

// CaseName gives each instance the name field of its case as its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultEntryTest,
    ::testing::Values(
        TAcceptedCase{"LandedOut", Race(), Fresh(), Entry("LO", 42.5),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          // A landing sets both distance and distanceReal to the value typed and
                          // touches no time fields.
                          r.distance = r.distanceReal = 42.5;
                          return r;
                      }},
        TAcceptedCase{"GoalFliesTheTaskDistanceWithItsTimes", Race(), Fresh(),
                      Entry("GOAL", std::nullopt, "12:30:00", "14:30:00"),
                      [] {
                          TEntryRow r;
                          r.status = "GOAL";
                          // GOAL with no distance takes the task's 80 km. From 12:30 to 14:30 the
                          // time is 2 h, so the speed is 70 km / 2 h = 35 km/h.
                          r.distance = r.distanceReal = 80;
                          r.ssTime = kDay + 12.5 * kHour;
                          r.esTime = kDay + 14.5 * kHour;
                          r.time = 2 * kHour;
                          r.speed = 35;
                          r.reachedES = true;
                          return r;
                      }},
        TAcceptedCase{"GoalWithTheTaskDistanceGiven", Race(), Fresh(), Entry("GOAL", 80.0004),
                      [] {
                          TEntryRow r;
                          r.status = "GOAL";
                          // 80.0004 km is not refused as beyond the task and is stored as exactly
                          // the task distance, 80. A value of 80.1 is refused.
                          r.distance = r.distanceReal = 80;
                          return r;
                      }},
        TAcceptedCase{"GoalOfATaskWithoutDistance", WithoutDistance(Race()), Fresh(),
                      Entry("GOAL", 55),
                      [] {
                          TEntryRow r;
                          r.status = "GOAL";
                          // With a task of no distance there is nothing to fill in, so GOAL keeps
                          // the 55 km typed.
                          r.distance = r.distanceReal = 55;
                          return r;
                      }},
        TAcceptedCase{"TimesOfAFileThatKeepsNoDates", WithoutDate(Race()), Fresh(),
                      Entry("LO", 75, "12:00:00", "13:45:36"),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          r.distance = r.distanceReal = 75;
                          // With day 0, times are stored without a day part. 12:00 is 0.5, and
                          // 13:45:36 is 13 + 0.75 + 0.01 = 13.76 h, so the time is 1.76 h and the
                          // speed is 70 / 1.76 ≈ 39.77 km/h.
                          r.ssTime = 0.5;
                          r.esTime = 13.76 * kHour;
                          r.time = 1.76 * kHour;
                          r.speed = 70 / 1.76;
                          r.reachedES = true;
                          return r;
                      }},
        TAcceptedCase{"NewStartKeepsTheStoredArrival", Race(), LandedAtEs(),
                      Entry(nullptr, std::nullopt, "12:20:00"),
                      [] {
                          TEntryRow r = LandedAtEs();
                          // Only the start is typed, so the stored 14:00 arrival is kept. 14:00 -
                          // 12:20 = 1 h 40 min = 5/3 h, and 70 / (5/3) = 42 km/h.
                          r.ssTime = kDay + (12 + 20.0 / 60) * kHour;
                          r.time = (1 + 40.0 / 60) * kHour;
                          r.speed = 42;
                          return r;
                      }},
        TAcceptedCase{"GoalAfterAProtestKeepsTheTimes", Race(), LandedAtEs(), Entry("GOAL"),
                      [] {
                          TEntryRow r = LandedAtEs();
                          // GOAL with no distance raises the distance to 80 km. The stored start,
                          // arrival, time and speed stay as they were.
                          r.status = "GOAL";
                          r.distance = r.distanceReal = 80;
                          return r;
                      }},
        TAcceptedCase{"AbsentKeepsNoFlight", Race(), LandedAtEs(), Entry("ABS"),
                      [] {
                          TEntryRow r;
                          // ABS clears every flight field back to its default but keeps the
                          // comment.
                          r.status = "ABS";
                          r.comment = "witness";
                          return r;
                      }},
        TAcceptedCase{"FreeDistanceBeyondTheTaskDistance", Free(), Fresh(), Entry("LO", 131.2),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          // In a FREE task the distance may go beyond the task's 120 km.
                          r.distance = r.distanceReal = 131.2;
                          return r;
                      }},
        TAcceptedCase{"PenaltyAloneKeepsTheFlight", Race(), LandedAtEs(), Penalty(50),
                      [] {
                          TEntryRow r = LandedAtEs();
                          // A penalty in points is written into both penaltyPoints and
                          // penaltyValue, and the flight is left alone.
                          r.penaltyPoints = 50;
                          r.penaltyValue = 50;
                          r.penaltyType = 1;
                          return r;
                      }},
        TAcceptedCase{"PenaltyOfAPilotWhoDidNotFly", Race(), Fresh(), Penalty(20),
                      [] {
                          TEntryRow r = Fresh();
                          // A penalty can be given to a row that has not flown, although times
                          // cannot.
                          r.penaltyPoints = 20;
                          r.penaltyValue = 20;
                          r.penaltyType = 1;
                          return r;
                      }},
        TAcceptedCase{"NoPenaltyAnyMore", Race(),
                      [] {
                          // A row that already has a 50-point penalty. Penalty(0) must bring it
                          // back to LandedAtEs, with all three penalty fields at their defaults.
                          TEntryRow r = LandedAtEs();
                          r.penaltyPoints = 50;
                          r.penaltyValue = 50;
                          r.penaltyType = 1;
                          return r;
                      }(),
                      Penalty(0), LandedAtEs},
        TAcceptedCase{"PercentPenaltyIsCountedWhenTheTaskIsScored", Race(), LandedAtEs(),
                      Penalty(20, 2),
                      [] {
                          TEntryRow r = LandedAtEs();
                          // A percentage sets penaltyValue and penaltyType only. penaltyPoints
                          // stays 0, so the points are not worked out at entry time.
                          r.penaltyValue = 20;
                          r.penaltyType = 2;
                          return r;
                      }},
        TAcceptedCase{"RaceStartCountsFromTheGateBeforeIt", RaceWithGates(), Fresh(),
                      Entry("LO", 75, "12:31:03", "14:00:00"),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          r.distance = r.distanceReal = 75;
                          // In a race the start at 12:31:03 counts from the 12:30 gate before it.
                          // 14:00 - 12:30 = 1.5 h, giving 70 / 1.5 ≈ 46.67 km/h.
                          r.ssTime = kDay + 12.5 * kHour;
                          r.esTime = kDay + 14 * kHour;
                          r.time = 1.5 * kHour;
                          r.speed = 70 / 1.5;
                          r.reachedES = true;
                          return r;
                      }},
        TAcceptedCase{"ElapsedTimeStartCountsAsTyped", ElapsedWithGates(), Fresh(),
                      Entry("LO", 75, "12:31:03", "14:00:00"),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          r.distance = r.distanceReal = 75;
                          // Without race the start stays at 12:31:03, which is 45063 s. 14:00
                          // minus that is 5337 s (1:28:57), and 70 / (5337 / 3600) ≈ 47.22 km/h.
                          r.ssTime = kDay + (12 * 3600 + 31 * 60 + 3) / 86400.0;
                          r.esTime = kDay + 14 * kHour;
                          r.time = (3600 + 28 * 60 + 57) / 86400.0;
                          r.speed = 70 / ((3600 + 28 * 60 + 57) / 3600.0);
                          r.reachedES = true;
                          return r;
                      }},
        TAcceptedCase{"ArrivalAtTheCloseCounts", RaceWithGates(), Fresh(),
                      Entry("LO", 75, "12:00:00", "16:00:00"),
                      [] {
                          TEntryRow r;
                          r.status = "LO";
                          r.distance = r.distanceReal = 75;
                          r.ssTime = kDay + 12 * kHour;
                          // An arrival exactly at the 16:00 close is accepted, while 16:00:01 is
                          // refused. 4 h over 70 km gives 17.5 km/h.
                          r.esTime = kDay + 16 * kHour;
                          r.time = 4 * kHour;
                          r.speed = 70 / 4.0;
                          r.reachedES = true;
                          return r;
                      }},
        TAcceptedCase{"CommentOfNinetyCharacters", Race(), Fresh(), Comment([] {
                          std::string text;
                          // In UTF-8 each é takes two bytes, so a 180-byte comment is accepted:
                          // the 90 limit counts characters, not bytes.
                          for (int i = 0; i < 90; ++i) text += "é";
                          return text;
                      }()),
                      [] {
                          TEntryRow r = Fresh();
                          for (int i = 0; i < 90; ++i) r.comment += "é";
                          return r;
                      }},
        TAcceptedCase{"EmptyCommentClears", Race(), LandedAtEs(), Comment(""),
                      [] {
                          TEntryRow r = LandedAtEs();
                          // An empty comment replaces "witness" and leaves the rest of the row as
                          // it was.
                          r.comment = "";
                          return r;
                      }}),
    testing_support::CaseName());

struct TRefusedCase {
    const char* name;
    TEntryTask task;
    TEntryRow row;
    TResultEntry entry;
    // A fragment that must appear somewhere in the message returned, not the whole message.
    const char* message;
};

void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

class ResultEntryRefusedTest : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(ResultEntryRefusedTest, SaysWhyAndLeavesTheRow) {
    const TRefusedCase& c = GetParam();
    // The row is copied so the result can be compared with the untouched c.row afterwards.
    TEntryRow row = c.row;
    std::string problem = ApplyResultEntry(c.task, c.entry, row);
    // A refusal must be a message that is not empty and holds the fragment; the message is printed
    // when it does not.
    EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
    // A refused entry must leave the whole row unchanged, with no field half-applied.
    ExpectRow(row, c.row);
}

// The same naming as the accepted cases. These cases cover bad statuses, distances, times,
// penalties and comments.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultEntryRefusedTest,
    ::testing::Values(
        TRefusedCase{"UnknownStatus", Race(), Fresh(), Entry("DF"), "unknown status \"DF\""},
        TRefusedCase{"DistanceOfAnAbsentPilot", Race(), Fresh(), Entry("ABS", 10),
                     "status ABS did not fly"},
        TRefusedCase{"TimesOfAPilotNotYetProcessed", Race(), Fresh(),
                     Entry(nullptr, std::nullopt, "12:30:00"), "status NYP did not fly"},
        TRefusedCase{"NegativeDistance", Race(), Fresh(), Entry("LO", -0.1), "0 km or more"},
        TRefusedCase{"GoalShortOfTheTask", Race(), Fresh(), Entry("GOAL", 70),
                     "a pilot in goal flew the whole task, 80.000 km"},
        TRefusedCase{"GoalWithoutAnyDistance", WithoutDistance(Race()), Fresh(), Entry("GOAL"),
                     "the task has no distance"},
        TRefusedCase{"LandedOutBeyondTheTask", Race(), Fresh(), Entry("LO", 80.1),
                     "80.100 km is more than the task's distance, 80.000 km"},
        TRefusedCase{"EndOfSpeedSectionBeforeTheStart", Race(), Fresh(),
                     Entry("LO", 75, "13:00:00", "12:59:59"),
                     "the end of the speed section (12:59:59) is not after the start (13:00:00)"},
        TRefusedCase{"EndOfSpeedSectionAtTheStart", Race(), Fresh(),
                     Entry("LO", 75, "13:00:00", "13:00:00"), "is not after the start"},
        TRefusedCase{"NewStartAfterTheStoredArrival", Race(), LandedAtEs(),
                     Entry(nullptr, std::nullopt, "14:00:00", nullptr), "not after the start"},
        TRefusedCase{"EndOfSpeedSectionWithoutStart", Race(), Fresh(),
                     Entry("LO", 75, nullptr, "14:00:00"), "needs the start time"},
        TRefusedCase{"StartBeforeItOpens", Race(), Fresh(), Entry("LO", 5, "11:59:59"),
                     "before the start opens (12:00:00)"},
        TRefusedCase{"StartAfterItCloses", WithoutDate(Race()), Fresh(), Entry("LO", 5, "14:00:01"),
                     "after the start closes (14:00:00)"},
        TRefusedCase{"TimesInAFreeDistanceTask", Free(), Fresh(), Entry("LO", 5, "12:00:00"),
                     "FREE task: it has no speed section"},
        TRefusedCase{"GoalInAFreeDistanceTask", Free(), Fresh(), Entry("GOAL", 120),
                     "FREE task: it has no goal"},
        TRefusedCase{"NegativePenalty", Race(), LandedAtEs(), Penalty(-5), "0 points or more"},
        TRefusedCase{"PenaltyInPartsOfAPoint", Race(), LandedAtEs(), Penalty(12.5),
                     "a penalty in points is a whole number"},
        TRefusedCase{"PenaltyOverTheWholeScore", Race(), LandedAtEs(), Penalty(120, 2),
                     "0 % to 100 %"},
        TRefusedCase{"ArrivalAfterTheEndOfSpeedSectionCloses", RaceWithGates(), Fresh(),
                     Entry("LO", 75, "12:00:00", "16:00:01"),
                     "the end of the speed section (16:00:01) is after it closes (16:00:00)"},
        TRefusedCase{"ArrivalAfterTheDeadline", DeadlineOnly(), Fresh(),
                     Entry("LO", 75, "12:00:00", "17:00:01"),
                     "after the task's deadline (17:00:00)"},
        TRefusedCase{"StartBeforeTheFirstGate", GatesFromAQuarterPast(), Fresh(),
                     Entry("LO", 75, "12:10:00"), "before the first gate (12:15:00)"},
        TRefusedCase{"DistanceThatIsNoNumber", Race(), Fresh(),
                     Entry("LO", std::numeric_limits<double>::infinity()), "0 km or more"},
        TRefusedCase{"CommentTooLong", Race(), Fresh(), Comment(std::string(91, 'x')),
                     "longer than 90 characters"},
        TRefusedCase{"CommentOnTwoLines", Race(), Fresh(), Comment("one\ntwo"), "line break"}),
    testing_support::CaseName());

TEST(ResultEntryTimeTest, TimesOfDay) {
    // A time is HH:MM or HH:MM:SS with two digits in each field, hours 0–23 and minutes and
    // seconds 0–59. So "07:05" is 7·3600 + 5·60 = 25500, and "24:00:00", "1:30", "12:30:" and a
    // leading blank get nullopt.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12:30:05", 45005}, {"00:00", 0},     {"23:59:59", 86399},
        {"07:05", 25500},    {"24:00:00", {}}, {"12:60", {}},
        {"12:30:60", {}},    {"1:30", {}},     {"12:30:5", {}},
        {"12-30", {}},       {"", {}},         {"12:30:00:00", {}},
        {" 12:30", {}},      {"12:30:", {}},   {"123:00", {}},
    };
    // The typed text is printed with any failure, so the case that failed can be seen.
    for (const auto& [text, seconds] : cases) EXPECT_EQ(ParseTimeOfDay(text), seconds) << text;
}

TEST(ResultEntryTimeTest, TaskDayComesFromTheFirstStoredTime) {
    // Zeros are skipped, and the whole-day part of the first stored time that is not zero is the
    // task day: kDay + 0.5 gives kDay.
    EXPECT_EQ(TaskDay({0, kDay + 0.5, kDay + 1.5}), kDay);
    // Here the first stored time that is not zero is below one day, so it is taken as a bare time
    // of day and the day is 0, whatever comes after it.
    EXPECT_EQ(TaskDay({0.52, kDay + 0.5}), 0);  // the file keeps bare times of day
    EXPECT_EQ(TaskDay({0, 0}), 0);
    // Only the part within the day counts: 45005 / 86400 of a day above kDay gives 45005 s.
    EXPECT_EQ(SecondsOfDay(kDay + 45005.0 / 86400), 45005);
    // The result stays within 0 to 86399, so a value just before midnight does not round up to
    // 86400.
    EXPECT_EQ(SecondsOfDay(kDay + 1 - 1e-9), 86399);  // stays on its own day
}

struct TPenaltyTextCase {
    const char* name;
    const char* text;
    // When a value is given, it is the type and value that ParsePenalty must return.
    std::optional<TPenaltyEntry> expected;  // nullopt: refused
};

void PrintTo(const TPenaltyTextCase& c, std::ostream* os) { *os << c.name; }

class PenaltyTextTest : public ::testing::TestWithParam<TPenaltyTextCase> {};

TEST_P(PenaltyTextTest, ReadsPointsOrPercent) {
    const TPenaltyTextCase& c = GetParam();
    std::string problem;
    // ParsePenalty reports a refusal by returning nullopt and filling problem, which it takes by
    // reference.
    std::optional<TPenaltyEntry> read = ParsePenalty(c.text, problem);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << problem;
    if (!read) {
        // A refusal message must quote the text that was typed.
        EXPECT_NE(problem.find(c.text), std::string::npos) << problem;
        return;
    }
    EXPECT_EQ(read->type, c.expected->type);
    EXPECT_EQ(read->value, c.expected->value);
}

// A trailing "%", with or without a blank before it, gives type 2. A bare number gives type 1 and
// must be whole. An empty text or "0%" reads as a penalty of 0, and over 100 % or a huge number of
// points is refused here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PenaltyTextTest,
    ::testing::Values(TPenaltyTextCase{"Points", "50", TPenaltyEntry{1, 50}},
                      TPenaltyTextCase{"Percent", "20%", TPenaltyEntry{2, 20}},
                      TPenaltyTextCase{"PercentWithABlank", "2.5 %", TPenaltyEntry{2, 2.5}},
                      TPenaltyTextCase{"EmptyIsNone", "", TPenaltyEntry{1, 0}},
                      TPenaltyTextCase{"ZeroPercentIsNone", "0%", TPenaltyEntry{2, 0}},
                      TPenaltyTextCase{"PartsOfAPoint", "12.5", std::nullopt},
                      TPenaltyTextCase{"OverAHundredPercent", "101%", std::nullopt},
                      // Read, for the entry to refuse with its reason.
                      TPenaltyTextCase{"Negative", "-5", TPenaltyEntry{1, -5}},
                      TPenaltyTextCase{"Words", "fifty", std::nullopt},
                      TPenaltyTextCase{"PercentAlone", "%", std::nullopt},
                      TPenaltyTextCase{"NotANumber", "nan", std::nullopt},
                      TPenaltyTextCase{"MorePointsThanAnyTaskGives", "1000000", std::nullopt}),
    testing_support::CaseName());

TEST(PenaltyTextTest, RowShowsPointsOrPercent) {
    TEntryRow row;
    // A default row shows no penalty text.
    EXPECT_EQ(PenaltyText(row), "");
    row.penaltyType = 1;
    row.penaltyPoints = 50;
    // Points are shown from penaltyPoints even though penaltyValue is still 0 here.
    EXPECT_EQ(PenaltyText(row), "50");
    row.penaltyType = 2;
    row.penaltyValue = 20;
    // Type 2 shows penaltyValue followed by "%".
    EXPECT_EQ(PenaltyText(row), "20%");
}

}  // namespace
