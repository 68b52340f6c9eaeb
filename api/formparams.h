// TFormParams: the parameters in force and the statistics of one scoring run.
//
// The record crosses the exported interface: the host compiles against the
// same layout, so the fields keep this order, these types and these widths
// (checked below). "time" fields are TDateTime day counts; texts are DStrings
// (one pointer each). The caller owns a record; the module only fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/dstring.h"
#include "base/ttemps.h"

struct TFormParams {
    // Statistics of the task.
    double NumResults = 0;
    double NumFlying = 0;
    double NumGoal = 0;
    double NumES = 0;
    double NumLO = 0;
    double NumABS = 0;
    double NumDNF = 0;
    double NumPresent = 0;
    double NumLOMarked = 0;
    double NumESInTime = 0;
    double BestSpeed = 0;
    double BestDistance = 0;
    TDateTime BestTime = 0;
    TDateTime FirstESTime = 0;
    TDateTime FirstStartTime = 0;
    double FormulaStat = 0;
    double SumDistance = 0;
    double SumDistanceOverMin = 0;
    double MeanDistance = 0;
    DString FastestPilot;
    DString FirstESPilot;
    DString FirstStartPilot;
    DString BestScoreText;
    TDateTime ReservedTime = 0;
    int32_t TaskOption = 0;
    double SumDistanceOverNominal = 0;
    double DistanceValidity = 0;
    double LaunchValidity = 0;
    double TimeValidity = 0;
    double DayQuality = 0;
    double LeadingMin = 0;
    bool LeadingValid = false;
    double DistanceWeight = 0;
    double ScoreStdDev = 0;
    double AvailDistance = 0;
    double AvailSpeed = 0;
    double AvailDeparture = 0;
    double AvailArrival = 0;
    double AvailTotal = 0;

    // Parameters in force during the run.
    double MinDistance = 0;
    int32_t CompetitionFlag = 0;
    int32_t FormulaParam3 = 0;
    int32_t TaskDefault1 = 0;
    int32_t TaskDefault2 = 0;
    int32_t TaskDefault3 = 0;
    double NominalDistance = 0;
    double NominalGoal = 0;
    double NominalTime = 0;
    int32_t UseDistance = 0;
    int32_t UseSpeed = 0;
    int32_t UseDeparture = 0;
    int32_t UseArrival = 0;
    int32_t GapVersion = 0;
    int32_t ESNotGoalPenalty = 0;
    int32_t Reserved1 = 0;
    int32_t Reserved2 = 0;
};

static_assert(std::is_standard_layout_v<TFormParams>);
static_assert(sizeof(DString) == sizeof(void*), "a DString crosses the interface as one pointer");
static_assert(sizeof(bool) == 1 && sizeof(TDateTime) == 8);
static_assert(offsetof(TFormParams, NumResults) == 0);
static_assert(offsetof(TFormParams, MeanDistance) == 18 * 8);
static_assert(offsetof(TFormParams, FastestPilot) == 19 * 8);
static_assert(offsetof(TFormParams, BestScoreText) == 22 * 8);
static_assert(offsetof(TFormParams, ReservedTime) == 23 * 8);
static_assert(offsetof(TFormParams, TaskOption) == 24 * 8);
static_assert(offsetof(TFormParams, SumDistanceOverNominal) == 25 * 8);
static_assert(offsetof(TFormParams, LeadingMin) == 30 * 8);
static_assert(offsetof(TFormParams, LeadingValid) == 31 * 8);
static_assert(offsetof(TFormParams, DistanceWeight) == 32 * 8);
static_assert(offsetof(TFormParams, AvailTotal) == 38 * 8);
static_assert(offsetof(TFormParams, MinDistance) == 39 * 8);
static_assert(offsetof(TFormParams, CompetitionFlag) == 40 * 8);
static_assert(offsetof(TFormParams, FormulaParam3) == 40 * 8 + 4);
static_assert(offsetof(TFormParams, TaskDefault3) == 42 * 8);
static_assert(offsetof(TFormParams, NominalDistance) == 43 * 8);
static_assert(offsetof(TFormParams, NominalTime) == 45 * 8);
static_assert(offsetof(TFormParams, UseDistance) == 46 * 8);
static_assert(offsetof(TFormParams, ESNotGoalPenalty) == 48 * 8 + 4);
static_assert(offsetof(TFormParams, Reserved2) == 49 * 8 + 4);
static_assert(sizeof(TFormParams) == 50 * 8);
