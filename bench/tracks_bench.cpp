// ventalo tracks against its floor, as whole processes.
//
// Writes a competition of 150 pilots with one 100 km race, and a simulated
// five-hour tracklog per pilot with a fix every second (about 2.7 million
// fixes, some 110 MB of IGC; a quarter of the pilots land out on the way).
// Then times `ventalo tracks` on the folder against tracks_floor, a small C
// program that only reads the same files and parses their B records; runs
// alternate, the best of the rounds counts. It also measures the tool's
// largest resident memory (the child's getrusage) against the same run on
// two short tracklogs, which holds the program's own footprint: its code,
// both threads and the task's course with its tables.
//
//   bench_tracks [ROUNDS]     (default 5)
//
// Targets: the tool within 3 times the floor; its memory beyond its own
// footprint (which holds the course) below twice the largest file. Exit 1
// when one is missed. The processor time of both is printed beside.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/backend.h"
#include "db/coursestore.h"
#include "demo/flightsim.h"
#include "tests/support/course_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using course::LatLon;
using course::Role;
using testing_support::Cylinder;
using testing_support::kTaskDay;

constexpr int kPilots = 150;
constexpr double kDay = testing_support::kTaskDayInFile;

struct TRun {
    double ms = 0;
    double cpuMs = 0;  // user and system
    long maxRssKb = 0;
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs command with its output thrown away: wall time and largest resident
// memory of the child.
TRun Timed(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + command[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + command[0] + " " + command[1]);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            Ms(usage.ru_utime) + Ms(usage.ru_stime), usage.ru_maxrss};
}

// A 100 km race of five turnpoints at UTC+2: gates every 20 minutes from
// 12:00, deadline 19:00.
course::Course Race() {
    const LatLon takeoff{46.1, 8.6};
    const auto away = [&](double azimuth, double km) {
        return testing_support::Away(takeoff, azimuth, km);
    };
    course::Course c;
    c.turnpoints = {Cylinder("TO", takeoff, 0, Role::Takeoff, 1400),
                    Cylinder("SSS", takeoff, 4000, Role::StartOfSpeedSection, 1400),
                    Cylinder("TP1", away(60, 26), 1000, Role::Turnpoint, 1400),
                    Cylinder("TP2", away(100, 44), 2000, Role::Turnpoint, 1400),
                    Cylinder("TP3", away(150, 30), 1000, Role::Turnpoint, 1400),
                    Cylinder("ESS", away(200, 12), 2000, Role::EndOfSpeedSection, 1400),
                    Cylinder("GOAL", away(200, 12), 400, Role::Goal, 1400)};
    c.startDirection = course::StartDirection::Exit;
    c.startGates = course::GatesEvery(12 * 3600, 3, 20 * 60);
    c.deadline = 19 * 3600;
    c.utcOffsetMinutes = 120;
    return c;
}

// The competition file with its pilots and the race.
void WriteCompetition(const fs::path& file) {
    fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file,
                  fs::copy_options::overwrite_existing);
    auto db = OpenSqliteBackend(DString(file.string().c_str()));
    db->BeginTransaction();
    db->Execute("UPDATE tblCompetition SET comUTCOffset = 120", {});
    for (int i = 1; i <= kPilots; ++i) {
        db->Execute(
            "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber) VALUES (?, ?, ?, "
            "?)",
            {TDbValue::Integer(i), TDbValue::Text("Pilot"),
             TDbValue::Text("No " + std::to_string(i)), TDbValue::Integer(i)});
    }
    db->Commit();
    TTaskWrite task;
    task.date = kDay;
    task.name = "Race";
    task.course = Race();
    WriteStoredTask(*db, task);
}

