#include "db/trackresults.h"

#include <GeographicLib/UTMUPS.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/exception.h"
#include "db/queryrows.h"
#include "db/tracklines.h"

namespace {

constexpr double kSecondsPerDay = 86'400;
constexpr double kLargestTolerancePercent = 10;

TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }
TDbValue N() { return TDbValue::Null(); }

// A position as the result rows keep it: decimal degrees, the hemisphere's
// letter, whole degrees, whole minutes and seconds, and the UTM grid.
struct TPosition {
    double latitude = 0, longitude = 0;
    std::string latitudeDirection = "N", longitudeDirection = "E";
    double latitudeDms[3] = {0, 0, 0};
    double longitudeDms[3] = {0, 0, 0};
    double eastings = 0, northings = 0, zone = 0;
};

void Split(double degrees, double (&dms)[3]) {
    const double value = std::abs(degrees);
    dms[0] = std::floor(value);
    dms[1] = std::floor((value - dms[0]) * 60);
    dms[2] = (value - dms[0]) * 3600 - dms[1] * 60;
}

TPosition PositionOf(const course::LatLon& at) {
    TPosition p;
    p.latitude = at.lat;
    p.longitude = at.lon;
    p.latitudeDirection = at.lat < 0 ? "S" : "N";
    p.longitudeDirection = at.lon < 0 ? "W" : "E";
    Split(at.lat, p.latitudeDms);
    Split(at.lon, p.longitudeDms);
    int zone = 0;
    bool north = true;
    GeographicLib::UTMUPS::Forward(at.lat, at.lon, zone, north, p.eastings, p.northings);
    p.zone = zone;
    return p;
}

}  // namespace

const char* FlightStatusText(tracks::FlightStatus status) {
    switch (status) {
        case tracks::FlightStatus::Goal:
            return "GOAL";
        case tracks::FlightStatus::LandedOut:
            return "LO";
        case tracks::FlightStatus::DidNotFly:
            break;
    }
    return "DNF";
}

double ReadCylinderTolerance(TConnectionBackend& db) {
    TDbRows rows;
    db.Query(DString("SELECT comCylinderTolerance FROM tblCompetition ORDER BY comPk LIMIT 1"), {},
             rows);
    if (rows.rowCount == 0 || rows.cells[0].IsNull()) return kDefaultCylinderTolerance;
    const double percent = RealOf(rows.cells[0]);
    if (!std::isfinite(percent) || percent < 0 || percent > kLargestTolerancePercent) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "The competition's cylinder tolerance (%g %%) must lie between 0 and 10 %%",
                      percent);
        throw Exception(text);
    }
    return percent / 100;
}

void WriteCylinderTolerance(TConnectionBackend& db, double percent) {
    if (!std::isfinite(percent) || percent < 0 || percent > kLargestTolerancePercent) {
        throw Exception("The cylinder tolerance must lie between 0 and 10 %");
    }
    TTransactionOf<TConnectionBackend> writing(db);
    db.Execute(
        "UPDATE tblCompetition SET comCylinderTolerance = ? WHERE comPk = (SELECT min(comPk) FROM "
        "tblCompetition)",
        {R(percent)});
    writing.Commit();
}

