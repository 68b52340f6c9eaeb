/*
 * Moves task courses between the course model and a competition file's tables: tblTask,
 * tblTaskTurnpoint and the tblTurnpoint waypoint list. WriteStoredTask checks a course and refuses
 * waypoints of the same name that lie farther than kSameWaypointMetres away, unless told to move
 * them through ImportWaypoints. It then creates or updates the task row, optimises the route, and
 * hands everything to WriteTaskCourse, which rewrites the task's turnpoint rows, times and
 * distances. ReadStoredTask rebuilds a Course from the same columns, times being stored as
 * fractions of the task's day and read back as local seconds. The course columns listed in
 * kCourseColumns must exist: MissingCourseColumns and RequireCourseColumns report them, and
 * UpgradeCourseColumns adds them.
 */
#include "db/coursestore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "base/exception.h"
#include "course/geodesy.h"
#include "db/latercolumns.h"
#include "db/resultrows.h"
#include "db/tracklines.h"

namespace {

using course::Course;
using course::Role;
using course::TaskTurnpoint;

// One column the course code needs, with the SQL type UpgradeCourseColumns adds it with.
struct TCourseColumn {
    const char* table;
    const char* column;
    const char* type;
};

// The course columns; data/schema.sql holds the same.
constexpr TCourseColumn kCourseColumns[] = {
    {"tblCompetition", "comUTCOffset", "INTEGER"},
    {"tblCompetition", "comCylinderTolerance", "REAL"},
    {"tblTurnpoint", "trnLatitude", "REAL"},
    {"tblTurnpoint", "trnLongitude", "REAL"},
    {"tblTurnpoint", "trnAltitude", "REAL"},
    {"tblTask", "tasStartDirection", "TEXT"},
    {"tblTask", "tasStartGates", "TEXT"},
    {"tblTask", "tasTakeoffOpen", "REAL"},
    {"tblTask", "tasTakeoffClose", "REAL"},
    {"tblTask", "tasDeadline", "REAL"},
    {"tblTask", "tasGoalType", "TEXT"},
    {"tblTask", "tasGoalLineLength", "REAL"},
    {"tblTaskTurnpoint", "ttpRadius", "REAL"},
    {"tblTaskTurnpoint", "ttpRole", "TEXT"},
};

TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }
TDbValue N() { return TDbValue::Null(); }

// Query rows with columns looked up by name. Each lookup scans the column list, ignoring case, and
// throws Exception when the query has no such column.
struct TRows {
    TDbRows rows;
    int Col(const char* name) const {
        for (size_t i = 0; i < rows.columns.size(); ++i) {
            if (LowerName(rows.columns[i].name) == LowerName(name)) return static_cast<int>(i);
        }
        throw Exception(DString("No column ") << name << " in a course query");
    }
    // Cells are stored row by row. Example: with 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7.
    const TDbCell& At(int row, const char* name) const {
        return rows
            .cells[static_cast<size_t>(row) * rows.columns.size() + static_cast<size_t>(Col(name))];
    }
    // An INTEGER cell is widened to double, so a REAL column holding whole numbers reads the same.
    double Real(int row, const char* name) const {
        const TDbCell& c = At(row, name);
        return c.kind == TDbValue::Kind::kInteger ? static_cast<double>(c.integer) : c.real;
    }
    std::string Text(int row, const char* name) const { return std::string(At(row, name).Text()); }
    bool Null(int row, const char* name) const { return At(row, name).IsNull(); }
};

TRows Select(TConnectionBackend& db, const char* sql, const std::vector<TDbValue>& params) {
    TRows r;
    db.Query(DString(sql), params, r.rows);
    return r;
}

std::string Lower(std::string s) { return LowerName(s); }

// Local seconds of a day as a date-time of that day, and back.
double DayFraction(TDateTime day, course::LocalSeconds s) { return std::floor(day) + s / 86400.0; }
// Counts seconds from the task's day, or from the value's own day when the task has no date (day
// 0). Example: day 45000, value 45000.5 gives 43200. The result is rounded to whole seconds.
course::LocalSeconds LocalOf(TDateTime day, double value) {
    double base = std::floor(day) > 0 ? std::floor(day) : std::floor(value);
    return static_cast<course::LocalSeconds>(std::lround((value - base) * 86400));
}

// Hours are not wrapped at 24. Example: 45296 gives "12:34:56", and 90000 gives "25:00:00".
std::string Clock(course::LocalSeconds t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return text;
}

std::string GatesText(const std::vector<course::LocalSeconds>& gates) {
    std::string text;
    for (course::LocalSeconds g : gates) text += (text.empty() ? "" : " ") + Clock(g);
    return text;
}

