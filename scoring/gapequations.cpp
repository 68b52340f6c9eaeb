/*
 * Holds the GAP equations as stateless functions whose results depend on a version that
 * GapVersionOf picks from an integer. Validities go through ClampUnit, so they lie in [0, 1] and
 * NaN becomes 0. AvailablePoints splits the day's 1000 × quality points among distance, arrival,
 * departure and speed, and DepartureAmount scales speed points by that split.
 */
#include "scoring/gapequations.h"

#include <cmath>

#include "scoring/rounding.h"

TGapVersion GapVersionOf(int32_t gap_version) {
    // 1999 maps to k98, 2001 to k2000, and 2002 or above to k2002.
    if (gap_version < 2000) return TGapVersion::k98;
    if (gap_version < 2002) return TGapVersion::k2000;
    return TGapVersion::k2002;
}

double ClampUnit(double v) {
    // NaN fails every comparison, so it is tested for explicitly.
    if (std::isnan(v) || v < 0) return 0;
    if (v > 1) return 1;
    return v;
}

double LaunchValidity(double flying, double present) {
    if (present == 0) return 0;
    double x = flying / present;
    return ClampUnit(0.028 * x + 2.917 * x * x - 1.944 * x * x * x);
}

double DistanceValidity(double sum_over_min, double nominal_goal_percent, double nominal_distance,
                        double min_distance, double best_distance, double flying,
                        int32_t use_distance) {
    double dv;
    // When the formula cannot be used, a task that turns distance off gets validity 1 and any
    // other gets 0.
    if (nominal_distance != min_distance && flying != 0 && use_distance == 1) {
        double g = nominal_goal_percent * 0.01;
        dv = sum_over_min / ((((g + 1) * (nominal_distance - min_distance)) +
                              g * (best_distance - nominal_distance)) *
                             flying * 0.5);
    } else {
        dv = use_distance == 0 ? 1 : 0;
    }
    return ClampUnit(dv);
}

double TimeValidity(double best_time, double num_es, double nominal_time, double best_distance,
                    double nominal_distance, int32_t use_speed) {
    double t = best_time;
    // With no ES arrivals, the time is estimated from the best distance: half the nominal distance
    // gives half the nominal time, so x is 0.5 and the validity about 0.718.
    if (num_es == 0 && nominal_distance != 0) {
        t = nominal_time * best_distance / nominal_distance;
    }
    double tv = 1;
    // A time at or over nominal, or speed scoring off, keeps validity 1.
    if (nominal_time > 0 && t < nominal_time && use_speed == 1) {
        double x = t / nominal_time;
        tv = -0.271 + 2.912 * x - 2.098 * x * x + 0.457 * x * x * x;
    }
    return ClampUnit(tv);
}

double DistanceWeight(TGapVersion version, double x) {
    if (version == TGapVersion::k98) return 0.9 - 1.52 * x + 1.243 * x * x - 0.423 * x * x * x;
    return 0.9 - 1.665 * x + 1.713 * x * x - 0.587 * x * x * x;
}

TAvailablePoints AvailablePoints(TGapVersion version, double day_quality, double weight) {
    TAvailablePoints a;
    a.distance = 1000 * day_quality * weight;
    a.arrival = 1000 * day_quality * (1 - weight) * 0.125;
    // Speed takes the remainder, so total always equals 1000 × quality.
    a.departure = a.arrival * (version == TGapVersion::k98 ? 1.2 : 1.4);
    a.speed = 1000 * day_quality * (1 - weight) - a.arrival - a.departure;
    a.total = a.distance + a.arrival + a.departure + a.speed;
    return a;
}

// The window edge in days: best + sqrt(best), both in hours, then divided by 24.
double SpeedWindow(double best_time) { return (24 * best_time + std::sqrt(24 * best_time)) / 24; }

double SpeedFraction(double time, double best_time) {
    if (!(best_time > 0)) return 0;
    double t = 24 * time - 24 * best_time;
    double f = 1 - std::pow(t / std::sqrt(24 * best_time), 2.0 / 3.0);
    // A time below the best (which no pilot at the end of the speed section
    // can have) gives no fraction rather than a NaN.
    if (std::isnan(f) || f < 0) f = 0;
    return f;
}

double DepartureAmount(TGapVersion version, double start, double first_start, double nominal_time,
                       double speed_points, double avail_speed, double avail_departure) {
    if (nominal_time == 0) return 0;
    double x = (start - first_start) / nominal_time;
    // k98 stops departure points at a third of the nominal time after the first start; later
    // versions stop them at half.
    if (version == TGapVersion::k98 ? x >= 1.0 / 3.0 : x >= 0.5) return 0;
    double g = version == TGapVersion::k98 ? 1 - 6.312 * x + 10.932 * x * x - 2.99 * x * x * x
                                           : 1 - 4.776 * x + 8.309 * x * x - 5.514 * x * x * x;
    double amount = 0;
    if (avail_speed != 0 && avail_departure != 0) {
        // The same as g × speed_points × avail_departure / avail_speed; rounded, then capped at
        // avail_departure.
        amount = g * speed_points / (avail_speed / avail_departure);
    }
    amount = RoundByKind(amount, kRoundTaskScore);
    if (amount > avail_departure) amount = avail_departure;
    return amount;
}

double ArrivalFraction(double place_es, double num_es) {
    double y = 1 - (place_es - 1) / num_es;
    return 0.2 + 0.037 * y + 0.13 * y * y + 0.633 * y * y * y;
}

double LeadingFraction(double q, double leading_min) {
    double r = 0;
    if (leading_min > 0 && std::sqrt(leading_min) > 0.01) {
        r = (q - leading_min) / std::sqrt(leading_min);
    }
    if (r < 0) r = 0;
    // Uses exponent 0.666; r 0 gives 1, r 1 or more gives 0.
    double e = 1 - std::pow(r, 0.666);
    if (std::isnan(e) || e < 0) e = 0;
    return e;
}

int32_t LookAhead(double best_distance, double num_lo, bool all_in_goal) {
    if (all_in_goal) return 3;
    // Rounded to a whole number, then at least 3: best 60 with 20 landed gives 9.
    int32_t look_ahead = TruncateToInt(Round(3 * best_distance / num_lo, 0));
    return look_ahead < 3 ? 3 : look_ahead;
}

double ScoreStdDev(double n, double sum, double sum_of_squares) {
    if (n <= 1) return 0;
    // Sample variance: n 3, sum 6, squares 14 gives (42 - 36) / 6 = 1, so the deviation is 1. A
    // non-positive variance gives 0.
    double variance = (n * sum_of_squares - sum * sum) / ((n - 1) * n);
    return variance > 0 ? std::sqrt(variance) : 0;
}
