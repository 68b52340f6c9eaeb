// Penalties: what a pilot loses from his task total.
//
// A result row keeps a penalty in three columns:
//   resPenaltyType           0 (or NULL) none, 1 points, 2 percent of the task total;
//   resPenaltyValue          the points or the percent as they were entered;
//   resPenaltyValueAbsolute  the whole points the penalty is worth at the last
//                            scoring: for points the entered points rounded to
//                            whole points (the entry writes them and the
//                            scoring leaves them), for a percent that share of
//                            the total before the penalty, rounded as totals
//                            are (every scoring writes it again).
// A row of an older file with points in resPenaltyValueAbsolute and a type
// other than 2 loses those points. The score is the rounded total less the
// points and never below 0; the components (distance, speed, leading,
// arrival) stay as the formula computed them.
//
// Every formula calls these after rounding its total, so a penalty counts the
// same whichever formula scores the task.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kPenaltyNone = 0;
inline constexpr int32_t kPenaltyPoints = 1;
inline constexpr int32_t kPenaltyPercent = 2;

// The whole points the penalty takes from total (the rounded task total):
// for a percent, RoundByKind(total x value / 100) as totals are rounded,
// plus points_besides (the points a file gives beside its percent,
// resPenaltyPoints) rounded the same; for any other type the stored points.
// A percent outside 0 to 100, or a value that is not a finite number, takes
// nothing.
int32_t PenaltyPoints(int32_t type, double value, int32_t stored_points, double total,
                      double points_besides = 0);

// total less points, never below 0.
double TotalAfterPenalty(double total, int32_t points);

// The stored whole points of points entered by hand (rounded as totals are).
int32_t PenaltyPointsOf(double points);

// A percent as pages and the tool show it: "20%", "2.5%".
std::string PercentText(double percent);
