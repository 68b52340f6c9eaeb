// A demo competition: the template file filled with made-up but plausible
// pilots, tasks and flight results.
//
// The same options always give the same file. The default is a paragliding
// competition of about 90 pilots from twelve nations over five tasks (race
// to goal, elapsed-time race, speed run, free distance, race with an
// end-of-speed-section close time), with every result status, three user
// attributes (Club, Team, Class), GAP parameters and a few penalties;
// benchmarks ask for larger ones. Scores are left empty: the tasks need
// computing.
#pragma once

#include <cstdint>
#include <string>

#include "base/dstring.h"
#include "db/newcompetition.h"

struct TDemoOptions {
    int pilots = 90;
    int tasks = 5;
    uint32_t seed = 20030712;
    // A folder for the flights' tracklogs; empty: none are flown. With one,
    // every pilot who flew (or stayed on take-off) in a task with a speed
    // section is simulated along the course and his tracklog written as
    // FOLDER/task-KEY/NUMBER.igc; his result row then holds what that
    // flight made: the values a check of the tracklog finds.
    std::string tracks;
};

struct TDemoSummary {
    int pilots = 0;
    int nations = 0;
    int tasks = 0;
    int results = 0;
};

// Copies the template to path (replacing a file there) and fills it, and
// writes the tracklogs when options.tracks names a folder (made when
// missing; files of the same names there are replaced). The
// file is written under a temporary name and renamed at the end, so a
// failure leaves whatever was at path untouched. Throws Exception.
TDemoSummary WriteDemoCompetition(const char* path, const TDemoOptions& options);
