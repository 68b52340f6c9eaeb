// ventalo upgrade | task import|export|show|set | waypoints import
//
// Courses in and out of a competition file: the course columns added on
// request, task files (XCTrack .xctsk and its QR text) read and written,
// waypoint files (.cup, GPX) read, courses built from turnpoint names. Each
// command writes in one transaction; a refused input leaves the file as it
// was and exits 1 with a message on stderr.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/exception.h"
#include "base/isodate.h"
#include "base/textcheck.h"
#include "base/ttemps.h"
#include "base/utf8.h"
#include "base/wholefile.h"
#include "course/taskfile.h"
#include "course/waypointfile.h"
#include "db/backend.h"
#include "db/coursestore.h"
#include "db/filecheck.h"
#include "db/latercolumns.h"
#include "db/queryrows.h"
#include "db/trackresults.h"
#include "tools/ventalo/commands.h"

namespace {

namespace fs = std::filesystem;

// Thrown for command lines that cannot be read. Guarded turns it into exit code 2 with the
// command's usage text.
struct TUsageError {
    std::string text;
};

// Used for input that reads well but cannot be carried out. It throws Exception rather than
// TUsageError, so no usage text follows the message.
[[noreturn]] void Refuse(const std::string& text) { throw Exception(text.c_str()); }

// A task key must be a whole number from 1 to INT32_MAX with nothing after it. "", "0", "-3" and
// "7a" are all refused, and the range keeps the cast exact.
int ParseKey(const std::string& text) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > INT32_MAX)
        throw TUsageError{"bad task key " + text};
    return static_cast<int>(v);
}

// what names the value in the error message, e.g. "bad radius abc".
double ParseNumber(const std::string& text, const std::string& what) {
    const std::optional<double> v = DecimalNumber(text);
    if (!v) throw TUsageError{"bad " + what + " " + text};
    return *v;
}

// HH:MM or HH:MM:SS of the task day.
course::LocalSeconds ParseClock(const std::string& text, const std::string& what) {
    int h = -1, m = -1, s = 0, used = 0;
    // The first %n records the length after HH:MM, and the second overwrites it when :SS follows.
    // used must equal the whole length, so trailing text is refused. "09:30" gives n=2 and used=5,
    // while "09:30:15" gives n=3 and used=8. %2d also takes one digit, so "9:5" reads as 09:05.
    int n = std::sscanf(text.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &used, &s, &used);
    if (n < 2 || static_cast<size_t>(used) != text.size() || h > 23 || m > 59 || s > 59 || h < 0 ||
        m < 0 || s < 0) {
        throw TUsageError{"bad " + what + " " + text + " (HH:MM or HH:MM:SS)"};
    }
    // For example, 09:30:15 gives 9*3600 + 30*60 + 15 = 34215 seconds.
    return h * 3600 + m * 60 + s;
}

// +HH:MM, -HH:MM or HH:MM as minutes.
int ParseOffset(const std::string& text) {
    // A leading '-' or '+' is stripped and the rest is read as a clock. For example, "-05:30"
    // gives 19800 seconds and then -330 minutes. Seconds must be zero and the size at most 14
    // hours. Because s is a whole number of minutes, the division below is exact.
    int sign = text.rfind('-', 0) == 0 ? -1 : 1;
    std::string rest = text.rfind('-', 0) == 0 || text.rfind('+', 0) == 0 ? text.substr(1) : text;
    course::LocalSeconds s = ParseClock(rest, "UTC offset");
    if (s % 60 != 0 || s > 14 * 3600) throw TUsageError{"bad UTC offset " + text + " (+HH:MM)"};
    return sign * s / 60;
}

TDateTime ParseDate(const std::string& text) {
    std::optional<TDateTime> day = DateOfIsoText(text);
    if (!day) throw TUsageError{"bad date " + text + " (YYYY-MM-DD, a day of the calendar)"};
    return *day;
}

// The inverse of ParseClock: 34215 prints as "09:30:15".
std::string Clock(course::LocalSeconds t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return text;
}

// Formats minutes back in ParseOffset's form: -330 gives "-05:30", and 0 gives "+00:00".
std::string OffsetText(int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return text;
}

