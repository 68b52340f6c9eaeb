// Rounding of points and the safe conversions the scoring uses.
//
// Points are rounded by named kinds to a number of decimals and then held in
// single precision: a rounded score such as 456.789 is stored as the nearest
// float, not as the nearest double. Every formula rounds its components and
// totals through RoundByKind.
#pragma once

#include <cstdint>

// Rounds x to |n| decimals: m = trunc(10^|n| * x + 0.5), the result m / 10^|n|
// in single precision. Halves go up, so Round(-2.5, 0) is -2. A value whose
// scaled form is not a finite number is returned as it is (in single
// precision).
float Round(double x, int n);

// Round(x, -d) with the decimals d of the named kind:
//   "enumRoundTaskDistance", "enumRoundTaskTurnpointDistance",
//   "enumRoundPilotDistance"          1
//   "enumRoundPilotSpeed"             2
//   "enumRoundTaskScore"              3
//   "enumRoundTaskScoreTotal"         0
//   "enumRoundCompetitionScore"       1
// "enumRoundPilotTime" and any kind not listed return x unchanged.
double RoundByKind(double x, const char* kind);

inline constexpr const char* kRoundTaskScore = "enumRoundTaskScore";
inline constexpr const char* kRoundTaskScoreTotal = "enumRoundTaskScoreTotal";

// x truncated toward zero to a 32-bit integer; NaN gives 0 and values beyond
// the range give its ends (a plain cast would be undefined there).
int32_t TruncateToInt(double x);
