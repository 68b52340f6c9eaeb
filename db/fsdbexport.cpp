// The competition file as a .fsdb competition.
#include <cmath>
#include <map>

#include "base/exception.h"
#include "course/course.h"
#include "db/coursestore.h"
#include "db/fsdbformula.h"
#include "db/fsdbstore.h"
#include "db/pilotstore.h"
#include "db/queryrows.h"

namespace {

using interchange::FsCompetition;
using interchange::FsTask;
using interchange::FsTaskParticipant;
using interchange::FsTime;

// Shorthand for the integer bound to the ? of each per-task query.
TDbValue I(int64_t v) { return TDbValue::Integer(v); }

// Builds one FsCompetition from the open file. The competition record comes first, because its UTC
// offset and formula feed every later Time call and task formula. Pilots follow, then each task in
// key order with its course and results. Run moves c_ out at the end.
class TExporter {
public:
    TExporter(TConnectionBackend& db, const TFsdbTaskDone& progress)
        : db_(db), progress_(progress) {}

    FsCompetition Run() {
        Competition();
        Pilots();
        // Exported task numbers are positions in this key order (1, 2, ...), not tasPk values, so
        // a gap in the keys does not show.
        TQueryRows tasks(db_, "SELECT tasPk FROM tblTask ORDER BY tasPk");
        for (int r = 0; r < tasks.Count(); ++r) {
            // progress gets (done, total) before each task and once more at the end. For three
            // tasks: (0,3), (1,3), (2,3), (3,3).
            if (progress_) progress_(r, tasks.Count());
            Task(tasks.Integer(r, 0).value_or(0), r + 1);
        }
        if (progress_) progress_(tasks.Count(), tasks.Count());
        return std::move(c_);
    }

private:
    // Pairs a local day-fraction time with the competition's offset in minutes; correct only after
    // Competition() has set utcOffsetMinutes.
    FsTime Time(double local) const { return {local, c_.utcOffsetMinutes}; }
    std::optional<FsTime> TimeOrNone(double local) const {
        // A stored 0 means no time here.
        if (local == 0) return std::nullopt;
        return Time(local);
    }

    void Competition() {
        TQueryRows row(db_,
                       "SELECT comName, comLocation, comDateFrom, comDateTo, comUTCOffset, "
                       "comDiscipline, comComment, comDateFrom IS NULL, comDateTo IS NULL "
                       "FROM tblCompetition ORDER BY comPk LIMIT 1");
        // The first row by comPk is the competition; a file with none cannot be exported.
        if (row.Count() == 0) throw Exception("The competition file holds no competition record");
        c_.name = row.Text(0, 0);
        c_.location = row.Text(0, 1);
        // Columns 7 and 8 are the IS NULL tests. A null date leaves from or to unset, and a
        // present one is cut to its day: 45000.75 becomes 45000.
        if (!row.Integer(0, 7).value_or(1)) c_.from = std::floor(row.Real(0, 2));
        if (!row.Integer(0, 8).value_or(1)) c_.to = std::floor(row.Real(0, 3));
        c_.utcOffsetMinutes = static_cast<int>(row.Integer(0, 4).value_or(0));
        std::string discipline = row.Text(0, 5);
        // Only HG and PG map, to lower case; any other discipline exports as an empty text.
        c_.discipline = discipline == "HG" ? "hg" : discipline == "PG" ? "pg" : "";
        c_.notes = row.Text(0, 6);
        std::string ftv;
        // ReadCompetitionFormula also hands back the ftv text through its out parameter, and the
        // text is exported as an attribute only when it is not empty.
        c_.formula = ReadCompetitionFormula(db_, ftv);
        if (!ftv.empty()) c_.attributes.emplace_back("ftv_factor", ftv);
    }

