// A result entered by hand: for a pilot without a tracklog, after a
// protest, or to give a penalty.
//
// The entry says only what changes; everything else in the pilot's result
// row stays. ApplyResultEntry checks the entry against the task and the row
// (a pure function); EnterResult reads both from the competition file and
// writes the row back in one transaction.
//
// Times are the task day's local times. The file keeps them as date-times:
// whole days plus the time of day as a fraction, or the fraction alone in
// files that keep no date with them; an entry's times are stored the way
// the task's own times already are, so that the scoring compares like with
// like. resTime is the time from the start to the end of the speed section
// (as a fraction of a day), resSpeed the speed-section distance over it.
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ttemps.h"

class TConnectionBackend;

// A penalty as entered: whole points, or a percent of the task total
// (scoring/penalty.h); value 0 of either kind clears the pilot's penalty.
struct TPenaltyEntry {
    int type = 1;  // kPenaltyPoints or kPenaltyPercent
    double value = 0;
};

struct TResultEntry {
    std::optional<std::string> status;  // "ABS", "DNF", "LO" or "GOAL"
    std::optional<double> distance;     // km
    std::optional<int> start, es;       // seconds after midnight, the task day's local time
    std::optional<TPenaltyEntry> penalty;
    std::optional<std::string> comment;
};

// "50" (points, a whole number) or "20%" (percent of the task total, 0 to
// 100, decimals allowed); "" is no penalty (0 points). nullopt when the text
// is neither; problem then says why.
std::optional<TPenaltyEntry> ParsePenalty(const std::string& text, std::string& problem);
// The penalty of a row as the tool and the Results window show it: "50"
// or "20%", "" for none.
std::string PenaltyText(const struct TEntryRow& row);

// What the entry is checked against.
struct TEntryTask {
    std::string type;                     // tasTaskType
    double distance = 0;                  // km; 0 when not known
    double ssDistance = 0;                // km of the speed section; 0 when not known
    TDateTime ssOpen = 0, ssClose = 0;    // the start window; 0 when not set
    TDateTime esClose = 0, deadline = 0;  // 0 when not set
    // A race starts its pilots at the gates (seconds after midnight,
    // ascending; the first is the start's opening): a pilot's start counts
    // from the last gate at or before it. An elapsed-time task (or one
    // without gates) counts each pilot's own start.
    bool race = false;
    std::vector<int> gates;
    TDateTime day = 0;  // the whole days the task's times carry
};

// The result columns an entry writes.
struct TEntryRow {
    std::string status;
    double distance = 0, distanceReal = 0;  // resDistance, resDistanceReal (km)
    TDateTime ssTime = 0, esTime = 0, time = 0;
    double speed = 0;  // km/h
    bool reachedES = false;
    int penaltyPoints = 0;  // resPenaltyValueAbsolute
    double penaltyValue = 0;
    int penaltyType = 0;  // kPenaltyPoints, kPenaltyPercent or kPenaltyNone
    std::string comment;
};

inline constexpr int kMaxCommentLength = 90;  // characters

// Applies entry to row. Returns "" when done, else why the entry makes no
// sense (row is then unchanged).
std::string ApplyResultEntry(const TEntryTask& task, const TResultEntry& entry, TEntryRow& row);

// "HH:MM:SS" or "HH:MM" as seconds after midnight.
std::optional<int> ParseTimeOfDay(const std::string& text);
// The time of day of a stored date-time, to the nearest second.
int SecondsOfDay(TDateTime value);

// The whole days to store the task's times with: those of the first stored
// time that is not 0 (a result's start, then the task's own times, in the
// order given), else 0.
TDateTime TaskDay(const std::vector<TDateTime>& stored_times);

struct TEnteredResult {
    std::string taskName;
    std::string pilotName;
    TEntryRow row;
};

// Applies entry to the result of the pilot with number pilot_number in task
// task_key (adding the pilot's result row when the task has none) and marks
// the task as needing computing, in one transaction. Throws Exception with
// the reason when the task or the pilot is unknown or the entry makes no
// sense; nothing is written then.
TEnteredResult EnterResult(TConnectionBackend& db, int64_t task_key, int pilot_number,
                           const TResultEntry& entry);

// A pilot's result in a task as an entry sees it.
struct TTaskResult {
    int pilotNumber = 0;
    std::string pilotName;  // first and last name
    TEntryRow row;
};

// Every result row of the task with its pilot, by pilot number.
std::vector<TTaskResult> ReadTaskResults(TConnectionBackend& db, int64_t task_key);
