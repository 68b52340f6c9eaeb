/*
 * Scores one task with the GAP formula in three calls that must come in this order. ComputeTask
 * clears the statistics record and fills it from the results. PrepareTable builds the difficulty
 * table from the best and minimum distances and from where "LO" pilots landed. ComputePilots turns
 * the record and the table into each pilot's distance, speed, arrival, leading and departure
 * points. The TFormParams record carries the state between the calls: the best distance sizes the
 * table, and the available points scale every pilot's score. Parameters come from stored texts, or
 * from SetDefaults and SetTaskDefaults when no text is stored or a task text does not apply.
 */
#include "scoring/formulagap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scoring/gapequations.h"
#include "scoring/parametres.h"
#include "scoring/rounding.h"

namespace {

// Places at the end of the speed section by arrival time, whatever the order
// of the rows: earliest first, equal times share a place and the next time
// takes the place after all of them (1, 2, 2, 4). Pilots who did not reach
// it, or have no arrival time, get 0.
void PlaceArrivals(TTablaResultRace& results) {
    // A pilot counts as arrived only with the reached flag set and a nonzero time. A flagged pilot
    // whose time is 0 gets place 0.
    auto arrived = [](const TRegistroTablaResult& r) { return r.resReachedES && r.resESTime != 0; };
    std::vector<TDateTime> times;
    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        if (arrived(results[i])) times.push_back(results[i].resESTime);
    }
    // The times are sorted so that lower_bound can count how many pilots arrived strictly earlier.
    std::sort(times.begin(), times.end());
    for (int i = 0; i < count; ++i) {
        TRegistroTablaResult& r = results[i];
        // Every row is reset first, so a pilot who no longer arrives loses the place a previous
        // run gave him.
        r.resPlaceES = 0;
        if (!arrived(r)) continue;
        // Example with times 10, 12, 12 and 15: each pilot at 12 has one earlier time, so both get
        // place 2; the pilot at 15 has three earlier times, so he gets place 4.
        auto earlier = std::lower_bound(times.begin(), times.end(), r.resESTime) - times.begin();
        r.resPlaceES = static_cast<int32_t>(earlier) + 1;
    }
}

}  // namespace

void TFormulaGAP::ClearStatistics(TFormParams& params) { ClearStatisticBlock(params); }

void TFormulaGAP::SetDefaults() {
    record_.MinDistance = 10;
    record_.NominalDistance = 70;
    record_.NominalGoal = 30;
    record_.NominalTime = 2.5 / 24;
    record_.ESNotGoalPenalty = 1;
    record_.GapVersion = 2002;
    record_.CompetitionFlag = 1;
}

void TFormulaGAP::SetTaskDefaults(DString task_type) {
    int32_t timed = IsDistanceOnlyTaskType(task_type) ? 0 : 1;
    record_.UseDistance = 1;
    record_.UseSpeed = timed;
    record_.UseDeparture = timed;
    record_.UseArrival = timed;
}

void TFormulaGAP::ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) {
    DString text;
    if (!ReadCompetitionParameterText(db, formula_id, text)) {
        SetDefaults();
        return;
    }
    ApplyGapCompetitionParameters(text, record_, CompetitionParametersName(formula_id));
}

void TFormulaGAP::ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                                     DString task_type) {
    DString text;
    if (!ReadTaskParameterText(db, formula_id, task_key, text) ||
        !ApplyGapTaskParameters(text, record_)) {
        SetTaskDefaults(task_type);
    }
}

