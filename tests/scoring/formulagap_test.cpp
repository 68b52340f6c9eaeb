/*
 * Scores GAP tasks held in memory and checks the statistics, validities, available points and
 * per-pilot points the formula writes. Most tests go through the fixture's Score helper. A few run
 * ComputeTask, PrepareTable and ComputePilots in that order by hand, to look at the difficulty
 * table or a failure between the steps. The formula reads and writes the single TFormParams it was
 * built over: each scoring must clear the statistics of the task before it, while the parameters
 * set by SetDefaults and SetTaskDefaults, or changed by a test, stay.
 */
#include "scoring/formulagap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "scoring_fixture.h"

namespace {

using scoring_test::F;
using scoring_test::kHour;
using scoring_test::Pilot;
using scoring_test::Score;
using scoring_test::Task;

// GAP with the default parameters (minimum 10 km, nominal 70 km, 30 % in
// goal, 2.5 h, penalty on, version 2002) and every part on.
class GapTest : public ::testing::Test {
protected:
    // RACE task defaults turn on distance, speed, departure and arrival points alike (see
    // DefaultsAndTaskDefaults).
    GapTest() : gap(params) {
        gap.SetDefaults();
        gap.SetTaskDefaults("RACE");
    }

    // Two in goal (1 h and 1.25 h, the second starting a quarter hour
    // later), two landed out (60 km and 5 km, raised to 10), one absent, one
    // did not fly.
    void AddScenario(Task& task) {
        // The last field is the pilot's leading coefficient; -1 on the 5 km pilot means he has
        // none.
        task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour, 4.0});
        task.Add({"GOAL", 100, true, 1.25 * kHour, 0.5 + 0.25 * kHour, 0.5 + 1.5 * kHour, 4.25});
        task.Add({"LO", 60, false, 0, 0.5, 0, 5.0});
        task.Add({"LO", 5, false, 0, 0, 0, -1});
        task.Add({"ABS", 0});
        task.Add({"DNF", 0});
    }

    TFormParams params;
    TFormulaGAP gap;
};

// The sums count flying pilots after the 5 km flight is raised to 10: 100+100+60+10 = 270, over
// the minimum 90+90+50+0 = 230, over the nominal 30+30 = 60, and a mean of 270 / 4 = 67.5.
// NumPresent excludes only the absent pilot, and NumFlying also excludes the one who did not fly.
TEST_F(GapTest, TaskStatisticsValiditiesAndAvailablePoints) {
    Task task;
    AddScenario(task);
    Score(gap, task, params);

    EXPECT_EQ(params.NumResults, 6);
    EXPECT_EQ(params.NumFlying, 4);
    EXPECT_EQ(params.NumGoal, 2);
    EXPECT_EQ(params.NumLO, 2);
    EXPECT_EQ(params.NumABS, 1);
    EXPECT_EQ(params.NumDNF, 1);
    EXPECT_EQ(params.NumPresent, 5);
    EXPECT_EQ(params.NumES, 2);
    EXPECT_EQ(params.NumESInTime, 2);
    EXPECT_EQ(params.BestDistance, 100);
    EXPECT_EQ(params.SumDistance, 270);
    EXPECT_EQ(params.SumDistanceOverMin, 230);
    EXPECT_EQ(params.SumDistanceOverNominal, 60);
    EXPECT_EQ(params.MeanDistance, 67.5);
    EXPECT_EQ(params.BestTime, 1.0 * kHour);
    EXPECT_EQ(params.FirstStartTime, 0.5);
    EXPECT_STREQ(params.FastestPilot.Text(), "Pilot 1");
    EXPECT_STREQ(params.FirstESPilot.Text(), "Pilot 1");
    EXPECT_STREQ(params.FirstStartPilot.Text(), "");  // not a "SPEEDRUN" task
    EXPECT_TRUE(params.LeadingValid);
    // The smallest coefficient among the pilots who have one.
    EXPECT_EQ(params.LeadingMin, 4.0);
    EXPECT_NEAR(params.LaunchValidity, 0.893952, 1e-12);
    EXPECT_EQ(params.DistanceValidity, 1.0);
    EXPECT_NEAR(params.TimeValidity, 0.587368, 1e-12);
    // The product of the three validities: 0.893952 × 1 × 0.587368.
    EXPECT_NEAR(params.DayQuality, 0.525078798336, 1e-12);
    EXPECT_NEAR(params.DistanceWeight, 0.422375, 1e-12);
    // Available points are 1000 × DayQuality split between the parts. Distance takes
    // DistanceWeight (525.0788 × 0.422375 = 221.78). The remainder, 0.577625 of the total, goes
    // 0.7 to speed, 0.175 to departure and 0.125 to arrival, as the four expected values show.
    EXPECT_NEAR(params.AvailDistance, 221.780157447168, 1e-9);
    EXPECT_NEAR(params.AvailArrival, 37.912330111104, 1e-9);
    EXPECT_NEAR(params.AvailDeparture, 53.0772621555456, 1e-9);
    EXPECT_NEAR(params.AvailSpeed, 212.3090486221824, 1e-9);
    EXPECT_NEAR(params.AvailTotal, 525.078798336, 1e-9);
    EXPECT_EQ(params.FormulaStat, 0);
}

