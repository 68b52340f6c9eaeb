// TForm_Create_Competition: the six-step competition wizard.
//
// In new mode it creates a competition file by copying the template
// Data/Templates/Template.mdb below the program directory to
// Data/<typed name>.mdb, then stores the chosen formula's parameters, the
// competition record and the four attribute slots in it. In edit mode it
// loads the competition record of the open competition database and writes
// the changes back. Steps: 1 the competition and its formula, 2 the meet
// director, 3 the catalog file, 4 the pilot input fields, 5 the user
// attributes, 6 the file name (in edit mode the open file's, not editable).
//
// A new competition starts empty, with both dates today. A start date after
// the end date takes the end date with it; an end date before the start
// date is refused with a message and the end date goes back (Enter that
// completed the refused date stays on the step). Enter means Next, and
// Finish on the last step; the competition name has the focus when the
// wizard opens.
//
// The form is created once (CompetitionWizard) and reused by every run; it
// works on the module's competition database and scoring interface.
//
//   TForm_Create_Competition* w = CompetitionWizard();
//   w->SetEditMode(false);
//   w->Run();                                  // modal
//   DString created = w->ResultFileName();
//
// Thread rules: main thread only.
#pragma once

#include <QDate>
#include <QDialog>

#include "base/dstring.h"
#include "db/database.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TForm_Create_Competition : public QDialog {
    Q_OBJECT

public:
    TForm_Create_Competition();

    void SetEditMode(bool edit) { edit_mode_ = edit; }
    bool EditMode() const { return edit_mode_; }
    // Shows step 1, loads the formula list (and in edit mode the competition
    // record) and runs the wizard modally.
    void Run();
    // The path of the last competition file a new-mode Finish created (or
    // tried to create); kept when a later run is cancelled.
    const DString& ResultFileName() const { return result_file_name_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction of the pages (ui/wizard.cpp).
    QWidget* NewPage(const char* heading, const QString& text, int step, QVBoxLayout*& body);
    void BuildCompetitionPage();
    void BuildDirectorPage();
    void BuildCatalogPage();
    void BuildFieldsPage();
    void BuildAttributesPage();
    void BuildFileNamePage();
    void BuildButtonBar(QVBoxLayout* layout);

    // What the wizard does (ui/wizard_actions.cpp).
    void Load();
    void LoadCompetition(TBasedatos_RACE& db);
    // Everything empty, both dates today, no formula chosen yet.
    void ClearForNewCompetition();
    void ApplyPageRules();
    void ShowPage(int index);
    void Next();
    void Back();
    void Browse();
    void FormulaChosen(int index);
    void FormulaParameters();
    void StartDateChanged();
    void EndDateChanged();
    // Both dates shown at once, taken as the user's.
    void SetDates(const QDate& from, const QDate& to);
    // False (with a message) when the end date lies before the start date.
    bool DatesInOrder();
    void Finish();
    bool FinishSteps();
    bool CreateCompetitionFile(const TDadesCompeticio& record);
    // The competition parameters of formula identifier, from its dialog.
    void SaveFormulaParameters(int identifier, TBasedatos_RACE& db);
    void SaveAttributeSlots(TBasedatos_RACE& db);
    TDadesCompeticio Collect() const;
    // The identifier of the selected formula; 0 when none is selected.
    int SelectedFormula() const;
    // Makes identifier the current formula object unless it already is.
    void MakeFormulaCurrent(int identifier);

    bool edit_mode_ = false;
    bool dialog_exists_ = false;
    DString result_file_name_;
    // The last end date that was not before the start date.
    QDate accepted_end_;
    // Set when an end date is refused.
    bool end_refused_ = false;
    bool changing_page_ = false;

    QTabWidget* pages_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* location_ = nullptr;
    QLineEdit* range_ = nullptr;
    QLineEdit* sponsor_ = nullptr;
    QDateEdit* date_from_ = nullptr;
    QDateEdit* date_to_ = nullptr;
    QComboBox* fai_class_ = nullptr;
    QComboBox* formula_ = nullptr;
    QPushButton* formula_settings_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QLineEdit* director_[8] = {};
    QLineEdit* catalog_ = nullptr;
    QListWidget* fields_ = nullptr;
    QComboBox* attributes_[4] = {};
    QLineEdit* file_name_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
};

// The module's wizard, created (without owner) on first use and destroyed
// when the module unloads.
TForm_Create_Competition* CompetitionWizard();
// Destroys the wizard if it exists.
void DestroyCompetitionWizard();
// For tests: forgets that the parameter dialog was ever opened and which
// formula was chosen last, as at module load.
void ResetCompetitionWizardMemory();

// True when typed names a file directly in the Data folder: not empty after
// trimming blanks, no '/' or '\', not "." or "..".
bool IsDataFileName(const QString& typed);
// The picture at the right of step `step` (1 to 6).
class QPixmap WizardPicture(int step, int width, int height);
