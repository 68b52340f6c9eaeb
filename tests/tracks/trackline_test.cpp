// A flight's line for the map: which fixes it keeps, and how fine it is
// for a course of a given size.
#include "tracks/trackline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "course/geodesy.h"

namespace {

using course::LatLon;
using tracks::Fix;
using tracks::kUnitsPerDegree;

Fix At(int time, LatLon p, bool valid = true) {
    Fix f;
    f.time = time;
    f.latitude = static_cast<int32_t>(std::lround(p.lat * kUnitsPerDegree));
    f.longitude = static_cast<int32_t>(std::lround(p.lon * kUnitsPerDegree));
    f.valid = valid;
    return f;
}

constexpr LatLon kStart{46.0, 8.0};

TEST(TrackLine, KeepsTheCornersAndEndsOfTheFixesWithAPosition) {
    tracks::Track track;
    // A "V" fix first and last, a straight glide east logged every second,
    // then a turn north: the line is the first and last fixes with a
    // position and the corner between.
    track.fixes.push_back(At(0, course::Destination(kStart, 180, 3000), false));
    for (int s = 1; s <= 100; ++s) {
        track.fixes.push_back(At(s, course::Destination(kStart, 90, s * 10.0)));
    }
    const LatLon corner = course::Destination(kStart, 90, 1000);
    for (int s = 1; s <= 50; ++s) {
        track.fixes.push_back(At(100 + s, course::Destination(corner, 0, s * 10.0)));
    }
    track.fixes.push_back(At(151, course::Destination(kStart, 270, 9000), false));

    std::vector<LatLon> line = tracks::ThinnedLine(track, 5);
    ASSERT_EQ(line.size(), 3u);
    EXPECT_LT(course::Distance(line[0], course::Destination(kStart, 90, 10)), 1);
    EXPECT_LT(course::Distance(line[1], corner), 1);
    EXPECT_LT(course::Distance(line[2], course::Destination(corner, 0, 500)), 1);

    tracks::Track nothing;
    nothing.fixes.push_back(At(0, kStart, false));
    EXPECT_TRUE(tracks::ThinnedLine(nothing, 5).empty());
}

TEST(TrackLine, TheToleranceFollowsTheCoursesSize) {
    auto cylinder = [](LatLon at, double radius) {
        course::TaskTurnpoint tp;
        tp.turnpoint.position = at;
        tp.radius = radius;
        return tp;
    };
    course::Course wide;
    // 80 km north-south between the centres, 2 km radii: 84 km across.
    wide.turnpoints = {cylinder(kStart, 2000),
                       cylinder(course::Destination(kStart, 0, 80'000), 2000)};
    EXPECT_NEAR(tracks::LineTolerance(wide), 84'000.0 / 2000, 0.1);
    course::Course small;
    small.turnpoints = {cylinder(kStart, 400)};
    EXPECT_EQ(tracks::LineTolerance(small), 5);
}

}  // namespace
