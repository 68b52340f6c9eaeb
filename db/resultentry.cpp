/*
 * Checks a hand-entered result against its task and the pilot's stored result row, then writes the
 * row back. ApplyResultEntry checks the status, passes distance and times of a pilot with status
 * LO or GOAL to ApplyFlight, then checks the penalty and the comment. All of this works on a copy
 * that replaces the row only when every check passes. Enter reads the task, the pilot and his
 * result row (creating it when missing), builds the TEntryTask with its gates and day, applies the
 * entry and writes the row and the task's tasNeedsComputing flag. EnterResult runs Enter in one
 * transaction.
 */
#include "db/resultentry.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/exception.h"
#include "base/textcheck.h"
#include "db/backend.h"
#include "db/coursestore.h"
#include "db/queryrows.h"
#include "db/resultrows.h"
#include "scoring/penalty.h"

namespace {

// Stored date-times count days, so a time of day is seconds / kSecondsPerDay: 12:00:00 is 43200 /
// 86400 = 0.5.
constexpr int kSecondsPerDay = 86400;
// Distances that differ by less than this are the same (km).
constexpr double kSameDistance = 0.0005;

// Formats seconds after midnight for messages: 44100 gives "12:15:00".
std::string ClockText(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// Three decimals for messages: 42.5 gives "42.500 km".
std::string Km(double km) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f km", km);
    return text;
}

// Only LO and GOAL carry a distance and times; ABS, DNF or any other status does not.
bool Flew(const std::string& status) { return status == "LO" || status == "GOAL"; }

// Free distance and distance along a heading have no speed section and no
// goal.
bool HasSpeedSection(const std::string& task_type) {
    return task_type != "FREE" && task_type != "HEADING";
}

// With day 45000 and 44100 seconds this gives 45000 + 44100 / 86400 ≈ 45000.5104; a task day of 0
// stores the fraction alone.
TDateTime Stored(const TEntryTask& task, int seconds) {
    return task.day + static_cast<double>(seconds) / kSecondsPerDay;
}

// The checks of a pilot who flew; sets his distance and times.
std::string ApplyFlight(const TEntryTask& task, const TResultEntry& entry, TEntryRow& row) {
    bool speed_section = HasSpeedSection(task.type);
    // Only entered times are refused here; when the entry gives no time, the row's stored times
    // stay untouched.
    if (!speed_section && (entry.start || entry.es)) {
        return "the task is a " + task.type +
               " task: it has no speed section, so no start or end-of-speed-section time";
    }
    if (entry.distance) {
        if (!std::isfinite(*entry.distance) || *entry.distance < 0) {
            return "the distance must be 0 km or more";
        }
        // A hand entry gives one distance, used for both resDistance and resDistanceReal.
        row.distance = row.distanceReal = *entry.distance;
    }
    // The goal checks use row.distance, which is the entered distance or, when none is entered,
    // the one already stored.
    if (row.status == "GOAL") {
        if (!speed_section) return "the task is a " + task.type + " task: it has no goal";
        if (task.distance > 0) {
            // Example: for a 42.5 km task, 42.5003 is within 0.0005 and is accepted and replaced
            // by 42.5; 42.501 is refused.
            if (entry.distance && std::fabs(*entry.distance - task.distance) > kSameDistance) {
                return "a pilot in goal flew the whole task, " + Km(task.distance) +
                       "; give no other distance";
            }
            row.distance = row.distanceReal = task.distance;
        } else if (row.distance <= 0) {
            return "the task has no distance: give the distance of a pilot in goal";
        }
    } else if (speed_section && task.distance > 0 && row.distance > task.distance + kSameDistance) {
        return Km(row.distance) + " is more than the task's distance, " + Km(task.distance);
    }
    // With no time entered, the row's times, time and speed stay as they are.
    if (!entry.start && !entry.es) return "";

    // A time not entered comes from the row, where 0 means unset. The window checks below test
    // only entered times, so stored ones are not judged again.
    std::optional<int> start = entry.start;
    if (!start && row.ssTime != 0) start = SecondsOfDay(row.ssTime);
    std::optional<int> es = entry.es;
    if (!es && row.esTime != 0) es = SecondsOfDay(row.esTime);
    // A stored ssOpen, ssClose, esClose or deadline of 0 is unset and skips its check.
    if (entry.start && task.ssOpen != 0 && *entry.start < SecondsOfDay(task.ssOpen)) {
        return "the start " + ClockText(*entry.start) + " is before the start opens (" +
               ClockText(SecondsOfDay(task.ssOpen)) + ")";
    }
    if (entry.start && task.ssClose != 0 && *entry.start > SecondsOfDay(task.ssClose)) {
        return "the start " + ClockText(*entry.start) + " is after the start closes (" +
               ClockText(SecondsOfDay(task.ssClose)) + ")";
    }
    // Example: with gates 12:00, 12:15 and 12:30, an entered start of 12:20 becomes 12:15 (44100
    // s), and a start of 12:30:00 counts from 12:30. In a task that is not a race, or has no
    // gates, the entered start stays.
    if (entry.start && task.race && !task.gates.empty()) {
        if (*entry.start < task.gates.front()) {
            return "the start " + ClockText(*entry.start) + " is before the first gate (" +
                   ClockText(task.gates.front()) + ")";
        }
        // The gate the pilot took: the last one at or before his start.
        for (int gate : task.gates) {
            if (gate <= *entry.start) start = gate;
        }
    }
    // An end needs a start, entered or stored: a row with ssTime 0 and only an entered end is
    // refused.
    if (es && !start) return "an end-of-speed-section time needs the start time";
    if (entry.es && task.esClose != 0 && *entry.es > SecondsOfDay(task.esClose)) {
        return "the end of the speed section (" + ClockText(*entry.es) + ") is after it closes (" +
               ClockText(SecondsOfDay(task.esClose)) + ")";
    }
    if (entry.es && task.deadline != 0 && *entry.es > SecondsOfDay(task.deadline)) {
        return "the end of the speed section (" + ClockText(*entry.es) +
               ") is after the task's deadline (" + ClockText(SecondsOfDay(task.deadline)) + ")";
    }
    // This also catches an end kept from the row that a later entered start would overtake.
    if (es && *es <= *start) {
        return "the end of the speed section (" + ClockText(*es) + ") is not after the start (" +
               ClockText(*start) + ")";
    }
    // A start without an end stores esTime 0, reachedES false, and time and speed 0.
    row.ssTime = start ? Stored(task, *start) : 0;
    row.esTime = es ? Stored(task, *es) : 0;
    row.reachedES = es.has_value();
    // Example: start 44100 (12:15) and end 49500 (13:45) give 5400 s, time 5400 / 86400 = 0.0625,
    // and over a 60 km speed section 60 / 1.5 h = 40 km/h. An unknown ssDistance leaves the speed
    // 0.
    int seconds = es ? *es - *start : 0;
    row.time = static_cast<double>(seconds) / kSecondsPerDay;
    row.speed = seconds > 0 && task.ssDistance > 0 ? task.ssDistance / (seconds / 3600.0) : 0;
    return "";
}

}  // namespace

