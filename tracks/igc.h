// Reading IGC flight recorder files.
//
// The reader takes what the flight check needs and nothing else: the fixes
// (B records, with the LAD and LOD position digits their I record declares),
// the date (HFDTE, as "HFDTEDDMMYY" or "HFDTEDATE:DDMMYY,NN") and the pilot,
// glider type and competition number of the H records. A, C, D, E, F, J, K,
// L and G records and records of letters it does not know are skipped; the
// security record is not checked.
//
// A damaged file (a truncated fix, a digit that is not one, a value out of
// range, fixes out of time order, binary data, a line of more than 4,096
// characters, no fix at all) throws TrackError naming the file and the line.
// A file cut off inside its last fix keeps the fixes before it and says so
// (Track::lastFixCutOff). Lines end in LF, CR LF or CR CR LF.
// A fix at the same second as the one before it is dropped; a time of day
// that falls back by 12 hours or more is read as the flight passing midnight
// UTC. Nothing in the file sizes a buffer or names a path: memory grows with
// the fixes read, a few bytes per fix, and the file is read once.
#pragma once

#include <filesystem>
#include <istream>
#include <string>

#include "tracks/track.h"

namespace tracks {

// Reads a whole IGC text from `in`. `name` is how messages name the file.
// Throws TrackError.
Track ReadIgc(std::istream& in, const std::string& name);

// Opens and reads the file at `path`; messages name it as `path` is written.
// Throws TrackError, also when the file is not a regular file (it is opened
// without waiting: base/inputfile.h) or cannot be read. The
// fixes go into the room of `spare`'s (a track read before and done with),
// so that a thread reading file after file keeps one block for them.
Track ReadIgcFile(const std::filesystem::path& path, Track spare = {});

// The pilot the header of the file at `path` names (HFPLT), read no further
// than the first fix, a line longer than the reader's or 1,000 lines; ""
// when it names none or cannot be read (not a regular file included).
std::string ReadIgcPilot(const std::filesystem::path& path);

}  // namespace tracks
