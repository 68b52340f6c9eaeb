// A .fsdb competition into a fresh competition file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "base/exception.h"
#include "course/course.h"
#include "course/geodesy.h"
#include "course/optimiser.h"
#include "db/coursestore.h"
#include "db/fsdbformula.h"
#include "db/fsdbstore.h"
#include "db/pilotstore.h"
#include "db/queryrows.h"
#include "db/resultrows.h"
#include "registration/pilotlist.h"

namespace {

using interchange::FindAttribute;
using interchange::FsCompetition;
using interchange::FsTask;
using interchange::FsTaskParticipant;
using interchange::FsTime;

TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }
TDbValue N() { return TDbValue::Null(); }

// The cast to unsigned char keeps negative char values valid for std::tolower.
std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Custom attributes that are parts of the pilot, not attributes of the
// competition (registration systems write them so).
bool IsPilotPart(const std::string& name) {
    static const std::set<std::string> kParts = {"firstname", "lastname", "manufacturer", "model",
                                                 "region"};
    // Matching ignores case, so "FirstName" and "firstname" both count as pilot parts.
    return kParts.count(Lower(name)) > 0;
}

// Returns the first custom entry whose key matches ignoring case. An absent entry and an empty
// value both give "".
std::string CustomValue(const interchange::FsParticipant& p, const char* name) {
    for (const auto& [key, value] : p.custom) {
        if (Lower(key) == Lower(name)) return value;
    }
    return "";
}

int FaiClassOf(const std::string& discipline) {
    std::string d = Lower(discipline);
    // HG gives class 1 and PG gives class 3, ignoring case; any other discipline gives 0, which
    // callers treat as no class.
    return d == "hg" ? 1 : d == "pg" ? 3 : 0;
}

// Runs a single import: Run writes the competition, then the pilots, then each task. Pilots must
// come first because it fills pilotKeys_, which Results looks up. The importer holds references to
// the connection, the competition and the callback, so all three must outlive it.
class TImporter {
public:
    TImporter(TConnectionBackend& db, const FsCompetition& c, const TFsdbTaskDone& progress)
        : db_(db), c_(c), progress_(progress) {}

    TFsdbImport Run() {
        Competition();
        Pilots();
        const int total = static_cast<int>(c_.tasks.size());
        for (int t = 0; t < total; ++t) {
            // Called before each task with the count done so far, then once with (total, total):
            // three tasks give (0,3), (1,3), (2,3), (3,3). An exception thrown here leaves Run
            // unfinished.
            if (progress_) progress_(t, total);
            Task(c_.tasks[static_cast<size_t>(t)], t + 1);
        }
        if (progress_) progress_(total, total);
        summary_.tasks = static_cast<int>(c_.tasks.size());
        return summary_;
    }

private:
    // Returns a time in days at the competition's offset: TaskDay floors it to a day, and CourseOf
    // scales the remainder by 86400 to get seconds.
    double At(const FsTime& time) const { return AtOffset(time, c_.utcOffsetMinutes); }

    void Competition() {
        std::string discipline = Lower(c_.discipline);
        // Updates the competition row with the smallest comPk. Any discipline other than hg or pg
        // leaves both the discipline and the FAI class null.
        db_.Execute(
            "UPDATE tblCompetition SET comName = ?, comLocation = ?, comDateFrom = ?, "
            "comDateTo = ?, comUTCOffset = ?, comDiscipline = ?, comFAIClass = ?, "
            "comFormulaID = 1, comComment = ? WHERE comPk = (SELECT min(comPk) FROM "
            "tblCompetition)",
            {T(c_.name), T(c_.location), c_.from ? R(*c_.from) : N(), c_.to ? R(*c_.to) : N(),
             I(c_.utcOffsetMinutes),
             discipline == "hg" || discipline == "pg" ? T(discipline == "hg" ? "HG" : "PG") : N(),
             FaiClassOf(discipline) ? I(FaiClassOf(discipline)) : N(), T(c_.notes)});
        // ftv_factor is taken from the competition's attributes, not from its formula.
        WriteCompetitionFormula(db_, c_.formula, FindAttribute(c_.attributes, "ftv_factor"));
    }