std::string ApplyResultEntry(const TEntryTask& task, const TResultEntry& entry, TEntryRow& row) {
    // Any refusal below, even after the status or flight has been applied to next, leaves row as
    // it was, because row is assigned only at the end.
    TEntryRow next = row;
    if (entry.status) {
        const std::string& status = *entry.status;
        // Statuses match exactly, so "lo" is refused.
        if (status != "ABS" && status != "DNF" && status != "LO" && status != "GOAL") {
            return "unknown status \"" + status + "\" (ABS, DNF, LO or GOAL)";
        }
        next.status = status;
    }
    // Flew looks at next.status, the entered status or else the stored one, so an entry with only
    // a distance is accepted for a pilot already LO or GOAL. For a pilot who did not fly, flight
    // fields are cleared only when the entry names the status.
    bool gives_flight = entry.distance || entry.start || entry.es;
    if (Flew(next.status)) {
        std::string problem = ApplyFlight(task, entry, next);
        if (!problem.empty()) return problem;
    } else if (gives_flight) {
        // An empty stored status shows as "" in the message.
        return "a pilot with status " + (next.status.empty() ? "\"\"" : next.status) +
               " did not fly: a distance or times need the status LO or GOAL";
    } else if (entry.status) {
        // A pilot who did not fly keeps no flight from an earlier entry.
        next.distance = next.distanceReal = 0;
        next.ssTime = next.esTime = next.time = 0;
        next.speed = 0;
        next.reachedES = false;
    }
    if (entry.penalty) {
        const TPenaltyEntry& penalty = *entry.penalty;
        bool percent = penalty.type == kPenaltyPercent;
        // A value that ParsePenalty lets through with a minus sign, such as -5, is refused here.
        if (!std::isfinite(penalty.value) || penalty.value < 0 ||
            (percent && penalty.value > 100)) {
            return percent ? "a penalty is 0 % to 100 % of the task score"
                           : "a penalty is 0 points or more";
        }
        if (!percent && penalty.value != std::floor(penalty.value)) {
            return "a penalty in points is a whole number";
        }
        // A value of 0 of either kind clears the penalty to kPenaltyNone instead of storing a zero
        // penalty.
        if (penalty.value == 0) {
            next.penaltyType = kPenaltyNone;
            next.penaltyValue = 0;
            next.penaltyPoints = 0;
        } else {
            next.penaltyType = penalty.type;
            next.penaltyValue = penalty.value;
            // The points of a percent are known once the task is scored.
            next.penaltyPoints = percent ? 0 : PenaltyPointsOf(penalty.value);
        }
    }
    if (entry.comment) {
        // A comment over kMaxCommentLength (90) characters refuses the whole entry, including the
        // status and penalty already applied to next.
        if (CharacterCount(*entry.comment) > kMaxCommentLength) {
            return "the comment is longer than " + std::to_string(kMaxCommentLength) +
                   " characters";
        }
        if (HoldsControlCharacter(*entry.comment)) {
            return "the comment holds a line break or another control character";
        }
        next.comment = *entry.comment;
    }
    row = next;
    return "";
}

