// The GAP core of the filtered rescoring.
//
// A self-contained GAP calculator that knows nothing of the database: the
// rescoring run (scoring/calculgaptask.h) resets it, sets its parameters,
// adds one pilot record per result row and asks it to compute; it then reads
// every pilot's points and the task's validities, weights and available
// points back. Distances are in the unit of the pilots' distances; times are
// TDateTime day counts.
//
// Each quantity is also a small pure function below, so that one equation can
// be read and tested alone.
//
// Thread rules: the calculator's state is module-wide and unlocked; one
// thread (the report worker) uses it at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/ttemps.h"

// One pilot (one result row) as the core sees it.
struct TCorePilot {
    int32_t pilotKey = 0;
    bool present = false;  // DNF, LO or GOAL
    bool flew = false;     // LO or GOAL
    bool started = true;
    bool arrived = false;  // GOAL
    bool inGoal = false;   // GOAL
    double distance = 0;
    double distance2 = 0;
    TDateTime start = 0;      // start of the speed section taken for the pilot
    TDateTime startTime = 0;  // the pilot's own start time
    TDateTime arrival = 0;
    double area = -1;  // goal pilots: time in the speed section x half the distance
    int32_t place = 0;
    double leadingCoeff = 0;
    double leadingPoints = 0;
    double distancePoints = 0;
    double speedPoints = 0;
    double arrivalPoints = 0;
    double total = 0;
};

struct TCoreParameters {
    TDateTime nominalTime = 0;
    double nominalGoal = 0;  // percent
    double nominalDistance = 0;
    double minimumDistance = 0;
    double leadingTimeFactor = 0;
    double leadingDistance = 0;
};

// Counters and results of the last run. ResetCore sets every value to its
// start value.
struct TCoreResults {
    int32_t present = 0;
    int32_t flew = 0;
    int32_t arrived = 0;
    int32_t inTime = 0;
    int32_t goal = 0;
    double bestDistance = 0;
    double bestNonGoalDistance = 0;
    double sumDistance = 0;
    TDateTime bestTime = 1000;
    TDateTime earliestStartTime = 1;
    TDateTime latestArrival = 0;  // of pilots who flew without arriving
    double smallestLeadingCoeff = 1'000'000'000;
    double launchValidity = 0;
    double distanceValidity = 0;
    double timeValidity = 0;
    double dayQuality = 0;
    double distanceWeight = 0;
    double availDistance = 0;
    double availArrival = 0;
    double availDeparture = 0;
    double availSpeed = 0;
};

// --- The calculator (module-wide state) ---

// Forgets the pilot records, the difficulty array and every counter and
// result; the parameters are kept.
void ResetCore();
void SetCoreParameters(TDateTime nominalTime, double nominalGoal, double nominalDistance,
                       double minimumDistance);
void SetLeadingTime(double factor);
void SetLeadingDistance(double distance);
// Adds one pilot record and updates the counters. A record whose area is 0
// or more has its leading coefficient set to 0 (it is computed later).
void AddCorePilot(const TCorePilot& pilot);
// Computes validities, weights, places and every record's points. Returns
// false, scoring nothing, when nobody flew or was present, the best distance
// or the best time is 0, a validity comes out negative, or no leading
// coefficient can be the smallest. Throws the C text "Best distance beyond
// the difficulty table" when somebody landed out and the best distance is
// over kMaxCoreDistance.
bool ComputeCore();
// Longest best distance, in km, the difficulty array is made for (one cell
// per 0.1 km).
inline constexpr double kMaxCoreDistance = 100000;
// The first record of a pilot, or null. The pointer is valid until the next
// AddCorePilot or ResetCore.
const TCorePilot* FindCorePilot(int32_t pilotKey);
const TCoreResults& CoreResults();
const TCoreParameters& CoreParameters();
const std::vector<TCorePilot>& CorePilots();
// The difficulty array of the last ComputeCore (cells 1 to N - 1; cell 0
// unused); empty when every pilot who flew reached goal.
const std::vector<double>& CoreDifficulty();

// --- The quantities, as pure functions ---

// 0.028 x + 2.917 x^2 - 1.944 x^3 of x = flew / present, at most 1; nothing
// when negative.
std::optional<double> LaunchValidity(int32_t flew, int32_t present);
// The sum of distances over the minimum, against the nominal distances;
// at most 1; nothing when the sum is below flew x minimum.
std::optional<double> DistanceValidity(double sumDistance, int32_t flew, double bestDistance,
                                       const TCoreParameters& p);
// From x = best time / nominal time (a task with goal pilots) or best
// distance / nominal distance; 1 for x above 1; nothing when negative.
std::optional<double> TimeValidity(int32_t goal, TDateTime bestTime, double bestDistance,
                                   const TCoreParameters& p);
// 0.9 - 1.665 x + 1.713 x^2 - 0.587 x^3 of x = inTime / flew.
double DistanceWeight(int32_t inTime, int32_t flew);
// Look-ahead in bins: (3 x best distance / landed pilots + 0.5) truncated,
// at least 3.
int32_t LookAhead(double bestDistance, int32_t landed);
// The difficulty array over bins of a tenth of the distance unit: landings
// counted one bin up, summed over the look-ahead, accumulated and scaled so
// that the last cell is 0.5. All cells are 0 when no landing falls inside.
std::vector<double> DifficultyTable(const std::vector<double>& landings, double bestDistance,
                                    double minimumDistance, int32_t lookAhead);
// The array's cell for distance d (already raised to the minimum); 0 outside.
double DifficultyAt(const std::vector<double>& table, double d);
// The record arrived within the speed window of the best time.
bool InSpeedWindow(TDateTime time, TDateTime bestTime);
// Share of the available speed points for a time in the speed section.
double CoreSpeedFraction(TDateTime time, TDateTime bestTime);
// Share of the available arrival points for a place at goal.
double ArrivalFraction(int32_t place, int32_t arrived);
// Leading coefficient of a record that started and arrived.
double LeadingCoefficient(double area, TDateTime startTime, TDateTime earliestStartTime,
                          TDateTime arrival, double leadingTimeFactor);
// Share of the available departure points for a leading coefficient.
double CoreLeadingFraction(double coefficient, double smallest);
