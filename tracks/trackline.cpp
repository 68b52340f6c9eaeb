#include "tracks/trackline.h"

#include <algorithm>

#include "course/polyline.h"
#include "tracks/nearby.h"

namespace tracks {

double LineTolerance(const course::Course& course) {
    if (course.turnpoints.empty()) return 5;
    const course::LatLon first = course.turnpoints.front().turnpoint.position;
    const Radii r = RadiiAt(first.lat);
    double west = 0, east = 0, south = 0, north = 0;
    for (const course::TaskTurnpoint& tp : course.turnpoints) {
        const course::LatLon p = tp.turnpoint.position;
        const double x = r.p * LongitudeDifference(first.lon, p.lon) * kRadian;
        const double y = r.m * (p.lat - first.lat) * kRadian;
        west = std::min(west, x - tp.radius);
        east = std::max(east, x + tp.radius);
        south = std::min(south, y - tp.radius);
        north = std::max(north, y + tp.radius);
    }
    return std::max(5.0, std::max(east - west, north - south) / 2000);
}

std::vector<course::LatLon> ThinnedLine(const Track& track, double metres) {
    std::vector<course::LatLon> positions;
    for (const Fix& fix : track.fixes) {
        if (fix.valid) positions.push_back({fix.LatitudeDegrees(), fix.LongitudeDegrees()});
    }
    if (positions.size() <= 2) return positions;
    // Metres on the plane tangent at the first fix: a flight spans a few
    // hundred kilometres at most, well within what thinning needs.
    const Radii r = RadiiAt(positions.front().lat);
    std::vector<course::PlanePoint> plane;
    plane.reserve(positions.size());
    for (const course::LatLon& p : positions) {
        plane.push_back({r.p * LongitudeDifference(positions.front().lon, p.lon) * kRadian,
                         r.m * (p.lat - positions.front().lat) * kRadian});
    }
    std::vector<course::LatLon> line;
    for (size_t i : course::SimplifiedPolyline(plane, metres)) line.push_back(positions[i]);
    return line;
}

}  // namespace tracks