void TFormulaGAP::ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                              TFormParams& p) {
    // The statistics below are accumulated with +=, so the record must be cleared first or a
    // second run would add onto the first.
    ClearStatistics(p);
    const TRegistroTablaTask& task_row = tasks[task];
    double lc_min = 0;
    double lc_sum = 0;
    bool all_coefficients_valid = true;
    double sses_min = 0;

    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        TRegistroTablaResult& r = results[i];
        // Every row is counted by status; only pilots who flew go on to the distance and time
        // sums.
        CountStatus(r, p);
        if (!IsFlying(r)) continue;

        // A pilot who flew scores at least the minimum distance. One who did
        // not keeps the distance stored for him: he flew none, and a status
        // changed later must not find a distance he never flew.
        if (r.resDistance < p.MinDistance) r.resDistance = p.MinDistance;
        double d = r.resDistance;

        // These sums use the distance after the raise to the minimum, so a pilot who flew less
        // still contributes MinDistance.
        if (d > p.BestDistance) p.BestDistance = d;
        p.SumDistance += d;
        if (d > p.NominalDistance) p.SumDistanceOverNominal += d - p.NominalDistance;
        if (d > p.MinDistance) p.SumDistanceOverMin += d - p.MinDistance;

        // -1 marks a missing coefficient: it counts as 0 in the sum and never
        // becomes the reference.
        double c = r.resLeadingCoeff;
        double v = c == -1 ? 0 : c;
        lc_sum += v;
        // Any coefficient outside 0..24 makes the coefficients unusable for the whole task. The -1
        // marker has already become 0 here, so it does not trip this check.
        if (v < 0 || v > 24) all_coefficients_valid = false;
        // lc_min is the smallest positive coefficient; 0 means none has been found yet.
        if (c != -1 && c > 0 && (c < lc_min || lc_min == 0)) lc_min = c;

        if (!r.resReachedES) continue;
        NoteSpeedSectionFinish(r, task_row, p);
        if (r.resESTime != 0) {
            // The smallest start-plus-end sum is kept as the fallback leading reference.
            double s = r.resSSTime + r.resESTime;
            if (sses_min == 0 || s < sses_min) sses_min = s;
        }
    }

    // When the coefficients cannot be used (they sum to 0, one is out of range, or none is
    // positive), the reference is the smallest start-plus-end sum minus twice the first start.
    // Example: start 0.52, end 0.6, first start 0.5 gives 1.12 - 1.0 = 0.12. LeadingValid false
    // then makes ComputePilots give no leading fraction.
    if (lc_sum == 0 || !all_coefficients_valid || lc_min == 0) {
        p.LeadingMin = sses_min - 2 * p.FirstStartTime;
        p.LeadingValid = false;
    } else {
        p.LeadingMin = lc_min;
        p.LeadingValid = true;
    }

    // Only flying pilots with a time above 1e-7 and under the window derived from the best time
    // are counted. The 1e-7 leaves out times that are zero up to rounding.
    double window = SpeedWindow(p.BestTime);
    for (int i = 0; i < count; ++i) {
        const TRegistroTablaResult& r = results[i];
        if (r.resTime > 1e-7 && IsFlying(r) && r.resTime < window) p.NumESInTime += 1;
    }

    // NumResults counts every row, flying or not; the mean divides by flying pilots only and is 0
    // when none flew.
    p.NumResults = count;
    p.MeanDistance = p.NumFlying == 0 ? 0 : p.SumDistance / p.NumFlying;

    p.LaunchValidity = LaunchValidity(p.NumFlying, p.NumPresent);
    p.DistanceValidity =
        DistanceValidity(p.SumDistanceOverMin, p.NominalGoal, p.NominalDistance, p.MinDistance,
                         p.BestDistance, p.NumFlying, p.UseDistance);
    p.TimeValidity = TimeValidity(p.BestTime, p.NumES, p.NominalTime, p.BestDistance,
                                  p.NominalDistance, p.UseSpeed);
    p.DayQuality = p.LaunchValidity * p.DistanceValidity * p.TimeValidity;
    if (p.DayQuality > 1) p.DayQuality = 1;

    // When nobody flew, the distance weight and the available points keep the values cleared
    // above.
    if (p.NumFlying != 0) {
        TGapVersion version = GapVersionOf(p.GapVersion);
        // Version 98 uses every pilot at the end of the speed section, later versions only those
        // in the window. Example: 6 in time out of 20 flying gives x = 0.3.
        double x = (version == TGapVersion::k98 ? p.NumES : p.NumESInTime) / p.NumFlying;
        p.DistanceWeight = DistanceWeight(version, x);
        TAvailablePoints a = AvailablePoints(version, p.DayQuality, p.DistanceWeight);
        p.AvailDistance = a.distance;
        p.AvailArrival = a.arrival;
        p.AvailDeparture = a.departure;
        p.AvailSpeed = a.speed;
        p.AvailTotal = a.total;
    }
}

namespace {

// Bin of a distance in the difficulty table, kept inside the table.
int32_t Bin(double distance_times_ten, int32_t last) {
    // The value is truncated, then clamped to 0..last, so a negative or too-long distance still
    // lands in the table. Example: 123.4 with last 100 gives bin 100.
    int32_t i = TruncateToInt(distance_times_ten);
    if (i < 0) return 0;
    return i > last ? last : i;
}

}  // namespace