std::optional<TPenaltyEntry> ParsePenalty(const std::string& text, std::string& problem) {
    std::string number = text;
    TPenaltyEntry penalty;
    // A trailing '%' marks a percent, and spaces before it are dropped, so "20 %" reads as 20
    // percent; spaces elsewhere fail the digit check below.
    if (!number.empty() && number.back() == '%') {
        number.pop_back();
        while (!number.empty() && number.back() == ' ') number.pop_back();
        penalty.type = kPenaltyPercent;
    }
    // Empty text gives the default entry with value 0. A lone "%" leaves an empty number of
    // percent type and fails below.
    if (number.empty() && penalty.type == kPenaltyPoints) return penalty;
    // end must reach the end of the text: "1.2.3" passes the digit check, but strtod stops at the
    // second dot.
    char* end = nullptr;
    errno = 0;
    double value = number.empty() ? 0 : std::strtod(number.c_str(), &end);
    // A sign is read, so that the entry can say a penalty is 0 or more.
    bool digits_only = number.find_first_not_of("0123456789.", number.rfind('-', 0) == 0 ? 1 : 0) ==
                       std::string::npos;
    // More points than any task gives are a typing slip.
    if (number.empty() || !digits_only || errno != 0 || end != number.c_str() + number.size() ||
        !std::isfinite(value) || value > 100000) {
        problem = "the penalty \"" + text + "\" is not a number of points (50) or a percent (20%)";
        return std::nullopt;
    }
    if (penalty.type == kPenaltyPercent && value > 100) {
        problem = "the penalty \"" + text + "\" is more than 100 % of the task score";
        return std::nullopt;
    }
    // Example: "12.5" is refused as points, while "12.5%" is accepted.
    if (penalty.type == kPenaltyPoints && value != std::floor(value)) {
        problem = "the penalty \"" + text + "\" is not a whole number of points";
        return std::nullopt;
    }
    penalty.value = value;
    return penalty;
}

