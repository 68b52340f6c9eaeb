// The task page against its own size.
//
// Times the whole task report job (open, rescoring, page written with its
// stylesheet) for the one task of a generated competition of 1,000 pilots
// and of one of 4,000 pilots. Building a page costs each piece in proportion
// to its own length, so four times the pilots take about four times as long;
// a page builder that measures the whole page at every append takes sixteen
// times as long or more. Prints the ratio of the two times.
//
// Target: the 4,000-pilot page within 5 times the 1,000-pilot page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api/module.h"
#include "base/message.h"
#include "demo/democompetition.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 4000;

// Keeps the time per iteration of every run, by benchmark name.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

std::filesystem::path BenchDirectory() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "ventalo_page_bench";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string CompetitionFile(int pilots) {
    std::string file =
        (BenchDirectory() / ("competition" + std::to_string(pilots) + ".mdb")).string();
    if (!std::filesystem::exists(file)) {
        TDemoOptions options;
        options.pilots = pilots;
        options.tasks = 1;
        WriteDemoCompetition(file.c_str(), options);
    }
    return file;
}

void BM_TaskPage(benchmark::State& state) {
    int pilots = static_cast<int>(state.range(0));
    std::string path = CompetitionFile(pilots);
    std::string page = (BenchDirectory() / ("Arxiu" + std::to_string(pilots) + ".htm")).string();
    SetReportDirectory(BenchDirectory().string().c_str());
    for (auto _ : state) {
        TDatosPrintTask request;
        request.DatabasePath = path.c_str();
        request.TaskName = "Task 1";
        request.ReportFile = page.c_str();
        TFiltre task;
        task.Name = "per task";
        task.Text = "Task 1";
        task.Item = 1;
        request.Filters.AddCopy(task);
        request.TaskCount = 1;
        DString message("");
        if (!TaskReportJob(&request, message, nullptr)) {
            state.SkipWithError(message.Text());
            break;
        }
    }
}

BENCHMARK(BM_TaskPage)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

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

    double small = reporter.times["BM_TaskPage/" + std::to_string(kSmall)];
    double large = reporter.times["BM_TaskPage/" + std::to_string(kLarge)];
    bool ok = true;
    std::printf("\nTask page of %d pilots against one of %d pilots (same process):\n", kLarge,
                kSmall);
    if (small > 0 && large > 0) {
        double ratio = large / small;
        ok = ratio <= 5;
        std::printf("  %d pilots %.1f ms, %d pilots %.1f ms, ratio %.2f  (target <= 5: %s)\n",
                    kSmall, small, kLarge, large, ratio, ok ? "met" : "MISSED");
    }
    if (!messages.Messages().empty()) {
        std::printf("  messages shown during the runs: %zu (first: %s)\n",
                    messages.Messages().size(), messages.Messages()[0].text.Text());
    }
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
