// The course map: its projection against GeographicLib's own geodesics, the
// fitting of courses into the view box, the layers read back from the SVG
// they write, and the whole map's refusals.
#include "reports/coursemap.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

using course::Course;
using course::LatLon;
using course::Role;

LatLon Move(LatLon from, double azimuth, double metres) {
    LatLon to;
    GeographicLib::Geodesic::WGS84().Direct(from.lat, from.lon, azimuth, metres, to.lat, to.lon);
    return to;
}

course::TaskTurnpoint Tp(const std::string& name, LatLon at, double radius, Role role) {
    course::TaskTurnpoint tp;
    tp.turnpoint.name = name;
    tp.turnpoint.position = at;
    tp.radius = radius;
    tp.role = role;
    return tp;
}

const LatLon kGrappa{45.87, 11.80};

// Take-off, an exit start of 5 km, three turnpoints, goal 60 km out.
Course Race() {
    Course c;
    c.startGates = {12 * 3600};
    c.startDirection = course::StartDirection::Exit;
    c.turnpoints = {Tp("TO", kGrappa, 400, Role::Takeoff),
                    Tp("SSS", kGrappa, 5000, Role::StartOfSpeedSection),
                    Tp("B1", Move(kGrappa, 20, 25000), 1000, Role::Turnpoint),
                    Tp("B2", Move(kGrappa, 100, 30000), 3000, Role::Turnpoint),
                    Tp("B3", Move(kGrappa, 200, 20000), 400, Role::Turnpoint),
                    Tp("GOAL", Move(kGrappa, 140, 60000), 400, Role::Goal)};
    return c;
}

struct Circle {
    double cx, cy, r;
};

// The circles of a layer with a radius attribute, in order.
std::vector<Circle> Circles(const std::string& svg) {
    static const std::regex circle(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="([-0-9.]+)")re");
    std::vector<Circle> found;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle);
         it != std::sregex_iterator(); ++it) {
        found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    }
    return found;
}

struct Bearing {
    double azimuth;
    double metres;
};

void PrintTo(const Bearing& b, std::ostream* os) {
    testing_support::PrintFields(os, b.azimuth, b.metres);
}

class ProjectionBearingTest : public testing::TestWithParam<Bearing> {};