std::vector<course::LocalSeconds> GatesFrom(const std::string& text) {
    std::vector<course::LocalSeconds> gates;
    int h, m, s, used;
    const char* p = text.c_str();
    // Parses "h:m:s" gates one after another until the text no longer matches. %n gives the
    // characters consumed, so p moves past each gate. Example: "12:00:00 12:15:00" gives {43200,
    // 44100}.
    while (std::sscanf(p, " %d:%d:%d%n", &h, &m, &s, &used) == 3) {
        gates.push_back(h * 3600 + m * 60 + s);
        p += used;
    }
    return gates;
}

// The labels the task report shows for each turnpoint, and its gate kind.
std::string Label(const Course& c, size_t i, int& turnpoint_number) {
    // Only plain turnpoints are numbered, through the caller's counter. The counter must start at
    // 0 and the turnpoints be passed in order: TO, TP1, TP2, SS, TP3 and so on.
    switch (c.turnpoints[i].role) {
        case Role::Takeoff:
            return "TO";
        case Role::StartOfSpeedSection:
            return "SS";
        case Role::EndOfSpeedSection:
            return "ES";
        case Role::Goal:
            return "GOAL";
        case Role::Turnpoint:
            break;
    }
    return "TP" + std::to_string(++turnpoint_number);
}

// The waypoint of that name nearest to position, with its distance; key 0
// when the file has none of that name with coordinates.
struct TNearestWaypoint {
    int64_t key = 0;
    double metres = 0;
    course::LatLon at;
};
// Matches trnID equal to name as given, without the lowering FindTurnpoint applies. Rows without
// coordinates are skipped.
TNearestWaypoint NearestWaypoint(TConnectionBackend& db, const std::string& name,
                                 const course::LatLon& position) {
    TRows found =
        Select(db,
               "SELECT trnPk, trnLatitude, trnLongitude FROM tblTurnpoint WHERE trnID = ? "
               "ORDER BY trnPk",
               {T(name)});
    TNearestWaypoint nearest;
    for (int r = 0; r < found.rows.rowCount; ++r) {
        if (found.Null(r, "trnLatitude") || found.Null(r, "trnLongitude")) continue;
        course::LatLon at{found.Real(r, "trnLatitude"), found.Real(r, "trnLongitude")};
        double metres = course::Distance(at, position);
        // The strict < keeps the lowest trnPk among equally near rows.
        if (nearest.key == 0 || metres < nearest.metres) {
            nearest = {found.At(r, "trnPk").integer, metres, at};
        }
    }
    return nearest;
}

// The turnpoint row for a course's turnpoint: the nearest of that name
// within kSameWaypointMetres, else a new row.
int64_t TurnpointKey(TConnectionBackend& db, const course::Turnpoint& tp) {
    // A new row takes the description as its long name, or the short name when the description is
    // empty.
    TNearestWaypoint nearest = NearestWaypoint(db, tp.name, tp.position);
    if (nearest.key != 0 && nearest.metres <= kSameWaypointMetres) return nearest.key;
    db.Execute(
        "INSERT INTO tblTurnpoint (trnID, trnName, trnLatitude, trnLongitude, trnAltitude) "
        "VALUES (?, ?, ?, ?, ?)",
        {T(tp.name), T(tp.description.empty() ? tp.name : tp.description), R(tp.position.lat),
         R(tp.position.lon), R(tp.altitude)});
    return db.LastInsertId();
}

// Kilometres to the metre: the optimiser is good to a metre, and the file's
// texts (the competition report shows tasDistance as stored) stay short.
double Kilometres(double metres) { return std::round(metres) / 1000; }

// The route's distances in the task's turnpoint rows (in ttpNr order) and
// the task row, in km. Each leg is the difference of the rounded totals, so
// the legs add up to the task's distance.
void WriteDistances(TConnectionBackend& db, int key, const course::Route& route) {
    // Pairs turnpoint rows with route totals by position, stopping at the shorter of the two
    // lists.
    TRows ttp =
        Select(db, "SELECT ttpPk FROM tblTaskTurnpoint WHERE tasPk = ? ORDER BY ttpNr", {I(key)});
    for (int r = 0; r < ttp.rows.rowCount && static_cast<size_t>(r) < route.totals.size(); ++r) {
        double total = Kilometres(route.totals[r]);
        // Taking the difference of rounded totals keeps the legs summing exactly to the rounded
        // total. Rounding again removes floating residue such as 0.30000000000000004.
        double before = r > 0 ? Kilometres(route.totals[r - 1]) : 0;
        db.Execute(
            "UPDATE tblTaskTurnpoint SET ttpDistanceDiff = ?, ttpDistanceTotal = ? WHERE ttpPk = ?",
            {R(std::round((total - before) * 1000) / 1000), R(total),
             I(ttp.At(r, "ttpPk").integer)});
    }
    // Marks the task for recomputing, since its distances have just changed.
    db.Execute(
        "UPDATE tblTask SET tasDistance = ?, tasSSDistance = ?, tasNeedsComputing = 1 WHERE "
        "tasPk = ?",
        {R(Kilometres(route.distance)), R(Kilometres(route.speedSectionDistance)), I(key)});
}

}  // namespace

