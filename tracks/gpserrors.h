// Fixes no glider can have flown: GPS errors, left out of a flight's check.
//
// A receiver now and then logs a position far from where it was (a
// reflection, a lost lock), for one fix or a few, and then carries on where
// it left off. One such fix inside the goal cylinder would put a pilot who
// landed kilometres short in goal. A fix is judged from the fixes around it:
// reaching it from the last fix that counts, or leaving it for the next,
// would take a ground speed above kFastestGroundSpeed.
//
// When the track jumps away and comes back within kLongestError, the fixes
// away are the errors. When it jumps and stays, the shorter side is: fixes
// at the very start or end of the track that last no longer than
// kLongestError (a receiver that logged before its first good position, or
// a last fix thrown off). A jump between two longer stretches (a gap in the
// log) is left as it is: nothing says which side is wrong.
//
// Thread rules: none; the function keeps no state.
#pragma once

#include <cstddef>
#include <vector>

#include "tracks/track.h"

namespace tracks {

// The fastest ground speed a flight may show, in m/s (300 km/h). A rigid
// hang glider, the fastest glider flown in the sport, is not flown beyond
// about 130 km/h through the air; a paraglider flies at half that; tasks
// are not flown in winds above about 60 km/h. So no flight goes above
// about 200 km/h over the ground; the rest is room for a steep dive and
// for the few metres a position wanders between fixes.
inline constexpr double kFastestGroundSpeed = 300 / 3.6;
// How far a good position wanders from fix to fix, in metres, beyond what
// the speed allows.
inline constexpr double kPositionNoise = 50;
// The longest stretch of fixes, in seconds, that counts as one error.
inline constexpr int kLongestError = 60;

// The indices of the fixes (with a position) that are GPS errors, in order.
std::vector<size_t> GpsErrors(const Track& track);

}  // namespace tracks
