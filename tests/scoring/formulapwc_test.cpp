/*
 * Scores PWC and FAE tasks held in memory and checks the distance and speed points, the day factor
 * and the values their defaults set. Both formulas are built over a TFormParams the test owns,
 * with distance and speed switched on by hand because the fixture never applies task defaults.
 * TaskOption carries a reference distance. FAE scales both distance and speed by DayFactor of the
 * best distance against that reference, PWC scales distance alone, and FormulaStat reports the
 * factor in the tests that check it. One closing-time body runs against both formulas through a
 * parameterised case.
 */
#include "scoring/formulapwc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scoring_fixture.h"
#include "support/support.h"

namespace {

using scoring_test::F;
using scoring_test::kHour;
using scoring_test::Pilot;
using scoring_test::Score;
using scoring_test::Task;

// Ten pilots flew, four of them to goal: g = 0.4. Pilot 1 is fastest and
// at the best distance; pilot 2 took 1.25 h; pilot 5 landed at half the
// best distance; one more result is absent.
void AddTenFourInGoal(Task& task, double best = 100) {
    task.Add({"GOAL", best, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    task.Add({"GOAL", best, true, 1.25 * kHour, 0.5, 0.5 + 1.25 * kHour});
    task.Add({"GOAL", best, true, 1.5 * kHour, 0.5, 0.5 + 1.5 * kHour});
    task.Add({"GOAL", best, true, 2.0 * kHour, 0.5, 0.5 + 2.0 * kHour});
    task.Add({"LO", best / 2});
    // Four goal pilots, one at half the best distance and five at a quarter make ten flying; the
    // absent row brings the results to eleven.
    for (int i = 0; i < 5; ++i) task.Add({"LO", best / 4});
    task.Add({"ABS", 0});
}

template <class Formula>
class PwcFamilyTest : public ::testing::Test {
protected:
    PwcFamilyTest() : formula(params) {
        params.UseDistance = 1;
        params.UseSpeed = 1;
    }
    TFormParams params;
    Formula formula;
};

using PwcTest = PwcFamilyTest<TFormulaPWC>;
using FaeTest = PwcFamilyTest<TFormulaFAE>;

// The factor is best / reference when the best falls short of the reference (40 / 50 = 0.8). It is
// 1 when the best reaches the reference or there is no reference, and 0 for no distance against a
// real reference.
TEST(DayFactor, BelowOneOnlyWhenTheBestStaysShortOfTheReference) {
    EXPECT_DOUBLE_EQ(DayFactor(40, 50), 0.8);
    EXPECT_DOUBLE_EQ(DayFactor(45, 30), 1.0);
    EXPECT_DOUBLE_EQ(DayFactor(40, 0), 1.0);
    EXPECT_DOUBLE_EQ(DayFactor(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(DayFactor(0, 30), 0.0);
}

TEST_F(PwcTest, SpeedShareGrowsWithTheRootOfTheGoalRatio) {
    Task task;
    AddTenFourInGoal(task);
    Score(formula, task, params);
    EXPECT_EQ(params.NumFlying, 10);
    EXPECT_EQ(params.NumGoal, 4);
    EXPECT_EQ(params.NumResults, 11);
    EXPECT_EQ(params.FormulaStat, 1);  // no reference distance
    // 379.473 matches 1000 × 0.6 × √0.4 for the 4-in-10 goal ratio, and distance takes the rest,
    // 620.527.
    EXPECT_EQ(task[0].resDistanceScore, F(620.527));
    EXPECT_EQ(task[0].resSpeedScore, F(379.473));
    EXPECT_EQ(task[0].resScore, 1000);
    EXPECT_EQ(task[1].resSpeedScore, F(194.29));  // (1 / 1.25)³ of 379.473
    // Half the best distance earns half the distance points and no speed points.
    EXPECT_EQ(task[4].resDistanceScore, F(310.263));
    EXPECT_EQ(task[4].resSpeedScore, 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(task[i].resDepartureScore, 0);
        EXPECT_EQ(task[i].resArrivalScore, 0);
    }
    EXPECT_EQ(task[10].resScore, 0);
    EXPECT_STREQ(params.BestScoreText.Text(), "1000");  // the best total, as the table shows it
}

TEST_F(FaeTest, DayFactorScalesDistanceAndSpeed) {
    params.TaskOption = 50;
    Task task;
    AddTenFourInGoal(task, 40);
    Score(formula, task, params);
    EXPECT_DOUBLE_EQ(params.FormulaStat, 0.8);
    // Both parts scaled by 40 / 50 = 0.8: 620.527 × 0.8 and 379.473 × 0.8, totalling 800.
    EXPECT_EQ(task[0].resDistanceScore, F(496.421));
    EXPECT_EQ(task[0].resSpeedScore, F(303.579));
    EXPECT_EQ(task[0].resScore, 800);
}

// A best of 45 km against a 30 km reference gives factor 1, so FAE must match PWC point for point.
TEST_F(FaeTest, BestBeyondTheReferenceScoresAsPwc) {
    params.TaskOption = 30;
    Task fae_task;
    AddTenFourInGoal(fae_task, 45);
    Score(formula, fae_task, params);

    TFormParams pwc_params;
    pwc_params.UseDistance = 1;
    pwc_params.UseSpeed = 1;
    TFormulaPWC pwc(pwc_params);
    Task pwc_task;
    AddTenFourInGoal(pwc_task, 45);
    Score(pwc, pwc_task, pwc_params);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(fae_task[i].resDistanceScore, pwc_task[i].resDistanceScore);
        EXPECT_EQ(fae_task[i].resSpeedScore, pwc_task[i].resSpeedScore);
    }
}

TEST_F(PwcTest, ReferenceDistanceScalesOnlyTheDistancePoints) {
    params.TaskOption = 50;
    Task task;
    AddTenFourInGoal(task, 40);
    Score(formula, task, params);
    EXPECT_EQ(task[0].resDistanceScore, F(496.421));
    // PWC scales only distance by 0.8; speed keeps the unscaled 379.473.
    EXPECT_EQ(task[0].resSpeedScore, F(379.473));
}

// A FREE task gives distance points even with UseDistance 0, and no speed points even to a goal
// pilot. The best of 40 km against a 50 km reference gives 1000 × 0.8 = 800.
TEST_F(PwcTest, FreeTaskScoresDistanceOnlyWhateverTheFlags) {
    params.UseDistance = 0;
    params.TaskOption = 50;
    Task task("FREE");
    task.Add({"LO", 40, true, 1 * kHour, 0.5, 0.5 + kHour});
    task.Add({"GOAL", 20, true, 1 * kHour, 0.5, 0.5 + kHour});
    Score(formula, task, params);
    EXPECT_EQ(task[0].resDistanceScore, 800);
    EXPECT_EQ(task[1].resDistanceScore, 400);  // half the best: 500 × F
    EXPECT_EQ(task[1].resSpeedScore, 0);
}

TEST_F(PwcTest, LateGoalAndLandedOutPilotsGetNoSpeedPoints) {
    double close = 0.5 + 1.5 * kHour;
    Task task("RACE", close);
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    task.Add({"GOAL", 100, true, 2.0 * kHour, 0.5, 0.5 + 2.0 * kHour});  // after the close
    task.Add({"LO", 100, true, 1.2 * kHour, 0.5, 0.5 + 1.2 * kHour});    // at ES, not goal
    Score(formula, task, params);
    EXPECT_GT(task[0].resSpeedScore, 0);
    EXPECT_EQ(task[1].resSpeedScore, 0);
    // A goal pilot after the close keeps full distance points.
    EXPECT_EQ(task[1].resDistanceScore, task[0].resDistanceScore);
    EXPECT_EQ(task[2].resSpeedScore, 0);
}

// The end of the speed section closes at its time, not before it: a goal
// pilot who crosses it exactly then is in time, one a second later is not.
struct ClosingCase {
    const char* name;
    std::unique_ptr<TDataFormula> (*make)(TFormParams& params);
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class ClosingTimeTest : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingTimeTest, ArrivalAtTheCloseStillScoresSpeed) {
    TFormParams params;
    params.UseDistance = 1;
    params.UseSpeed = 1;
    std::unique_ptr<TDataFormula> formula = GetParam().make(params);
    const double close = 0.5 + 1.5 * kHour;
    // Times are fractions of a day, so one second is 1 / 86400.
    const double second = 1.0 / 86400;
    Task task("RACE", close);
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    task.Add({"GOAL", 100, true, 1.5 * kHour, 0.5, close});
    task.Add({"GOAL", 100, true, 1.5 * kHour + second, 0.5, close + second});
    Score(*formula, task, params);
    // (1 / 1.5)³ of the fastest pilot's speed points.
    EXPECT_NEAR(task[1].resSpeedScore, task[0].resSpeedScore * 8 / 27, 0.01);
    EXPECT_GT(task[1].resSpeedScore, 0);
    EXPECT_EQ(task[2].resSpeedScore, 0);
    EXPECT_EQ(task[2].resDistanceScore, task[1].resDistanceScore);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, ClosingTimeTest,
    ::testing::Values(ClosingCase{"PWC",
                                  [](TFormParams& p) -> std::unique_ptr<TDataFormula> {
                                      return std::make_unique<TFormulaPWC>(p);
                                  }},
                      ClosingCase{"FAE",
                                  [](TFormParams& p) -> std::unique_ptr<TDataFormula> {
                                      return std::make_unique<TFormulaFAE>(p);
                                  }}),
    testing_support::CaseName());

TEST_F(PwcTest, OtherStatusesGetAllScoresZeroed) {
    Task task;
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    // Only "GOAL" and "LO" are scored: the lower-case "lo" and the empty status are zeroed like
    // ABS, DNF, DF and NYP, and none of them counts as flying.
    for (const char* status : {"ABS", "DNF", "DF", "NYP", "lo", ""}) {
        TRegistroTablaResult& r = task.Add({status, 50});
        r.resDistanceScore = r.resSpeedScore = r.resDepartureScore = r.resArrivalScore =
            r.resScore = 9;
    }
    Score(formula, task, params);
    for (int i = 1; i < 7; ++i) {
        const TRegistroTablaResult& r = task[i];
        EXPECT_EQ(r.resDistanceScore + r.resSpeedScore + r.resDepartureScore + r.resArrivalScore +
                      r.resScore,
                  0)
            << r.resStatus.Text();
    }
    EXPECT_EQ(params.NumFlying, 1);
}

TEST_F(PwcTest, BestScoreTextIsTheBestRoundedTotal) {
    // F = 50.07 / 100: totals 500.7 and then 500.3, stored as 501 and 500;
    // the statistics name the best of the stored totals.
    params.TaskOption = 100;
    Task task("FREE");
    task.Add({"LO", 50.07});
    task.Add({"LO", 50.03});
    Score(formula, task, params);
    EXPECT_STREQ(params.BestScoreText.Text(), "501");
    EXPECT_EQ(task[0].resScore, 501);
    EXPECT_EQ(task[1].resScore, 500);
}

TEST_F(PwcTest, PenaltiesComeOffTheTotal) {
    params.TaskOption = 100;
    Task task("FREE");
    task.Add({"LO", 50.07});
    task.Add({"LO", 50.03});
    task.Add({"LO", 10});
    task[0].resPenaltyType = 2;  // 10 % of 501
    task[0].resPenaltyValue = 10;
    // 10 % of 501 is 50.1, written back as 50, which leaves 451.
    task[2].resPenaltyType = 1;  // more than his 100 points
    task[2].resPenaltyValue = 150;
    task[2].resPenaltyValueAbsolute = 150;
    Score(formula, task, params);
    EXPECT_EQ(task[0].resPenaltyValueAbsolute, 50);
    EXPECT_EQ(task[0].resScore, 451);
    EXPECT_EQ(task[2].resScore, 0);
    // Penalised, pilot 1 drops to 451, so the best is pilot 2's 500.
    EXPECT_STREQ(params.BestScoreText.Text(), "500");
}

TEST_F(PwcTest, NegativeTimesGiveNoNegativeSpeedPoints) {
    Task task;
    task.Add({"GOAL", 100, true, -1.0 * kHour, 0.5, 0.5});
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + kHour});
    Score(formula, task, params);
    EXPECT_GE(task[1].resSpeedScore, 0);
    EXPECT_FALSE(std::isnan(task[0].resScore));
}

TEST_F(PwcTest, ClearStatisticsLeavesNothingOfTheLastTask) {
    params.DistanceWeight = 0.5;
    params.AvailTotal = 900;
    params.ScoreStdDev = 12;
    params.DayQuality = 1;
    params.NumESInTime = 3;
    params.TaskOption = 30;
    // Statistics are zeroed, but TaskOption, a task parameter, is kept.
    formula.ClearStatistics(params);
    EXPECT_EQ(params.DistanceWeight, 0);
    EXPECT_EQ(params.AvailTotal, 0);
    EXPECT_EQ(params.ScoreStdDev, 0);
    EXPECT_EQ(params.DayQuality, 0);
    EXPECT_EQ(params.NumESInTime, 0);
    EXPECT_EQ(params.TaskOption, 30);
}

TEST(PwcDefaults, TaskDefaultsBecomeTheFlagsOfTheTask) {
    TFormParams p;
    p.UseDistance = 0;
    p.UseSpeed = 0;
    p.TaskOption = 77;
    TFormulaPWC pwc(p);
    pwc.SetDefaults();
    EXPECT_EQ(p.MinDistance, 0);
    EXPECT_EQ(p.CompetitionFlag, 0);
    EXPECT_EQ(p.FormulaParam3, 2000);
    // For SPEEDRUN the task defaults are written into TaskDefault1 to 3 and copied into the
    // distance and speed flags, while PWC resets TaskOption to 0.
    pwc.SetTaskDefaults("SPEEDRUN");
    EXPECT_EQ(p.TaskDefault1, 1);
    EXPECT_EQ(p.TaskDefault2, 1);
    EXPECT_EQ(p.TaskDefault3, 30);
    EXPECT_EQ(p.UseDistance, 1);
    EXPECT_EQ(p.UseSpeed, 1);
    EXPECT_EQ(p.TaskOption, 0);
    pwc.SetTaskDefaults("HEADING");
    EXPECT_EQ(p.TaskDefault2, 0);
    EXPECT_EQ(p.UseSpeed, 0);

    // FAE is built over the same p, so it starts from what PWC left there.
    TFormulaFAE fae(p);
    fae.SetTaskDefaults("RACE");
    EXPECT_EQ(p.TaskOption, 30);
}

}  // namespace
