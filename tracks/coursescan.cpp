#include "tracks/coursescan.h"

#include <algorithm>
#include <limits>

#include "course/geodesy.h"

namespace tracks {

CourseScan::CourseScan(const course::Course& course, double tolerance, MovementBound bound)
    : course_(course),
      tolerance_(tolerance),
      bound_(bound),
      count_(static_cast<int>(course.turnpoints.size())),
      start_(course::IndexOfRole(course, course::Role::StartOfSpeedSection)),
      first_(course::IndexOfRole(course, course::Role::Takeoff) == 0 ? 1 : 0),
      made_(course.turnpoints.size()) {
    if (course.goalType == course::GoalType::Line) goalLine_ = MakeGoalLine();
}

void CourseScan::Begin(const Point& first) {
    next_ = first_;
    madeFrom_ = next_;
    margin_ = Margin(first.position);
    moved_ = 0;
}

void CourseScan::Step(const Point& from, const Point& to) {
    startMoved_ = false;
    madeFrom_ = next_;
    moved_ += bound_(from.position, to.position);
    if (moved_ < margin_) return;
    Cross(Segment(from.position, from.time, to.position, to.time));
    margin_ = Margin(to.position);
    moved_ = 0;
}

double CourseScan::Margin(course::LatLon at) const {
    double margin = std::numeric_limits<double>::infinity();
    const auto watch = [&](int index) {
        const course::TaskTurnpoint& tp = course_.turnpoints[index];
        const double d = course::Distance(at, tp.turnpoint.position);
        if (index == count_ - 1 && goalLine_) {
            // Within the goal line's half disc the line may be crossed at
            // any step.
            margin = std::min(margin, std::max(0.0, d - goalLine_->halfLength));
            return;
        }
        const Edge edge = EdgeOf(index);
        const double away = d > edge.Outer()   ? d - edge.Outer()
                            : d < edge.Inner() ? edge.Inner() - d
                                               : 0;
        margin = std::min(margin, away);
    };
    if (next_ < count_) watch(next_);
    if (start_ >= 0 && next_ == start_ + 1) watch(start_);
    return margin;
}

// The cylinders the segment makes, in order, and a new start while the
// turnpoint after the start is still to make.
void CourseScan::Cross(const Segment& segment) {
    double from = 0;
    bool startLooked = false;
    while (next_ < count_) {
        if (start_ >= 0 && next_ == start_ + 1 && !startLooked) {
            startLooked = true;
            const auto restart = StartCrossing(segment, from);
            const auto onward = CrossNext(next_, segment, from);
            if (restart && (!onward || *restart <= *onward)) {
                Record(start_, segment, *restart);
                startMoved_ = true;
                madeFrom_ = next_;
                from = *restart;
                continue;
            }
        }
        const auto fraction =
            next_ == start_ ? StartCrossing(segment, from) : CrossNext(next_, segment, from);
        if (!fraction) break;
        if (next_ == start_) {
            startLooked = true;
            startMoved_ = true;
        }
        Record(next_, segment, *fraction);
        from = *fraction;
        ++next_;
    }
}

void CourseScan::Record(int index, const Segment& segment, double fraction) {
    made_[index] = Crossing{segment.TimeAt(fraction), segment.At(fraction)};
}

Edge CourseScan::EdgeOf(int index) const {
    const course::TaskTurnpoint& turnpoint = course_.turnpoints[index];
    return {turnpoint.turnpoint.position, turnpoint.radius, tolerance_};
}

// A crossing of the start cylinder in its direction, after the start opens
// and not after it closes.
std::optional<double> CourseScan::StartCrossing(const Segment& segment, double from) const {
    if (!course_.startGates.empty()) {
        from = std::max(from, segment.FractionAt(course_.startGates.front()));
        if (segment.TimeAt(1) < course_.startGates.front()) return std::nullopt;
    }
    const Way way = course_.startDirection == course::StartDirection::Exit ? Way::Exit : Way::Enter;
    const auto fraction = CrossEdge(segment, from, EdgeOf(start_), way);
    if (fraction && course_.startClose && segment.TimeAt(*fraction) > *course_.startClose) {
        return std::nullopt;
    }
    return fraction;
}

std::optional<double> CourseScan::CrossNext(int index, const Segment& segment, double from) const {
    if (index == count_ - 1 && goalLine_) return CrossGoalLine(segment, from, *goalLine_);
    return CrossEdge(segment, from, EdgeOf(index), Way::Touch);
}

// The goal line lies square to the way the course comes in: from the last
// turnpoint before goal with another centre.
std::optional<GoalLine> CourseScan::MakeGoalLine() const {
    const course::LatLon goal = course_.turnpoints.back().turnpoint.position;
    for (int i = count_ - 2; i >= 0; --i) {
        const course::LatLon from = course_.turnpoints[i].turnpoint.position;
        const course::Geodesic leg = course::Inverse(from, goal);
        if (leg.distance > 1) return GoalLine{goal, leg.azimuthAtB, course_.goalLineLength / 2};
    }
    return std::nullopt;
}

}  // namespace tracks
