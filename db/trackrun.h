// One run of a task's tracklogs, between the files and the result rows:
// the files a run takes, which pilot each fits, and the checked flights
// put in pilot order with their leading coefficients. The command line
// (`ventalo tracks`) and the desktop program run the same steps.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/dstring.h"
#include "db/trackresults.h"
#include "jobs/monitor.h"
#include "tracks/batch.h"
#include "tracks/matching.h"

// The files the paths name: a file as it is, the IGC files of a folder in
// the order of their names (regular files only); sorted, each once. Throws
// Exception naming a path that is neither a regular file nor a folder, or
// a folder that cannot be read.
std::vector<std::string> TrackFiles(const std::vector<std::string>& paths);

// "First Last" (either alone when the other is empty).
std::string TrackPilotName(const TTrackPilot& pilot);

// Matches files (and the files the organiser gave to pilots, by index into
// task.pilots) to the task's pilots, reading a file's header only when its
// name does not settle it.
std::vector<tracks::TrackMatch> MatchTaskTracks(const TTrackTask& task,
                                                const std::vector<std::string>& files,
                                                const std::vector<tracks::GivenTrack>& given);

// Why a file fits no pilot, for people to read, starting with the file.
std::string LeftOutReason(const tracks::TrackMatch& match, const std::vector<TTrackPilot>& pilots);

// The pilots that two or more files fit, with the files ("pilot 7 (Ann Lee)
// has 2 tracks: a.igc, b.igc"); "" when none does. Nothing is checked
// until the organiser says which file counts.
std::string TwoTracksProblem(const std::vector<tracks::TrackMatch>& matches,
                             const std::vector<TTrackPilot>& pilots);

// The tracklogs that would count for two or more pilots: one file under
// two names (or given to two pilots), or two files of the same bytes
// ("a.igc and b.igc are one tracklog, fitting pilots 7 (Ann Lee) and 8 (Bo
// Ek)"); "" when none. One flight is one pilot's: nothing is checked until
// the organiser says whose it is.
std::string SharedTrackProblem(const std::vector<tracks::TrackMatch>& matches,
                               const std::vector<TTrackPilot>& pilots);

// What a slow job checks (every file on every core) and what it found:
// outcomes[i] for files[i].
struct TTrackCheckRun {
    const tracks::FlightChecker* checker = nullptr;
    std::vector<std::string> files;
    std::vector<tracks::TrackOutcome> outcomes;
};

// The job (jobs/slow_process.h) that checks a TTrackCheckRun; false with
// an empty message when cancelled.
bool CheckTracksJob(void* request, DString& message, TMonitorProc* monitor);

// One pilot's checked flight.
struct TCheckedLine {
    const TTrackPilot* pilot = nullptr;
    std::string file;
    tracks::MatchedBy by = tracks::MatchedBy::Nothing;
    tracks::FlightResult flight;
    double leading = -1;  // -1: none
};

struct TCheckedRun {
    std::vector<TCheckedLine> lines;  // by pilot number
    // Files left out, each with why (the reason names the file).
    std::vector<std::pair<std::string, std::string>> leftOut;
    // What WriteTrackResults writes, in the order of lines.
    std::vector<TTrackResult> results;
};

// The run's flights from the outcomes of the matched files (outcomes[i]
// belongs to matched[i]): a file that could not be read or checked is left
// out, the others are put in pilot order and get their leading
// coefficients, which compare the pilots of the run (a pilot who never left
// take-off gets none).
TCheckedRun CollectCheckedRun(const TTrackTask& task, const tracks::FlightChecker& checker,
                              const std::vector<const tracks::TrackMatch*>& matched,
                              const std::vector<tracks::TrackOutcome>& outcomes);

// What is wrong with a flight that counts, and what was left out of its
// track, for people to read ("" when nothing); has_start says the course
// has a start of speed section.
std::string FlightProblem(const tracks::FlightResult& flight, bool has_start);
// Local seconds as "HH:MM:SS", and a duration as "H:MM:SS".
std::string TrackClock(double local_seconds);
std::string TrackDuration(double seconds);
