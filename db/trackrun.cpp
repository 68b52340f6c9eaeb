#include "db/trackrun.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "base/exception.h"
#include "base/inputfile.h"
#include "tracks/igc.h"

namespace {

namespace fs = std::filesystem;

std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

bool IsIgcName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".igc";
}

}  // namespace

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
            if (error) throw Exception(("cannot read the folder " + path).c_str());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(status)) {
            files.push_back(Normal(path));
        } else if (fs::exists(status)) {
            // A FIFO or a device would be waited on or read without end.
            throw Exception((path + " is not a regular file or a folder").c_str());
        } else {
            throw Exception(("no file or folder " + path).c_str());
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::string TrackPilotName(const TTrackPilot& pilot) {
    return pilot.firstName + (pilot.firstName.empty() || pilot.lastName.empty() ? "" : " ") +
           pilot.lastName;
}

std::vector<tracks::TrackMatch> MatchTaskTracks(const TTrackTask& task,
                                                const std::vector<std::string>& files,
                                                const std::vector<tracks::GivenTrack>& given) {
    std::vector<tracks::PilotIdentity> identities;
    for (const TTrackPilot& p : task.pilots) {
        identities.push_back({p.number, TrackPilotName(p), p.civlId});
    }
    return tracks::MatchTracks(identities, files, given,
                               [](const std::string& file) { return tracks::ReadIgcPilot(file); });
}

std::string LeftOutReason(const tracks::TrackMatch& match, const std::vector<TTrackPilot>& pilots) {
    std::string numbers;
    for (size_t i = 0; i < match.candidates.size(); ++i) {
        numbers += (i == 0                             ? ""
                    : i + 1 == match.candidates.size() ? " and "
                                                       : ", ") +
                   std::to_string(pilots[match.candidates[i]].number);
    }
    if (match.by == tracks::MatchedBy::Several) return match.file + ": fits pilots " + numbers;
    if (match.by == tracks::MatchedBy::OtherGiven) {
        return match.file + ": fits pilot " + numbers + ", who was given another file";
    }
    return match.file + ": fits no pilot (by number, CIVL ID or the name in it)";
}

std::string TwoTracksProblem(const std::vector<tracks::TrackMatch>& matches,
                             const std::vector<TTrackPilot>& pilots) {
    std::map<int, std::vector<std::string>> twice;
    for (const tracks::TrackMatch& m : matches) {
        if (m.by == tracks::MatchedBy::SamePilot) twice[m.candidates.front()].push_back(m.file);
    }
    std::string text;
    for (const auto& [pilot, files] : twice) {
        const TTrackPilot& p = pilots[pilot];
        text += (text.empty() ? "" : "; ") + std::string("pilot ") + std::to_string(p.number) +
                " (" + TrackPilotName(p) + ") has " + std::to_string(files.size()) + " tracks: ";
        for (size_t i = 0; i < files.size(); ++i) text += (i ? ", " : "") + files[i];
    }
    return text;
}

namespace {

// Whether two regular files hold the same bytes (false when either cannot
// be read).
bool SameBytes(const std::string& a, const std::string& b) {
    std::string problem;
    const int first = OpenRegularFile(a, problem);
    const int second = first < 0 ? -1 : OpenRegularFile(b, problem);
    bool same = first >= 0 && second >= 0;
    std::vector<char> one(1 << 16), two(1 << 16);
    while (same) {
        const ssize_t got = ::read(first, one.data(), one.size());
        if (got <= 0) {
            same = got == 0 && ::read(second, two.data(), 1) == 0;
            break;
        }
        size_t have = 0;
        while (have < static_cast<size_t>(got)) {
            const ssize_t more = ::read(second, two.data() + have, static_cast<size_t>(got) - have);
            if (more <= 0) break;
            have += static_cast<size_t>(more);
        }
        same = have == static_cast<size_t>(got) &&
               std::equal(one.begin(), one.begin() + got, two.begin());
    }
    if (first >= 0) ::close(first);
    if (second >= 0) ::close(second);
    return same;
}

}  // namespace

std::string SharedTrackProblem(const std::vector<tracks::TrackMatch>& matches,
                               const std::vector<TTrackPilot>& pilots) {
    // The matched files by size: only files of one size can be one tracklog.
    std::map<uintmax_t, std::vector<const tracks::TrackMatch*>> bySize;
    for (const tracks::TrackMatch& m : matches) {
        std::error_code error;
        const uintmax_t size = fs::file_size(m.file, error);
        if (m.pilot >= 0 && !error) bySize[size].push_back(&m);
    }
    std::string text;
    for (const auto& [size, group] : bySize) {
        for (size_t i = 0; i < group.size(); ++i) {
            for (size_t j = i + 1; j < group.size(); ++j) {
                const tracks::TrackMatch& a = *group[i];
                const tracks::TrackMatch& b = *group[j];
                if (a.pilot == b.pilot) continue;
                std::error_code error;
                if (!fs::equivalent(a.file, b.file, error) && !SameBytes(a.file, b.file)) continue;
                text += (text.empty() ? "" : "; ") +
                        (a.file == b.file ? a.file + " is one tracklog"
                                          : a.file + " and " + b.file + " are one tracklog") +
                        ", fitting pilot " + std::to_string(pilots[a.pilot].number) + " (" +
                        TrackPilotName(pilots[a.pilot]) + ") and pilot " +
                        std::to_string(pilots[b.pilot].number) + " (" +
                        TrackPilotName(pilots[b.pilot]) + ")";
            }
        }
    }
    return text;
}

bool CheckTracksJob(void* request, DString& message, TMonitorProc* monitor) {
    TTrackCheckRun& run = *static_cast<TTrackCheckRun*>(request);
    if (monitor) monitor->SetDescription("Checking tracklogs");
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (!tracks::CheckTracks(*run.checker, run.files, cores, monitor, run.outcomes)) {
        message = "";
        return false;
    }
    return true;
}

TCheckedRun CollectCheckedRun(const TTrackTask& task, const tracks::FlightChecker& checker,
                              const std::vector<const tracks::TrackMatch*>& matched,
                              const std::vector<tracks::TrackOutcome>& outcomes) {
    TCheckedRun run;
    for (size_t i = 0; i < matched.size() && i < outcomes.size(); ++i) {
        const tracks::TrackOutcome& outcome = outcomes[i];
        if (!outcome.flight || !outcome.flight->problem.empty()) {
            run.leftOut.emplace_back(
                matched[i]->file,
                outcome.flight ? matched[i]->file + ": " + outcome.flight->problem : outcome.error);
            continue;
        }
        run.lines.push_back(
            {&task.pilots[matched[i]->pilot], matched[i]->file, matched[i]->by, *outcome.flight});
    }
    std::sort(run.lines.begin(), run.lines.end(), [](const TCheckedLine& a, const TCheckedLine& b) {
        return a.pilot->number < b.pilot->number;
    });
    std::vector<std::optional<tracks::LeadingSummary>> summaries;
    for (const TCheckedLine& line : run.lines) summaries.push_back(line.flight.leading);
    const course::Course& course = task.task.course;
    const std::optional<double> deadline =
        course.deadline ? std::optional<double>(*course.deadline) : std::nullopt;
    const std::vector<double> coefficients =
        tracks::LeadingCoefficients(summaries, checker.SectionLength(), deadline);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        // A pilot who never left take-off has none, as a pilot without a
        // track: he never flew the course, so has nothing to lead.
        TCheckedLine& line = run.lines[i];
        line.leading = line.flight.status == tracks::FlightStatus::DidNotFly ? -1 : coefficients[i];
        run.results.push_back({line.pilot->key, line.flight, line.leading});
    }
    return run;
}

std::string FlightProblem(const tracks::FlightResult& flight, bool has_start) {
    if (!flight.problem.empty()) return flight.problem;
    std::string problem;
    if (flight.status == tracks::FlightStatus::DidNotFly) {
        problem = "never left take-off";
    } else if (has_start && !flight.startTime) {
        problem = "no start in time";
    }
    if (!flight.note.empty()) problem += (problem.empty() ? "" : "; ") + flight.note;
    return problem;
}

std::string TrackClock(double local_seconds) {
    const long seconds = std::lround(local_seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string TrackDuration(double seconds) {
    const long whole = std::lround(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}
