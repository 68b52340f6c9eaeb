// Waypoint files: SeeYou .cup (comma-separated, a header line naming the
// columns, latitudes as DDMM.mmmN, longitudes as DDDMM.mmmE, elevations in
// m or ft) and GPX (<wpt lat="" lon=""> with <name>, <ele>, <desc>).
//
// A waypoint's name is the short code pilots' instruments show (the .cup
// "code" column when it has one, else "name"); its description the long
// name. Texts must be UTF-8; .cup lines end in LF, CR LF or CR; numbers are
// plain decimals (no exponent, no hexadecimal). A bad file is refused whole
// with a WaypointFileError naming the source, the line and what is wrong: a
// missing column, a number out of range, a duplicate name, a truncated file,
// a GPX file whose root is not <gpx>; and so is a file without a waypoint.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "course/course.h"

namespace course {

class WaypointFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 100,000 waypoints take about 15 MB as GPX and 8 MB as .cup.
inline constexpr size_t kMaxWaypointFileBytes = 32u << 20;

// The bytes of the waypoint file at path: a regular file, opened without
// waiting (base/inputfile.h), of at most kMaxWaypointFileBytes. Throws
// Exception naming the file.
std::string ReadWaypointFileText(const std::string& path);

std::vector<Turnpoint> ReadCup(const std::string& text, const std::string& source);
std::vector<Turnpoint> ReadGpx(const std::string& text, const std::string& source);

// ReadGpx for a text that starts like XML (after blanks), else ReadCup.
std::vector<Turnpoint> ReadWaypoints(const std::string& text, const std::string& source);

// True when the text is valid UTF-8.
bool IsUtf8(const std::string& text);

}  // namespace course
