// The leading coefficient of GAP 2002: how long a pilot kept the course
// ahead of him, weighed by how much of it was left.
//
// The coefficient is the area under the pilot's best remaining distance to
// the end of the speed section (km) over time (s), from the task's first
// start on, divided by 1800 × the speed section's length (km): a pilot who
// starts first and flies the section at an even pace in T hours gets T. The
// scoring reads values from 0 to 24; the smallest coefficient of the task
// takes all the leading points.
#pragma once

#include <span>

namespace tracks {

// The pilot's remaining distance to the end of the speed section at a time.
struct RemainingDistance {
    double time = 0;      // s, on the clock of the task's times
    double distance = 0;  // km
};

// Area (km·s) under the best (smallest so far) remaining distance from
// `from` to `to`. `samples` are in time order. Before the first sample the
// pilot has the whole speed section ahead (`sectionLength`, which also caps
// every sample); between samples the best distance runs straight from one
// to the next; after the last it is held. So a pilot who did not arrive
// keeps the distance of his best point, from the landing to `to`, and a
// pilot without samples has `sectionLength` × (`to` − `from`). 0 when `to`
// is not after `from`.
double LeadingArea(std::span<const RemainingDistance> samples, double from, double to,
                   double sectionLength);

// The coefficient of an area: area / (1800 × sectionLength), held between 0
// and 24 (a larger value would make the scoring drop every pilot's leading
// points). -1, the value of "no coefficient", when the section has no
// length.
double LeadingCoefficient(double area, double sectionLength);

}  // namespace tracks
