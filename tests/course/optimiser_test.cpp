// The optimised route against closed forms and against a slow, independent
// optimiser written here: dynamic programming over a grid of points on every
// cylinder, then a zooming grid search of each point in turn, on
// GeographicLib's geodesics.
#include "course/optimiser.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace course {
namespace {

// Returns the WGS84 geodesic that the reference optimiser and the checks both measure on. They use
// the same ellipsoid as each other, so their lengths can be compared to a metre.
const GeographicLib::Geodesic& G() { return GeographicLib::Geodesic::WGS84(); }

// Solves the inverse geodesic problem and keeps only the distance output, in metres. Two equal
// points give 0.
double Dist(LatLon a, LatLon b) {
    double s = 0;
    G().Inverse(a.lat, a.lon, b.lat, b.lon, s);
    return s;
}

// Solves the direct geodesic problem. It returns the point reached by going `metres` from `from`
// along `azimuth`, which is in degrees clockwise from north.
LatLon Move(LatLon from, double azimuth, double metres) {
    LatLon to;
    G().Direct(from.lat, from.lon, azimuth, metres, to.lat, to.lon);
    return to;
}

// An empty name becomes "TP", so every turnpoint built here has a name and cannot trip the
// blank-name fault by accident.
TaskTurnpoint Tp(LatLon at, double radius, Role role = Role::Turnpoint, std::string name = "") {
    TaskTurnpoint tp;
    tp.turnpoint.name = name.empty() ? "TP" : name;
    tp.turnpoint.position = at;
    tp.radius = radius;
    tp.role = role;
    return tp;
}

// ------------------------------------------------------ the reference

struct RefTarget {
    // A shape that the reference route must touch. It is a circle of `radius` about `centre`, a
    // single point when `radius` is 0, or, when `line` is set, a goal line through `centre` along
    // `azimuth` that reaches `half` metres either way. A target's parameter p is a bearing in
    // degrees on a circle and a signed offset in metres on a line.
    LatLon centre;
    double radius = 0;
    bool line = false;
    double azimuth = 0;  // of the goal line
    double half = 0;
};

// Maps the parameter p to a point on the target. On a line, a negative p goes the other way along
// the azimuth. On a point target, p is ignored. On a circle of radius 2000, p = 90 gives the point
// 2 km due east of the centre.
LatLon RefPoint(const RefTarget& t, double p) {
    if (t.line) return Move(t.centre, t.azimuth, p);
    if (t.radius == 0) return t.centre;
    return Move(t.centre, p, t.radius);
}

// Builds one target for each turnpoint from index `first` to the end. Passing 1 leaves out the
// take-off. Only the last target can become a line, and only for a line goal.
std::vector<RefTarget> RefTargets(const Course& c, size_t first) {
    std::vector<RefTarget> out;
    for (size_t i = first; i < c.turnpoints.size(); ++i) {
        RefTarget t{c.turnpoints[i].turnpoint.position, c.turnpoints[i].radius};
        if (i + 1 == c.turnpoints.size() && c.goalType == GoalType::Line) {
            // Square to the way from the last distinct centre before goal.
            for (size_t j = i; j-- > 0;) {
                double s, a1, a2;
                G().Inverse(t.centre.lat, t.centre.lon, c.turnpoints[j].turnpoint.position.lat,
                            c.turnpoints[j].turnpoint.position.lon, s, a1, a2);
                if (s > 0.01) {
                    t.azimuth = a1 + 90;
                    break;
                }
            }
            t.line = true;
            t.radius = 0;
            t.half = c.goalLineLength / 2;
        }
        out.push_back(t);
    }
    return out;
}

// Sums the geodesic legs through the point ps[k] chosen on each target. With no start, the route
// begins on the first target and that point adds no length.
double RefLength(const std::optional<LatLon>& start, const std::vector<RefTarget>& ts,
                 const std::vector<double>& ps) {
    double total = 0;
    std::optional<LatLon> prev = start;
    for (size_t k = 0; k < ts.size(); ++k) {
        LatLon p = RefPoint(ts[k], ps[k]);
        if (prev) total += Dist(*prev, p);
        prev = p;
    }
    return total;
}

// Finds the shortest route from `start`, if there is one, touching every target in order. A coarse
// grid search finds the right basin, then local zooming refines each point. It returns the length
// in metres.
double RefShortest(const std::optional<LatLon>& start, const std::vector<RefTarget>& ts) {
    size_t n = ts.size();
    // A circle gets 72 bearings, one every 5 degrees. A line gets 41 points from -half to +half;
    // for half = 500 they are 25 m apart.
    constexpr int kCircle = 72, kLine = 41;
    std::vector<std::vector<double>> grid(n);
    std::vector<double> span(n);
    for (size_t k = 0; k < n; ++k) {
        if (ts[k].line) {
            for (int i = 0; i < kLine; ++i)
                grid[k].push_back(-ts[k].half + 2 * ts[k].half * i / (kLine - 1));
            // span is the grid spacing. It becomes the first width of the zooming search for that
            // target.
            span[k] = 2 * ts[k].half / (kLine - 1);
        } else if (ts[k].radius == 0) {
            // A point target has one parameter and zero span, so the zooming below skips it.
            grid[k] = {0};
            span[k] = 0;
        } else {
            for (int i = 0; i < kCircle; ++i) grid[k].push_back(360.0 * i / kCircle);
            span[k] = 360.0 / kCircle;
        }
    }
    // Dynamic programming over the grid.
    std::vector<std::vector<double>> best(n), from(n);
    // best[k][j] is the shortest grid route that ends at grid point j of target k, and from[k][j]
    // is the grid index it came from on target k-1. Each target pair costs up to 72 × 72 geodesic
    // solutions.
    for (size_t k = 0; k < n; ++k) {
        best[k].assign(grid[k].size(), std::numeric_limits<double>::infinity());
        from[k].assign(grid[k].size(), 0);
        for (size_t j = 0; j < grid[k].size(); ++j) {
            LatLon p = RefPoint(ts[k], grid[k][j]);
            if (k == 0) {
                // The first target's cost is the leg from the start, or 0 when the route begins on
                // it.
                best[k][j] = start ? Dist(*start, p) : 0;
                continue;
            }
            for (size_t i = 0; i < grid[k - 1].size(); ++i) {
                double c = best[k - 1][i] + Dist(RefPoint(ts[k - 1], grid[k - 1][i]), p);
                // The comma expression updates both the cost and the predecessor. The predecessor
                // is stored as a double and cast back when tracing.
                if (c < best[k][j]) best[k][j] = c, from[k][j] = i;
            }
        }
    }
    std::vector<double> ps(n);
    // Takes the cheapest grid point on the last target, then follows predecessors back to fill ps
    // from the end.
    size_t j = std::min_element(best[n - 1].begin(), best[n - 1].end()) - best[n - 1].begin();
    for (size_t k = n; k-- > 0;) {
        ps[k] = grid[k][j];
        j = static_cast<size_t>(from[k][j]);
    }
    // Zooming grid search, one point at a time, until nothing improves.
    double length = RefLength(start, ts, ps);
    // Each sweep refines every point in turn while its neighbours stay fixed. At most 400 sweeps
    // run.
    for (int sweep = 0; sweep < 400; ++sweep) {
        double before = length;
        for (size_t k = 0; k < n; ++k) {
            if (span[k] == 0) continue;
            // Returns only the cost that moving point k can change: the leg into it and the leg
            // out of it.
            auto local = [&](double p) {
                std::optional<LatLon> a =
                    k > 0 ? std::optional<LatLon>(RefPoint(ts[k - 1], ps[k - 1])) : start;
                LatLon here = RefPoint(ts[k], p);
                double c = a ? Dist(*a, here) : 0;
                if (k + 1 < n) c += Dist(here, RefPoint(ts[k + 1], ps[k + 1]));
                return c;
            };
            // Each level tries 9 values spaced w/4 apart around the best so far, then shrinks w by
            // 2.5. After 30 levels a 5-degree span falls to about 6e-12 degrees.
            double w = span[k];
            double bestp = ps[k], bestc = local(ps[k]);
            for (int level = 0; level < 30; ++level, w /= 2.5) {
                double centre = bestp;
                for (int i = -4; i <= 4; ++i) {
                    double p = centre + w * i / 4;
                    // Line offsets are clamped so points stay on the line's segment. Bearings need
                    // no clamp, because Move takes any angle.
                    if (ts[k].line) p = std::clamp(p, -ts[k].half, ts[k].half);
                    double c = local(p);
                    if (c < bestc) bestc = c, bestp = p;
                }
            }
            ps[k] = bestp;
            // Where two points meet, moving one alone cannot part them: a
            // zooming grid over the pair moves both.
            if (k + 1 < n && span[k + 1] > 0 &&
                Dist(RefPoint(ts[k], ps[k]), RefPoint(ts[k + 1], ps[k + 1])) < 1.0) {
                // Returns the cost of the legs that moving points k and k+1 together can change:
                // into k, between them, and out of k+1.
                auto pair = [&](double p, double q) {
                    std::optional<LatLon> a =
                        k > 0 ? std::optional<LatLon>(RefPoint(ts[k - 1], ps[k - 1])) : start;
                    LatLon x = RefPoint(ts[k], p), y = RefPoint(ts[k + 1], q);
                    double c = (a ? Dist(*a, x) : 0) + Dist(x, y);
                    if (k + 2 < n) c += Dist(y, RefPoint(ts[k + 2], ps[k + 2]));
                    return c;
                };
                // Each level tries a 7 × 7 grid over both parameters, and both widths shrink by
                // 2.5 per level.
                double wp = span[k], wq = span[k + 1];
                double bp = ps[k], bq = ps[k + 1], bc = pair(bp, bq);
                for (int level = 0; level < 30; ++level, wp /= 2.5, wq /= 2.5) {
                    double cp = bp, cq = bq;
                    for (int i = -3; i <= 3; ++i) {
                        for (int j = -3; j <= 3; ++j) {
                            double p = cp + wp * i / 3, q = cq + wq * j / 3;
                            if (ts[k].line) p = std::clamp(p, -ts[k].half, ts[k].half);
                            if (ts[k + 1].line) q = std::clamp(q, -ts[k + 1].half, ts[k + 1].half);
                            double c = pair(p, q);
                            if (c < bc) bc = c, bp = p, bq = q;
                        }
                    }
                }
                ps[k] = bp;
                ps[k + 1] = bq;
            }
        }
        length = RefLength(start, ts, ps);
        // At least five sweeps always run. After that, the loop stops once a sweep gains less than
        // a micrometre.
        if (sweep > 3 && before - length < 1e-6) break;
    }
    return length;
}

// With a take-off, its centre is the fixed start, its cylinder plays no part, and the targets
// begin at index 1. Without one, the route may begin anywhere on the first cylinder.
double RefOptimised(const Course& c) {
    if (c.turnpoints.front().role == Role::Takeoff) {
        return RefShortest(c.turnpoints.front().turnpoint.position, RefTargets(c, 1));
    }
    return RefShortest(std::nullopt, RefTargets(c, 0));
}

// ----------------------------------------------------------- checks

// Every point of the route touches its cylinder's edge (or lies on the
// goal line), and the legs add up: the route is one a pilot could fly.
void ExpectRouteTouchesEveryCylinder(const Course& c, const Route& r) {
    // There must be one route point for each turnpoint. legs[i] is the leg into point i, so
    // legs[0] is never checked, and totals[i] is the running sum up to point i.
    ASSERT_EQ(r.points.size(), c.turnpoints.size());
    double total = 0;
    for (size_t i = 0; i < r.points.size(); ++i) {
        const TaskTurnpoint& tp = c.turnpoints[i];
        if (i > 0) {
            EXPECT_NEAR(r.legs[i], Dist(r.points[i - 1], r.points[i]), 1e-6);
            total += r.legs[i];
        }
        EXPECT_NEAR(r.totals[i], total, 1e-6);
        double from_centre = Dist(tp.turnpoint.position, r.points[i]);
        // The take-off point must be the take-off's centre. A goal-line point may lie anywhere
        // within half the line's length of its centre. Every other point must lie on its
        // cylinder's edge, to within 1 cm.
        if (i == 0 && tp.role == Role::Takeoff) {
            EXPECT_LT(from_centre, 1e-6);
        } else if (i + 1 == r.points.size() && c.goalType == GoalType::Line) {
            EXPECT_LE(from_centre, c.goalLineLength / 2 + 0.01);
        } else {
            EXPECT_NEAR(from_centre, tp.radius, 0.01) << "turnpoint " << i;
        }
    }
    EXPECT_NEAR(r.distance, total, 1e-6);
}

// A course of n turnpoints around (lat, lon): take-off, start, turnpoints,
// end of speed section, goal; radii up to max_radius, a few of them 0.
Course Generated(unsigned seed, int n, double lat, double lon, double spread_deg,
                 double max_radius) {
    // Seeding the generator fixes each seed's course, so a failing case repeats exactly. rng()
    // yields 32 bits, and dividing by 2^32 puts uniform in [lo, hi).
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0);
    };
    Course c;
    for (int i = 0; i < n; ++i) {
        Role role = Role::Turnpoint;
        if (i == 0) role = Role::Takeoff;
        // For n = 2 the roles are just take-off and goal. For n = 3, index 1 is the start and no
        // end of speed section is set. An end of speed section first appears at n = 4.
        if (i == 1 && n > 2) role = Role::StartOfSpeedSection;
        if (i == n - 2 && n > 3) role = Role::EndOfSpeedSection;
        if (i == n - 1) role = Role::Goal;
        // A radius is drawn for every turnpoint, the take-off included, even though the take-off's
        // radius is replaced below. This keeps the random sequence the same for all the later
        // turnpoints.
        double radius = uniform(0, 1) < 0.15 ? 0 : uniform(100, max_radius);
        LatLon at{lat + uniform(-spread_deg, spread_deg), lon + uniform(-spread_deg, spread_deg)};
        c.turnpoints.push_back(Tp(at, i == 0 ? 400 : radius, role));
    }
    return c;
}