// A percent shows its entered value. Points show the stored points, and a penalty of 0 or
// kPenaltyNone shows as empty.
std::string PenaltyText(const TEntryRow& row) {
    if (row.penaltyType == kPenaltyPercent) return PercentText(row.penaltyValue);
    return row.penaltyPoints == 0 ? "" : std::to_string(row.penaltyPoints);
}

// Each part is exactly two digits, with two or three parts joined by ':'. "09:05" gives 32700 and
// "09:05:30" gives 32730; "9:05", "123:00", "12:", "12" and "12:00:00:00" are refused.
std::optional<int> ParseTimeOfDay(const std::string& text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    while (count < 3) {
        size_t digits = 0;
        int value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits != 2) return std::nullopt;
        parts[count++] = value;
        if (i == text.size()) break;
        if (text[i] != ':') return std::nullopt;
        ++i;
    }
    if (i != text.size() || count < 2) return std::nullopt;
    // "24:00" and "12:60" are refused.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

int SecondsOfDay(TDateTime value) {
    // A NaN or infinite value reads as midnight.
    if (!std::isfinite(value)) return 0;
    // Only the fraction of the day counts, so a value with or without a date gives the same time;
    // floor also turns a negative value's fraction positive.
    long long seconds = std::llround((value - std::floor(value)) * kSecondsPerDay);
    // A fraction that rounds to a full day, such as 0.999999 (86399.9 s), is held at 86399 instead
    // of wrapping to 0.
    return static_cast<int>(seconds >= kSecondsPerDay ? kSecondsPerDay - 1 : seconds);
}

TDateTime TaskDay(const std::vector<TDateTime>& stored_times) {
    for (TDateTime time : stored_times) {
        // NaN and infinite values are skipped like 0; 45123.75 gives 45123.
        if (time != 0 && std::isfinite(time)) return std::floor(time);
    }
    return 0;
}

namespace {

// Builders of bound parameters for the queries below.
TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }

// The result columns an entry writes, in this order from `first` on.
constexpr const char* kEntryColumns =
    "resStatus, resDistance, resDistanceReal, resSSTime, resESTime, resTime, resSpeed, "
    "resReachedES, resPenaltyValueAbsolute, resPenaltyValue, resPenaltyType, resComment";

// The gates of a task as tasStartGates keeps them ("HH:MM:SS HH:MM:SS ..."),
// ascending; empty when the text holds none or a word that is no time.
std::vector<int> GatesOfText(const std::string& text) {
    std::vector<int> gates;
    size_t at = 0;
    // Words are split on single spaces, and empty words from doubled spaces are skipped. One bad
    // or non-ascending word empties the whole list, so the caller keeps its default gate: "12:00
    // 12:15" gives {43200, 44100}, and "12:15 12:00" gives {}.
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) {
            std::optional<int> gate = ParseTimeOfDay(text.substr(at, end - at));
            if (!gate || (!gates.empty() && *gate <= gates.back())) return {};
            gates.push_back(*gate);
        }
        at = end + 1;
    }
    return gates;
}

