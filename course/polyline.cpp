#include "course/polyline.h"

#include <queue>

namespace course {

namespace {

// Squared distance from p to the segment a-b.
double SquaredDistanceToSegment(PlanePoint p, PlanePoint a, PlanePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// A stretch between two kept points and the point inside it farthest from
// the segment that joins them.
struct Span {
    size_t first = 0;
    size_t last = 0;
    size_t farthest = 0;
    double distance2 = -1;  // -1: no point inside
    bool operator<(const Span& other) const { return distance2 < other.distance2; }
};

Span MakeSpan(const std::vector<PlanePoint>& points, size_t first, size_t last) {
    Span span{first, last, first, -1};
    for (size_t i = first + 1; i < last; ++i) {
        double d = SquaredDistanceToSegment(points[i], points[first], points[last]);
        if (d > span.distance2) {
            span.distance2 = d;
            span.farthest = i;
        }
    }
    return span;
}

}  // namespace

std::vector<size_t> SimplifiedPolyline(const std::vector<PlanePoint>& points, double tolerance,
                                       size_t most) {
    const size_t n = points.size();
    if (n <= 2) {
        std::vector<size_t> all;
        for (size_t i = 0; i < n; ++i) all.push_back(i);
        return all;
    }
    const double tolerance2 = tolerance * tolerance;
    std::vector<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    size_t kept = 2;
    // The stretch whose farthest point stands out most is split first; a
    // heap instead of recursion, so that a long track cannot run the stack
    // out.
    std::priority_queue<Span> spans;
    spans.push(MakeSpan(points, 0, n - 1));
    while (!spans.empty() && kept < most) {
        Span span = spans.top();
        spans.pop();
        if (span.distance2 <= tolerance2) break;
        keep[span.farthest] = true;
        ++kept;
        spans.push(MakeSpan(points, span.first, span.farthest));
        spans.push(MakeSpan(points, span.farthest, span.last));
    }
    std::vector<size_t> indices;
    indices.reserve(kept);
    for (size_t i = 0; i < n; ++i) {
        if (keep[i]) indices.push_back(i);
    }
    return indices;
}

}  // namespace course