// ------------------------------------------------------------ tests

TEST(OptimiserTest, TakeoffToGoalMatchesTheClosedForm) {
    // The expected lengths follow |centre distance - radius|. 30000 - 2000 gives 28000, and a
    // take-off 1500 m inside a 5000 m cylinder gives 3500. With the goal on the take-off itself,
    // the route runs out the whole radius.
    LatLon takeoff{45.81, 11.77};
    struct Case {
        const char* what;
        double centreDistance;
        double radius;
        double expected;  // metres, from the centre distance and radius
    };
    const Case cases[] = {
        {"goal cylinder ahead", 30000, 2000, 28000},
        {"goal is a point", 30000, 0, 30000},
        {"take-off inside the goal cylinder runs out to its edge", 1500, 5000, 3500},
        {"take-off on the goal's centre", 0, 4000, 4000},
        {"a 50 km goal cylinder", 180000, 50000, 130000},
    };
    for (const Case& k : cases) {
        Course c;
        c.turnpoints = {Tp(takeoff, 400, Role::Takeoff),
                        Tp(Move(takeoff, 63, k.centreDistance), k.radius, Role::Goal)};
        Route r = OptimisedRoute(c);
        EXPECT_NEAR(r.distance, k.expected, 1e-3) << k.what;
        ExpectRouteTouchesEveryCylinder(c, r);
    }
}

