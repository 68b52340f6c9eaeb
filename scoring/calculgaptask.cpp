#include "scoring/calculgaptask.h"

#include <cmath>
#include <map>

#include "base/exception.h"
#include "db/database.h"
#include "db/recordset.h"
#include "reports/reportquery.h"
#include "scoring/gapcore.h"
#include "scoring/penalty.h"
#include "scoring/rounding.h"
#include "scoring/tablas.h"

namespace {

// Fixed parameters of the rescoring.
constexpr TDateTime kNominalTime = 0.0625;  // 1.5 hours
constexpr double kNominalGoal = 10;
constexpr double kNominalDistance = 30;
constexpr double kMinimumDistance = 3;
constexpr double kLeadingTimeFactor = 1200;
constexpr double kLeadingDistance = 2000;

// 23:59:59 of day 0: the arrival of a pilot whose times lie before the start.
constexpr TDateTime kEndOfDay = 86399.0 / 86400.0;

const char* const kFilteredResultsQuery =
    "SELECT tblResult.tasPk, tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal, "
    "tblResult.resStatus, tblResult.resReachedES, tblResult.resPlaceES, tblPilot.pilFirstName, "
    "tblPilot.pilPk, tblPilot.pilLastName, tblPilot.pilSex, tblPilot.pilSponsor, "
    "tblOrigin.oriPk, tblOrigin.natPk, tblPilot.avaPk1, tblPilot.avaPk2, tblPilot.avaPk3, "
    "tblPilot.avaPk4, tblOrigin.oriRegion, tblOrigin.oriRegionShort, tblNation.natCode3 AS "
    "natNation, tblPilot.pilNumber, tblGlider.gliName AS gliGlider, tblManufacturer.manName AS "
    "manManufacturer, tblGlider.gliFAIClass, tblResult.resSpeed, tblResult.resDistance, "
    "tblResult.resSSTime, tblResult.resESTime, tblResult.resEstimated, "
    "tblResult.resArrivalScore, tblResult.resDepartureScore, tblResult.resSpeedScore, "
    "tblResult.resDistanceScore, tblResult.resScore, tblResult.resPenaltyValueAbsolute, "
    "tblResult.resComment, tblResult.resCommentCompute, tblResult.resLeadingCoeff FROM "
    "((tblNation RIGHT JOIN tblOrigin ON tblNation.natPk = tblOrigin.natPk) RIGHT JOIN "
    "(tblManufacturer RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk = "
    "tblPilot.gliPk) ON tblManufacturer.manPk = tblGlider.manPk) ON tblOrigin.oriPk = "
    "tblPilot.oriPk) RIGHT JOIN tblResult ON tblPilot.pilPk = tblResult.pilPk";

// The time of day of a date-time. Competition files hold start and arrival
// times either as times of day or with their date; every time of one task
// lies on the task's day, and the constants of the rescoring (earliest start
// 1 day, 23:59:59) are times of day, so the rescoring works on those alone.
TDateTime TimeOfDay(TDateTime t) { return t - std::floor(t); }

// Refuses a result row holding a number the rescoring computes with that is
// an infinity or NaN (a text such as "nan"): it cannot be scored.
void CheckScorableRow(const TRecordSet& row) {
    for (const char* column : {"resSSTime", "resESTime", "resDistanceReal", "resLeadingCoeff"}) {
        if (!row.HasField(column)) continue;  // files from before the leading points
        double value = row.AsFloat(column);
        if (std::isfinite(value)) continue;
        RefuseUnscorableNumber(
            ResultRowName(row.AsString("pilFirstName"), row.AsString("pilLastName"),
                          row.AsInteger("pilPk"), row.AsInteger("tasPk")),
            column, value);
    }
}

// The start of the speed section of a task, read once per task of the run.
class TStartOpenings {
public:
    TDateTime Of(int32_t taskKey) {
        auto found = openings_.find(taskKey);
        if (found != openings_.end()) return found->second;
        DString sql;
        sql << "SELECT * FROM tblTask"
            << " WHERE tasPk =" << taskKey << ";";
        TRecordSet task;
        OpenQuery(sql, task);
        task.First();
        TDateTime open = 0;
        if (!task.Eof()) {
            TDateTime stored = task.AsDateTime("tasSSOpen");
            if (!std::isfinite(stored)) {
                DString name;
                name << "task " << taskKey;
                RefuseUnscorableNumber(name, "tasSSOpen", stored);
            }
            open = TimeOfDay(stored);
        }
        openings_.emplace(taskKey, open);
        return open;
    }

private:
    std::map<int32_t, TDateTime> openings_;
};

TCorePilot CorePilotOf(const TRecordSet& row, TDateTime open) {
    DString status = row.AsString("resStatus");
    bool goal = status == "GOAL";
    TDateTime ssTime = TimeOfDay(row.AsDateTime("resSSTime"));
    TDateTime esTime = TimeOfDay(row.AsDateTime("resESTime"));

    TCorePilot p;
    p.pilotKey = row.AsInteger("pilPk");
    p.present = status == "DNF" || status == "LO" || goal;
    p.flew = status == "LO" || goal;
    p.started = true;
    p.arrived = p.inGoal = goal;
    p.distance = p.distance2 = RoundedInteger(row, "resDistanceReal");
    bool startedBeforeOpening = ssTime <= open;
    p.start = startedBeforeOpening ? open : ssTime;
    p.startTime = ssTime;
    p.arrival = startedBeforeOpening && esTime < open ? kEndOfDay : esTime;
    p.area = goal ? (esTime - ssTime) * 0.5 * p.distance : -1;
    // Files from before the leading points have no coefficients.
    p.leadingCoeff = row.HasField("resLeadingCoeff") ? row.AsFloat("resLeadingCoeff") : 0;
    return p;
}

// Counts and first times the run keeps beside the core.
void CountRow(const TRecordSet& row, TFormParams& s) {
    DString status = row.AsString("resStatus");
    if (status == "DNF") s.NumDNF += 1;
    if (status == "ABS" || status == "DF" || status == "NYP") s.NumABS += 1;
    if (status != "GOAL") return;
    TDateTime ssTime = TimeOfDay(row.AsDateTime("resSSTime"));
    TDateTime esTime = TimeOfDay(row.AsDateTime("resESTime"));
    if (ssTime < s.FirstStartTime) s.FirstStartTime = ssTime;
    if (esTime < s.FirstESTime) {
        s.FirstESTime = esTime;
        DString pilot;
        pilot << "(" << row.AsString("pilFirstName") << " " << row.AsString("pilLastName") << ")";
        s.FirstESPilot = pilot;
    }
}

// A record's points as stored: rounded as the GAP formula rounds them, each
// part to task-score decimals and the total, the sum of the rounded parts,
// to a whole number.
struct TStoredPoints {
    double leading, speed, distance, arrival, total;
};

TStoredPoints StoredPointsOf(const TCorePilot& p) {
    TStoredPoints points;
    points.leading = RoundByKind(p.leadingPoints, kRoundTaskScore);
    points.speed = RoundByKind(p.speedPoints, kRoundTaskScore);
    points.distance = RoundByKind(p.distancePoints, kRoundTaskScore);
    points.arrival = RoundByKind(p.arrivalPoints, kRoundTaskScore);
    points.total = RoundByKind(points.distance + points.speed + points.leading + points.arrival,
                               kRoundTaskScoreTotal);
    return points;
}

// Hours and minutes of a time span, the seconds (rounded) left out.
double WholeMinutesInHours(TDateTime span) {
    auto seconds = static_cast<int64_t>(std::llround(span * 86400));
    int64_t hours = seconds / 3600;
    int64_t minutes = seconds % 3600 / 60;
    return static_cast<double>(hours) + static_cast<double>(minutes) / 60;
}

}  // namespace

