// Checking the tracklogs of a task, several at once.
//
// Each file is read and checked whole by one thread, so at most one track
// per thread is held at a time; the threads share the task's checker (its
// tables of remaining distances).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/monitor.h"
#include "tracks/flightcheck.h"

namespace tracks {

struct TrackOutcome {
    // The checked flight, when the file could be read and checked.
    std::optional<FlightResult> flight;
    // Otherwise what was wrong with it, naming the file (and the line).
    std::string error;
};

// Reads and checks every file on `threads` threads (the calling one among
// them) and puts each file's outcome at its index in `outcomes`. Every file
// done is a step of `monitor` (which may be null; it is started with the
// files' count). When the monitor is asked to cancel, the files not yet
// begun are left without an outcome and false is returned. The flights'
// lines are kept in a spool of the run (linespool.h) when one can be made.
bool CheckTracks(const FlightChecker& checker, const std::vector<std::string>& files, int threads,
                 TMonitorProc* monitor, std::vector<TrackOutcome>& outcomes);

}  // namespace tracks
