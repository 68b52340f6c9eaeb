// A map of a task's course, drawn as inline SVG from the course alone (no
// tiles, nothing from the network): the cylinders to scale, the optimised
// route, the turnpoints' names, a scale bar and north.
//
// The drawing is a stack of layers on one projection. Each layer is a
// function that appends SVG elements in map units; CourseMapSvg draws the
// cylinders, the route, the pilots' flights, any extra layers and the
// names on top, so that the names stay readable.
//
//   course::Route route = course::OptimisedRoute(c);
//   std::string svg = CourseMapSvg(c, route, "Task 3");
//
// Thread rules: plain functions on values; safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "course/course.h"
#include "course/optimiser.h"

// Map coordinates: units of the SVG's view box, x to the right, y down.
struct TMapPoint {
    double x = 0;
    double y = 0;
};

// Where a point of the Earth lands on the map: an azimuthal equidistant
// projection about a centre (distances and directions from the centre are
// true, north is up there), scaled and shifted into a view box.
class TMapProjection {
public:
    // The projection about centre with `units_per_metre` map units per metre,
    // the centre drawn at `centre_on_map`, in a view box of width x height.
    TMapProjection(course::LatLon centre, double units_per_metre, TMapPoint centre_on_map,
                   double width, double height);

    // A projection that shows every cylinder of the course (and each point of
    // `also`) whole, `margin` units from the edges, `width` units wide; the
    // height follows the course's shape within min_height..max_height.
    // REQUIRES: the course has at least one turnpoint; width > 2 * margin.
    static TMapProjection Fitting(const course::Course& course,
                                  const std::vector<course::LatLon>& also, double width,
                                  double min_height, double max_height, double margin);

    TMapPoint ToMap(course::LatLon point) const;
    // A length on the ground, in metres, as map units.
    double Units(double metres) const { return metres * units_per_metre_; }
    double Width() const { return width_; }
    double Height() const { return height_; }

private:
    course::LatLon centre_;
    double units_per_metre_;
    TMapPoint centre_on_map_;
    double width_;
    double height_;
};

// One layer: appends its SVG elements to svg.
using TMapLayer = std::function<void(std::string& svg, const TMapProjection& projection)>;

// The layers of a course map.
// Each cylinder as a circle to scale, coloured by its role; a goal line as
// the line through the goal's centre, square to the last leg.
void AppendCylinderLayer(std::string& svg, const TMapProjection& projection,
                         const course::Course& course);
// The optimised route as one line through its touching points.
void AppendRouteLayer(std::string& svg, const TMapProjection& projection,
                      const course::Route& route);
// Each turnpoint's centre as a dot with its numbers in the course and its
// long name (its short name when it has none), as the task's turnpoint
// table names it; a centre the course visits more than once is named once
// ("2, 5 Feltre").
void AppendNameLayer(std::string& svg, const TMapProjection& projection,
                     const course::Course& course);
// A pilot's flight on the map.
struct TMapTrack {
    std::string id;     // the element's id, for links to it ("track-12")
    std::string label;  // who flew it ("12 Ann Lee"), shown on hovering
    std::vector<course::LatLon> line;
};

// The most points a flight keeps on the map: with the thinning below, 150
// flights stay within about a megabyte of page.
inline constexpr size_t kMostTrackPoints = 1200;

// Each flight as a thin line, thinned to what the map shows (half a unit;
// for a flight that would still keep more than kMostTrackPoints, the points
// that stand out most), with a dot where it ends. The flight whose element
// is the page's target (a link to "#id") is drawn strong, the others and
// the route faint.
void AppendTrackLayer(std::string& svg, const TMapProjection& projection,
                      const std::vector<TMapTrack>& tracks);
// The points of `line` on the map, thinned as AppendTrackLayer does.
std::vector<TMapPoint> ThinnedMapLine(const TMapProjection& projection,
                                      const std::vector<course::LatLon>& line);

// A bar of a round length (1, 2 or 5 times a power of ten metres) in the
// lower left corner, labelled in m or km.
void AppendScaleBar(std::string& svg, const TMapProjection& projection);
// An arrow pointing north with an "N", in the upper right corner.
void AppendNorthArrow(std::string& svg, const TMapProjection& projection);

// The round length the scale bar shows for a map of that projection, in
// metres: the largest 1, 2 or 5 times a power of ten that takes at most a
// quarter of the map's width.
double ScaleBarMetres(const TMapProjection& projection);

// The whole map as one <svg> element for an HTML page: it scales to the
// width of its container (at most 560 px), and `title` (escaped) names it
// for screen readers. The map shows the course and where the flights
// ended; a flight that strays beyond is cut at the map's edge. Empty when
// the course is not sound (CourseFault) or route does not belong to it.
std::string CourseMapSvg(const course::Course& course, const course::Route& route,
                         const std::string& title, const std::vector<TMapLayer>& extra = {},
                         const std::vector<TMapTrack>& tracks = {});
