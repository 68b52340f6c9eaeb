#include "tracks/remaining.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "course/geodesy.h"
#include "tracks/nearby.h"

namespace tracks {
namespace {

// Table spacing: at most a degree of the edge, and at most this far along it.
constexpr double kLargestSpacing = 200;  // m
constexpr double kLineSpacing = 20;      // m along a goal line
// The touching point is sought until the stride along the edge is below
// this; the way is flat there, so the value is off by far less.
constexpr double kTableTolerance = 0.001;  // m along the edge
constexpr double kPointTolerance = 20;     // m along the edge
constexpr int kWideSamples = 24;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double CatmullRom(double v0, double v1, double v2, double v3, double f) {
    return v1 + 0.5 * f *
                    (v2 - v0 + f * (2 * v0 - 5 * v1 + 4 * v2 - v3 + f * (3 * (v1 - v2) + v3 - v0)));
}

// The goal line lies square to the direction from the centre of the last
// turnpoint before goal whose centre differs from goal's, as the
// optimiser lays it.
double GoalLineAzimuth(const course::Course& course) {
    const auto& tps = course.turnpoints;
    const course::LatLon goal = tps.back().turnpoint.position;
    for (size_t i = tps.size() - 1; i-- > 0;) {
        const course::Geodesic g = course::Inverse(goal, tps[i].turnpoint.position);
        if (g.distance > 0.01) return g.azimuthAtA + 90;
    }
    return 90;
}

}  // namespace

struct RemainingField::Entry {
    // 0 empty, 1 being filled, 2 filled: the values below are written
    // before 2 is stored (release) and read after it is seen (acquire).
    std::atomic<int> state{0};
    course::LatLon position;
    double tail = 0;       // m on from here to goal
    double parameter = 0;  // where the way on touches the next target
};

// What the way must touch: a cylinder's edge (parameter: the azimuth from
// its centre, in degrees, all the way round), a point (radius 0), or the
// goal line (parameter: metres along it from its centre, -half..half).
struct RemainingField::Target {
    course::LatLon centre;
    double radius = 0;
    bool line = false;
    double azimuth = 0;     // the line's direction
    double halfLength = 0;  // the line's half length
    double spacing = 0;     // parameter between entries
    long count = 0;
    std::unique_ptr<Entry[]> entries;

    bool Point() const { return !line && radius <= 0; }
    // Metres along the edge per unit of the parameter.
    double Scale() const { return line ? 1 : radius * kRadian; }

    course::LatLon PositionOf(long k) const {
        course::LatLon at;
        if (line) {
            GeographicLib::Geodesic::WGS84().Direct(centre.lat, centre.lon, azimuth,
                                                    -halfLength + k * spacing, at.lat, at.lon);
        } else if (Point()) {
            at = centre;
        } else {
            GeographicLib::Geodesic::WGS84().Direct(centre.lat, centre.lon, k * spacing, radius,
                                                    at.lat, at.lon);
        }
        return at;
    }

