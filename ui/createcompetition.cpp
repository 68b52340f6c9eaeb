// The wizard entry point and the module-wide wizard.
#include <QPointer>

#include "api/entrypoints.h"
#include "db/database.h"
#include "scoring/formulainterface.h"
#include "ui/wizard.h"

namespace {

// Guarded, since the wizard may go with a parent window before the module
// unloads; and never destroyed itself, since the module unloads from a static
// object's destructor that may run after this file's statics are gone.
QPointer<TForm_Create_Competition>& Wizard() {
    static auto* wizard = new QPointer<TForm_Create_Competition>();
    return *wizard;
}

}  // namespace

TForm_Create_Competition* CompetitionWizard() {
    if (Wizard().isNull()) {
        Wizard() = new TForm_Create_Competition();
        AtModuleUnload(&DestroyCompetitionWizard);
    }
    return Wizard().data();
}

void DestroyCompetitionWizard() {
    delete Wizard().data();
    Wizard() = nullptr;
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
