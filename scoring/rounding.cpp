/*
 * Rounds scores to a kind's decimals in single precision, and turns doubles into 32-bit integers
 * without undefined casts. RoundByKind looks the kind's name up in a fixed table and passes its
 * decimals, negated, to Round, which uses their absolute value.
 */
#include "scoring/rounding.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

float Round(double x, int n) {
    int decimals = std::abs(n);
    double k = 1;
    for (int i = 0; i < decimals; ++i) k *= 10;
    // Example: x = 12.34 and n = -1 give k = 10 and m = trunc(123.9) = 123, so the result is 12.3.
    double m = std::trunc(k * x + 0.5);
    // A huge x, or one that is not finite, makes k * x overflow or stay non-finite, and x is
    // returned as given.
    if (!std::isfinite(m)) return static_cast<float>(x);
    // The integer goes to single precision before the division and the
    // quotient again after it.
    float single_m = static_cast<float>(m);
    return static_cast<float>(single_m / static_cast<float>(k));
}

namespace {

struct TRoundKind {
    const char* name;
    int decimals;  // -1: the value is left as it is
};

constexpr TRoundKind kRoundKinds[] = {
    {"enumRoundTaskDistance", 1},   {"enumRoundTaskTurnpointDistance", 1},
    {"enumRoundPilotDistance", 1},  {"enumRoundPilotSpeed", 2},
    {"enumRoundPilotTime", -1},     {"enumRoundTaskScore", 3},
    {"enumRoundTaskScoreTotal", 0}, {"enumRoundCompetitionScore", 1},
};

}  // namespace

double RoundByKind(double x, const char* kind) {
    // A null kind returns x unchanged instead of reaching strcmp.
    if (kind == nullptr) return x;
    for (const TRoundKind& k : kRoundKinds) {
        if (std::strcmp(k.name, kind) == 0) {
            return k.decimals < 0 ? x : Round(x, -k.decimals);
        }
    }
    return x;
}

int32_t TruncateToInt(double x) {
    if (std::isnan(x)) return 0;
    // These bounds are checked before the cast, which would be undefined outside the int32_t
    // range.
    if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(x);
}
