/*
 * Turns a stored result row into the text cells the results table edits, and turns edited cells
 * back into an entry holding only the fields whose text changed. Cells are compared after trimming
 * spaces and tabs, so retyping a value with extra blanks changes nothing; the comment is compared
 * as typed. Parsing stops at the first unreadable cell and returns its message.
 */
#include "tools/host/resultedit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace {

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    // For "  9:00 " first is 2 and the last non-blank is 5, so the length is 4, giving "9:00".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Clock(TDateTime value) {
    // A zero time means none and shows as an empty cell; otherwise 34200 seconds of the day shows
    // as 09:30:00.
    if (value == 0) return "";
    int s = SecondsOfDay(value);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// A whole or decimal number, the whole text.
bool ReadNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "12.5km" fails; errno catches out-of-range values and
    // isfinite rejects inf and nan.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

TResultCells CellsOfResult(const TEntryRow& row) {
    TResultCells cells;
    cells.status = row.status;
    char distance[32];
    std::snprintf(distance, sizeof distance, "%.3f", row.distance);
    cells.distance = distance;
    cells.start = Clock(row.ssTime);
    cells.es = Clock(row.esTime);
    cells.penalty = PenaltyText(row);
    cells.comment = row.comment;
    return cells;
}

std::string EntryOfCells(const TResultCells& shown, const TResultCells& typed,
                         TResultEntry& entry) {
    TResultEntry out;
    if (Trimmed(typed.status) != Trimmed(shown.status)) out.status = Trimmed(typed.status);
    std::string distance = Trimmed(typed.distance);
    if (distance != Trimmed(shown.distance)) {
        double km = 0;
        if (!ReadNumber(distance, km))
            return "the distance \"" + distance + "\" is not a number of km";
        out.distance = km;
    }
    for (auto [typed_time, shown_time, what, target] :
         {std::tuple{&typed.start, &shown.start, "start", &out.start},
          std::tuple{&typed.es, &shown.es, "end of speed section time", &out.es}}) {
        std::string time = Trimmed(*typed_time);
        if (time == Trimmed(*shown_time)) continue;
        // An emptied time is refused rather than cleared; only the status clears a flight.
        if (time.empty()) {
            return std::string("the ") + what +
                   " cannot be left empty; give the status DNF or ABS to clear the flight";
        }
        std::optional<int> seconds = ParseTimeOfDay(time);
        if (!seconds) {
            return std::string("the ") + what + " \"" + time + "\" is not a time of day (HH:MM:SS)";
        }
        *target = *seconds;
    }
    std::string penalty = Trimmed(typed.penalty);
    if (penalty != Trimmed(shown.penalty)) {
        std::string problem;
        out.penalty = ParsePenalty(penalty, problem);
        if (!out.penalty) return problem;
    }
    if (typed.comment != shown.comment) out.comment = typed.comment;
    // entry is assigned only here, so on any error the caller's entry is left as it was.
    entry = out;
    return "";
}

bool IsEmptyEntry(const TResultEntry& entry) {
    return !entry.status && !entry.distance && !entry.start && !entry.es && !entry.penalty &&
           !entry.comment;
}
