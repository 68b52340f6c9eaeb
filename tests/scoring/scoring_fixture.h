// In-memory tasks and results for the formula tests.
#pragma once

#include <gtest/gtest.h>

#include "scoring/dataformula.h"
#include "scoring/tablas.h"

namespace scoring_test {

inline constexpr double kHour = 1.0 / 24;

struct Pilot {
    const char* status;
    double distance;
    bool reached_es = false;
    double time = 0;      // flight time in days
    double start = 0;     // resSSTime
    double arrival = 0;   // resESTime
    double leading = -1;  // resLeadingCoeff
};

class Task {
public:
    explicit Task(const char* type = "RACE", double es_close = 0) {
        TRegistroTablaTask* t = tasks.AddNew();
        t->tasPk = 1;
        t->tasTaskType = type;
        t->tasESClose = es_close;
    }
    TRegistroTablaResult& Add(const Pilot& p) {
        TRegistroTablaResult* r = results.AddNew();
        r->resPk = results.Count();
        r->pilPk = results.Count();
        r->tasPk = 1;
        r->pilFirstName = "Pilot";
        DString last;
        last << results.Count();
        r->pilLastName = last;
        r->resStatus = p.status;
        r->resDistance = p.distance;
        r->resReachedES = p.reached_es;
        r->resTime = p.time;
        r->resSSTime = p.start;
        r->resESTime = p.arrival;
        r->resLeadingCoeff = p.leading;
        if (p.time != 0) r->resSpeed = 50 / (p.time * 24);
        return *r;
    }
    TRegistroTablaResult& operator[](int i) { return results[i]; }

    TTablaTasksRace tasks;
    TTablaResultRace results;
};

// Runs the three computations of a formula the way the scoring run does.
inline void Score(TDataFormula& formula, Task& task, TFormParams& params,
                  int table_size = 0) {
    TTablaDificultad table(table_size);
    formula.ComputeTask(0, task.tasks, task.results, params);
    formula.PrepareTable(task.results, params, table);
    formula.ComputePilots(0, task.tasks, task.results, table, params);
}

// The single-precision value a rounded score is stored as.
inline double F(double x) { return static_cast<float>(x); }

}  // namespace scoring_test
