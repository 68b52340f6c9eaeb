#include "tracks/gpserrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "course/geodesy.h"
#include "support/support.h"

namespace {

using course::LatLon;
using tracks::Fix;
using tracks::GpsErrors;
using tracks::Track;

constexpr LatLon kStart{46.0, 8.0};

// One fix of a made-up track: seconds, and where the receiver put it as
// metres north of kStart (and east, for the few that need it).
struct Step {
    int time;
    double north;
    double east = 0;
    bool valid = true;
};

Track TrackOf(const std::vector<Step>& steps) {
    Track track;
    for (const Step& s : steps) {
        const LatLon at = course::Destination(course::Destination(kStart, 0, s.north), 90, s.east);
        Fix fix;
        fix.time = 12 * 3600 + s.time;
        fix.latitude = static_cast<int32_t>(std::lround(at.lat * tracks::kUnitsPerDegree));
        fix.longitude = static_cast<int32_t>(std::lround(at.lon * tracks::kUnitsPerDegree));
        fix.valid = s.valid;
        track.fixes.push_back(fix);
    }
    return track;
}

// A glider going north at 15 m/s, a fix every `interval` seconds from `from`.
std::vector<Step> Flying(int from, int to, int interval = 5) {
    std::vector<Step> steps;
    for (int t = from; t <= to; t += interval) steps.push_back({t, 15.0 * t});
    return steps;
}

std::vector<Step> With(std::vector<Step> steps, const std::vector<Step>& changed) {
    for (const Step& c : changed) {
        for (Step& s : steps) {
            if (s.time == c.time) s = c;
        }
    }
    return steps;
}

struct ErrorCase {
    std::string name;
    std::vector<Step> steps;
    std::vector<size_t> errors;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class GpsErrorsTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(GpsErrorsTest, LeavesOutOnlyFixesNoGliderCanReach) {
    EXPECT_EQ(GpsErrors(TrackOf(GetParam().steps)), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpsErrorsTest,
    testing::Values(
        ErrorCase{"SteadyFlight", Flying(0, 600), {}},
        // 11 km ahead in 5 s, and back on the track at the next fix.
        ErrorCase{"OneFixAway", With(Flying(0, 600), {{300, 11'000}}), {60}},
        ErrorCase{"ThreeFixesAway",
                  With(Flying(0, 600), {{300, 11'000}, {305, 11'020}, {310, 11'050}}),
                  {60, 61, 62}},
        // The receiver's first fixes at the null island, or its last one off.
        ErrorCase{"FirstFixesAway",
                  With(Flying(0, 600), {{0, -9'000'000 / 2.0}, {5, -9'000'000 / 2.0}}),
                  {0, 1}},
        ErrorCase{"LastFixAway", With(Flying(0, 600), {{600, 30'000}}), {120}},
        // A fix without a position is no error, wherever it lies.
        ErrorCase{"InvalidFixAway", With(Flying(0, 600), {{300, 11'000, 0, false}}), {}},
        // Fast, but a glider's speed: 250 km/h over the ground for a minute.
        ErrorCase{"FastButFlown",
                  With(Flying(0, 120), {{125, 1800 + 350}, {130, 1800 + 700}, {135, 1800 + 1050}}),
                  {}},
        // A minute without fixes and 2 km further on: flown.
        ErrorCase{"GapInTheLog", With(Flying(0, 120), {{180, 1800 + 2000}}), {}},
        // A jump between two long stretches: nothing tells which is wrong.
        ErrorCase{"JumpBetweenLongStretches",
                  [] {
                      std::vector<Step> steps = Flying(0, 300);
                      for (Step s : Flying(305, 600)) steps.push_back({s.time, s.north + 50'000});
                      return steps;
                  }(),
                  {}},
        // A few metres of wandering at take-off, every second.
        ErrorCase{"Wandering", {{0, 0}, {1, 40}, {2, -5}, {3, 45, 20}, {4, 0, -30}, {5, 10}}, {}}),
    testing_support::CaseName());

// Across the antimeridian a few kilometres are a few kilometres.
TEST(GpsErrors, AFlightOverTheAntimeridianIsFlown) {
    Track track;
    for (int i = 0; i < 10; ++i) {
        Fix fix;
        fix.time = i * 5;
        fix.latitude = static_cast<int32_t>(-17 * tracks::kUnitsPerDegree);
        const double lon = 179.999 + i * 0.0005;  // about 50 m every 5 s
        fix.longitude = static_cast<int32_t>(
            std::lround((lon > 180 ? lon - 360 : lon) * tracks::kUnitsPerDegree));
        track.fixes.push_back(fix);
    }
    EXPECT_TRUE(GpsErrors(track).empty());
}

}  // namespace