TEST(OptimiserTest, GoalLineIsReachedAtItsCentreWhenApproachedHeadOn) {
    // With only the take-off before it, the line is square to the approach. The nearest point is
    // then the line's centre, 42 km away. The goal radius of 200 plays no part, because the line
    // has its own length.
    LatLon takeoff{-18.88, -41.92};
    Course c;
    c.turnpoints = {Tp(takeoff, 400, Role::Takeoff),
                    Tp(Move(takeoff, 200, 42000), 200, Role::Goal)};
    c.goalType = GoalType::Line;
    c.goalLineLength = 400;
    Route r = OptimisedRoute(c);
    EXPECT_NEAR(r.distance, 42000, 1e-3);
    ExpectRouteTouchesEveryCylinder(c, r);
}

TEST(OptimiserTest, GeneratedTasksMatchTheIndependentOptimiser) {
    struct Case {
        unsigned seed;
        int turnpoints;
        double lat, lon, spread, maxRadius;
    };
    const Case cases[] = {
        {1, 2, 45.8, 11.7, 0.3, 50000},   {2, 3, 45.8, 11.7, 0.3, 20000},
        {3, 5, -33.9, 151.2, 0.5, 50000}, {4, 8, 64.1, -21.9, 0.8, 30000},
        {5, 12, 0.5, 36.8, 1.0, 50000},   {6, 20, 46.5, 8.0, 0.6, 10000},
        {7, 30, 45.8, 11.7, 1.5, 50000},  {8, 30, -12.0, -76.9, 0.2, 5000},
        {9, 6, 10.0, 179.8, 0.5, 30000},  // across the antimeridian
    };
    for (const Case& k : cases) {
        Course c = Generated(k.seed, k.turnpoints, k.lat, k.lon, k.spread, k.maxRadius);
        // The course must be valid first, so that a mismatch below points at the optimiser rather
        // than at the generated course. Each route must agree with the reference to within 1 m.
        ASSERT_EQ(CourseFault(c), "");
        Route r = OptimisedRoute(c);
        ExpectRouteTouchesEveryCylinder(c, r);
        EXPECT_NEAR(r.distance, RefOptimised(c), 1.0)
            << "seed " << k.seed << ", " << k.turnpoints << " turnpoints";
    }
}

