/*
 * Shared steps the formulas use to score a task: exact status tests on result rows, status counts,
 * speed-section firsts and bests, a flying pilot's rounded and penalised total, and zeroed scores
 * for pilots who did not fly. The counting functions only add to a TFormParams record, so
 * ClearStatisticBlock must run before a task's rows are fed in. For the first and best times, 0
 * means "none yet".
 */
#include "scoring/dataformula.h"

#include <cstring>

#include "scoring/penalty.h"
#include "scoring/rounding.h"

bool IsStatus(const TRegistroTablaResult& result, const char* status) {
    // Case-sensitive and whole: "goal" or "GOAL " match nothing.
    return std::strcmp(result.resStatus.Text(), status) == 0;
}

bool IsFlying(const TRegistroTablaResult& result) {
    return IsStatus(result, "LO") || IsStatus(result, "GOAL");
}

DString PilotName(const TRegistroTablaResult& result) {
    DString name;
    name << result.pilFirstName << " " << result.pilLastName;
    return name;
}

void CountStatus(const TRegistroTablaResult& r, TFormParams& p) {
    // Any other status, such as "DF" or "NYP", falls through every branch and is counted nowhere.
    if (IsStatus(r, "ABS")) {
        p.NumABS += 1;
    } else if (IsStatus(r, "DNF")) {
        p.NumDNF += 1;
        p.NumPresent += 1;
    } else if (IsStatus(r, "LO")) {
        p.NumLO += 1;
        p.NumPresent += 1;
        p.NumFlying += 1;
        if (r.resCommentCompute == 1) p.NumLOMarked += 1;
    } else if (IsStatus(r, "GOAL")) {
        p.NumGoal += 1;
        p.NumPresent += 1;
        p.NumFlying += 1;
    }
}

void NoteSpeedSectionFinish(const TRegistroTablaResult& r, const TRegistroTablaTask& task,
                            TFormParams& p) {
    if (!IsFlying(r) || !r.resReachedES) return;
    p.NumES += 1;
    // A pilot whose own time is 0 is skipped; an unset record takes the first nonzero time.
    // Example: 0, then 0.55, then 0.54 leaves 0.54 with the last pilot's name.
    if (r.resESTime != 0 && (p.FirstESTime == 0 || r.resESTime < p.FirstESTime)) {
        p.FirstESTime = r.resESTime;
        p.FirstESPilot = PilotName(r);
    }
    if (r.resTime != 0 && (p.BestTime == 0 || r.resTime < p.BestTime)) {
        p.BestTime = r.resTime;
        p.BestSpeed = r.resSpeed;
        p.FastestPilot = PilotName(r);
    }
    // The guard tests resTime, not resSSTime, so a pilot with no section time never sets the first
    // start.
    if (r.resTime != 0 && (p.FirstStartTime == 0 || r.resSSTime < p.FirstStartTime)) {
        p.FirstStartTime = r.resSSTime;
        if (task.tasTaskType == "SPEEDRUN") p.FirstStartPilot = PilotName(r);
    }
}

bool IsDistanceOnlyTaskType(const DString& task_type) {
    return task_type == "FREE" || task_type == "HEADING";
}

double ScorePilotTotal(TRegistroTablaResult& r, double points, TFormParams& p) {
    // Rounded before the penalty, so a percent penalty is taken of the whole-point total.
    double total = RoundByKind(points, kRoundTaskScoreTotal);
    r.resPenaltyValueAbsolute =
        PenaltyPoints(r.resPenaltyType, r.resPenaltyValue, r.resPenaltyValueAbsolute, total);
    double score = TotalAfterPenalty(total, r.resPenaltyValueAbsolute);
    // Compared as an integer and stored truncated: a score of 812.0 against "798" makes the text
    // "812".
    if (p.BestScoreText.AsInt() < score) {
        p.BestScoreText.FromInt(TruncateToInt(score));
    }
    r.resScore = score;
    return score;
}

void ClearPilotScore(TRegistroTablaResult& r) {
    r.resDistanceScore = 0;
    r.resSpeedScore = 0;
    r.resDepartureScore = 0;
    r.resArrivalScore = 0;
    r.resScore = 0;
    r.resPenaltyValueAbsolute =
        PenaltyPoints(r.resPenaltyType, r.resPenaltyValue, r.resPenaltyValueAbsolute, 0);
}

void ClearStatisticBlock(TFormParams& p) {
    p.NumResults = 0;
    p.NumFlying = 0;
    p.NumGoal = 0;
    p.NumES = 0;
    p.NumLO = 0;
    p.NumABS = 0;
    p.NumDNF = 0;
    p.NumPresent = 0;
    p.NumLOMarked = 0;
    p.NumESInTime = 0;
    p.BestSpeed = 0;
    p.BestDistance = 0;
    p.BestTime = 0;
    // Zero here is what NoteSpeedSectionFinish reads as unset, so the task's first finisher always
    // fills these times.
    p.FirstESTime = 0;
    p.FirstStartTime = 0;
    p.FormulaStat = 0;
    p.SumDistance = 0;
    p.SumDistanceOverMin = 0;
    p.MeanDistance = 0;
    p.FastestPilot = "";
    p.FirstESPilot = "";
    p.FirstStartPilot = "";
    p.BestScoreText = "";
    p.ReservedTime = 0;
    p.SumDistanceOverNominal = 0;
    p.DistanceValidity = 0;
    p.LaunchValidity = 0;
    p.TimeValidity = 0;
    p.DayQuality = 0;
    p.LeadingMin = 0;
    p.LeadingValid = false;
    p.DistanceWeight = 0;
    p.ScoreStdDev = 0;
    p.AvailDistance = 0;
    p.AvailSpeed = 0;
    p.AvailDeparture = 0;
    p.AvailArrival = 0;
    p.AvailTotal = 0;
}