// resLeadingScore holds leading points less the departure points, so a total is the five fields
// summed and rounded. For pilot 1: 221.78 + 212.309 + 37.912 + 53.077 + 0 = 525.078, giving 525.
// For pilot 2: 221.78 + 128.054 + 12.516 + 19.207 + 20.583 = 402.14, giving 402.
TEST_F(GapTest, PilotPointsToTheLastRoundedDigit) {
    Task task;
    AddScenario(task);
    Score(gap, task, params);

    struct Expected {
        double distance, speed, arrival, departure, leading, total;
        int place_es;
    };
    const Expected expected[] = {
        {F(221.78), F(212.309), F(37.912), F(53.077), F(53.077) - F(53.077), 525, 1},
        {F(221.78), F(128.054), F(12.516), F(19.207), F(39.79) - F(19.207), 402, 2},
        {F(177.424), 0, 0, 0, F(19.625), 197, 0},  // difficulty bonus of 60 km
        {F(42.998), 0, 0, 0, F(53.077), 96, 0},    // no coefficient: full leading points
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TRegistroTablaResult& r = task[i];
        EXPECT_EQ(r.resDistanceScore, expected[i].distance);
        EXPECT_EQ(r.resSpeedScore, expected[i].speed);
        EXPECT_EQ(r.resArrivalScore, expected[i].arrival);
        EXPECT_EQ(r.resDepartureScore, expected[i].departure);
        EXPECT_DOUBLE_EQ(r.resLeadingScore, expected[i].leading);
        EXPECT_EQ(r.resScore, expected[i].total);
        EXPECT_EQ(r.resPlaceES, expected[i].place_es);
    }
    EXPECT_EQ(task[3].resDistance, 10);  // raised to the minimum distance
    EXPECT_STREQ(params.BestScoreText.Text(), "525");
    EXPECT_NEAR(params.ScoreStdDev, 194.2112252162578, 1e-9);
}

TEST_F(GapTest, PilotsWhoDidNotFlyKeepTheirDistanceAndGetNothing) {
    Task task;
    AddScenario(task);
    // Stale values an absent pilot's row might carry from an earlier scoring.
    task[4].resScore = 77;
    task[4].resLeadingScore = 5;
    Score(gap, task, params);
    // The minimum distance is a flying pilot's: an absent pilot or one who
    // did not fly keeps the 0 km he flew, so that a status changed later
    // finds no distance he never flew.
    for (int i : {4, 5}) {
        EXPECT_EQ(task[i].resDistance, 0);
        EXPECT_EQ(task[i].resDistanceScore, 0);
        EXPECT_EQ(task[i].resSpeedScore, 0);
        EXPECT_EQ(task[i].resDepartureScore, 0);
        EXPECT_EQ(task[i].resArrivalScore, 0);
        EXPECT_EQ(task[i].resScore, 0);
    }
    EXPECT_EQ(task[4].resLeadingScore, 5);  // left as it was
}

