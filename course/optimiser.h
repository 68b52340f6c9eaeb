// The optimised route of a course: the shortest way on the WGS84 ellipsoid
// from the take-off's centre through every cylinder in order to goal.
//
// A cylinder is made by crossing its edge (into it, or out of it for an exit
// start), so the route touches every cylinder's edge, also one that holds the
// point before it; a cylinder of radius 0 is its centre. The route ends on
// the goal cylinder's edge or on the goal line. Without a take-off the route
// starts anywhere on the first cylinder's edge. Distances are geodesics
// (GeographicLib); the result is within a few centimetres of the shortest
// route for up to 30 cylinders of radius up to 50 km.
#pragma once

#include <cstddef>
#include <vector>

#include "course/course.h"

namespace course {

struct Route {
    // One point per turnpoint of the course, in order: where the route
    // touches that cylinder (the take-off's centre for the take-off).
    std::vector<LatLon> points;
    // legs[i] is the distance in metres from points[i - 1] to points[i];
    // legs[0] is 0. totals[i] adds the legs up to i.
    std::vector<double> legs;
    std::vector<double> totals;
    double distance = 0;  // metres, the whole route
    // Metres along the route from the start of the speed section to its end
    // (0 without a start of speed section).
    double speedSectionDistance = 0;
};

// The optimised route of a course. REQUIRES: CourseFault(course) is empty.
Route OptimisedRoute(const Course& course);

// The shortest route from an arbitrary point through the cylinders
// first..last of the course to goal: points[0] is `from`, points[k] the
// touching point on cylinder first + k - 1 (so the route has
// turnpoints.size() - first + 1 points). With first == turnpoints.size()
// the route is `from` alone. speedSectionDistance is 0.
// REQUIRES: CourseFault(course) is empty and first <= turnpoints.size().
Route ShortestRouteFrom(const Course& course, LatLon from, std::size_t first);

// ShortestRouteFrom(course, from, first).distance, in metres.
double RemainingDistance(const Course& course, LatLon from, std::size_t first);

// The point `metres` along the route from its first point, on the geodesic
// of the leg it falls in; the route's first or last point outside 0..distance.
// REQUIRES: the route has at least one point.
LatLon PointAlong(const Route& route, double metres);

}  // namespace course
