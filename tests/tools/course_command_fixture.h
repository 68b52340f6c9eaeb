// The course commands' test set-up: a competition file made from the
// template with three pilots, and a waypoint file and a task file of the
// same four turnpoints beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace course_testing {

// Each coordinate is in degrees and minutes. For example 4613.086N is 46 + 13.086/60 = 46.2181,
// the latitude kTask gives LAUNCH, so the two files describe the same four points to within a few
// metres.
inline constexpr const char* kWaypoints =
    "name,code,country,lat,lon,elev,style\n"
    "\"Meduno launch\",LAUNCH,IT,4613.086N,01247.406E,1200m,1\n"
    "\"Start\",B01,IT,4615.000N,01245.000E,900m,1\n"
    "\"Spilimbergo\",B07,IT,4607.000N,01253.000E,130m,1\n"
    "\"Landing\",GOAL,IT,4610.000N,01300.000E,100m,1\n";

// The third turnpoint has no type, and the tests expect it stored as TP. The gate and deadline are
// in UTC, so at a +02:00 offset 10:00Z and 16:00Z become 12:00 and 18:00.
inline constexpr const char* kTask = R"({"taskType": "CLASSIC", "version": 1, "turnpoints": [
 {"type": "TAKEOFF", "radius": 400, "waypoint": {"name": "LAUNCH", "lat": 46.2181, "lon": 12.7901, "altSmoothed": 1200}},
 {"type": "SSS", "radius": 3000, "waypoint": {"name": "B01", "lat": 46.25, "lon": 12.75, "altSmoothed": 900}},
 {"radius": 1000, "waypoint": {"name": "B07", "lat": 46.1167, "lon": 12.8833, "altSmoothed": 130}},
 {"type": "ESS", "radius": 400, "waypoint": {"name": "GOAL", "lat": 46.1667, "lon": 13.0, "altSmoothed": 100}}],
 "sss": {"type": "RACE", "direction": "ENTER", "timeGates": ["10:00:00Z"]},
 "goal": {"type": "CYLINDER", "deadline": "16:00:00Z"}})";

class CourseCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file_);
        // The three pilots are why a task import reports three result rows. comDateFrom sets the
        // competition's first day, which an import without --date takes as the task's day.
        testing_support::Sql(
            file_,
            "UPDATE tblCompetition SET comDateFrom = 45500; "
            "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber) VALUES "
            "(1, 'Ana', 'A', 10), (2, 'Ben', 'B', 11), (3, 'Cy', 'C', 12);");
        testing_support::WriteFile(dir_.File("w.cup"), kWaypoints);
        testing_support::WriteFile(dir_.File("t.xctsk"), kTask);
    }
    testing_support::CommandRun Run(const std::string& args) {
        // The 60-second KILL timeout ends a hung run so the test fails instead of waiting. err.txt
        // is the file handed to RunCommand with the command.
        return testing_support::RunCommand(
            "timeout -s KILL 60 " VENTALO_BUILD_DIR "/ventalo " + args, dir_.File("err.txt"));
    }
    std::string Q(const std::string& sql) { return testing_support::Sql(file_, sql); }

    testing_support::TempDir dir_;
    // Members are initialised in declaration order, so dir_ already exists when this path is built
    // from it.
    std::string file_ = dir_.File("c.mdb");
};

}  // namespace course_testing
