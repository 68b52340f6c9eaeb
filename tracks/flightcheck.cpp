#include "tracks/flightcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "course/geodesy.h"
#include "tracks/gpserrors.h"
#include "tracks/trackline.h"

namespace tracks {
namespace {

constexpr double kSecondsPerDay = 86'400;
// A track that never gets this far from its first fix never left take-off.
constexpr double kTakeoffRadius = 250;  // m
constexpr double kMetresPerKm = 1000;
// Points whose estimated remaining distance lies this close to the best
// one's might be the best: each is worked out exactly at the end.
constexpr double kCandidateWindow = 4 * RemainingFollower::kTolerance;  // m
constexpr size_t kMostCandidates = 8;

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

// The course up to the end of the speed section, ending there: remaining
// distances to it are remaining distances to goal on this course.
course::Course SpeedSectionCourse(const course::Course& course) {
    const int end = course::EndOfSpeedSectionIndex(course);
    course::Course section = course;
    if (end == static_cast<int>(course.turnpoints.size()) - 1) return section;
    section.turnpoints.resize(end + 1);
    section.turnpoints.back().role = course::Role::Goal;
    section.goalType = course::GoalType::Cylinder;
    return section;
}

// The fixes with a position, on the task's local clock, up to the deadline;
// a track that goes on past it ends at a point interpolated at the
// deadline.
class PointSource {
public:
    PointSource(const Track& track, double shift, std::optional<double> deadline)
        : fixes_(track.fixes), shift_(shift), deadline_(deadline) {}

    bool Next(Point& point) {
        while (index_ < fixes_.size()) {
            const Fix& fix = fixes_[index_++];
            if (!fix.valid) continue;
            Point next{fix.time + shift_, {fix.LatitudeDegrees(), fix.LongitudeDegrees()}};
            if (deadline_ && next.time > *deadline_) {
                index_ = fixes_.size();
                if (!last_ || last_->time >= *deadline_) return false;
                const Segment segment(last_->position, last_->time, next.position, next.time);
                next = {*deadline_, segment.At(segment.FractionAt(*deadline_))};
            }
            last_ = next;
            point = next;
            return true;
        }
        return false;
    }

private:
    const std::vector<Fix>& fixes_;
    double shift_;
    std::optional<double> deadline_;
    size_t index_ = 0;
    std::optional<Point> last_;
};

// The movement bound for the latitudes of the track's fixes.
MovementBound BoundOf(const Track& track) {
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (const Fix& fix : track.fixes) {
        lowest = std::min(lowest, fix.latitude);
        highest = std::max(highest, fix.latitude);
    }
    return MovementBound(lowest / kUnitsPerDegree, highest / kUnitsPerDegree);
}

// The point of the flight nearest goal along the course: the least of the
// remaining distances at its points (and crossings), estimated as they come
// and the few nearest the least worked out exactly at the end.
class BestPoint {
public:
    explicit BestPoint(const RemainingField& field) : follower_(field) {}

    // A point with cylinder `next` still to make.
    void Add(course::LatLon at, int next) {
        const double value = follower_.AtUnless(at, next, best_ + kCandidateWindow);
        if (value > best_ + kCandidateWindow) return;
        if (value < best_) {
            // Only a new best leaves candidates behind the window.
            best_ = value;
            std::erase_if(candidates_,
                          [&](const Candidate& c) { return c.value > best_ + kCandidateWindow; });
        }
        candidates_.push_back({value, at, next});
        // Kept to the best few, sorted out only now and then.
        if (candidates_.size() > 4 * kMostCandidates) Keep(kMostCandidates);
    }

    // The least remaining distance (m), by the course's optimiser.
    double Exact(const course::Course& course) {
        Keep(kMostCandidates);
        double least = std::numeric_limits<double>::infinity();
        for (const Candidate& c : candidates_) {
            least = std::min(least, course::RemainingDistance(course, c.at, c.next));
        }
        return least;
    }

private:
    struct Candidate {
        double value;
        course::LatLon at;
        int next;
    };

    // Keeps the `count` candidates of the least values.
    void Keep(size_t count) {
        if (candidates_.size() <= count) return;
        std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<long>(count),
                         candidates_.end(),
                         [](const Candidate& a, const Candidate& b) { return a.value < b.value; });
        candidates_.resize(count);
    }
    RemainingFollower follower_;
    double best_ = std::numeric_limits<double>::infinity();
    std::vector<Candidate> candidates_;
};

// The pilot's best remaining distance to the end of the speed section, from
// his start crossing to his arrival there, summed for the leading
// coefficient.
class LeadingTrack {
public:
    LeadingTrack(const RemainingField& field, double sectionLength)
        : follower_(field), sectionLength_(sectionLength), integral_(sectionLength) {}

    // A new start crossing: the sum begins again there.
    void Start(const Crossing& crossing, int next) {
        integral_ = LeadingIntegral(sectionLength_);
        best_ = sectionLength_ * kMetresPerKm;
        Add(crossing.time, crossing.position, next);
    }

    void Add(double time, course::LatLon at, int next) {
        best_ = std::min(best_, follower_.AtUnless(at, next, best_));
        integral_.Add(time, best_ / kMetresPerKm);
    }

    void Arrive(double time) { integral_.Arrive(time); }

