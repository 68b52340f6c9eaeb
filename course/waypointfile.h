// Waypoint files: SeeYou .cup (comma-separated, a header line naming the
// columns, latitudes as DDMM.mmmN, longitudes as DDDMM.mmmE, elevations in
// m or ft) and GPX (<wpt lat="" lon=""> with <name>, <ele>, <desc>).
//
// A waypoint's name is the short code pilots' instruments show (the .cup
// "code" column when it has one, else "name"); its description the long
// name. Texts must be UTF-8. A bad file is refused whole with a
// WaypointFileError naming the source, the line and what is wrong: a missing
// column, a number out of range, a duplicate name, a truncated file.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "course/course.h"

namespace course {

class WaypointFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<Turnpoint> ReadCup(const std::string& text, const std::string& source);
std::vector<Turnpoint> ReadGpx(const std::string& text, const std::string& source);

// ReadGpx for a text that starts like XML (after blanks), else ReadCup.
std::vector<Turnpoint> ReadWaypoints(const std::string& text, const std::string& source);

// True when the text is valid UTF-8.
bool IsUtf8(const std::string& text);

}  // namespace course
