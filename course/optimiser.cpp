#include "course/optimiser.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <optional>

#include "course/geodesy.h"

// The route is found in two stages. First on a plane (the azimuthal
// equidistant projection about the course's middle): coordinate descent,
// each touching point in turn moved to the best place on its cylinder
// between its neighbours, the whole circle searched in the early sweeps so
// that the descent settles in the right valley. Then on the ellipsoid: the
// same descent from the plane's answer with Newton steps on exact geodesic
// distances and their derivatives, until no point moves by a millimetre.
// The plane only finds the valley; every distance reported is a geodesic.

namespace course {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

const GeographicLib::Geodesic& Wgs84() { return GeographicLib::Geodesic::WGS84(); }

// What the route must touch: a cylinder's edge, or the goal line (a stretch
// of the geodesic through `centre` at `azimuth`, `halfLength` each way).
struct Target {
    LatLon centre;
    double radius = 0;
    bool line = false;
    double azimuth = 0;
    double halfLength = 0;
};

// ---------------------------------------------------------------- plane

struct Vec {
    double x = 0;
    double y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Norm(Vec a) { return std::hypot(a.x, a.y); }

struct PlaneTarget {
    Vec centre;
    double radius = 0;
    bool line = false;
    Vec end1, end2;  // the goal line's ends
};

class Plane {
public:
    explicit Plane(LatLon middle) : projection_(Wgs84()), middle_(middle) {}
    Vec Forward(LatLon p) const {
        Vec v;
        projection_.Forward(middle_.lat, middle_.lon, p.lat, p.lon, v.x, v.y);
        return v;
    }
    LatLon Reverse(Vec v) const {
        LatLon p;
        projection_.Reverse(middle_.lat, middle_.lon, v.x, v.y, p.lat, p.lon);
        return p;
    }

private:
    GeographicLib::AzimuthalEquidistant projection_;
    LatLon middle_;
};

// Point on a planar circle at angle t (clockwise from north, radians).
Vec OnCircle(const PlaneTarget& t, double angle) {
    return t.centre + t.radius * Vec{std::sin(angle), std::cos(angle)};
}

// The point of a circle nearest to p.
Vec NearestOnCircle(const PlaneTarget& t, Vec p) {
    Vec d = p - t.centre;
    double n = Norm(d);
    if (n < 1e-9) return OnCircle(t, 0);
    return t.centre + (t.radius / n) * d;
}

Vec NearestOnSegment(Vec a, Vec b, Vec p) {
    Vec ab = b - a;
    double len2 = Dot(ab, ab);
    if (len2 < 1e-18) return a;
    double s = std::clamp(Dot(p - a, ab) / len2, 0.0, 1.0);
    return a + s * ab;
}

// Distances on the plane are smoothed, sqrt(d^2 + e^2), while the descent
// settles: where two touching points meet (two cylinders crossing at the
// route's corner) the plain distance has a kink that stops moving one point
// at a time; the smoothed one lets them slide. The smoothing shrinks to 0.
double Smoothed(Vec u, double smoothing) { return std::sqrt(Dot(u, u) + smoothing * smoothing); }

double PathThrough(Vec p, const Vec* a, const Vec* b, double smoothing) {
    return (a ? Smoothed(p - *a, smoothing) : 0) + (b ? Smoothed(p - *b, smoothing) : 0);
}

// First and second derivative of the smoothed |p(t) - q| along the circle,
// with p'(t) = dp and p''(t) = ddp.
void AddDistanceDerivatives(Vec p, Vec q, Vec dp, Vec ddp, double smoothing, double& d1,
                            double& d2) {
    Vec u = p - q;
    double h = Smoothed(u, smoothing);
    if (h < 1e-9) return;
    double along = Dot(dp, u) / h;
    d1 += along;
    d2 += (Dot(ddp, u) + Dot(dp, dp)) / h - along * along / h;
}

// The best angle on circle t between neighbours a and b (either may be
// missing). With `global` the whole circle is sampled first; otherwise
// Newton steps start from `angle`.
double BestAngle(const PlaneTarget& t, const Vec* a, const Vec* b, double angle, bool global,
                 double smoothing) {
    if (!a || !b) {
        Vec nearest = NearestOnCircle(t, a ? *a : *b);
        Vec d = nearest - t.centre;
        return std::atan2(d.x, d.y);
    }
    auto cost = [&](double s) { return PathThrough(OnCircle(t, s), a, b, smoothing); };
    double best = cost(angle);
    if (global) {
        constexpr int kSamples = 48;
        for (int i = 0; i < kSamples; ++i) {
            double s = angle + 2 * kPi * i / kSamples;
            double c = cost(s);
            if (c < best) best = c, angle = s;
        }
    }
    for (int i = 0; i < 30; ++i) {
        Vec p = OnCircle(t, angle);
        Vec dp = t.radius * Vec{std::cos(angle), -std::sin(angle)};
        Vec ddp = p - t.centre;
        ddp = -1.0 * ddp;
        double d1 = 0, d2 = 0;
        AddDistanceDerivatives(p, *a, dp, ddp, smoothing, d1, d2);
        AddDistanceDerivatives(p, *b, dp, ddp, smoothing, d1, d2);
        double step = d2 > 1e-12 ? -d1 / d2 : (d1 > 0 ? -0.1 : 0.1);
        step = std::clamp(step, -0.5, 0.5);
        bool better = false;
        for (; std::abs(step) * t.radius > 1e-6 && !better; step /= 2) {
            double c = cost(angle + step);
            if (c < best) better = true, best = c, angle += step;
        }
        if (!better) break;
    }
    return angle;
}

double PlaneLength(const std::optional<Vec>& start, const std::vector<Vec>& pts) {
    double total = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (i > 0)
            total += Norm(pts[i] - pts[i - 1]);
        else if (start)
            total += Norm(pts[0] - *start);
    }
    return total;
}

// Coordinate descent on the plane; returns a touching point per target.
std::vector<Vec> SolveOnPlane(const std::optional<Vec>& start,
                              const std::vector<PlaneTarget>& targets) {
    size_t n = targets.size();
    std::vector<Vec> pts(n);
    std::vector<double> angles(n, 0);
    // Start each point on the side of its cylinder that faces the next one.
    for (size_t k = 0; k < n; ++k) {
        const PlaneTarget& t = targets[k];
        Vec toward = k + 1 < n ? targets[k + 1].centre : (k > 0 ? targets[k - 1].centre : t.centre);
        if (t.line) {
            pts[k] = t.centre;
        } else {
            pts[k] = NearestOnCircle(t, toward);
            Vec d = pts[k] - t.centre;
            angles[k] = std::atan2(d.x, d.y);
        }
    }
    double previous = PlaneLength(start, pts);
    double smoothing = 100;
    for (int sweep = 0; sweep < 3000; ++sweep) {
        bool global = sweep < 4 || sweep % 25 == 0;
        double moved = 0;
        for (size_t k = 0; k < n; ++k) {
            const PlaneTarget& t = targets[k];
            const Vec* a = k > 0 ? &pts[k - 1] : (start ? &*start : nullptr);
            const Vec* b = k + 1 < n ? &pts[k + 1] : nullptr;
            Vec before = pts[k];
            if (t.line) {
                pts[k] = NearestOnSegment(t.end1, t.end2, a ? *a : (b ? *b : t.centre));
            } else if (t.radius > 0 && (a || b)) {
                angles[k] = BestAngle(t, a, b, angles[k], global, smoothing);
                pts[k] = OnCircle(t, angles[k]);
            } else if (t.radius == 0) {
                pts[k] = t.centre;
            }
            moved = std::max(moved, Norm(pts[k] - before));
        }
        double length = PlaneLength(start, pts);
        bool settled = !global && moved < 1e-4 && std::abs(previous - length) < 1e-7;
        previous = length;
        if (settled && smoothing == 0) break;
        if (settled || sweep % 100 == 99) smoothing = smoothing > 0.01 ? smoothing / 10 : 0;
    }
    return pts;
}

// ------------------------------------------------------------- ellipsoid

// A touching point on the ellipsoid with its parameter: the azimuth from
// the cylinder's centre (degrees), or the distance along the goal line.
struct Touch {
    double parameter = 0;
    LatLon point;
    double tangentAzimuth = 0;  // direction in which the parameter grows
    double scale = 0;           // metres moved per unit of the parameter
};

Touch TouchAt(const Target& t, double parameter) {
    Touch touch;
    touch.parameter = parameter;
    double azi2 = 0, m12 = 0;
    if (t.line) {
        Wgs84().Direct(t.centre.lat, t.centre.lon, t.azimuth, parameter, touch.point.lat,
                       touch.point.lon, azi2);
        touch.tangentAzimuth = azi2;
        touch.scale = 1;
    } else {
        Wgs84().Direct(t.centre.lat, t.centre.lon, parameter, t.radius, touch.point.lat,
                       touch.point.lon, azi2, m12);
        touch.tangentAzimuth = azi2 + 90;
        touch.scale = m12 * kDegree;
    }
    return touch;
}

struct Cost {
    double value = 0;
    double slope = 0;  // per unit of the parameter
    bool smooth = true;
};

Cost CostAt(const Touch& touch, const LatLon* a, const LatLon* b) {
    Cost c;
    double s = 0, azi1 = 0, azi2 = 0;
    if (a) {
        Wgs84().Inverse(a->lat, a->lon, touch.point.lat, touch.point.lon, s, azi1, azi2);
        c.value += s;
        if (s < 1e-3) c.smooth = false;
        c.slope += std::cos((azi2 - touch.tangentAzimuth) * kDegree);
    }
    if (b) {
        Wgs84().Inverse(touch.point.lat, touch.point.lon, b->lat, b->lon, s, azi1, azi2);
        c.value += s;
        if (s < 1e-3) c.smooth = false;
        c.slope -= std::cos((azi1 - touch.tangentAzimuth) * kDegree);
    }
    c.slope *= touch.scale;
    return c;
}

// Newton steps along one target between fixed neighbours; returns by how
// many metres the way through it got shorter.
double Polish(const Target& t, Touch& touch, const LatLon* a, const LatLon* b) {
    if (!t.line && t.radius == 0) return 0;
    Cost here = CostAt(touch, a, b);
    double before = here.value;
    // Metres per unit of the parameter decide the probe and the largest step.
    double unit = std::max(std::abs(touch.scale), 1e-9);
    for (int i = 0; i < 8 && here.smooth; ++i) {
        double probe = 0.5 / unit;
        Touch ahead = TouchAt(t, touch.parameter + probe);
        Cost there = CostAt(ahead, a, b);
        double curvature = (there.slope - here.slope) / probe;
        double step = curvature > 0 ? -here.slope / curvature : (here.slope > 0 ? -20 : 20) / unit;
        step = std::clamp(step, -2000 / unit, 2000 / unit);
        Touch next;
        Cost after;
        bool better = false;
        // Steps below a tenth of a millimetre change nothing measurable.
        for (; std::abs(step) * unit > 1e-4 && !better; step /= 2) {
            double p = touch.parameter + step;
            if (t.line) p = std::clamp(p, -t.halfLength, t.halfLength);
            next = TouchAt(t, p);
            after = CostAt(next, a, b);
            better = after.value < here.value;
        }
        if (!better) break;
        double gain = here.value - after.value;
        touch = next;
        here = after;
        if (gain < 1e-6) break;
    }
    return before - here.value;
}

Route MeasuredRoute(std::vector<LatLon> points) {
    Route r;
    r.points = std::move(points);
    r.legs.assign(r.points.size(), 0);
    r.totals.assign(r.points.size(), 0);
    for (size_t i = 1; i < r.points.size(); ++i) {
        r.legs[i] = Distance(r.points[i - 1], r.points[i]);
        r.totals[i] = r.totals[i - 1] + r.legs[i];
    }
    r.distance = r.totals.empty() ? 0 : r.totals.back();
    return r;
}

// The middle of the targets' bounding box, longitudes taken relative to the
// first so that a course across the antimeridian stays whole.
LatLon Middle(const std::optional<LatLon>& start, const std::vector<Target>& targets) {
    LatLon ref = start ? *start : targets.front().centre;
    double lat_lo = ref.lat, lat_hi = ref.lat, dlon_lo = 0, dlon_hi = 0;
    for (const Target& t : targets) {
        double dlon = std::remainder(t.centre.lon - ref.lon, 360.0);
        lat_lo = std::min(lat_lo, t.centre.lat);
        lat_hi = std::max(lat_hi, t.centre.lat);
        dlon_lo = std::min(dlon_lo, dlon);
        dlon_hi = std::max(dlon_hi, dlon);
    }
    return {(lat_lo + lat_hi) / 2, std::remainder(ref.lon + (dlon_lo + dlon_hi) / 2, 360.0)};
}

// The shortest route from `start` (or from anywhere on the first target)
// touching every target in order: one point per target, after the start.
std::vector<LatLon> SolveDistinct(const std::optional<LatLon>& start,
                                  const std::vector<Target>& targets);

bool SameCylinder(const Target& a, const Target& b) {
    return !a.line && !b.line && std::abs(a.radius - b.radius) < 1e-3 &&
           Distance(a.centre, b.centre) < 1e-3;
}

// A cylinder repeated at once is touched at the same point both times: it is
// solved as one, and its point given to both.
std::vector<LatLon> Solve(const std::optional<LatLon>& start, const std::vector<Target>& targets) {
    std::vector<Target> distinct;
    std::vector<size_t> slot;
    for (const Target& t : targets) {
        if (distinct.empty() || !SameCylinder(distinct.back(), t)) distinct.push_back(t);
        slot.push_back(distinct.size() - 1);
    }
    std::vector<LatLon> points = SolveDistinct(start, distinct);
    std::vector<LatLon> all;
    for (size_t s : slot) all.push_back(points[s]);
    return all;
}

std::vector<LatLon> SolveDistinct(const std::optional<LatLon>& start,
                                  const std::vector<Target>& targets) {
    Plane plane(Middle(start, targets));
    std::vector<PlaneTarget> flat;
    for (const Target& t : targets) {
        PlaneTarget p;
        p.centre = plane.Forward(t.centre);
        p.radius = t.radius;
        p.line = t.line;
        if (t.line) {
            p.end1 = plane.Forward(Destination(t.centre, t.azimuth, -t.halfLength));
            p.end2 = plane.Forward(Destination(t.centre, t.azimuth, t.halfLength));
        }
        flat.push_back(p);
    }
    std::optional<Vec> flat_start;
    if (start) flat_start = plane.Forward(*start);
    std::vector<Vec> guess = SolveOnPlane(flat_start, flat);

    size_t n = targets.size();
    std::vector<Touch> touches(n);
    for (size_t k = 0; k < n; ++k) {
        const Target& t = targets[k];
        LatLon near = plane.Reverse(guess[k]);
        double parameter = 0;
        if (t.line) {
            Geodesic g = Inverse(t.centre, near);
            parameter = g.distance * std::cos((g.azimuthAtA - t.azimuth) * kDegree);
            parameter = std::clamp(parameter, -t.halfLength, t.halfLength);
        } else if (t.radius > 0) {
            parameter = Inverse(t.centre, near).azimuthAtA;
        }
        touches[k] = TouchAt(t, parameter);
        if (!t.line && t.radius == 0) touches[k].point = t.centre;
    }
    // The plane's answer is close: its error in length is of the second
    // order in how far its points lie from the best ones. A sweep that
    // shortens the route by less than a millimetre ends the polish.
    for (int sweep = 0; sweep < 60; ++sweep) {
        double gain = 0;
        for (size_t k = 0; k < n; ++k) {
            const LatLon* a = k > 0 ? &touches[k - 1].point : (start ? &*start : nullptr);
            const LatLon* b = k + 1 < n ? &touches[k + 1].point : nullptr;
            if (!a && !b) continue;
            gain += Polish(targets[k], touches[k], a, b);
        }
        if (gain < 1e-3) break;
    }
    std::vector<LatLon> points;
    for (const Touch& t : touches) points.push_back(t.point);
    return points;
}

// The goal line lies square to the direction from the centre of the last
// turnpoint before goal whose centre differs from goal's.
double GoalLineAzimuth(const Course& course) {
    const auto& tps = course.turnpoints;
    LatLon goal = tps.back().turnpoint.position;
    for (size_t i = tps.size() - 1; i-- > 0;) {
        Geodesic g = Inverse(goal, tps[i].turnpoint.position);
        if (g.distance > 0.01) return g.azimuthAtA + 90;
    }
    return 90;
}

std::vector<Target> TargetsFrom(const Course& course, size_t first) {
    std::vector<Target> targets;
    const auto& tps = course.turnpoints;
    for (size_t i = first; i < tps.size(); ++i) {
        Target t;
        t.centre = tps[i].turnpoint.position;
        t.radius = tps[i].radius;
        if (i + 1 == tps.size() && course.goalType == GoalType::Line) {
            t.line = true;
            t.radius = 0;
            t.azimuth = GoalLineAzimuth(course);
            t.halfLength = course.goalLineLength / 2;
        }
        targets.push_back(t);
    }
    return targets;
}

}  // namespace