    double Clamp(double p) const { return line ? std::clamp(p, -halfLength, halfLength) : p; }
};

RemainingField::RemainingField(const course::Course& course) {
    const auto& tps = course.turnpoints;
    for (size_t i = 0; i < tps.size(); ++i) {
        auto target = std::make_unique<Target>();
        target->centre = tps[i].turnpoint.position;
        target->radius = tps[i].radius;
        if (i + 1 == tps.size() && course.goalType == course::GoalType::Line) {
            target->line = true;
            target->azimuth = GoalLineAzimuth(course);
            target->halfLength = course.goalLineLength / 2;
            target->count = std::max(
                2L, static_cast<long>(std::ceil(course.goalLineLength / kLineSpacing)) + 1);
            target->spacing = course.goalLineLength / (target->count - 1);
        } else if (target->Point()) {
            target->count = 1;
        } else {
            const double degrees = std::min(1.0, kLargestSpacing / target->Scale());
            target->count = static_cast<long>(std::ceil(360 / degrees));
            target->spacing = 360.0 / target->count;
        }
        target->entries = std::make_unique<Entry[]>(target->count);
        targets_.push_back(std::move(target));
    }
}

RemainingField::~RemainingField() = default;

double RemainingField::Slack(double reach) {
    // Interpolation and the parabolic step stay within a centimetre; the
    // flat distance's error grows with the cube of the distance.
    return 0.05 + 4e-15 * reach * reach * reach;
}

const RemainingField::Entry& RemainingField::EntryAt(std::size_t index, long k) const {
    const Target& target = *targets_[index];
    Entry& entry = target.entries[k];
    if (entry.state.load(std::memory_order_acquire) == 2) return entry;
    // Worked out before it is claimed: a thread that finds it claimed by
    // another waits only for that one's stores.
    const course::LatLon position = target.PositionOf(k);
    double parameter = 0;
    double tail = 0;
    if (index + 1 < targets_.size()) {
        const Target& next = *targets_[index + 1];
        // A neighbour's answer is where to start; else a search all round.
        bool wide = true;
        for (long n : {k - 1, k + 1}) {
            if (n < 0 || n >= target.count) continue;
            if (target.entries[n].state.load(std::memory_order_acquire) == 2) {
                parameter = target.entries[n].parameter;
                wide = false;
                break;
            }
        }
        tail = Least(next, index + 1, position, true, parameter, nullptr, wide);
    }
    int empty = 0;
    if (entry.state.compare_exchange_strong(empty, 1, std::memory_order_acq_rel)) {
        entry.position = position;
        entry.tail = tail;
        entry.parameter = parameter;
        entry.state.store(2, std::memory_order_release);
    } else {
        while (entry.state.load(std::memory_order_acquire) != 2) {
        }
    }
    return entry;
}

double RemainingField::Least(const Target& target, std::size_t index, course::LatLon at, bool exact,
                             double& parameter, course::LatLon* touch, bool searchWide) const {
    const FlatFrom flat(at);
    if (target.Point()) {
        const Entry& entry = EntryAt(index, 0);
        if (touch) *touch = entry.position;
        return (exact ? course::Distance(at, entry.position) : flat.To(entry.position)) +
               entry.tail;
    }
    // The edge point and the way on at parameter p, interpolated.
    const auto edge = [&](double p, course::LatLon& position) {
        const double t =
            target.line ? (p + target.halfLength) / target.spacing : p / target.spacing;
        long k = static_cast<long>(std::floor(t));
        if (target.line) {
            k = std::clamp(k, 0L, target.count - 2);
        } else {
            k %= target.count;
            if (k < 0) k += target.count;
        }
        const double f = t - std::floor(t) + (target.line ? std::floor(t) - k : 0);
        const Entry* e[4];
        for (int j = 0; j < 4; ++j) {
            long n = k - 1 + j;
            if (target.line) {
                n = std::clamp(n, 0L, target.count - 1);
            } else if (n < 0) {
                n += target.count;
            } else if (n >= target.count) {
                n -= target.count;
            }
            e[j] = &EntryAt(index, n);
        }
        const double lon = e[1]->position.lon;
        const auto rel = [&](int j) { return LongitudeDifference(lon, e[j]->position.lon); };
        position.lat = CatmullRom(e[0]->position.lat, e[1]->position.lat, e[2]->position.lat,
                                  e[3]->position.lat, f);
        position.lon = lon + CatmullRom(rel(0), 0, rel(2), rel(3), f);
        return CatmullRom(e[0]->tail, e[1]->tail, e[2]->tail, e[3]->tail, f);
    };
    const auto value = [&](double p) {
        course::LatLon position;
        const double tail = edge(p, position);
        return flat.To(position) + tail;
    };

    double p = target.Clamp(parameter);
    double h = target.spacing / 4;
    if (searchWide) {
        const double lo = target.line ? -target.halfLength : 0;
        const double span = target.line ? 2 * target.halfLength : 360;
        double best = kInfinity;
        for (int i = 0; i < kWideSamples; ++i) {
            const double q = lo + span * (target.line ? i / (kWideSamples - 1.0)
                                                      : i / static_cast<double>(kWideSamples));
            const double v = value(q);
            if (v < best) best = v, p = q;
        }
        h = span / kWideSamples / 2;
    }
    // Parabolic steps on a shrinking stride; near the least value the way is
    // flat, so a touching point a few metres off changes it by millimetres.
    const double least = (exact ? kTableTolerance : kPointTolerance) / target.Scale();
    double here = value(p);
    for (int round = 0; round < 100; ++round) {
        const double a = target.Clamp(p - h), b = target.Clamp(p + h);
        const double atA = a != p ? value(a) : kInfinity;
        const double atB = b != p ? value(b) : kInfinity;
        if (atA < here || atB < here) {
            // Downhill: move, and stride out while the way keeps falling.
            if (atA < atB) {
                p = a, here = atA;
            } else {
                p = b, here = atB;
            }
            h *= 1.5;
            continue;
        }
        if (atA < kInfinity && atB < kInfinity) {
            const double curve = atA - 2 * here + atB;
            if (curve > 0) {
                const double q = target.Clamp(p + 0.5 * h * (atA - atB) / curve);
                const double atQ = value(q);
                if (atQ < here) p = q, here = atQ;
            }
        }
        if (h <= least) break;
        h /= 8;
    }
    if (!target.line) p -= 360 * std::floor(p / 360);
    parameter = p;
    if (exact || touch) {
        course::LatLon position;
        const double tail = edge(p, position);
        if (touch) *touch = position;
        here = (exact ? course::Distance(at, position) : flat.To(position)) + tail;
    }
    return here;
}

RemainingField::Estimate RemainingField::From(course::LatLon at, std::size_t first,
                                              Hint& hint) const {
    const bool wide = hint.first != first;
    double parameter = wide ? 0 : hint.parameter;
    Estimate estimate;
    const Target& target = *targets_[first];
    estimate.distance = Least(target, first, at, false, parameter, &estimate.touch, wide);
    const FlatFrom flat(at);
    estimate.reach = flat.To(estimate.touch);
    estimate.centre = flat.To(target.centre);
    hint.first = first;
    hint.parameter = parameter;
    return estimate;
}

void RemainingFollower::Anchor(course::LatLon at, std::size_t first) {
    const RemainingField::Estimate estimate = field_.From(at, first, hint_);
    anchored_ = true;
    first_ = first;
    anchor_ = at;
    value_ = estimate.distance;
    const Radii radii = RadiiAt(at.lat);
    metresNorth_ = radii.m * kRadian;
    metresEast_ = radii.p * kRadian;
    const double north = metresNorth_ * (estimate.touch.lat - at.lat);
    const double east = metresEast_ * LongitudeDifference(at.lon, estimate.touch.lon);
    const double length = std::sqrt(north * north + east * east);
    towardsNorth_ = length > 0 ? north / length : 0;
    towardsEast_ = length > 0 ? east / length : 0;
    nearer_ = std::min(estimate.reach, estimate.centre);
}

bool RemainingFollower::Model(course::LatLon at, std::size_t first, double& value, double& error,
                              double& offset) const {
    if (!anchored_ || first != first_) return false;
    const double north = metresNorth_ * (at.lat - anchor_.lat);
    const double east = metresEast_ * LongitudeDifference(anchor_.lon, at.lon);
    const double offset2 = north * north + east * east;
    const double along = north * towardsNorth_ + east * towardsEast_;
    const double aside2 = std::max(0.0, offset2 - along * along);
    value = value_ - along;
    // Twice the bend of the way to a point `left` metres ahead: the way to a
    // cylinder bends no more than that to its touching point or centre.
    const double left = nearer_ - along;
    error = left > kTolerance ? aside2 / left : std::numeric_limits<double>::infinity();
    offset = std::sqrt(offset2);
    return true;
}

double RemainingFollower::At(course::LatLon at, std::size_t first) {
    double value = 0, error = 0, offset = 0;
    if (Model(at, first, value, error, offset) && error <= kTolerance) return value;
    Anchor(at, first);
    return value_;
}

double RemainingFollower::AtUnless(course::LatLon at, std::size_t first, double bound) {
    double value = 0, error = 0, offset = 0;
    if (Model(at, first, value, error, offset)) {
        if (error <= kTolerance) return value;
        // Below the anchor by the way from it at most.
        if (value_ - offset >= bound + kTolerance) return bound;
    }
    Anchor(at, first);
    return value_;
}

}  // namespace tracks