// The refusal of a name several waypoints share, with the choice.
std::string SharedNameText(const std::string& name, const std::vector<course::Turnpoint>& found) {
    // Called only when more than one waypoint matched, so found is not empty. back() below always
    // replaces the final ';' with '.'.
    std::string text = std::to_string(found.size()) + " waypoints are named " + name + ":";
    for (const course::Turnpoint& tp : found) {
        char position[64];
        std::snprintf(position, sizeof position, " at %.5f %.5f", tp.position.lat, tp.position.lon);
        text += " " + tp.name + (tp.description.empty() ? "" : " (" + tp.description + ")") +
                position + ";";
    }
    text.back() = '.';
    return text + " Give the long name of the one meant, or rename the others in the waypoint file";
}

// Rows stop at the shorter of turnpoints and legs. Lengths are held in metres and printed divided
// by 1000 as kilometres.
void PrintLegs(const course::Course& c, const course::Route& r,
               const char* what = "Optimised distance") {
    for (size_t i = 0; i < c.turnpoints.size() && i < r.legs.size(); ++i) {
        const course::TaskTurnpoint& tp = c.turnpoints[i];
        std::printf("  %2zu  %-8s %-12s r %7.0f m  leg %8.3f km  total %8.3f km\n", i + 1,
                    course::RoleText(tp.role), TerminalText(tp.turnpoint.name).c_str(), tp.radius,
                    r.legs[i] / 1000, r.totals[i] / 1000);
    }
    std::printf("%s: %.3f km; speed section: %.3f km\n", what, r.distance / 1000,
                r.speedSectionDistance / 1000);
}

// The options shared by the commands that write a course.
struct TTaskOptions {
    // Each empty optional means the option was not given. A missing utcOffset falls back to the
    // stored offset, and a missing key means a new task, written as key 0.
    std::optional<int> utcOffset;
    std::optional<TDateTime> date;
    std::optional<std::string> name;
    std::optional<int> key;
    bool moveWaypoints = false;
};

// i is advanced past the value it consumes. A false return leaves i unchanged, so the caller can
// try its own options on the same argument.
bool TakeCommon(const TArgs& args, size_t& i, TTaskOptions& o) {
    auto value = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw TUsageError{args[i] + " needs a value"};
        return args[++i];
    };
    if (args[i] == "--utc-offset")
        o.utcOffset = ParseOffset(value());
    else if (args[i] == "--date")
        o.date = ParseDate(value());
    else if (args[i] == "--name")
        o.name = value();
    else if (args[i] == "--task")
        o.key = ParseKey(value());
    else if (args[i] == "--move-waypoints")
        o.moveWaypoints = true;
    else
        return false;
    return true;
}

void Report(const TTaskWritten& w, const course::Course& c) {
    std::printf("Task %d: %s\n", w.key, TerminalText(w.name).c_str());
    PrintLegs(c, w.route);
    if (w.resultsAdded > 0) std::printf("Result rows added: %d\n", w.resultsAdded);
    for (const std::string& name : w.movedWaypoints) {
        std::printf("Waypoint %s moved to the task's position\n", TerminalText(name).c_str());
    }
    for (int task : w.remeasuredTasks) {
        if (task != w.key) std::printf("Task %d measured again\n", task);
    }
}

// A task day outside the competition's days is allowed (a task moved to a
// reserve day) but said.
void WarnOutsideCompetition(TConnectionBackend& db, int task_key) {
    // The competition's days come from the row with the lowest comPk. No row means no such task,
    // and nothing is said.
    TQueryRows days(db,
                    "SELECT t.tasDate, c.comDateFrom, c.comDateTo FROM tblTask t, "
                    "(SELECT comDateFrom, comDateTo FROM tblCompetition ORDER BY comPk LIMIT 1) c "
                    "WHERE t.tasPk = ?",
                    {TDbValue::Integer(task_key)});
    if (days.Count() == 0) return;
    // floor drops the time of day, so a task at 14:00 on the last day still counts as inside.
    // Either competition day set to 0 means the days are unknown, and no warning follows.
    double day = std::floor(days.Real(0, 0));
    double first = days.Real(0, 1), last = days.Real(0, 2);
    if (first == 0 || last == 0 || (day >= std::floor(first) && day <= std::floor(last))) return;
    auto text = [](double d) {
        TTemps t;
        t.SetFromDateTime(d);
        return std::string(t.DateText().Text());
    };
    std::fprintf(stderr,
                 "ventalo: warning: task %d is on %s, outside the competition's days (%s to %s)\n",
                 task_key, text(day).c_str(), text(first).c_str(), text(last).c_str());
}

