#include "tracks/leading.h"

#include <algorithm>

namespace tracks {
namespace {

constexpr double kSecondsPerHalfHour = 1800;
constexpr double kLargestCoefficient = 24;

}  // namespace

void LeadingIntegral::Add(double time, double distance) {
    if (!summary_) {
        summary_ = LeadingSummary{time, time, 0, std::min(sectionLength_, distance), false};
        return;
    }
    LeadingSummary& s = *summary_;
    if (s.arrived) return;
    const double best = std::min(s.remaining, distance);
    if (time > s.end) s.area += (time - s.end) * (s.remaining + best) / 2;
    s.end = std::max(s.end, time);
    s.remaining = best;
}

void LeadingIntegral::Arrive(double time) {
    Add(time, 0);
    summary_->arrived = true;
}

double LeadingArea(const std::optional<LeadingSummary>& pilot, double from, double cutoff,
                   double sectionLength) {
    if (!pilot) return cutoff > from ? sectionLength * (cutoff - from) : 0;
    const LeadingSummary& s = *pilot;
    double area = sectionLength * std::max(0.0, s.start - from) + s.area;
    if (!s.arrived) area += s.remaining * std::max(0.0, cutoff - s.end);
    return area;
}

double LeadingCoefficient(double area, double sectionLength) {
    if (sectionLength <= 0) return -1;
    return std::clamp(area / (kSecondsPerHalfHour * sectionLength), 0.0, kLargestCoefficient);
}

std::vector<double> LeadingCoefficients(std::span<const std::optional<LeadingSummary>> pilots,
                                        double sectionLength, std::optional<double> deadline) {
    std::optional<double> from, lastArrival, lastEnd;
    for (const auto& pilot : pilots) {
        if (!pilot) continue;
        from = std::min(from.value_or(pilot->start), pilot->start);
        lastEnd = std::max(lastEnd.value_or(pilot->end), pilot->end);
        if (pilot->arrived) lastArrival = std::max(lastArrival.value_or(pilot->end), pilot->end);
    }
    std::vector<double> coefficients(pilots.size(), -1);
    if (!from) return coefficients;
    const double cutoff = lastArrival ? *lastArrival : deadline ? *deadline : *lastEnd;
    for (size_t i = 0; i < pilots.size(); ++i) {
        coefficients[i] =
            LeadingCoefficient(LeadingArea(pilots[i], *from, cutoff, sectionLength), sectionLength);
    }
    return coefficients;
}

}  // namespace tracks
