// The command-line tool against its floor, as whole processes.
//
// Times `ventalo score` of one task (200 and 800 pilots), `ventalo report`
// of the overall standings (200 pilots, 12 and 24 tasks: every task
// rescored, the totals stored, the page written), `ventalo task import` of
// a 25-turnpoint task into a competition of 200 pilots, `ventalo pilots
// import` of a list of 500 new pilots into a competition of three tasks
// and `ventalo --version`, each against bench_floor doing the database
// work the same job cannot avoid: the same result rows with the same
// columns read in the form the engine runs the queries in, each row's
// score columns written through one prepared statement, the pilots'
// totals summed and written, the standings read, all in one transaction;
// for the task import, the task, its turnpoints, their distances and a
// result row per pilot added. The pilot import is measured against
// bench_pilots_floor, which adds the same rows. Runs alternate between
// the tool and the floor, each on its own copy of the same competition
// (a pilot import starts from a fresh copy each time); the best of the
// rounds counts.
//
//   bench_tool [ROUNDS]     (default 15)
//
// Targets: score and report within 2 times the floor, the imports within
// 3 (the task import reads the file and measures the course); 800 pilots
// within 4.5 times 200; 24 tasks within 2.2 times 12. Exit 1 when one is
// missed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "course/optimiser.h"
#include "course/taskfile.h"
#include "db/joinrewrite.h"
#include "demo/democompetition.h"
#include "reports/competitionreport.h"
#include "scoring/tablas.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using TCommand = std::vector<std::string>;

