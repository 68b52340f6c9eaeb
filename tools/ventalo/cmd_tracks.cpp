// ventalo tracks FILE TASK PATH... [--pilot NUMBER=IGCFILE]... [--json]
//
// Checks a task's tracklogs and writes the pilots' results: the IGC files
// (PATHs are files or folders of them) are matched to pilots, read and
// checked against the task's course on every core, and written into the
// competition file in one transaction once all are checked. A file that
// fits no pilot, fits several or cannot be read is listed and left out; a
// pilot with two files stops the run before anything is checked. Ctrl-C
// stops it with nothing written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "db/filecheck.h"
#include "db/trackresults.h"
#include "jobs/slow_process.h"
#include "tools/ventalo/commands.h"
#include "tools/ventalo/progress.h"
#include "tools/ventalo/reportrequest.h"
#include "tracks/batch.h"
#include "tracks/igc.h"
#include "tracks/matching.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kUsage = "tracks FILE TASK PATH... [--pilot NUMBER=IGCFILE]... [--json]";
constexpr const char* kCaption = "Ventalo Competition";
constexpr const char* kCancelled = "cancelled: nothing was written";

struct TOptions {
    std::string file;
    int task = 0;
    std::vector<std::string> paths;
    std::vector<std::pair<int, std::string>> given;  // pilot number, file
    bool json = false;
};

[[noreturn]] void Usage(const std::string& text) {
    throw TToolRefusal{text + "\nUsage: ventalo " + kUsage, 2};
}

int PositiveNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 1'000'000'000) {
        Usage("bad " + what + " \"" + text + "\"");
    }
    return static_cast<int>(value);
}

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

std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

bool IsIgcName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".igc";
}

