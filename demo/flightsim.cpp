#include "demo/flightsim.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "course/geodesy.h"

namespace demo {
namespace {

using course::LatLon;

constexpr double kSecondsPerDay = 86'400;
// A thermal keeps this far from every cylinder's edge, beyond its own size.
constexpr double kEdgeClearance = 30;  // m
// No thermal this close before the landing point: the pilot glides in.
constexpr double kFinalGlide = 400;  // m
// How far before the start cylinder's edge a pilot waits for his start.
constexpr double kWaitBeforeStart = 1500;  // m
constexpr double kGlideRatio = 9;
constexpr double kClimbRate = 2.5;             // m/s
constexpr double kCloudBase = 3200;            // m
constexpr double kUnitsPerDegree = 6'000'000;  // 1/100,000 arc minute
const double kNoRoute = std::numeric_limits<double>::quiet_NaN();

// Deterministic everywhere: the raw Mersenne Twister output only.
class Dice {
public:
    explicit Dice(uint32_t seed) : engine_(seed) {}
    double Uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }
    bool Chance(double p) { return Uniform(0, 1) < p; }

private:
    std::mt19937 engine_;
};

// The optimised route as a path: a position for every distance along it.
class RoutePath {
public:
    explicit RoutePath(const course::Route& route) : route_(route) {
        for (size_t i = 1; i < route.points.size(); ++i) {
            const LatLon a = route.points[i - 1], b = route.points[i];
            lines_.push_back(
                GeographicLib::Geodesic::WGS84().InverseLine(a.lat, a.lon, b.lat, b.lon));
        }
    }

    double Length() const { return route_.distance; }
    double Total(int index) const { return index < 0 ? 0 : route_.totals[index]; }

    // The route's corners strictly between s0 and s1, in order.
    std::vector<double> CornersBetween(double s0, double s1) const {
        std::vector<double> corners;
        for (double total : route_.totals) {
            if (total > s0 + 1e-6 && total < s1 - 1e-6) corners.push_back(total);
        }
        return corners;
    }

    // The point at s and the direction the route runs there (leaving it at
    // a corner).
    LatLon At(double s, double* azimuth = nullptr) const {
        if (lines_.empty()) return route_.points.front();
        size_t leg = 0;
        while (leg + 1 < lines_.size() &&
               (s >= route_.totals[leg + 1] || lines_[leg].Distance() <= 0)) {
            ++leg;
        }
        LatLon at;
        double azi = 0;
        lines_[leg].Position(std::clamp(s - route_.totals[leg], 0.0, lines_[leg].Distance()),
                             at.lat, at.lon, azi);
        if (azimuth) *azimuth = azi;
        return at;
    }

private:
    const course::Route& route_;
    std::vector<GeographicLib::GeodesicLine> lines_;
};

// One stretch of the flight; its ends fall on fixes.
struct Piece {
    enum Kind { Ground, Line, Circle } kind = Ground;
    double t0 = 0, t1 = 0;
    LatLon from, to;  // Ground: at from; Line: from -> to; Circle: about the centre from
    // Where on the route: a Line on it runs from s0 to s1, a Circle and
    // Ground stay at s0. NaN off the route.
    double s0 = 0, s1 = 0;
    double radius = 0, period = 0, azimuth0 = 0, turn = 1;  // Circle
    double alt0 = 0, alt1 = 0;

    // Route position at t: where the pilot is along the route (a Circle
    // counts as its point, which it never gets ahead of).
    double RouteAt(double t) const {
        if (kind != Line || t1 <= t0) return s0;
        return s0 + (s1 - s0) * std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
    }
    // When a Line on the route passes s.
    double TimeAt(double s) const { return t0 + (t1 - t0) * (s - s0) / (s1 - s0); }
};

// Builds the pieces of a flight from its plan.
class Simulator {
public:
    Simulator(const course::Course& course, const course::Route& route, const FlightPlan& plan)
        : course_(course),
          path_(route),
          plan_(plan),
          dice_(plan.seed),
          interval_(std::clamp(plan.interval, 1, 5)) {
        t_ = std::floor((plan.takeoff - 60) / interval_) * interval_;
        ground_ = std::max(course.turnpoints.front().turnpoint.altitude, 0.0);
        alt_ = ground_;
    }

