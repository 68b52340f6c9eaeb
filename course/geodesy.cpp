/*
 * Thin wrappers over GeographicLib's shared WGS84 geodesic. Inverse gives distance and azimuths
 * between two points, and Direct gives the point at a distance and azimuth. They keep no state of
 * their own.
 */
#include "course/geodesy.h"

#include <GeographicLib/Geodesic.hpp>

namespace course {

double Distance(LatLon a, LatLon b) {
    double s12 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(a.lat, a.lon, b.lat, b.lon, s12);
    return s12;
}

Geodesic Inverse(LatLon a, LatLon b) {
    Geodesic g;
    GeographicLib::Geodesic::WGS84().Inverse(a.lat, a.lon, b.lat, b.lon, g.distance, g.azimuthAtA,
                                             g.azimuthAtB);
    return g;
}

LatLon Destination(LatLon from, double azimuth, double distance) {
    LatLon to;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, azimuth, distance, to.lat, to.lon);
    return to;
}

}  // namespace course