TEST_P(ProjectionBearingTest, DistanceAndDirectionFromTheCentreAreTrueNorthUp) {
    const Bearing b = GetParam();
    TMapProjection projection(kGrappa, 0.004, {200, 150}, 400, 300);
    TMapPoint p = projection.ToMap(Move(kGrappa, b.azimuth, b.metres));
    double dx = p.x - 200, dy = p.y - 150;
    EXPECT_NEAR(std::hypot(dx, dy), b.metres * 0.004, 1e-6);
    // x grows east, y grows south.
    double azimuth = std::atan2(dx, -dy) * 180 / M_PI;
    EXPECT_NEAR(std::remainder(azimuth - b.azimuth, 360), 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Bearings, ProjectionBearingTest,
                         testing::Values(Bearing{0, 10000}, Bearing{90, 50000}, Bearing{180, 1000},
                                         Bearing{270, 120000}, Bearing{33, 70000},
                                         Bearing{-135, 5000}),
                         [](const testing::TestParamInfo<Bearing>& info) {
                             return "Azimuth" +
                                    std::to_string(static_cast<int>(info.param.azimuth + 360)) +
                                    "At" + std::to_string(static_cast<int>(info.param.metres));
                         });

struct FitCase {
    const char* name;
    Course course;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FittingTest : public testing::TestWithParam<FitCase> {};

// Every cylinder whole inside the margins, the height within its bounds,
// and the room used: the course spans the width or the height.
TEST_P(FittingTest, ShowsEveryCylinderWholeAndUsesTheRoom) {
    const Course& c = GetParam().course;
    const double width = 480, margin = 28;
    TMapProjection projection = TMapProjection::Fitting(c, {}, width, 260, 560, margin);
    EXPECT_GE(projection.Height(), 260);
    EXPECT_LE(projection.Height(), 560);
    double left = width, right = 0, top = projection.Height(), bottom = 0;
    for (const course::TaskTurnpoint& tp : c.turnpoints) {
        TMapPoint p = projection.ToMap(tp.turnpoint.position);
        double r = projection.Units(tp.radius);
        left = std::min(left, p.x - r);
        right = std::max(right, p.x + r);
        top = std::min(top, p.y - r);
        bottom = std::max(bottom, p.y + r);
    }
    EXPECT_GE(left, margin - 0.5);
    EXPECT_LE(right, width - margin + 0.5);
    EXPECT_GE(top, margin - 0.5);
    EXPECT_LE(bottom, projection.Height() - margin + 0.5);
    if (right - left < 1 && bottom - top < 1) {
        // A course of one place: in the middle.
        EXPECT_NEAR(left, width / 2, 0.5);
        EXPECT_NEAR(top, projection.Height() / 2, 0.5);
        return;
    }
    bool spans_width = right - left > width - 2 * margin - 1;
    bool spans_height = bottom - top > projection.Height() - 2 * margin - 1;
    EXPECT_TRUE(spans_width || spans_height)
        << left << ".." << right << " x " << top << ".." << bottom;
}

Course Stretched(double azimuth) {
    Course c = Race();
    c.turnpoints.back().turnpoint.position = Move(kGrappa, azimuth, 150000);
    return c;
}

Course OneHugeCylinder() {
    Course c = Race();
    c.turnpoints[3].radius = 50000;
    return c;
}

Course Arctic() {
    Course c;
    c.startGates = {12 * 3600};
    LatLon north{69.6, 18.9};
    c.turnpoints = {Tp("SSS", north, 2000, Role::StartOfSpeedSection),
                    Tp("B1", Move(north, 80, 40000), 1000, Role::Turnpoint),
                    Tp("GOAL", Move(north, 10, 30000), 1000, Role::Goal)};
    return c;
}

Course PointsAtOnePlace() {
    Course c;
    c.startGates = {12 * 3600};
    c.turnpoints = {Tp("A", kGrappa, 0, Role::StartOfSpeedSection),
                    Tp("GOAL", kGrappa, 0, Role::Goal)};
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Courses, FittingTest,
    testing::Values(FitCase{"Race", Race()}, FitCase{"LongEastWest", Stretched(90)},
                    FitCase{"LongNorthSouth", Stretched(0)},
                    FitCase{"FiftyKilometreCylinder", OneHugeCylinder()},
                    FitCase{"Arctic", Arctic()}, FitCase{"PointsAtOnePlace", PointsAtOnePlace()}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(CourseMapLayers, CylindersToScaleAtTheirCentresAndTheGoalLineSquareToTheLastLeg) {
    Course c = Race();
    c.goalType = course::GoalType::Line;
    c.goalLineLength = 800;
    // Large enough that the coordinates' rounding to 0.1 unit does not
    // hide a wrong angle.
    TMapProjection projection(kGrappa, 0.04, {240, 240}, 480, 480);
    std::string svg;
    AppendCylinderLayer(svg, projection, c);

    // Every cylinder but the goal, which is a line.
    std::vector<Circle> circles = Circles(svg);
    ASSERT_EQ(circles.size(), c.turnpoints.size() - 1);
    for (size_t i = 0; i + 1 < c.turnpoints.size(); ++i) {
        TMapPoint centre = projection.ToMap(c.turnpoints[i].turnpoint.position);
        EXPECT_NEAR(circles[i].cx, centre.x, 0.051) << i;
        EXPECT_NEAR(circles[i].cy, centre.y, 0.051) << i;
        EXPECT_NEAR(circles[i].r, c.turnpoints[i].radius * 0.04, 0.051) << i;
    }

    static const std::regex line(
        R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, line)) << svg;
    TMapPoint a{std::stod(m[1]), std::stod(m[2])}, b{std::stod(m[3]), std::stod(m[4])};
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 800 * 0.04, 0.15);
    TMapPoint goal = projection.ToMap(c.turnpoints.back().turnpoint.position);
    TMapPoint before = projection.ToMap(c.turnpoints[4].turnpoint.position);
    EXPECT_NEAR((a.x + b.x) / 2, goal.x, 0.1);
    EXPECT_NEAR((a.y + b.y) / 2, goal.y, 0.1);
    double leg_x = goal.x - before.x, leg_y = goal.y - before.y;
    double cosine = ((b.x - a.x) * leg_x + (b.y - a.y) * leg_y) /
                    (std::hypot(b.x - a.x, b.y - a.y) * std::hypot(leg_x, leg_y));
    EXPECT_NEAR(cosine, 0, 0.01);
}

TEST(CourseMapLayers, ARepeatedCentreIsNamedOnceAndNamesAreEscaped) {
    Course c = Race();
    c.turnpoints[2].turnpoint.name = "B<1>";
    c.turnpoints[2].turnpoint.description = "Col \"Alto\" & <Basso>";
    c.turnpoints[4].turnpoint = c.turnpoints[2].turnpoint;
    TMapProjection projection(kGrappa, 0.004, {240, 240}, 480, 480);
    std::string svg;
    AppendNameLayer(svg, projection, c);
    // Take-off and start share a centre, as do turnpoints 3 and 5.
    EXPECT_NE(svg.find(">1, 2 TO</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.find(" SSS</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">3, 5 Col &quot;Alto&quot; &amp; &lt;Basso&gt;</text>"), std::string::npos)
        << svg;
    EXPECT_EQ(svg.find("<Basso>"), std::string::npos);
    EXPECT_NE(svg.find(">4 B2</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">6 GOAL</text>"), std::string::npos) << svg;
}

struct ScaleCase {
    double units_per_metre;
    double metres;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.units_per_metre, c.metres);
}

class ScaleBarTest : public testing::TestWithParam<ScaleCase> {};

// A quarter of 480 units is 120 units.
TEST_P(ScaleBarTest, IsTheLargestRoundLengthOfAtMostAQuarterOfTheWidth) {
    TMapProjection projection(kGrappa, GetParam().units_per_metre, {240, 240}, 480, 480);
    EXPECT_DOUBLE_EQ(ScaleBarMetres(projection), GetParam().metres);
    std::string svg;
    AppendScaleBar(svg, projection);
    std::string label = GetParam().metres >= 1000
                            ? std::to_string(static_cast<int>(GetParam().metres / 1000)) + " km"
                            : std::to_string(static_cast<int>(GetParam().metres)) + " m";
    EXPECT_NE(svg.find(">" + label + "</text>"), std::string::npos) << svg;
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleBarTest,
                         testing::Values(ScaleCase{0.001, 100000},  // 120 km
                                         ScaleCase{0.0025, 20000},  // 48 km
                                         ScaleCase{0.01, 10000},    // 12 km
                                         ScaleCase{0.02, 5000},     // 6 km
                                         ScaleCase{0.05, 2000},     // 2.4 km
                                         ScaleCase{0.5, 200},       // 240 m
                                         ScaleCase{0.12, 1000}),    // exactly 1 km
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                             return "Metres" + std::to_string(static_cast<int>(info.param.metres));
                         });

TEST(CourseMap, DrawsTheLayersInOrderWithExtraLayersUnderTheNames) {
    Course c = Race();
    course::Route route = course::OptimisedRoute(c);
    TMapLayer track = [](std::string& svg, const TMapProjection&) {
        svg += "<g class=\"track\"></g>\n";
    };
    std::string svg = CourseMapSvg(c, route, "Course of Task <1>", {track});
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u) << svg.substr(0, 80);
    EXPECT_NE(svg.find("<title>Course of Task &lt;1&gt;</title>"), std::string::npos);
    std::vector<size_t> at;
    for (const char* layer : {"class=\"cylinders\"", "class=\"route\"", "class=\"track\"",
                              "class=\"names\"", "class=\"scale\"", "class=\"north\"", "</svg>"}) {
        at.push_back(svg.find(layer));
        EXPECT_NE(at.back(), std::string::npos) << layer;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // The route's line has one point per turnpoint.
    static const std::regex points(R"re(<polyline[^>]*points="([^"]*)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, points));
    std::string list = m[1];
    EXPECT_EQ(std::count(list.begin(), list.end(), ' ') + 1,
              static_cast<long>(c.turnpoints.size()));
}

TEST(CourseMap, NothingForACourseThatCannotBeFlownOrARouteOfAnotherCourse) {
    Course c = Race();
    course::Route route = course::OptimisedRoute(c);
    Course no_goal = c;
    no_goal.turnpoints.back().role = Role::Turnpoint;
    EXPECT_EQ(CourseMapSvg(no_goal, route, "x"), "");
    Course shorter = c;
    shorter.turnpoints.erase(shorter.turnpoints.begin() + 2);
    EXPECT_EQ(CourseMapSvg(shorter, route, "x"), "");
}

}  // namespace

namespace {

// A flight's group on the map read back: its id, label, the points of its
// line in map units and its landing dot.
struct DrawnTrack {
    std::string id;
    std::string label;
    std::vector<TMapPoint> points;
    TMapPoint dot;
};

// Read by hand, not with std::regex: a flight's path runs to thousands of
// numbers, deeper than the regex engine's recursion goes.
std::vector<DrawnTrack> DrawnTracks(const std::string& svg) {
    const std::string group = "<g class=\"track\" id=\"";
    std::vector<DrawnTrack> found;
    for (size_t at = svg.find(group); at != std::string::npos; at = svg.find(group, at)) {
        at += group.size();
        DrawnTrack t;
        const size_t id_end = svg.find('"', at);
        t.id = svg.substr(at, id_end - at);
        const size_t title = svg.find("<title>", id_end) + 7;
        t.label = svg.substr(title, svg.find("</title>", title) - title);
        const size_t path = svg.find("<path d=\"M", title);
        const size_t circle = svg.find("<circle cx=\"", path);
        if (path == std::string::npos || circle == std::string::npos) {
            ADD_FAILURE() << "no path or dot in " << t.id;
            break;
        }
        // "M x y" then "l" and pairs of steps, minus signs parting numbers.
        const char* p = svg.c_str() + path + 10;
        char* end = nullptr;
        double x = std::strtod(p, &end), y = std::strtod(end, &end);
        t.points.push_back({x / 10, y / 10});
        if (*end == 'l') ++end;
        while (*end != '"') {
            const char* before = end;
            const double dx = std::strtod(end, &end), dy = std::strtod(end, &end);
            if (end == before) {
                ADD_FAILURE() << "not a number in the path of " << t.id;
                break;
            }
            x += dx;
            y += dy;
            t.points.push_back({x / 10, y / 10});
        }
        const char* c = svg.c_str() + circle + 12;
        t.dot.x = std::strtod(c, &end) / 10;
        t.dot.y = std::strtod(std::strchr(end, 'y') + 3, &end) / 10;
        found.push_back(t);
        at = circle;
    }
    return found;
}

double MapDistance(TMapPoint a, TMapPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A five-hour flight logged every second that wanders: headings that drift
// and turn, and a thermal circled every few kilometres; each fix up to
// `noise` metres off in each direction.
std::vector<LatLon> WanderingFlight(LatLon from, unsigned seed, double noise = 0) {
    std::mt19937 dice(seed);
    std::uniform_real_distribution<double> turn(-25, 25);
    std::uniform_real_distribution<double> off(-noise, noise);
    std::vector<LatLon> line;
    double east = 0, north = 0, heading = seed * 37.0;
    const double metres_per_degree = 111'200;
    const double cos_lat = std::cos(from.lat * M_PI / 180);
    for (int second = 0; second < 5 * 3600; ++second) {
        bool circling = (second / 300) % 3 == 0;
        heading += circling ? 18 : turn(dice) / 5;
        east += 10 * std::sin(heading * M_PI / 180);
        north += 10 * std::cos(heading * M_PI / 180);
        line.push_back({from.lat + (north + off(dice)) / metres_per_degree,
                        from.lon + (east + off(dice)) / (metres_per_degree * cos_lat)});
    }
    return line;
}

TEST(CourseMapTracks, EachFlightIsALinkableLineOverTheRouteEndingInItsLandingDot) {
    Course c = Race();
    course::Route route = course::OptimisedRoute(c);
    // One flight out along the first leg, and one that lands 40 km beyond
    // everything the course covers.
    std::vector<LatLon> first{kGrappa, Move(kGrappa, 20, 5000), Move(kGrappa, 60, 12000),
                              Move(kGrappa, 10, 18000)};
    std::vector<LatLon> far{kGrappa, Move(kGrappa, 300, 30000), Move(kGrappa, 300, 65000)};
    std::vector<TMapTrack> tracks{
        {"track-7", "7 Ann <Lee>", first}, {"track-9", "9 Bo", far}, {"track-11", "11 Nobody", {}}};
    std::string svg = CourseMapSvg(c, route, "Course", {}, tracks);
    std::vector<DrawnTrack> drawn = DrawnTracks(svg);
    ASSERT_EQ(drawn.size(), 2u) << svg;  // a flight without a line is left off
    EXPECT_EQ(drawn[0].id, "track-7");
    EXPECT_EQ(drawn[0].label, "7 Ann &lt;Lee&gt;");
    EXPECT_EQ(drawn[1].id, "track-9");

    std::smatch box;
    ASSERT_TRUE(
        std::regex_search(svg, box, std::regex(R"re(viewBox="0 0 ([0-9.]+) ([0-9.]+)")re")));
    const double width = std::stod(box[1]), height = std::stod(box[2]);
    for (const DrawnTrack& t : drawn) {
        // The line ends at its dot, and each dot is on the map.
        EXPECT_LT(MapDistance(t.points.back(), t.dot), 0.01) << t.id;
        EXPECT_GT(t.dot.x, 0);
        EXPECT_LT(t.dot.x, width);
        EXPECT_GT(t.dot.y, 0);
        EXPECT_LT(t.dot.y, height);
    }
    // A zigzag of three legs keeps its corners.
    EXPECT_EQ(drawn[0].points.size(), 4u);
    // Over the route, under the names; the highlight rule is there.
    EXPECT_LT(svg.find("class=\"route\""), svg.find("class=\"tracks\""));
    EXPECT_LT(svg.find("class=\"tracks\""), svg.find("class=\"names\""));
    EXPECT_NE(svg.find(".CourseMap .track:target path{"), std::string::npos);
}

TEST(CourseMapTracks, AFlightIsThinnedToWhatTheMapShows) {
    Course c = Race();
    course::Route route = course::OptimisedRoute(c);
    TMapProjection projection = TMapProjection::Fitting(c, route.points, 480, 260, 560, 28);
    // A straight glide logged every second is its two ends; a wandering
    // flight keeps every point that stands more than half a unit off the
    // line through its neighbours.
    std::vector<LatLon> glide;
    for (int i = 0; i <= 3000; ++i) glide.push_back(Move(kGrappa, 120, i * 10.0));
    EXPECT_EQ(ThinnedMapLine(projection, glide).size(), 2u);

    std::vector<LatLon> flight = WanderingFlight(kGrappa, 3);
    std::vector<TMapPoint> kept = ThinnedMapLine(projection, flight);
    ASSERT_GE(kept.size(), 2u);
    ASSERT_LT(kept.size(), kMostTrackPoints);
    // Every fix lies within the thinning's tolerance of the line: half a
    // unit.
    double worst = 0;
    for (LatLon p : flight) {
        TMapPoint m = projection.ToMap(p);
        double best = 1e9;
        for (size_t i = 0; i + 1 < kept.size(); ++i) {
            TMapPoint a = kept[i], b = kept[i + 1];
            double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            double t =
                len2 > 0 ? std::clamp(((m.x - a.x) * dx + (m.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, MapDistance(m, {a.x + t * dx, a.y + t * dy}));
        }
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, 0.5 + 1e-9) << "a thinned line strays from the flight";
    EXPECT_GT(kept.size(), 50u) << "a wandering flight keeps its shape";

    // A line busier than the map can show (a kilometre's zigzag every
    // fix) keeps the most a flight may.
    std::vector<LatLon> zigzag;
    for (int i = 0; i < 18000; ++i) {
        zigzag.push_back(Move(Move(kGrappa, 90, i * 2.0), 0, i % 2 ? 500 : -500));
    }
    std::vector<TMapPoint> capped = ThinnedMapLine(projection, zigzag);
    EXPECT_EQ(capped.size(), kMostTrackPoints);
}

TEST(CourseMapTracks, OneHundredAndFiftyFiveHourFlightsStayWithinTheMapsShare) {
    Course c = Race();
    course::Route route = course::OptimisedRoute(c);
    std::vector<TMapTrack> tracks;
    for (int pilot = 1; pilot <= 150; ++pilot) {
        tracks.push_back({"track-" + std::to_string(pilot),
                          std::to_string(pilot) + " Pilot Number " + std::to_string(pilot),
                          WanderingFlight(Move(kGrappa, pilot * 2.4, 3000), pilot, 400)});
    }
    std::string svg = CourseMapSvg(c, route, "Course", {}, tracks);
    std::vector<DrawnTrack> drawn = DrawnTracks(svg);
    ASSERT_EQ(drawn.size(), 150u);
    // Noise this wild fills every flight to the most it may keep.
    for (const DrawnTrack& t : drawn) EXPECT_EQ(t.points.size(), kMostTrackPoints) << t.id;
    // The whole task page must stay under 2 MB; the map is most of it.
    EXPECT_LT(svg.size(), 1'500'000u);
    std::printf("map of 150 five-hour flights: %zu bytes\n", svg.size());
}

}  // namespace
