// The wizard entry point and the module-wide wizard.
#include "api/entrypoints.h"
#include "db/database.h"
#include "scoring/formulainterface.h"
#include "ui/wizard.h"

namespace {

// A plain pointer, nulled when the wizard goes (with a parent window, say):
// the module unloads from a static object's destructor, which may run after
// this file's statics with destructors are gone.
TForm_Create_Competition* g_wizard = nullptr;

}  // namespace

TForm_Create_Competition* CompetitionWizard() {
    if (g_wizard == nullptr) {
        g_wizard = new TForm_Create_Competition();
        QObject::connect(g_wizard, &QObject::destroyed, [] { g_wizard = nullptr; });
        AtModuleUnload(&DestroyCompetitionWizard);
    }
    return g_wizard;
}

void DestroyCompetitionWizard() {
    delete g_wizard;
    g_wizard = nullptr;
}

void Create_Competition(DString& path, bool edit, DString& message) {
    TForm_Create_Competition* wizard = CompetitionWizard();
    TFormulaInterface& scoring = ModuleFormulaInterface();
    if (edit) {
        if (path.IsEmpty()) {
            message = "no database found";
        } else {
            scoring.OpenDatabase(path.Text());
            wizard->SetEditMode(true);
            wizard->Run();
        }
    } else {
        wizard->SetEditMode(false);
        wizard->Run();
        path = wizard->ResultFileName();
    }
    scoring.Database().Close();
}
