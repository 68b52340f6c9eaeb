// ventalo result, run as a program: a competition set up from a pilot list
// gets its results by hand and is scored; entries that make no sense are
// refused and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Dump;
using testing_support::Sql;

// Dates and times are stored as day counts, with the time of day as the fraction, so kDay + 0.5 is
// noon of the task day; Row subtracts kDay and multiplies by 86400 to get seconds from midnight.
constexpr double kDay = 37814;  // 2003-07-12

// Each test gets a fresh copy of the template competition file in its own temporary directory,
// holding two tasks, a formula and four imported pilots.
class ResultCommandTest : public ::testing::Test {
protected:
    ResultCommandTest() {
        // The template is copied beside the test, so every test starts from the same untouched
        // file and may change its copy freely.
        fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file_);
        // An 80 km race (70 km speed section, start open 12:00 to 14:00) and a
        // free distance task; the file keeps dates with its times.
        Sql(file_,
            "INSERT INTO tblTask (tasPk, tasName, tasDate, tasTaskType, tasStartType, "
            "tasDistance, tasSSDistance, tasSSOpen, tasSSClose) VALUES "
            "(1, 'Race', " +
                std::to_string(kDay) + ", 'RACE', 'RACE', 80, 70, " + std::to_string(kDay + 0.5) +
                ", " + std::to_string(kDay + 14.0 / 24) +
                "), (2, 'Free', 37815, 'FREE', 'NONE', 120, 0, 0, 0);"
                "INSERT INTO tblFormulaCompetition VALUES (1, '10;70;30;2.5;1;2002;1');");
        // Four pilots numbered 1 to 4; the tests name them by these numbers, and pilot 4 is left
        // without an entry except in the penalty test, which is what keeps it NYP.
        testing_support::WriteFile(dir_.File("pilots.csv"),
                                   "Nr,First name,Last name,Sex\n"
                                   "1,Ann,Lee,F\n2,Bo,Li,M\n3,Cy,Wu,M\n4,Di,Ko,F\n");
        // A failed import is reported here with the tool's stderr, since every test body relies on
        // these pilots existing.
        auto run = Tool("pilots import race.mdb pilots.csv");
        EXPECT_EQ(run.status, 0) << run.err;
    }

    // Runs the built ventalo from inside the test directory, so relative names such as race.mdb
    // and pilots.csv resolve there; stderr goes to a file in the same directory.
    testing_support::CommandRun Tool(const std::string& args) {
        return testing_support::RunCommand(
            "cd '" + dir_.Path().string() + "' && " VENTALO_BUILD_DIR "/ventalo " + args,
            dir_.File("stderr.txt"));
    }
    // Every result command in these tests targets race.mdb; args carry TASK, PILOT and the
    // options.
    testing_support::CommandRun Result(const std::string& args) {
        return Tool("result race.mdb " + args);
    }
    // The columns an entry writes; times in seconds from the task day's
    // midnight (0 for none).
    std::string Row(int task, int pilot_number) {
        std::string day = std::to_string(kDay);
        // The '|'-joined fields are status, distance, real distance, start and end of the speed
        // section in seconds, total time in seconds, speed, reached-ES flag, points penalty,
        // penalty type and comment; for example, a start stored as kDay + 0.5 reads 43200.
        return Sql(file_,
                   "SELECT printf('%s|%.3f|%.3f|%d|%d|%d|%.3f|%d|%d|%d|%s', resStatus, "
                   "resDistance, resDistanceReal, iif(resSSTime = 0, 0, round((resSSTime - " +
                       day + ") * 86400)), iif(resESTime = 0, 0, round((resESTime - " + day +
                       ") * 86400)), round(resTime * 86400), resSpeed, resReachedES, "
                       "resPenaltyValueAbsolute, resPenaltyType, resComment) "
                       "FROM tblResult JOIN tblPilot USING (pilPk) WHERE tasPk = " +
                       std::to_string(task) + " AND pilNumber = " + std::to_string(pilot_number));
    }

    // dir_ must be declared before home_ and file_, because members are initialised in declaration
    // order and both read its path.
    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string file_ = dir_.File("race.mdb");
};