TTrackTask ReadTrackTask(TConnectionBackend& db, int key, const std::string& file) {
    RequireCourseColumns(db, file);
    TTrackTask out;
    out.task = ReadStoredTask(db, key);
    if (out.task.date < 1) throw Exception(DString("Task ") << key << " has no date");
    // Date-times count days from 1899-12-30, 25,569 days before 1970-01-01.
    out.day = std::chrono::year_month_day(std::chrono::sys_days(
        std::chrono::days(static_cast<int>(std::floor(out.task.date)) - 25'569)));
    const std::string fault = course::CourseFault(out.task.course);
    if (!fault.empty()) {
        throw Exception(DString("The course of task ")
                        << key << " cannot be flown: " << fault.c_str());
    }
    out.tolerance = ReadCylinderTolerance(db);
    TDbRows rows;
    db.Query(DString("SELECT pilPk, pilNumber, pilFirstName, pilLastName, pilIDGlobal FROM "
                     "tblPilot ORDER BY pilNumber, pilPk"),
             {}, rows);
    const size_t width = rows.columns.size();
    for (int r = 0; r < rows.rowCount; ++r) {
        const TDbCell* row = &rows.cells[static_cast<size_t>(r) * width];
        TTrackPilot pilot;
        pilot.key = row[0].integer;
        pilot.number = row[1].IsNull() ? 0 : static_cast<int>(RealOf(row[1]));
        pilot.firstName = std::string(row[2].Text());
        pilot.lastName = std::string(row[3].Text());
        pilot.civlId = row[4].kind == TDbValue::Kind::kInteger ? std::to_string(row[4].integer)
                                                               : std::string(row[4].Text());
        out.pilots.push_back(pilot);
    }
    return out;
}

namespace {

std::string PilotText(const TTrackPilot& pilot) {
    std::string name = pilot.firstName;
    if (!name.empty() && !pilot.lastName.empty()) name += ' ';
    name += pilot.lastName;
    return "pilot " + std::to_string(pilot.number) + " (" + name + ")";
}

bool SamePilot(const TTrackPilot& a, const TTrackPilot& b) {
    return a.key == b.key && a.number == b.number && a.firstName == b.firstName &&
           a.lastName == b.lastName && a.civlId == b.civlId;
}

// The first pilot who is not in `now` as he is in `checked`, by key.
std::string PilotsChange(const std::vector<TTrackPilot>& checked,
                         const std::vector<TTrackPilot>& now) {
    std::map<int64_t, const TTrackPilot*> by_key;
    for (const TTrackPilot& p : now) by_key.emplace(p.key, &p);
    for (const TTrackPilot& p : checked) {
        const auto found = by_key.find(p.key);
        if (found == by_key.end()) return PilotText(p) + " was removed";
        if (!SamePilot(p, *found->second)) return PilotText(p) + " was changed";
        by_key.erase(found);
    }
    if (!by_key.empty()) return PilotText(*by_key.begin()->second) + " was added";
    return "";
}

}  // namespace

std::string TrackTaskChange(TConnectionBackend& db, const TTrackTask& checked) {
    const int key = checked.task.key;
    TTrackTask now;
    try {
        now = ReadTrackTask(db, key, "the competition file");
    } catch (const Exception& e) {
        return "task " + std::to_string(key) + " could no longer be read (" +
               std::string(e.Message().Text()) + ")";
    }
    if (!course::SameFlownCourse(checked.task.course, now.task.course)) {
        return "the course of task " + std::to_string(key) + " was changed";
    }
    if (checked.day != now.day) return "the date of task " + std::to_string(key) + " was changed";
    if (checked.tolerance != now.tolerance) return "the cylinder tolerance was changed";
    return PilotsChange(checked.pilots, now.pilots);
}

bool WriteTrackResults(TConnectionBackend& db, const TTrackTask& task, const course::Route& route,
                       const std::vector<TTrackResult>& results) {
    const double day = std::floor(task.task.date);
    const auto at = [&](double local) { return R(day + local / kSecondsPerDay); };
    const double section = route.speedSectionDistance / 1000;
    db.ForgetTableInfo();
    const TDbTableInfo* info = db.TableInfo("tblResult");
    const bool leading = info && info->columnIndex.count(LowerName("resLeadingCoeff"));
    const int64_t key = task.task.key;
    const bool lines = HasTrackLineTable(db);
    // The lines of a run are the most it writes, and nothing reads them back
    // while it does: a small page cache keeps them out of memory (pages
    // beyond it go to the file's journal until the commit).
    if (lines) db.Execute("PRAGMA cache_size = -256", {});

    TTransactionOf<TConnectionBackend> writing(db);
    // The transaction holds the file from here to the commit: what is
    // compared now is what the results are written against.
    const std::string change = TrackTaskChange(db, task);
    if (!change.empty()) {
        std::string text = change +
                           " in the competition file while the tracklogs were checked: "
                           "nothing was written; check them again";
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        throw Exception(text.c_str());
    }
    for (const TTrackResult& result : results) {
        const tracks::FlightResult& flight = result.flight;
        const bool started = flight.startTime.has_value();
        const bool arrived = started && flight.endOfSpeedSection.has_value();
        const double elapsed = arrived ? flight.endOfSpeedSection->time - *flight.startTime : 0;
        const TPosition p = PositionOf(flight.landing.value_or(course::LatLon{}));
        // To the metre, as the task's distances are stored: a pilot in goal
        // has exactly the task's distance.
        const double distance = std::round(flight.distance * 1000) / 1000;
        std::vector<TDbValue> values = {T(FlightStatusText(flight.status)),
                                        R(distance),
                                        R(distance),
                                        I(flight.turnpointsReached),
                                        started ? at(*flight.startTime) : R(0),
                                        arrived ? at(flight.endOfSpeedSection->time) : R(0),
                                        R(elapsed / kSecondsPerDay),
                                        R(arrived && elapsed > 0 ? section / (elapsed / 3600) : 0),
                                        I(arrived ? 1 : 0),
                                        R(p.latitude),
                                        R(p.longitude),
                                        T(p.latitudeDirection),
                                        T(p.longitudeDirection),
                                        R(p.latitudeDms[0]),
                                        R(p.latitudeDms[1]),
                                        R(p.latitudeDms[2]),
                                        R(p.longitudeDms[0]),
                                        R(p.longitudeDms[1]),
                                        R(p.longitudeDms[2]),
                                        R(p.eastings),
                                        R(p.northings),
                                        R(p.zone)};
        std::string sql =
            "UPDATE tblResult SET resStatus = ?, resDistance = ?, resDistanceReal = ?, "
            "resTurnpointsReached = ?, resSSTime = ?, resESTime = ?, resTime = ?, resSpeed = ?, "
            "resReachedES = ?, resPositionLatitudeDecimal = ?, resPositionLongitudeDecimal = ?, "
            "resPositionLatitudeDirection = ?, resPositionLongitudeDirection = ?, "
            "resPositionLatitudeDegree = ?, resPositionLatitudeMinute = ?, "
            "resPositionLatitudeSecond = ?, resPositionLongitudeDegree = ?, "
            "resPositionLongitudeMinute = ?, resPositionLongitudeSecond = ?, "
            "resPositionEastings = ?, resPositionNorthings = ?, resPositionMapZone = ?";
        if (leading) {
            sql += ", resLeadingCoeff = ?";
            values.push_back(result.leadingCoefficient < 0 ? N() : R(result.leadingCoefficient));
        }
        sql += " WHERE tasPk = ? AND pilPk = ?";
        values.push_back(I(key));
        values.push_back(I(result.pilot));
        if (db.Execute(sql, values) == 0) {
            db.Execute("INSERT INTO tblResult (pilPk, tasPk) VALUES (?, ?)",
                       {I(result.pilot), I(key)});
            db.Execute(sql, values);
        }
        if (lines) WriteTrackLine(db, key, result.pilot, flight.line.Points());
    }
    db.Execute("UPDATE tblTask SET tasNeedsComputing = 1 WHERE tasPk = ?", {I(key)});
    writing.Commit();
    return lines;
}
