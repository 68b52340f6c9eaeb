// ventalo result FILE TASK PILOT [--status ABS|DNF|LO|GOAL] [--distance KM]
//                [--start HH:MM:SS] [--es HH:MM:SS] [--penalty POINTS|PERCENT%] [--comment TEXT]
//
// Enters a pilot's result by hand and shows the row as it now stands.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "base/textcheck.h"
#include "base/utf8.h"
#include "db/backend.h"
#include "db/database.h"
#include "db/resultentry.h"
#include "reports/pagewriter.h"
#include "scoring/penalty.h"
#include "tools/ventalo/commands.h"

namespace {

// Prints the problem first, when there is one, and then the usage text. It always returns 2, the
// exit code for a faulty command line. RunResult calls it with "" when arguments are missing, so
// only the usage shows.
int Usage(const std::string& problem) {
    if (!problem.empty()) PrintFailure("result", problem.c_str());
    std::fprintf(
        stderr,
        "Usage: ventalo result FILE TASK PILOT [--status ABS|DNF|LO|GOAL] [--distance KM]\n"
        "                      [--start HH:MM:SS] [--es HH:MM:SS] [--penalty POINTS|PERCENT%]\n"
        "                      [--comment TEXT]\n");
    return 2;
}

// Reads text as a T only when every character belongs to the number. With std::from_chars, "12"
// gives 12. "12a" gives nothing, because parsing stops before the end at 'a'. "+5" and "" also
// give nothing, as does a value outside T's range, which sets an error.
template <class T>
std::optional<T> Number(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

// Reads the options into entry; "" or what is wrong.
std::string ReadOptions(const TArgs& args, size_t from, TResultEntry& entry) {
    // Options come in pairs, so i steps by two. A trailing option with no value is reported. The
    // value is the next argument even when it starts with '-'. A repeated option overwrites the
    // earlier value.
    for (size_t i = from; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (i + 1 >= args.size()) return option + " needs a value";
        const std::string& value = args[i + 1];
        if (option == "--status") {
            // The status is stored upper-cased in ASCII, so "goal" and "GOAL" are the same.
            entry.status = AsciiUpper(value);
        } else if (option == "--distance") {
            entry.distance = DecimalNumber(value);
            // An empty result from DecimalNumber means the text was not a number.
            if (!entry.distance) {
                return "the distance \"" + value + "\" is not a number of km";
            }
        } else if (option == "--start" || option == "--es") {
            std::optional<int> time = ParseTimeOfDay(value);
            if (!time) return "the time \"" + value + "\" is not HH:MM:SS";
            (option == "--start" ? entry.start : entry.es) = time;
        } else if (option == "--penalty") {
            std::string problem;
            // On an empty penalty, ParsePenalty has written the reason into problem, and that
            // reason is passed back as it stands.
            entry.penalty = ParsePenalty(value, problem);
            if (!entry.penalty) return problem;
        } else if (option == "--comment") {
            entry.comment = value;
        } else {
            return "unknown option \"" + option + "\"";
        }
    }
    // The empty string tells the caller that every option was read.
    return "";
}

// Prints the row as EnterResult returned it, not as the options gave it. The start time appears
// only when ssTime is nonzero. The speed section appears only when reachedES is set, and the speed
// only when it is positive. Texts from the file pass through TerminalText.
void Show(const std::string& file, int task_key, int pilot_number, const TEnteredResult& e) {
    const TEntryRow& r = e.row;
    std::printf("Task %d (%s), pilot %d %s: %s, %.3f km", task_key,
                TerminalText(e.taskName).c_str(), pilot_number, TerminalText(e.pilotName).c_str(),
                TerminalText(r.status).c_str(), r.distance);
    if (r.ssTime != 0) std::printf(", start %s", TimeOfDayText(r.ssTime).Text());
    if (r.reachedES) {
        std::printf(", end of speed section %s (%s", TimeOfDayText(r.esTime).Text(),
                    TimeOfDayText(r.time).Text());
        if (r.speed > 0) std::printf(", %.2f km/h", r.speed);
        std::printf(")");
    }
    // A percentage penalty is worded through PenaltyText; any other type is shown as whole points.
    if (r.penaltyType == kPenaltyPercent) {
        std::printf(", penalty %s of the task score", PenaltyText(r).c_str());
    } else {
        std::printf(", penalty %d points", r.penaltyPoints);
    }
    if (!r.comment.empty()) std::printf(", \"%s\"", TerminalText(r.comment).c_str());
    // Points to the score command for this same file and task.
    std::printf(".\nThe task's scores are out of date: ventalo score %s %d\n",
                TerminalText(file).c_str(), task_key);
}

}  // namespace

int RunResult(const TArgs& args) {
    // Fewer than three arguments cannot hold FILE, TASK and PILOT, so only the usage is shown.
    if (args.size() < 3) return Usage("");
    const std::string& file = args[0];
    std::optional<int> task_key = Number<int>(args[1]);
    std::optional<int> pilot_number = Number<int>(args[2]);
    // The checks run in the order file, task, pilot, and only the first failure is reported, with
    // exit code 2.
    if (file.empty()) return Usage("the competition file name is empty");
    if (!task_key) return Usage("the task \"" + args[1] + "\" is not a task key");
    if (!pilot_number) return Usage("the pilot \"" + args[2] + "\" is not a pilot number");
    TResultEntry entry;
    std::string problem = ReadOptions(args, 3, entry);
    if (!problem.empty()) return Usage(problem);
    // Argument errors have already returned 2. From here on, any exception from opening the file
    // or entering the result ends in its message and exit code 1.
    try {
        TBasedatos_RACE db;
        DString error;
        if (!db.Open(TStringNomFitx(file.c_str()), error)) {
            PrintFailure("result", error.Text());
            return 1;
        }
        // The parsed keys and options go straight to EnterResult through the opened connection's
        // backend.
        TEnteredResult entered =
            EnterResult(db.Connection().Backend(), *task_key, *pilot_number, entry);
        Show(file, *task_key, *pilot_number, entered);
        return 0;
    } catch (...) {
        DString text;
        CurrentExceptionText(text);
        PrintFailure("result", text.Text());
        return 1;
    }
}
