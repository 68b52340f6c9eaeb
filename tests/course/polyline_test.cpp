// Thinning a polyline: which points stay, for lines whose answer can be
// worked out by hand.
#include "course/polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using course::PlanePoint;
using course::SimplifiedPolyline;

struct ThinCase {
    const char* name;
    std::vector<PlanePoint> points;
    double tolerance;
    size_t most;
    std::vector<size_t> kept;
};

void PrintTo(const ThinCase& c, std::ostream* os) { *os << c.name; }

class PolylineTest : public testing::TestWithParam<ThinCase> {};

TEST_P(PolylineTest, KeepsThePointsThatStandOut) {
    const ThinCase& c = GetParam();
    EXPECT_EQ(SimplifiedPolyline(c.points, c.tolerance, c.most), c.kept);
}

constexpr size_t kAny = static_cast<size_t>(-1);

INSTANTIATE_TEST_SUITE_P(
    Lines, PolylineTest,
    testing::Values(
        ThinCase{"Empty", {}, 1, kAny, {}}, ThinCase{"OnePoint", {{3, 4}}, 1, kAny, {0}},
        ThinCase{"TwoPoints", {{0, 0}, {5, 5}}, 1, kAny, {0, 1}},
        ThinCase{"StraightLine", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0.1, kAny, {0, 4}},
        // 1 off the line stays at a tolerance of 0.9, goes at 1 (within).
        ThinCase{"CornerKept", {{0, 0}, {2, 1}, {4, 0}}, 0.9, kAny, {0, 1, 2}},
        ThinCase{"CornerWithinTolerance", {{0, 0}, {2, 1}, {4, 0}}, 1, kAny, {0, 2}},
        // Measured to the segment, not the infinite line: a point beyond
        // the end of a straight line going back on itself.
        ThinCase{"BackTrackKept", {{0, 0}, {10, 0}, {4, 0}}, 1, kAny, {0, 1, 2}},
        // A closed circuit: the ends meet, every point is measured from them.
        ThinCase{
            "ClosedLoop", {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}, 0.5, kAny, {0, 1, 2, 3, 4}},
        // Only three may stay: the ends and the peak that stands out most.
        ThinCase{
            "MostKeepsTheFarthest", {{0, 0}, {1, 1}, {2, 0}, {3, 5}, {4, 0}}, 0.1, 3, {0, 3, 4}},
        ThinCase{"MostNeverDropsTheEnds", {{0, 0}, {1, 9}, {2, 0}}, 0.1, 1, {0, 2}}),
    [](const testing::TestParamInfo<ThinCase>& info) { return info.param.name; });

TEST(Polyline, EveryPointLeftOutLiesWithinTheToleranceOfTheKeptLine) {
    // A long wavy line: the promise checked point by point.
    std::vector<PlanePoint> points;
    for (int i = 0; i < 5000; ++i) {
        points.push_back({i * 0.1, 3 * std::sin(i * 0.013) + 0.4 * std::sin(i * 0.21)});
    }
    const double tolerance = 0.25;
    std::vector<size_t> kept = SimplifiedPolyline(points, tolerance);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_LT(kept.size(), points.size() / 4);
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        PlanePoint a = points[kept[k]], b = points[kept[k + 1]];
        for (size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
            // The line here runs left to right, so the vertical distance to
            // the segment bounds the true one from above.
            double t = (points[i].x - a.x) / (b.x - a.x);
            double y = a.y + t * (b.y - a.y);
            EXPECT_LE(std::abs(points[i].y - y) * std::cos(std::atan2(b.y - a.y, b.x - a.x)),
                      tolerance + 1e-12)
                << "point " << i;
        }
    }
}

}  // namespace