TEST_F(GapTest, EverybodyInGoalHasHalfTheDistancePointsAsBonus) {
    Task task;
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    task.Add({"GOAL", 80, true, 1.5 * kHour, 0.5, 0.5 + 1.5 * kHour});
    TTablaDificultad table(kWorkTableSize);
    // The steps run by hand so the difficulty table can be inspected after PrepareTable.
    gap.ComputeTask(0, task.tasks, task.results, params);
    gap.PrepareTable(task.results, params, table);
    // Look-ahead 3 km: the bins up to 30 behind a landing see it; nobody
    // landed out, so no bin is difficult.
    EXPECT_EQ(table[0].Cumulative, 0);
    gap.ComputePilots(0, task.tasks, task.results, table, params);
    // 212.039848 distance points available: (0.5 + 0.5) and (0.5 * 0.8 + 0.5) of them.
    EXPECT_EQ(task[0].resDistanceScore, F(212.04));
    EXPECT_EQ(task[1].resDistanceScore, F(190.836));
}

// With nobody flying, launch validity is 0, so every derived value and every score comes out 0,
// and the best score text stays empty.
TEST_F(GapTest, NobodyFlewGivesNoValidityAndNoPoints) {
    Task task;
    task.Add({"ABS", 0});
    task.Add({"DNF", 20});
    task.Add({"DF", 20});
    Score(gap, task, params);
    EXPECT_EQ(params.LaunchValidity, 0);
    EXPECT_EQ(params.DayQuality, 0);
    EXPECT_EQ(params.DistanceWeight, 0);
    EXPECT_EQ(params.AvailDistance, 0);
    EXPECT_EQ(params.AvailSpeed, 0);
    EXPECT_EQ(params.AvailDeparture, 0);
    EXPECT_EQ(params.AvailArrival, 0);
    EXPECT_EQ(params.AvailTotal, 0);
    EXPECT_EQ(params.ScoreStdDev, 0);
    EXPECT_EQ(params.MeanDistance, 0);
    EXPECT_STREQ(params.BestScoreText.Text(), "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(task[i].resScore, 0);
}

TEST_F(GapTest, NoStatisticOfAnEarlierTaskSurvives) {
    Task first;
    AddScenario(first);
    Score(gap, first, params);
    ASSERT_GT(params.ScoreStdDev, 0);
    Task second;
    second.Add({"DNF", 0});
    // The same params object is scored again, so any statistic the second task does not reset
    // would still show the first task's value.
    Score(gap, second, params);
    EXPECT_EQ(params.NumResults, 1);
    EXPECT_EQ(params.SumDistance, 0);
    EXPECT_EQ(params.SumDistanceOverNominal, 0);
    EXPECT_EQ(params.ScoreStdDev, 0);
    EXPECT_EQ(params.DistanceWeight, 0);
    EXPECT_EQ(params.AvailTotal, 0);
    EXPECT_EQ(params.DistanceValidity, 0);
    EXPECT_EQ(params.LeadingMin, 0);
    EXPECT_FALSE(params.LeadingValid);
    EXPECT_STREQ(params.FastestPilot.Text(), "");
    EXPECT_STREQ(params.BestScoreText.Text(), "");
    EXPECT_EQ(params.MinDistance, 10);  // parameters stay
}

// Turning a part off sets its validity to 1, so the day quality no longer depends on it, and also
// gives no points for distance or the timed parts.
TEST_F(GapTest, FlagsOffTurnValiditiesToOneAndWithholdTimedPoints) {
    params.UseDistance = 0;
    params.UseSpeed = 0;
    Task task;
    AddScenario(task);
    Score(gap, task, params);
    EXPECT_EQ(params.DistanceValidity, 1);
    EXPECT_EQ(params.TimeValidity, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(task[i].resDistanceScore, 0);
        EXPECT_EQ(task[i].resSpeedScore, 0);
        EXPECT_EQ(task[i].resArrivalScore, 0);
        EXPECT_EQ(task[i].resDepartureScore, 0);
    }
}

TEST_F(GapTest, Version98WeighsByArrivalsAndLaterVersionsByTheSpeedWindow) {
    // The second arrival took 3 h against a best of 1 h: beyond the window
    // of 1 h + sqrt(1) h.
    auto weight = [&](int version) {
        params.GapVersion = version;
        Task task;
        task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
        task.Add({"GOAL", 100, true, 3.0 * kHour, 0.5, 0.5 + 3.0 * kHour});
        task.Add({"LO", 50});
        task.Add({"LO", 50});
        // The lambda rescoring over the fixture's params changes only GapVersion between runs; the
        // statistics are recomputed each time.
        Score(gap, task, params);
        EXPECT_EQ(params.NumES, 2);
        // Both pilots reached the end of the speed section, but only the 1 h pilot did so inside
        // the window.
        EXPECT_EQ(params.NumESInTime, 1);
        return params.DistanceWeight;
    };
    EXPECT_DOUBLE_EQ(weight(98), 0.397875);         // x = 2 / 4
    EXPECT_NEAR(weight(2000), 0.581640625, 1e-12);  // x = 1 / 4
    EXPECT_NEAR(weight(2002), 0.581640625, 1e-12);
}

TEST_F(GapTest, EndOfSpeedSectionWithoutGoalCostsAFifthOfTheSpeedPoints) {
    Task task;
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    task.Add({"GOAL", 100, true, 1.5 * kHour, 0.5, 0.5 + 1.5 * kHour});
    task.Add({"LO", 90, true, 1.5 * kHour, 0.5, 0.5 + 1.5 * kHour});
    Score(gap, task, params);
    // 262.7297064 speed points available; half an hour behind the best of
    // 1 h keeps 1 - 0.5^(2/3) = 0.37004 of them, and a fifth less out of goal.
    EXPECT_EQ(task[1].resSpeedScore, F(97.22));
    // 77.776 is 0.8 × 97.22, taking off the fifth for reaching the end of the speed section
    // without goal.
    EXPECT_EQ(task[2].resSpeedScore, F(77.776));

    params.ESNotGoalPenalty = 0;
    Score(gap, task, params);
    // With the penalty switched off, the pilot out of goal keeps the same speed points as the goal
    // pilot with his time.
    EXPECT_EQ(task[2].resSpeedScore, task[1].resSpeedScore);
}

TEST_F(GapTest, WithoutUsableCoefficientsLeadingIsOnlyMinusTheDeparture) {
    // A single bad coefficient, or none at all, makes leading invalid for the whole task, not just
    // for that pilot.
    for (double bad : {-1.0, 30.0}) {  // all missing, or one above 24
        SCOPED_TRACE(bad);
        Task task;
        task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour, bad});
        task.Add({"GOAL", 100, true, 1.25 * kHour, 0.5 + 0.25 * kHour, 0.5 + 1.5 * kHour, -1});
        task.Add({"LO", 60});
        Score(gap, task, params);
        EXPECT_FALSE(params.LeadingValid);
        // Smallest start plus arrival less twice the first start.
        EXPECT_NEAR(params.LeadingMin, (0.5 + 0.5 + 1.0 * kHour) - 2 * 0.5, 1e-12);
        // Totals of distance, speed and arrival points alone: 221.677 + 255.984
        // + 45.711, 221.677 + 154.396 + 15.09 and 177.342.
        const double totals[] = {523, 391, 177};
        for (int i = 0; i < 3; ++i) {
            const TRegistroTablaResult& r = task[i];
            // With leading invalid, the field holds only the departure points with their sign
            // flipped, so they cancel out of the total.
            EXPECT_EQ(r.resLeadingScore, -r.resDepartureScore);
            EXPECT_EQ(r.resScore, totals[i]) << i;
        }
        EXPECT_EQ(task[1].resDepartureScore, F(23.158));
    }
}

