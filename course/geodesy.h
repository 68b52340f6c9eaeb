// Geodesics on the WGS84 ellipsoid, through GeographicLib: the one place the
// course code measures the Earth.
#pragma once

#include "course/course.h"

namespace course {

// Length in metres of the shortest path from a to b on the ellipsoid.
double Distance(LatLon a, LatLon b);

// Length of the geodesic from a to b and its azimuths in degrees clockwise
// from north: at a (leaving) and at b (arriving).
struct Geodesic {
    double distance = 0;
    double azimuthAtA = 0;
    double azimuthAtB = 0;
};
Geodesic Inverse(LatLon a, LatLon b);

// The point reached from `from` after `distance` metres along the geodesic
// that leaves at `azimuth` degrees.
LatLon Destination(LatLon from, double azimuth, double distance);

}  // namespace course