TEST_F(ResultCommandTest, EnteredResultsAreStoredAndScored) {
    // A race: the start counts from its gate, 12:00 (the start's opening).
    auto goal = Result("1 1 --status goal --start 12:31:03 --es 14:30:00");
    ASSERT_EQ(goal.status, 0) << goal.err;
    // The start typed as 12:31:03 is reported as 12:00:00 because this race counts from its
    // opening; 02:30:00 over the 70 km speed section gives 28.00 km/h, while the distance credited
    // is the task's full 80 km.
    EXPECT_EQ(goal.out,
              "Task 1 (Race), pilot 1 Ann Lee: GOAL, 80.000 km, start 12:00:00, end of speed "
              "section 14:30:00 (02:30:00, 28.00 km/h), penalty 0 points.\n"
              "The task's scores are out of date: ventalo score race.mdb 1\n");
    // Pilot 2 is entered twice: first with status and distance, then at the next entry with only a
    // penalty and comment, which must keep the earlier status and distance, as Row(1, 2) checks.
    ASSERT_EQ(Result("1 2 --status LO --distance 40.5").status, 0);
    ASSERT_EQ(Result("1 3 --status ABS").status, 0);
    auto penalty = Result("1 2 --penalty 25 --comment 'Airspace, 25 points'");
    ASSERT_EQ(penalty.status, 0) << penalty.err;

    // 43200 and 52200 are 12:00 and 14:30 in seconds from midnight; their difference, 9000, is the
    // 02:30:00 of the output.
    EXPECT_EQ(Row(1, 1), "GOAL|80.000|80.000|43200|52200|9000|28.000|1|0|0|");
    // A penalty given in points is stored as the value 25 with penalty type 1, and the comment is
    // kept whole, comma included.
    EXPECT_EQ(Row(1, 2), "LO|40.500|40.500|0|0|0|0.000|0|25|1|Airspace, 25 points");
    EXPECT_EQ(Row(1, 3), "ABS|0.000|0.000|0|0|0|0.000|0|0|0|");
    // Pilot 4 was never entered and still reads NYP, with every other field zero.
    EXPECT_EQ(Row(1, 4), "NYP|0.000|0.000|0|0|0|0.000|0|0|0|");
    // Entering results marks only task 1 as needing computing; task 2, untouched, stays 0.
    EXPECT_EQ(Sql(file_, "SELECT tasNeedsComputing FROM tblTask ORDER BY tasPk"), "1|0");

    auto score = Tool("score race.mdb 1");
    ASSERT_EQ(score.status, 0) << score.err;
    // Only whether each score is positive is checked: the goal pilot and the pilot who landed out
    // score, while the absent and unentered pilots do not; ties in the order are broken by pilot
    // number.
    EXPECT_EQ(Sql(file_,
                  "SELECT group_concat(pilNumber || ':' || (resScore > 0), ',') FROM (SELECT * "
                  "FROM tblResult JOIN tblPilot USING (pilPk) WHERE tasPk = 1 ORDER BY "
                  "resScore DESC, pilNumber)"),
              "1:1,2:1,3:0,4:0");
}

