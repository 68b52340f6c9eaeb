// ventalo tracks FILE TASK PATH... [--pilot NUMBER=IGCFILE]... [--json]
//
// Checks a task's tracklogs and writes the pilots' results: the IGC files
// (PATHs are files or folders of them) are matched to pilots, read and
// checked against the task's course on every core, and written into the
// competition file in one transaction once all are checked. A file that
// fits no pilot, fits several or cannot be read is listed and left out; a
// pilot with two files stops the run before anything is checked. Ctrl-C
// stops it with nothing written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/inputfile.h"
#include "base/utf8.h"
#include "db/filecheck.h"
#include "db/trackresults.h"
#include "db/trackrun.h"
#include "jobs/slow_process.h"
#include "tools/ventalo/commands.h"
#include "tools/ventalo/progress.h"
#include "tools/ventalo/reportrequest.h"
#include "tracks/batch.h"
#include "tracks/matching.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the tracks command: it parses the arguments, opens the competition file for writing, reads
// the task and matches the tracklogs from the PATHs and the --pilot options to the task's pilots.
// If one pilot has two files or one file fits several pilots, the run is refused before anything
// is checked. Files that fit no pilot are kept, with their reason, as left out. The matched files
// go into a TTrackCheckRun that CheckTracksJob works through under a terminal progress display,
// and only a run that finished without interruption is collected and written with
// WriteTrackResults. The checked lines are then printed as a table or as one JSON object.
constexpr const char* kUsage = "tracks FILE TASK PATH... [--pilot NUMBER=IGCFILE]... [--json]";
constexpr const char* kCaption = "Ventalo Competition";
constexpr const char* kCancelled = "cancelled: nothing was written";

// The parsed command line: file and task are the first two positional arguments, paths all the
// positional arguments after them, and given keeps the --pilot pairs in the order they were typed.
struct TOptions {
    std::string file;
    int task = 0;
    std::vector<std::string> paths;
    std::vector<std::pair<int, std::string>> given;  // pilot number, file
    bool json = false;
};

// Never returns: every argument error leaves through a TToolRefusal carrying 2 and the usage line,
// while the later refusals in this file carry 1.
[[noreturn]] void Usage(const std::string& text) { throw TToolRefusal{text, 2, kUsage}; }

// Accepts only a whole base-10 number from 1 to 1,000,000,000, so the cast to int cannot overflow;
// "12x" stops strtol at 'x' and is refused, "0" fails the lower bound, and the empty check runs
// before *end is read.
int PositiveNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1'000'000'000) {
        Usage("bad " + what + " \"" + text + "\"");
    }
    return static_cast<int>(value);
}

// Options may stand anywhere among the positional arguments; the value after --pilot is consumed
// by ++i, so it is never taken as a path. A --pilot value is split at its first '=': "7=" is
// refused for its empty file, and "=a.igc" is refused because PositiveNumber gets an empty number.
// PATHs may be missing when at least one --pilot is given.
TOptions ParseOptions(const TArgs& args) {
    TOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            options.json = true;
        } else if (args[i] == "--pilot") {
            if (i + 1 >= args.size()) Usage("--pilot needs NUMBER=IGCFILE");
            const std::string& value = args[++i];
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals + 1 == value.size()) {
                Usage("--pilot needs NUMBER=IGCFILE, not \"" + value + "\"");
            }
            options.given.emplace_back(PositiveNumber(value.substr(0, equals), "pilot number"),
                                       value.substr(equals + 1));
        } else if (args[i].starts_with("--")) {
            Usage("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() < 2) Usage("give the competition file and the task");
    options.file = positional[0];
    options.task = PositiveNumber(positional[1], "task key");
    options.paths.assign(positional.begin() + 2, positional.end());
    if (options.paths.empty() && options.given.empty()) Usage("give the tracklogs to check");
    return options;
}

// Normalises the path text only, without looking at the disk; for example "a/./b/../c.igc" becomes
// "a/c.igc".
std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// The label used for "matchedBy" in the JSON output; a value not listed here gives an empty
// string.
const char* MatchedByText(tracks::MatchedBy by) {
    switch (by) {
        case tracks::MatchedBy::Given:
            return "given";
        case tracks::MatchedBy::Number:
            return "number";
        case tracks::MatchedBy::CivlId:
            return "CIVL ID";
        case tracks::MatchedBy::Name:
            return "name";
        default:
            return "";
    }
}

// Pads a UTF-8 text with blanks to `width` characters.
std::string Padded(const std::string& text, size_t width) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the 4-byte "Zoë"
    // counts as 3 characters and gets width minus 3 blanks; a longer text comes back unpadded,
    // never cut.
    size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return text + std::string(width > characters ? width - characters : 0, ' ');
}

