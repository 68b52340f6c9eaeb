// What the formula parameter dialogs share: the edited flag, hiding on OK and
// on close, the handle through which the owning formula object holds them,
// and the factory that makes them.
//
// Each dialog fills its controls from the module's parameter record after
// asking its formula for the stored parameters or the defaults, and saves its
// controls as the formula's parameter string. Only what the user changes sets
// the edited flag; filling does not.
//
// A dialog filled with the stored parameters belongs to an open competition
// file, and its save button stores into it. One filled with the defaults is
// for a competition the wizard has yet to create: there is no file to store
// into, so its save button is off and says that Finish stores them.
//
// Thread rules: main thread only.
#pragma once

#include <QDialog>

#include "base/dstring.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TBasedatos_RACE;
class TDataFormula;
struct TFormParams;

class TParameterFrame : public QDialog {
    Q_OBJECT

public:
    // formula: the formula object that owns the dialog (it outlives it).
    TParameterFrame(TDataFormula& formula, int formula_id);

    // With read_stored the stored parameters (the defaults when none are
    // stored), else the defaults, shown in the controls.
    virtual void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
                      const DString& task_type) = 0;
    // Stores the controls as the formula's parameter string. Throws "Error
    // al abrir base de datos" when a query cannot be opened.
    virtual void Save(int formula_id, TBasedatos_RACE& db) = 0;
    bool Edited() const { return edited_; }

protected:
    // The formula's stored parameters (read_stored) or its defaults in the
    // module's record, which is returned.
    const TFormParams& CompetitionRecord(bool read_stored, TBasedatos_RACE& db, int formula_id);
    const TFormParams& TaskRecord(bool read_stored, TBasedatos_RACE& db, int formula_id,
                                  int task_key, const DString& task_type);
    // The save button: saves with the dialog's own formula identifier and the
    // module's database; a failure is shown in a message box.
    void SaveFromButton();
    // The button that runs SaveFromButton, turned on and off by the fills.
    void SetSaveButton(QPushButton* button) { save_button_ = button; }
    void MarkEdited() { edited_ = true; }
    // Sets the edited flag whenever the user changes the control.
    void WatchEdits(QLineEdit* edit);
    void WatchEdits(class QCheckBox* box);
    void WatchEdits(class QComboBox* box);

private:
    // On with the stored parameters of an open file, off with the defaults.
    void AllowSaving(bool file_open);

    TDataFormula& formula_;
    QPushButton* save_button_ = nullptr;
    int formula_id_;
    bool edited_ = false;
};

// Building blocks of the dialogs' layouts.
// A read-only, wrapping text named name.
QLabel* Memo(QWidget* parent, const char* name, const QString& text);
// A bold heading.
QLabel* Heading(QWidget* parent, const QString& text, const char* name = nullptr);
// A line edit named name that takes at most length characters.
QLineEdit* LimitedEdit(QWidget* parent, const char* name, int length);
// "1" for a checked box, else "0".
QString FlagText(const class QCheckBox* box);
// A real in its plain text form: up to 15 significant digits, the point as
// decimal separator ("10", "2.5").
QString RealText(double value);

// Installs the factory of the parameter dialogs (installing it again does
// no harm). Called by every window that opens them.
void InstallParameterDialogs();