TEST_F(GapTest, OlderVersionsWithValidCoefficientsUseThem) {
    for (int version : {98, 2000}) {
        SCOPED_TRACE(version);
        params.GapVersion = version;
        Task task;
        AddScenario(task);
        Score(gap, task, params);
        // In both versions the coefficients 4, 4.25 and 5 are all valid, so leading points are
        // given.
        ASSERT_TRUE(params.LeadingValid);
        // r = (5 - 4) / 2: 1 - 0.5^0.666 = 0.36975 of the departure points,
        // 47.4244607 available in version 98 and 53.0772622 in 2000.
        EXPECT_EQ(task[2].resLeadingScore, version == 98 ? F(17.535) : F(19.625));
    }
}

// Places rank the arrival times, not the row order. Equal times share a place, and the next time
// is placed after all of them: 0.9 h is 1st, the three 1.0 h arrivals are 2nd, and 1.2 h is 5th. A
// pilot at the end of the speed section with no time gets place 0.
TEST_F(GapTest, ArrivalPlacesRankTheTimesWhateverTheOrderOfTheRows) {
    double at = 0.5 + 1.0 * kHour;
    const struct {
        Pilot pilot;
        int place_es;
    } pilots[] = {
        {{"GOAL", 100, true, 1.0 * kHour, 0.5, at}, 2},
        {{"GOAL", 100, true, 1.0 * kHour, 0.5, at}, 2},
        {{"GOAL", 100, true, 1.2 * kHour, 0.5, at + 0.2 * kHour}, 5},
        {{"LO", 40, true, 0, 0.5, 0}, 0},  // at the end without a time: no place
        {{"GOAL", 100, true, 1.0 * kHour, 0.5, at}, 2},
        {{"GOAL", 100, true, 0.9 * kHour, 0.5, at - 0.1 * kHour}, 1},  // first, in the last row
    };
    const int n = static_cast<int>(std::size(pilots));
    Task in_order;
    Task reversed;
    for (int i = 0; i < n; ++i) {
        in_order.Add(pilots[i].pilot);
        reversed.Add(pilots[n - 1 - i].pilot);
    }
    // A second formula over its own params, set up like the fixture's, so the two scorings share
    // no state.
    TFormParams reversed_params;
    TFormulaGAP reversed_gap(reversed_params);
    reversed_gap.SetDefaults();
    reversed_gap.SetTaskDefaults("RACE");
    Score(gap, in_order, params);
    Score(reversed_gap, reversed, reversed_params);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const TRegistroTablaResult& a = in_order[i];
        const TRegistroTablaResult& b = reversed[n - 1 - i];
        EXPECT_EQ(a.resPlaceES, pilots[i].place_es);
        EXPECT_EQ(b.resPlaceES, pilots[i].place_es);
        EXPECT_EQ(a.resArrivalScore, b.resArrivalScore);
        EXPECT_EQ(a.resScore, b.resScore);
    }
    EXPECT_GT(in_order[5].resArrivalScore, in_order[0].resArrivalScore);
    EXPECT_EQ(in_order[0].resArrivalScore, in_order[4].resArrivalScore);
    EXPECT_GT(in_order[4].resArrivalScore, in_order[2].resArrivalScore);
}

