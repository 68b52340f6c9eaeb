// Benchmark: `ventalo fsdb import` of a 150-pilot, 12-task competition with
// every pilot's flight, timed as a whole process against bench_fsdb_floor, a
// small C program that only parses the same file with expat and inserts the
// same rows (into a copy of the template made before its clock starts).
// Best of ROUNDS (default 7), run alternately; prints the ratio (target 3 at
// most).
//
//   bench_fsdb [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "interchange/fsdb.h"

namespace fs = std::filesystem;
using namespace interchange;

namespace {

// These sizes give the file kPilots times kTasks flights, 1,800 here, each with its own result row
// to import.
constexpr int kPilots = 150;
constexpr int kTasks = 12;
constexpr int kTurnpoints = 7;

// A made-up but complete competition: pilots with nations, gliders and two
// attributes; tasks with gates and turnpoints; a flight for every pilot in
// every task, a few penalties, and the file's distances.
FsCompetition Competition() {
    // Pilots take their nation by p % 8, so all eight codes are used; pilot 1 gets "SUI" and pilot
    // 8 gets "ITA".
    const char* nations[] = {"ITA", "SUI", "FRA", "GER", "AUT", "SLO", "ESP", "GBR"};
    FsCompetition c;
    c.name = "Benchmark Open";
    c.location = "Meduno";
    c.from = 45839;
    c.to = 45839 + kTasks;
    c.utcOffsetMinutes = 120;
    c.discipline = "pg";
    // Formula settings are name and value strings, all kept as text.
    c.formula = {{"id", "GAP2021"},           {"min_dist", "5"},       {"nom_dist", "45"},
                 {"nom_time", "1.5"},         {"nom_goal", "0.3"},     {"nom_launch", "0.96"},
                 {"use_leading_points", "1"}, {"use_time_points", "1"}};
    for (int p = 1; p <= kPilots; ++p) {
        FsParticipant pilot;
        pilot.id = p;
        pilot.name = "Pilot" + std::to_string(p) + " Surname" + std::to_string(p);
        // Every seventh pilot is female, 21 of the 150.
        pilot.female = p % 7 == 0;
        pilot.nation = nations[p % 8];
        pilot.glider = "Maker " + std::to_string(p % 12);
        // CIVL ids run from 10001 to 10150, one for each pilot.
        pilot.civlId = std::to_string(10000 + p);
        pilot.custom = {{"Club", "Club " + std::to_string(p % 20)},
                        {"Team", "T" + std::to_string(p % 9)}};
        c.participants.push_back(pilot);
    }
    for (int t = 0; t < kTasks; ++t) {
        FsTask task;
        task.id = std::to_string(t + 1);
        task.name = "Task " + std::to_string(t + 1);
        // ss and es are positions among the task's turnpoints: 2 and kTurnpoints - 1 = 6 here.
        task.ss = 2;
        task.es = kTurnpoints - 1;
        const double day = 45839 + t;
        // A time is the day value plus the minute of the day over 1440; at(12, 30) gives day + 750
        // / 1440, about day + 0.521.
        auto at = [&](int hour, int minute) {
            return FsTime{day + (hour * 60 + minute) / 1440.0, 120};
        };
        std::vector<double> distances;
        for (int i = 0; i < kTurnpoints; ++i) {
            FsTurnpoint tp;
            // Ids shift with the task, B10 to B16 in task 1 and B21 to B27 in task 12, so
            // neighbouring tasks share most turnpoint ids.
            tp.id = "B" + std::to_string(10 + i + t);
            tp.lat = 46.2 + 0.05 * i;
            tp.lon = 12.8 + 0.07 * ((i * 3 + t) % 5);
            tp.altitude = 200 + 10 * i;
            // Only the second turnpoint has the 5000 radius; the others have 1000.
            tp.radius = i == 1 ? 5000 : 1000;
            tp.open = at(12, 0);
            tp.close = at(18, 0);
            task.turnpoints.push_back(tp);
            // Cumulative distances run 0, 12.5, ... 75, and the last one matches the task_distance
            // attribute below.
            distances.push_back(i * 12.5);
        }
        // Three start gates, at 12:30, 12:45 and 13:00.
        for (int g = 0; g < 3; ++g) task.startGates.push_back(at(12, 30 + 15 * g));
        FsScoreParams params;
        params.attributes = {{"task_distance", "75"}, {"ss_distance", "62.5"}};
        params.distanceToTurnpoint = distances;
        task.scoreParams = params;
        for (int p = 1; p <= kPilots; ++p) {
            FsTaskParticipant tp;
            tp.id = p;
            FsFlight f;
            // Distances fall in 10 to 74; pilot 1 in the first task gets 10 + 37 % 65 = 47.
            f.distance = 10 + (p * 37 + t * 11) % 65;
            // Minutes go past 59 without wrapping: pilot 39 starts at(12, 70), which is 13:10.
            f.startedSs = at(12, 31 + p % 40);
            // Goal needs a distance of at least 70, so (p * 37 + t * 11) % 65 must be 60 or more,
            // and only those flights get an end time.
            f.reachedGoal = f.distance >= 70;
            if (f.reachedGoal) f.finishedSs = at(15, p % 60);
            f.leadingCoefficient = 1 + p / 100.0;
            f.tracklog = std::to_string(p) + ".igc";
            tp.flight = f;
            // Pilots 25, 50 ... 150 carry a penalty, six in each task.
            if (p % 25 == 0) tp.penalty = FsPenalty{0.1, 0, "Late"};
            task.participants.push_back(tp);
        }
        c.tasks.push_back(task);
    }
    return c;
}

// Times the whole command through the shell, process start included. A nonzero status ends the
// benchmark with exit code 1, so a failed run is never counted as a time.
double Run(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives atoi 0, which is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const fs::path dir = fs::temp_directory_path() / "ventalo_fsdb_bench";
    fs::create_directories(dir);
    const std::string file = (dir / "bench.fsdb").string();
    {
        // The inner scope closes the stream, so the file is complete on disk before any timed
        // command reads it.
        std::ofstream out(file, std::ios::binary);
        out << WriteFsdb(Competition());
    }
    const std::string tool_target = (dir / "tool.mdb").string();
    const std::string floor_target = (dir / "floor.mdb").string();
    const std::string template_file = VENTALO_BUILD_DIR "/Data/Templates/Template.mdb";
    // Starting near infinity lets the first round's times replace both bests.
    double tool_best = 1e300, floor_best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        // The tool writes to the same target every round and is given --force; its output is
        // discarded so printing is not timed.
        tool_best = std::min(tool_best, Run(std::string(VENTALO_TOOL) + " fsdb import " +
                                            tool_target + " " + file + " --force > /dev/null"));
        // The copy of the template is made outside Run, so it is not timed, and each floor run
        // inserts into a fresh copy.
        fs::copy_file(template_file, floor_target, fs::copy_options::overwrite_existing);
        // The tool and the floor alternate within a round, so a slow spell on the machine tends to
        // hit both.
        floor_best =
            std::min(floor_best, Run(std::string(VENTALO_FLOOR) + " " + floor_target + " " + file));
    }
    std::printf("fsdb import of %d pilots, %d tasks (%ju bytes), best of %d\n", kPilots, kTasks,
                static_cast<uintmax_t>(fs::file_size(file)), rounds);
    std::printf("  ventalo %9.2f ms   floor %9.2f ms   ratio %5.2f  (target <= 3: %s)\n", tool_best,
                floor_best, tool_best / floor_best, tool_best / floor_best <= 3 ? "met" : "MISSED");
    // The directory, the file and both targets are deleted, so a later run writes them again.
    fs::remove_all(dir);
    return 0;
}
