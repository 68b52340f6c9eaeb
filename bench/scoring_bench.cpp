// The scoring run against its floor.
//
// For generated competitions of 50, 200 and 800 pilots with one task, times
// the whole scoring run (open, load, parameters, compute, write-back) and the
// floor: the same result rows read with one query and their score columns
// written in one transaction through one prepared statement, straight on
// the SQLite library. Prints run / floor per size and the growth of the run
// from 200 to 800 pilots.
//
// Targets: the 200-pilot run within 3 times its floor; the 800-pilot run
// within 5 times the 200-pilot run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/module.h"
#include "base/message.h"
#include "db/democompetition.h"
#include "bench/bench_support.h"
#include "db/joinrewrite.h"
#include "reports/htmlsystem.h"
#include "scoring/tablas.h"

namespace {

const int kSizes[] = {50, 200, 800};

std::string CompetitionFile(int pilots) {
    static std::map<int, std::string> files;
    auto found = files.find(pilots);
    if (found != files.end()) return found->second;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "ventalo_bench";
    std::filesystem::create_directories(dir);
    std::string path = (dir / ("bench" + std::to_string(pilots) + ".mdb")).string();
    TDemoOptions options;
    options.pilots = pilots;
    options.tasks = 1;
    WriteDemoCompetition(path.c_str(), options);
    files[pilots] = path;
    return path;
}

int FirstTask(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select min(tasPk) from tblTask", -1, &st, nullptr);
    int key = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return key;
}

void BM_ScoringRun(benchmark::State& state) {
    int pilots = static_cast<int>(state.range(0));
    std::string path = CompetitionFile(pilots);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    int task = FirstTask(db);
    sqlite3_close(db);
    TFormParams params;
    for (auto _ : state) {
        THTMLSystem::Calcul_formula_RACE(path.c_str(), 1, task, DString(""), params);
    }
    state.counters["results"] = params.NumResults;
}

void BM_Floor(benchmark::State& state) {
    int pilots = static_cast<int>(state.range(0));
    std::string path = CompetitionFile(pilots);
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    int task = FirstTask(db);
    // The floor reads in the form the engine runs the query in.
    std::string query = RewriteRightJoins(std::string(kResultsQuery) + " where tblResult.tasPk=" +
                                          std::to_string(task));
    for (auto _ : state) {
        ReadResultsAndWriteScores(db, query);
    }
    sqlite3_close(db);
}

BENCHMARK(BM_ScoringRun)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The template competition and the log live in the program directory.
    setenv("VENTALO_HOME", VENTALO_BUILD_DIR, 0);
    benchmark::Initialize(&argc, argv);
    TRecordingMessageSink messages;
    TScopedMessageSink messages_guard(&messages);
    TModuleScope module;
    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nScoring run against its floor (same process):\n");
    bool ok = true;
    for (int size : kSizes) {
        std::string n = std::to_string(size);
        double run = reporter.times["BM_ScoringRun/" + n];
        double floor = reporter.times["BM_Floor/" + n];
        if (run == 0 || floor == 0) continue;
        double ratio = run / floor;
        std::printf(
            "  %4d pilots: run %.3f ms, floor %.3f ms, ratio %.2f%s\n", size, run, floor, ratio,
            size == 200 ? (ratio <= 3 ? "  (target <= 3: met)" : "  (target <= 3: MISSED)") : "");
        if (size == 200 && ratio > 3) ok = false;
    }
    double run200 = reporter.times["BM_ScoringRun/200"];
    double run800 = reporter.times["BM_ScoringRun/800"];
    if (run200 > 0 && run800 > 0) {
        double growth = run800 / run200;
        std::printf("  800-pilot run / 200-pilot run: %.2f (target <= 5: %s)\n", growth,
                    growth <= 5 ? "met" : "MISSED");
        if (growth > 5) ok = false;
    }
    if (!messages.Messages().empty()) {
        std::printf("  messages shown during the runs: %zu (first: %s)\n",
                    messages.Messages().size(), messages.Messages()[0].text.Text());
    }
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