TEST_F(GapTest, ArrivalAfterTheEndOfSpeedSectionClosesGivesNoTimedPoints) {
    double close = 0.5 + 1.2 * kHour;
    Task task("RACE", close);
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour});
    // An arrival exactly on the closing time still counts as in time.
    task.Add({"GOAL", 100, true, 1.2 * kHour, 0.5, close});  // on the close: in
    task.Add({"GOAL", 100, true, 1.5 * kHour, 0.5, 0.5 + 1.5 * kHour});
    Score(gap, task, params);
    EXPECT_GT(task[1].resSpeedScore, 0);
    EXPECT_GT(task[1].resArrivalScore, 0);
    EXPECT_EQ(task[2].resSpeedScore, 0);
    EXPECT_EQ(task[2].resArrivalScore, 0);
    EXPECT_EQ(task[2].resDepartureScore, 0);
    // The late pilot loses all timed points but keeps the full distance points of a goal pilot.
    EXPECT_EQ(task[2].resDistanceScore, task[0].resDistanceScore);
}

// The distance scores come out the same whether the table starts at the work size, at 20000
// entries or empty.
TEST_F(GapTest, LongTasksScoreAsIfTheTableWereLongEnough) {
    auto score = [&](int table_size) {
        Task task;
        task.Add({"GOAL", 1500, true, 10 * kHour, 0.5, 0.5 + 10 * kHour});
        task.Add({"LO", 1200});
        task.Add({"LO", 999.95});
        task.Add({"LO", 300});
        Score(gap, task, params, table_size);
        std::vector<double> scores;
        for (int i = 0; i < 4; ++i) scores.push_back(task[i].resDistanceScore);
        return scores;
    };
    std::vector<double> grown = score(kWorkTableSize);
    EXPECT_EQ(grown, score(20000));
    EXPECT_EQ(grown, score(0));
    // 1200 km must still score above 999.95 km, so distances past the starting table size are not
    // merged.
    EXPECT_GT(grown[1], grown[2]);
}