// The winner penalised 100 % scores nothing and the other pilot wins; a
// percent is turned into points by the scoring; the absent pilot keeps no
// distance; the score says who is still to be processed.
TEST_F(ResultCommandTest, PenaltiesCountAndTheScoreSaysWhoIsStillToBeProcessed) {
    ASSERT_EQ(Result("1 1 --status goal --start 12:30:00 --es 14:30:00").status, 0);
    ASSERT_EQ(Result("1 2 --status LO --distance 40.5").status, 0);
    ASSERT_EQ(Result("1 3 --status ABS").status, 0);
    // This scoring runs with pilot 4 still NYP, so its output must list one pilot not yet
    // processed.
    auto first = Tool("score race.mdb 1");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("  1 pilot not yet processed (NYP): enter their results"),
              std::string::npos)
        << first.out;
    // Score, points deducted and distance of a pilot of task 1.
    auto pilot = [&](int number) {
        // The result reads score|points deducted|distance; %g prints whole numbers without
        // decimals, which the exact string comparisons below rely on.
        return Sql(file_,
                   "SELECT printf('%g|%d|%g', resScore, resPenaltyValueAbsolute, resDistance) "
                   "FROM tblResult JOIN tblPilot USING (pilPk) WHERE tasPk = 1 AND pilNumber = " +
                       std::to_string(number));
    };
    // std::stoi reads only the leading whole part and stops at the first '|', so winner and second
    // are the scores truncated to integers.
    int winner = std::stoi(pilot(1));
    int second = std::stoi(pilot(2));
    ASSERT_GT(winner, second);

    // A penalty ending in % is a share of the task score; the command stores it, and the next
    // scoring turns it into points.
    auto percent = Result("1 1 --penalty 100% --comment 'Dangerous flying'");
    ASSERT_EQ(percent.status, 0) << percent.err;
    EXPECT_NE(percent.out.find("penalty 100% of the task score, \"Dangerous flying\"."),
              std::string::npos)
        << percent.out;
    ASSERT_EQ(Result("1 2 --penalty 10").status, 0);
    auto score = Tool("score race.mdb 1");
    ASSERT_EQ(score.status, 0) << score.err;
    // After the 100% penalty, the points deducted equal the winner's earlier whole score, the
    // score is 0, and the 80 km distance is kept.
    EXPECT_EQ(pilot(1), "0|" + std::to_string(winner) + "|80");
    // The 10-point penalty lowers pilot 2's score by exactly 10 from the first scoring.
    EXPECT_EQ(pilot(2), std::to_string(second - 10) + "|10|40.5");
    EXPECT_EQ(pilot(3), "0|0|0");  // absent: no distance, not even the minimum

    // Entering pilot 4, even as DNF, leaves no pilot NYP, so the next scoring no longer mentions
    // any.
    ASSERT_EQ(Result("1 4 --status DNF").status, 0);
    auto all_in = Tool("score race.mdb 1");
    ASSERT_EQ(all_in.status, 0) << all_in.err;
    EXPECT_EQ(all_in.out.find("not yet processed"), std::string::npos) << all_in.out;
}

// A course with gates every quarter hour and a deadline, as task set or
// task import store it.
TEST_F(ResultCommandTest, StoredGatesAndDeadlineAreTheTasks) {
    // Gates are stored as space-separated times and the deadline as a day count: kDay + 15/24 is
    // 15:00:00.
    Sql(file_, "UPDATE tblTask SET tasStartGates = '12:00:00 12:15:00 12:30:00', tasDeadline = " +
                   std::to_string(kDay + 15.0 / 24) + " WHERE tasPk = 1");
    auto gate = Result("1 1 --status LO --distance 75 --start 12:31:03 --es 14:00:00");
    ASSERT_EQ(gate.status, 0) << gate.err;
    // The start 12:31:03 counts from the last gate before it, 12:30:00, which is 45000 s; 14:00:00
    // is 50400 s, so 5400 s, or 1.5 h, over the 70 km speed section gives 46.667 km/h.
    EXPECT_EQ(Row(1, 1), "LO|75.000|75.000|45000|50400|5400|46.667|1|0|0|");
    std::string before = Dump(file_);
    // An end of the speed section one second after the 15:00:00 deadline is refused with exit
    // status 1.
    auto late = Result("1 2 --status LO --distance 75 --start 12:15:00 --es 15:00:01");
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("is after the task's deadline (15:00:00)"), std::string::npos)
        << late.err;
    // The refused entry must leave the database dump exactly as it was.
    EXPECT_EQ(Dump(file_), before);
}

TEST_F(ResultCommandTest, APilotWithoutAResultRowGetsOne) {
    // Removes the row for pilot 3 in the free task, so the command has to create one instead of
    // updating it.
    Sql(file_, "DELETE FROM tblResult WHERE tasPk = 2 AND pilPk = 3");
    auto run = Result("2 3 --status LO --distance 130");
    ASSERT_EQ(run.status, 0) << run.err;
    // A count(*) of 1 shows that exactly one row exists; in a free task the 130 km is accepted
    // though the task distance is 120.
    EXPECT_EQ(Sql(file_,
                  "SELECT count(*) || resStatus || resDistance FROM tblResult "
                  "WHERE tasPk = 2 AND pilPk = 3"),
              "1LO130.0");
}

