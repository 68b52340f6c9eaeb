// A formula's parameter dialogs, as the scoring engine sees them.
//
// Each formula object owns at most one competition parameter dialog and one
// task parameter dialog (TDataFormula, scoring/dataformula.h). The windows
// themselves live on the user-interface side, which installs a factory at
// start-up; the core library and the command-line tool know no windows and
// run without one (the dialog operations then create nothing).
//
// Ownership: the formula object owns the dialog handle it was given and
// destroys it with itself. A window embedded in a parent that is destroyed
// first is gone; the handle notices and then destroys nothing.
//
// Thread rules: main thread only.
#pragma once

#include <memory>

#include "api/module.h"
#include "base/dstring.h"

class TBasedatos_RACE;
class TDataFormula;

class TParameterDialog {
public:
    virtual ~TParameterDialog() = default;

    // Competition dialogs: with read_stored the formula's stored parameters
    // of formula_id (its defaults when none are stored), else its defaults,
    // shown in the controls. Task dialogs do the same with the task
    // parameters of task_key for a task of task_type; competition dialogs
    // ignore both.
    virtual void Fill(bool read_stored, TBasedatos_RACE& db, int formula_id, int task_key,
                      const DString& task_type) = 0;
    // Stores the controls' values as the parameter string of formula_id (task
    // dialogs: of the task they were filled for). Throws "Error al abrir
    // base de datos" when a query cannot be opened.
    virtual void Save(int formula_id, TBasedatos_RACE& db) = 0;
    // True once the user changed a control since the dialog was created.
    virtual bool Edited() const = 0;
    // Shows the window without waiting for it.
    virtual void Show() = 0;
    // The window; null once a parent destroyed it.
    virtual Forms::TForm* Form() const = 0;
};

enum class TParameterDialogKind { kCompetition, kTask };

class TParameterDialogFactory {
public:
    virtual ~TParameterDialogFactory() = default;
    // A new, unfilled dialog of kind for formula (which it fills through
    // the formula's parameter operations). A non-null parent takes the
    // window inside it; else a non-null owner makes it the owner's dialog
    // window; else it is a window of its own.
    virtual std::unique_ptr<TParameterDialog> Create(TDataFormula& formula,
                                                     TParameterDialogKind kind, Forms::TForm* owner,
                                                     Forms::TForm* parent) = 0;
};

// Installs factory (not owned; null removes it). Returns the one before.
TParameterDialogFactory* SetParameterDialogFactory(TParameterDialogFactory* factory);
// The installed factory; null when none is.
TParameterDialogFactory* ParameterDialogFactory();