// Opens no transaction of its own. WriteStoredTask calls it inside its own transaction. Every
// existing turnpoint row of the task is removed, and the rows are written again numbered from 1.
void WriteTaskCourse(TConnectionBackend& db, int key, TDateTime day, const Course& c,
                     const course::Route& route) {
    db.Execute("DELETE FROM tblTaskTurnpoint WHERE tasPk = ?", {I(key)});
    int tp_number = 0;
    for (size_t i = 0; i < c.turnpoints.size(); ++i) {
        const TaskTurnpoint& tp = c.turnpoints[i];
        std::string label = Label(c, i, tp_number);
        // Only the SS and ES labels carry a time gate type; the others store "".
        std::string gate = label == "SS" || label == "ES" ? label : "";
        db.Execute(
            "INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpNrText, ttpTimeGateType, "
            "ttpRadius, ttpRole) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {I(key), I(TurnpointKey(db, tp.turnpoint)), I(static_cast<int64_t>(i) + 1), T(label),
             T(gate), R(tp.radius), T(course::RoleText(tp.role))});
    }
    WriteDistances(db, key, route);
    // An unset time is stored as NULL, a set one as a fraction of the task's day.
    auto time = [&](const std::optional<course::LocalSeconds>& t) {
        return t ? R(DayFraction(day, *t)) : N();
    };
    bool elapsed = c.type == course::SpeedSectionType::ElapsedTime;
    // Without start gates, tasSSOpen is NULL and tasStartGates is "". With gates, tasSSOpen holds
    // the first gate.
    bool timed = !c.startGates.empty();
    // The course says race or elapsed time; a task type or start kind the
    // scoring knows by another name (FREE, HEADING, SPEEDRUN) stays.
    db.Execute(
        "UPDATE tblTask SET tasSSOpen = ?, tasSSClose = ?, "
        "tasESClose = ?, tasStartGates = ?, tasStartDirection = ?, tasTakeoffOpen = ?, "
        "tasTakeoffClose = ?, tasDeadline = ?, tasGoalType = ?, tasGoalLineLength = ?, "
        "tasTaskType = CASE WHEN ifnull(tasTaskType, '') IN ('', 'RACE', 'ELAPSED') THEN ? "
        "ELSE tasTaskType END, "
        "tasStartType = CASE WHEN ifnull(tasStartType, '') IN ('', 'RACE', 'ELAPSED') THEN ? "
        "ELSE tasStartType END WHERE tasPk = ?",
        {timed ? R(DayFraction(day, c.startGates.front())) : N(), time(c.startClose),
         time(c.esClose), T(GatesText(c.startGates)),
         T(c.startDirection == course::StartDirection::Exit ? "EXIT" : "ENTER"),
         time(c.takeoffOpen), time(c.takeoffClose), time(c.deadline),
         T(c.goalType == course::GoalType::Line ? "LINE" : "CYLINDER"),
         c.goalType == course::GoalType::Line ? R(c.goalLineLength) : N(),
         T(elapsed ? "ELAPSED" : "RACE"), T(elapsed ? "ELAPSED" : "RACE"), I(key)});
}

std::vector<std::string> MissingCourseColumns(TConnectionBackend& db) {
    std::vector<std::string> missing;
    // Drops cached table info first, so columns added since the last lookup are seen.
    db.ForgetTableInfo();
    for (const TCourseColumn& c : kCourseColumns) {
        const TDbTableInfo* info = db.TableInfo(c.table);
        if (info == nullptr)
            throw Exception(DString("The competition file has no table ") << c.table);
        // Column names are compared lowered, matching the lowered keys of columnIndex.
        if (!info->columnIndex.count(LowerName(c.column))) {
            missing.push_back(std::string(c.table) + "." + c.column);
        }
    }
    return missing;
}