TEST(OptimiserTest, AwkwardCoursesMatchTheIndependentOptimiser) {
    LatLon to{45.81, 11.77};
    // a, b and far are fixed points at set bearings and distances from the take-off. They are
    // reused so that centres coincide exactly across turnpoints.
    LatLon a = Move(to, 45, 25000), b = Move(to, 120, 40000), far = Move(to, 10, 160000);
    struct Case {
        const char* what;
        std::vector<TaskTurnpoint> turnpoints;
        GoalType goal = GoalType::Cylinder;
        double lineLength = 0;
    };
    const Case cases[] = {
        {"exit start around the take-off",
         {Tp(to, 400, Role::Takeoff), Tp(to, 5000, Role::StartOfSpeedSection), Tp(a, 1000),
          Tp(b, 2000, Role::Goal)}},
        {"the same centre twice with one radius",
         {Tp(to, 400, Role::Takeoff), Tp(a, 3000, Role::StartOfSpeedSection), Tp(a, 3000),
          Tp(b, 1000), Tp(b, 1000, Role::Goal)}},
        {"the same centre twice, the larger second",
         {Tp(to, 400, Role::Takeoff), Tp(a, 1000, Role::StartOfSpeedSection), Tp(a, 8000),
          Tp(b, 400, Role::Goal)}},
        {"a cylinder holding the point before and after it",
         {Tp(to, 400, Role::Takeoff), Tp(Move(to, 90, 3000), 20000, Role::StartOfSpeedSection),
          Tp(Move(to, 80, 6000), 1000), Tp(Move(to, 100, 9000), 30000),
          Tp(Move(to, 70, 5000), 500, Role::Goal)}},
        {"50 km cylinders far apart",
         {Tp(to, 400, Role::Takeoff), Tp(far, 50000, Role::StartOfSpeedSection), Tp(to, 50000),
          Tp(far, 50000, Role::EndOfSpeedSection), Tp(b, 50000, Role::Goal)}},
        {"goal line after an end of speed section of the same centre",
         {Tp(to, 400, Role::Takeoff), Tp(a, 4000, Role::StartOfSpeedSection),
          Tp(b, 3000, Role::EndOfSpeedSection), Tp(b, 500, Role::Goal)},
         GoalType::Line,
         1000},
        {"points of radius 0 only",
         {Tp(to, 0, Role::Takeoff), Tp(a, 0, Role::StartOfSpeedSection), Tp(b, 0, Role::Goal)}},
        {"no take-off: the route starts on the first cylinder",
         {Tp(a, 6000, Role::StartOfSpeedSection), Tp(b, 1000), Tp(far, 2000, Role::Goal)}},
    };
    // Each case leaves the goal a cylinder and the line length 0 unless it says otherwise.
    for (const Case& k : cases) {
        Course c;
        c.turnpoints = k.turnpoints;
        c.goalType = k.goal;
        c.goalLineLength = k.lineLength;
        ASSERT_EQ(CourseFault(c), "") << k.what;
        Route r = OptimisedRoute(c);
        ExpectRouteTouchesEveryCylinder(c, r);
        EXPECT_NEAR(r.distance, RefOptimised(c), 1.0) << k.what;
    }
}

