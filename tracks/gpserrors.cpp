#include "tracks/gpserrors.h"

#include <cmath>
#include <numbers>

namespace tracks {
namespace {

constexpr double kEarthRadius = 6'371'008.8;  // m, the mean radius
constexpr double kRadiansPerUnit = std::numbers::pi / 180 / kUnitsPerDegree;

// The distance between two fixes on a sphere, flat over the short way
// between them: good to a fraction of a percent for the few kilometres a
// flight moves between fixes, and far beyond any error it has to tell.
double Distance(const Fix& a, const Fix& b) {
    const double north = (static_cast<double>(b.latitude) - a.latitude) * kRadiansPerUnit;
    // In double: across the antimeridian the difference leaves int32's range.
    double east = static_cast<double>(b.longitude) - a.longitude;
    // Across the antimeridian the short way is the other way round.
    if (std::abs(east) > 180 * kUnitsPerDegree) east -= std::copysign(360 * kUnitsPerDegree, east);
    east *= kRadiansPerUnit * std::cos((a.latitude + b.latitude) / 2.0 * kRadiansPerUnit);
    return kEarthRadius * std::hypot(north, east);
}

// Whether a glider can have flown from one fix to a later one.
bool Reachable(const Fix& from, const Fix& to) {
    return Distance(from, to) <= kFastestGroundSpeed * (to.time - from.time) + kPositionNoise;
}

}  // namespace

std::vector<size_t> GpsErrors(const Track& track) {
    const std::vector<Fix>& fixes = track.fixes;
    const size_t count = fixes.size();
    const auto next = [&](size_t i) {
        while (i < count && !fixes[i].valid) ++i;
        return i;
    };
    std::vector<bool> error(count, false);
    const auto mark = [&](size_t from, size_t to) {  // the fixes from `from` to before `to`
        for (size_t k = next(from); k < to; k = next(k + 1)) error[k] = true;
    };
    size_t first = next(0);  // where the stretch of the last fix that counts begins
    size_t kept = first;     // the last fix that counts
    bool opening = true;     // that stretch opens the track
    for (size_t i = next(first + 1); i < count; i = next(i + 1)) {
        if (Reachable(fixes[kept], fixes[i])) {
            kept = i;
            continue;
        }
        // A jump: the fixes away are errors when the track comes back to
        // where it was, or ends, within kLongestError.
        size_t back = next(i + 1);
        while (back < count && fixes[back].time - fixes[i].time <= kLongestError &&
               !Reachable(fixes[kept], fixes[back])) {
            back = next(back + 1);
        }
        if (back >= count || fixes[back].time - fixes[i].time <= kLongestError) {
            mark(i, back);
            if (back >= count) break;
            kept = i = back;
            continue;
        }
        // The track stays where it jumped to: the fixes before the jump
        // are the errors when they open the track and are few.
        if (opening && fixes[kept].time - fixes[first].time <= kLongestError) mark(first, kept + 1);
        opening = false;
        first = kept = i;
    }
    std::vector<size_t> errors;
    for (size_t i = 0; i < count; ++i) {
        if (error[i]) errors.push_back(i);
    }
    return errors;
}

}  // namespace tracks
