/*
 * Runs a GAP calculation over pilot records kept in one module-wide TCoreState. Callers reset it,
 * set the parameters and leading factor, then add records one at a time; AddCorePilot updates the
 * counters as each record arrives. ComputeCore then derives the validities and day quality, counts
 * in-time arrivals, assigns goal places, builds the difficulty array when somebody landed out,
 * splits the available points and writes each record's leading, distance, speed and arrival
 * points. The accessors read the state back, and the pure functions below compute each quantity
 * from its inputs alone.
 */
#include "scoring/gapcore.h"

#include <algorithm>
#include <cmath>

namespace {

// pilots, difficulty and results are rebuilt between ResetCore calls; parameters persists across
// them.
struct TCoreState {
    TCoreParameters parameters;
    std::vector<TCorePilot> pilots;
    std::vector<double> difficulty;
    TCoreResults results;
};

// A function-local static, created on the first call and shared by every function here, with no
// locking.
TCoreState& Core() {
    static TCoreState state;
    return state;
}

constexpr double kSecondsPerDay = 86400;

// x^(2/3) of a non-negative x.
double TwoThirdsPower(double x) { return std::pow(x, 2.0 / 3.0); }

// Places at goal: the arrived records in order of arrival time get 1, 2, 3
// (equal times in record order); every other record gets the flew count.
void AssignPlaces(std::vector<TCorePilot>& pilots, int32_t flew) {
    // Pointers into pilots stay valid here because the vector is not resized while they are held.
    std::vector<TCorePilot*> arrivals;
    for (TCorePilot& p : pilots) {
        if (p.arrived) {
            arrivals.push_back(&p);
        } else {
            p.place = flew;
        }
    }
    std::stable_sort(
        arrivals.begin(), arrivals.end(),
        [](const TCorePilot* a, const TCorePilot* b) { return a->arrival < b->arrival; });
    for (size_t i = 0; i < arrivals.size(); ++i) arrivals[i]->place = static_cast<int32_t>(i + 1);
}

}  // namespace

void ResetCore() {
    TCoreState& core = Core();
    core.pilots.clear();
    core.difficulty.clear();
    core.results = TCoreResults();
}

void SetCoreParameters(TDateTime nominalTime, double nominalGoal, double nominalDistance,
                       double minimumDistance) {
    TCoreParameters& p = Core().parameters;
    p.nominalTime = nominalTime;
    p.nominalGoal = nominalGoal;
    p.nominalDistance = nominalDistance;
    p.minimumDistance = minimumDistance;
}

void SetLeadingTime(double factor) { Core().parameters.leadingTimeFactor = factor; }

void SetLeadingDistance(double distance) { Core().parameters.leadingDistance = distance; }

void AddCorePilot(const TCorePilot& pilot) {
    TCoreState& core = Core();
    core.pilots.push_back(pilot);
    TCorePilot& p = core.pilots.back();
    TCoreResults& r = core.results;
    // Only records with an area have their coefficient recomputed by ComputeCore; records with
    // area -1 keep the coefficient they were added with.
    if (p.area >= 0) p.leadingCoeff = 0;
    if (!p.present) return;
    ++r.present;
    // The counters nest: present counts every present record, flew those that also flew, and
    // arrived those that also started and arrived. goal counts only in-goal records among those
    // that started and arrived.
    if (!p.flew) return;
    ++r.flew;
    r.sumDistance += p.distance;
    r.bestDistance = std::max(r.bestDistance, p.distance);
    if (!p.inGoal) r.bestNonGoalDistance = std::max(r.bestNonGoalDistance, p.distance);
    if (!p.arrived) r.latestArrival = std::max(r.latestArrival, p.arrival);
    if (!p.started || !p.arrived) return;
    ++r.arrived;
    r.bestTime = std::min(r.bestTime, p.arrival - p.start);
    r.earliestStartTime = std::min(r.earliestStartTime, p.startTime);
    if (p.inGoal) ++r.goal;
}

