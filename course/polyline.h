// Thinning a line for drawing: the points of a polyline that are enough to
// draw it within a tolerance.
//
//   std::vector<size_t> kept = SimplifiedPolyline(points, 0.5);
//
// Thread rules: a plain function on values; safe from any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace course {

// A point on a flat drawing surface, in any unit.
struct PlanePoint {
    double x = 0;
    double y = 0;
};

// The indices (ascending, the first and the last always among them) of the
// points to keep so that every point left out lies within `tolerance` of
// the line through the kept ones (Douglas-Peucker, measured to the segment
// between the kept neighbours). Points are added farthest first, and no
// more than `most` are kept (at least the two ends): a line too busy for
// that keeps the points that stand out most. Empty for no points.
std::vector<size_t> SimplifiedPolyline(const std::vector<PlanePoint>& points, double tolerance,
                                       size_t most = static_cast<size_t>(-1));

}  // namespace course