void TFormulaGAP::PrepareTable(TTablaResultRace& results, TFormParams& p, TTablaDificultad& table) {
    double best = p.BestDistance;
    // The test is written as !(best <= max) so that a best distance that is not a number also
    // throws. What is thrown is a string literal, not an Exception.
    if (!(best <= kMaxTableDistance)) {
        throw "Best distance beyond the difficulty table";
    }
    // Bins are tenths of a km. n is the last bin, one km past the best distance; c is the best
    // distance's bin; m is the minimum distance's bin. The 0.01 keeps a value such as 7.0 * 10
    // from truncating to 69. Example: best 45.3 gives n = 463 and c = 453.
    int32_t n = TruncateToInt(best * 10 + 10.01);
    int32_t c = TruncateToInt(best * 10 + 0.01);
    int32_t m = TruncateToInt(p.MinDistance * 10 + 0.01);
    if (n < 0) n = 0;
    // The table grows but never shrinks. Only entries 0..n are reset; later entries keep what an
    // earlier, longer task left in them.
    if (static_cast<size_t>(n) + 1 > table.size()) table.resize(static_cast<size_t>(n) + 1);
    for (int32_t i = 0; i <= n; ++i) table[i] = TEntradaDificultad();

    // The look-ahead is computed before the early return. With best 0 the table stays all zeros.
    int32_t look_ahead = LookAhead(best, p.NumLO, p.NumFlying == p.NumGoal);
    if (best == 0) return;

    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        const TRegistroTablaResult& r = results[i];
        if (IsStatus(r, "LO")) table[Bin(r.resDistance * 10 + 0.01, n)].Landed += 1;
    }
    int32_t landed_since = 0;
    // At each whole-km bin (i a multiple of 10), KmSum holds the landings in bins i-9..i; bin 0
    // holds only itself. Bin n is never included.
    for (int32_t i = 0; i < n; ++i) {
        landed_since += table[i].Landed;
        if (i % 10 == 0) {
            table[i].KmSum = landed_since;
            landed_since = 0;
        }
    }

    // Ahead(i): landings in bins i .. min(i + 10L - 1, n), by prefix sums.
    std::vector<int64_t> landed_before(static_cast<size_t>(n) + 2, 0);
    // landed_before[k] is the number of landings in bins 0..k-1, so any range count is one
    // subtraction.
    for (int32_t i = 0; i <= n; ++i) landed_before[i + 1] = landed_before[i] + table[i].Landed;
    int64_t span = 10 * static_cast<int64_t>(look_ahead);
    // The span covers 10 bins per look-ahead km. Example: look-ahead 3 at i = 40 counts bins
    // 40..69, or fewer when n is smaller.
    for (int32_t i = 0; i < n; ++i) {
        int64_t end = std::min<int64_t>(i + span - 1, n);
        table[i].Ahead = static_cast<int32_t>(landed_before[end + 1] - landed_before[i]);
    }

    double ahead_sum = 0;
    // Only bins below the best distance take part. Dividing by twice their Ahead sum makes their
    // Relative values add up to 0.5, which matches the 0.5 weight of the distance part in
    // ComputePilots.
    for (int32_t i = 0; i < c && i < n; ++i) ahead_sum += table[i].Ahead;
    if (ahead_sum != 0) {
        for (int32_t i = 0; i < c && i < n; ++i)
            table[i].Relative = table[i].Ahead / (2 * ahead_sum);
    }
    double cumulative = 0;
    // From bin c on, Relative stays 0, so Cumulative stays at its total there: 0.5 when any pilot
    // landed ahead.
    for (int32_t i = 0; i < n; ++i) {
        cumulative += table[i].Relative;
        table[i].Cumulative = cumulative;
    }
    if (m > n) m = n;
    // m is clamped to n so the index stays in range. Every bin below the minimum then takes the
    // minimum bin's value. Example: m = 100 copies table[100].Cumulative into bins 0..99.
    for (int32_t i = m - 1; i >= 0; --i) table[i].Cumulative = table[m].Cumulative;
}