    std::vector<Piece> Fly() {
        Ground(path_.At(0), std::ceil(plan_.takeoff / interval_) * interval_ - t_);
        if (plan_.staysOnTakeoff) {
            for (int i = 0; i < 20; ++i) {
                Ground(
                    course::Destination(path_.At(0), dice_.Uniform(0, 360), dice_.Uniform(0, 40)),
                    Aligned(dice_.Uniform(30, 120)));
            }
            return pieces_;
        }
        Thermal(plan_.climbSeconds);
        if (plan_.start) {
            WaitForStart(
                path_.Total(course::IndexOfRole(course_, course::Role::StartOfSpeedSection)),
                *plan_.start);
        }
        OnCourse();
        return pieces_;
    }

private:
    double Aligned(double seconds) const {
        return std::max(1.0, std::round(seconds / interval_)) * interval_;
    }

    void Add(Piece piece, double seconds) {
        piece.t0 = t_;
        piece.t1 = t_ + seconds;
        t_ = piece.t1;
        pieces_.push_back(piece);
    }

    void Ground(LatLon at, double seconds) {
        if (seconds <= 0) return;
        Piece piece;
        piece.from = at;
        piece.s0 = s_;
        piece.alt0 = piece.alt1 = alt_ = ground_;
        Add(piece, seconds);
    }

    // Glides along the route to `target`, a piece per stretch between
    // corners, each a whole number of fix intervals long.
    void GlideTo(double target, double speed) {
        std::vector<double> stops = path_.CornersBetween(s_, target);
        stops.push_back(target);
        for (double stop : stops) {
            const double length = stop - s_;
            if (length <= 0) continue;
            Piece piece;
            piece.kind = Piece::Line;
            piece.from = path_.At(s_);
            piece.to = path_.At(stop);
            piece.s0 = s_;
            piece.s1 = stop;
            piece.alt0 = alt_;
            alt_ = std::max(ground_ + 100, alt_ - length / kGlideRatio);
            piece.alt1 = alt_;
            Add(piece, Aligned(length / speed));
            s_ = stop;
        }
    }

    // Whether a circle of `radius` about `centre` keeps clear of every
    // cylinder's edge (and of the goal line's).
    bool ClearOfEdges(LatLon centre, double radius) const {
        for (const course::TaskTurnpoint& tp : course_.turnpoints) {
            const double away =
                std::abs(course::Distance(centre, tp.turnpoint.position) - tp.radius);
            if (away <= radius + kEdgeClearance) return false;
        }
        if (course_.goalType == course::GoalType::Line) {
            const double half = course_.goalLineLength / 2;
            const double away = std::abs(
                course::Distance(centre, course_.turnpoints.back().turnpoint.position) - half);
            if (away <= radius + kEdgeClearance) return false;
        }
        return true;
    }

    // The centre of a circle of `radius` that touches the route at s from
    // behind: all of it lies behind the square to the route there.
    LatLon CircleCentre(double s, double radius, double* azimuth) const {
        const LatLon at = path_.At(s, azimuth);
        return course::Destination(at, *azimuth + 180, radius);
    }

    // Circles at the route's point for about `seconds` when a circle there
    // keeps clear of the cylinders; returns whether it did.
    bool Thermal(double seconds) {
        for (double radius : {45.0, 25.0}) {
            double azimuth = 0;
            const LatLon centre = CircleCentre(s_, radius, &azimuth);
            if (!ClearOfEdges(centre, radius)) continue;
            Piece piece;
            piece.kind = Piece::Circle;
            piece.from = centre;
            piece.s0 = s_;
            piece.radius = radius;
            piece.period = Aligned(dice_.Uniform(20, 30));
            piece.azimuth0 = azimuth;
            piece.turn = dice_.Chance(0.5) ? 1 : -1;
            const double turns = std::max(1.0, std::round(seconds / piece.period));
            piece.alt0 = alt_;
            alt_ = std::min(kCloudBase, alt_ + kClimbRate * turns * piece.period);
            piece.alt1 = alt_;
            Add(piece, turns * piece.period);
            return true;
        }
        return false;
    }

