// What Task → Results… computes, without a window: a result row as the
// cells a person edits, and the entry (db/resultentry.h) that the edited
// cells make: only what changed, so that the checks `ventalo result` runs
// see the same entry a command would give.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <string>

#include "db/resultentry.h"

struct TResultCells {
    std::string status;
    std::string distance;  // km, three decimals
    std::string start;     // HH:MM:SS, the task day's local time; "" for none
    std::string es;
    std::string penalty;  // points; "" for none
    std::string comment;

    bool operator==(const TResultCells&) const = default;
};

TResultCells CellsOfResult(const TEntryRow& row);

// Sets entry from the cells typed over the cells shown. Returns "" when
// done, else what cannot be read ("the start \"9:00\" is not a time of day
// (HH:MM:SS)"). The entry is empty when nothing changed.
std::string EntryOfCells(const TResultCells& shown, const TResultCells& typed, TResultEntry& entry);

// True when the entry changes nothing.
bool IsEmptyEntry(const TResultEntry& entry);