TEST_F(GapTest, DistanceBeyondAnyFlightStopsThePreparation) {
    Task task;
    task.Add({"GOAL", 1e9});
    task.Add({"LO", 50});
    TTablaDificultad table(kWorkTableSize);
    gap.ComputeTask(0, task.tasks, task.results, params);
    // A distance no table could hold makes the preparation throw, and the throw leaves the table
    // at its starting size.
    EXPECT_ANY_THROW(gap.PrepareTable(task.results, params, table));
    EXPECT_EQ(table.size(), static_cast<size_t>(kWorkTableSize));
}

TEST_F(GapTest, NegativeAndZeroTimesNeverGiveNaNOrNegativePoints) {
    Task task;
    task.Add({"GOAL", 100, true, -1.0 * kHour, 0.5, 0.5 - 1.0 * kHour, 4});
    task.Add({"GOAL", 100, true, 0, 0.5, 0.5, 4});
    task.Add({"LO", -20, true, 2.0 * kHour, -3, 0.5 + 2 * kHour, -7});
    // An unknown status counts as a result but not as a flying pilot, hence 4 results and 3
    // flying.
    task.Add({"BOGUS", 1e6});
    Score(gap, task, params);
    for (int i = 0; i < 4; ++i) {
        const TRegistroTablaResult& r = task[i];
        for (double v : {r.resDistanceScore, r.resSpeedScore, r.resArrivalScore,
                         r.resDepartureScore, r.resLeadingScore, r.resScore}) {
            EXPECT_FALSE(std::isnan(v)) << i;
        }
        EXPECT_GE(r.resScore, 0) << i;
    }
    EXPECT_EQ(params.NumResults, 4);
    EXPECT_EQ(params.NumFlying, 3);
}

TEST_F(GapTest, SpeedRunNamesTheFirstStarter) {
    Task task("SPEEDRUN");
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.52, 0.52 + 1.0 * kHour});
    task.Add({"GOAL", 100, true, 1.2 * kHour, 0.51, 0.51 + 1.2 * kHour});
    Score(gap, task, params);
    // Only a SPEEDRUN task names a first starter: here the second row, starting at 0.51.
    EXPECT_STREQ(params.FirstStartPilot.Text(), "Pilot 2");
    EXPECT_EQ(params.FirstStartTime, 0.51);
}