    void Pilots() {
        // The competition's attributes: the custom attributes in the order
        // the file first names them, four at most.
        std::vector<std::string> names;
        std::set<std::string> seen;
        for (const auto& p : c_.participants) {
            for (const auto& [name, value] : p.custom) {
                // Skips pilot parts and names already seen in any case, so "Club" and "club" make
                // one attribute. The first four distinct names become attributes; every later one
                // is reported as left out.
                if (IsPilotPart(name) || !seen.insert(Lower(name)).second) continue;
                (names.size() < 4 ? summary_.attributes : summary_.attributesLeftOut)
                    .push_back(name);
                if (names.size() < 4) names.push_back(name);
            }
        }
        for (size_t i = 0; i < names.size(); ++i) {
            db_.Execute("INSERT INTO tblAttribute (attName) VALUES (?)", {T(names[i])});
            // The i-th name's new key goes into column attPk1 to attPk4 of the same competition
            // row that Competition updated.
            db_.Execute("UPDATE tblCompetition SET attPk" + std::to_string(i + 1) +
                            " = ? WHERE comPk = (SELECT min(comPk) FROM tblCompetition)",
                        {I(db_.LastInsertId())});
        }
        // Reading the attributes back gives the order that the pilot columns below must follow.
        std::vector<TCompetitionAttribute> attributes = CompetitionAttributes(db_);
        TPilotList list;
        for (bool& has : list.has) has = true;
        for (size_t i = 0; i < attributes.size(); ++i)
            list.attributes.push_back(static_cast<int>(i));
        const int fai_class = FaiClassOf(c_.discipline);
        for (const auto& p : c_.participants) {
            TListPilot pilot;
            pilot.number = p.id;
            std::string first = CustomValue(p, "FirstName"), last = CustomValue(p, "LastName");
            // Registration names are used only when both are given; otherwise the file's name is
            // split at the first blank. "Ana Maria Silva" gives first "Ana" and last "Maria
            // Silva"; "Silva" alone gives an empty first name.
            if (first.empty() || last.empty()) {
                // "First Last": the first word is the first name.
                size_t blank = p.name.find(' ');
                first = blank == std::string::npos ? "" : p.name.substr(0, blank);
                last = blank == std::string::npos ? p.name : p.name.substr(blank + 1);
            }
            pilot.firstName = first;
            pilot.lastName = last;
            pilot.sex = p.female ? kFemale : kMale;
            for (char ch : p.nation) {
                pilot.nation += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            // A region is kept only for a pilot with a nation.
            pilot.region = pilot.nation.empty() ? "" : CustomValue(p, "Region");
            pilot.civlId = p.civlId;
            std::string maker = CustomValue(p, "Manufacturer"), model = CustomValue(p, "Model");
            // The glider's text names both; only a registration that names
            // them apart splits it.
            pilot.glider = !maker.empty() && !model.empty() ? model : p.glider;
            pilot.manufacturer = !maker.empty() && !model.empty() ? maker : "";
            // The discipline's FAI class is given only to a pilot with some glider or maker.
            pilot.faiClass = pilot.glider.empty() && pilot.manufacturer.empty() ? 0 : fai_class;
            pilot.sponsor = p.sponsor;
            for (const TCompetitionAttribute& a : attributes)
                pilot.attributes.push_back(CustomValue(p, a.name.c_str()));
            list.pilots.push_back(std::move(pilot));
        }
        // The pilot count is the number that ImportPilotList reports as added.
        summary_.pilots = ImportPilotList(db_, list, attributes).added;
        for (const auto& p : c_.participants) {
            // Birthdate and licence are written afterwards, matched by pilNumber to the file's id,
            // and only for participants that have at least one of them.
            if (!p.birthday && p.faiLicence.empty()) continue;
            db_.Execute(
                "UPDATE tblPilot SET pilBirthdate = ?, pilFAILicence = ? WHERE pilNumber = ?",
                {p.birthday ? R(*p.birthday) : N(), p.faiLicence.empty() ? N() : T(p.faiLicence),
                 I(p.id)});
        }
        TQueryRows keys(db_, "SELECT pilNumber, pilPk FROM tblPilot");
        for (int r = 0; r < keys.Count(); ++r)
            pilotKeys_[keys.Integer(r, 0).value_or(0)] = keys.Integer(r, 1).value_or(0);
    }

    // The task's day: of its first time (local at the competition's offset).
    double TaskDay(const FsTask& task) const {
        // Tries, in order: the first turnpoint opening, the first start gate, the first turnpoint
        // closing and the stop time. If none exists it uses the competition's start date, and 0
        // when that is missing too. Flooring gives the start of that day.
        for (const auto& tp : task.turnpoints) {
            if (tp.open) return std::floor(At(*tp.open));
        }
        if (!task.startGates.empty()) return std::floor(At(task.startGates.front()));
        for (const auto& tp : task.turnpoints) {
            if (tp.close) return std::floor(At(*tp.close));
        }
        if (task.stopTime) return std::floor(At(*task.stopTime));
        return c_.from.value_or(0);
    }

    course::Course CourseOf(const FsTask& task, double day) const {
        course::Course course;
        course.utcOffsetMinutes = c_.utcOffsetMinutes;
        const int n = static_cast<int>(task.turnpoints.size());
        auto local = [&](const std::optional<FsTime>& t) -> std::optional<course::LocalSeconds> {
            if (!t) return std::nullopt;
            // Seconds from the start of the task day, rounded: a time of day + 0.5 gives 43200.
            return static_cast<course::LocalSeconds>(std::lround((At(*t) - day) * 86400));
        };
        for (int i = 0; i < n; ++i) {
            const auto& fs = task.turnpoints[static_cast<size_t>(i)];
            course::TaskTurnpoint tp;
            tp.turnpoint.name = fs.id;
            tp.turnpoint.position = {fs.lat, fs.lon};
            tp.turnpoint.altitude = fs.altitude;
            tp.radius = fs.radius;
            const int number = i + 1;
            // Goal wins over ES when es equals n. With 5 points, ss=2 and es=4, the roles are
            // take-off, SSS, none, ESS, goal. With ss=1 the first point is the SSS, not the
            // take-off.
            if (task.ss > 0 && number == n && n > 1)
                tp.role = course::Role::Goal;
            else if (number == task.ss)
                tp.role = course::Role::StartOfSpeedSection;
            else if (number == task.es)
                tp.role = course::Role::EndOfSpeedSection;
            else if (i == 0)
                tp.role = course::Role::Takeoff;
            course.turnpoints.push_back(tp);
        }
        // A task with no turnpoints returns a course with only the offset set.
        if (n == 0) return course;
        const auto& first = task.turnpoints.front();
        // Take-off windows are set only when the first point kept the take-off role.
        if (course.turnpoints.front().role == course::Role::Takeoff) {
            course.takeoffOpen = local(first.open);
            course.takeoffClose = local(first.close);
        }
        const auto& last = task.turnpoints.back();
        course.deadline = local(last.close);
        if (task.ss > 0) {
            const auto& start = task.turnpoints[static_cast<size_t>(task.ss - 1)];
            for (const FsTime& gate : task.startGates) {
                if (auto g = local(gate)) course.startGates.push_back(*g);
            }
            // Gates that fail to convert are skipped as well, so a gate list where none converts
            // also leads to elapsed time.
            if (course.startGates.empty()) {
                // No gates: each pilot's own start counts, from the start's
                // opening on.
                course.type = course::SpeedSectionType::ElapsedTime;
                if (auto open = local(start.open)) course.startGates.push_back(*open);
            }
            course.startClose = local(start.close);
            // Without an ES, the last turnpoint's closing serves as the ES close.
            const int end = task.es > 0 ? task.es : n;
            course.esClose = local(task.turnpoints[static_cast<size_t>(end - 1)].close);
            // The start is left when the take-off lies inside it.
            const course::TaskTurnpoint& sss = course.turnpoints[static_cast<size_t>(task.ss - 1)];
            // Always Enter when ss is 1, because then no separate take-off precedes the start.
            course.startDirection =
                task.ss > 1 && course::Distance(course.turnpoints.front().turnpoint.position,
                                                sss.turnpoint.position) < sss.radius
                    ? course::StartDirection::Exit
                    : course::StartDirection::Enter;
        }
        if (task.goalLine) {
            course.goalType = course::GoalType::Line;
            course.goalLineLength = 2 * last.radius;
        }
        return course;
    }

    // The distances the file measured, when it gives one for each turnpoint.
    std::optional<course::Route> FileRoute(const FsTask& task) const {
        if (!task.scoreParams) return std::nullopt;
        const std::vector<double>& to = task.scoreParams->distanceToTurnpoint;
        // The file's distances are used only when there is exactly one per turnpoint; otherwise
        // Task falls back to an optimised route.
        if (to.size() != task.turnpoints.size() || to.empty()) return std::nullopt;
        course::Route route;
        for (size_t i = 0; i < to.size(); ++i) {
            route.totals.push_back(to[i] * 1000);
            // Converts km to metres: cumulative {0, 5, 12.5} gives totals {0, 5000, 12500} and
            // legs {0, 5000, 7500}.
            route.legs.push_back(i == 0 ? 0 : (to[i] - to[i - 1]) * 1000);
            route.points.push_back(
                {task.turnpoints[i].lat, task.turnpoints[i].lon});  // the centres: not drawn
        }
        // The file's task_distance is preferred; without it, the last cumulative distance is used.
        route.distance = task.scoreParams->Number("task_distance").value_or(to.back()) * 1000;
        if (task.ss > 0) {
            const size_t end = static_cast<size_t>(task.es > 0 ? task.es : task.ss) - 1;
            // With ss=2, es=4 and cumulative {0, 3, 10, 25, 30}, the section is 25 − 3 = 22 km.
            // Without an ES, or with an ES before the SSS, it is 0 unless ss_distance is given.
            const double section = to[std::max(end, static_cast<size_t>(task.ss - 1))] -
                                   to[static_cast<size_t>(task.ss - 1)];
            route.speedSectionDistance =
                task.scoreParams->Number("ss_distance").value_or(section) * 1000;
        }
        return route;
    }

    void Task(const FsTask& task, int number) {
        const double day = TaskDay(task);
        // Both task type and start type become HEADING for a heading-point task, FREE for a task
        // without a speed section, and null otherwise.
        db_.Execute(
            "INSERT INTO tblTask (tasName, tasDate, tasResultsType, tasPositionType, tasTaskType, "
            "tasStartType) VALUES (?, ?, 'GOAL', 'CIR', ?, ?)",
            {T(task.name.empty() ? "Task " + std::to_string(number) : task.name), R(day),
             task.headingPoint ? T("HEADING")
             : task.ss == 0    ? T("FREE")
                               : N(),
             task.headingPoint ? T("HEADING")
             : task.ss == 0    ? T("FREE")
                               : N()});
        const int64_t key = db_.LastInsertId();
        course::Course course = CourseOf(task, day);
        // Stays null unless the route comes from the file. An optimised route, or the empty Route
        // written for a course with a fault, leaves tasDistanceSource null.
        const char* source = nullptr;
        if (!course.turnpoints.empty()) {
            course::Route route;
            if (std::optional<course::Route> from_file = FileRoute(task)) {
                route = *from_file;
                source = "FSDB";
            } else if (course::CourseFault(course).empty()) {
                route = course::OptimisedRoute(course);
            }
            WriteTaskCourse(db_, static_cast<int>(key), day, course, route);
        }
        // A stop time is written only for a stopped task that has one; a cancelled task gets
        // tasCancelled 1. Every imported task is flagged as needing computation.
        db_.Execute(
            "UPDATE tblTask SET tasStopTime = ?, tasScoreBack = ?, tasCancelled = ?, "
            "tasDistanceSource = ?, tasNeedsComputing = 1 WHERE tasPk = ?",
            {task.state == interchange::FsTaskState::Stopped && task.stopTime
                 ? R(At(*task.stopTime))
                 : N(),
             task.scoreBackMinutes ? I(*task.scoreBackMinutes) : N(),
             task.state == interchange::FsTaskState::Cancelled ? I(1) : N(),
             source ? T(source) : N(), I(key)});
        // Flag defaults treat a task as free flight when it has no speed section or uses a heading
        // point.
        WriteTaskFormula(db_, key, c_.formula, task.formula, task.ss == 0 || task.headingPoint);
        // Results only updates rows, so every pilot's row for this task must exist first.
        CreateMissingTaskResults(db_, key);
        Results(task, key, course);
        // The pilot total counts every result row of the task, ABS rows included.
        db_.Execute(
            "UPDATE tblTask SET tasPilotsTotal = (SELECT count(*) FROM tblResult WHERE tasPk = ?) "
            "WHERE tasPk = ?",
            {I(key), I(key)});
    }

    void Results(const FsTask& task, int64_t key, const course::Course& course) {
        // A pilot the task does not list took no part in it.
        db_.Execute("UPDATE tblResult SET resStatus = 'ABS' WHERE tasPk = ?", {I(key)});
        // With no route in the file, the section length is 0, so every speed below is 0.
        const double section_km =
            FileRoute(task) ? FileRoute(task)->speedSectionDistance / 1000 : 0;
        const double day = TaskDay(task);
        for (const FsTaskParticipant& p : task.participants) {
            std::vector<TDbValue> values;
            std::string sql = "UPDATE tblResult SET resStatus = ?";
            // No flight gives DNF when the file says so and ABS otherwise. A negative distance
            // gives NYP, with no other fields set.
            if (!p.flight) {
                values.push_back(T(p.noDistance == "DNF" ? "DNF" : "ABS"));
            } else if (p.flight->distance < 0) {
                values.push_back(T("NYP"));
            } else {
                const interchange::FsFlight& f = *p.flight;
                ++summary_.flights;
                values.push_back(T(f.reachedGoal ? "GOAL" : "LO"));
                double start = 0, end = 0;
                if (f.startedSs) start = StartCounted(course, At(*f.startedSs), day);
                if (f.finishedSs && f.startedSs) end = At(*f.finishedSs);
                // Times are in days, so the speed is in km/h: 22 km in 0.04 days (0.96 h) gives
                // about 22.9.
                const double elapsed = end > 0 ? end - start : 0;
                // Rounded to three decimals and written to both the scored and the real distance.
                const double distance = std::round(f.distance * 1000) / 1000;
                sql +=
                    ", resDistance = ?, resDistanceReal = ?, resSSTime = ?, resESTime = ?, "
                    "resTime = ?, resSpeed = ?, resReachedES = ?, resLeadingCoeff = ?";
                values.insert(values.end(),
                              {R(distance), R(distance), R(start), R(end), R(elapsed),
                               R(elapsed > 0 ? section_km / (elapsed * 24) : 0), I(end > 0 ? 1 : 0),
                               f.leadingCoefficient ? R(*f.leadingCoefficient) : N()});
            }
            if (p.penalty && (p.penalty->fraction != 0 || p.penalty->points != 0)) {
                ++summary_.penalties;
                const interchange::FsPenalty& pen = *p.penalty;
                const bool share = pen.fraction != 0;
                sql +=
                    ", resPenaltyType = ?, resPenaltyValue = ?, resPenaltyValueAbsolute = ?, "
                    "resPenaltyPoints = ?, resComment = ?";
                // A share penalty is type 2, with the fraction as a percent to four decimals (0.1
                // gives 10). A points penalty is type 1, with its points and their rounded whole
                // value. A share that also carries points stores them in resPenaltyPoints.
                values.insert(
                    values.end(),
                    {I(share ? 2 : 1), R(share ? std::round(pen.fraction * 1e6) / 1e4 : pen.points),
                     I(share ? 0 : std::lround(pen.points)),
                     share && pen.points != 0 ? R(pen.points) : N(), T(pen.reason)});
            }
            sql += " WHERE tasPk = ? AND pilPk = ?";
            values.push_back(I(key));
            // at() throws for a participant whose id matched no pilot number, which stops the
            // import.
            values.push_back(I(pilotKeys_.at(p.id)));
            db_.Execute(sql, values);
        }
    }

    // The start counted for a pilot: the last gate at or before his
    // crossing in a race (the first gate when he crossed before it), his
    // crossing in an elapsed-time task.
    static double StartCounted(const course::Course& course, double crossed, double day) {
        // Elapsed-time tasks, and tasks without gates, count the crossing itself.
        if (course.type != course::SpeedSectionType::Race || course.startGates.empty())
            return crossed;
        const double seconds = (crossed - std::floor(day)) * 86400;
        // upper_bound needs startGates in ascending order. With gates at 43200 and 45000, a
        // crossing at 44000 counts 43200, and one at 42000 also counts 43200, the first gate.
        auto gate = std::upper_bound(course.startGates.begin(), course.startGates.end(),
                                     static_cast<course::LocalSeconds>(std::lround(seconds)));
        course::LocalSeconds counted =
            gate == course.startGates.begin() ? course.startGates.front() : *std::prev(gate);
        return std::floor(day) + counted / 86400.0;
    }

    TConnectionBackend& db_;
    const FsCompetition& c_;
    const TFsdbTaskDone& progress_;
    TFsdbImport summary_;
    std::map<int64_t, int64_t> pilotKeys_;  // pilot number -> pilPk
};

}  // namespace

TFsdbImport ImportFsdbCompetition(TConnectionBackend& db, const FsCompetition& c,
                                  const TFsdbTaskDone& progress) {
    // Each call uses a fresh importer, so summaries and pilot keys never carry over between
    // imports.
    return TImporter(db, c, progress).Run();
}