// Returns what it added: the missing columns and "tblTrackLine" when that table was created. An
// empty list means the file was left as it was.
std::vector<std::string> UpgradeCourseColumns(TConnectionBackend& db) {
    std::vector<std::string> missing = MissingCourseColumns(db);
    // Without this early return the transaction runs, adding only what is missing.
    if (missing.empty() && HasTrackLineTable(db)) return missing;
    TTransactionOf<TConnectionBackend> writing(db);
    for (const TCourseColumn& c : kCourseColumns) {
        std::string name = std::string(c.table) + "." + c.column;
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) continue;
        // Names and types are the constants above, never outside text.
        db.Execute("ALTER TABLE " + QuoteIdentifier(c.table) + " ADD COLUMN " +
                       QuoteIdentifier(c.column) + " " + c.type,
                   {});
    }
    // A true result from AddTrackLineTable is reported as the table having been added.
    if (AddTrackLineTable(db)) missing.push_back("tblTrackLine");
    writing.Commit();
    // After the ALTERs the cached table info is stale, so it is dropped.
    db.ForgetTableInfo();
    return missing;
}

// Names only the first missing column, adding " and more" when there are several.
void RequireCourseColumns(TConnectionBackend& db, const std::string& file) {
    std::vector<std::string> missing = MissingCourseColumns(db);
    if (missing.empty()) return;
    throw Exception(DString("The competition file ")
                    << file.c_str() << " has no course columns (" << missing.front().c_str()
                    << (missing.size() > 1 ? " and more" : "") << "): run ventalo upgrade "
                    << file.c_str());
}

// Returns 0 when there is no competition row or the offset is NULL. A REAL value is rounded to
// whole minutes.
int ReadUtcOffset(TConnectionBackend& db) {
    TRows r = Select(db, "SELECT comUTCOffset FROM tblCompetition ORDER BY comPk LIMIT 1", {});
    if (r.rows.rowCount == 0 || r.Null(0, "comUTCOffset")) return 0;
    return static_cast<int>(std::lround(r.Real(0, "comUTCOffset")));
}

// Uses the same range as CompetitionFieldsProblem and writes the first row by comPk.
void WriteUtcOffset(TConnectionBackend& db, int minutes) {
    if (minutes < -14 * 60 || minutes > 14 * 60) {
        throw Exception("The UTC offset must be between -14:00 and +14:00");
    }
    TTransactionOf<TConnectionBackend> writing(db);
    db.Execute(
        "UPDATE tblCompetition SET comUTCOffset = ? WHERE comPk = (SELECT min(comPk) FROM "
        "tblCompetition)",
        {I(minutes)});
    writing.Commit();
}

namespace {

// Row i of a tblTurnpoint query as a turnpoint; nullopt without coordinates.
std::optional<course::Turnpoint> TurnpointOfRow(const TRows& r, int i) {
    if (r.Null(i, "trnLatitude") || r.Null(i, "trnLongitude")) return std::nullopt;
    course::Turnpoint tp;
    // The short name (trnID) is preferred over the long name. The description stays "" when the
    // long name equals the name, so the two are not shown twice.
    tp.name = r.Text(i, "trnID").empty() ? r.Text(i, "trnName") : r.Text(i, "trnID");
    tp.description = r.Text(i, "trnName") == tp.name ? "" : r.Text(i, "trnName");
    tp.position = {r.Real(i, "trnLatitude"), r.Real(i, "trnLongitude")};
    tp.altitude = r.Null(i, "trnAltitude") ? 0 : r.Real(i, "trnAltitude");
    return tp;
}

}  // namespace

// Matches ignore case. Rows whose trnID matches sort before long-name matches, then by trnPk, and
// the first row with coordinates is returned.
std::optional<course::Turnpoint> FindTurnpoint(TConnectionBackend& db, const std::string& name) {
    TRows r =
        Select(db,
               "SELECT trnID, trnName, trnLatitude, trnLongitude, trnAltitude FROM tblTurnpoint "
               "WHERE lower(trnID) = ? OR (trnID IS NULL AND lower(trnName) = ?) "
               "OR lower(trnName) = ? ORDER BY (lower(trnID) = ?) DESC, trnPk",
               {T(Lower(name)), T(Lower(name)), T(Lower(name)), T(Lower(name))});
    for (int i = 0; i < r.rows.rowCount; ++i) {
        if (std::optional<course::Turnpoint> tp = TurnpointOfRow(r, i)) return tp;
    }
    return std::nullopt;
}

