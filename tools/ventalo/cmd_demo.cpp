// ventalo demo FILE [--tracks DIR]: writes a demo competition (and its
// pilots' tracklogs).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "base/wholefile.h"
#include "demo/democompetition.h"
#include "tools/ventalo/commands.h"

namespace {

// Accepts only base-10 text that strtol reads to its last character and whose value lies in [low,
// high]; value is written only on success. For example "12x" stops at 'x' and is refused, and "0"
// is refused when low is 1.
bool ReadCount(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    // The empty check is needed because strtol reads "" as 0 with end already at the terminator,
    // which --seed (low 0) would otherwise accept.
    if (text.empty() || *end != '\0' || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int RunDemo(const TArgs& args) {
    std::string file;
    bool force = false;
    TDemoOptions options;
    // The counts each option takes.
    const struct {
        const char* name;
        int low, high;
    } kCounts[] = {{"--pilots", 1, 100000}, {"--tasks", 1, 100}, {"--seed", 0, 2147483647}};
    // Arguments may come in any order; an option that takes a value consumes the next argument by
    // advancing i.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool has_value = i + 1 < args.size();
        int value = 0;
        // The table lookup runs for every argument but is used only once --force and --tracks have
        // been ruled out.
        auto count = std::find_if(std::begin(kCounts), std::end(kCounts),
                                  [&](const auto& c) { return arg == c.name; });
        if (arg == "--force") {
            force = true;
        } else if (arg == "--tracks") {
            if (!has_value || args[i + 1].empty()) {
                std::fprintf(stderr, "ventalo demo: --tracks takes a folder\n");
                return 2;
            }
            options.tracks = args[++i];
        } else if (count != std::end(kCounts)) {
            if (!has_value || !ReadCount(args[i + 1], count->low, count->high, value)) {
                std::fprintf(stderr, "ventalo demo: %s takes a whole number from %d to %d\n",
                             count->name, count->low, count->high);
                return 2;
            }
            if (arg == "--pilots") options.pilots = value;
            if (arg == "--tasks") options.tasks = value;
            if (arg == "--seed") options.seed = static_cast<uint32_t>(value);
            ++i;
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            std::fprintf(stderr, "ventalo demo: unexpected argument \"%s\"\n", arg.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "ventalo demo: give the name of the competition file to write\n");
        return 2;
    }
    // An existing file is refused with exit code 1, unlike the usage errors above, unless --force
    // was given.
    if (FileExists(file.c_str()) && !force) {
        std::fprintf(stderr, "ventalo demo: %s exists; give --force to replace it\n", file.c_str());
        return 1;
    }
    const std::string folder_problem = OutputFolderProblem(options.tracks, file);
    // The folder problem is computed even without --tracks, but it is reported only when a tracks
    // folder was asked for.
    if (!options.tracks.empty() && !folder_problem.empty()) {
        std::fprintf(stderr, "ventalo demo: %s\n", TerminalText(folder_problem).c_str());
        return 1;
    }
    try {
        TDemoSummary summary = WriteDemoCompetition(file.c_str(), options);
        std::printf(
            "Wrote the demo competition %s: %d pilots from %d nations, %d tasks, %d results.\n",
            file.c_str(), summary.pilots, summary.nations, summary.tasks, summary.results);
        if (!options.tracks.empty()) {
            std::printf("Wrote the tracklogs under %s/task-KEY/, one NUMBER.igc per pilot.\n",
                        options.tracks.c_str());
        }
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "ventalo demo: %s\n", e.Message().Text());
        return 1;
    }
}