void TFormulaGAP::ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                                TTablaDificultad& table, TFormParams& p) {
    const TRegistroTablaTask& task_row = tasks[task];
    TGapVersion version = GapVersionOf(p.GapVersion);
    int count = results.Count();

    // Places are set first because the arrival points below read resPlaceES.
    PlaceArrivals(results);

    // The last bin comes from the table's size, not from n. The table may be longer from an
    // earlier task, and Bin clamps to it.
    int32_t last_bin = table.empty() ? 0 : static_cast<int32_t>(table.size()) - 1;
    double sum = 0;
    double sum_of_squares = 0;
    for (int i = 0; i < count; ++i) {
        TRegistroTablaResult& r = results[i];
        if (!IsFlying(r)) {
            // Pilots who did not fly get their score cleared and stay out of the sums for the
            // deviation.
            ClearPilotScore(r);
            continue;
        }
        double d = r.resDistance;

        double distance_points = 0;
        if (p.UseDistance == 1 && p.BestDistance != 0) {
            double h = 0.5;
            // When every pilot who flew reached goal, the bonus is a fixed 0.5 instead of a table
            // lookup. Example: d equal to best gives (0.5 + 0.5) times AvailDistance, the full
            // amount; half the best with Cumulative 0.3 gives 0.55 times AvailDistance.
            if (p.NumGoal != p.NumFlying) {
                h = table.empty() ? 0 : table[Bin(d * 10, last_bin)].Cumulative;
            }
            distance_points =
                RoundByKind((d * 0.5 / p.BestDistance + h) * p.AvailDistance, kRoundTaskScore);
        }
        r.resDistanceScore = distance_points;

        double speed_points = 0;
        double arrival_points = 0;
        // Speed points need a best time and the pilot's own time, speed scoring on, the speed
        // section reached, and an end time no later than the close when a close is set.
        bool timed = p.BestTime != 0 && r.resTime != 0 && p.UseSpeed == 1 && r.resReachedES &&
                     (task_row.tasESClose == 0 || r.resESTime <= task_row.tasESClose);
        if (timed) {
            speed_points = SpeedFraction(r.resTime, p.BestTime) * p.AvailSpeed;
            if (p.ESNotGoalPenalty == 1 && !IsStatus(r, "GOAL")) {
                // When the penalty is on, a pilot who reached the end of the speed section but not
                // goal loses 20 % of his speed points.
                speed_points = speed_points - 0.2 * speed_points;
                if (speed_points < 0) speed_points = 0;
            }
            speed_points = RoundByKind(speed_points, kRoundTaskScore);
            // The departure points of versions 98 and 2000 are replaced below
            // by the departure part of the leading points; they count for
            // nothing.
            if (p.NumES != 0 && r.resTime != 0 && p.UseArrival == 1) {
                arrival_points = RoundByKind(
                    ArrivalFraction(r.resPlaceES, p.NumES) * p.AvailArrival, kRoundTaskScore);
            }
        }
        r.resSpeedScore = speed_points;
        r.resArrivalScore = arrival_points;

        double leading_points = 0;
        // Without a valid reference the leading fraction is 0. With no speed or departure points
        // available, the leading points are 0 in any case.
        if (p.LeadingValid) leading_points = LeadingFraction(r.resLeadingCoeff, p.LeadingMin);
        if (p.AvailSpeed == 0 || p.AvailDeparture == 0) {
            leading_points = 0;
        } else {
            leading_points *= p.AvailDeparture;
        }
        leading_points = RoundByKind(leading_points, kRoundTaskScore);
        // After rounding, the leading points are capped at the available departure points.
        if (leading_points > p.AvailDeparture) leading_points = p.AvailDeparture;

        double departure = DepartureAmount(version, r.resSSTime, p.FirstStartTime, p.NominalTime,
                                           speed_points, p.AvailSpeed, p.AvailDeparture);
        // The stored leading score has the departure amount taken off; the departure amount is
        // kept in its own field.
        r.resLeadingScore = leading_points - departure;
        r.resDepartureScore = departure;

        double total =
            ScorePilotTotal(r, distance_points + speed_points + leading_points + arrival_points, p);
        sum += total;
        sum_of_squares += total * total;
    }
    // The deviation is computed from the total and the sum of squares over flying pilots, and only
    // when more than one flew.
    if (p.NumFlying > 1) p.ScoreStdDev = ScoreStdDev(p.NumFlying, sum, sum_of_squares);
}