// Returns the matches of one kind only: all trnID matches when there are any, else all long-name
// matches. Points within kSameWaypointMetres of one already kept are dropped.
std::vector<course::Turnpoint> FindTurnpoints(TConnectionBackend& db, const std::string& name) {
    TRows r = Select(db,
                     "SELECT trnID, trnName, trnLatitude, trnLongitude, trnAltitude, "
                     "(lower(trnID) = ?) AS byId FROM tblTurnpoint "
                     "WHERE lower(trnID) = ? OR (trnID IS NULL AND lower(trnName) = ?) "
                     "OR lower(trnName) = ? ORDER BY byId DESC, trnPk",
                     {T(Lower(name)), T(Lower(name)), T(Lower(name)), T(Lower(name))});
    std::vector<course::Turnpoint> out;
    bool by_id = false;
    for (int i = 0; i < r.rows.rowCount; ++i) {
        // A NULL byId, from a row without trnID, does not read as 1, so such a row counts as a
        // long-name match.
        bool row_by_id = r.At(i, "byId").integer == 1;
        if (i == 0) by_id = row_by_id;
        // The matches are sorted with trnID matches first, so the first long-name match after them
        // ends the list.
        if (by_id && !row_by_id) break;  // names given as short names come first
        std::optional<course::Turnpoint> tp = TurnpointOfRow(r, i);
        if (!tp) continue;
        bool seen = false;
        for (const course::Turnpoint& other : out) {
            // Each candidate is compared with every point kept so far, which is quadratic in the
            // number of matches.
            seen |= course::Distance(other.position, tp->position) <= kSameWaypointMetres;
        }
        if (!seen) out.push_back(*tp);
    }
    return out;
}

// Rows are sorted by short name, or by long name when there is none. Rows without coordinates are
// left out.
std::vector<course::Turnpoint> ReadTurnpoints(TConnectionBackend& db) {
    TRows r = Select(db,
                     "SELECT trnID, trnName, trnLatitude, trnLongitude, trnAltitude FROM "
                     "tblTurnpoint ORDER BY coalesce(trnID, trnName), trnPk",
                     {});
    std::vector<course::Turnpoint> out;
    for (int i = 0; i < r.rows.rowCount; ++i) {
        if (std::optional<course::Turnpoint> tp = TurnpointOfRow(r, i)) out.push_back(*tp);
    }
    return out;
}

// Throws Exception when the task is missing or one of its turnpoints has no coordinates. Unlike
// the other reads, it never returns a partial course.
TStoredTask ReadStoredTask(TConnectionBackend& db, int key) {
    TRows task = Select(db, "SELECT * FROM tblTask WHERE tasPk = ?", {I(key)});
    if (task.rows.rowCount == 0)
        throw Exception(DString("The competition file has no task ") << key);
    TStoredTask out;
    out.key = key;
    out.name = task.Text(0, "tasName");
    // A task without a date has day 0, which makes LocalOf count from each time's own day.
    out.date = task.Null(0, "tasDate") ? 0 : task.Real(0, "tasDate");
    Course& c = out.course;
    c.utcOffsetMinutes = ReadUtcOffset(db);
    TRows tps =
        Select(db,
               "SELECT t.ttpNr, t.ttpRadius, t.ttpRole, p.trnID, p.trnName, p.trnLatitude, "
               "p.trnLongitude, p.trnAltitude FROM tblTaskTurnpoint t LEFT JOIN tblTurnpoint p "
               "ON p.trnPk = t.trnPk WHERE t.tasPk = ? ORDER BY t.ttpNr",
               {I(key)});
    for (int i = 0; i < tps.rows.rowCount; ++i) {
        TaskTurnpoint tp;
        tp.turnpoint.name =
            tps.Text(i, "trnID").empty() ? tps.Text(i, "trnName") : tps.Text(i, "trnID");
        tp.turnpoint.description =
            tps.Text(i, "trnName") == tp.turnpoint.name ? "" : tps.Text(i, "trnName");
        // The LEFT JOIN keeps a turnpoint row whose waypoint row is missing, and its NULL
        // coordinates land here.
        if (tps.Null(i, "trnLatitude") || tps.Null(i, "trnLongitude")) {
            throw Exception(DString("Turnpoint ") << tp.turnpoint.name.c_str() << " of task " << key
                                                  << " has no coordinates");
        }
        tp.turnpoint.position = {tps.Real(i, "trnLatitude"), tps.Real(i, "trnLongitude")};
        tp.turnpoint.altitude = tps.Null(i, "trnAltitude") ? 0 : tps.Real(i, "trnAltitude");
        tp.radius = tps.Null(i, "ttpRadius") ? 0 : tps.Real(i, "ttpRadius");
        // An unknown or empty role text reads as a plain turnpoint. A NULL radius reads as 0.
        std::optional<Role> role = course::RoleFromText(tps.Text(i, "ttpRole"));
        tp.role = role ? *role : Role::Turnpoint;
        c.turnpoints.push_back(tp);
    }
    auto local = [&](const char* column) -> std::optional<course::LocalSeconds> {
        // A stored 0 is treated like NULL, as an unset time.
        if (task.Null(0, column) || task.Real(0, column) == 0) return std::nullopt;
        return LocalOf(out.date, task.Real(0, column));
    };
    c.startGates = GatesFrom(task.Text(0, "tasStartGates"));
    // A file with no gate text but an SS open time reads as one gate at that time, the reverse of
    // how WriteTaskCourse stores tasSSOpen.
    if (c.startGates.empty() && local("tasSSOpen")) c.startGates = {*local("tasSSOpen")};
    c.startClose = local("tasSSClose");
    c.esClose = local("tasESClose");
    c.deadline = local("tasDeadline");
    c.takeoffOpen = local("tasTakeoffOpen");
    c.takeoffClose = local("tasTakeoffClose");
    c.startDirection = task.Text(0, "tasStartDirection") == "EXIT" ? course::StartDirection::Exit
                                                                   : course::StartDirection::Enter;
    // A speed run starts each pilot on his own clock, as an elapsed-time task.
    std::string start_type = task.Text(0, "tasStartType");
    // Any other start type, including empty, reads as a race. A goal type other than "LINE" leaves
    // the course's own goal type.
    c.type = start_type == "ELAPSED" || start_type == "SPEEDRUN"
                 ? course::SpeedSectionType::ElapsedTime
                 : course::SpeedSectionType::Race;
    if (task.Text(0, "tasGoalType") == "LINE") {
        c.goalType = course::GoalType::Line;
        c.goalLineLength = task.Real(0, "tasGoalLineLength");
    }
    return out;
}

