#include "scoring/calculgaptask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "base/exception.h"
#include "support/teamcompetition.h"

namespace {

constexpr double kHour = 1.0 / 24;
constexpr double kMinute = 1.0 / 1440;

// The single-precision value a rounded score is stored as.
double F(double x) { return static_cast<float>(x); }

std::string Exact(double x) {
    std::ostringstream text;
    text << std::setprecision(17) << x;
    return text.str();
}

// Task 1 becomes the task of the GAP core's own tests: Ana (1) and Dan (4)
// in goal, Carl (3) and Eve (5) landed at 20 and 10 with stored leading
// coefficients, Gus (7) DNF, Bea (2) ABS. Task 2 keeps its scores.
class FilteredRescoring : public TeamCompetition {
protected:
    void SetUp() override {
        TeamCompetition::SetUp();
        if (HasFatalFailure()) return;
        std::string sql =
            "DELETE FROM tblResult WHERE pilPk = 6 AND tasPk = 1;"
            "UPDATE tblResult SET resDistanceReal = 50.4, resSSTime = 0.5, resESTime = 0.5 + " +
            Exact(kHour) +
            " WHERE pilPk = 1 AND tasPk = 1;"
            "UPDATE tblResult SET resDistanceReal = 50, resSSTime = 0.5 + " +
            Exact(10 * kMinute) + ", resESTime = 0.5 + " + Exact(10 * kMinute + 1.5 * kHour) +
            " WHERE pilPk = 4 AND tasPk = 1;"
            "UPDATE tblResult SET resDistanceReal = 20, resLeadingCoeff = 0.5"
            " WHERE pilPk = 3 AND tasPk = 1;"
            "UPDATE tblResult SET resDistanceReal = 10, resLeadingCoeff = 0.9"
            " WHERE pilPk = 5 AND tasPk = 1;";
        Exec(sql);
    }

    double Score(int pilot, int task, const char* column = "resScore") {
        return Number(std::string("SELECT ") + column + " FROM tblResult WHERE pilPk = " +
                      std::to_string(pilot) + " AND tasPk = " + std::to_string(task));
    }

    // The text of what the rescoring of task 1 throws; "" when it returns.
    std::string RescoringFailure() {
        try {
            TPCarpeta folders;
            CalculGapTask(folders, 1, statistics_, "");
        } catch (...) {
            DString text;
            CurrentExceptionText(text);
            return text.Text();
        }
        return "";
    }

    TPCarpeta folders_;
    TFormParams statistics_;
};

TEST_F(FilteredRescoring, WritesTheCorePointsOfEveryRowOfTheTask) {
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, ""));
    // The core's points (hand-checked in its tests: 701.7699, 544.0721,
    // 275.2651, 144.2287; Dan's distance, speed and leading points 78.9151,
    // 116.8067, 18.6085; Carl's distance 230.8193), stored as the GAP formula
    // rounds them: each kind of points to thousandths in single precision,
    // totals whole.
    EXPECT_EQ(Score(1, 1), 702);
    EXPECT_EQ(Score(4, 1), 544);
    EXPECT_EQ(Score(3, 1), 275);
    EXPECT_EQ(Score(5, 1), 144);
    EXPECT_EQ(Score(7, 1), 0);
    EXPECT_EQ(Score(2, 1), 0);
    EXPECT_EQ(Score(4, 1, "resDepartureScore"), F(78.915));
    EXPECT_EQ(Score(4, 1, "resSpeedScore"), F(116.807));
    EXPECT_EQ(Score(4, 1, "resArrivalScore"), F(18.608));
    EXPECT_EQ(Score(3, 1, "resDistanceScore"), F(230.819));
    // The other task is left alone.
    EXPECT_EQ(Score(1, 2), 60);
    EXPECT_EQ(Score(3, 2), 40);
    ASSERT_EQ(folders_.Count(), 2);
    EXPECT_EQ(folders_[0].Name, "Result");
    EXPECT_EQ(folders_[1].Name, "Result");
}