Route ShortestRouteFrom(const Course& course, LatLon from, std::size_t first) {
    std::vector<LatLon> points{from};
    if (first < course.turnpoints.size()) {
        std::vector<LatLon> rest = Solve(from, TargetsFrom(course, first));
        points.insert(points.end(), rest.begin(), rest.end());
    }
    return MeasuredRoute(std::move(points));
}

double RemainingDistance(const Course& course, LatLon from, std::size_t first) {
    return ShortestRouteFrom(course, from, first).distance;
}

LatLon PointAlong(const Route& route, double metres) {
    if (metres <= 0) return route.points.front();
    for (size_t i = 1; i < route.points.size(); ++i) {
        if (metres <= route.totals[i] && route.legs[i] > 0) {
            Geodesic leg = Inverse(route.points[i - 1], route.points[i]);
            return Destination(route.points[i - 1], leg.azimuthAtA, metres - route.totals[i - 1]);
        }
    }
    return route.points.back();
}

Route OptimisedRoute(const Course& course) {
    Route route;
    if (course.turnpoints.empty()) return route;
    if (course.turnpoints.front().role == Role::Takeoff) {
        route = ShortestRouteFrom(course, course.turnpoints.front().turnpoint.position, 1);
    } else {
        route = MeasuredRoute(Solve(std::nullopt, TargetsFrom(course, 0)));
    }
    int sss = IndexOfRole(course, Role::StartOfSpeedSection);
    int ess = EndOfSpeedSectionIndex(course);
    if (sss >= 0 && ess > sss) route.speedSectionDistance = route.totals[ess] - route.totals[sss];
    return route;
}

}  // namespace course