// The task file is read before the database is opened, so an unreadable file never touches it. All
// writes below share one transaction, and a throw before Commit leaves the file as it was.
int TaskImport(const TArgs& args) {
    if (args.size() < 3) throw TUsageError{"task import needs FILE TASKFILE"};
    TTaskOptions o;
    for (size_t i = 3; i < args.size(); ++i) {
        if (!TakeCommon(args, i, o)) throw TUsageError{"unknown option " + args[i]};
    }
    std::string text = course::ReadTaskFileText(args[2]);
    auto db = OpenCompetitionForWriting(args[1]);
    // The offset the task's times are read with is the one written with them.
    TTransactionOf<TConnectionBackend> writing(*db);
    RequireCourseColumns(*db, args[1]);
    int offset = o.utcOffset ? *o.utcOffset : ReadUtcOffset(*db);
    TTaskWrite w;
    w.course = course::ReadXctsk(text, args[2], offset);
    w.key = o.key ? *o.key : 0;
    w.name = o.name;
    w.date = o.date;
    w.moveWaypoints = o.moveWaypoints;
    // Only with --task is a stored course merged in. KeepWhatTheFileCannotHold is told whether the
    // text is the QR form.
    if (o.key) {
        // The task file read again: what its form cannot hold stays as stored.
        std::optional<course::Course> stored;
        try {
            stored = ReadStoredTask(*db, *o.key).course;
        } catch (const Exception&) {
            // No such task (WriteStoredTask says so) or a course without
            // coordinates: nothing to keep.
        }
        if (stored) {
            w.course =
                course::KeepWhatTheFileCannotHold(w.course, *stored, course::IsXctskQr(text));
        }
    }
    // A given offset is stored in the same transaction as the task it was used to read.
    if (o.utcOffset) WriteUtcOffset(*db, *o.utcOffset);
    TTaskWritten written = WriteStoredTask(*db, w);
    // The report and the warning come after Commit, so they describe what was actually stored.
    writing.Commit();
    Report(written, w.course);
    WarnOutsideCompetition(*db, written.key);
    return 0;
}

int TaskExport(const TArgs& args) {
    if (args.size() < 4) throw TUsageError{"task export needs FILE KEY OUT.xctsk"};
    bool qr = false;
    for (size_t i = 4; i < args.size(); ++i) {
        if (args[i] == "--qr")
            qr = true;
        else
            throw TUsageError{"unknown option " + args[i]};
    }
    int key = ParseKey(args[2]);
    // The output target is checked before the competition is opened. An empty problem text means
    // it may be written.
    std::string problem = OutputTargetProblem(args[3], args[1]);
    if (!problem.empty()) Refuse(problem);
    auto db = OpenCompetitionForReading(args[1]);
    RequireCourseColumns(*db, args[1]);
    TStoredTask task = ReadStoredTask(*db, key);
    std::string fault = course::CourseFault(task.course);
    // A course with a fault is refused before any file is written.
    if (!fault.empty()) Refuse("task " + std::to_string(key) + " has no sound course: " + fault);
    // --qr writes the QR text with a newline after it, and otherwise the .xctsk form.
    std::string text =
        qr ? course::WriteXctskQr(task.course) + "\n" : course::WriteXctsk(task.course);
    std::string error;
    if (!WriteWholeFile(args[3], text.data(), text.size(), error)) Refuse(error);
    std::printf("%s\n", TerminalText(args[3]).c_str());
    return 0;
}