// Runs command with its output thrown away; the wall time in milliseconds.
double TimedRun(const TCommand& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + command[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : command) line += (line.empty() ? "" : " ") + a.substr(0, 60);
        throw std::runtime_error("failed: " + line);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct TWork {
    std::string name;
    TCommand tool;
    TCommand floor;
    double tool_ms = std::numeric_limits<double>::infinity();
    double floor_ms = std::numeric_limits<double>::infinity();
    double target = 2;  // the highest ratio to the floor that passes
    // Run, untimed, before each run of either side: puts back the files a
    // run changes.
    std::function<void()> reset = {};
};

// Two copies of one generated competition: one for the tool, one for the
// floor, so neither reads what the other wrote.
std::pair<std::string, std::string> Competition(const fs::path& dir, int pilots, int tasks) {
    std::string name = "c" + std::to_string(pilots) + "x" + std::to_string(tasks);
    fs::path tool = dir / (name + "-tool.mdb");
    fs::path floor = dir / (name + "-floor.mdb");
    TDemoOptions options;
    options.pilots = pilots;
    options.tasks = tasks;
    WriteDemoCompetition(tool.string().c_str(), options);
    fs::copy_file(tool, floor, fs::copy_options::overwrite_existing);
    return {tool.string(), floor.string()};
}

std::string Rewritten(const DString& sql) { return RewriteRightJoins(sql.Text()); }

void WriteText(const fs::path& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    if (!written) throw std::runtime_error("cannot write " + path.string());
}

// A registration list of `pilots` new pilots (numbers from 1000) as the
// pilots floor reads it: commas, nothing quoted. Nations, gliders, makers
// and clubs are partly those of the demo competition, partly new.
std::string PilotList(const fs::path& dir, int pilots) {
    const char* nations[] = {"ITA", "SUI", "FRA", "GER", "NOR", "SWE", "USA", "AUS", "KOR", "COL"};
    const char* makers[] = {"Ozone", "Gin", "Advance", "Niviuk", "Phi", "Flow", "Supair"};
    const char* clubs[] = {"Club Vol Libre Annecy", "Aeroclub Bassano", "Nordic Soaring",
                           "Club Andino", "Seoul Paragliding"};
    const char* teams[] = {"Alpine Eagles", "Thermal Riders", "Fjord Flyers", "Condors"};
    std::string text =
        "Number,First name,Last name,Sex,Nation,CIVL ID,Glider,Manufacturer,FAI class,Sponsor,"
        "Club,Team\n";
    for (int p = 0; p < pilots; ++p) {
        text += std::to_string(1000 + p) + ",Pilot" + std::to_string(p) + ",Lastname" +
                std::to_string(p * 7 % 500) + "," + (p % 6 == 0 ? "F" : "M") + "," +
                nations[p % 10] + "," + std::to_string(50000 + p) + ",Model " +
                std::to_string(p % 12) + "," + makers[p % 7] + ",3," +
                (p % 4 == 0 ? "Sponsor " + std::to_string(p % 5) : "") + "," + clubs[p % 5] + "," +
                teams[p % 4] + "\n";
    }
    fs::path path = dir / ("pilots" + std::to_string(pilots) + ".csv");
    WriteText(path, text);
    return path.string();
}

// A task of `turnpoints` cylinders zig-zagging east of a take-off as an
// .xctsk file, and the same course as bench_floor reads it (name, place,
// radius, role, leg and total in km). Returns both paths.
std::pair<std::string, std::string> CourseFiles(const fs::path& dir, int turnpoints) {
    course::Course c;
    c.startGates = course::GatesEvery(12 * 3600, 3, 900);
    c.esClose = 17 * 3600;
    c.deadline = 18 * 3600;
    c.startDirection = course::StartDirection::Exit;
    for (int i = 0; i < turnpoints; ++i) {
        course::TaskTurnpoint tp;
        tp.turnpoint.name = "B" + std::to_string(100 + i);
        tp.turnpoint.position = {45.8 + (i % 3) * 0.05, 11.7 + i * 0.03};
        tp.turnpoint.altitude = 300 + 10 * i;
        tp.radius = i == 1 ? 5000 : 400 + 100 * (i % 7);
        tp.role = i == 0                ? course::Role::Takeoff
                  : i == 1              ? course::Role::StartOfSpeedSection
                  : i == turnpoints - 2 ? course::Role::EndOfSpeedSection
                  : i == turnpoints - 1 ? course::Role::Goal
                                        : course::Role::Turnpoint;
        c.turnpoints.push_back(tp);
    }
    course::Route route = course::OptimisedRoute(c);
    std::string list;
    for (int i = 0; i < turnpoints; ++i) {
        const course::TaskTurnpoint& tp = c.turnpoints[i];
        char line[160];
        std::snprintf(line, sizeof line, "%s %.6f %.6f %.0f %.0f %s %.3f %.3f\n",
                      tp.turnpoint.name.c_str(), tp.turnpoint.position.lat,
                      tp.turnpoint.position.lon, tp.turnpoint.altitude, tp.radius,
                      course::RoleText(tp.role), route.legs[i] / 1000, route.totals[i] / 1000);
        list += line;
    }
    fs::path task = dir / "course.xctsk";
    fs::path floor = dir / "course.txt";
    WriteText(task, course::WriteXctsk(c));
    WriteText(floor, list);
    return {task.string(), floor.string()};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1) rounds = 15;
    // The template competition lives in the program directory.
    setenv("VENTALO_HOME", VENTALO_BUILD_DIR, 0);
    const std::string tool = VENTALO_TOOL;
    const std::string floor = VENTALO_FLOOR;
    fs::path dir = fs::temp_directory_path() / "ventalo_tool_bench";
    fs::create_directories(dir);

    // The first task of a generated competition has key 1.
    std::string score_sql = Rewritten(DString(kResultsQuery) << " where tblResult.tasPk=?");
    std::string rescore_sql = Rewritten(RescoreQuery(DString(""), "?"));
    std::string totals_sql =
        Rewritten("SELECT * FROM rptPilotCompetitionResultPerTask ORDER BY pilPk ASC;");
    std::string standings_sql = Rewritten(StandingsQuery(DString("")));
    std::string page = (dir / "standings.htm").string();

    std::vector<TWork> works;
    auto timed_run = [](TWork& w, const TCommand& command) {
        if (w.reset) w.reset();
        return TimedRun(command);
    };
    works.push_back({"start-up (--version)", {tool, "--version"}, {floor, "--version"}});
    for (int pilots : {200, 800}) {
        auto [t, f] = Competition(dir, pilots, 1);
        works.push_back({"score, " + std::to_string(pilots) + " pilots",
                         {tool, "score", t, "1"},
                         {floor, "score", f, "1", score_sql}});
    }
    for (int tasks : {12, 24}) {
        auto [t, f] = Competition(dir, 200, tasks);
        works.push_back({"report, 200 pilots x " + std::to_string(tasks) + " tasks",
                         {tool, "report", t, "--out", page},
                         {floor, "standings", f, rescore_sql, totals_sql, standings_sql}});
    }
    {
        // Every run adds a task to its own copy, the tool's and the floor's alike.
        auto [t, f] = Competition(dir, 200, 2);
        auto [task, list] = CourseFiles(dir, 25);
        TWork w{"task import, 25 turnpoints",
                {tool, "task", "import", t, task},
                {floor, "course", f, list}};
        w.target = 3;
        works.push_back(w);
    }
    {
        auto [t, f] = Competition(dir, 10, 3);
        std::string pristine = (dir / "pilots-pristine.mdb").string();
        fs::copy_file(t, pristine, fs::copy_options::overwrite_existing);
        std::string list = PilotList(dir, 500);
        TWork w{"pilots import, 500 pilots",
                {tool, "pilots", "import", t, list},
                {VENTALO_PILOTS_FLOOR, f, list}};
        w.target = 3;
        w.reset = [pristine, t = t, f = f] {
            fs::copy_file(pristine, t, fs::copy_options::overwrite_existing);
            fs::copy_file(pristine, f, fs::copy_options::overwrite_existing);
        };
        works.push_back(w);
    }

    try {
        // One untimed run each brings the files and programs into the cache.
        for (TWork& w : works) {
            timed_run(w, w.tool);
            timed_run(w, w.floor);
        }
        for (int i = 0; i < rounds; ++i) {
            for (TWork& w : works) {
                w.tool_ms = std::min(w.tool_ms, timed_run(w, w.tool));
                w.floor_ms = std::min(w.floor_ms, timed_run(w, w.floor));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_tool: %s\n", e.what());
        return 1;
    }

    bool ok = true;
    auto verdict = [&ok](double value, double target) {
        if (value > target) ok = false;
        return value <= target ? "met" : "MISSED";
    };
    std::printf("Whole processes, best of %d rounds (ms):\n", rounds);
    std::printf("  %-32s %9s %9s %7s\n", "work", "ventalo", "floor", "ratio");
    for (const TWork& w : works) {
        double ratio = w.tool_ms / w.floor_ms;
        bool targeted = w.name.rfind("start-up", 0) != 0;
        std::printf("  %-32s %9.2f %9.2f %7.2f", w.name.c_str(), w.tool_ms, w.floor_ms, ratio);
        if (targeted) std::printf("  (target <= %g: %s)", w.target, verdict(ratio, w.target));
        std::printf("\n");
    }
    double pilots_growth = works[2].tool_ms / works[1].tool_ms;
    double tasks_growth = works[4].tool_ms / works[3].tool_ms;
    std::printf("  score, 800 pilots / 200 pilots: %.2f (target <= 4.5: %s)\n", pilots_growth,
                verdict(pilots_growth, 4.5));
    std::printf("  report, 24 tasks / 12 tasks:    %.2f (target <= 2.2: %s)\n", tasks_growth,
                verdict(tasks_growth, 2.2));
    return ok ? 0 : 1;
}
