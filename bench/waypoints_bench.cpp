// Waypoint imports against their own size.
//
// Times what `ventalo waypoints import` does (read the file, parse it, put
// its points into the competition file in one transaction) for a .cup file
// of 2,000 waypoints and one of 20,000, twice each round: into a competition
// without turnpoints (every point added), then the same file with every
// point moved (every point updated, the task using three of them measured
// again). Each point costs the same whatever the number of others, so ten
// times the points take about ten times as long; a search of the table for
// every point takes a hundred times as long. Prints the ratio of the two
// times, best of ROUNDS (default 5).
//
// Target: 20,000 waypoints within 12 times 2,000.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "course/waypointfile.h"
#include "db/backend.h"
#include "db/coursestore.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSmall = 2000;
constexpr int kLarge = 20000;

// "4549.800N" and "01146.200E" for a point of a grid over the Alps.
std::string CupLine(int i, double shift) {
    const double lat = 45.5 + (i / 200) * 0.005 + shift;
    const double lon = 7.0 + (i % 200) * 0.01;
    char line[160];
    std::snprintf(line, sizeof line, "\"Point %d\",W%05d,IT,%02d%06.3fN,%03d%06.3fE,%dm,1,,,,\n", i,
                  i, static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60,
                  static_cast<int>(lon), (lon - static_cast<int>(lon)) * 60, 500 + i % 2000);
    return line;
}

void WriteCup(const fs::path& path, int count, double shift) {
    std::ofstream out(path, std::ios::binary);
    out << "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\n";
    for (int i = 0; i < count; ++i) out << CupLine(i, shift);
}

double Import(TConnectionBackend& db, const fs::path& cup) {
    const auto begin = std::chrono::steady_clock::now();
    const std::string text = course::ReadWaypointFileText(cup.string());
    ImportWaypoints(db, course::ReadWaypoints(text, cup.string()));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// Adds the points of one file, then moves them all with the other; ms.
double Round(const fs::path& dir, int count) {
    const fs::path file = dir / ("c" + std::to_string(count) + ".mdb");
    fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file,
                  fs::copy_options::overwrite_existing);
    auto db = OpenSqliteBackend(DString(file.c_str()));
    double ms = Import(*db, dir / ("first" + std::to_string(count) + ".cup"));
    // A task over three of the points, measured again when they move.
    TTaskWrite task;
    task.date = 45'474;
    for (int i = 0; i < 3; ++i) {
        course::TaskTurnpoint tp;
        tp.turnpoint = *FindTurnpoint(*db, "W0000" + std::to_string(i * 3));
        tp.radius = 400;
        tp.role = i == 0   ? course::Role::Takeoff
                  : i == 2 ? course::Role::Goal
                           : course::Role::Turnpoint;
        task.course.turnpoints.push_back(tp);
    }
    WriteStoredTask(*db, task);
    ms += Import(*db, dir / ("moved" + std::to_string(count) + ".cup"));
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1) rounds = 5;
    const fs::path dir = fs::temp_directory_path() / "ventalo_waypoints_bench";
    double small = std::numeric_limits<double>::infinity(), large = small;
    try {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int count : {kSmall, kLarge}) {
            WriteCup(dir / ("first" + std::to_string(count) + ".cup"), count, 0);
            WriteCup(dir / ("moved" + std::to_string(count) + ".cup"), count, 0.001);
        }
        Round(dir, kSmall);  // untimed: brings the files and the program into the cache
        for (int i = 0; i < rounds; ++i) {
            small = std::min(small, Round(dir, kSmall));
            large = std::min(large, Round(dir, kLarge));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_waypoints: %s\n", e.what());
        return 1;
    }
    const double ratio = large / small;
    std::printf("Waypoints imported and then moved, best of %d rounds (ms):\n", rounds);
    std::printf("  %6d waypoints %9.1f\n  %6d waypoints %9.1f\n", kSmall, small, kLarge, large);
    std::printf("  ratio            %9.2f  (target <= 12: %s)\n", ratio,
                ratio <= 12 ? "met" : "MISSED");
    return ratio <= 12 ? 0 : 1;
}
