// Quick distances between nearby points on the WGS84 ellipsoid, for work
// done at every fix of a tracklog, where a geodesic (some microseconds)
// costs too much.
//
// FlatDistance measures on the plane tangent at the two points' middle
// latitude, with the ellipsoid's radii of curvature there: within 2 cm of
// the geodesic up to 20 km and within half a metre up to 50 km (below 60°
// of latitude). MovementBound never falls below the geodesic: it is what
// decides that a stretch of track cannot have reached a cylinder's edge.
#pragma once

#include <algorithm>
#include <cmath>

#include "course/course.h"

namespace tracks {

inline constexpr double kRadian = 3.14159265358979323846 / 180;
inline constexpr double kEquatorRadius = 6378137;         // m, WGS84
inline constexpr double kFlattening = 1 / 298.257223563;  // WGS84
inline constexpr double kEccentricity2 = kFlattening * (2 - kFlattening);

// Metres per radian along the meridian (m) and along the parallel (p) at a
// latitude.
struct Radii {
    double m = 0;
    double p = 0;
};

inline Radii RadiiAt(double latitude) {
    const double s = std::sin(latitude * kRadian);
    const double w = 1 - kEccentricity2 * s * s;
    const double n = kEquatorRadius / std::sqrt(w);
    return {n * (1 - kEccentricity2) / w, n * std::cos(latitude * kRadian)};
}

// The difference of two longitudes in degrees, within -180..180.
inline double LongitudeDifference(double from, double to) {
    double d = to - from;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

inline double FlatDistance(course::LatLon a, course::LatLon b) {
    const Radii r = RadiiAt((a.lat + b.lat) / 2);
    const double north = r.m * (b.lat - a.lat) * kRadian;
    const double east = r.p * LongitudeDifference(a.lon, b.lon) * kRadian;
    return std::sqrt(north * north + east * east);
}

// FlatDistance from one point to many others near it: the sine and cosine
// of the middle latitude come from the point's own by their series.
class FlatFrom {
public:
    explicit FlatFrom(course::LatLon from)
        : from_(from), sin_(std::sin(from.lat * kRadian)), cos_(std::cos(from.lat * kRadian)) {}

    double To(course::LatLon to) const {
        const double dlat = (to.lat - from_.lat) * kRadian;
        const double h = dlat / 2, h2 = h * h;
        const double ch = 1 - h2 / 2 * (1 - h2 / 12);
        const double sh = h * (1 - h2 / 6 * (1 - h2 / 20));
        const double s = sin_ * ch + cos_ * sh, c = cos_ * ch - sin_ * sh;
        const double w = 1 - kEccentricity2 * s * s;
        const double n = kEquatorRadius / std::sqrt(w);
        const double north = n * (1 - kEccentricity2) / w * dlat;
        const double east = n * c * LongitudeDifference(from_.lon, to.lon) * kRadian;
        return std::sqrt(north * north + east * east);
    }

private:
    course::LatLon from_;
    double sin_;
    double cos_;
};

// An upper bound of the geodesic between points whose latitudes lie within
// [lowest, highest]: the length of the straight line between them in
// latitude and longitude, with the largest radii of that band.
class MovementBound {
public:
    MovementBound(double lowest, double highest) {
        const double nearPole = std::max(std::abs(lowest), std::abs(highest));
        const double nearEquator =
            lowest <= 0 && highest >= 0 ? 0 : std::min(std::abs(lowest), std::abs(highest));
        // Meridian radius grows towards the poles, the parallel's towards the
        // equator; a part per million covers the rounding.
        meridian_ = RadiiAt(nearPole).m * kRadian * (1 + 1e-6);
        parallel_ = RadiiAt(nearEquator).p * kRadian * (1 + 1e-6);
    }

    double operator()(course::LatLon a, course::LatLon b) const {
        const double north = meridian_ * (b.lat - a.lat);
        const double east = parallel_ * LongitudeDifference(a.lon, b.lon);
        return std::sqrt(north * north + east * east) + 1e-3;
    }

private:
    double meridian_ = 0;
    double parallel_ = 0;
};

}  // namespace tracks