    // Goes to a point before the start cylinder's edge (inside an exit
    // start, outside an enter start), climbs there (or waits on the ground)
    // until it is time to go, and leaves to cross the edge at `start`.
    void WaitForStart(double sAtStart, double start) {
        const double speed = plan_.glideSpeed;
        double wait = std::max(0.0, sAtStart - kWaitBeforeStart);
        GlideTo(wait, speed);
        const double leave = start - (sAtStart - s_) / speed;
        if (leave > t_ && !Thermal(leave - t_)) Ground(path_.At(s_), Aligned(leave - t_));
        // The glide to the start is timed to cross it at `start`.
        const double length = sAtStart - s_;
        if (length > 0 && start > t_) GlideTo(sAtStart, length / (start - t_));
    }

    void OnCourse() {
        const double end = path_.Length();
        const double land = plan_.landAt ? std::clamp(*plan_.landAt, s_, end) : end;
        while (s_ < land) {
            const double next = s_ + plan_.glideMetres * dice_.Uniform(0.4, 1.6);
            if (next >= land - (plan_.landAt ? kFinalGlide : 0)) {
                GlideTo(land, plan_.glideSpeed);
                break;
            }
            GlideTo(next, plan_.glideSpeed);
            Thermal(plan_.climbSeconds * dice_.Uniform(0.5, 1.5));
        }
        if (s_ >= end) Overfly();
        Ground(Position(pieces_.back(), pieces_.back().t1), Aligned(dice_.Uniform(60, 180)));
    }

    // Beyond goal: on into the goal cylinder, or a little past the line.
    void Overfly() {
        double azimuth = 0;
        const LatLon at = path_.At(s_, &azimuth);
        const course::TaskTurnpoint& goal = course_.turnpoints.back();
        LatLon to = course::Destination(at, azimuth, 150);
        if (course_.goalType == course::GoalType::Cylinder && goal.radius > 0) {
            const course::Geodesic in = course::Inverse(at, goal.turnpoint.position);
            to = course::Destination(at, in.azimuthAtA, std::min(150.0, in.distance));
        }
        Piece piece;
        piece.kind = Piece::Line;
        piece.from = at;
        piece.to = to;
        piece.s0 = piece.s1 = kNoRoute;
        piece.alt0 = alt_;
        piece.alt1 = alt_ = ground_;
        Add(piece, Aligned(150 / plan_.glideSpeed));
    }

public:
    static LatLon Position(const Piece& piece, double t) {
        switch (piece.kind) {
            case Piece::Ground:
                return piece.from;
            case Piece::Line: {
                if (t >= piece.t1) return piece.to;
                if (t <= piece.t0) return piece.from;
                const course::Geodesic g = course::Inverse(piece.from, piece.to);
                return course::Destination(piece.from, g.azimuthAtA,
                                           g.distance * (t - piece.t0) / (piece.t1 - piece.t0));
            }
            case Piece::Circle: {
                const double turned = 360 * (t - piece.t0) / piece.period;
                return course::Destination(piece.from, piece.azimuth0 + piece.turn * turned,
                                           piece.radius);
            }
        }
        return piece.from;
    }

private:
    const course::Course& course_;
    RoutePath path_;
    const FlightPlan& plan_;
    Dice dice_;
    const int interval_;
    double t_ = 0;    // local seconds
    double s_ = 0;    // m along the route
    double alt_ = 0;  // m
    double ground_ = 0;
    std::vector<Piece> pieces_;
};

// The fixes of a flight, piece by piece: a Line piece's geodesic is set up
// once for all its fixes.
class FixSource {
public:
    explicit FixSource(const std::vector<Piece>& pieces) : pieces_(pieces) {}

