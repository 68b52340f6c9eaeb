// TForm_Filtres: the report filter dialog behind Imprimeix_Task.
//
// The user picks tasks in the grid, optional pilot filters (nation, sex, the
// competition's four attributes), an optional team grouping ("Build by"), a
// title and comment, and preview or print. OK turns the choices into a
// TDatosPrintTask (a subset of the tasks, or the only task) or a
// TDatosPrintCompeti (every task), runs the report job behind the wait
// window and shows the written page in the preview window.
//
//   TForm_Filtres dialog(OwnerWindow());
//   dialog.Executa(path, task_key, 1, rescore_mode);   // modal until OK or Cancel
//
// Grid rows are counted as the user sees them: row 0 is the header, rows 1
// to TaskCount the tasks.
//
// Thread rules: GUI thread only. The report job runs on the runner's worker
// while the dialog waits behind the wait window and touches nothing.
#pragma once

#include <QDialog>
#include <cstdint>

#include "base/dstring.h"
#include "reports/requests.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// What the dialog keeps from one Imprimeix_Task to the next, for the life of
// the module (the report settings PreviewMode, ScoreAllPilots and
// HasLeadingScore live in reports/requests.h).
struct TFiltresSettings {
    // The database path's directory, ending in its separator.
    DString DatabaseDir = "";
    // Where the last job wrote its stylesheet, and its page.
    DString ReportDir = "";
    DString ReportFile = "";
    // Rows of tblTask when the grid was last filled.
    int32_t TaskCount = 0;
    // Imprimeix_Task's fourth value; every OK sets it to 1.
    int32_t RescoreMode = 0;
    // The last number OK read from EditPilots with "Build by" checked.
    int32_t BestPilots = 0;
    // The last index chosen in each filter list, restored when its box is
    // checked again.
    int32_t IndexNation = 0;
    int32_t IndexRegion = 0;
    int32_t IndexSex = 0;
    int32_t IndexFAIClass = 0;
    int32_t IndexAttribute[4] = {0, 0, 0, 0};
    int32_t IndexBuild = 0;
};

TFiltresSettings& FiltresSettings();

// The report the dialog's choices ask for (OK's steps 4 to 6).
struct TReportChoice {
    // Filter boxes in the dialog's order, "Build by", then with a task
    // report one "per task" entry per selected row.
    TFiltres Filters;
    // A subset of the tasks, or the only task: a task report; every task of
    // several: the competition standings.
    bool TaskReport = false;
    // The last selected row's task name.
    DString TaskName = "";
    bool NoPilotFilter = true;
    bool AttributeFilter = false;
    // The attribute slot "Build by" names (0: none or Nation).
    int32_t TeamSlot = 0;
    // "Build by" is checked and its best-pilots number is not 0.
    bool TeamScore = false;
};

class TForm_Filtres : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Filtres(QWidget* owner);

    // Keeps the path, takes its directory and the rescore mode, opens the
    // competition database (a failure is shown with the caption "Error en
    // TForm_Filtres::Executa" and the dialog goes on) and, with show_flag 1,
    // fills the grid and the attribute boxes and runs modally.
    void Executa(const char* path, int task_key, int show_flag, int rescore_mode);
    // Lists the tasks, selecting the row of task_key (-1: every task row;
    // a key of no task: no row).
    void OmpleGrid(const char* path, int task_key);
    // Captions the attribute boxes after the competition's attributes;
    // selects "Preview" and "All Pilots".
    void OmpleAtributs();

    // Reads the choices into a report request's parts for the selected rows
    // top to bottom; with "Build by" checked stores the best-pilots number,
    // and stores the score choice in ScoreAllPilots. trace tells how far it
    // got (0 pilot filters, 1 team grouping, 2 task choice).
    TReportChoice ReportChoice(int top, int bottom, int& trace);

    // The selected grid rows (1 to TaskCount); false when no task row is
    // selected.
    bool SelectedTaskRows(int& top, int& bottom) const;
    // Selects the whole rows top to bottom (1 to TaskCount).
    void SelectTaskRows(int top, int bottom);

    QGroupBox* GroupBoxTasks;
    QTableWidget* StringGrid1;
    QCheckBox* CheckBoxNation;
    QComboBox* ComboBoxNation;
    QCheckBox* CheckBoxRegion;
    QComboBox* ComboBoxRegion;
    QCheckBox* CheckBoxSex;
    QComboBox* ComboBoxSex;
    QCheckBox* CheckBoxFAIClass;
    QComboBox* ComboBoxFAIClass;
    QCheckBox* CheckBoxattPk[4];
    QComboBox* ComboBoxattPk[4];
    QGroupBox* GroupBoxTeams;
    QCheckBox* CheckBoxBuild;
    QComboBox* ComboBoxBuild;
    QLineEdit* EditPilots;
    QGroupBox* GroupBoxScore;
    QRadioButton* RadioButtonAllPilots;
    QRadioButton* RadioButtonFiltered;
    QGroupBox* GroupBoxReports;
    QComboBox* ComboBoxTitle;
    QComboBox* ComboBoxComment;
    QLabel* LabelStatus;
    QComboBox* ComboBoxStatus;
    QComboBox* ComboBoxVisualitzacio;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;
    QGroupBox* GroupBoxGAP;
    QPushButton* ButtonGAP;

private slots:
    void StringGrid1Click();
    void CheckBoxNationClick();
    void CheckBoxSexClick();
    void CheckBoxFAIClassClick();
    void CheckBoxAttributeClick(int slot);
    void CheckBoxBuildClick();
    void ButtonOKClick();
    void ButtonCancelClick();

private:
    void BuildControls();
    // The check-box rule shared by every filter box: checked enables its list
    // (at its remembered index) and both score buttons; unchecked disables
    // the list and both buttons.
    void ApplyFilterBox(QCheckBox* box, QComboBox* list, int32_t remembered);
    // A filter box that was just checked takes its criterion (its caption)
    // out of a "Build by" that shows the same one, and unchecks "Build by".
    void DropSameTeamCriterion(QCheckBox* box);
    void RunReport();

    DString path_ = "";
};
