/*
 * Works out the whole points a penalty takes and applies them to a rounded total. Percent
 * penalties are rounded as task totals are, through RoundByKind and TruncateToInt; other types
 * pass their stored points through.
 */
#include "scoring/penalty.h"

#include <cmath>
#include <cstdio>

#include "scoring/rounding.h"

int32_t PenaltyPoints(int32_t type, double value, int32_t stored_points, double total,
                      double points_besides) {
    if (type != kPenaltyPercent) return stored_points;
    int32_t besides = std::isfinite(points_besides) ? PenaltyPointsOf(points_besides) : 0;
    if (!std::isfinite(value) || value < 0 || value > 100 || !std::isfinite(total) || total <= 0) {
        return besides;
    }
    // Example: total 456 and value 20 give 91.2, which rounds to 91, plus besides.
    return TruncateToInt(RoundByKind(total * value / 100, kRoundTaskScoreTotal)) + besides;
}

double TotalAfterPenalty(double total, int32_t points) {
    double after = total - points;
    return after > 0 ? after : 0;
}

int32_t PenaltyPointsOf(double points) {
    return TruncateToInt(RoundByKind(points, kRoundTaskScoreTotal));
}

std::string PercentText(double percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", percent);
    return text;
}
