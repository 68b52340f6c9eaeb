// Remaining distances to goal from any point of a flight, quick enough to
// be worked out at every fix.
//
// From a point x with cylinder i still to make, the shortest way to goal
// touches i's edge at some point q and goes on from there: the remaining
// distance is the least of d(x, q) + T(q) over the edge, where T(q) is the
// shortest way on from q through the cylinders after i. T is tabulated per
// cylinder at points of its edge at most a degree (and 200 m) apart, filled
// when first needed and interpolated between them; each entry is itself the
// least of an exact geodesic plus the next cylinder's table, so the tables
// of a task are built from goal backwards and shared by every pilot. The
// distance from x to the edge is a FlatDistance (nearby.h), and the least
// value is found by parabolic steps from the answer of the fix before.
//
// The estimate keeps within a few centimetres of course::RemainingDistance
// for points up to 50 km from the cylinder to make, and within metres up
// to 100 km; Slack() bounds it. The flight check works out its final
// distance with course::RemainingDistance itself.
//
// Thread rules: Estimate may be called from several threads at once; a
// table entry is filled by whichever thread needs it first (two threads may
// both work it out; it is stored once).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "course/course.h"

namespace tracks {

class RemainingField {
public:
    // REQUIRES: course::CourseFault(course) is empty. Keeps no reference.
    explicit RemainingField(const course::Course& course);
    ~RemainingField();
    RemainingField(const RemainingField&) = delete;
    RemainingField& operator=(const RemainingField&) = delete;

    // Where the way from the last point asked touched the cylinder to make:
    // the next point starts its search there. One per flight.
    struct Hint {
        std::size_t first = static_cast<std::size_t>(-1);
        double parameter = 0;
    };

    struct Estimate {
        double distance = 0;   // m to goal
        course::LatLon touch;  // where the way touches cylinder `first`
        double reach = 0;      // m from the point to `touch`
        double centre = 0;     // m from the point to the centre of `first`
    };

    // The remaining distance from `at` through cylinders first..last to
    // goal. REQUIRES: first < the number of turnpoints.
    Estimate From(course::LatLon at, std::size_t first, Hint& hint) const;

    // How far From() may be off for a point `reach` metres from the
    // cylinder to make.
    static double Slack(double reach);

private:
    struct Target;
    struct Entry;
    const Entry& EntryAt(std::size_t index, long k) const;
    double Least(const Target& target, std::size_t index, course::LatLon at, bool exact,
                 double& parameter, course::LatLon* touch, bool searchWide) const;

    std::vector<std::unique_ptr<Target>> targets_;
};

// Follows one flight's remaining distance fix by fix. Near a point where it
// was worked out, the remaining distance is that value less the way made
// towards the touching point: exactly so straight towards it (the shortest
// way from there is the rest of the same way), and off by at most
// (offset aside)² / (distance left to the touching point or the cylinder's
// centre, whichever is nearer) to the side, twice the bend of the way to a
// point. A fix whose value is sure to half a metre takes it from there,
// others get a new estimate; a fix that cannot come below a bound (the
// remaining distance falls at most by the way flown) needs none. So a
// glide at the course or a climb in a thermal costs a few estimates, not
// one per fix.
//
// Thread rules: one follower per flight; the field may be shared.
class RemainingFollower {
public:
    // Metres the value may be off, beyond the field's own Slack.
    static constexpr double kTolerance = 0.5;

    explicit RemainingFollower(const RemainingField& field) : field_(field) {}

    // The remaining distance from `at` with cylinder `first` to make.
    double At(course::LatLon at, std::size_t first);

    // As At, but when the point cannot be below `bound` (by more than the
    // tolerance) it may answer any value not below `bound`.
    double AtUnless(course::LatLon at, std::size_t first, double bound);

private:
    // The model's value at `at` and how far it may be off.
    bool Model(course::LatLon at, std::size_t first, double& value, double& error,
               double& offset) const;
    void Anchor(course::LatLon at, std::size_t first);

    const RemainingField& field_;
    RemainingField::Hint hint_;
    bool anchored_ = false;
    std::size_t first_ = 0;
    course::LatLon anchor_;
    double value_ = 0;
    double metresNorth_ = 0, metresEast_ = 0;    // per degree, at the anchor
    double towardsNorth_ = 0, towardsEast_ = 0;  // unit vector to the touching point
    double nearer_ = 0;  // m to the nearer of the touching point and the centre
};

}  // namespace tracks
