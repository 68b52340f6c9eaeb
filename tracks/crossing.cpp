#include "tracks/crossing.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "course/geodesy.h"

namespace tracks {
namespace {

// Halvings and golden-section steps: 40 bring a fraction of even a long
// segment well below a millimetre.
constexpr int kSearchSteps = 40;

// A fraction in [lo, hi] where `value` passes `level`, given that it lies
// on one side of it at lo and on the other at hi: the first point past it.
template <class Value>
double Passing(const Value& value, double level, double lo, double hi) {
    const bool belowAtLo = value(lo) < level;
    for (int i = 0; i < kSearchSteps; ++i) {
        const double mid = (lo + hi) / 2;
        if ((value(mid) < level) == belowAtLo) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return hi;
}

// Where in [lo, hi] a value that falls and then rises is smallest.
template <class Value>
double Lowest(const Value& value, double lo, double hi) {
    const double shrink = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi;
    double c = b - shrink * (b - a), d = a + shrink * (b - a);
    double vc = value(c), vd = value(d);
    for (int i = 0; i < kSearchSteps; ++i) {
        if (vc < vd) {
            b = d;
            d = c;
            vd = vc;
            c = b - shrink * (b - a);
            vc = value(c);
        } else {
            a = c;
            c = d;
            vc = vd;
            d = a + shrink * (b - a);
            vd = value(d);
        }
    }
    double best = (a + b) / 2;
    for (double end : {lo, hi}) {
        if (value(end) < value(best)) best = end;
    }
    return best;
}

// Smallest distance over [lo, hi] of a value that falls and then rises, or
// nullopt when it cannot come within `limit`: no point of a line of length
// L between ends at distances d0 and d1 is nearer than (d0 + d1 - L) / 2.
template <class Value>
std::optional<double> LowestWithin(const Value& value, double lo, double hi, double partLength,
                                   double limit) {
    if ((value(lo) + value(hi) - partLength) / 2 > limit) return std::nullopt;
    const double lowest = Lowest(value, lo, hi);
    if (value(lowest) > limit) return std::nullopt;
    return lowest;
}

}  // namespace

Segment::Segment(course::LatLon a, double timeA, course::LatLon b, double timeB)
    : a_(a),
      b_(b),
      timeA_(timeA),
      timeB_(timeB),
      line_(GeographicLib::Geodesic::WGS84().InverseLine(a.lat, a.lon, b.lat, b.lon)),
      length_(line_.Distance()) {}

course::LatLon Segment::At(double fraction) const {
    if (fraction <= 0) return a_;
    if (fraction >= 1) return b_;
    course::LatLon point;
    line_.Position(fraction * length_, point.lat, point.lon);
    return point;
}

double Segment::FractionAt(double time) const {
    if (timeB_ <= timeA_) return time < timeA_ ? 0 : 1;
    return std::clamp((time - timeA_) / (timeB_ - timeA_), 0.0, 1.0);
}

std::optional<double> CrossEdge(const Segment& segment, double from, const Edge& edge, Way way) {
    const auto distance = [&](double f) { return course::Distance(edge.centre, segment.At(f)); };
    const double d0 = distance(from), d1 = distance(1);
    const double radius = edge.radius;

    // From outside the inner edge: the first point at the radius, else the
    // point nearest it within the outer edge. A segment that starts within
    // the radius is in already: it touches the edge, but enters only when
    // it came from outside.
    const auto comingIn = [&]() -> std::optional<double> {
        if (d0 <= radius) return way == Way::Touch ? std::optional<double>(from) : std::nullopt;
        if (d1 <= radius) return Passing(distance, radius, from, 1.0);
        const auto lowest =
            LowestWithin(distance, from, 1.0, segment.Length() * (1 - from), edge.Outer());
        if (!lowest) return std::nullopt;
        if (distance(*lowest) <= radius) return Passing(distance, radius, from, *lowest);
        return lowest;
    };
    // From within the outer edge: the point where the segment reaches the
    // radius, else its end when that lies beyond the inner edge. The
    // farthest point of a segment is one of its ends. A segment that starts
    // at or beyond the radius is out already: it exits only when it came
    // from inside.
    const auto goingOut = [&]() -> std::optional<double> {
        if (d1 < edge.Inner()) return std::nullopt;
        if (d0 >= radius) return way == Way::Touch ? std::optional<double>(from) : std::nullopt;
        if (d1 >= radius) return Passing(distance, radius, from, 1.0);
        return 1.0;
    };

    switch (way) {
        case Way::Enter:
            return d0 < edge.Inner() ? std::nullopt : comingIn();
        case Way::Exit:
            return d0 > edge.Outer() ? std::nullopt : goingOut();
        case Way::Touch:
            return d0 >= edge.Inner() ? comingIn() : goingOut();
    }
    return std::nullopt;
}

std::optional<double> CrossGoalLine(const Segment& segment, double from, const GoalLine& line) {
    const auto distance = [&](double f) { return course::Distance(line.centre, segment.At(f)); };
    // How far behind the line a point lies (negative before it).
    const auto behind = [&](double f) {
        const course::Geodesic g = course::Inverse(line.centre, segment.At(f));
        return g.distance * std::cos((g.azimuthAtA - line.azimuth) * std::numbers::pi / 180);
    };
    const double b0 = behind(from), b1 = behind(1);
    if (b0 < 0 && b1 < 0) return std::nullopt;
    // The part of the segment behind the line.
    const double lo = b0 >= 0 ? from : Passing(behind, 0, from, 1.0);
    const double hi = b1 >= 0 ? 1.0 : Passing(behind, 0, lo, 1.0);
    if (distance(lo) <= line.halfLength) return lo;
    const auto lowest =
        LowestWithin(distance, lo, hi, segment.Length() * (hi - lo), line.halfLength);
    if (!lowest) return std::nullopt;
    return Passing(distance, line.halfLength, lo, *lowest);
}

}  // namespace tracks
