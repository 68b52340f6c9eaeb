#include "tracks/remaining.h"

#include <gtest/gtest.h>

#include <cmath>

#include "course/geodesy.h"
#include "course/optimiser.h"
#include "support/course_fixture.h"
#include "support/support.h"

namespace {

using course::Destination;
using course::LatLon;
using course::Role;
using tracks::RemainingField;
using tracks::RemainingFollower;

using testing_support::Cylinder;

constexpr LatLon kTakeoff{46.0, 8.0};

LatLon Away(double azimuth, double km) { return testing_support::Away(kTakeoff, azimuth, km); }

// A loop of three turnpoints back to an end of speed section 3 km around
// goal, as many tasks are set.
course::Course Loop() {
    course::Course c;
    c.turnpoints = {Cylinder("TO", kTakeoff, 0, Role::Takeoff),
                    Cylinder("SSS", kTakeoff, 3000, Role::StartOfSpeedSection),
                    Cylinder("TP1", Away(20, 30), 1000, Role::Turnpoint),
                    Cylinder("TP2", Away(80, 45), 2000, Role::Turnpoint),
                    Cylinder("TP3", Away(140, 40), 1000, Role::Turnpoint),
                    Cylinder("ESS", Away(200, 15), 3000, Role::EndOfSpeedSection),
                    Cylinder("GOAL", Away(200, 15), 400, Role::Goal)};
    return c;
}

struct CourseCase {
    std::string name;
    course::Course course;
};

void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.name; }

std::vector<CourseCase> Courses() {
    CourseCase loop{"Loop", Loop()};
    CourseCase line{"GoalLine", Loop()};
    line.course.turnpoints[6].turnpoint.position = Away(220, 10);
    line.course.goalType = course::GoalType::Line;
    line.course.goalLineLength = 1000;
    CourseCase point{"PointTurnpoint", Loop()};
    point.course.turnpoints[3].radius = 0;
    CourseCase repeated{"RepeatedCylinder", Loop()};
    repeated.course.turnpoints.insert(repeated.course.turnpoints.begin() + 3,
                                      repeated.course.turnpoints[2]);
    CourseCase large{"LargeStartCylinder", Loop()};
    large.course.turnpoints[1].radius = 20'000;
    return {loop, line, point, repeated, large};
}

class FieldAgainstOptimiser : public testing::TestWithParam<CourseCase> {};

// From points all round each cylinder, inside it and up to 40 km out, the
// estimate keeps within its slack of the optimiser.
TEST_P(FieldAgainstOptimiser, EstimatesKeepWithinTheirSlack) {
    const course::Course& c = GetParam().course;
    ASSERT_EQ(course::CourseFault(c), "");
    const RemainingField field(c);
    for (size_t first = 1; first < c.turnpoints.size(); ++first) {
        const course::TaskTurnpoint& tp = c.turnpoints[first];
        RemainingField::Hint hint;
        for (double out : {0.5 * tp.radius, tp.radius + 2000, tp.radius + 15'000, 40'000.0}) {
            for (double azimuth = 0; azimuth < 360; azimuth += 45) {
                const LatLon at = Destination(tp.turnpoint.position, azimuth, out);
                const RemainingField::Estimate estimate = field.From(at, first, hint);
                const double exact = course::RemainingDistance(c, at, first);
                EXPECT_NEAR(estimate.distance, exact, RemainingField::Slack(estimate.reach))
                    << "cylinder " << first << ", " << out << " m at " << azimuth << "°";
                EXPECT_NEAR(course::Distance(at, estimate.touch), estimate.reach,
                            RemainingField::Slack(estimate.reach));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldAgainstOptimiser, testing::ValuesIn(Courses()),
                         testing_support::CaseName());

// A glide through a turnpoint's neighbourhood and a thermal beside the
// course: the follower's values keep within its tolerance of fresh
// estimates, and a value it leaves out for a bound is not below it.
TEST(RemainingFollowerTest, KeepsWithinItsTolerance) {
    const course::Course c = Loop();
    const RemainingField field(c);
    RemainingFollower follower(field);
    const LatLon tp1 = c.turnpoints[2].turnpoint.position;
    std::vector<LatLon> path;
    for (double m = -8000; m <= -1200; m += 11) path.push_back(Destination(tp1, 200, -m));
    const LatLon thermal = Destination(tp1, 230, 6000);
    for (double t = 0; t < 300; t += 1) {
        path.push_back(Destination(Destination(thermal, 0, t * 0.3), t * 15, 45));
    }
    double best = std::numeric_limits<double>::infinity();
    for (const LatLon& at : path) {
        RemainingField::Hint fresh;
        const double estimate = field.From(at, 2, fresh).distance;
        EXPECT_NEAR(follower.At(at, 2), estimate, RemainingFollower::kTolerance + 0.01);
        const double bounded = follower.AtUnless(at, 2, best);
        if (bounded < best) {
            EXPECT_NEAR(bounded, estimate, RemainingFollower::kTolerance + 0.01);
        } else {
            EXPECT_GE(estimate, best - RemainingFollower::kTolerance - 0.01);
        }
        best = std::min(best, estimate);
    }
}

}  // namespace
