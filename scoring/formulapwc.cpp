/*
 * Scores the PWC and FAE formulas for one task. ComputeTask runs first: it counts each row's
 * status and, over the flying rows, the best and summed distances and the speed-section finishes,
 * then stores the day factor in FormulaStat. ComputePilots then reads those statistics to give
 * each flying row distance and speed points, and clears the score of every other row. The two Read
 * methods fill record_ from the stored parameter strings, or fall back to SetDefaults and
 * SetTaskDefaults when no string is stored.
 */
#include "scoring/formulapwc.h"

#include <cmath>

#include "scoring/parametres.h"
#include "scoring/rounding.h"

// With a reference of 0, the factor is 1 for any best distance of 0 or more, so PWC days are never
// scaled. Best 20 against reference 30 gives 0.667; best 40 against 30 gives 1.
double DayFactor(double best_distance, double reference_distance) {
    if (reference_distance == 0 && best_distance == 0) return 1;
    return reference_distance >= best_distance ? best_distance / reference_distance : 1;
}

double PwcDistancePoints(double distance, double best_distance, double goal_ratio,
                         double day_factor) {
    // Best 100, d 50, g 0.25: sqrt(g) is 0.5, the share is 1000 - 300 = 700, and the pilot gets
    // 0.5 × 700 × F = 350 when F is 1.
    return distance / best_distance * (1000 - 600 * std::sqrt(goal_ratio)) * day_factor;
}

double PwcFreeDistancePoints(double distance, double best_distance, double day_factor) {
    // d 30, best 60, F 1 gives 500: all 1000 points are distance points.
    return distance * (1000 * day_factor) / best_distance;
}

double PwcSpeedPoints(double time, double best_time, double goal_ratio, double factor) {
    // g 0.25, factor 1 and a time twice the best give 600 × 0.5 × 0.125 = 37.5. A negative goal
    // ratio makes sqrt return NaN, which is also turned into 0.
    double s = 600 * factor * std::sqrt(goal_ratio) * std::pow(best_time / time, 3);
    // Times of opposite signs (bad input) would give negative points.
    return std::isnan(s) || s < 0 ? 0 : s;
}

void TFormulaPWC::ClearStatistics(TFormParams& params) { ClearStatisticBlock(params); }

void TFormulaPWC::SetDefaults() {
    record_.MinDistance = 0;
    record_.CompetitionFlag = 0;
    record_.FormulaParam3 = 2000;
}

void TFormulaPWC::SetTaskDefaults(DString task_type) {
    record_.TaskDefault1 = 1;
    record_.TaskDefault2 = IsDistanceOnlyTaskType(task_type) ? 0 : 1;
    record_.TaskDefault3 = 30;
    // A task without stored parameters scores with these defaults, so that
    // its points never depend on the task scored before it.
    record_.UseDistance = record_.TaskDefault1;
    record_.UseSpeed = record_.TaskDefault2;
    record_.TaskOption = DefaultReferenceDistance();
}

void TFormulaPWC::ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) {
    DString text;
    if (!ReadCompetitionParameterText(db, formula_id, text)) {
        SetDefaults();
        return;
    }
    // When a string is stored, its fields replace the defaults; SetDefaults is not run first.
    ApplyPwcCompetitionParameters(text, record_, CompetitionParametersName(formula_id));
}

void TFormulaPWC::ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                                     DString task_type) {
    DString text;
    if (!ReadTaskParameterText(db, formula_id, task_key, text)) {
        SetTaskDefaults(task_type);
        return;
    }
    DString what = TaskParametersName(formula_id, task_key);
    if (text.IsEmpty()) {
        DString failure(kParameterFailure);
        failure << ": " << what << " are empty";
        throw failure;
    }
    bool reads_reference = ReadsReferenceDistance(formula_id);
    // Zeroed before the string is applied, so record_ keeps no reference distance from an earlier
    // read when the string has none.
    if (!reads_reference) record_.TaskOption = 0;
    ApplyPwcTaskParameters(text, record_, reads_reference, what);
}

void TFormulaPWC::ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                              TFormParams& p) {
    // Copied before ClearStatistics runs; the loop and the day factor use these copies.
    double min_distance = p.MinDistance;
    double reference_distance = p.TaskOption;
    ClearStatistics(p);
    const TRegistroTablaTask& task_row = tasks[task];

    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        const TRegistroTablaResult& r = results[i];
        // Every row is counted by status, but only flying rows add to the distance and time
        // statistics.
        CountStatus(r, p);
        if (!IsFlying(r)) continue;

        double d = r.resDistance;
        if (d > p.BestDistance) p.BestDistance = d;
        p.SumDistance += d;
        // Only the part above the minimum is summed: min 5 and d 12 add 7.
        if (d > min_distance) p.SumDistanceOverMin += d - min_distance;
        NoteSpeedSectionFinish(r, task_row, p);
    }
    // Counts every row, not only the flying ones.
    p.NumResults = count;
    p.MeanDistance = p.NumFlying == 0 ? 0 : p.SumDistance / p.NumFlying;
    // ComputePilots reads the day factor from FormulaStat, so ComputeTask must run before it for
    // the same task.
    p.FormulaStat = DayFactor(p.BestDistance, reference_distance);
}

void TFormulaPWC::PrepareTable(TTablaResultRace&, TFormParams&, TTablaDificultad&) {}

void TFormulaPWC::ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                                TTablaDificultad&, TFormParams& p) {
    const TRegistroTablaTask& task_row = tasks[task];
    bool distance_only = IsDistanceOnlyTaskType(task_row.tasTaskType);
    // FAE multiplies the speed points by the day factor as well; PWC uses 1.
    double speed_factor = DayFactorScalesSpeed() ? p.FormulaStat : 1;

    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        TRegistroTablaResult& r = results[i];
        if (!IsFlying(r)) {
            // Rows that did not fly keep no points from an earlier run.
            ClearPilotScore(r);
            continue;
        }
        double g = p.NumGoal / p.NumFlying;
        double f = p.FormulaStat;
        double d = r.resDistance;
        double distance_points = 0;
        double speed_points = 0;
        if (distance_only) {
            // A best distance of 0 leaves the points at 0 rather than dividing by it.
            if (p.BestDistance != 0) distance_points = PwcFreeDistancePoints(d, p.BestDistance, f);
            distance_points = RoundByKind(distance_points, kRoundTaskScore);
        } else {
            if (p.UseDistance == 1 && p.BestDistance != 0) {
                distance_points =
                    RoundByKind(PwcDistancePoints(d, p.BestDistance, g, f), kRoundTaskScore);
            }
            // Speed points need a best time, the pilot's own time, speed scoring on and status
            // GOAL. A close time of 0 sets no limit; otherwise the pilot's ES time must be at or
            // before it.
            bool timed = p.BestTime != 0 && r.resTime != 0 && p.UseSpeed == 1 &&
                         IsStatus(r, "GOAL") &&
                         (task_row.tasESClose == 0 || r.resESTime <= task_row.tasESClose);
            if (timed) {
                speed_points = RoundByKind(PwcSpeedPoints(r.resTime, p.BestTime, g, speed_factor),
                                           kRoundTaskScore);
            }
        }
        r.resDistanceScore = distance_points;
        r.resSpeedScore = speed_points;
        // PWC and FAE give no departure or arrival points.
        r.resDepartureScore = 0;
        r.resArrivalScore = 0;

        ScorePilotTotal(r, distance_points + speed_points, p);
    }
}
