// TFormulaPWC (identifier 2) and TFormulaFAE (identifier 5).
//
// PWC scores distance and speed on 1000 points: the speed share is
// 600 × sqrt(g) with g the fraction of the pilots who flew that reached goal,
// and distance gets the rest. "FREE" and "HEADING" tasks score distance
// alone. A day factor F = best distance / reference distance (1 when the
// best distance reaches the reference) scales the distance points. FAE, the
// formula of the Spanish championships, is PWC with the reference distance
// read from the task string (default 30 km) and the day factor scaling the
// speed points too.
#pragma once

#include "scoring/dataformula.h"

// Day factor: best / reference when the reference is at least the best
// distance, else 1; 1 when both are 0.
double DayFactor(double best_distance, double reference_distance);
// Distance points of a race task: d / best × (1000 - 600 sqrt(g)) × F.
double PwcDistancePoints(double distance, double best_distance, double goal_ratio,
                         double day_factor);
// Distance points of a "FREE" or "HEADING" task: d × 1000 F / best.
double PwcFreeDistancePoints(double distance, double best_distance, double day_factor);
// Speed points: 600 × factor × sqrt(g) × (best time / time)³, not below 0.
double PwcSpeedPoints(double time, double best_time, double goal_ratio, double factor);

class TFormulaPWC : public TDataFormula {
public:
    using TDataFormula::TDataFormula;

    int Identifier() const override { return 2; }

    void ClearStatistics(TFormParams& params) override;
    // Minimum distance 0, ranking flag 0, version 2000.
    void SetDefaults() override;
    // Task defaults 1; 0 for "FREE" and "HEADING" tasks, else 1; 30. The
    // task is then scored with distance points on, speed points by that
    // default and, for FAE, the reference distance 30 (for PWC: none).
    void SetTaskDefaults(DString task_type) override;
    void ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                     TFormParams& params) override;
    void ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                       TTablaDificultad& table, TFormParams& params) override;
    // PWC and FAE have no work table.
    void PrepareTable(TTablaResultRace& results, TFormParams& params,
                      TTablaDificultad& table) override;
    void ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) override;
    // An empty stored string throws "Error al establecer parametros de la
    // formula"; missing fields throw index error 7. PWC never reads a
    // reference distance: its TaskOption is 0.
    void ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                            DString task_type) override;

protected:
    // Whether the day factor scales the speed points too (FAE).
    virtual bool DayFactorScalesSpeed() const { return false; }
    // Whether the task string's third field is the reference distance.
    virtual bool ReadsReferenceDistance(int formula_id) const { return formula_id != 2; }
    // Reference distance when no task string is stored.
    virtual int32_t DefaultReferenceDistance() const { return 0; }
};

class TFormulaFAE : public TFormulaPWC {
public:
    using TFormulaPWC::TFormulaPWC;

    int Identifier() const override { return 5; }

protected:
    bool DayFactorScalesSpeed() const override { return true; }
    bool ReadsReferenceDistance(int) const override { return true; }
    int32_t DefaultReferenceDistance() const override { return 30; }
};