// Prints one row per checked line. The Time column is filled only when both the start and the end
// of speed section are known, and Leading is blank when the line carries a negative coefficient.
void PrintTable(const TTrackTask& task, const std::vector<TCheckedLine>& lines, bool hasStart) {
    std::printf("Task %d (%s): %zu tracks checked\n", task.task.key,
                TerminalText(task.task.name).c_str(), lines.size());
    std::printf("  %4s  %s  %-6s %9s  %-8s  %-8s  %-8s  %3s  %7s  %s\n", "No",
                Padded("Pilot", 24).c_str(), "Status", "km", "Start", "ESS", "Time", "TPs",
                "Leading", "Problem");
    for (const TCheckedLine& line : lines) {
        const tracks::FlightResult& f = line.flight;
        const bool arrived = f.startTime && f.endOfSpeedSection;
        char leading[16] = "";
        // A negative leading value means no coefficient; a real one is printed with four decimals.
        if (line.leading >= 0) std::snprintf(leading, sizeof leading, "%.4f", line.leading);
        std::printf("  %4d  %s  %-6s %9.3f  %-8s  %-8s  %-8s  %3d  %7s  %s\n", line.pilot->number,
                    Padded(TerminalText(TrackPilotName(*line.pilot)), 24).c_str(),
                    FlightStatusText(f.status), f.distance,
                    f.startTime ? TrackClock(*f.startTime).c_str() : "",
                    f.endOfSpeedSection ? TrackClock(f.endOfSpeedSection->time).c_str() : "",
                    arrived ? TrackDuration(f.endOfSpeedSection->time - *f.startTime).c_str() : "",
                    f.turnpointsReached, leading, TerminalText(FlightProblem(f, hasStart)).c_str());
    }
}

// Holds the same fields as a table row, but with JSON null where the table leaves a blank.
json JsonLine(const TCheckedLine& line, bool hasStart) {
    const tracks::FlightResult& f = line.flight;
    json out = {{"number", line.pilot->number},
                {"name", TrackPilotName(*line.pilot)},
                {"file", line.file},
                {"matchedBy", MatchedByText(line.by)},
                {"status", FlightStatusText(f.status)},
                {"distance", f.distance},
                {"turnpoints", f.turnpointsReached},
                {"problem", FlightProblem(f, hasStart)}};
    out["start"] = f.startTime ? json(TrackClock(*f.startTime)) : json();
    out["endOfSpeedSection"] =
        f.endOfSpeedSection ? json(TrackClock(f.endOfSpeedSection->time)) : json();
    out["time"] = f.startTime && f.endOfSpeedSection
                      ? json(TrackDuration(f.endOfSpeedSection->time - *f.startTime))
                      : json();
    out["leading"] = line.leading >= 0 ? json(line.leading) : json();
    return out;
}

