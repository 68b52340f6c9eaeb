// Pictures of the competition wizard's six steps (editing the demo
// competition), of its first step for a new competition, and of the three
// formulas' competition parameter dialogs (the GAP one also as a new
// competition shows it).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "api/entrypoints.h"
#include "db/database.h"
#include "scoring/formulainterface.h"
#include "tools/screenshots/shots.h"
#include "ui/parameterframe.h"
#include "ui/qtext.h"
#include "ui/wizard.h"

namespace {

void ShootWizardPages(const TShotContext& context) {
    QTimer::singleShot(0, [context] {
        TForm_Create_Competition* wizard = CompetitionWizard();
        // The demo keeps no catalog; step 4 needs one.
        if (auto* catalog = wizard->findChild<QLineEdit*>("EditFileNameCatalog")) {
            if (catalog->text().isEmpty()) catalog->setText("/srv/race/Catalog.mdb");
        }
        auto* pages = wizard->findChild<QTabWidget*>("PageControl1");
        for (int i = 0; i < 6; ++i) {
            pages->setCurrentIndex(i);
            SaveShot(context, wizard, QString("wizard-step%1").arg(i + 1));
        }
        wizard->close();
    });
    DString path = ToDString(context.competition), message;
    Create_Competition(path, true, message);
}

// A new competition: empty, dated today; its GAP parameters cannot be saved
// before Finish has made the file.
void ShootNewCompetition(const TShotContext& context) {
    QTimer::singleShot(0, [context] {
        TForm_Create_Competition* wizard = CompetitionWizard();
        SaveShot(context, wizard, "wizard-new-step1");
        auto* formula = wizard->findChild<QComboBox*>("ComboBoxformula");
        formula->setCurrentIndex(formula->findText("GAP"));
        emit formula->activated(formula->currentIndex());
        if (auto* settings = wizard->findChild<QPushButton*>("fourmulasettings")) settings->click();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->objectName() == "GAPFrameCompetitionParameters") {
                SaveShot(context, window, "gap-parameters-new");
                window->hide();
            }
        }
        wizard->close();
    });
    DString path, message;
    Create_Competition(path, false, message);
}

void ShootCompetitionParameters(const TShotContext& context, int identifier, const char* name) {
    InstallParameterDialogs();
    DString error;
    TBasedatos_RACE& db = ModuleDatabase();
    db.Open(TStringNomFitx(ToDString(context.competition).Text()), error);
    TFormula& formula = ModuleFormulaInterface().Formula();
    formula.SelectFormula(identifier);
    TParameterDialog* dialog =
        formula.Formula()->CreateCompetitionDialog(true, db, identifier, nullptr, nullptr);
    if (dialog != nullptr) SaveShot(context, dialog->Form(), name);
    formula.SelectFormula(0);
    db.Close();
}

}  // namespace

VENTALO_SHOT("wizard-steps", ShootWizardPages);
VENTALO_SHOT("wizard-new", ShootNewCompetition);
VENTALO_SHOT("gap-parameters",
             [](const TShotContext& c) { ShootCompetitionParameters(c, 1, "gap-parameters"); });
VENTALO_SHOT("pwc-parameters",
             [](const TShotContext& c) { ShootCompetitionParameters(c, 2, "pwc-parameters"); });
VENTALO_SHOT("fae-parameters",
             [](const TShotContext& c) { ShootCompetitionParameters(c, 5, "fae-parameters"); });