// One refused entry: its case name, the arguments after race.mdb, the expected exit status (1 for
// entries the command rejects, 2 for arguments it cannot parse) and a fragment of the expected
// stderr.
struct TRefusedCase {
    const char* name;
    const char* args;
    int status;
    const char* message;
};

// gtest calls PrintTo to show a parameter, so failures print the case name instead of the struct's
// raw bytes.
void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedResultTest : public ResultCommandTest,
                          public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedResultTest, SaysWhyAndChangesNothing) {
    // Pilot 2 first gets a stored start and end of the speed section, so cases can be checked
    // against stored values, as in the arrival earlier than the stored start.
    ASSERT_EQ(Result("1 2 --status LO --distance 30 --start 12:10:00 --es 13:50:00").status, 0);
    // Every refusal must print nothing to stdout and leave the dump identical to this one.
    std::string before = Dump(file_);
    auto run = Result(GetParam().args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Dump(file_), before);
}

// The LongComment text is 70 plus 21, that is 91 characters, one over the limit; malformed numbers
// and times exit with 2, while entries that parse but contradict the task exit with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedResultTest,
    ::testing::Values(
        TRefusedCase{"UnknownTask", "9 1 --status ABS", 1, "Task 9 is not in the competition file"},
        TRefusedCase{"UnknownPilot", "1 99 --status ABS", 1, "No pilot has the number 99"},
        TRefusedCase{"GoalShortOfTheTask", "1 1 --status GOAL --distance 70", 1,
                     "Pilot 1 in task 1: a pilot in goal flew the whole task, 80.000 km; give "
                     "no other distance. Nothing was changed."},
        TRefusedCase{"EndBeforeTheStart",
                     "1 1 --status LO --distance 75 --start 13:00:00 --es "
                     "12:00:00",
                     1, "the end of the speed section (12:00:00) is not after the start"},
        // The stored start is the race's gate, 12:00.
        TRefusedCase{"NewArrivalBeforeTheStoredStart", "1 2 --es 11:59:00", 1,
                     "is not after the start (12:00:00)"},
        TRefusedCase{"NegativeDistance", "1 1 --status LO --distance -3", 1, "0 km or more"},
        TRefusedCase{"TimesInAFreeTask", "2 1 --status LO --distance 5 --start 12:00:00", 1,
                     "no speed section"},
        TRefusedCase{"DistanceOfAnAbsentPilot", "1 2 --status DNF --distance 3", 1,
                     "status DNF did not fly"},
        TRefusedCase{"UnknownStatus", "1 1 --status DF", 1, "unknown status \"DF\""},
        TRefusedCase{"NegativePenalty", "1 2 --penalty -10", 1, "a penalty is 0 points or more"},
        TRefusedCase{"LongComment",
                     "1 2 --comment "
                     "0123456789012345678901234567890123456789012345678901234567890123456789"
                     "012345678901234567890",
                     1, "longer than 90 characters"},
        TRefusedCase{"TimeOutOfTheDay", "1 1 --status LO --distance 5 --start 24:00:00", 2,
                     "the time \"24:00:00\" is not HH:MM:SS"},
        TRefusedCase{"DistanceNotANumber", "1 1 --distance 5km", 2,
                     "the distance \"5km\" is not a number of km"},
        TRefusedCase{"DistanceWithDecimalComma", "1 1 --distance 5,5", 2, "\"5,5\""},
        TRefusedCase{"PenaltyNotWhole", "1 2 --penalty 2.5", 2, "not a whole number"},
        TRefusedCase{"OptionWithoutValue", "1 1 --status", 2, "--status needs a value"},
        TRefusedCase{"UnknownOption", "1 1 --time 12:00:00", 2, "unknown option \"--time\""},
        TRefusedCase{"TaskNotANumber", "first 1 --status ABS", 2, "is not a task key"},
        TRefusedCase{"MissingPilot", "1", 2, "Usage: ventalo result FILE TASK PILOT"}),
    testing_support::CaseName());

// A competition file that does not exist gives exit status 1, with "not found" on stderr.
TEST_F(ResultCommandTest, MissingCompetitionFile) {
    auto run = Tool("result missing.mdb 1 1 --status ABS");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not found"), std::string::npos) << run.err;
}

}  // namespace
