// Where the straight line between two fixes crosses a cylinder's edge or a
// goal line, on the WGS84 ellipsoid.
//
// A track between two fixes is taken as the geodesic between them, flown at
// constant speed: a fraction f of the way is reached at the fraction f of
// the time. The distance from a centre to the points of such a short line
// falls and then rises (at most once each), which the searches below rely
// on.
#pragma once

#include <GeographicLib/GeodesicLine.hpp>
#include <optional>

#include "course/course.h"

namespace tracks {

// One stretch of track between two fixes with a position.
class Segment {
public:
    Segment(course::LatLon a, double timeA, course::LatLon b, double timeB);

    course::LatLon At(double fraction) const;
    double TimeAt(double fraction) const { return timeA_ + fraction * (timeB_ - timeA_); }
    // The fraction at which the segment reaches `time` (0 before, 1 after).
    double FractionAt(double time) const;
    double Length() const { return length_; }

private:
    course::LatLon a_;
    course::LatLon b_;
    double timeA_;
    double timeB_;
    GeographicLib::GeodesicLine line_;
    double length_;
};

// A cylinder's edge with its tolerance: made between inner and outer.
struct Edge {
    course::LatLon centre;
    double radius = 0;     // m
    double tolerance = 0;  // share of the radius
    double Inner() const { return radius * (1 - tolerance); }
    double Outer() const { return radius * (1 + tolerance); }
};

// How a cylinder is made: by crossing its edge either way, by coming into
// it, or by going out of it.
enum class Way { Touch, Enter, Exit };

// The first fraction, from `from` on, at which the segment makes the
// cylinder the way given, or nullopt. The fraction is where the segment
// meets the radius; when it only comes within the tolerance, where it is
// nearest the radius.
std::optional<double> CrossEdge(const Segment& segment, double from, const Edge& edge, Way way);

// A goal line through `centre`, square to the direction of arrival
// `azimuth` (degrees, the direction the course comes in at the centre),
// `halfLength` metres to either side. It is made by entering the half disc
// of radius halfLength behind it: over the line, or over the arc.
struct GoalLine {
    course::LatLon centre;
    double azimuth = 0;
    double halfLength = 0;
};

// The first fraction, from `from` on, at which the segment enters the goal
// line's half disc, or nullopt.
std::optional<double> CrossGoalLine(const Segment& segment, double from, const GoalLine& line);

}  // namespace tracks