    void Pilots() {
        std::vector<TCompetitionAttribute> attributes = CompetitionAttributes(db_);
        TPilotList list = ReadPilotList(db_, attributes);
        // Birth date and licence are read apart from the pilot list and matched to it by pilot
        // number below. A pilot with no row here gets neither.
        TQueryRows extra(db_, "SELECT pilNumber, pilBirthdate, pilFAILicence FROM tblPilot");
        std::map<int64_t, std::pair<std::optional<double>, std::string>> more;
        for (int r = 0; r < extra.Count(); ++r) {
            std::optional<double> birthday;
            if (!extra.At(r, 1).IsNull()) birthday = std::floor(extra.Real(r, 1));
            // A null pilot number is keyed as 0, and a later row with the same number replaces an
            // earlier one.
            more[extra.Integer(r, 0).value_or(0)] = {birthday, extra.Text(r, 2)};
        }
        for (const TListPilot& p : list.pilots) {
            interchange::FsParticipant fs;
            fs.id = p.number;
            fs.name = p.firstName.empty() ? p.lastName : p.firstName + " " + p.lastName;
            // The name reads back by its first blank: a first name with a
            // blank, or a last name without one, goes along as the parts.
            size_t blank = fs.name.find(' ');
            std::string first = blank == std::string::npos ? "" : fs.name.substr(0, blank);
            // Example: first name "Ana Maria", last name "Lopez" gives "Ana Maria Lopez", whose
            // first word "Ana" differs, so both parts go along as custom fields. First name "Ana",
            // last name "Lopez" splits back and adds none.
            if (first != p.firstName) {
                fs.custom.emplace_back("FirstName", p.firstName);
                fs.custom.emplace_back("LastName", p.lastName);
            }
            fs.female = p.sex == kFemale;
            fs.nation = p.nation;
            fs.sponsor = p.sponsor;
            fs.civlId = p.civlId;
            // Manufacturer and model are joined into one glider text, and whenever there is a
            // manufacturer the two also go along separately.
            fs.glider = p.manufacturer.empty() ? p.glider : p.manufacturer + " " + p.glider;
            if (!p.manufacturer.empty()) {
                fs.custom.emplace_back("Manufacturer", p.manufacturer);
                fs.custom.emplace_back("Model", p.glider);
            }
            if (!p.region.empty()) fs.custom.emplace_back("Region", p.region);
            // Attribute values pair with the competition attribute names by position, up to the
            // shorter of the two lists.
            for (size_t i = 0; i < attributes.size() && i < p.attributes.size(); ++i)
                fs.custom.emplace_back(attributes[i].name, p.attributes[i]);
            auto found = more.find(p.number);
            if (found != more.end()) {
                fs.birthday = found->second.first;
                fs.faiLicence = found->second.second;
            }
            c_.participants.push_back(std::move(fs));
        }
    }

    // Course times are seconds into the task day. at turns them into fractions of the day of the
    // task date: 43200 s on day 45000 gives 45000.5.
    void Course(FsTask& task, int64_t key, const TStoredTask& stored) {
        const course::Course& c = stored.course;
        const double day = std::floor(stored.date);
        auto at = [&](const std::optional<course::LocalSeconds>& s) -> std::optional<FsTime> {
            if (!s) return std::nullopt;
            return Time(day + *s / 86400.0);
        };
        const int start = course::IndexOfRole(c, course::Role::StartOfSpeedSection);
        const int end = course::EndOfSpeedSectionIndex(c);
        const std::optional<course::LocalSeconds> first_gate =
            c.startGates.empty() ? std::nullopt : std::optional(c.startGates.front());
        // By default every turnpoint opens at the first start gate (takeoff open when there are no
        // gates) and closes at the deadline (ES close when there is none). The role checks below
        // override this.
        const std::optional<FsTime> opens = at(first_gate ? first_gate : c.takeoffOpen);
        const std::optional<FsTime> closes = at(c.deadline ? c.deadline : c.esClose);
        for (size_t i = 0; i < c.turnpoints.size(); ++i) {
            const course::TaskTurnpoint& tp = c.turnpoints[i];
            interchange::FsTurnpoint fs;
            fs.id = tp.turnpoint.name;
            fs.lat = tp.turnpoint.position.lat;
            fs.lon = tp.turnpoint.position.lon;
            fs.altitude = tp.turnpoint.altitude;
            fs.radius = tp.radius;
            fs.open = opens;
            fs.close = closes;
            // Takeoff gets its own window, the start of speed section its own close when one is
            // set, and the end of speed section the ES close. A goal then takes the deadline, even
            // when it is also the ES.
            if (tp.role == course::Role::Takeoff) {
                fs.open = at(c.takeoffOpen);
                fs.close = at(c.takeoffClose);
            } else if (static_cast<int>(i) == start) {
                fs.close = c.startClose ? at(c.startClose) : closes;
            } else if (static_cast<int>(i) == end && c.esClose) {
                fs.close = at(c.esClose);
            }
            if (tp.role == course::Role::Goal && c.deadline) fs.close = at(c.deadline);
            task.turnpoints.push_back(fs);
        }
        // ss and es are 1-based turnpoint positions and are set only when the course has a start
        // of speed section. Start gates go along only for a race.
        if (start >= 0) {
            task.ss = start + 1;
            task.es = end + 1;
            if (c.type == course::SpeedSectionType::Race) {
                for (course::LocalSeconds gate : c.startGates) task.startGates.push_back(*at(gate));
            }
        }
        task.goalLine = c.goalType == course::GoalType::Line;
        // The distances as the file holds them.
        TQueryRows legs(db_,
                        "SELECT ttpDistanceTotal FROM tblTaskTurnpoint WHERE tasPk = ? ORDER BY "
                        "ttpNr",
                        {I(key)});
        // scoreParams is only reached when the course was read without an exception, with one
        // distance for each task turnpoint in ttpNr order. Task adds its distance attributes only
        // when it is set.
        interchange::FsScoreParams params;
        for (int r = 0; r < legs.Count(); ++r)
            params.distanceToTurnpoint.push_back(legs.Real(r, 0));
        task.scoreParams = params;
    }

