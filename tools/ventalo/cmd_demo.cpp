// ventalo demo FILE: writes a demo competition.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "db/democompetition.h"
#include "tools/ventalo/commands.h"

namespace {

bool ReadCount(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int RunDemo(const TArgs& args) {
    std::string file;
    bool force = false;
    TDemoOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool has_value = i + 1 < args.size();
        int value = 0;
        if (arg == "--force") {
            force = true;
        } else if (arg == "--pilots" && has_value && ReadCount(args[i + 1], 1, 100000, value)) {
            options.pilots = value;
            ++i;
        } else if (arg == "--tasks" && has_value && ReadCount(args[i + 1], 1, 100, value)) {
            options.tasks = value;
            ++i;
        } else if (arg == "--seed" && has_value && ReadCount(args[i + 1], 0, 2147483647, value)) {
            options.seed = static_cast<uint32_t>(value);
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
    if (FileExists(file.c_str()) && !force) {
        std::fprintf(stderr, "ventalo demo: %s exists; give --force to replace it\n", file.c_str());
        return 1;
    }
    try {
        TDemoSummary summary = WriteDemoCompetition(file.c_str(), options);
        std::printf(
            "Wrote the demo competition %s: %d pilots from %d nations, %d tasks, %d results.\n",
            file.c_str(), summary.pilots, summary.nations, summary.tasks, summary.results);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "ventalo demo: %s\n", e.Message().Text());
        return 1;
    }
}