// Lists each turnpoint name at most once. A name the file lacks, or lacks coordinates for, is no
// clash, because TurnpointKey will insert it.
std::vector<TWaypointClash> WaypointClashes(TConnectionBackend& db, const course::Course& c) {
    std::vector<TWaypointClash> clashes;
    for (const course::TaskTurnpoint& tp : c.turnpoints) {
        const course::Turnpoint& point = tp.turnpoint;
        bool listed = false;
        for (const TWaypointClash& clash : clashes) listed |= clash.name == point.name;
        if (listed) continue;
        TNearestWaypoint nearest = NearestWaypoint(db, point.name, point.position);
        // Only a waypoint farther than kSameWaypointMetres counts. A nearer one is reused by
        // TurnpointKey.
        if (nearest.key == 0 || nearest.metres <= kSameWaypointMetres) continue;
        clashes.push_back({point.name, nearest.metres, nearest.at});
    }
    return clashes;
}

std::string ClashText(const std::vector<TWaypointClash>& clashes) {
    std::string text;
    for (const TWaypointClash& clash : clashes) {
        char distance[32];
        // Example: 850 m shows as "850 m", and 12345 m as "12.345 km". Clashes are joined with ";
        // ".
        if (clash.metres < 1000) {
            std::snprintf(distance, sizeof distance, "%.0f m", clash.metres);
        } else {
            std::snprintf(distance, sizeof distance, "%.3f km", clash.metres / 1000);
        }
        char known[64];
        std::snprintf(known, sizeof known, "%.5f %.5f", clash.known.lat, clash.known.lon);
        text += (text.empty() ? "" : "; ") + clash.name + " lies " + distance +
                " from the waypoint " + clash.name + " the competition holds (at " + known + ")";
    }
    return text;
}

// Returns the distances stored for the task, in metres, only when the file has tasDistanceSource
// and the task's source is "FSDB". Otherwise it returns nullopt.
std::optional<course::Route> KeptDistances(TConnectionBackend& db, int key) {
    if (!HasColumn(db, "tblTask", "tasDistanceSource")) return std::nullopt;
    TRows task = Select(db,
                        "SELECT tasDistanceSource, tasDistance, tasSSDistance FROM tblTask WHERE "
                        "tasPk = ?",
                        {I(key)});
    if (task.rows.rowCount == 0 || task.Text(0, "tasDistanceSource") != "FSDB") return std::nullopt;
    TRows legs = Select(db,
                        "SELECT ttpDistanceDiff, ttpDistanceTotal FROM tblTaskTurnpoint WHERE "
                        "tasPk = ? ORDER BY ttpNr",
                        {I(key)});
    course::Route route;
    for (int r = 0; r < legs.rows.rowCount; ++r) {
        // Stored kilometres are turned back into metres. Example: 12.346 becomes 12346.
        route.legs.push_back(legs.Real(r, "ttpDistanceDiff") * 1000);
        route.totals.push_back(legs.Real(r, "ttpDistanceTotal") * 1000);
    }
    route.distance = task.Real(0, "tasDistance") * 1000;
    route.speedSectionDistance = task.Real(0, "tasSSDistance") * 1000;
    return route;
}