int TaskShow(const TArgs& args) {
    if (args.size() != 3) throw TUsageError{"task show needs FILE KEY"};
    int key = ParseKey(args[2]);
    auto db = OpenCompetitionForReading(args[1]);
    RequireCourseColumns(*db, args[1]);
    TStoredTask task = ReadStoredTask(*db, key);
    const course::Course& c = task.course;
    TTemps day;
    day.SetFromDateTime(task.date);
    std::printf("Task %d: %s (%s, local times UTC%s)\n", key, TerminalText(task.name).c_str(),
                day.DateText().Text(), OffsetText(c.utcOffsetMinutes).c_str());
    std::string fault = course::CourseFault(c);
    // An incomplete course prints the header and the fault, then exits 1 instead of 0.
    if (!fault.empty()) {
        std::printf("The course is not complete: %s\n", TerminalText(fault).c_str());
        return 1;
    }
    // A course with no start of speed section role has no speed section, so type and start
    // direction are not shown.
    if (course::IndexOfRole(c, course::Role::StartOfSpeedSection) < 0) {
        std::printf("No speed section");
    } else {
        std::printf("%s, start %s",
                    c.type == course::SpeedSectionType::Race ? "Race" : "Elapsed time",
                    c.startDirection == course::StartDirection::Exit ? "exit" : "enter");
    }
    if (!c.startGates.empty()) {
        std::printf(", gates");
        for (course::LocalSeconds g : c.startGates) std::printf(" %s", Clock(g).c_str());
    }
    if (c.startClose) std::printf(", start closes %s", Clock(*c.startClose).c_str());
    if (c.esClose) std::printf(", ES closes %s", Clock(*c.esClose).c_str());
    if (c.deadline) std::printf(", deadline %s", Clock(*c.deadline).c_str());
    if (c.goalType == course::GoalType::Line) std::printf(", goal line %.0f m", c.goalLineLength);
    std::printf("\n");
    // Lengths an imported file measured are kept as they were: the other
    // program may measure on another model of the earth.
    if (std::optional<course::Route> kept = KeptDistances(*db, key)) {
        PrintLegs(c, *kept, "Distance as the imported .fsdb file measured it");
    } else {
        PrintLegs(c, course::OptimisedRoute(c));
    }
    return 0;
}