// The speed-section distance is the running total at the end of speed section minus the total at
// the start. totals[1] is positive because the take-off's centre lies 9 km outside the start
// cylinder.
TEST(OptimiserTest, LegsAndSpeedSectionFollowTheRoles) {
    LatLon to{45.81, 11.77};
    Course c;
    c.turnpoints = {
        Tp(to, 400, Role::Takeoff), Tp(Move(to, 0, 10000), 1000, Role::StartOfSpeedSection),
        Tp(Move(to, 90, 20000), 1000), Tp(Move(to, 90, 40000), 2000, Role::EndOfSpeedSection),
        Tp(Move(to, 90, 42000), 400, Role::Goal)};
    Route r = OptimisedRoute(c);
    EXPECT_DOUBLE_EQ(r.speedSectionDistance, r.totals[3] - r.totals[1]);
    EXPECT_GT(r.totals[1], 0);
    // Without an end of speed section, goal ends it.
    c.turnpoints[3].role = Role::Turnpoint;
    Route to_goal = OptimisedRoute(c);
    EXPECT_DOUBLE_EQ(to_goal.speedSectionDistance, to_goal.totals[4] - to_goal.totals[1]);
}

// Measuring from the take-off's centre through turnpoints 1 onward gives the whole optimised
// distance. From a pilot's position, the route holds the pilot's point plus one point per
// remaining turnpoint. Starting past the last turnpoint leaves nothing to fly, so the remaining
// distance is 0.
TEST(OptimiserTest, RemainingDistanceRunsFromAnyPointThroughTheRest) {
    Course c = Generated(11, 10, 46.0, 7.5, 0.4, 15000);
    Route whole = OptimisedRoute(c);
    LatLon takeoff = c.turnpoints[0].turnpoint.position;
    EXPECT_NEAR(RemainingDistance(c, takeoff, 1), whole.distance, 1e-6);

    LatLon pilot = Move(c.turnpoints[4].turnpoint.position, 200, 7000);
    for (size_t first : {size_t{4}, size_t{7}, size_t{9}}) {
        Route rest = ShortestRouteFrom(c, pilot, first);
        EXPECT_EQ(rest.points.size(), c.turnpoints.size() - first + 1);
        EXPECT_NEAR(rest.distance, RefShortest(pilot, RefTargets(c, first)), 1.0) << first;
    }
    EXPECT_EQ(RemainingDistance(c, pilot, c.turnpoints.size()), 0);
}

