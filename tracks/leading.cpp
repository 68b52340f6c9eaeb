#include "tracks/leading.h"

#include <algorithm>

namespace tracks {
namespace {

constexpr double kSecondsPerHalfHour = 1800;
constexpr double kLargestCoefficient = 24;

// Area under the straight line from (t0, v0) to (t1, v1), over the part of
// [t0, t1] that lies within [from, to].
double ClippedTrapezoid(double t0, double v0, double t1, double v1, double from, double to) {
    const double lo = std::max(t0, from), hi = std::min(t1, to);
    if (hi <= lo || t1 <= t0) return 0;
    const double slope = (v1 - v0) / (t1 - t0);
    const double vlo = v0 + slope * (lo - t0), vhi = v0 + slope * (hi - t0);
    return (hi - lo) * (vlo + vhi) / 2;
}

// Area of a constant `value` over the part of [t0, t1] within [from, to].
double ClippedRectangle(double t0, double t1, double value, double from, double to) {
    const double lo = std::max(t0, from), hi = std::min(t1, to);
    return hi > lo ? (hi - lo) * value : 0;
}

}  // namespace

double LeadingArea(std::span<const RemainingDistance> samples, double from, double to,
                   double sectionLength) {
    if (to <= from) return 0;
    if (samples.empty()) return sectionLength * (to - from);
    double best = std::min(sectionLength, samples.front().distance);
    double area = ClippedRectangle(from, samples.front().time, sectionLength, from, to);
    for (size_t i = 1; i < samples.size(); ++i) {
        const double next = std::min(best, samples[i].distance);
        area += ClippedTrapezoid(samples[i - 1].time, best, samples[i].time, next, from, to);
        best = next;
    }
    return area + ClippedRectangle(samples.back().time, to, best, from, to);
}

double LeadingCoefficient(double area, double sectionLength) {
    if (sectionLength <= 0) return -1;
    return std::clamp(area / (kSecondsPerHalfHour * sectionLength), 0.0, kLargestCoefficient);
}

}  // namespace tracks
