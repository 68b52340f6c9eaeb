// Which pilot flew which tracklog: files matched to the competition's
// pilots by the numbers in their names, else by the pilot named in them.
//
// A file given to a pilot by the organiser takes that pilot. Otherwise the
// digits of its name (a date such as 2024-07-01 or 20240701 left out) are
// compared with every pilot's number and CIVL ID, leading zeros aside: one
// pilot found is the match, unless the file's header names only other
// pilots (an instrument's own file name, say "…-01.igc", holds numbers of
// its own). Where the numbers fit several pilots, the header's name picks
// the one of them it names; where the name fits several (two pilots of one
// name), the number picks. Without a number that fits, the header's pilot
// name decides, accents (composed or not), case and the order of the words
// aside. A file that fits no pilot, or more than one, fits none; two files
// that fit the same pilot are both marked so, and neither counts, unless the
// organiser gave the pilot one of them: that one counts and the others are
// left out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tracks {

// A name as matching compares it: its words (letters and digits, accents
// taken off, in lower case) in alphabetical order, joined by one blank.
// Combining accents (a name typed decomposed, "e" then U+0301) are taken off
// as well, so both forms of a name fold alike. Bytes that are no UTF-8 are
// read as Latin-1.
std::string FoldName(std::string_view name);

struct PilotIdentity {
    int number = 0;  // 0: the pilot has none
    std::string name;
    std::string civlId;  // as the competition keeps it; its digits count
};

enum class MatchedBy {
    Given,      // the organiser said so
    Number,     // the pilot's number in the file name
    CivlId,     // the pilot's CIVL ID in the file name
    Name,       // the pilot's name in the file's header
    Nothing,    // no pilot fits
    Several,    // more than one pilot fits
    SamePilot,  // another file fits the same pilot
    OtherGiven  // fits a pilot the organiser gave another file
};

struct TrackMatch {
    std::string file;
    int pilot = -1;  // index into the pilots; -1 when left out
    MatchedBy by = MatchedBy::Nothing;
    std::vector<int> candidates;  // the pilots that fit, when several do
};

// A file the organiser gave to the pilot at index `pilot`.
struct GivenTrack {
    int pilot = 0;
    std::string file;
};

// Matches every file (and every given one) to a pilot, in the order of
// `files` with the given files not among them after. `headerPilot(file)`
// reads the pilot named in a file's header ("" when none or unreadable); it
// is called only for files whose name does not settle the match.
std::vector<TrackMatch> MatchTracks(
    const std::vector<PilotIdentity>& pilots, const std::vector<std::string>& files,
    const std::vector<GivenTrack>& given,
    const std::function<std::string(const std::string&)>& headerPilot);

}  // namespace tracks
