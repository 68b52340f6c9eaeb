// What Task → Course… computes, without a window: a course's times as the
// texts a person types, the course measured after every change, and the
// plan its drawing is made from.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "course/course.h"
#include "course/optimiser.h"

// The times of a course as typed: "HH:MM" or "HH:MM:SS", the task day's
// local time; empty for none. gates lists the start gates in order,
// separated by blanks or commas.
struct TCourseTimes {
    std::string gates;
    std::string startClose;
    std::string esClose;
    std::string deadline;
};

TCourseTimes TimesOfCourse(const course::Course& course);

// Sets the course's gates and closing times from times. Returns "" when
// done, else what is wrong ("the deadline \"25:00\" is not a time of day");
// the course is then unchanged.
std::string ApplyTimes(const TCourseTimes& times, course::Course& course);

// "HH:MM", or "HH:MM:SS" when the seconds are not 0.
std::string ClockText(course::LocalSeconds seconds);

// A course measured: the route when the course can be flown, else the
// reason it cannot.
struct TCourseMeasure {
    std::string fault;
    std::optional<course::Route> route;
};
TCourseMeasure MeasureCourse(const course::Course& course);

// The course seen from above, in metres east (x) and north (y) of its
// middle, each point at its true distance and direction from there
// (geodesics on the ellipsoid), so that cylinders keep their size.
struct TPlanPoint {
    double x = 0, y = 0;
};
struct TPlanCylinder {
    std::string name;
    course::Role role = course::Role::Turnpoint;
    TPlanPoint centre;
    // Closed; empty for a radius of 0. A goal line is its two ends.
    std::vector<TPlanPoint> outline;
    bool line = false;
};
struct TCoursePlan {
    std::vector<TPlanCylinder> cylinders;
    std::vector<TPlanPoint> route;  // empty when the course cannot be measured
    TPlanPoint low, high;           // the box around everything
};
TCoursePlan PlanOfCourse(const course::Course& course, const course::Route* route);