// For each share, the loop finds the first leg whose running total reaches `metres`. A share of 0
// falls in leg 1.
TEST(OptimiserTest, PointAlongLiesOnTheLegItFallsIn) {
    Course c = Generated(5, 6, 45.8, 11.7, 0.3, 5000);
    Route r = OptimisedRoute(c);
    for (double share : {0.0, 0.01, 0.3, 0.5, 0.77, 0.999, 1.0}) {
        double metres = share * r.distance;
        LatLon p = PointAlong(r, metres);
        size_t leg = 1;
        while (leg + 1 < r.points.size() && r.totals[leg] < metres) ++leg;
        // On the geodesic from the leg's start to its end: the two parts
        // add up to the leg.
        EXPECT_NEAR(Dist(r.points[leg - 1], p), metres - r.totals[leg - 1], 1e-3) << share;
        EXPECT_NEAR(Dist(p, r.points[leg]), r.totals[leg] - metres, 1e-3) << share;
    }
    // Distances before the start stay at the first point, and distances past the end stay at the
    // last.
    EXPECT_NEAR(Dist(PointAlong(r, -50), r.points.front()), 0, 1e-9);
    EXPECT_NEAR(Dist(PointAlong(r, r.distance + 50), r.points.back()), 0, 1e-9);
}