TEST_F(FilteredRescoring, DatedTimesScoreAsTimesOfDay) {
    const char* const columns[] = {"resScore", "resDistanceScore", "resSpeedScore",
                                   "resDepartureScore", "resArrivalScore"};
    auto points = [&] {
        std::string all;
        for (int pilot = 1; pilot <= 7; ++pilot) {
            for (const char* column : columns) all += Exact(Score(pilot, 1, column)) + " ";
            all += "\n";
        }
        return all;
    };
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, ""));
    const std::string of_day_zero = points();
    const TFormParams day_zero = statistics_;

    // The same task held with its date, as competition files hold it.
    Exec(
        "UPDATE tblResult SET resScore = 0, resDistanceScore = 0, resSpeedScore = 0,"
        " resDepartureScore = 0, resArrivalScore = 0,"
        " resSSTime = resSSTime + 37814, resESTime = resESTime + 37814;"
        "UPDATE tblTask SET tasSSOpen = tasSSOpen + 37814;");
    TFormParams dated;
    ASSERT_TRUE(CalculGapTask(folders_, 1, dated, ""));
    EXPECT_EQ(points(), of_day_zero);
    EXPECT_STREQ(dated.FirstESPilot.Text(), "(Ana Alba)");
    EXPECT_EQ(dated.FirstESPilot, day_zero.FirstESPilot);
    EXPECT_NEAR(dated.FirstStartTime, day_zero.FirstStartTime, 1e-9);
    EXPECT_NEAR(dated.FirstESTime, day_zero.FirstESTime, 1e-9);
    EXPECT_EQ(dated.NumES, day_zero.NumES);
    EXPECT_NEAR(dated.AvailTotal, day_zero.AvailTotal, 1e-6);
}

TEST_F(FilteredRescoring, FillsTheStatistics) {
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, ""));
    const TFormParams& s = statistics_;
    EXPECT_EQ(s.NumPresent, 5);
    EXPECT_EQ(s.NumFlying, 4);
    EXPECT_EQ(s.NumGoal, 2);
    EXPECT_EQ(s.NumES, 2);
    EXPECT_EQ(s.NumDNF, 1);
    EXPECT_EQ(s.NumABS, 1);
    EXPECT_EQ(s.NumResults, 6);
    EXPECT_EQ(s.BestDistance, 50);
    EXPECT_EQ(s.MeanDistance, 20);  // the best distance out of goal
    EXPECT_EQ(s.SumDistance, 130);
    EXPECT_NEAR(s.BestTime, kHour, 1e-6);
    EXPECT_NEAR(s.BestSpeed, 50, 1e-9);
    EXPECT_STREQ(s.FirstESPilot.Text(), "(Ana Alba)");
    EXPECT_EQ(s.FirstStartTime, 0.5);
    EXPECT_NEAR(s.FirstESTime, 0.5 + kHour, 1e-6);
    EXPECT_EQ(s.MinDistance, 3);
    EXPECT_EQ(s.NominalDistance, 30);
    EXPECT_EQ(s.NominalGoal, 10);
    EXPECT_EQ(s.NominalTime, 0.0625);
    EXPECT_NEAR(s.AvailTotal, s.AvailDistance + s.AvailSpeed + s.AvailArrival + s.AvailDeparture,
                1e-9);
    EXPECT_NEAR(s.AvailTotal, 780.685, 0.01);
    EXPECT_NEAR(s.LaunchValidity, 0.893952, 1e-9);
}

TEST_F(FilteredRescoring, ScoresOnlyTheFilteredPilots) {
    // Men: Dan in goal, Carl landed, Gus DNF.
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, "((pilSex)=1)"));
    EXPECT_EQ(statistics_.NumPresent, 3);
    EXPECT_EQ(statistics_.NumFlying, 2);
    EXPECT_NE(Score(4, 1), 120);
    EXPECT_NE(Score(3, 1), 80);
    EXPECT_NEAR(Score(1, 1), 100.4, 1e-9);
    EXPECT_EQ(Score(5, 1), 90);
}

TEST_F(FilteredRescoring, ANationFilterMeansThePilotsOrigin) {
    // Spain: Ana in goal, Carl landed, Bea absent.
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, "((natPk)=7) AND ((pilSex)=0)"));
    EXPECT_EQ(statistics_.NumPresent, 1);
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_, "((natPk)=7)"));
    EXPECT_EQ(statistics_.NumPresent, 2);
    EXPECT_EQ(statistics_.NumFlying, 2);
    EXPECT_EQ(Score(4, 1), 120);
}

TEST_F(FilteredRescoring, TaskAlternativesInTheFilterDoNotWidenIt) {
    ASSERT_TRUE(CalculGapTask(folders_, 1, statistics_,
                              "((pilSex)=1) AND ((tblResult.tasPk)=1) Or ((tblResult.tasPk)=2)"));
    EXPECT_EQ(statistics_.NumPresent, 3);
    EXPECT_EQ(Score(1, 2), 60);
}

