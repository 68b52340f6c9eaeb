// The two scoring entry points of the module.
#include "reports/htmlsystem.h"
#include "scoring/formulainterface.h"

// Runs formula formula_id on task task_key through a fresh module formula interface, passing the
// query and params on unchanged.
void THTMLSystem::Calcul_formula_RACE(const char* path, int formula_id, int task_key,
                                      const DString& query, TFormParams& params) {
    ModuleFormulaInterface().Run(path, formula_id, task_key, query, params);
}

void Calcul_formula(const char* path, int formula_id, int task_key) {
    // A local record and an empty query, so the statistics the run writes into params are
    // discarded on return.
    TFormParams params;
    THTMLSystem::Calcul_formula_RACE(path, formula_id, task_key, DString(""), params);
}