bool CalculGapTask(TPCarpeta& folders, int32_t taskKey, TFormParams& statistics,
                   const DString& filter) {
    if (taskKey <= 0) throw Exception("The filtered GAP rescoring was given no task to score");

    ResetCore();
    SetCoreParameters(kNominalTime, kNominalGoal, kNominalDistance, kMinimumDistance);
    SetLeadingTime(kLeadingTimeFactor);
    SetLeadingDistance(kLeadingDistance);

    // The task condition is added to the filter (grouped, so that task
    // alternatives inside the filter cannot widen it): the core must see one
    // task only.
    DString sql = kFilteredResultsQuery;
    if (!ResultTableHas(ModuleDatabase(), "resLeadingCoeff"))
        sql.Replace(", tblResult.resLeadingCoeff", "");
    sql << " WHERE ";
    if (!filter.IsEmpty()) {
        // This query also joins tblNation, so the filter's bare nation column
        // would be ambiguous: it means the pilot's origin, as in the results
        // query the filter is written for.
        DString condition(filter);
        condition.Replace("((natPk)=", "((tblOrigin.natPk)=");
        sql << "(" << condition << ") AND ";
    }
    sql << "((tblResult.tasPk)=" << taskKey << ")";
    sql << " ORDER BY tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal DESC ,"
        << " tblResult.resStatus DESC;";
    TRecordSet rows;
    OpenRegisteredQuery(folders, "Result", sql, rows);

    TFormParams& s = statistics;
    s.NumDNF = s.NumABS = s.SumDistance = s.MeanDistance = s.BestDistance = s.BestSpeed = 0;
    s.BestTime = s.FirstESTime = 0;
    s.FirstStartTime = s.FirstESTime = 0.9999;

    TStartOpenings openings;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        CheckScorableRow(rows);
        AddCorePilot(CorePilotOf(rows, openings.Of(rows.AsInteger("tasPk"))));
        CountRow(rows, s);
    }
    if (!ComputeCore()) return false;

    DString writeSql;
    writeSql << "SELECT * FROM tblResult"
             << " WHERE tasPk=" << taskKey << " ORDER BY tblResult.resPlace, tblResult.resTime,"
             << " tblResult.resDistanceReal DESC, tblResult.resStatus DESC;";
    TRecordSet results;
    OpenRegisteredQuery(folders, "Result", writeSql, results);
    {
        TTransaction transaction(ModuleDatabase());
        for (results.First(); !results.Eof(); results.Next()) {
            if (results.AsInteger("tasPk") != taskKey) continue;
            const TCorePilot* p = FindCorePilot(results.AsInteger("pilPk"));
            if (p == nullptr) continue;
            TStoredPoints points = StoredPointsOf(*p);
            int32_t penalty_type = results.AsInteger("resPenaltyType");
            int32_t penalty = PenaltyPoints(penalty_type, results.AsFloat("resPenaltyValue"),
                                            results.AsInteger("resPenaltyValueAbsolute"),
                                            p->flew ? points.total : 0);
            points.total = TotalAfterPenalty(points.total, penalty);
            results.Edit();
            if (penalty_type == kPenaltyPercent) {
                results.SetInteger("resPenaltyValueAbsolute", penalty);
            }
            results.SetFloat("resDepartureScore", points.leading);
            results.SetFloat("resSpeedScore", points.speed);
            results.SetFloat("resDistanceScore", points.distance);
            results.SetFloat("resScore", points.total);
            results.SetFloat("resArrivalScore", points.arrival);
            results.Post();
        }
        transaction.Commit();
    }

    const TCoreResults& r = CoreResults();
    s.LaunchValidity = r.launchValidity;
    s.DistanceValidity = r.distanceValidity;
    s.TimeValidity = r.timeValidity;
    s.DayQuality = r.dayQuality;
    s.DistanceWeight = r.distanceWeight;
    s.AvailDistance = r.availDistance;
    s.AvailArrival = r.availArrival;
    s.AvailDeparture = r.availDeparture;
    s.AvailSpeed = r.availSpeed;
    s.NumPresent = r.present;
    s.NumFlying = r.flew;
    s.NumGoal = r.goal;
    s.NumES = r.inTime;
    s.BestDistance = r.bestDistance;
    s.MeanDistance = r.bestNonGoalDistance;
    s.SumDistance = r.sumDistance;
    // Without an arrival the core's best time keeps its start value.
    s.BestTime = r.arrived > 0 ? r.bestTime : 0;
    s.MinDistance = kMinimumDistance;
    s.NominalDistance = kNominalDistance;
    s.NominalGoal = kNominalGoal;
    s.NominalTime = kNominalTime;
    s.AvailTotal = r.availDistance + r.availArrival + r.availDeparture + r.availSpeed;
    s.NumResults = s.NumABS + s.NumPresent;
    double hours = WholeMinutesInHours(s.BestTime);
    s.BestSpeed = hours > 0 ? s.BestDistance / hours : 0;
    return true;
}