// The files the organiser gave to pilots (--pilot NUMBER=IGCFILE), by
// index into task.pilots. Refuses a number no pilot has and a file that is
// not there.
std::vector<tracks::GivenTrack> GivenTracks(const TTrackTask& task, const TOptions& options) {
    // Maps pilot number to index in task.pilots; pilots numbered 0 or below are skipped and cannot
    // be given a file, and for a repeated number emplace keeps the first index.
    std::map<int, int> byNumber;
    for (size_t i = 0; i < task.pilots.size(); ++i) {
        if (task.pilots[i].number > 0) byNumber.emplace(task.pilots[i].number, static_cast<int>(i));
    }
    std::vector<tracks::GivenTrack> given;
    std::vector<int> numbers;
    for (const auto& [number, file] : options.given) {
        const auto pilot = byNumber.find(number);
        if (pilot == byNumber.end()) {
            throw TToolRefusal{"the competition has no pilot number " + std::to_string(number), 1};
        }
        std::string problem;
        // The file is opened only to learn whether a regular file is there and is closed right
        // away; the problem text from OpenRegularFile finishes the refusal message.
        const int fd = OpenRegularFile(file, problem);
        if (fd < 0) {
            throw TToolRefusal{
                "--pilot " + std::to_string(number) + "=" + file + ": the tracklog " + problem, 1};
        }
        ::close(fd);
        // One flight is one pilot's.
        for (size_t i = 0; i < given.size(); ++i) {
            std::error_code error;
            // fs::equivalent treats two spellings of one file, such as "./a.igc" and "a.igc", as
            // the same file; with the error_code form a failed comparison gives false instead of
            // throwing. The same number given the same file again is passed over.
            if (numbers[i] == number || !fs::equivalent(given[i].file, file, error)) continue;
            throw TToolRefusal{"--pilot gives the tracklog " + file + " to pilots " +
                                   std::to_string(numbers[i]) + " and " + std::to_string(number) +
                                   "; a tracklog is one pilot's flight: nothing was written",
                               1};
        }
        // Stores the pilot's index, not its number, together with the normalised path.
        given.push_back({pilot->second, Normal(file)});
        numbers.push_back(number);
    }
    return given;
}

