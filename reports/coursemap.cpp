#include "reports/coursemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/dstring.h"
#include "course/geodesy.h"
#include "course/polyline.h"
#include "reports/textescape.h"

namespace {

using course::LatLon;
using course::Role;

// Map units are SVG user units; the map is drawn kMapWidth units wide and
// scaled by the page to its container.
constexpr double kMapWidth = 480;
constexpr double kMinHeight = 260;
constexpr double kMaxHeight = 560;
constexpr double kMargin = 28;
constexpr double kFontSize = 15;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Escaped(const std::string& text) {
    return EscapeHtmlText(DString(text.c_str())).Text();
}

std::string Xy(const char* x, const char* y, TMapPoint p) {
    return std::string(" ") + x + "=\"" + Number(p.x) + "\" " + y + "=\"" + Number(p.y) + "\"";
}

const char* RoleColour(Role role) {
    switch (role) {
        case Role::Takeoff:
            return "#6b6b6b";
        case Role::StartOfSpeedSection:
            return "#1a8a3a";
        case Role::Turnpoint:
            return "#1f5fbf";
        case Role::EndOfSpeedSection:
            return "#c77700";
        case Role::Goal:
            return "#c0262d";
    }
    return "#1f5fbf";
}

// Text with a white halo, so that it stays readable over lines and fills.
void AppendLabel(std::string& svg, TMapPoint at, const std::string& text, const char* anchor) {
    svg += "<text" + Xy("x", "y", at) + " text-anchor=\"" + anchor +
           "\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\" "
           "stroke-linejoin=\"round\">" +
           Escaped(text) + "</text>\n";
}

bool SamePlace(LatLon a, LatLon b) { return a.lat == b.lat && a.lon == b.lon; }

}  // namespace

TMapProjection::TMapProjection(LatLon centre, double units_per_metre, TMapPoint centre_on_map,
                               double width, double height)
    : centre_(centre),
      units_per_metre_(units_per_metre),
      centre_on_map_(centre_on_map),
      width_(width),
      height_(height) {}

TMapPoint TMapProjection::ToMap(LatLon point) const {
    course::Geodesic g = course::Inverse(centre_, point);
    double azimuth = g.azimuthAtA * M_PI / 180;
    double east = g.distance * std::sin(azimuth);
    double north = g.distance * std::cos(azimuth);
    return {centre_on_map_.x + east * units_per_metre_,
            centre_on_map_.y - north * units_per_metre_};
}

TMapProjection TMapProjection::Fitting(const course::Course& course,
                                       const std::vector<LatLon>& also, double width,
                                       double min_height, double max_height, double margin) {
    const LatLon centre = course::MiddleOfTurnpoints(course);

    // The extent in metres east and north of the centre (map y grows south).
    TMapProjection metres(centre, 1, {0, 0}, 0, 0);
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool first = true;
    auto cover = [&](LatLon point, double radius) {
        TMapPoint p = metres.ToMap(point);
        if (first) {
            min_x = max_x = p.x;
            min_y = max_y = p.y;
            first = false;
        }
        min_x = std::min(min_x, p.x - radius);
        max_x = std::max(max_x, p.x + radius);
        min_y = std::min(min_y, p.y - radius);
        max_y = std::max(max_y, p.y + radius);
    };
    for (const course::TaskTurnpoint& tp : course.turnpoints)
        cover(tp.turnpoint.position, tp.radius);
    for (LatLon p : also) cover(p, 0);

    // At least a kilometre each way, so that a course of one place still
    // gets a sensible scale.
    double span_x = std::max(max_x - min_x, 1000.0);
    double span_y = std::max(max_y - min_y, 1000.0);
    double scale = (width - 2 * margin) / span_x;
    double height = span_y * scale + 2 * margin;
    if (height > max_height) {
        scale = (max_height - 2 * margin) / span_y;
        height = max_height;
    }
    height = std::max(height, min_height);
    TMapPoint centre_on_map{width / 2 - (min_x + max_x) / 2 * scale,
                            height / 2 - (min_y + max_y) / 2 * scale};
    return TMapProjection(centre, scale, centre_on_map, width, height);
}