// Reads the twelve kEntryColumns starting at column first: Enter passes 1 (after resPk),
// ReadTaskResults passes 3 (after number and names). NULL integers read as 0 through value_or.
TEntryRow EntryRowOf(const TQueryRows& result, int r, int first) {
    TEntryRow row;
    row.status = result.Text(r, first);
    row.distance = result.Real(r, first + 1);
    row.distanceReal = result.Real(r, first + 2);
    row.ssTime = result.Real(r, first + 3);
    row.esTime = result.Real(r, first + 4);
    row.time = result.Real(r, first + 5);
    row.speed = result.Real(r, first + 6);
    row.reachedES = result.Integer(r, first + 7).value_or(0) != 0;
    row.penaltyPoints = static_cast<int>(result.Integer(r, first + 8).value_or(0));
    row.penaltyValue = result.Real(r, first + 9);
    row.penaltyType = static_cast<int>(result.Integer(r, first + 10).value_or(0));
    row.comment = result.Text(r, first + 11);
    return row;
}

TEnteredResult Enter(TConnectionBackend& db, int64_t task_key, int pilot_number,
                     const TResultEntry& entry) {
    TQueryRows task_row(
        db,
        "SELECT tasName, tasTaskType, tasDistance, tasSSDistance, tasSSOpen, "
        "tasSSClose, tasESClose, tasDate, tasStartType FROM tblTask WHERE tasPk = ?",
        {I(task_key)});
    if (task_row.Count() == 0) {
        throw Exception(
            ("Task " + std::to_string(task_key) + " is not in the competition file").c_str());
    }
    TQueryRows pilots(db,
                      "SELECT pilPk, pilFirstName, pilLastName FROM tblPilot WHERE pilNumber = ?",
                      {I(pilot_number)});
    // The number must name exactly one pilot; with duplicates the entry stops instead of picking
    // one.
    if (pilots.Count() != 1) {
        std::string number = std::to_string(pilot_number);
        throw Exception((pilots.Count() == 0
                             ? "No pilot has the number " + number
                             : std::to_string(pilots.Count()) + " pilots have the number " +
                                   number + "; give one of them another number first")
                            .c_str());
    }
    int64_t pilot_key = pilots.Integer(0, 0).value_or(0);
    TEnteredResult entered;
    entered.taskName = task_row.Text(0, 0);
    entered.pilotName = pilots.Text(0, 1) + " " + pilots.Text(0, 2);

    // ORDER BY resPk LIMIT 1 takes the lowest-keyed row when the pilot has several in the task,
    // and the UPDATE below writes only that row, by its resPk.
    const std::string read_result = std::string("SELECT resPk, ") + kEntryColumns +
                                    " FROM tblResult WHERE tasPk = ? AND pilPk = ? ORDER BY "
                                    "resPk LIMIT 1";
    TQueryRows result(db, read_result, {I(task_key), I(pilot_key)});
    // A missing row is inserted with fresh values and read back, so the entry then applies to
    // status NYP and zeros.
    if (result.Count() == 0) {
        CreateResult(db, pilot_key, task_key);
        result = TQueryRows(db, read_result, {I(task_key), I(pilot_key)});
    }
    TEntryRow& row = entered.row;
    row = EntryRowOf(result, 0, 1);

    TEntryTask task;
    task.type = task_row.Text(0, 1);
    task.distance = task_row.Real(0, 2);
    task.ssDistance = task_row.Real(0, 3);
    task.ssOpen = task_row.Real(0, 4);
    task.ssClose = task_row.Real(0, 5);
    task.esClose = task_row.Real(0, 6);
    std::string start_type = task_row.Text(0, 8);
    // A race unless the start type is ELAPSED or SPEEDRUN or the task type is SPEEDRUN.
    task.race = start_type != "ELAPSED" && start_type != "SPEEDRUN" && task.type != "SPEEDRUN";
    // The start's opening is the single default gate; a tasStartGates text that parses replaces
    // it, and one that does not leaves the default.
    if (task.ssOpen != 0) task.gates = {SecondsOfDay(task.ssOpen)};
    // tasStartGates and tasDeadline are read only when MissingCourseColumns reports nothing
    // missing; otherwise deadline stays 0 and its check is skipped.
    if (MissingCourseColumns(db).empty()) {
        TQueryRows course(db, "SELECT tasStartGates, tasDeadline FROM tblTask WHERE tasPk = ?",
                          {I(task_key)});
        std::vector<int> gates = GatesOfText(course.Text(0, 0));
        if (!gates.empty()) task.gates = gates;
        task.deadline = course.Real(0, 1);
    }
    // The results' own start times come first: the scoring compares them
    // with each other.
    TQueryRows started(db,
                       "SELECT resSSTime FROM tblResult WHERE tasPk = ? AND resSSTime <> 0 "
                       "ORDER BY resPk LIMIT 1",
                       {I(task_key)});
    // After a result's start, the order is esClose, ssOpen, ssClose, then tasDate.
    task.day = TaskDay({started.Count() > 0 ? started.Real(0, 0) : 0, task_row.Real(0, 6),
                        task.ssOpen, task.ssClose, task_row.Real(0, 7)});

    // row refers to entered.row, so the caller gets back the values as applied and written.
    std::string problem = ApplyResultEntry(task, entry, row);
    if (!problem.empty()) {
        throw Exception(("Pilot " + std::to_string(pilot_number) + " in task " +
                         std::to_string(task_key) + ": " + problem + ". Nothing was changed.")
                            .c_str());
    }
    db.Execute(
        "UPDATE tblResult SET resStatus = ?, resDistance = ?, resDistanceReal = ?, resSSTime = ?, "
        "resESTime = ?, resTime = ?, resSpeed = ?, resReachedES = ?, "
        "resPenaltyValueAbsolute = ?, resPenaltyValue = ?, resPenaltyType = ?, resComment = ? "
        "WHERE resPk = ?",
        {T(row.status), R(row.distance), R(row.distanceReal), R(row.ssTime), R(row.esTime),
         R(row.time), R(row.speed), I(row.reachedES ? 1 : 0), I(row.penaltyPoints),
         R(row.penaltyValue), I(row.penaltyType), T(row.comment),
         I(result.Integer(0, 0).value_or(0))});
    // Set after every accepted entry, even one that changes only the comment.
    db.Execute("UPDATE tblTask SET tasNeedsComputing = 1 WHERE tasPk = ?", {I(task_key)});
    return entered;
}

}  // namespace

