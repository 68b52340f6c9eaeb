// The leading coefficient of GAP 2002: how long a pilot kept the course
// ahead of him, weighed by how much of it was left.
//
// The coefficient is the area under the pilot's best (smallest so far)
// remaining distance to the end of the speed section (km) over time (s),
// from the task's first start on, divided by 1800 × the speed section's
// length (km): a pilot who starts first and flies the section at an even
// pace in T hours gets T. Before his own start a pilot has the whole
// section ahead. A pilot who reached the end of the speed section counts
// until he got there; one who did not counts until the last arrival of the
// task (the deadline when nobody arrived) with the distance of his best
// point held from his landing on, and, when he was still flying after the
// last arrival, until the end of his flight. The scoring reads values from
// 0 to 24; the smallest coefficient of the task takes all the leading
// points.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tracks {

// One pilot's area under his best remaining distance, from his start to
// the end of his flight in the speed section: all the task needs of him.
struct LeadingSummary {
    double start = 0;      // s, local: his first sample, the start crossing
    double end = 0;        // s, local: his arrival, or his last sample
    double area = 0;       // km·s from start to end
    double remaining = 0;  // km: his best remaining distance at the end (0: arrived)
    bool arrived = false;
};

// Sums the area of one pilot's samples as they come.
class LeadingIntegral {
public:
    // `sectionLength` (km) caps every sample: a start far off the course
    // line never counts more than the whole section.
    explicit LeadingIntegral(double sectionLength) : sectionLength_(sectionLength) {}

    // A sample of the remaining distance (km) at `time` (s). Times never
    // fall back. Between samples the best distance runs straight from one to
    // the next.
    void Add(double time, double distance);
    // The pilot reached the end of the speed section at `time`.
    void Arrive(double time);

    bool Empty() const { return !summary_; }
    // REQUIRES: !Empty().
    const LeadingSummary& Summary() const { return *summary_; }

private:
    double sectionLength_;
    std::optional<LeadingSummary> summary_;
};

// The pilot's area (km·s) from the task's first start `from` to `cutoff`,
// the last arrival (or the deadline), as the header says. A pilot without
// a summary (he never started) has the whole section ahead from `from` to
// `cutoff`.
double LeadingArea(const std::optional<LeadingSummary>& pilot, double from, double cutoff,
                   double sectionLength);

// The coefficient of an area: area / (1800 × sectionLength), held between 0
// and 24 (a larger value would make the scoring drop every pilot's leading
// points). -1, the value of "no coefficient", when the section has no
// length.
double LeadingCoefficient(double area, double sectionLength);

// Every pilot's coefficient, in order: the first start is the earliest of
// the summaries' starts, the cutoff the latest arrival, else `deadline`,
// else the latest end of a flight. All -1 when nobody started.
std::vector<double> LeadingCoefficients(std::span<const std::optional<LeadingSummary>> pilots,
                                        double sectionLength, std::optional<double> deadline);

}  // namespace tracks