void AppendCylinderLayer(std::string& svg, const TMapProjection& projection,
                         const course::Course& course) {
    svg += "<g class=\"cylinders\" stroke-width=\"1.5\" fill-opacity=\"0.10\">\n";
    const size_t count = course.turnpoints.size();
    for (size_t i = 0; i < count; ++i) {
        const course::TaskTurnpoint& tp = course.turnpoints[i];
        const char* colour = RoleColour(tp.role);
        bool line = tp.role == Role::Goal && course.goalType == course::GoalType::Line && i > 0;
        if (line) {
            // Square to the direction from the previous turnpoint's centre.
            LatLon centre = tp.turnpoint.position;
            double azimuth =
                course::Inverse(course.turnpoints[i - 1].turnpoint.position, centre).azimuthAtB;
            double half = course.goalLineLength / 2;
            TMapPoint a = projection.ToMap(course::Destination(centre, azimuth - 90, half));
            TMapPoint b = projection.ToMap(course::Destination(centre, azimuth + 90, half));
            svg += std::string("<line") + Xy("x1", "y1", a) + Xy("x2", "y2", b) + " stroke=\"" +
                   colour + "\" stroke-width=\"4\" stroke-linecap=\"round\"/>\n";
            continue;
        }
        if (tp.radius <= 0) continue;
        svg += "<circle" + Xy("cx", "cy", projection.ToMap(tp.turnpoint.position)) + " r=\"" +
               Number(projection.Units(tp.radius)) + "\" stroke=\"" + colour + "\" fill=\"" +
               colour + "\"/>\n";
    }
    svg += "</g>\n";
}

void AppendRouteLayer(std::string& svg, const TMapProjection& projection,
                      const course::Route& route) {
    if (route.points.empty()) return;
    svg +=
        "<g class=\"route\">\n<polyline fill=\"none\" stroke=\"#e05a00\" stroke-width=\"2.5\" "
        "stroke-linejoin=\"round\" points=\"";
    for (size_t i = 0; i < route.points.size(); ++i) {
        TMapPoint p = projection.ToMap(route.points[i]);
        svg += (i == 0 ? "" : " ") + Number(p.x) + "," + Number(p.y);
    }
    svg += "\"/>\n";
    for (LatLon point : route.points) {
        svg +=
            "<circle" + Xy("cx", "cy", projection.ToMap(point)) + " r=\"2.5\" fill=\"#e05a00\"/>\n";
    }
    svg += "</g>\n";
}

std::vector<TMapPoint> ThinnedMapLine(const TMapProjection& projection,
                                      const std::vector<LatLon>& line) {
    std::vector<course::PlanePoint> plane;
    plane.reserve(line.size());
    for (LatLon point : line) {
        TMapPoint p = projection.ToMap(point);
        plane.push_back({p.x, p.y});
    }
    std::vector<size_t> kept = course::SimplifiedPolyline(plane, 0.5, kMostTrackPoints);
    std::vector<TMapPoint> points;
    points.reserve(kept.size());
    for (size_t i : kept) points.push_back({plane[i].x, plane[i].y});
    return points;
}

void AppendTrackLayer(std::string& svg, const TMapProjection& projection,
                      const std::vector<TMapTrack>& tracks) {
    if (tracks.empty()) return;
    // The lines are written in tenths of a unit, as whole numbers relative
    // to the point before, in a group scaled back: the shortest text that
    // keeps them sharp at any size the page shows the map.
    svg +=
        "<style>.CourseMap .track path{fill:none;stroke:#2f4f8f;stroke-opacity:.5;"
        "stroke-width:8;stroke-linejoin:round}.CourseMap .track circle{fill:#2f4f8f}"
        ".CourseMap .track:target path{stroke:#d4007a;stroke-opacity:1;stroke-width:24}"
        ".CourseMap .track:target circle{fill:#d4007a}"
        ".CourseMap:has(.track:target) .track:not(:target){opacity:.2}"
        ".CourseMap:has(.track:target) .route{opacity:.3}</style>\n";
    svg += "<g class=\"tracks\" transform=\"scale(0.1)\">\n";
    for (const TMapTrack& track : tracks) {
        std::vector<TMapPoint> points = ThinnedMapLine(projection, track.line);
        if (points.empty()) continue;
        svg += "<g class=\"track\" id=\"" + Escaped(track.id) + "\"><title>" +
               Escaped(track.label) + "</title><path d=\"M";
        long x = std::lround(points.front().x * 10), y = std::lround(points.front().y * 10);
        svg += std::to_string(x) + " " + std::to_string(y);
        for (size_t i = 1; i < points.size(); ++i) {
            long nx = std::lround(points[i].x * 10), ny = std::lround(points[i].y * 10);
            long dx = nx - x, dy = ny - y;
            // A minus sign parts two numbers as well as a space does.
            svg += i == 1 ? "l" : (dx < 0 ? "" : " ");
            svg += std::to_string(dx) + (dy < 0 ? "" : " ") + std::to_string(dy);
            x = nx;
            y = ny;
        }
        svg += "\"/><circle cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) +
               "\" r=\"25\"/></g>\n";
    }
    svg += "</g>\n";
}

