// A flight's line for the task's map: the track's positioned fixes thinned
// to what a map of the course can show, kept beside the checked result.
//
//   std::vector<course::LatLon> line =
//       ThinnedLine(track, LineTolerance(course));
//
// Thread rules: plain functions on values; safe from any thread.
#pragma once

#include <vector>

#include "course/course.h"
#include "tracks/track.h"

namespace tracks {

// How far, in metres, a thinned line may stray from the flight for a map
// of the course: 1/2000 of the larger of the course's east-west and
// north-south spans (cylinders whole), never below 5 m. The task's map is
// some 500 units wide, so that is a fraction of a unit on it.
double LineTolerance(const course::Course& course);

// The fixes with a position ("V" fixes left out), thinned so that every
// one of them lies within `metres` of the line; the first and the last are
// always kept. Empty when no fix has a position.
std::vector<course::LatLon> ThinnedLine(const Track& track, double metres);

}  // namespace tracks
