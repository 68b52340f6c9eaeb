// The dialog operations every formula shares, and the factory that makes the
// windows.
#include "base/exception.h"
#include "scoring/dataformula.h"
#include "scoring/parameterdialog.h"

namespace {

// The only factory NewDialog uses. While it is null, the Create and Show methods make no dialog,
// and SaveCompetitionParameters throws.
TParameterDialogFactory* g_factory = nullptr;

}  // namespace

// Stores factory and returns the one it replaces, so a caller can put the previous one back later.
// Passing nullptr turns dialogs off. The pointer is only stored here.
TParameterDialogFactory* SetParameterDialogFactory(TParameterDialogFactory* factory) {
    TParameterDialogFactory* previous = g_factory;
    g_factory = factory;
    return previous;
}

TParameterDialogFactory* ParameterDialogFactory() { return g_factory; }

TDataFormula::~TDataFormula() = default;

// With no factory set this yields nullptr. Otherwise the factory builds a dialog of kind for this
// formula. Note that owner and parent reach Create in the opposite order to this method's
// parameter list.
std::unique_ptr<TParameterDialog> TDataFormula::NewDialog(TParameterDialogKind kind,
                                                          Forms::TForm* owner,
                                                          Forms::TForm* parent) {
    if (g_factory == nullptr) return nullptr;
    return g_factory->Create(*this, kind, owner, parent);
}

TParameterDialog* TDataFormula::CreateCompetitionDialog(bool read_stored, TBasedatos_RACE& db,
                                                        int& formula_id, Forms::TForm* parent,
                                                        Forms::TForm* owner) {
    // The previous dialog is destroyed before the new one is made, so two competition dialogs of
    // one formula never exist at once.
    competition_dialog_.reset();
    competition_dialog_ = NewDialog(TParameterDialogKind::kCompetition, owner, parent);
    // A competition dialog belongs to no task, so it is filled with task key 0 and an empty task
    // type.
    if (competition_dialog_) competition_dialog_->Fill(read_stored, db, formula_id, 0, "");
    return competition_dialog_.get();
}

void TDataFormula::ShowCompetitionDialog(bool read_stored, TBasedatos_RACE& db, int& formula_id,
                                         bool dialog_exists) {
    // A dialog a parent destroyed counts as gone.
    if (!dialog_exists || !competition_dialog_ || competition_dialog_->Form() == nullptr) {
        competition_dialog_.reset();
        competition_dialog_ = NewDialog(TParameterDialogKind::kCompetition, nullptr, nullptr);
    }
    if (!competition_dialog_) return;
    // A dialog that reports Edited keeps its contents. Fill runs only on one not yet edited, so
    // showing it again does not load the stored values over the user's changes.
    if (!competition_dialog_->Edited())
        competition_dialog_->Fill(read_stored, db, formula_id, 0, "");
    competition_dialog_->Show();
}

void TDataFormula::ShowTaskDialog(bool read_stored, TBasedatos_RACE& db, int& formula_id,
                                  int& task_key, DString task_type, bool dialog_exists) {
    // Same rule as ShowCompetitionDialog: a new dialog is made when the caller says it is gone,
    // when none is held, or when its form was destroyed.
    if (!dialog_exists || !task_dialog_ || task_dialog_->Form() == nullptr) {
        task_dialog_.reset();
        task_dialog_ = NewDialog(TParameterDialogKind::kTask, nullptr, nullptr);
    }
    if (!task_dialog_) return;
    if (!task_dialog_->Edited())
        task_dialog_->Fill(read_stored, db, formula_id, task_key, task_type);
    task_dialog_->Show();
}

void TDataFormula::SaveCompetitionParameters(int formula_id, TBasedatos_RACE& db) {
    if (!competition_dialog_ || competition_dialog_->Form() == nullptr) {
        // Nobody opened the dialog of this formula (another formula's was
        // open when this one was chosen): store what it would have shown.
        competition_dialog_.reset();
        competition_dialog_ = NewDialog(TParameterDialogKind::kCompetition, nullptr, nullptr);
        // The Create and Show methods do nothing without a factory, but saving cannot skip
        // silently. Without a dialog there is nothing to save from, so this throws.
        if (!competition_dialog_) throw Exception("No parameter dialogs in this program");
        // With read_stored true, the dialog is filled from what is stored for formula_id, so the
        // Save below writes back those same values.
        competition_dialog_->Fill(true, db, formula_id, 0, "");
    }
    // Save runs either on the open dialog, with the user's edits, or on the one just filled from
    // storage.
    competition_dialog_->Save(formula_id, db);
}

TParameterDialog* TDataFormula::CreateTaskDialog(bool read_stored, TBasedatos_RACE& db,
                                                 int& formula_id, int& task_key,
                                                 Forms::TForm* owner, DString task_type) {
    task_dialog_.reset();
    // owner serves as both owner and parent of the task dialog; CreateCompetitionDialog takes the
    // two separately.
    task_dialog_ = NewDialog(TParameterDialogKind::kTask, owner, owner);
    if (task_dialog_) task_dialog_->Fill(read_stored, db, formula_id, task_key, task_type);
    return task_dialog_.get();
}