    void Task(int64_t key, int number) {
        TQueryRows row(db_,
                       "SELECT tasName, tasDate, tasStopTime, tasScoreBack, tasCancelled, "
                       "tasNeedsComputing, tasDistance, tasSSDistance, tasPilotsLaunched, "
                       "tasPilotsGoal, tasPilotsES, tasPilotsLO, tasTopDistance, tasTaskType, "
                       "tasStopTime IS NULL, tasScoreBack IS NULL FROM tblTask WHERE tasPk = ?",
                       {I(key)});
        FsTask task;
        // The id is the position in key order that Run passes.
        task.id = std::to_string(number);
        task.name = row.Text(0, 0);
        task.formula = ReadTaskFormula(db_, key, c_.formula);
        task.headingPoint = false;
        // Only Exception is caught. The turnpoints added so far are cleared, and the task still
        // exports with its other fields and results.
        try {
            Course(task, key, ReadStoredTask(db_, static_cast<int>(key)));
        } catch (const Exception&) {
            // A turnpoint without coordinates: the task goes without its
            // course.
            task.turnpoints.clear();
        }
        // Column 14 tests tasStopTime for null, so only a stored stop time marks the task stopped,
        // at that time.
        if (!row.Integer(0, 14).value_or(1)) {
            task.state = interchange::FsTaskState::Stopped;
            task.stopTime = Time(row.Real(0, 2));
        }
        // Cancelled is set after Stopped, so a task with both exports as cancelled.
        if (row.Integer(0, 4).value_or(0) == 1) task.state = interchange::FsTaskState::Cancelled;
        if (!row.Integer(0, 15).value_or(1))
            task.scoreBackMinutes = static_cast<int>(row.Integer(0, 3).value_or(0));
        // A task is scored once a result has points: an import or a fresh
        // row has none.
        TQueryRows placed(db_, "SELECT count(*) FROM tblResult WHERE tasPk = ? AND resScore > 0",
                          {I(key)});
        // scored decides both the pilot-count attributes here and whether any pilot gets a result
        // in Results.
        const bool scored = placed.Integer(0, 0).value_or(0) > 0;
        if (task.scoreParams) {
            auto& a = task.scoreParams->attributes;
            a.emplace_back("task_distance", interchange::FsNumber(row.Real(0, 6)));
            a.emplace_back("ss_distance", interchange::FsNumber(row.Real(0, 7)));
            if (scored) {
                a.emplace_back("no_of_pilots_flying", row.Text(0, 8));
                a.emplace_back("no_of_pilots_reaching_goal", row.Text(0, 9));
                a.emplace_back("no_of_pilots_reaching_es", row.Text(0, 10));
                a.emplace_back("no_of_pilots_lo", row.Text(0, 11));
                a.emplace_back("best_dist", interchange::FsNumber(row.Real(0, 12)));
            }
        }
        Results(task, key, scored);
        c_.tasks.push_back(std::move(task));
    }