// The run as one JSON object: every pilot's flight and every file left out.
void PrintJson(const std::string& file, const TTrackTask& task,
               const std::vector<TCheckedLine>& lines,
               const std::vector<std::pair<std::string, std::string>>& leftOut, bool hasStart) {
    // "written" is the number of checked lines. The replace error handler makes dump put U+FFFD in
    // place of invalid UTF-8 from tracklog names instead of throwing.
    json out = {{"file", file}, {"task", task.task.key}, {"written", lines.size()}};
    out["pilots"] = json::array();
    for (const TCheckedLine& line : lines) out["pilots"].push_back(JsonLine(line, hasStart));
    out["leftOut"] = json::array();
    for (const auto& [path, why] : leftOut) {
        out["leftOut"].push_back({{"file", path}, {"reason", why}});
    }
    std::printf("%s\n", out.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

int Run(const TArgs& args) {
    const TOptions options = ParseOptions(args);
    std::unique_ptr<TConnectionBackend> db = OpenCompetitionForWriting(options.file);
    const TTrackTask task = ReadTrackTask(*db, options.task, options.file);

    const std::vector<tracks::TrackMatch> matches =
        MatchTaskTracks(task, TrackFiles(options.paths), GivenTracks(task, options));

    // Two files for one pilot: nothing is checked until the organiser says
    // which one counts.
    const std::string twice = TwoTracksProblem(matches, task.pilots);
    if (!twice.empty()) {
        throw TToolRefusal{twice + ". Give the one that counts with --pilot NUMBER=IGCFILE and " +
                               "leave the others out; nothing was written",
                           1};
    }
    // One tracklog matched to more than one pilot is refused like two files for one pilot.
    const std::string shared = SharedTrackProblem(matches, task.pilots);
    if (!shared.empty()) {
        throw TToolRefusal{shared +
                               ". Give it to its pilot with --pilot NUMBER=IGCFILE and leave "
                               "the other copies out; nothing was written",
                           1};
    }

    // matched holds pointers into matches, which stays unchanged until CollectCheckedRun is done.
    // run.files is filled in the same order as matched, so each position in one stands for the
    // same track in the other.
    std::vector<const tracks::TrackMatch*> matched;
    std::vector<std::pair<std::string, std::string>> leftOut;  // file, why (naming it)
    TTrackCheckRun run;
    for (const tracks::TrackMatch& m : matches) {
        // A negative pilot index means no pilot fit the file.
        if (m.pilot < 0) {
            leftOut.emplace_back(m.file, LeftOutReason(m, task.pilots));
        } else {
            matched.push_back(&m);
            run.files.push_back(m.file);
        }
    }
    // Refuses before any checking starts when every file was left out.
    if (matched.empty()) {
        throw TToolRefusal{"no tracklog fits a pilot of the competition: nothing was written", 1};
    }

    tracks::FlightCheckSettings settings;
    settings.tolerance = task.tolerance;
    const course::Course& course = task.task.course;
    // The checker stays on this stack frame while run.checker points at it, so it must outlive
    // RunSlowProcess and CollectCheckedRun.
    const tracks::FlightChecker checker(course, task.day, settings);
    run.checker = &checker;

    // Ctrl-C from here on cancels the run (the display passes it to the
    // job); nothing is written until every track is checked.
    TInterruptScope interrupt;
    TTerminalProgress display(stderr);
    DString message("");
    // If Ctrl-C came before this point, the job is never started.
    const bool checked =
        !interrupt.Interrupted() && RunSlowProcess(CheckTracksJob, &run, message,
                                                   "Checking tracklogs", kCaption, true, display);
    if (!checked || interrupt.Interrupted()) {
        // An empty message, a pending interrupt or the job's own cancel text all give the plain
        // cancel message; any other failure passes the job's message on.
        const bool cancelled = message.IsEmpty() || interrupt.Interrupted() ||
                               std::string(message.Text()) == kOperationCancelled;
        throw TToolRefusal{cancelled ? kCancelled : message.Text(), 1};
    }

    TCheckedRun checked_run = CollectCheckedRun(task, checker, matched, run.outcomes);
    // Files that were matched but failed the check are listed after the ones that fit no pilot.
    leftOut.insert(leftOut.end(), checked_run.leftOut.begin(), checked_run.leftOut.end());
    const std::vector<TCheckedLine>& lines = checked_run.lines;
    const std::vector<TTrackResult>& results = checked_run.results;

    // Records whether the course has a start of speed section; FlightProblem takes this into
    // account in its text.
    const bool hasStart = course::IndexOfRole(course, course::Role::StartOfSpeedSection) >= 0;
    if (results.empty()) {
        // The refusal below ends the run before the normal listing, so the reasons are printed
        // here on stderr.
        for (const auto& [file, why] : leftOut) {
            std::fprintf(stderr, "  %s\n", TerminalText(why).c_str());
        }
        throw TToolRefusal{"no tracklog could be checked: nothing was written", 1};
    }
    // A false return is only a warning about the map lines; the run goes on to print the results
    // as written.
    if (!WriteTrackResults(*db, task, checker.Route(), results)) {
        std::fprintf(stderr,
                     "The flights' lines were not kept for the task's map: the file has no "
                     "table for them (ventalo upgrade %s adds it)\n",
                     TerminalText(options.file).c_str());
    }

    // The JSON object is the whole of stdout: no table and no "Wrote" line.
    if (options.json) {
        PrintJson(options.file, task, lines, leftOut, hasStart);
        return 0;
    }
    PrintTable(task, lines, hasStart);
    if (!leftOut.empty()) {
        std::printf("Left out:\n");
        for (const auto& [file, why] : leftOut) std::printf("  %s\n", TerminalText(why).c_str());
    }
    std::printf("Wrote %zu results into %s; score the task with: ventalo score %s %d\n",
                results.size(), TerminalText(options.file).c_str(),
                TerminalText(options.file).c_str(), task.task.key);
    return 0;
}

}  // namespace

int RunTracks(const TArgs& args) { return RunRefusing("tracks", Run, args); }