TTaskWritten WriteStoredTask(TConnectionBackend& db, const TTaskWrite& task) {
    std::string fault = course::TaskFault(task.course);
    // The course is checked before the transaction opens, so a faulty course touches nothing.
    if (!fault.empty()) throw Exception(DString("The course is not sound: ") << fault.c_str());
    TTransactionOf<TConnectionBackend> writing(db);
    TTaskWritten out;
    std::vector<TWaypointClash> clashes = WaypointClashes(db, task.course);
    // The clash check runs inside the transaction, so the moves below and the task write are
    // committed together.
    if (!clashes.empty() && !task.moveWaypoints) {
        throw Exception(
            ("The task's turnpoints are not the competition's waypoints: " + ClashText(clashes) +
             ". Import the waypoint file again, rename the turnpoint, or give "
             "--move-waypoints to move the waypoint to the task's position")
                .c_str());
    }
    // Each clashing name is moved to the position of the first course turnpoint of that name. Any
    // tasks that ImportWaypoints then remeasures are reported.
    if (!clashes.empty()) {
        std::vector<course::Turnpoint> moved;
        for (const TWaypointClash& clash : clashes) {
            for (const course::TaskTurnpoint& tp : task.course.turnpoints) {
                if (tp.turnpoint.name == clash.name) {
                    moved.push_back(tp.turnpoint);
                    break;
                }
            }
            out.movedWaypoints.push_back(clash.name);
        }
        out.remeasuredTasks = ImportWaypoints(db, moved).remeasuredTasks;
    }
    TDateTime day = 0;
    // Key 0 means a new task. Its day is the given date, else the day after the latest task, else
    // the competition's first day.
    if (task.key == 0) {
        if (task.date) {
            day = std::floor(*task.date);
        } else {
            TRows d =
                Select(db,
                       "SELECT (SELECT max(tasDate) + 1 FROM tblTask) AS next, "
                       "(SELECT comDateFrom FROM tblCompetition ORDER BY comPk LIMIT 1) AS first",
                       {});
            // Example: with a latest tasDate of 45001.0 the new task gets 45002. An empty tblTask
            // makes max NULL, which falls through to comDateFrom.
            if (!d.Null(0, "next"))
                day = std::floor(d.Real(0, "next"));
            else if (!d.Null(0, "first"))
                day = std::floor(d.Real(0, "first"));
            else
                throw Exception("The competition has no dates: give the task's --date");
        }
        // The row is inserted with an empty name first, because the default name "Task N" needs
        // the key the insert produces.
        db.Execute(
            "INSERT INTO tblTask (tasName, tasDate, tasResultsType, tasPositionType) VALUES (?, ?, "
            "'GOAL', 'CIR')",
            {T(""), R(day)});
        out.key = static_cast<int>(db.LastInsertId());
        out.name = task.name ? *task.name : "Task " + std::to_string(out.key);
        db.Execute("UPDATE tblTask SET tasName = ? WHERE tasPk = ?", {T(out.name), I(out.key)});
    } else {
        TRows t = Select(db, "SELECT tasName, tasDate FROM tblTask WHERE tasPk = ?", {I(task.key)});
        if (t.rows.rowCount == 0)
            throw Exception(DString("The competition file has no task ") << task.key);
        out.key = task.key;
        out.name = task.name ? *task.name : t.Text(0, "tasName");
        // An existing task keeps its stored name and date unless they are given. Either way the
        // date is written back as a whole day.
        day =
            task.date ? std::floor(*task.date) : (t.Null(0, "tasDate") ? 0 : t.Real(0, "tasDate"));
        db.Execute("UPDATE tblTask SET tasName = ?, tasDate = ? WHERE tasPk = ?",
                   {T(out.name), R(std::floor(day)), I(out.key)});
    }
    // The route is optimised after the day is settled and is returned to the caller in out.route.
    out.route = course::OptimisedRoute(task.course);
    WriteTaskCourse(db, out.key, day, task.course, out.route);
    // Result rows missing for the task are created before tasPilotsTotal is counted from
    // tblResult.
    out.resultsAdded = CreateMissingTaskResults(db, out.key);
    db.Execute(
        "UPDATE tblTask SET tasPilotsTotal = (SELECT count(*) FROM tblResult WHERE tasPk = ?) "
        "WHERE tasPk = ?",
        {I(out.key), I(out.key)});
    writing.Commit();
    return out;
}