    std::optional<LeadingSummary> Summary() const {
        if (integral_.Empty()) return std::nullopt;
        return integral_.Summary();
    }

private:
    RemainingFollower follower_;
    double sectionLength_;
    LeadingIntegral integral_;
    double best_ = 0;
};

// What was left out of a track, for people to read ("" when nothing).
std::string LeftOutNote(const Track& track, size_t gpsErrors) {
    std::string note;
    if (gpsErrors > 0) {
        note = std::to_string(gpsErrors) +
               (gpsErrors == 1 ? " fix left out as a GPS error" : " fixes left out as GPS errors");
    }
    if (track.lastFixCutOff) {
        note += (note.empty() ? "" : "; ") + std::string("the file ends inside a fix, left out");
    }
    return note;
}

}  // namespace

FlightChecker::FlightChecker(const course::Course& course, std::chrono::year_month_day taskDate,
                             const FlightCheckSettings& settings)
    : FlightChecker(course, course::OptimisedRoute(course), taskDate, settings) {}

FlightChecker::FlightChecker(const course::Course& course, const course::Route& route,
                             std::chrono::year_month_day taskDate,
                             const FlightCheckSettings& settings)
    : course_(course),
      route_(route),
      taskDate_(taskDate),
      settings_(settings),
      section_(SpeedSectionCourse(course)),
      toGoal_(course),
      toEndOfSection_(section_),
      lineTolerance_(LineTolerance(course)) {}

FlightResult FlightChecker::Check(const Track& original, const std::string& trackName) const {
    FlightResult result;
    if (original.fixes.empty()) {
        result.problem = "no fix in the track";
        return result;
    }
    // The track without its GPS errors; copied only when it has any.
    const std::vector<size_t> errors = GpsErrors(original);
    std::optional<Track> cleaned;
    if (!errors.empty()) {
        cleaned = original;
        for (size_t i : errors) cleaned->fixes[i].valid = false;
    }
    const Track& track = cleaned ? *cleaned : original;
    result.note = LeftOutNote(track, errors.size());
    const double shift = LocalShift(course_, taskDate_, track, trackName);
    result.line = ThinnedLine(track, lineTolerance_);
    for (auto fix = track.fixes.rbegin(); fix != track.fixes.rend(); ++fix) {
        if (fix->valid) {
            result.landing = course::LatLon{fix->LatitudeDegrees(), fix->LongitudeDegrees()};
            break;
        }
    }
    const auto deadline =
        course_.deadline ? std::optional<double>(*course_.deadline) : std::nullopt;
    PointSource points(track, shift, deadline);
    Point point;
    if (!points.Next(point)) {
        result.problem = "no fix with a position before the deadline";
        return result;
    }

    const int count = static_cast<int>(course_.turnpoints.size());
    const int start = course::IndexOfRole(course_, course::Role::StartOfSpeedSection);
    const int end = course::EndOfSpeedSectionIndex(course_);
    const bool leads = start >= 0 && end > start && route_.speedSectionDistance > 0;
    CourseScan scan(course_, settings_.tolerance, BoundOf(track));
    BestPoint best(toGoal_);
    LeadingTrack leading(toEndOfSection_, SectionLength());
    bool leadingOn = false;
    const FlatFrom takeoff(point.position);
    bool leftTakeoff = false;

    scan.Begin(point);
    best.Add(point.position, scan.Next());
    for (Point previous = point; points.Next(point); previous = point) {
        scan.Step(previous, point);
        leftTakeoff = leftTakeoff || takeoff.To(point.position) >= kTakeoffRadius;
        if (leads && scan.StartMoved()) {
            leading.Start(*scan.Made(start), start + 1);
            leadingOn = true;
        }
        if (leadingOn && scan.Next() > end) {
            leading.Arrive(scan.Made(end)->time);
            leadingOn = false;
        }
        if (scan.Next() >= count) break;  // goal: nothing further counts
        for (int i = scan.MadeFrom(); i < scan.Next(); ++i) {
            best.Add(scan.Made(i)->position, i + 1);
        }
        if (leadingOn) leading.Add(point.time, point.position, scan.Next());
        best.Add(point.position, scan.Next());
    }
    if (!leftTakeoff) return result;

    for (int i = scan.First(); i < count; ++i) {
        if (scan.Made(i)) ++result.turnpointsReached;
    }
    if (start >= 0 && scan.Started()) {
        result.startCrossing = scan.Made(start);
        const double crossed = result.startCrossing->time;
        result.startTime = crossed;
        if (course_.type == course::SpeedSectionType::Race && !course_.startGates.empty()) {
            result.startTime = StartGate(course_.startGates, crossed);
        }
        if (end >= 0) result.endOfSpeedSection = scan.Made(end);
        if (leads) result.leading = leading.Summary();
    }

    if (scan.Made(count - 1)) {
        result.status = FlightStatus::Goal;
        result.goal = scan.Made(count - 1);
        result.distance = route_.distance / kMetresPerKm;
        return result;
    }
    result.status = FlightStatus::LandedOut;
    double flown = std::max(0.0, route_.distance - best.Exact(course_));
    // A pilot who never started is scored up to the start cylinder at most.
    if (!scan.Started()) flown = std::min(flown, route_.totals[start]);
    result.distance = flown / kMetresPerKm;
    return result;
}

double StartGate(const std::vector<course::LocalSeconds>& gates, double crossed) {
    const auto after = std::upper_bound(gates.begin(), gates.end(), crossed);
    return after == gates.begin() ? gates.front() : *std::prev(after);
}

FlightResult CheckFlight(const course::Course& course, const course::Route& route,
                         std::chrono::year_month_day taskDate, const Track& track,
                         const std::string& trackName, const FlightCheckSettings& settings) {
    return FlightChecker(course, route, taskDate, settings).Check(track, trackName);
}

}  // namespace tracks