// Every option is read and checked before the database is opened, so a bad command line never
// touches the file.
int TaskSet(const TArgs& args) {
    if (args.size() < 3) throw TUsageError{"task set needs FILE KEY|new"};
    TTaskOptions o;
    struct TNamed {
        std::string name;
        double radius;
        std::optional<course::Role> role;
    };
    std::vector<TNamed> named;
    std::optional<course::LocalSeconds> start, es_close, deadline, start_close, takeoff_open,
        takeoff_close;
    int gates = 1;
    double interval = 0;
    bool enter = false, elapsed = false;
    std::optional<double> line;
    for (size_t i = 3; i < args.size(); ++i) {
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw TUsageError{args[i] + " needs a value"};
            return args[++i];
        };
        if (TakeCommon(args, i, o)) continue;
        if (args[i] == "--turnpoint") {
            std::string spec = value();
            // The spec is NAME:RADIUS[:ROLE]: "A01:400:SSS" gives name A01, radius 400 and role
            // SSS. When there is no second colon, the radius runs to the end.
            size_t a = spec.find(':');
            if (a == std::string::npos)
                throw TUsageError{"--turnpoint " + spec + " needs NAME:RADIUS[:ROLE]"};
            size_t b = spec.find(':', a + 1);
            TNamed n{spec.substr(0, a),
                     ParseNumber(
                         spec.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1),
                         "radius"),
                     std::nullopt};
            if (b != std::string::npos) {
                n.role = course::RoleFromText(spec.substr(b + 1));
                if (!n.role)
                    throw TUsageError{"bad role " + spec.substr(b + 1) +
                                      " (TAKEOFF, SSS, TP, ESS, GOAL)"};
            }
            named.push_back(n);
        } else if (args[i] == "--start")
            start = ParseClock(value(), "start");
        else if (args[i] == "--gates") {
            const double count = ParseNumber(value(), "gate count");
            // The count is read as a number and must be whole: "3" passes, while "2.5" and "0" are
            // refused.
            if (count != std::floor(count) || count < 1 || count > 100) {
                throw TUsageError{"--gates takes a whole number from 1 to 100"};
            }
            gates = static_cast<int>(count);
        } else if (args[i] == "--gate-interval")
            interval = ParseNumber(value(), "gate interval");
        else if (args[i] == "--start-enter")
            enter = true;
        else if (args[i] == "--elapsed")
            elapsed = true;
        else if (args[i] == "--es-close")
            es_close = ParseClock(value(), "ES close");
        else if (args[i] == "--deadline")
            deadline = ParseClock(value(), "deadline");
        else if (args[i] == "--start-close")
            start_close = ParseClock(value(), "start close");
        else if (args[i] == "--takeoff-open")
            takeoff_open = ParseClock(value(), "take-off opening");
        else if (args[i] == "--takeoff-close")
            takeoff_close = ParseClock(value(), "take-off close");
        else if (args[i] == "--goal-line")
            line = ParseNumber(value(), "goal line length");
        else
            throw TUsageError{"unknown option " + args[i]};
    }
    if (named.size() < 2) throw TUsageError{"a course needs at least two --turnpoint"};
    if (!start) throw TUsageError{"task set needs --start HH:MM[:SS]"};
    // The interval is in minutes. More than one gate needs an interval above 0, and 1440 (a day)
    // is the most.
    if (gates < 1 || gates > 100 || (gates > 1 && interval <= 0) || interval > 24 * 60) {
        throw TUsageError{"--gates N (1 to 100) needs --gate-interval MIN above 0 (at most a day)"};
    }
    auto db = OpenCompetitionForWriting(args[1]);
    // The turnpoints are found and written in one transaction: none moves
    // between.
    TTransactionOf<TConnectionBackend> writing(*db);
    RequireCourseColumns(*db, args[1]);
    TTaskWrite w;
    w.key = args[2] == "new" ? 0 : ParseKey(args[2]);
    w.name = o.name;
    w.date = o.date;
    course::Course& c = w.course;
    c.utcOffsetMinutes = o.utcOffset ? *o.utcOffset : ReadUtcOffset(*db);
    // Each name must match exactly one waypoint: none refuses with a hint, and several refuses
    // with SharedNameText.
    for (size_t i = 0; i < named.size(); ++i) {
        std::vector<course::Turnpoint> found = FindTurnpoints(*db, named[i].name);
        if (found.empty())
            Refuse("the turnpoint " + named[i].name + " is not in " + args[1] +
                   " (import a waypoint file first)");
        if (found.size() > 1) Refuse(SharedNameText(named[i].name, found));
        course::TaskTurnpoint t;
        t.turnpoint = found.front();
        t.radius = named[i].radius;
        // An explicit role wins. Otherwise, with three names, the roles are Takeoff, Turnpoint and
        // Goal.
        t.role =
            named[i].role
                ? *named[i].role
                : (i == 0 ? course::Role::Takeoff
                          : (i + 1 == named.size() ? course::Role::Goal : course::Role::Turnpoint));
        c.turnpoints.push_back(t);
    }
    // Minutes are turned into whole seconds: an interval of 1.5 gives 90.
    c.startGates = course::GatesEvery(*start, gates, static_cast<int>(std::lround(interval * 60)));
    c.startDirection = enter ? course::StartDirection::Enter : course::StartDirection::Exit;
    c.type = elapsed ? course::SpeedSectionType::ElapsedTime : course::SpeedSectionType::Race;
    c.esClose = es_close;
    c.deadline = deadline;
    c.startClose = start_close;
    c.takeoffOpen = takeoff_open;
    c.takeoffClose = takeoff_close;
    if (line) {
        c.goalType = course::GoalType::Line;
        c.goalLineLength = *line;
    }
    // TaskFault is checked before anything is written. The refusal throws before Commit, so the
    // transaction writes nothing.
    std::string fault = course::TaskFault(c);
    if (!fault.empty()) Refuse("the course is not sound: " + fault);
    if (o.utcOffset) WriteUtcOffset(*db, *o.utcOffset);
    TTaskWritten written = WriteStoredTask(*db, w);
    writing.Commit();
    Report(written, c);
    WarnOutsideCompetition(*db, written.key);
    return 0;
}