    void Results(FsTask& task, int64_t key, bool scored) {
        TQueryRows rows(db_,
                        "SELECT p.pilNumber, r.resStatus, r.resDistance, r.resSSTime, "
                        "r.resESTime, r.resReachedES, r.resLeadingCoeff, r.resPenaltyType, "
                        "r.resPenaltyValue, r.resPenaltyPoints, r.resComment, r.resPlace, "
                        "r.resScore, r.resDistanceScore, r.resSpeedScore, r.resArrivalScore, "
                        "r.resDepartureScore, r.resLeadingScore, r.resLeadingCoeff IS NULL "
                        "FROM tblResult r JOIN tblPilot p ON p.pilPk = r.pilPk "
                        "WHERE r.tasPk = ? AND p.pilNumber IS NOT NULL ORDER BY p.pilNumber, "
                        "r.resPk",
                        {I(key)});
        // Rows are ordered by pilot number, then resPk. Skipping a number equal to the one before
        // keeps only the row with the lowest resPk for each pilot.
        int64_t previous = -1;
        for (int r = 0; r < rows.Count(); ++r) {
            const int64_t number = rows.Integer(r, 0).value_or(0);
            if (number == previous) continue;  // one row a pilot: the first
            previous = number;
            FsTaskParticipant p;
            p.id = static_cast<int>(number);
            const std::string status = rows.Text(r, 1);
            if (status == "DNF") p.noDistance = "DNF";
            if (status == "ABS") p.noDistance = "ABS";
            // DNF and ABS export as no distance, LO and GOAL as a flight, and NYP as a flight with
            // distance -1. Any other status gives neither.
            if (status == "LO" || status == "GOAL") {
                interchange::FsFlight f;
                f.distance = rows.Real(r, 2);
                const double start = rows.Real(r, 3), end = rows.Real(r, 4);
                f.startedSs = TimeOrNone(start);
                // The ES time goes along only when resReachedES is non-zero, and either time only
                // when it is not 0.
                if (rows.Integer(r, 5).value_or(0) != 0) f.finishedSs = TimeOrNone(end);
                // Column 18 tests resLeadingCoeff for null; a null coefficient leaves it unset.
                if (!rows.Integer(r, 18).value_or(1)) f.leadingCoefficient = rows.Real(r, 6);
                f.reachedGoal = status == "GOAL";
                p.flight = f;
            } else if (status == "NYP") {
                interchange::FsFlight f;
                f.distance = -1;
                p.flight = f;
            }
            const int64_t type = rows.Integer(r, 7).value_or(0);
            const double value = rows.Real(r, 8);
            // Type 1 is a penalty in points and type 2 a percentage. Type 2 with value 25 gives
            // fraction 0.25 and the points from resPenaltyPoints; type 1 with 50 gives fraction 0
            // and 50 points. A value of 0 gives no penalty.
            if ((type == 1 || type == 2) && value != 0) {
                interchange::FsPenalty penalty;
                penalty.fraction = type == 2 ? value / 100 : 0;
                penalty.points = type == 1 ? value : rows.Real(r, 9);
                penalty.reason = rows.Text(r, 10);
                p.penalty = penalty;
            }
            if (scored) {
                interchange::FsResult result;
                result.points = rows.Real(r, 12);
                result.distance = rows.Real(r, 2);
                result.distancePoints = rows.Real(r, 13);
                result.timePoints = rows.Real(r, 14);
                result.arrivalPoints = rows.Real(r, 15);
                result.departurePoints = rows.Real(r, 16);
                result.leadingPoints = rows.Real(r, 17);
                if (p.penalty) {
                    result.penalty = p.penalty->fraction;
                    result.penaltyPoints = p.penalty->points;
                    result.penaltyReason = p.penalty->reason;
                }
                p.result = result;
            }
            task.participants.push_back(std::move(p));
        }
        // The rank by points: equal points share a rank.
        for (FsTaskParticipant& p : task.participants) {
            if (!p.result) continue;
            int above = 0;
            for (const FsTaskParticipant& other : task.participants)
                above += other.result && *other.result->points > *p.result->points ? 1 : 0;
            p.result->rank = above + 1;
        }
    }

    TConnectionBackend& db_;
    // Held by reference, so the callback passed in must outlive the exporter, as it does through
    // the single Run call in ExportFsdbCompetition.
    const TFsdbTaskDone& progress_;
    FsCompetition c_;
};

}  // namespace

// Builds the whole competition in memory. Any transaction around the reads comes from the caller,
// as in ExportFsdbFile.
FsCompetition ExportFsdbCompetition(TConnectionBackend& db, const TFsdbTaskDone& progress) {
    return TExporter(db, progress).Run();
}
