#include "tracks/flightcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "course/geodesy.h"
#include "tracks/crossing.h"

namespace tracks {
namespace {

constexpr double kSecondsPerDay = 86'400;
// A track that never gets this far from its first fix never left take-off.
constexpr double kTakeoffRadius = 250;  // m
// Remaining distances closer than this to the best so far are not sought.
constexpr double kDistanceSlack = 0.001;  // m
// Leading samples may stand this close to the true remaining distance where
// the pilot flew straight at the course (an area error of 0.5 m × time).
constexpr double kPinnedSlack = 1;  // m
constexpr double kMetresPerKm = 1000;

// A fix with a position, on the task's local clock, and the track's length
// up to it.
struct Point {
    double time = 0;  // local seconds of the task day
    course::LatLon position;
    double path = 0;  // m from the first point
};

std::string DateText(std::chrono::year_month_day date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Seconds to add to a fix's time to put it on the task's local clock. The
// track's first fix must fall on the task day; a track without a date is
// taken as flown that day.
double LocalShift(const course::Course& course, std::chrono::year_month_day taskDate,
                  const Track& track, const std::string& trackName) {
    const double offset = course.utcOffsetMinutes * 60.0;
    const double firstUtc = track.fixes.front().time;
    if (!track.date) {
        return offset - std::floor((firstUtc + offset) / kSecondsPerDay) * kSecondsPerDay;
    }
    const double days =
        (std::chrono::sys_days(*track.date) - std::chrono::sys_days(taskDate)).count();
    const double shift = days * kSecondsPerDay + offset;
    const double firstLocal = firstUtc + shift;
    if (firstLocal < 0 || firstLocal >= kSecondsPerDay) {
        const auto flown =
            std::chrono::sys_days(taskDate) +
            std::chrono::days(static_cast<int>(std::floor(firstLocal / kSecondsPerDay)));
        throw TrackError(trackName + ": flown on " + DateText(std::chrono::year_month_day(flown)) +
                         " (local time), the task is on " + DateText(taskDate));
    }
    return shift;
}

// The fixes with a position, up to the deadline; a track that goes on past
// it ends at a point interpolated at the deadline.
std::vector<Point> PointsOf(const Track& track, double shift, std::optional<double> deadline) {
    std::vector<Point> points;
    for (const Fix& fix : track.fixes) {
        if (!fix.valid) continue;
        Point point{fix.time + shift, {fix.LatitudeDegrees(), fix.LongitudeDegrees()}, 0};
        if (deadline && point.time > *deadline) {
            if (!points.empty() && points.back().time < *deadline) {
                const Point& last = points.back();
                const Segment segment(last.position, last.time, point.position, point.time);
                points.push_back({*deadline, segment.At(segment.FractionAt(*deadline)), 0});
            }
            break;
        }
        points.push_back(point);
    }
    for (size_t k = 1; k < points.size(); ++k) {
        points[k].path =
            points[k - 1].path + course::Distance(points[k - 1].position, points[k].position);
    }
    return points;
}

bool LeftTakeoff(const std::vector<Point>& points) {
    return std::any_of(points.begin(), points.end(), [&](const Point& point) {
        return course::Distance(points.front().position, point.position) >= kTakeoffRadius;
    });
}

// The course up to the end of the speed section, ending there: remaining
// distances to it are remaining distances to goal on this course.
course::Course SpeedSectionCourse(const course::Course& course, int endOfSpeedSection) {
    course::Course section = course;
    if (endOfSpeedSection == static_cast<int>(course.turnpoints.size()) - 1) return section;
    section.turnpoints.resize(endOfSpeedSection + 1);
    section.turnpoints.back().role = course::Role::Goal;
    section.goalType = course::GoalType::Cylinder;
    return section;
}

// Visits the points lo..hi in order with a remaining distance `remaining`
// that is 1-Lipschitz along the track, calling `visit(k, value)` with each
// point's value. `best` is the smallest value visited so far (visit lowers
// it). Two facts of such a function spare most of the work:
// - no point x between a and b is below (value(a) + value(b) - path(a, b))
//   / 2: when that is not below `best`, the points between are skipped;
// - when value(a) - value(b) falls short of path(a, b) by at most `pinned`,
//   every point between lies within `pinned` of value(a) - path(a, x): the
//   pilot flew straight at what remains, and the points between are visited
//   with that estimate (half way up the band) instead of worked out. A
//   `pinned` of 0 turns this off.
class Descent {
public:
    using Remaining = std::function<double(size_t)>;
    using Visit = std::function<void(size_t, double)>;

    Descent(const std::vector<Point>& points, Remaining remaining, Visit visit, double& best,
            double pinned = 0)
        : points_(points),
          remaining_(std::move(remaining)),
          visit_(std::move(visit)),
          best_(best),
          pinned_(pinned) {}

    void Run(size_t lo, size_t hi) {
        const double atLo = remaining_(lo);
        visit_(lo, atLo);
        if (hi <= lo) return;
        const double atHi = remaining_(hi);
        Between(lo, hi, atLo, atHi);
        visit_(hi, atHi);
    }

private:
    void Between(size_t lo, size_t hi, double atLo, double atHi) {
        if (hi - lo < 2) return;
        const double path = points_[hi].path - points_[lo].path;
        if ((atLo + atHi - path) / 2 >= best_ - kDistanceSlack) return;
        const double shortfall = path - (atLo - atHi);
        if (shortfall <= pinned_) {
            for (size_t k = lo + 1; k < hi; ++k) {
                visit_(k, atLo - (points_[k].path - points_[lo].path) + shortfall / 2);
            }
            return;
        }
        const size_t mid = lo + (hi - lo) / 2;
        const double atMid = remaining_(mid);
        Between(lo, mid, atLo, atMid);
        visit_(mid, atMid);
        Between(mid, hi, atMid, atHi);
    }

    const std::vector<Point>& points_;
    Remaining remaining_;
    Visit visit_;
    double& best_;
    const double pinned_;
};

// The order in which the track makes the cylinders of the course.
class CourseScan {
public:
    CourseScan(const course::Course& course, const FlightCheckSettings& settings)
        : course_(course),
          settings_(settings),
          count_(static_cast<int>(course.turnpoints.size())),
          start_(course::IndexOfRole(course, course::Role::StartOfSpeedSection)),
          first_(course::IndexOfRole(course, course::Role::Takeoff) == 0 ? 1 : 0),
          made_(course.turnpoints.size()) {
        if (course.goalType == course::GoalType::Line) goalLine_ = MakeGoalLine();
    }

    // Goes through the points in order. Afterwards nextAt(k) is the first
    // cylinder still to make at point k.
    void Run(const std::vector<Point>& points) {
        next_ = first_;
        nextAt_.assign(points.size(), first_);
        for (size_t k = 1; k < points.size(); ++k) {
            const Segment segment(points[k - 1].position, points[k - 1].time, points[k].position,
                                  points[k].time);
            Step(segment);
            nextAt_[k] = next_;
        }
    }

    int NextAt(size_t k) const { return nextAt_[k]; }
    int First() const { return first_; }
    const std::optional<Crossing>& Made(int index) const { return made_[index]; }
    bool Started() const { return start_ < 0 || made_[start_].has_value(); }

private:
    // The cylinders the segment makes, in order, and a new start while the
    // turnpoint after the start is still to make.
    void Step(const Segment& segment) {
        double from = 0;
        bool startLooked = false;
        while (next_ < count_) {
            if (start_ >= 0 && next_ == start_ + 1 && !startLooked) {
                startLooked = true;
                const auto restart = StartCrossing(segment, from);
                const auto onward = Cross(next_, segment, from);
                if (restart && (!onward || *restart <= *onward)) {
                    Record(start_, segment, *restart);
                    from = *restart;
                    continue;
                }
            }
            const auto fraction =
                next_ == start_ ? StartCrossing(segment, from) : Cross(next_, segment, from);
            if (!fraction) break;
            if (next_ == start_) startLooked = true;
            Record(next_, segment, *fraction);
            from = *fraction;
            ++next_;
        }
    }

    void Record(int index, const Segment& segment, double fraction) {
        made_[index] = Crossing{segment.TimeAt(fraction), segment.At(fraction)};
    }

    Edge EdgeOf(int index) const {
        const course::TaskTurnpoint& turnpoint = course_.turnpoints[index];
        return {turnpoint.turnpoint.position, turnpoint.radius, settings_.tolerance};
    }

    // A crossing of the start cylinder in its direction, after the start
    // opens and not after it closes.
    std::optional<double> StartCrossing(const Segment& segment, double from) const {
        if (!course_.startGates.empty()) {
            from = std::max(from, segment.FractionAt(course_.startGates.front()));
            if (segment.TimeAt(1) < course_.startGates.front()) return std::nullopt;
        }
        const Way way =
            course_.startDirection == course::StartDirection::Exit ? Way::Exit : Way::Enter;
        const auto fraction = CrossEdge(segment, from, EdgeOf(start_), way);
        if (fraction && course_.startClose && segment.TimeAt(*fraction) > *course_.startClose) {
            return std::nullopt;
        }
        return fraction;
    }

    std::optional<double> Cross(int index, const Segment& segment, double from) const {
        if (index == count_ - 1 && goalLine_) return CrossGoalLine(segment, from, *goalLine_);
        return CrossEdge(segment, from, EdgeOf(index), Way::Touch);
    }

    // The goal line lies square to the way the course comes in: from the
    // last turnpoint before goal with another centre.
    std::optional<GoalLine> MakeGoalLine() const {
        const course::LatLon goal = course_.turnpoints.back().turnpoint.position;
        for (int i = count_ - 2; i >= 0; --i) {
            const course::LatLon from = course_.turnpoints[i].turnpoint.position;
            const course::Geodesic leg = course::Inverse(from, goal);
            if (leg.distance > 1) return GoalLine{goal, leg.azimuthAtB, course_.goalLineLength / 2};
        }
        return std::nullopt;
    }

    const course::Course& course_;
    const FlightCheckSettings& settings_;
    const int count_;
    const int start_;
    const int first_;
    std::optional<GoalLine> goalLine_;
    int next_ = 0;
    std::vector<std::optional<Crossing>> made_;
    std::vector<int> nextAt_;
};

// Calls `run(lo, hi)` for each stretch of points that have the same
// cylinder to make next, within [from, to].
template <class Run>
void ForEachStretch(const CourseScan& scan, size_t from, size_t to, const Run& run) {
    size_t lo = from;
    for (size_t k = from + 1; k <= to + 1; ++k) {
        if (k == to + 1 || scan.NextAt(k) != scan.NextAt(lo)) {
            run(lo, k - 1);
            lo = k;
        }
    }
}

// The smallest remaining distance to goal (m) over the points and the
// crossings of the flight.
double BestRemaining(const course::Course& course, const std::vector<Point>& points,
                     const CourseScan& scan) {
    double best = course::RemainingDistance(course, points.front().position, scan.First());
    for (size_t i = 0; i < course.turnpoints.size(); ++i) {
        if (const auto& made = scan.Made(static_cast<int>(i))) {
            best = std::min(best, course::RemainingDistance(course, made->position, i + 1));
        }
    }
    const auto remaining = [&](size_t k) {
        return course::RemainingDistance(course, points[k].position, scan.NextAt(k));
    };
    // The last point of each stretch first: the lower the best is early, the
    // more of each stretch the descent leaves out.
    ForEachStretch(scan, 0, points.size() - 1,
                   [&](size_t, size_t hi) { best = std::min(best, remaining(hi)); });
    ForEachStretch(scan, 0, points.size() - 1, [&](size_t lo, size_t hi) {
        Descent(
            points, remaining, [&](size_t, double value) { best = std::min(best, value); }, best)
            .Run(lo, hi);
    });
    return best;
}

// The best remaining distance to the end of the speed section over time,
// from the start crossing to the end of the speed section or of the track.
std::vector<RemainingDistance> LeadingSamples(const course::Course& course,
                                              const course::Route& route,
                                              const std::vector<Point>& points,
                                              const CourseScan& scan, int start, int end) {
    const course::Course section = SpeedSectionCourse(course, end);
    const double length = route.speedSectionDistance;
    const Crossing& crossing = *scan.Made(start);
    double best =
        std::min(length, course::RemainingDistance(section, crossing.position, start + 1));
    std::vector<RemainingDistance> samples{{crossing.time, best / kMetresPerKm}};
    const auto& arrival = scan.Made(end);

    size_t from = 0;
    while (from < points.size() && points[from].time <= crossing.time) ++from;
    size_t to = points.size();
    while (to > from &&
           (scan.NextAt(to - 1) > end || (arrival && points[to - 1].time >= arrival->time))) {
        --to;
    }
    if (to > from) {
        ForEachStretch(scan, from, to - 1, [&](size_t lo, size_t hi) {
            Descent(
                points,
                [&](size_t k) {
                    return course::RemainingDistance(section, points[k].position, scan.NextAt(k));
                },
                [&](size_t k, double value) {
                    best = std::min(best, value);
                    samples.push_back({points[k].time, best / kMetresPerKm});
                },
                best, kPinnedSlack)
                .Run(lo, hi);
        });
    }
    if (arrival) samples.push_back({arrival->time, 0});
    return samples;
}

}  // namespace

FlightResult CheckFlight(const course::Course& course, const course::Route& route,
                         std::chrono::year_month_day taskDate, const Track& track,
                         const std::string& trackName, const FlightCheckSettings& settings) {
    FlightResult result;
    if (track.fixes.empty()) {
        result.problem = "no fix in the track";
        return result;
    }
    const double shift = LocalShift(course, taskDate, track, trackName);
    const auto deadline = course.deadline ? std::optional<double>(*course.deadline) : std::nullopt;
    const std::vector<Point> points = PointsOf(track, shift, deadline);
    for (auto fix = track.fixes.rbegin(); fix != track.fixes.rend(); ++fix) {
        if (fix->valid) {
            result.landing = course::LatLon{fix->LatitudeDegrees(), fix->LongitudeDegrees()};
            break;
        }
    }
    if (points.empty()) {
        result.problem = "no fix with a position before the deadline";
        return result;
    }
    if (!LeftTakeoff(points)) return result;

    CourseScan scan(course, settings);
    scan.Run(points);
    const int count = static_cast<int>(course.turnpoints.size());
    const int start = course::IndexOfRole(course, course::Role::StartOfSpeedSection);
    const int end = course::EndOfSpeedSectionIndex(course);
    for (int i = scan.First(); i < count; ++i) {
        if (scan.Made(i)) ++result.turnpointsReached;
    }
    if (start >= 0 && scan.Started()) {
        result.startCrossing = scan.Made(start);
        const double crossed = result.startCrossing->time;
        result.startTime = crossed;
        if (course.type == course::SpeedSectionType::Race && !course.startGates.empty()) {
            // The last gate at or before the crossing.
            const auto gate =
                std::upper_bound(course.startGates.begin(), course.startGates.end(), crossed);
            result.startTime = *std::prev(gate);
        }
        if (end >= 0) result.endOfSpeedSection = scan.Made(end);
        if (route.speedSectionDistance > 0 && end > start) {
            result.leading = LeadingSamples(course, route, points, scan, start, end);
        }
    }

    if (scan.Made(count - 1)) {
        result.status = FlightStatus::Goal;
        result.goal = scan.Made(count - 1);
        result.distance = route.distance / kMetresPerKm;
        return result;
    }
    result.status = FlightStatus::LandedOut;
    double flown = std::max(0.0, route.distance - BestRemaining(course, points, scan));
    // A pilot who never started is scored up to the start cylinder at most.
    if (!scan.Started()) flown = std::min(flown, route.totals[start]);
    result.distance = flown / kMetresPerKm;
    return result;
}

}  // namespace tracks