    LatLon At(double t, double* altitude) {
        while (index_ + 1 < pieces_.size() && t > pieces_[index_].t1) {
            ++index_;
            line_.reset();
        }
        const Piece& piece = pieces_[index_];
        const double f =
            piece.t1 > piece.t0 ? std::clamp((t - piece.t0) / (piece.t1 - piece.t0), 0.0, 1.0) : 1;
        *altitude = piece.alt0 + f * (piece.alt1 - piece.alt0);
        if (piece.kind != Piece::Line) return Simulator::Position(piece, t);
        if (!line_) {
            line_ = GeographicLib::Geodesic::WGS84().InverseLine(piece.from.lat, piece.from.lon,
                                                                 piece.to.lat, piece.to.lon);
        }
        if (f >= 1) return piece.to;
        LatLon at;
        line_->Position(f * line_->Distance(), at.lat, at.lon);
        return at;
    }

private:
    const std::vector<Piece>& pieces_;
    size_t index_ = 0;
    std::optional<GeographicLib::GeodesicLine> line_;
};

// DDMMmmmmmN / DDDMMmmmmmE: degrees, minutes to 1/100,000; the last two
// digits go to the LAD/LOD extension.
struct Coordinate {
    char main[32];
    char extra[8];
};

Coordinate Format(double degrees, int degreeDigits, char positive, char negative) {
    const long long units = std::llround(std::abs(degrees) * kUnitsPerDegree);
    const long long whole = units / static_cast<long long>(kUnitsPerDegree);
    const long long minuteUnits = units % static_cast<long long>(kUnitsPerDegree);
    Coordinate c;
    std::snprintf(c.main, sizeof c.main, "%0*lld%05lld%c", degreeDigits, whole, minuteUnits / 100,
                  degrees < 0 ? negative : positive);
    std::snprintf(c.extra, sizeof c.extra, "%02lld", minuteUnits % 100);
    return c;
}

std::string Altitude(double metres) {
    char text[16];
    const long value = std::lround(metres);
    if (value < 0) {
        std::snprintf(text, sizeof text, "-%04ld", std::min(9999L, -value));
    } else {
        std::snprintf(text, sizeof text, "%05ld", std::min(99999L, value));
    }
    return text;
}

// The pilot's route position reached by `until` (the best point: circles
// never get ahead of their point).
double RouteReached(const std::vector<Piece>& pieces, double until) {
    double best = 0;
    for (const Piece& piece : pieces) {
        if (piece.t0 > until) break;
        if (std::isnan(piece.s0)) continue;
        best = std::max(best, piece.RouteAt(std::min(until, piece.t1)));
    }
    return best;
}

// The first time the pilot passes s along the route, after `after`.
std::optional<double> Passes(const std::vector<Piece>& pieces, double s, double after) {
    for (const Piece& piece : pieces) {
        if (piece.kind != Piece::Line || std::isnan(piece.s0) || piece.t1 <= after) continue;
        if (piece.s0 < s && piece.s1 >= s) return piece.TimeAt(s);
    }
    return std::nullopt;
}

// What the flight check should find in the pieces.
SimulatedFlight Meant(const course::Course& course, const course::Route& route,
                      const std::vector<Piece>& pieces) {
    SimulatedFlight meant;
    const double deadline =
        course.deadline ? *course.deadline : std::numeric_limits<double>::infinity();
    const int sss = course::IndexOfRole(course, course::Role::StartOfSpeedSection);
    const int ess = course::EndOfSpeedSectionIndex(course);
    const double open = course.startGates.empty() ? -1 : course.startGates.front();
    const double close = course.startClose ? *course.startClose : deadline;

    // The start is the last time the pilot passes it; he passes it once.
    const auto start = Passes(pieces, route.totals[sss], open);
    if (start && *start <= close && *start <= deadline) meant.startCrossing = start;
    const double reached = RouteReached(pieces, deadline);
    if (!meant.startCrossing) {
        meant.distance = std::min(reached, route.totals[sss]);
        return meant;
    }
    const auto arrival = Passes(pieces, route.totals[ess] - 1e-9, *start);
    if (arrival && *arrival <= deadline) meant.endOfSpeedSection = arrival;
    const auto goal = Passes(pieces, route.distance - 1e-9, *start);
    if (meant.endOfSpeedSection && goal && *goal <= deadline) meant.goal = goal;
    meant.distance = meant.goal ? route.distance : reached;
    return meant;
}

std::string UtcClock(double utc) {
    const long seconds = std::lround(utc) % static_cast<long>(kSecondsPerDay);
    char text[16];
    std::snprintf(text, sizeof text, "%02ld%02ld%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// Skips the fixes inside the middle of the longest glide after the start.
std::pair<double, double> GapOf(const std::vector<Piece>& pieces, double after, int interval) {
    const Piece* longest = nullptr;
    for (const Piece& piece : pieces) {
        if (piece.kind != Piece::Line || std::isnan(piece.s0) || piece.t0 < after) continue;
        if (!longest || piece.t1 - piece.t0 > longest->t1 - longest->t0) longest = &piece;
    }
    if (!longest || longest->t1 - longest->t0 < 20.0 * interval) return {0, -1};
    const double length = longest->t1 - longest->t0;
    return {longest->t0 + 0.2 * length, longest->t1 - 0.2 * length};
}

}  // namespace

SimulatedFlight WriteSimulatedFlight(std::ostream& out, const course::Course& course,
                                     const course::Route& route,
                                     std::chrono::year_month_day taskDate,
                                     const PilotHeader& header, const FlightPlan& plan) {
    const std::vector<Piece> pieces = Simulator(course, route, plan).Fly();
    SimulatedFlight meant = Meant(course, route, pieces);
    const int interval = std::clamp(plan.interval, 1, 5);
    const auto gap = plan.gap && meant.startCrossing ? GapOf(pieces, *meant.startCrossing, interval)
                                                     : std::pair<double, double>{0, -1};

    const double offset = course.utcOffsetMinutes * 60.0;
    const double first = pieces.front().t0;
    const auto day =
        std::chrono::sys_days(taskDate) +
        std::chrono::days(static_cast<int>(std::floor((first - offset) / kSecondsPerDay)));
    const std::chrono::year_month_day date(day);
    char line[96];
    out << "AXXXSIMVentalo demo flight\r\n";
    std::snprintf(line, sizeof line, "HFDTEDATE:%02u%02u%02d,01\r\n",
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                  static_cast<int>(date.year()) % 100);
    out << line;
    out << "HFPLTPILOTINCHARGE:" << header.pilot << "\r\n";
    out << "HFGTYGLIDERTYPE:" << header.glider << "\r\n";
    out << "HFCIDCOMPETITIONID:" << header.competitionId << "\r\n";
    out << "HFDTMGPSDATUM:WGS84\r\n";
    out << "I023637LAD3839LOD\r\n";

    FixSource source(pieces);
    const double last = pieces.back().t1;
    for (double t = first; t <= last; t += interval) {
        if (t > gap.first && t < gap.second) continue;
        double altitude = 0;
        const LatLon at = source.At(t, &altitude);
        const Coordinate lat = Format(at.lat, 2, 'N', 'S');
        const Coordinate lon = Format(at.lon, 3, 'E', 'W');
        const double utc =
            t - offset - std::floor((first - offset) / kSecondsPerDay) * kSecondsPerDay;
        std::snprintf(line, sizeof line, "B%s%s%sA%s%s%s%s\r\n", UtcClock(utc).c_str(), lat.main,
                      lon.main, Altitude(altitude - 15).c_str(), Altitude(altitude).c_str(),
                      lat.extra, lon.extra);
        out << line;
        ++meant.fixes;
        meant.landing = at;
    }
    return meant;
}

}  // namespace demo
