// The competition report against its floor.
//
// For a generated competition of 200 pilots and 12 tasks, times the whole
// competition report job (open, rescoring of every task, competition totals,
// standings page written) and the floor: every result row read with one
// query and its score columns written in one transaction through one
// prepared statement, then the standings rows read with one query, straight
// on the SQLite library. Prints report / floor.
//
// Target: the report within 3 times its floor.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "db/joinrewrite.h"
#include "api/module.h"
#include "base/message.h"
#include "db/democompetition.h"
#include "reports/competitionreport.h"
#include "reports/htmlsystem.h"

namespace {

constexpr int kPilots = 200;
constexpr int kTasks = 12;

std::filesystem::path BenchDirectory() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "ventalo_report_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string CompetitionFile() {
    static const std::string path = [] {
        std::string file = (BenchDirectory() / "competition.mdb").string();
        TDemoOptions options;
        options.pilots = kPilots;
        options.tasks = kTasks;
        WriteDemoCompetition(file.c_str(), options);
        return file;
    }();
    return path;
}

void BM_CompetitionReport(benchmark::State& state) {
    std::string path = CompetitionFile();
    std::string page = (BenchDirectory() / "Arxiu1.htm").string();
    for (auto _ : state) {
        TDatosPrintCompeti request;
        request.DatabasePath = path.c_str();
        request.ReportFile = page.c_str();
        DString message("");
        if (!CompetitionReportJob(&request, message, nullptr)) {
            state.SkipWithError(message.Text());
            break;
        }
    }
}

void BM_Floor(benchmark::State& state) {
    std::string path = CompetitionFile();
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    // The floor reads in the form the engine runs the queries in.
    std::string results = RewriteRightJoins(THTMLSystem::ResultsQuery().Text());
    std::string standings = RewriteRightJoins(StandingsQuery("").Text());
    for (auto _ : state) {
        ReadResultsAndWriteScores(db, results);

        sqlite3_stmt* standing = nullptr;
        Check(sqlite3_prepare_v2(db, standings.c_str(), -1, &standing, nullptr), db);
        int columns = sqlite3_column_count(standing);
        while (sqlite3_step(standing) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(standing, c));
        }
        sqlite3_finalize(standing);
    }
    sqlite3_close(db);
}

BENCHMARK(BM_CompetitionReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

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

    double report = reporter.times["BM_CompetitionReport"];
    double floor = reporter.times["BM_Floor"];
    bool ok = true;
    std::printf(
        "\nCompetition report of %d pilots and %d tasks against its floor (same process):\n",
        kPilots, kTasks);
    if (report > 0 && floor > 0) {
        double ratio = report / floor;
        ok = ratio <= 3;
        std::printf("  report %.3f ms, floor %.3f ms, ratio %.2f  (target <= 3: %s)\n", report,
                    floor, ratio, ok ? "met" : "MISSED");
    }
    if (!messages.Messages().empty()) {
        std::printf("  messages shown during the runs: %zu (first: %s)\n",
                    messages.Messages().size(), messages.Messages()[0].text.Text());
    }
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