TEST_F(FilteredRescoring, NobodyWhoFlewLeavesEveryScore) {
    EXPECT_FALSE(CalculGapTask(folders_, 1, statistics_, "tblResult.resStatus='DNF'"));
    EXPECT_EQ(statistics_.NumDNF, 1);
    EXPECT_NEAR(Score(1, 1), 100.4, 1e-9);
    EXPECT_EQ(Score(7, 1), 0);
    EXPECT_EQ(Score(4, 1), 120);
    EXPECT_EQ(folders_.Count(), 1);
}

TEST_F(FilteredRescoring, AFailedWriteLeavesEveryScore) {
    // Eve's row is written after Ana's, Dan's and Carl's; its new score
    // breaks the constraint.
    char eve[64];
    std::snprintf(eve, sizeof eve, "%.17g", Score(5, 1));
    testing_support::AddCheckConstraint(path_, "tblResult",
                                        std::string("pilPk <> 5 OR resScore = ") + eve);
    EXPECT_THROW(CalculGapTask(folders_, 1, statistics_, ""), Exception);
    EXPECT_NEAR(Score(1, 1), 100.4, 1e-9);
    EXPECT_EQ(Score(4, 1), 120);
    EXPECT_EQ(Score(3, 1), 80);
}

// Infinities (and "nan" as text) cannot be scored: the rescoring refuses
// the row, names it and its column, and writes nothing. Each case changes
// one value and puts a finite one back after.
TEST_F(FilteredRescoring, NumbersThatCannotBeScoredAreRefusedByRowAndColumn) {
    const struct {
        const char* sql;
        const char* undo;
        const char* failure;
    } cases[] = {
        {"UPDATE tblResult SET resESTime = 1e999 WHERE pilPk = 4 AND tasPk = 1",
         "UPDATE tblResult SET resESTime = 0.5 WHERE pilPk = 4 AND tasPk = 1",
         "the result of Dan Diaz (pilot 4) in task 1 holds resESTime = inf"},
        {"UPDATE tblResult SET resSSTime = -1e999 WHERE pilPk = 1 AND tasPk = 1",
         "UPDATE tblResult SET resSSTime = 0.5 WHERE pilPk = 1 AND tasPk = 1",
         "the result of Ana Alba (pilot 1) in task 1 holds resSSTime = -inf"},
        {"UPDATE tblResult SET resLeadingCoeff = 'nan' WHERE pilPk = 3 AND tasPk = 1",
         "UPDATE tblResult SET resLeadingCoeff = 0.5 WHERE pilPk = 3 AND tasPk = 1",
         "the result of Carl O'Neil & Co (pilot 3) in task 1 holds resLeadingCoeff = nan"},
        {"UPDATE tblTask SET tasSSOpen = 1e999 WHERE tasPk = 1",
         "UPDATE tblTask SET tasSSOpen = 0 WHERE tasPk = 1", "task 1 holds tasSSOpen = inf"},
    };
    for (const auto& c : cases) {
        Exec(c.sql);
        std::string failure = RescoringFailure();
        EXPECT_EQ(failure,
                  std::string(c.failure) + ", which is not a number a task can be scored with")
            << c.sql;
        EXPECT_EQ(Score(4, 1), 120) << c.sql;
        Exec(c.undo);
    }
}

// Distances are whole kilometres by then; one far beyond any task cannot
// size the difficulty array, whatever the file holds.
TEST_F(FilteredRescoring, ADistanceBeyondTheDifficultyArrayIsRefused) {
    for (const char* distance : {"100001", "3e9", "1e300"}) {
        Exec(std::string("UPDATE tblResult SET resDistanceReal = ") + distance +
             " WHERE pilPk = 1 AND tasPk = 1");
        std::string failure = RescoringFailure();
        EXPECT_EQ(failure, "Best distance beyond the difficulty table") << distance;
        EXPECT_EQ(Score(4, 1), 120) << distance;
    }
}

TEST_F(FilteredRescoring, ABadFilterOrTaskIsReported) {
    EXPECT_THROW(CalculGapTask(folders_, 0, statistics_, ""), Exception);
    EXPECT_THROW(CalculGapTask(folders_, 1, statistics_, "noSuchColumn = 1"), Exception);
    EXPECT_EQ(Score(4, 1), 120);
}

}  // namespace