bool ComputeCore() {
    TCoreState& core = Core();
    TCoreResults& r = core.results;
    const TCoreParameters& par = core.parameters;
    // An early return leaves every record's points as they were added.
    if (r.flew == 0 || r.present == 0 || r.bestDistance == 0 || r.bestTime == 0) return false;

    std::optional<double> lv = LaunchValidity(r.flew, r.present);
    if (!lv) return false;
    std::optional<double> dv = DistanceValidity(r.sumDistance, r.flew, r.bestDistance, par);
    if (!dv) return false;
    std::optional<double> tv = TimeValidity(r.goal, r.bestTime, r.bestDistance, par);
    if (!tv) return false;
    r.launchValidity = *lv;
    r.distanceValidity = *dv;
    r.timeValidity = *tv;
    r.dayQuality = *tv * *dv * *lv;

    // In-time count and places are taken over the arrived records whether or
    // not somebody landed out; the difficulty array needs a landing.
    r.inTime = 0;
    for (const TCorePilot& p : core.pilots) {
        if (p.arrived && InSpeedWindow(p.arrival - p.start, r.bestTime)) ++r.inTime;
    }
    AssignPlaces(core.pilots, r.flew);
    int32_t landed = r.flew - r.goal;
    // allInGoal holds when every record that flew counts toward goal; then no difficulty array is
    // built.
    bool allInGoal = landed < 1;
    core.difficulty.clear();
    if (!allInGoal) {
        // A file may hold any distance; the array has a cell per 0.1 km.
        if (!(r.bestDistance <= kMaxCoreDistance))
            throw "Best distance beyond the difficulty table";
        std::vector<double> landings;
        for (const TCorePilot& p : core.pilots) {
            // Only distances of records that flew and are not in goal feed the array.
            if (p.flew && !p.inGoal) landings.push_back(p.distance);
        }
        core.difficulty = DifficultyTable(landings, r.bestDistance, par.minimumDistance,
                                          LookAhead(r.bestDistance, landed));
    }

    r.distanceWeight = DistanceWeight(r.inTime, r.flew);
    double available = 1000 * r.dayQuality;
    r.availDistance = available * r.distanceWeight;
    r.availArrival = available * (1 - r.distanceWeight) * 0.125;
    r.availDeparture = r.availArrival * 1.4;
    // With day quality 1 and weight 0.9, 1000 points split into distance 900, arrival 12.5,
    // departure 17.5 (1.4 × 12.5) and speed 70, the rest.
    r.availSpeed = available * (1 - r.distanceWeight) - r.availArrival - r.availDeparture;

    // Set back to its start value on each run so a second ComputeCore does not keep an older
    // minimum.
    r.smallestLeadingCoeff = 1'000'000'000;
    for (TCorePilot& p : core.pilots) {
        if (p.area >= 0 && p.started && p.arrived) {
            p.leadingCoeff = LeadingCoefficient(p.area, p.startTime, r.earliestStartTime, p.arrival,
                                                par.leadingTimeFactor);
        }
    }
    for (const TCorePilot& p : core.pilots) {
        // The 0.01 floor skips records whose coefficient stayed 0, such as area records that did
        // not start or arrive.
        if (p.flew && p.leadingCoeff > 0.01) {
            r.smallestLeadingCoeff = std::min(r.smallestLeadingCoeff, p.leadingCoeff);
        }
    }
    if (r.smallestLeadingCoeff == 0) return false;

    for (TCorePilot& p : core.pilots) {
        // Cleared first so records that did not fly end with zero points.
        p.leadingPoints = p.distancePoints = p.speedPoints = p.arrivalPoints = p.total = 0;
        if (p.started && p.flew) {
            p.leadingPoints =
                CoreLeadingFraction(p.leadingCoeff, r.smallestLeadingCoeff) * r.availDeparture;
        }
        if (p.flew) {
            // Distances are raised to the minimum first. A goal record at the best distance reads
            // the last cell (0.5), so with 900 available it gets 450 + 450 = 900; with nobody
            // landed out, 0.5 is used directly.
            double d = std::max(p.distance, par.minimumDistance);
            double difficulty = allInGoal ? 0.5 : DifficultyAt(core.difficulty, d);
            p.distancePoints =
                r.availDistance * difficulty + d / r.bestDistance * 0.5 * r.availDistance;
        }
        if (p.started && p.arrived) {
            p.speedPoints = CoreSpeedFraction(p.arrival - p.start, r.bestTime) * r.availSpeed;
            p.arrivalPoints = ArrivalFraction(p.place, r.arrived) * r.availArrival;
        }
        p.total = p.distancePoints + p.speedPoints + p.leadingPoints + p.arrivalPoints;
    }
    return true;
}

const TCorePilot* FindCorePilot(int32_t pilotKey) {
    for (const TCorePilot& p : Core().pilots) {
        // Linear search; a key added twice returns its first record.
        if (p.pilotKey == pilotKey) return &p;
    }
    return nullptr;
}

const TCoreResults& CoreResults() { return Core().results; }

const TCoreParameters& CoreParameters() { return Core().parameters; }

const std::vector<TCorePilot>& CorePilots() { return Core().pilots; }

const std::vector<double>& CoreDifficulty() { return Core().difficulty; }

std::optional<double> LaunchValidity(int32_t flew, int32_t present) {
    double x = static_cast<double>(flew) / present;
    // At x = 1 this gives 1.001, capped to 1. ComputeCore rules out present 0 before calling.
    double lv = 0.028 * x + 2.917 * x * x - 1.944 * x * x * x;
    if (lv < 0) return std::nullopt;
    return std::min(lv, 1.0);
}

std::optional<double> DistanceValidity(double sumDistance, int32_t flew, double bestDistance,
                                       const TCoreParameters& p) {
    double over = sumDistance - flew * p.minimumDistance;
    if (over < 0) return std::nullopt;
    double nominal = ((p.nominalDistance - p.minimumDistance) * (100 - p.nominalGoal)) +
                     p.nominalGoal * (p.nominalDistance + bestDistance - 2 * p.minimumDistance);
    // The sum over the minimum is divided by the nominal term times flew times 0.005; the result
    // is capped at 1 but not floored.
    double dv = over / (nominal * flew * 0.005);
    return std::min(dv, 1.0);
}