// Exit codes are 2 with the usage text for TUsageError, 1 for any std::exception, and otherwise
// what run returns.
int Guarded(int (*run)(const TArgs&), const TArgs& args, const char* usage) {
    try {
        return run(args);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "ventalo: %s\nUsage: ventalo %s\n", TerminalText(e.text).c_str(),
                     usage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ventalo: %s\n", TerminalText(e.what()).c_str());
        return 1;
    }
}

// args[0] is the file. An option without its value falls through to "unknown option". New columns,
// offset and tolerance are committed together before anything is printed.
int Upgrade(const TArgs& args) {
    if (args.empty()) throw TUsageError{"upgrade needs FILE"};
    std::optional<int> offset;
    std::optional<double> tolerance;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--utc-offset" && i + 1 < args.size())
            offset = ParseOffset(args[++i]);
        else if (args[i] == "--tolerance" && i + 1 < args.size())
            tolerance = ParseNumber(args[++i], "tolerance");
        else
            throw TUsageError{"unknown option " + args[i]};
    }
    auto db = OpenCompetitionForWriting(args[0]);
    TTransactionOf<TConnectionBackend> writing(*db);
    std::vector<std::string> added = UpgradeCourseColumns(*db);
    for (const std::string& later : AddLaterColumns(*db)) added.push_back(later);
    if (offset) WriteUtcOffset(*db, *offset);
    if (tolerance) WriteCylinderTolerance(*db, *tolerance);
    writing.Commit();
    if (added.empty()) {
        std::printf("%s has every course column already\n", TerminalText(args[0]).c_str());
    }
    for (const std::string& a : added) std::printf("added %s\n", a.c_str());
    if (offset) std::printf("UTC offset %s\n", OffsetText(*offset).c_str());
    if (tolerance) std::printf("Cylinder tolerance %g %%\n", *tolerance);
    return 0;
}

// args[0] selects the subcommand, and each one reads the competition file at args[1].
int Task(const TArgs& args) {
    if (args.empty()) throw TUsageError{"task needs import, export, show or set"};
    if (args[0] == "import") return TaskImport(args);
    if (args[0] == "export") return TaskExport(args);
    if (args[0] == "show") return TaskShow(args);
    if (args[0] == "set") return TaskSet(args);
    throw TUsageError{"unknown task command " + args[0]};
}

// Takes exactly three arguments. ImportWaypoints reports the counts added and updated, and any
// tasks measured again.
int Waypoints(const TArgs& args) {
    if (args.size() != 3 || args[0] != "import")
        throw TUsageError{"waypoints import needs FILE WAYPOINTS"};
    auto db = OpenCompetitionForWriting(args[1]);
    RequireCourseColumns(*db, args[1]);
    std::vector<course::Turnpoint> points =
        course::ReadWaypoints(course::ReadWaypointFileText(args[2]), args[2]);
    TWaypointImport done = ImportWaypoints(*db, points);
    std::printf("Waypoints: %d added, %d updated\n", done.added, done.updated);
    for (int task : done.remeasuredTasks) std::printf("Task %d measured again\n", task);
    return 0;
}

}  // namespace

int RunUpgrade(const TArgs& args) {
    return Guarded(Upgrade, args, "upgrade FILE [--utc-offset +HH:MM] [--tolerance PERCENT]");
}
int RunTask(const TArgs& args) {
    return Guarded(Task, args,
                   "task import FILE TASKFILE [--task KEY] [--date YYYY-MM-DD] [--name TEXT] "
                   "[--utc-offset +HH:MM] [--move-waypoints]\n"
                   "       ventalo task export FILE KEY OUT.xctsk [--qr]\n"
                   "       ventalo task show FILE KEY\n"
                   "       ventalo task set FILE KEY|new --turnpoint NAME:RADIUS[:ROLE]... --start "
                   "HH:MM[:SS] [--start-close HH:MM] [--takeoff-open HH:MM] "
                   "[--takeoff-close HH:MM] ...");
}
int RunWaypoints(const TArgs& args) {
    return Guarded(Waypoints, args, "waypoints import FILE WAYPOINTS");
}