TEST(CourseTest, CourseFaultNamesWhatIsWrong) {
    LatLon to{45.81, 11.77};
    // A valid course: take-off, start and goal, one start gate at 12:00, and a deadline of 18:00.
    // Times are seconds after local midnight.
    auto sound = [&] {
        Course c;
        c.turnpoints = {Tp(to, 400, Role::Takeoff, "LAUNCH"),
                        Tp(Move(to, 0, 5000), 1000, Role::StartOfSpeedSection, "START"),
                        Tp(Move(to, 90, 20000), 400, Role::Goal, "GOAL")};
        c.startGates = {12 * 3600};
        c.deadline = 18 * 3600;
        return c;
    };
    struct Case {
        const char* what;
        void (*spoil)(Course&);
        const char* message;
    };
    const Case cases[] = {
        {"latitude 91", [](Course& c) { c.turnpoints[1].turnpoint.position.lat = 91; },
         "turnpoint 2 (START): latitude must be between -90 and 90"},
        {"longitude 181", [](Course& c) { c.turnpoints[2].turnpoint.position.lon = 181; },
         "turnpoint 3 (GOAL): longitude must be between -180 and 180"},
        {"radius -1", [](Course& c) { c.turnpoints[1].radius = -1; },
         "turnpoint 2 (START): radius must be between 0 and 1000000 m"},
        {"no goal", [](Course& c) { c.turnpoints[2].role = Role::Turnpoint; },
         "the course has no goal (its last turnpoint)"},
        {"goal in the middle", [](Course& c) { c.turnpoints[1].role = Role::Goal; },
         "turnpoint 2 (START): only the last turnpoint can be goal"},
        {"take-off later", [](Course& c) { c.turnpoints[1].role = Role::Takeoff; },
         "turnpoint 2 (START): only the first turnpoint can be the take-off"},
        {"one turnpoint", [](Course& c) { c.turnpoints.resize(1); },
         "a course needs at least two turnpoints"},
        {"start after the deadline", [](Course& c) { c.startGates = {19 * 3600}; },
         "the start (19:00:00) is not before the deadline (18:00:00)"},
        {"gates out of order",
         [](Course& c) {
             c.startGates = {13 * 3600, 12 * 3600};
         },
         "start gate 2 (12:00:00) does not come after the one before"},
        {"goal line without length", [](Course& c) { c.goalType = GoalType::Line; },
         "the goal line needs a length above 0 m"},
        {"end of speed section before its start",
         [](Course& c) {
             c.turnpoints[1].role = Role::EndOfSpeedSection;
             c.turnpoints.insert(c.turnpoints.begin() + 2, c.turnpoints[1]);
             c.turnpoints[2].role = Role::StartOfSpeedSection;
         },
         "the end of speed section comes before its start"},
        {"blank name", [](Course& c) { c.turnpoints[1].turnpoint.name = "  "; },
         "turnpoint 2 has no name"},
        {"altitude above every summit",
         [](Course& c) { c.turnpoints[0].turnpoint.altitude = 12000; },
         "turnpoint 1 (LAUNCH): altitude 12000 m is not between -500 and 9000 m"},
        {"altitude far below the sea", [](Course& c) { c.turnpoints[2].turnpoint.altitude = -600; },
         "turnpoint 3 (GOAL): altitude -600 m is not between -500 and 9000 m"},
        {"last gate after the deadline",
         [](Course& c) {
             c.startGates = {12 * 3600, 18 * 3600 + 1800};
         },
         "the last start gate (18:30:00) is after the deadline (18:00:00)"},
        {"start closing after the deadline", [](Course& c) { c.startClose = 18 * 3600 + 1; },
         "the start's close (18:00:01) is after the deadline (18:00:00)"},
        {"take-off opening after the deadline", [](Course& c) { c.takeoffOpen = 19 * 3600; },
         "the take-off's opening (19:00:00) is after the deadline (18:00:00)"},
        {"take-off closing after the deadline", [](Course& c) { c.takeoffClose = 19 * 3600; },
         "the take-off's close (19:00:00) is after the deadline (18:00:00)"},
        {"take-off closing before it opens",
         [](Course& c) {
             c.takeoffOpen = 11 * 3600;
             c.takeoffClose = 10 * 3600;
         },
         "the take-off closes (10:00:00) before it opens (11:00:00)"},
        {"race gates without a start of speed section",
         [](Course& c) {
             c.turnpoints[1].role = Role::Turnpoint;
             c.startGates = {12 * 3600, 12 * 3600 + 900};
         },
         "the course has start gates but no start of speed section"},
    };
    EXPECT_EQ(CourseFault(sound()), "");
    for (const Case& k : cases) {
        Course c = sound();
        k.spoil(c);
        EXPECT_EQ(CourseFault(c), k.message) << k.what;
        // The task check reports the same first fault as the course check for each of these
        // courses.
        EXPECT_EQ(TaskFault(c), k.message) << k.what;
    }
    // A goal of radius 0 can be measured (the optimiser takes points) but
    // not reached: a task pilots fly needs a goal above 0 m.
    Course point_goal = sound();
    point_goal.turnpoints[2].radius = 0;
    EXPECT_EQ(CourseFault(point_goal), "");
    EXPECT_EQ(TaskFault(point_goal), "the goal cylinder needs a radius above 0 m");
    EXPECT_EQ(TaskFault(sound()), "");
}

}  // namespace
}  // namespace course
