// The order in which a track makes the cylinders of a course, fed point by
// point.
//
// A cylinder counts when the straight line between two points crosses its
// edge, within the tolerance (crossing.h); the start only in its direction,
// after it opens and not after it closes, and again (a restart) while the
// turnpoint after it is still to make. Crossings are sought with geodesics
// only when the track may have come near the edge of a cylinder it has to
// make now: after each such search the scan notes how far the last point
// lies from those edges, and until the track has moved that far (by a
// MovementBound, which never falls short of the geodesic) no line between
// its points can reach one.
#pragma once

#include <optional>
#include <vector>

#include "course/course.h"
#include "tracks/crossing.h"
#include "tracks/nearby.h"

namespace tracks {

// A point of a flight: a fix with a position, on the task's local clock.
struct Point {
    double time = 0;  // local seconds of the task day
    course::LatLon position;
};

// When and where the track crossed a cylinder. Times are local seconds of
// the task day.
struct Crossing {
    double time = 0;
    course::LatLon position;
};

class CourseScan {
public:
    // `tolerance`: the share of a radius within which a crossing counts.
    // REQUIRES: course::CourseFault(course) is empty. Keeps a reference to
    // the course.
    CourseScan(const course::Course& course, double tolerance, MovementBound bound);

    // The flight's first point; call once, before Step.
    void Begin(const Point& first);
    // The track from the point before to `to`.
    void Step(const Point& from, const Point& to);

    // The first cylinder still to make (the turnpoints' count when goal is
    // made).
    int Next() const { return next_; }
    // The first cylinder to make: 1 after a take-off, else 0.
    int First() const { return first_; }
    const std::optional<Crossing>& Made(int index) const { return made_[index]; }
    bool Started() const { return start_ < 0 || made_[start_].has_value(); }
    // Whether the last Step found a (new) start crossing.
    bool StartMoved() const { return startMoved_; }
    // The cylinders the last Step made, first to last (a restart is not
    // among them).
    int MadeFrom() const { return madeFrom_; }

private:
    void Cross(const Segment& segment);
    void Record(int index, const Segment& segment, double fraction);
    Edge EdgeOf(int index) const;
    std::optional<double> StartCrossing(const Segment& segment, double from) const;
    std::optional<double> CrossNext(int index, const Segment& segment, double from) const;
    std::optional<GoalLine> MakeGoalLine() const;
    // How far the track may move from `at` before it can reach an edge it
    // has to make now.
    double Margin(course::LatLon at) const;

    const course::Course& course_;
    const double tolerance_;
    const MovementBound bound_;
    const int count_;
    const int start_;
    const int first_;
    std::optional<GoalLine> goalLine_;
    int next_ = 0;
    std::vector<std::optional<Crossing>> made_;
    bool startMoved_ = false;
    int madeFrom_ = 0;
    double margin_ = 0;  // m the track may move
    double moved_ = 0;   // m it has moved since the margin was taken (a bound)
};

}  // namespace tracks
