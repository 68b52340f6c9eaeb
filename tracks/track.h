// A pilot's tracklog as the flight check reads it: the fixes of one flight
// and the few header values that name the pilot.
//
// Positions are kept as the whole number of 1/100,000 arc minutes that IGC
// files write (three decimals of a minute, and two more from the LAD and LOD
// extensions), so a fix holds the file's position exactly in a few bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tracks {

// Arc minutes are stored in units of 1/100,000.
inline constexpr double kUnitsPerDegree = 6'000'000.0;

struct Fix {
    // Seconds since 00:00 UTC of the track's date; a flight that passes
    // midnight UTC goes on counting past 86,400.
    int32_t time = 0;
    int32_t latitude = 0;          // 1/100,000 arc minute, north positive
    int32_t longitude = 0;         // 1/100,000 arc minute, east positive
    int32_t pressureAltitude = 0;  // m
    int32_t gnssAltitude = 0;      // m
    // False for a fix the receiver marked as without a 3D position ("V"): it
    // keeps its place in time but no position check uses it.
    bool valid = true;

    double LatitudeDegrees() const { return latitude / kUnitsPerDegree; }
    double LongitudeDegrees() const { return longitude / kUnitsPerDegree; }
};

struct Track {
    std::string pilot;          // as the file writes it; may be empty
    std::string glider;         // glider type; may be empty
    std::string competitionId;  // the glider's competition number; may be empty
    // UTC date of the first fix, when the file says it.
    std::optional<std::chrono::year_month_day> date;
    std::vector<Fix> fixes;  // in time order, no two at the same second
    // The file ended inside a fix (a download or copy cut short), which
    // was left out.
    bool lastFixCutOff = false;
};

// A tracklog that cannot be read. what() names the file and, where there is
// one, the line: "FILE, line N: what is wrong".
class TrackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tracks