void AppendNameLayer(std::string& svg, const TMapProjection& projection,
                     const course::Course& course) {
    svg += "<g class=\"names\">\n";
    const auto& tps = course.turnpoints;
    for (size_t i = 0; i < tps.size(); ++i) {
        bool named_before = false;
        for (size_t j = 0; j < i && !named_before; ++j)
            named_before = SamePlace(tps[j].turnpoint.position, tps[i].turnpoint.position);
        if (named_before) continue;
        std::string numbers = std::to_string(i + 1);
        for (size_t j = i + 1; j < tps.size(); ++j) {
            if (SamePlace(tps[j].turnpoint.position, tps[i].turnpoint.position))
                numbers += ", " + std::to_string(j + 1);
        }
        TMapPoint at = projection.ToMap(tps[i].turnpoint.position);
        svg += "<circle" + Xy("cx", "cy", at) + " r=\"3\" fill=\"" + RoleColour(tps[i].role) +
               "\"/>\n";
        // Names to the right of their dot, or to the left near the right edge.
        bool left = at.x > projection.Width() * 0.7;
        TMapPoint text{at.x + (left ? -6 : 6), at.y - 5};
        const course::Turnpoint& tp = tps[i].turnpoint;
        AppendLabel(svg, text, numbers + " " + (tp.description.empty() ? tp.name : tp.description),
                    left ? "end" : "start");
    }
    svg += "</g>\n";
}

double ScaleBarMetres(const TMapProjection& projection) {
    // A hair over the quarter, so that a quarter of exactly 1 km is 1 km.
    double most = projection.Width() / 4 / projection.Units(1) * (1 + 1e-9);
    double power = std::pow(10.0, std::floor(std::log10(most)));
    for (double step : {5.0, 2.0, 1.0}) {
        if (step * power <= most) return step * power;
    }
    return power;
}

void AppendScaleBar(std::string& svg, const TMapProjection& projection) {
    double metres = ScaleBarMetres(projection);
    double length = projection.Units(metres);
    double x = 12, y = projection.Height() - 12;
    char label[32];
    if (metres >= 1000) {
        std::snprintf(label, sizeof label, "%g km", metres / 1000);
    } else {
        std::snprintf(label, sizeof label, "%g m", metres);
    }
    svg += "<g class=\"scale\" stroke=\"#222222\" stroke-width=\"2\">\n";
    svg += "<polyline fill=\"none\" points=\"" + Number(x) + "," + Number(y - 5) + " " + Number(x) +
           "," + Number(y) + " " + Number(x + length) + "," + Number(y) + " " + Number(x + length) +
           "," + Number(y - 5) + "\"/>\n";
    svg += "</g>\n";
    AppendLabel(svg, {x + length / 2, y - 6}, label, "middle");
}

void AppendNorthArrow(std::string& svg, const TMapProjection& projection) {
    double x = projection.Width() - 18, y = 10;
    svg += "<g class=\"north\">\n<polygon points=\"" + Number(x) + "," + Number(y) + " " +
           Number(x - 7) + "," + Number(y + 22) + " " + Number(x) + "," + Number(y + 16) + " " +
           Number(x + 7) + "," + Number(y + 22) + "\" fill=\"#222222\"/>\n";
    svg += "</g>\n";
    AppendLabel(svg, {x, y + 38}, "N", "middle");
}

std::string CourseMapSvg(const course::Course& course, const course::Route& route,
                         const std::string& title, const std::vector<TMapLayer>& extra,
                         const std::vector<TMapTrack>& tracks) {
    if (!course::CourseFault(course).empty()) return "";
    if (route.points.size() != course.turnpoints.size()) return "";
    std::vector<LatLon> shown = route.points;
    for (const TMapTrack& track : tracks) {
        if (!track.line.empty()) shown.push_back(track.line.back());
    }
    TMapProjection projection =
        TMapProjection::Fitting(course, shown, kMapWidth, kMinHeight, kMaxHeight, kMargin);
    std::string width = Number(projection.Width()), height = Number(projection.Height());
    std::string svg =
        "<svg class=\"CourseMap\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + width +
        " " + height + "\" role=\"img\" aria-label=\"" + Escaped(title) +
        "\" style=\"display:block;width:100%;max-width:560px;height:auto;"
        "font-family:sans-serif;font-size:" +
        Number(kFontSize) + "px\">\n";
    svg += "<title>" + Escaped(title) + "</title>\n";
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + Number(projection.Width() - 1) + "\" height=\"" +
           Number(projection.Height() - 1) + "\" fill=\"#ffffff\" stroke=\"#999999\"/>\n";
    AppendCylinderLayer(svg, projection, course);
    AppendRouteLayer(svg, projection, route);
    AppendTrackLayer(svg, projection, tracks);
    for (const TMapLayer& layer : extra) layer(svg, projection);
    AppendNameLayer(svg, projection, course);
    AppendScaleBar(svg, projection);
    AppendNorthArrow(svg, projection);
    svg += "</svg>\n";
    return svg;
}
