#include "tracks/trackline.h"

#include <algorithm>
#include <cmath>

#include "tracks/nearby.h"

namespace tracks {

namespace {

struct Vector {
    double x = 0;
    double y = 0;
};

// Positive when b lies counter-clockwise of a.
double Cross(Vector a, Vector b) { return a.x * b.y - a.y * b.x; }

}  // namespace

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
    return std::max(10.0, std::max(east - west, north - south) / 1000);
}

std::vector<course::LatLon> ThinnedLine(const Track& track, double metres) {
    const auto first = std::find_if(track.fixes.begin(), track.fixes.end(),
                                    [](const Fix& fix) { return fix.valid; });
    if (first == track.fixes.end()) return {};
    // Metres east and north on the plane tangent at the first fix: a flight
    // spans a few hundred kilometres at most, well within what thinning
    // needs.
    const double lat0 = first->LatitudeDegrees(), lon0 = first->LongitudeDegrees();
    const Radii r = RadiiAt(lat0);
    const auto plane = [&](const Fix& fix) {
        return Vector{r.p * LongitudeDifference(lon0, fix.LongitudeDegrees()) * kRadian,
                      r.m * (fix.LatitudeDegrees() - lat0) * kRadian};
    };
    const auto place = [](const Fix& fix) {
        return course::LatLon{fix.LatitudeDegrees(), fix.LongitudeDegrees()};
    };

    // A sleeve from each kept fix (the anchor): the directions in which a
    // straight line from it passes within t of every fix since, kept as a
    // cone narrowed by each fix. A fix whose direction leaves the cone, or
    // that comes back more than t from the farthest one, ends the line at
    // the fix before it, which becomes the next anchor. Every fix then lies
    // within t of its line sideways and within t beyond its end: within
    // t√2 of it, under the tolerance. One pass, no copy of the track.
    const double t = metres / 2, t2 = t * t;
    std::vector<course::LatLon> line{place(*first)};
    const Fix* kept = &*first;
    Vector anchor = plane(*first);
    const Fix* end = nullptr;  // the last fix the sleeve takes
    Vector low{}, high{};      // the cone, counter-clockwise from low to high
    double farthest = 0;
    const Fix* last = kept;
    for (auto fix = first + 1; fix != track.fixes.end(); ++fix) {
        if (!fix->valid) continue;
        last = &*fix;
        const Vector p = plane(*fix);
        for (;;) {
            const Vector v{p.x - anchor.x, p.y - anchor.y};
            const double d2 = v.x * v.x + v.y * v.y;
            if (end != nullptr) {
                const double d = std::sqrt(d2);
                const bool inside = Cross(low, v) >= 0 && Cross(v, high) >= 0;
                if (!inside || d < farthest - t) {
                    line.push_back(place(*end));
                    kept = end;
                    anchor = plane(*end);
                    end = nullptr;
                    farthest = 0;
                    continue;  // the fix again, from the new anchor
                }
            }
            // A fix this near the anchor is near every line from it.
            if (d2 <= t2) break;
            // The directions within t of this fix: its own, turned either
            // way by asin(t / d).
            const double along = std::sqrt(d2 - t2);
            const Vector right{v.x * along + v.y * t, v.y * along - v.x * t};
            const Vector left{v.x * along - v.y * t, v.y * along + v.x * t};
            if (end == nullptr) {
                low = right;
                high = left;
            } else {
                if (Cross(low, right) > 0) low = right;
                if (Cross(left, high) > 0) high = left;
            }
            farthest = std::max(farthest, std::sqrt(d2));
            end = &*fix;
            break;
        }
    }
    // The line ends where the flight does.
    if (last != kept) line.push_back(place(*last));
    return line;
}

}  // namespace tracks
