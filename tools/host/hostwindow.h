// The stand-in host's main window: opens a competition file and calls the
// module's entry points from its menus, as the flight-analysis program does.
//
// Menus are built from a table of actions (THostWindow::Actions in
// hostwindow.cpp): each names its menu, its text, the entry point it needs
// and the handler it runs. A new menu entry is one row and one handler.
// An action whose entry point the module lacks is disabled; one that needs
// an open competition is enabled once a file is open, one that needs tasks
// once the open file has some.
//
// Thread rules: GUI thread only; every call into the module runs here.
#pragma once

#include <QMainWindow>
#include <QString>
#include <vector>

#include "tools/host/modulebinding.h"

class QAction;
class QLabel;
class QTableWidget;

// One task of the open competition file.
struct THostTask {
    int key = 0;
    QString name;
    QString date;
    QString type;
    double distance = 0;
};

class THostWindow : public QMainWindow {
    Q_OBJECT

public:
    // module: bound and initialised by the caller; outlives the window.
    explicit THostWindow(TModuleBinding& module);

    // Opens a competition file: lists its tasks and remembers it for File →
    // Open. False (with a message box) when the file cannot be read.
    bool OpenCompetition(const QString& path);
    const QString& CompetitionPath() const { return competition_; }
    const std::vector<THostTask>& Tasks() const { return tasks_; }

    // File → Import competition…: the .fsdb file fsdb as the new
    // competition file target (replaced whole when it exists), behind the
    // wait window, then opened. File → Export competition…: the open
    // competition as the .fsdb file out. False (with a message box) when
    // refused, failed or cancelled; then nothing was written.
    bool ImportCompetitionFile(const QString& fsdb, const QString& target);
    bool ExportCompetitionFile(const QString& out);

    // Scores task_key of the open file and shows the statistics and results.
    void ScoreTask(int task_key);
    // The report dialog on the open file: task_key, or -1 for every task.
    void OpenReportDialog(int task_key);

    // One menu entry: needs names an entry point of the module (empty: none);
    // the entry is on once the open file has what needs_in_file asks for.
    enum class TFileNeed { kNothing, kCompetition, kTasks };
    struct THostAction {
        QString menu;
        QString text;
        QString needs;
        TFileNeed needs_in_file;
        void (THostWindow::*run)();
    };

    // The task Task → Score… and Reports → Task report… offer first: the
    // one last scored or reported, else the first.
    int LastTask() const { return last_task_; }

private:
    static const std::vector<THostAction>& Actions();
    void BuildMenus();
    void UpdateActions();
    // The competition's name, file and tasks, read again from the file (the
    // report dialog's title renames the competition).
    void ShowSummary();
    // Lists the results of task_key; returns the best score as the table
    // shows it (empty without results).
    QString ShowResults(int task_key);
    // Asks for a task of the open file; false when the user cancels.
    bool PickTask(const QString& title, int& task_key);
    bool EntryPointPresent(const QString& name) const;

    void OpenCompetitionClick();
    void ImportCompetitionClick();
    void ExportCompetitionClick();
    // Competition → New…: the module's wizard in new mode; opens the file it
    // created, and nothing when it was cancelled. Competition → Edit…: the
    // wizard in edit mode on the open file.
    void NewCompetitionClick();
    void EditCompetitionClick();
    // Competition → Pilots…, Task → Course…, Results… and Tracklogs…: the
    // editing dialogs (each writes the file only on its Save).
    void PilotsClick();
    void CourseClick();
    void ResultsClick();
    void TracklogsClick();
    void ScoreClick();
    void TaskReportClick();
    void CompetitionReportClick();
    void QuitClick();

    TModuleBinding& module_;
    QString competition_;
    std::vector<THostTask> tasks_;
    int last_task_ = 0;
    // The file the last Competition → New… handed back.
    QString last_created_;
    std::vector<std::pair<QAction*, THostAction>> actions_;
    QLabel* summary_;
    QTableWidget* task_table_;
    QLabel* statistics_;
    QTableWidget* result_table_;
    QLabel* module_status_;
};