// The pilots' tracklogs, named by pilot number; returns the largest size.
uintmax_t WriteTracks(const fs::path& dir, long& fixes, uintmax_t& bytes) {
    const course::Course c = Race();
    const course::Route route = course::OptimisedRoute(c);
    uintmax_t largest = 0;
    for (int i = 1; i <= kPilots; ++i) {
        demo::FlightPlan plan;
        plan.takeoff = 10 * 3600 + 50 * 60 + (i * 37) % 900;
        plan.start = 12 * 3600 + (i % 3) * 1200 + (i * 53) % 300;
        plan.glideSpeed = 9 + (i % 7) * 0.5;
        plan.climbSeconds = 230 + (i * 29) % 120;
        plan.glideMetres = 4000 + (i * 71) % 2500;
        if (i % 4 == 0) plan.landAt = route.distance * (0.3 + 0.6 * ((i * 13) % 100) / 100.0);
        plan.interval = 1;
        plan.seed = static_cast<uint32_t>(i);
        const fs::path file = dir / (std::to_string(i) + ".igc");
        {
            std::ofstream out(file, std::ios::binary);
            fixes +=
                demo::WriteSimulatedFlight(out, c, route, kTaskDay,
                                           {"Pilot No " + std::to_string(i), "Glider", ""}, plan)
                    .fixes;
        }
        const uintmax_t size = fs::file_size(file);
        bytes += size;
        largest = std::max(largest, size);
    }
    return largest;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) rounds = 5;
    setenv("VENTALO_HOME", VENTALO_BUILD_DIR, 0);
    const std::string tool = VENTALO_TOOL;
    const std::string floor = VENTALO_FLOOR;
    const fs::path dir = fs::temp_directory_path() / "ventalo_tracks_bench";
    const fs::path tracks = dir / "tracks";
    const fs::path one = dir / "one";
    fs::remove_all(dir);
    fs::create_directories(tracks);
    fs::create_directories(one);
    const fs::path file = dir / "race.mdb";

    long fixes = 0;
    uintmax_t bytes = 0, largest = 0;
    try {
        WriteCompetition(file);
        largest = WriteTracks(tracks, fixes, bytes);
        // Two pilots' short flights, for the tool's own footprint.
        const course::Course c = Race();
        for (int i = 1; i <= 2; ++i) {
            demo::FlightPlan plan;
            plan.start = 12 * 3600;
            plan.landAt = 5000;
            std::ofstream out(one / (std::to_string(i) + ".igc"), std::ios::binary);
            demo::WriteSimulatedFlight(out, c, course::OptimisedRoute(c), kTaskDay,
                                       {"Pilot No " + std::to_string(i), "Glider", ""}, plan);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tracks: %s\n", e.what());
        return 1;
    }
    std::printf("%d tracklogs, %ld fixes, %.1f MB (largest %.2f MB)\n", kPilots, fixes, bytes / 1e6,
                largest / 1e6);

    const std::vector<std::string> toolRun = {tool, "tracks", file.string(), "1", tracks.string()};
    const std::vector<std::string> floorRun = {floor, tracks.string()};
    const double kNone = std::numeric_limits<double>::infinity();
    TRun best{kNone, kNone, 0}, floorBest = best, footprint;
    try {
        // One untimed run each brings the files and programs into the cache.
        Timed(toolRun);
        Timed(floorRun);
        footprint = Timed({tool, "tracks", file.string(), "1", one.string()});
        for (int i = 0; i < rounds; ++i) {
            const TRun t = Timed(toolRun);
            best.ms = std::min(best.ms, t.ms);
            best.cpuMs = std::min(best.cpuMs, t.cpuMs);
            best.maxRssKb = std::max(best.maxRssKb, t.maxRssKb);
            const TRun f = Timed(floorRun);
            floorBest.ms = std::min(floorBest.ms, f.ms);
            floorBest.cpuMs = std::min(floorBest.cpuMs, f.cpuMs);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tracks: %s\n", e.what());
        return 1;
    }

    bool ok = true;
    const auto verdict = [&ok](bool met) {
        if (!met) ok = false;
        return met ? "met" : "MISSED";
    };
    const double ratio = best.ms / floorBest.ms;
    std::printf("Whole processes, best of %d rounds (ms; processor time beside):\n", rounds);
    std::printf(
        "  ventalo tracks %9.1f  %9.1f\n  floor          %9.1f  %9.1f\n"
        "  ratio          %9.2f  %9.2f  (target <= 3: %s)\n",
        best.ms, best.cpuMs, floorBest.ms, floorBest.cpuMs, ratio, best.cpuMs / floorBest.cpuMs,
        verdict(ratio <= 3));
    const double beyond = static_cast<double>(best.maxRssKb - footprint.maxRssKb);
    const double bound = 2 * largest / 1024.0;
    std::printf(
        "Largest resident memory: %ld kB, %ld kB on two short tracklogs, %.0f kB beyond it\n"
        "  (target below twice the largest file, %.0f kB: %s)\n",
        best.maxRssKb, footprint.maxRssKb, beyond, bound, verdict(beyond < bound));
    return ok ? 0 : 1;
}
