#include "db/coursestore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "db/db_support.h"
#include "support/course_fixture.h"

namespace {

using course::LatLon;
using course::Role;
using testing_support::Away;
using testing_support::Cylinder;
using testing_support::Sql;

constexpr LatLon kTakeoff{46.2, 7.9};

// Stored legs are the differences of the stored (rounded) totals, so that
// they add up to the task's distance, as the task report lists them.
TEST(CourseStoreTest, TheStoredLegsAddUpToTheTasksDistance) {
    testing_support::TempDir dir;
    const std::string file = db_testing::CopyTemplate(dir, "c.mdb");
    TTaskWrite write;
    write.date = testing_support::kTaskDayInFile;
    write.course.turnpoints = {Cylinder("TO", kTakeoff, 0, Role::Takeoff),
                               Cylinder("SSS", kTakeoff, 3000, Role::StartOfSpeedSection),
                               Cylinder("A", Away(kTakeoff, 10, 11.125), 400, Role::Turnpoint),
                               Cylinder("B", Away(kTakeoff, 80, 13.7771), 1000, Role::Turnpoint),
                               Cylinder("C", Away(kTakeoff, 150, 9.4447), 400, Role::Turnpoint),
                               Cylinder("D", Away(kTakeoff, 230, 12.3339), 2000, Role::Turnpoint),
                               Cylinder("GOAL", Away(kTakeoff, 300, 7.2225), 400, Role::Goal)};
    write.course.startGates = {12 * 3600};
    // The course shows the fault: its legs rounded one by one do not add
    // up to its rounded length.
    const course::Route route = course::OptimisedRoute(write.course);
    double legs = 0;
    for (double leg : route.legs) legs += std::round(leg);
    ASSERT_NE(legs, std::round(route.distance));

    auto db = OpenSqliteBackend(DString(file.c_str()));
    const int key = WriteStoredTask(*db, write).key;
    const std::string task = std::to_string(key);
    EXPECT_EQ(Sql(file,
                  "SELECT round(tasDistance - (SELECT sum(ttpDistanceDiff) FROM "
                  "tblTaskTurnpoint WHERE tasPk = " +
                      task + "), 9) FROM tblTask"),
              "0.0");
    EXPECT_EQ(Sql(file, "SELECT round(tasDistance * 1000) FROM tblTask"),
              std::to_string(static_cast<long>(std::round(route.distance))) + ".0");
    // Every total is the sum of the legs up to it.
    EXPECT_EQ(Sql(file, "SELECT count(*) FROM tblTaskTurnpoint t WHERE tasPk = " + task +
                            " AND abs(ttpDistanceTotal - (SELECT sum(ttpDistanceDiff) FROM "
                            "tblTaskTurnpoint u WHERE u.tasPk = t.tasPk AND u.ttpNr <= t.ttpNr)) "
                            "> 1e-9"),
              "0");
}

}  // namespace