// The files the PATHs name: a file as it is, the IGC files of a folder in
// the order of their names.
std::vector<std::string> TrackFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            std::vector<std::string> found;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
                std::error_code kind;
                if (entry.is_regular_file(kind) && IsIgcName(entry.path())) {
                    found.push_back(Normal(entry.path().string()));
                }
            }
            if (error) throw TToolRefusal{"cannot read the folder " + path, 1};
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(status)) {
            files.push_back(Normal(path));
        } else {
            throw TToolRefusal{"no file or folder " + path, 1};
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string PilotName(const TTrackPilot& pilot) {
    return pilot.firstName + (pilot.firstName.empty() || pilot.lastName.empty() ? "" : " ") +
           pilot.lastName;
}

std::string Clock(double local) {
    const long seconds = std::lround(local);
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string Duration(double seconds) {
    const long whole = std::lround(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

const char* StatusText(tracks::FlightStatus status) {
    switch (status) {
        case tracks::FlightStatus::Goal:
            return "GOAL";
        case tracks::FlightStatus::LandedOut:
            return "LO";
        case tracks::FlightStatus::DidNotFly:
            break;
    }
    return "DNF";
}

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

// Why a file was left out, for people to read, after the file's name.
std::string LeftOutReason(const tracks::TrackMatch& match, const std::vector<TTrackPilot>& pilots) {
    std::string numbers;
    for (size_t i = 0; i < match.candidates.size(); ++i) {
        numbers += (i == 0                             ? ""
                    : i + 1 == match.candidates.size() ? " and "
                                                       : ", ") +
                   std::to_string(pilots[match.candidates[i]].number);
    }
    if (match.by == tracks::MatchedBy::Several) return match.file + ": fits pilots " + numbers;
    return match.file + ": fits no pilot (by number, CIVL ID or the name in it)";
}

// What the job checks and what it found.
struct TRun {
    const tracks::FlightChecker* checker = nullptr;
    std::vector<std::string> files;
    std::vector<tracks::TrackOutcome> outcomes;
};

bool CheckJob(void* request, DString& message, TMonitorProc* monitor) {
    TRun& run = *static_cast<TRun*>(request);
    if (monitor) monitor->SetDescription("Checking tracklogs");
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (!tracks::CheckTracks(*run.checker, run.files, cores, monitor, run.outcomes)) {
        message = "";
        return false;
    }
    return true;
}

// One pilot's line of the run.
struct TLine {
    const TTrackPilot* pilot;
    std::string file;
    tracks::MatchedBy by;
    tracks::FlightResult flight;
    double leading = -1;
};

std::string Problem(const tracks::FlightResult& flight, bool hasStart) {
    if (!flight.problem.empty()) return flight.problem;
    if (flight.status == tracks::FlightStatus::DidNotFly) return "never left take-off";
    if (hasStart && !flight.startTime) return "no start in time";
    return "";
}

// Pads a UTF-8 text with blanks to `width` characters.
std::string Padded(const std::string& text, size_t width) {
    size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return text + std::string(width > characters ? width - characters : 0, ' ');
}

void PrintTable(const TTrackTask& task, const std::vector<TLine>& lines, bool hasStart) {
    std::printf("Task %d (%s): %zu tracks checked\n", task.task.key, task.task.name.c_str(),
                lines.size());
    std::printf("  %4s  %s  %-6s %9s  %-8s  %-8s  %-8s  %3s  %7s  %s\n", "No",
                Padded("Pilot", 24).c_str(), "Status", "km", "Start", "ESS", "Time", "TPs",
                "Leading", "Problem");
    for (const TLine& line : lines) {
        const tracks::FlightResult& f = line.flight;
        const bool arrived = f.startTime && f.endOfSpeedSection;
        char leading[16] = "";
        if (line.leading >= 0) std::snprintf(leading, sizeof leading, "%.4f", line.leading);
        std::printf("  %4d  %s  %-6s %9.3f  %-8s  %-8s  %-8s  %3d  %7s  %s\n", line.pilot->number,
                    Padded(PilotName(*line.pilot), 24).c_str(), StatusText(f.status), f.distance,
                    f.startTime ? Clock(*f.startTime).c_str() : "",
                    f.endOfSpeedSection ? Clock(f.endOfSpeedSection->time).c_str() : "",
                    arrived ? Duration(f.endOfSpeedSection->time - *f.startTime).c_str() : "",
                    f.turnpointsReached, leading, Problem(f, hasStart).c_str());
    }
}

json JsonLine(const TLine& line, bool hasStart) {
    const tracks::FlightResult& f = line.flight;
    json out = {{"number", line.pilot->number},
                {"name", PilotName(*line.pilot)},
                {"file", line.file},
                {"matchedBy", MatchedByText(line.by)},
                {"status", StatusText(f.status)},
                {"distance", f.distance},
                {"turnpoints", f.turnpointsReached},
                {"problem", Problem(f, hasStart)}};
    out["start"] = f.startTime ? json(Clock(*f.startTime)) : json();
    out["endOfSpeedSection"] =
        f.endOfSpeedSection ? json(Clock(f.endOfSpeedSection->time)) : json();
    out["time"] = f.startTime && f.endOfSpeedSection
                      ? json(Duration(f.endOfSpeedSection->time - *f.startTime))
                      : json();
    out["leading"] = line.leading >= 0 ? json(line.leading) : json();
    return out;
}

int Run(const TArgs& args) {
    const TOptions options = ParseOptions(args);
    std::unique_ptr<TConnectionBackend> db = OpenCompetitionForWriting(options.file);
    const TTrackTask task = ReadTrackTask(*db, options.task, options.file);

    std::vector<tracks::PilotIdentity> identities;
    std::map<int, int> byNumber;
    for (size_t i = 0; i < task.pilots.size(); ++i) {
        const TTrackPilot& p = task.pilots[i];
        identities.push_back({p.number, PilotName(p), p.civlId});
        if (p.number > 0) byNumber.emplace(p.number, static_cast<int>(i));
    }
    std::vector<tracks::GivenTrack> given;
    for (const auto& [number, file] : options.given) {
        const auto pilot = byNumber.find(number);
        if (pilot == byNumber.end()) {
            throw TToolRefusal{"the competition has no pilot number " + std::to_string(number), 1};
        }
        std::error_code error;
        if (!fs::exists(file, error) || fs::is_directory(file, error)) {
            throw TToolRefusal{"no file " + file, 1};
        }
        given.push_back({pilot->second, Normal(file)});
    }
    const std::vector<tracks::TrackMatch> matches =
        tracks::MatchTracks(identities, TrackFiles(options.paths), given,
                            [](const std::string& file) { return tracks::ReadIgcPilot(file); });

    // Two files for one pilot: nothing is checked until the organiser says
    // which one counts.
    std::map<int, std::vector<std::string>> twice;
    for (const tracks::TrackMatch& m : matches) {
        if (m.by == tracks::MatchedBy::SamePilot) twice[m.candidates.front()].push_back(m.file);
    }
    if (!twice.empty()) {
        std::string text;
        for (const auto& [pilot, files] : twice) {
            const TTrackPilot& p = task.pilots[pilot];
            text += (text.empty() ? "" : "; ") + std::string("pilot ") + std::to_string(p.number) +
                    " (" + PilotName(p) + ") has " + std::to_string(files.size()) + " tracks: ";
            for (size_t i = 0; i < files.size(); ++i) text += (i ? ", " : "") + files[i];
        }
        throw TToolRefusal{text + ". Give the one that counts with --pilot NUMBER=IGCFILE and " +
                               "leave the others out; nothing was written",
                           1};
    }

    std::vector<const tracks::TrackMatch*> matched;
    std::vector<std::pair<std::string, std::string>> leftOut;  // file, why (naming it)
    TRun run;
    for (const tracks::TrackMatch& m : matches) {
        if (m.pilot < 0) {
            leftOut.emplace_back(m.file, LeftOutReason(m, task.pilots));
        } else {
            matched.push_back(&m);
            run.files.push_back(m.file);
        }
    }
    if (matched.empty()) {
        throw TToolRefusal{"no tracklog fits a pilot of the competition: nothing was written", 1};
    }

    tracks::FlightCheckSettings settings;
    settings.tolerance = task.tolerance;
    const course::Course& course = task.task.course;
    const tracks::FlightChecker checker(course, task.day, settings);
    run.checker = &checker;

    // Ctrl-C from here on cancels the run (the display passes it to the
    // job); nothing is written until every track is checked.
    TInterruptScope interrupt;
    TTerminalProgress display(stderr);
    DString message("");
    const bool checked =
        !interrupt.Interrupted() &&
        RunSlowProcess(CheckJob, &run, message, "Checking tracklogs", kCaption, true, display);
    if (!checked || interrupt.Interrupted()) {
        throw TToolRefusal{
            message.IsEmpty() || interrupt.Interrupted() ? kCancelled : message.Text(), 1};
    }

    std::vector<TLine> lines;
    for (size_t i = 0; i < matched.size(); ++i) {
        const tracks::TrackOutcome& outcome = run.outcomes[i];
        if (!outcome.flight || !outcome.flight->problem.empty()) {
            leftOut.emplace_back(
                matched[i]->file,
                outcome.flight ? matched[i]->file + ": " + outcome.flight->problem : outcome.error);
            continue;
        }
        lines.push_back(
            {&task.pilots[matched[i]->pilot], matched[i]->file, matched[i]->by, *outcome.flight});
    }
    std::sort(lines.begin(), lines.end(),
              [](const TLine& a, const TLine& b) { return a.pilot->number < b.pilot->number; });
    std::vector<std::optional<tracks::LeadingSummary>> summaries;
    for (const TLine& line : lines) summaries.push_back(line.flight.leading);
    const std::optional<double> deadline =
        course.deadline ? std::optional<double>(*course.deadline) : std::nullopt;
    const std::vector<double> coefficients =
        tracks::LeadingCoefficients(summaries, checker.SectionLength(), deadline);
    std::vector<TTrackResult> results;
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].leading = coefficients[i];
        results.push_back({lines[i].pilot->key, lines[i].flight, coefficients[i]});
    }

    const bool hasStart = course::IndexOfRole(course, course::Role::StartOfSpeedSection) >= 0;
    if (results.empty()) {
        for (const auto& [file, why] : leftOut) std::fprintf(stderr, "  %s\n", why.c_str());
        throw TToolRefusal{"no tracklog could be checked: nothing was written", 1};
    }
    WriteTrackResults(*db, task, checker.Route(), results);

    if (options.json) {
        json out = {{"file", options.file}, {"task", task.task.key}, {"written", results.size()}};
        out["pilots"] = json::array();
        for (const TLine& line : lines) out["pilots"].push_back(JsonLine(line, hasStart));
        out["leftOut"] = json::array();
        for (const auto& [file, why] : leftOut) {
            out["leftOut"].push_back({{"file", file}, {"reason", why}});
        }
        std::printf("%s\n", out.dump(2, ' ', false, json::error_handler_t::replace).c_str());
        return 0;
    }
    PrintTable(task, lines, hasStart);
    if (!leftOut.empty()) {
        std::printf("Left out:\n");
        for (const auto& [file, why] : leftOut) std::printf("  %s\n", why.c_str());
    }
    std::printf("Wrote %zu results into %s; score the task with: ventalo score %s %d\n",
                results.size(), options.file.c_str(), options.file.c_str(), task.task.key);
    return 0;
}

}  // namespace

int RunTracks(const TArgs& args) { return RunRefusing("tracks", Run, args); }
