#include "tools/host/courseedit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "course/geodesy.h"
#include "db/resultentry.h"

namespace {

using course::LocalSeconds;

// An optional time: "" for none.
std::string ParseOptional(const std::string& text, const char* what,
                          std::optional<LocalSeconds>& out) {
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    if (trimmed.empty()) {
        out.reset();
        return "";
    }
    std::optional<int> seconds = ParseTimeOfDay(trimmed);
    if (!seconds) return std::string("the ") + what + " \"" + trimmed + "\" is not a time of day";
    out = *seconds;
    return "";
}

TPlanPoint PlanOf(course::LatLon middle, course::LatLon p) {
    course::Geodesic g = course::Inverse(middle, p);
    double azimuth = g.azimuthAtA * M_PI / 180;
    return {g.distance * std::sin(azimuth), g.distance * std::cos(azimuth)};
}

// The number of sides a cylinder's outline is drawn with.
constexpr int kOutlineSides = 72;

}  // namespace

std::string ClockText(LocalSeconds seconds) {
    char text[16];
    int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (s == 0)
        std::snprintf(text, sizeof text, "%02d:%02d", h, m);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}

TCourseTimes TimesOfCourse(const course::Course& course) {
    TCourseTimes times;
    for (LocalSeconds gate : course.startGates) {
        times.gates += (times.gates.empty() ? "" : " ") + ClockText(gate);
    }
    auto text = [](const std::optional<LocalSeconds>& t) {
        return t ? ClockText(*t) : std::string();
    };
    times.startClose = text(course.startClose);
    times.esClose = text(course.esClose);
    times.deadline = text(course.deadline);
    return times;
}

std::string ApplyTimes(const TCourseTimes& times, course::Course& course) {
    std::vector<LocalSeconds> gates;
    std::string word;
    for (size_t i = 0; i <= times.gates.size(); ++i) {
        char c = i < times.gates.size() ? times.gates[i] : ' ';
        if (c != ' ' && c != ',' && c != ';' && c != '\t') {
            word += c;
            continue;
        }
        if (word.empty()) continue;
        std::optional<int> gate = ParseTimeOfDay(word);
        if (!gate) return "the start gate \"" + word + "\" is not a time of day";
        if (!gates.empty() && *gate <= gates.back()) {
            return "the start gates are not in order (" + word + " after " +
                   ClockText(gates.back()) + ")";
        }
        gates.push_back(*gate);
        word.clear();
    }
    std::optional<LocalSeconds> start_close, es_close, deadline;
    for (auto [text, what, out] :
         {std::tuple{&times.startClose, "start's close", &start_close},
          std::tuple{&times.esClose, "end of speed section's close", &es_close},
          std::tuple{&times.deadline, "deadline", &deadline}}) {
        std::string fault = ParseOptional(*text, what, *out);
        if (!fault.empty()) return fault;
    }
    course.startGates = gates;
    course.startClose = start_close;
    course.esClose = es_close;
    course.deadline = deadline;
    return "";
}

TCourseMeasure MeasureCourse(const course::Course& course) {
    TCourseMeasure measure;
    measure.fault = course::CourseFault(course);
    if (measure.fault.empty()) measure.route = course::OptimisedRoute(course);
    return measure;
}

TCoursePlan PlanOfCourse(const course::Course& course, const course::Route* route) {
    TCoursePlan plan;
    if (course.turnpoints.empty()) return plan;
    const course::LatLon middle = course::MiddleOfTurnpoints(course);
    plan.low = {1e300, 1e300};
    plan.high = {-1e300, -1e300};
    auto take = [&](TPlanPoint p) {
        plan.low = {std::min(plan.low.x, p.x), std::min(plan.low.y, p.y)};
        plan.high = {std::max(plan.high.x, p.x), std::max(plan.high.y, p.y)};
        return p;
    };
    for (const course::TaskTurnpoint& tp : course.turnpoints) {
        TPlanCylinder cylinder;
        cylinder.name = tp.turnpoint.name;
        cylinder.role = tp.role;
        cylinder.centre = take(PlanOf(middle, tp.turnpoint.position));
        size_t index = plan.cylinders.size();
        bool line =
            tp.role == course::Role::Goal && course.goalType == course::GoalType::Line && index > 0;
        if (line) {
            // Square to the way in from the turnpoint before goal.
            const course::LatLon& before = course.turnpoints[index - 1].turnpoint.position;
            double across = course::Inverse(before, tp.turnpoint.position).azimuthAtB + 90;
            double half = course.goalLineLength / 2;
            cylinder.line = true;
            for (double azimuth : {across, across + 180}) {
                cylinder.outline.push_back(take(
                    PlanOf(middle, course::Destination(tp.turnpoint.position, azimuth, half))));
            }
        } else if (tp.radius > 0) {
            for (int k = 0; k <= kOutlineSides; ++k) {
                course::LatLon edge = course::Destination(tp.turnpoint.position,
                                                          360.0 * k / kOutlineSides, tp.radius);
                cylinder.outline.push_back(take(PlanOf(middle, edge)));
            }
        }
        plan.cylinders.push_back(std::move(cylinder));
    }
    if (route != nullptr) {
        for (course::LatLon p : route->points) plan.route.push_back(take(PlanOf(middle, p)));
    }
    return plan;
}
