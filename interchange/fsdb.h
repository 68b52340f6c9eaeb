// The competition file of CIVL's official scoring program (.fsdb, XML) on
// plain structs: reading it with expat and writing it back. No database:
// db/fsdbstore.h maps these structs to and from the competition file.
//
// What is read: the competition (FsCompetition with its FsScoreFormula and
// notes), the participants (FsParticipant with their custom attributes), and
// for each task its formula, definition (turnpoints, start gates, speed
// section, goal), state, the participants' flights (FsFlightData), penalties
// (FsResultPenalty) and official results (FsResult, FsTaskScoreParams and the
// distances FsTaskDistToTp). Elements and attributes this reader does not
// know are skipped, wherever they stand.
//
// Values the competition file keeps (coordinates, radii, times, distances,
// ids, dates) are checked: a value out of range refuses the file with its
// line and the element and attribute. Values of the official results are
// the official program's output, which may hold texts where numbers belong
// ("NaN" in the language of the scorer's computer): such a value reads as
// absent, never as a refusal.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace interchange {

// A refused file: the message names the file, the line and the element or
// attribute.
class FsdbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Days since 30 December 1899, the time of day as fraction (the competition
// file's date-time).
using DateTime = double;

// A time as the file writes it: the wall-clock date-time at the offset it
// carries ("2020-09-10T13:47:43+02:00").
struct FsTime {
    DateTime local = 0;
    int offsetMinutes = 0;
};

// The same instant as a wall-clock date-time at another offset.
DateTime AtOffset(const FsTime& time, int offset_minutes);

// "2020-09-10T13:47:43+02:00" ("Z" for UTC; a fraction of a second is
// read); nullopt for anything else.
std::optional<FsTime> ParseFsTime(const std::string& text);
// The text of a wall-clock date-time at offset_minutes, to the second.
std::string FsTimeText(DateTime local, int offset_minutes);
// "2020-09-10" and back.
std::optional<DateTime> ParseFsDate(const std::string& text);
std::string FsDateText(DateTime day);

// An element's attributes as the file gives them, in order: what is kept
// whole (the formula's, the competition's).
using FsAttributes = std::vector<std::pair<std::string, std::string>>;
// The value of name, or nullptr.
const std::string* FindAttribute(const FsAttributes& attributes, const std::string& name);

struct FsParticipant {
    int line = 0;
    int id = 0;  // the pilot number, 1 to 999999
    std::string name;
    std::optional<DateTime> birthday;
    std::string glider;
    std::string faiLicence;
    bool female = false;
    std::string nation;  // nat_code_3166_a3 as written
    std::string sponsor;
    std::string civlId;
    FsAttributes custom;  // FsCustomAttribute name and value, in order
};

struct FsTurnpoint {
    int line = 0;
    std::string id;
    double lat = 0, lon = 0;
    double altitude = 0;
    double radius = 0;  // metres
    std::optional<FsTime> open, close;
};

struct FsFlight {
    double distance = 0;  // km flown along the course
    std::optional<FsTime> startedSs, finishedSs, finishedTask;
    std::optional<double> leadingCoefficient;
    bool reachedGoal = false;
    std::string tracklog;
};

struct FsPenalty {
    double fraction = 0;  // share of the task score taken (0.1: 10 %)
    double points = 0;    // points taken
    std::string reason;
};

// One pilot's official result in a task. Every number is absent where the
// file does not give one.
struct FsResult {
    std::optional<int> rank;
    std::optional<double> points, distance, distancePoints, timePoints, arrivalPoints,
        departurePoints, leadingPoints, penalty, penaltyPoints;
    std::string penaltyReason;
    std::string ssTime;  // "HH:MM:SS" as written
};

struct FsTaskParticipant {
    int line = 0;
    int id = 0;
    std::optional<FsFlight> flight;
    std::optional<FsPenalty> penalty;
    std::optional<FsResult> result;
    // "ABS" or "DNF" when the task's result list says so (no_distance).
    std::string noDistance;
};

// The task's scoring figures: every attribute as written (numbers are read
// with Number), and the distances to each turnpoint in km (FsTaskDistToTp
// in tp_no order).
struct FsScoreParams {
    FsAttributes attributes;
    std::vector<double> distanceToTurnpoint;
    std::optional<double> Number(const std::string& name) const;
};

enum class FsTaskState { Regular, Stopped, Cancelled };

struct FsTask {
    int line = 0;
    std::string id;
    std::string name;
    std::optional<FsAttributes> formula;  // the task's own FsScoreFormula
    // 1-based indexes of the start and end of the speed section; 0: none.
    int ss = 0, es = 0;
    bool goalLine = false;
    bool groundStart = false;
    std::vector<FsTurnpoint> turnpoints;
    std::vector<FsTime> startGates;
    bool headingPoint = false;
    FsTaskState state = FsTaskState::Regular;
    std::optional<int> scoreBackMinutes;
    std::optional<FsTime> stopTime;
    std::string cancelReason;
    std::vector<FsTaskParticipant> participants;
    std::optional<FsScoreParams> scoreParams;
};

struct FsCompetition {
    FsAttributes attributes;  // FsCompetition's own, as written
    std::string name, location;
    std::optional<DateTime> from, to;
    int utcOffsetMinutes = 0;
    std::string discipline;  // "hg", "pg" or as written
    FsAttributes formula;    // the competition's FsScoreFormula
    std::string notes;
    std::vector<FsParticipant> participants;
    std::vector<FsTask> tasks;
};

// The official results of one task, as the official program scored it.
struct FsOfficialTask {
    std::string id, name;
    std::optional<FsScoreParams> params;    // validities, weights, available points, ...
    std::map<int, FsResult> byPilot;        // by pilot number
    std::map<int, std::string> noDistance;  // "ABS" or "DNF", by pilot number
};

// Every task's official results, in the file's order (a task never scored
// has none): what a rescoring compares its points with, pilot by pilot.
std::vector<FsOfficialTask> OfficialResults(const FsCompetition& competition);

// Reads a whole .fsdb file; source names it in messages. Refuses (FsdbError)
// a file that is not UTF-8, not well-formed, has a document type declaration
// or entities, is not the format (no Fs root, no FsCompetition), holds a
// value out of range or a required attribute missing, two participants with
// one id, or a task participant the competition does not list.
FsCompetition ReadFsdb(const std::string& text, const std::string& source);

// The competition as a .fsdb file (UTF-8, with the XML declaration).
// ReadFsdb reads it back to the same structs.
std::string WriteFsdb(const FsCompetition& competition);

// A whole text as a number, the point for decimals (whatever the locale);
// nullopt for anything else (the "NaN" of a scorer's language included).
std::optional<double> ParseFsNumber(const std::string& text);
// A number as the format writes it: the shortest text that reads back to
// the same double ("73.823", "0.3", "1000").
std::string FsNumber(double value);

}  // namespace interchange