std::optional<double> TimeValidity(int32_t goal, TDateTime bestTime, double bestDistance,
                                   const TCoreParameters& p) {
    // Goal pilots make it a time ratio, otherwise a distance ratio. x = 0.5 gives about 0.718.
    double x = goal != 0 ? bestTime / p.nominalTime : bestDistance / p.nominalDistance;
    if (x > 1) return 1.0;
    double tv = -0.271 + 2.912 * x - 2.098 * x * x + 0.457 * x * x * x;
    if (tv < 0) return std::nullopt;
    return std::min(tv, 1.0);
}

double DistanceWeight(int32_t inTime, int32_t flew) {
    double x = static_cast<double>(inTime) / flew;
    return 0.9 - 1.665 * x + 1.713 * x * x - 0.587 * x * x * x;
}

int32_t LookAhead(double bestDistance, int32_t landed) {
    // Best 60 and 20 landed give 9 + 0.5, truncated to 9. ComputeCore only calls this when landed
    // is at least 1.
    auto bins = static_cast<int32_t>(3 * bestDistance / landed + 0.5);
    return std::max(bins, 3);
}

std::vector<double> DifficultyTable(const std::vector<double>& landings, double bestDistance,
                                    double minimumDistance, int32_t lookAhead) {
    // Cells 1 to n - 1 are used; cell 0 stays 0.
    int32_t n = static_cast<int32_t>(bestDistance * 10) + 2;
    int32_t window = 10 * lookAhead;
    std::vector<double> landed(n, 0.0);
    for (double distance : landings) {
        // Landings shift one bin up: a landing at 2.34 with minimum 0 goes to bin 24. Bins at or
        // past n are dropped.
        auto bin = static_cast<int32_t>(std::max(distance, minimumDistance) * 10) + 1;
        if (bin >= 1 && bin < n) landed[bin] += 1;
    }
    std::vector<double> table(n, 0.0);
    for (int32_t i = 1; i < n; ++i) {
        // Cell i sums the landings in the window bins from i up to i + window - 1.
        for (int32_t j = i; j < n && i + window > j; ++j) table[i] += landed[j];
    }
    // The running sum makes the array non-decreasing, so the last cell holds the largest total and
    // scales to 0.5.
    for (int32_t j = 2; j < n; ++j) table[j] += table[j - 1];
    double last = table[n - 1];
    // No landing inside the array: every distance gets no difficulty share.
    if (last == 0) return std::vector<double>(n, 0.0);
    for (int32_t j = 1; j < n; ++j) table[j] = table[j] / last * 0.5;
    return table;
}

double DifficultyAt(const std::vector<double>& table, double d) {
    // Same bin formula as the landings, so a distance reads the bin its own landing would fall in.
    auto cell = static_cast<int64_t>(d * 10) + 1;
    if (cell < 1 || cell >= static_cast<int64_t>(table.size())) return 0;
    return table[cell];
}

bool InSpeedWindow(TDateTime time, TDateTime bestTime) {
    // Days times 24 gives hours; a best of 1 h puts the window edge at 2 h.
    double best = 24 * bestTime;
    return 24 * time < best + std::sqrt(best);
}

double CoreSpeedFraction(TDateTime time, TDateTime bestTime) {
    if (!InSpeedWindow(time, bestTime)) return 0;
    double best = 24 * bestTime;
    // Best 1 h and time 1.5 h: late is 0.5, 0.5^(2/3) is about 0.63, and the fraction is about
    // 0.37.
    double late = (24 * time - best) / std::sqrt(best);
    // A time below the best one cannot occur: the best time is the minimum.
    return 1 - TwoThirdsPower(std::max(late, 0.0));
}

double ArrivalFraction(int32_t place, int32_t arrived) {
    // Place 1 gives y = 1 and the full fraction 1.0; place 4 of 4 gives y = 0.25 and about 0.227.
    double y = 1 - static_cast<double>(place - 1) / arrived;
    return 0.2 + 0.037 * y + 0.13 * y * y + 0.633 * y * y * y;
}

double LeadingCoefficient(double area, TDateTime startTime, TDateTime earliestStartTime,
                          TDateTime arrival, double leadingTimeFactor) {
    // s is the start delay after the earliest start, in seconds, times the factor.
    double s = (startTime - earliestStartTime) * kSecondsPerDay * leadingTimeFactor;
    double divisor = 1800 * leadingTimeFactor;
    if (area == 0) {
        // With area 0, half the seconds from start to arrival, times the factor, take the area's
        // place.
        return ((arrival - startTime) * leadingTimeFactor * kSecondsPerDay * 0.5 + s) / divisor;
    }
    return (area + s) / divisor;
}

double CoreLeadingFraction(double coefficient, double smallest) {
    if (coefficient < smallest) return 0;
    // Smallest 4: coefficient 5 gives 1 - 0.5^(2/3), about 0.37; coefficient 6 or more gives 0.
    double fraction = 1 - TwoThirdsPower((coefficient - smallest) / std::sqrt(smallest));
    return std::max(fraction, 0.0);
}