TEnteredResult EnterResult(TConnectionBackend& db, int64_t task_key, int pilot_number,
                           const TResultEntry& entry) {
    // Any exception from Enter rolls back, including a refusal after a result row was created for
    // this entry, so that row is undone too. A failing Rollback is swallowed, so the exception
    // rethrown is Enter's.
    db.BeginTransaction();
    try {
        TEnteredResult entered = Enter(db, task_key, pilot_number, entry);
        db.Commit();
        return entered;
    } catch (...) {
        try {
            db.Rollback();
        } catch (...) {
            // The connection takes the transaction back when it closes.
        }
        throw;
    }
}

std::vector<TTaskResult> ReadTaskResults(TConnectionBackend& db, int64_t task_key) {
    // The inner join leaves out result rows whose pilPk matches no pilot. A pilot with several
    // rows in the task is listed once per row, in resPk order.
    TQueryRows rows(db,
                    std::string("SELECT p.pilNumber, p.pilFirstName, p.pilLastName, ") +
                        kEntryColumns +
                        " FROM tblResult r JOIN tblPilot p ON p.pilPk = r.pilPk WHERE r.tasPk = ? "
                        "ORDER BY p.pilNumber, r.resPk",
                    {I(task_key)});
    std::vector<TTaskResult> out;
    for (int r = 0; r < rows.Count(); ++r) {
        TTaskResult result;
        result.pilotNumber = static_cast<int>(rows.Integer(r, 0).value_or(0));
        result.pilotName = rows.Text(r, 1) + " " + rows.Text(r, 2);
        result.row = EntryRowOf(rows, r, 3);
        out.push_back(std::move(result));
    }
    return out;
}
