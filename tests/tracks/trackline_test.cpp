// A flight's line for the map: which fixes it keeps, and how fine it is
// for a course of a given size.
#include "tracks/trackline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "course/geodesy.h"
#include "tracks/linespool.h"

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

TEST(TrackLine, EveryFixStaysWithinTheToleranceOfTheLine) {
    // A pilot at rest on take-off for a while, then circling up in a
    // thermal that drifts east, a fix a second.
    tracks::Track track;
    for (int s = 0; s < 120; ++s) track.fixes.push_back(At(s, kStart));
    std::vector<LatLon> flown;
    for (int s = 0; s < 900; ++s) {
        LatLon centre = course::Destination(kStart, 90, s * 1.5);
        flown.push_back(course::Destination(centre, s * 9.0, 60));
        track.fixes.push_back(At(120 + s, flown.back()));
    }
    const double tolerance = 15;
    std::vector<LatLon> line = tracks::ThinnedLine(track, tolerance);
    ASSERT_GE(line.size(), 2u);
    EXPECT_LT(line.size(), flown.size() / 3);
    EXPECT_LT(course::Distance(line.back(), flown.back()), 0.5);
    // Metres east and north of the start: close enough to the ellipsoid
    // over a kilometre or two.
    const auto plane = [](LatLon p) {
        return std::pair{(p.lon - kStart.lon) * 111'320 * std::cos(kStart.lat * M_PI / 180),
                         (p.lat - kStart.lat) * 111'132};
    };
    double worst = 0;
    for (LatLon fix : flown) {
        auto [x, y] = plane(fix);
        double best = 1e9;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            auto [ax, ay] = plane(line[i]);
            auto [bx, by] = plane(line[i + 1]);
            double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
        }
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, tolerance * 1.01);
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
    EXPECT_NEAR(tracks::LineTolerance(wide), 84'000.0 / 1000, 0.1);
    course::Course small;
    small.turnpoints = {cylinder(kStart, 400)};
    EXPECT_EQ(tracks::LineTolerance(small), 10);
}

}  // namespace

namespace {

TEST(LineSpool, LinesKeptAsideFromSeveralThreadsReadBackWhole) {
    std::shared_ptr<tracks::LineSpool> spool = tracks::LineSpool::Make();
    ASSERT_NE(spool, nullptr);
    constexpr int kLines = 8;
    std::vector<std::vector<LatLon>> meant(kLines);
    std::vector<tracks::FlightLine> kept(kLines);
    for (int i = 0; i < kLines; ++i) {
        for (int p = 0; p < 500 + i * 37; ++p) meant[i].push_back({46 + p * 1e-4, 8 + i * 1e-3});
        kept[i] = meant[i];
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < kLines; i += 4) kept[i].KeepIn(spool);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(kept[i].Size(), meant[i].size());
        std::vector<LatLon> back = kept[i].Points();
        ASSERT_EQ(back.size(), meant[i].size()) << i;
        for (size_t p = 0; p < back.size(); ++p) {
            ASSERT_EQ(back[p].lat, meant[i][p].lat) << i << " " << p;
            ASSERT_EQ(back[p].lon, meant[i][p].lon) << i << " " << p;
        }
    }
    // A copy reads the same; without a spool a line stays as it is.
    tracks::FlightLine copy = kept[3];
    EXPECT_EQ(copy.Points().size(), meant[3].size());
    tracks::FlightLine alone{kStart, LatLon{46.1, 8.1}};
    alone.KeepIn(nullptr);
    EXPECT_EQ(alone.Points().size(), 2u);
    EXPECT_TRUE(tracks::FlightLine().Empty());
}

}  // namespace