TEST_F(GapTest, DefaultsAndTaskDefaults) {
    TFormParams p;
    TFormulaGAP formula(p);
    formula.SetDefaults();
    EXPECT_EQ(p.MinDistance, 10);
    EXPECT_EQ(p.NominalDistance, 70);
    EXPECT_EQ(p.NominalGoal, 30);
    // The nominal time is kept as a fraction of a day: 2.5 hours is 2.5 / 24.
    EXPECT_EQ(p.NominalTime, 2.5 / 24);
    EXPECT_EQ(p.ESNotGoalPenalty, 1);
    EXPECT_EQ(p.GapVersion, 2002);
    EXPECT_EQ(p.CompetitionFlag, 1);
    for (const char* type : {"FREE", "HEADING", "SPEEDRUN", "RACE"}) {
        formula.SetTaskDefaults(type);
        // FREE and HEADING tasks score distance only; the other types turn all four parts on.
        int timed = DString(type) == "FREE" || DString(type) == "HEADING" ? 0 : 1;
        EXPECT_EQ(p.UseDistance, 1) << type;
        EXPECT_EQ(p.UseSpeed, timed) << type;
        EXPECT_EQ(p.UseDeparture, timed) << type;
        EXPECT_EQ(p.UseArrival, timed) << type;
    }
}

// The scenario scored twice, without and with penalties: a penalty takes
// points off its pilot's rounded total and nothing from anybody else.
TEST_F(GapTest, PenaltiesComeOffTheRoundedTotalNeverBelowZero) {
    Task plain;
    AddScenario(plain);
    Score(gap, plain, params);

    Task task;
    AddScenario(task);
    // Type 2 is a percentage of the rounded total: 20 % of 525 is 105, which is written back as
    // the absolute value.
    task[0].resPenaltyType = 2;  // 20 % of 525
    task[0].resPenaltyValue = 20;
    task[1].resPenaltyType = 1;  // 100 points
    task[1].resPenaltyValue = 100;
    task[1].resPenaltyValueAbsolute = 100;
    task[3].resPenaltyType = 1;  // more than his 96 points
    task[3].resPenaltyValue = 150;
    task[3].resPenaltyValueAbsolute = 150;
    // With type 0, the absolute value already stored is still subtracted.
    task[2].resPenaltyType = 0;  // an older file's points without a type
    task[2].resPenaltyValueAbsolute = 7;
    task[4].resPenaltyType = 2;  // absent: a percent of nothing
    task[4].resPenaltyValue = 50;
    Score(gap, task, params);

    EXPECT_EQ(task[0].resPenaltyValueAbsolute, 105);
    EXPECT_EQ(task[0].resScore, 525 - 105);
    EXPECT_EQ(task[1].resScore, plain[1].resScore - 100);
    EXPECT_EQ(task[2].resScore, plain[2].resScore - 7);
    // 96 − 150 would be negative, so the total stops at 0, while the absolute penalty keeps the
    // 150 entered.
    EXPECT_EQ(task[3].resScore, 0);
    EXPECT_EQ(task[3].resPenaltyValueAbsolute, 150);  // the points as entered
    // A percentage of an absent pilot's 0 points is 0.
    EXPECT_EQ(task[4].resPenaltyValueAbsolute, 0);
    EXPECT_EQ(task[4].resScore, 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(task[i].resDistanceScore, plain[i].resDistanceScore);
        EXPECT_EQ(task[i].resSpeedScore, plain[i].resSpeedScore);
        EXPECT_EQ(task[i].resArrivalScore, plain[i].resArrivalScore);
        EXPECT_EQ(task[i].resLeadingScore, plain[i].resLeadingScore);
    }
    // The best score is the best after penalties: pilot 1's 420.
    EXPECT_STREQ(params.BestScoreText.Text(), "420");
}

}  // namespace