namespace {

// The course of a task when it can be measured.
std::optional<Course> MeasurableCourse(TConnectionBackend& db, int task) {
    // Any Exception from reading the task counts as unmeasurable, as does a course with a
    // CourseFault.
    try {
        Course c = ReadStoredTask(db, task).course;
        if (course::CourseFault(c).empty()) return c;
    } catch (const Exception&) {
        // A turnpoint without coordinates.
    }
    return std::nullopt;
}

}  // namespace

// Inserts points whose name the file lacks, and updates every row of a known name with the point's
// long name, position and altitude. It then remeasures the tasks using a moved row, all in one
// transaction.
TWaypointImport ImportWaypoints(TConnectionBackend& db,
                                const std::vector<course::Turnpoint>& points) {
    TWaypointImport out;
    TTransactionOf<TConnectionBackend> writing(db);
    // The file's turnpoints by name (trnID, case aside), read once: a search
    // of the table for every point would make a large import quadratic.
    struct TKnown {
        int64_t key;
        std::optional<course::LatLon> at;
    };
    // Keyed by lowered trnID. Rows without trnID are never matched, so a point named like one only
    // by long name is inserted.
    std::unordered_map<std::string, std::vector<TKnown>> known;
    TRows all = Select(db,
                       "SELECT trnPk, trnID, trnLatitude, trnLongitude FROM tblTurnpoint WHERE "
                       "trnID IS NOT NULL ORDER BY trnPk",
                       {});
    for (int r = 0; r < all.rows.rowCount; ++r) {
        TKnown k{all.At(r, "trnPk").integer, std::nullopt};
        if (!all.Null(r, "trnLatitude") && !all.Null(r, "trnLongitude")) {
            k.at = course::LatLon{all.Real(r, "trnLatitude"), all.Real(r, "trnLongitude")};
        }
        // Several rows can share a name; all of them are kept and all of them are updated below.
        known[Lower(all.Text(r, "trnID"))].push_back(k);
    }
    std::set<int64_t> moved;
    for (const course::Turnpoint& p : points) {
        std::string long_name = p.description.empty() ? p.name : p.description;
        // Inserted points are not added to known, so a second point of the same name in points
        // inserts another row.
        const auto found = known.find(Lower(p.name));
        if (found == known.end()) {
            db.Execute(
                "INSERT INTO tblTurnpoint (trnID, trnName, trnLatitude, trnLongitude, trnAltitude) "
                "VALUES (?, ?, ?, ?, ?)",
                {T(p.name), T(long_name), R(p.position.lat), R(p.position.lon), R(p.altitude)});
            ++out.added;
            continue;
        }
        for (const TKnown& k : found->second) {
            // A row counts as moved when it had no coordinates or its position changes by 0.001 m
            // or more.
            if (!k.at || course::Distance(*k.at, p.position) >= 0.001) moved.insert(k.key);
            db.Execute(
                "UPDATE tblTurnpoint SET trnName = ?, trnLatitude = ?, trnLongitude = ?, "
                "trnAltitude = ? WHERE trnPk = ?",
                {T(long_name), R(p.position.lat), R(p.position.lon), R(p.altitude), I(k.key)});
        }
        // A point counts as one update however many rows of its name it changed.
        ++out.updated;
    }
    // A moved turnpoint changes the distances of the tasks that use it. A task
    // whose course cannot be measured yet (a turnpoint without coordinates,
    // no goal) keeps its distances.
    std::set<int> tasks;
    if (!moved.empty()) {
        // Every task turnpoint row is scanned once, and the std::set keeps each using task once,
        // in ascending key order.
        TRows uses = Select(db, "SELECT trnPk, tasPk FROM tblTaskTurnpoint", {});
        for (int r = 0; r < uses.rows.rowCount; ++r) {
            if (moved.count(uses.At(r, "trnPk").integer)) {
                tasks.insert(static_cast<int>(uses.At(r, "tasPk").integer));
            }
        }
    }
    // WriteDistances also sets tasNeedsComputing for each remeasured task.
    for (int task : tasks) {
        std::optional<Course> c = MeasurableCourse(db, task);
        if (!c) continue;
        WriteDistances(db, task, course::OptimisedRoute(*c));
        out.remeasuredTasks.push_back(task);
    }
    writing.Commit();
    return out;
}
