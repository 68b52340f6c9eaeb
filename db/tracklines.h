// Each checked flight's line, kept in the competition file for the task's
// map: table tblTrackLine, one row per task and pilot, the line thinned to
// what a map of the course shows (tracks/trackline.h).
//
// The table is added by `ventalo upgrade` (and is in every new file); a
// file without it keeps working, its maps only draw no tracks. The stored
// text is read as outside input: a row that does not read as a line is
// left off the map.
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/course.h"
#include "db/backend.h"

bool HasTrackLineTable(TConnectionBackend& db);
// Adds the table when the file has none; true when it did.
bool AddTrackLineTable(TConnectionBackend& db);

// Replaces the line of pilot `pilot` in task `task` (an empty line removes
// it). Runs in the caller's transaction.
// REQUIRES: HasTrackLineTable(db).
void WriteTrackLine(TConnectionBackend& db, int64_t task, int64_t pilot,
                    const std::vector<course::LatLon>& line);

struct TStoredTrackLine {
    int64_t pilot = 0;  // pilPk
    int number = 0;     // pilNumber; 0 when the pilot has none
    std::string name;   // "First Last"
    std::vector<course::LatLon> line;
};

// The lines of task `task` of the pilots the file still holds, by pilot
// number; none when the file has no table.
std::vector<TStoredTrackLine> ReadTrackLines(TConnectionBackend& db, int64_t task);

// A line as the table keeps it: points in 1/100,000 of a degree, the first
// as "LAT,LON", each next one as the difference from the one before,
// separated by spaces.
std::string TrackLineText(const std::vector<course::LatLon>& line);
// The line of such a text; nothing when it is not one (a bad number, a
// point off the Earth).
std::optional<std::vector<course::LatLon>> ParseTrackLineText(std::string_view text);
