// The equations of the GAP formula, one small pure function each.
//
// Units: distances in km, times in days (TDateTime day counts or durations),
// hours where a name says so. Versions: 98 stands for any GapVersion below
// 2000, 2000 for 2000 and 2001, 2002 for 2002 and above.
#pragma once

#include <cstdint>

enum class TGapVersion { k98, k2000, k2002 };
TGapVersion GapVersionOf(int32_t gap_version);

// v clamped to [0, 1]; NaN gives 0.
double ClampUnit(double v);

// Launch validity from the pilots who flew ("LO", "GOAL") and those present
// ("DNF", "LO", "GOAL"): 0.028x + 2.917x² - 1.944x³ of x = flying / present,
// clamped to [0, 1]; 0 when nobody was present.
double LaunchValidity(double flying, double present);

// Distance validity: sum_over_min / (((g + 1)(nominal - min) + g(best -
// nominal)) × flying × 0.5) with g the nominal goal as a fraction, clamped
// to [0, 1]. When the nominal distance equals the minimum or nobody flew or
// distance points are off: 1 for use_distance 0, else 0.
double DistanceValidity(double sum_over_min, double nominal_goal_percent, double nominal_distance,
                        double min_distance, double best_distance, double flying,
                        int32_t use_distance);

// Time validity: with t the best time (or, when nobody reached the end of
// the speed section, the nominal time scaled by best / nominal distance) and
// x = t / nominal_time: -0.271 + 2.912x - 2.098x² + 0.457x³ when t is below
// a positive nominal time and speed points are on; else 1. Clamped to [0, 1].
double TimeValidity(double best_time, double num_es, double nominal_time, double best_distance,
                    double nominal_distance, int32_t use_speed);

// Share of the available points given to distance, from x = pilots at the
// end of the speed section (98) or pilots within the speed window (2000,
// 2002), over the pilots who flew.
double DistanceWeight(TGapVersion version, double x);

struct TAvailablePoints {
    double distance = 0;
    double speed = 0;
    double departure = 0;
    double arrival = 0;
    double total = 0;
};
TAvailablePoints AvailablePoints(TGapVersion version, double day_quality, double weight);

// End of the speed window: best time plus the square root of the best time
// in hours, in days.
double SpeedWindow(double best_time);

// Speed fraction of a flight time: 1 - ((t - best) in hours / sqrt(best in
// hours))^(2/3), not below 0. A non-positive best time gives 0.
double SpeedFraction(double time, double best_time);

// Departure amount of start time start: polynomial g of x = (start -
// first_start) / nominal_time, times speed_points / (avail_speed /
// avail_departure), rounded to a score and at most avail_departure. 0 when
// x reaches the version's limit (1/3 for 98, 0.5 otherwise), when the
// nominal time is 0, or when either available amount is 0.
double DepartureAmount(TGapVersion version, double start, double first_start, double nominal_time,
                       double speed_points, double avail_speed, double avail_departure);

// Arrival fraction of a place at the end of the speed section among num_es
// pilots: 0.2 + 0.037y + 0.13y² + 0.633y³ of y = 1 - (place - 1) / num_es.
double ArrivalFraction(double place_es, double num_es);

// Leading fraction of a pilot's leading value q against the reference
// leading_min: 1 - r^0.666 with r = (q - min) / sqrt(min), r not below 0 and
// taken as 0 unless min > 0 and sqrt(min) > 0.01; not below 0.
double LeadingFraction(double q, double leading_min);

// Look-ahead of the difficulty table in km: 3 when everybody who flew is in
// goal, else Round(3 × best / landed_out, 0), at least 3.
int32_t LookAhead(double best_distance, double num_lo, bool all_in_goal);

// Sample standard deviation from the count, sum and sum of squares; 0 for
// fewer than two values.
double ScoreStdDev(double n, double sum, double sum_of_squares);
