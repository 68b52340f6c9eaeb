#include "tools/host/hostwindow.h"

#include <sqlite3.h>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/ttemps.h"
#include "db/fsdbfile.h"
#include "jobs/slow_process.h"
#include "tools/host/coursedialog.h"
#include "tools/host/dialogsupport.h"
#include "tools/host/pilotsdialog.h"
#include "tools/host/resultsdialog.h"
#include "tools/host/tracklogsdialog.h"
#include "ui/esperar_proceso.h"

namespace {

constexpr const char* kTitle = "Ventalo Host";

// Runs sql on the file read-only and calls row for every result row. False
// (with error) when the file or the query fails.
bool ReadRows(const QString& path, const char* sql, const std::function<void(sqlite3_stmt*)>& row,
              QString& error, int bind_key = 0, bool bind = false) {
    sqlite3* db = nullptr;
    QByteArray file = path.toUtf8();
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
    if (ok && bind) sqlite3_bind_int(st, 1, bind_key);
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(st)) == SQLITE_ROW) row(st);
    ok = ok && step == SQLITE_DONE;
    if (!ok) error = QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

QString Text(sqlite3_stmt* st, int column) {
    const unsigned char* text = sqlite3_column_text(st, column);
    return text == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// A day count since 1899-12-30 as an ISO date; none for a value no
// calendar holds.
QString DateText(double days) {
    if (days <= 0 || !IsCalendarDateTime(days)) return QString();
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days))).toString(Qt::ISODate);
}

QTableWidget* NewTable(const QString& name, const QStringList& headers, QWidget* parent) {
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The name column takes the room left.
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    return table;
}

// When the file was last written; none when it cannot be told.
std::optional<std::filesystem::file_time_type> ModifiedTime(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    std::error_code error;
    auto time = std::filesystem::last_write_time(path.toStdString(), error);
    if (error) return std::nullopt;
    return time;
}

// Sizes every column to its contents but the name column, which keeps
// taking the room left (sizing all of them at once would stop it).
void FitColumns(QTableWidget* table) {
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeader()->sectionResizeMode(c) != QHeaderView::Stretch) {
            table->resizeColumnToContents(c);
        }
    }
}

void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (c != 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

}  // namespace

// The menus, in order. Add an entry here to give the host a new action.
const std::vector<THostWindow::THostAction>& THostWindow::Actions() {
    using enum TFileNeed;
    static const std::vector<THostAction> actions = {
        {"&File", "&Open competition…", "", kNothing, &THostWindow::OpenCompetitionClick},
        {"&File", "&Import competition…", "", kNothing, &THostWindow::ImportCompetitionClick},
        {"&File", "&Export competition…", "", kCompetition, &THostWindow::ExportCompetitionClick},
        {"&File", "&Quit", "", kNothing, &THostWindow::QuitClick},
        {"&Competition", "&New…", "Create_Competition", kNothing,
         &THostWindow::NewCompetitionClick},
        {"&Competition", "&Edit…", "Create_Competition", kCompetition,
         &THostWindow::EditCompetitionClick},
        {"&Competition", "&Pilots…", "", kCompetition, &THostWindow::PilotsClick},
        {"&Task", "&Score…", "Calcul_formula", kCompetition, &THostWindow::ScoreClick},
        {"&Task", "&Course…", "", kTasks, &THostWindow::CourseClick},
        {"&Task", "&Results…", "", kTasks, &THostWindow::ResultsClick},
        {"&Task", "&Tracklogs…", "", kTasks, &THostWindow::TracklogsClick},
        // A report needs a task to list.
        {"&Reports", "&Task report…", "Imprimeix_Task", kTasks, &THostWindow::TaskReportClick},
        {"&Reports", "&Competition report…", "Imprimeix_Task", kTasks,
         &THostWindow::CompetitionReportClick},
    };
    return actions;
}

THostWindow::THostWindow(TModuleBinding& module) : module_(module) {
    setObjectName("HostWindow");
    setWindowTitle(kTitle);
    resize(900, 640);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* tasks = new QGroupBox("Tasks", splitter);
    auto* tasks_layout = new QVBoxLayout(tasks);
    summary_ = new QLabel("Open a competition file (File → Open competition…).", tasks);
    summary_->setObjectName("LabelCompetition");
    task_table_ = NewTable("TableTasks", {"Key", "Name", "Date", "Type", "Distance (km)"}, tasks);
    tasks_layout->addWidget(summary_);
    tasks_layout->addWidget(task_table_);
    auto* results = new QGroupBox("Scored task", splitter);
    auto* results_layout = new QVBoxLayout(results);
    statistics_ = new QLabel("Score a task (Task → Score…) to see its results.", results);
    statistics_->setObjectName("LabelStatistics");
    statistics_->setWordWrap(true);
    result_table_ =
        NewTable("TableResults", {"Pos.", "Pilot", "Status", "Distance (km)", "Score"}, results);
    results_layout->addWidget(statistics_);
    results_layout->addWidget(result_table_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);

    module_status_ = new QLabel(this);
    module_status_->setObjectName("LabelModuleStatus");
    statusBar()->addPermanentWidget(module_status_);
    QString missing;
    for (const std::string& name : module_.Missing()) {
        missing += (missing.isEmpty() ? "" : ", ") + QString::fromStdString(name);
    }
    module_status_->setText(missing.isEmpty()
                                ? QString("Module: all entry points found")
                                : "Module: missing " + missing + " (its menu entries are off)");
    BuildMenus();
}

void THostWindow::BuildMenus() {
    for (const THostAction& action : Actions()) {
        QMenu* menu = nullptr;
        for (QAction* existing : menuBar()->actions()) {
            if (existing->text() == action.menu) menu = existing->menu();
        }
        if (menu == nullptr) menu = menuBar()->addMenu(action.menu);
        QAction* entry = menu->addAction(action.text);
        entry->setObjectName("Action" + QString(action.text).remove('&').remove("…").remove(' '));
        auto run = action.run;
        connect(entry, &QAction::triggered, this, [this, run] {
            // The module reports its own errors; anything that still escapes
            // must not end the program through the event loop.
            try {
                (this->*run)();
            } catch (const std::exception& e) {
                QMessageBox::critical(this, kTitle, QString("The module failed: ") + e.what());
            } catch (...) {
                QMessageBox::critical(this, kTitle, "The module failed with an unknown error.");
            }
        });
        actions_.emplace_back(entry, action);
    }
    UpdateActions();
}

bool THostWindow::EntryPointPresent(const QString& name) const {
    for (const std::string& missing : module_.Missing()) {
        if (name == QString::fromStdString(missing)) return false;
    }
    return true;
}

void THostWindow::UpdateActions() {
    for (auto& [entry, action] : actions_) {
        bool present = action.needs.isEmpty() || EntryPointPresent(action.needs);
        bool file_has = true;
        if (action.needs_in_file == TFileNeed::kCompetition) file_has = !competition_.isEmpty();
        if (action.needs_in_file == TFileNeed::kTasks) file_has = !tasks_.empty();
        entry->setEnabled(present && file_has);
        if (!present) entry->setToolTip(action.needs + " is missing from the module");
    }
}

bool THostWindow::OpenCompetition(const QString& path) {
    QString error;
    std::vector<THostTask> tasks;
    bool ok = QFileInfo(path).isFile() &&
              ReadRows(
                  path,
                  "SELECT tasPk, tasName, tasDate, tasTaskType, tasDistance FROM tblTask "
                  "ORDER BY tasPk",
                  [&](sqlite3_stmt* st) {
                      tasks.push_back({sqlite3_column_int(st, 0), Text(st, 1),
                                       DateText(sqlite3_column_double(st, 2)), Text(st, 3),
                                       sqlite3_column_double(st, 4)});
                  },
                  error);
    if (!ok) {
        if (error.isEmpty()) error = "no such file";
        QMessageBox::warning(this, kTitle, "Cannot open the competition " + path + ": " + error);
        return false;
    }
    if (QFileInfo(path).absoluteFilePath() != competition_) last_task_ = 0;
    competition_ = QFileInfo(path).absoluteFilePath();
    tasks_ = std::move(tasks);
    setWindowTitle(QString(kTitle) + " — " + QFileInfo(path).fileName());
    ShowSummary();
    task_table_->setRowCount(static_cast<int>(tasks_.size()));
    for (size_t r = 0; r < tasks_.size(); ++r) {
        const THostTask& t = tasks_[r];
        SetRow(
            task_table_, static_cast<int>(r),
            {QString::number(t.key), t.name, t.date, t.type, QString::number(t.distance, 'f', 1)});
    }
    FitColumns(task_table_);
    result_table_->setRowCount(0);
    statistics_->setText("Score a task (Task → Score…) to see its results.");
    statusBar()->showMessage("Opened " + competition_, 5000);
    UpdateActions();
    return true;
}

void THostWindow::ShowSummary() {
    QString name;
    QString error;
    ReadRows(
        competition_, "SELECT comName FROM tblCompetition LIMIT 1",
        [&](sqlite3_stmt* st) { name = Text(st, 0); }, error);
    summary_->setText((name.isEmpty() ? QString("(no name)") : name) + " — " + competition_ +
                      " — " + QString::number(tasks_.size()) + " tasks");
}

bool THostWindow::PickTask(const QString& title, int& task_key) {
    if (tasks_.empty()) {
        QMessageBox::information(this, kTitle, "The competition has no task.");
        return false;
    }
    QStringList names;
    int offered = 0;
    for (const THostTask& t : tasks_) {
        if (t.key == last_task_) offered = static_cast<int>(names.size());
        names << QString::number(t.key) + ": " + t.name;
    }
    bool ok = false;
    QString chosen = QInputDialog::getItem(this, title, "Task:", names, offered, false, &ok);
    if (!ok) return false;
    task_key = tasks_[static_cast<size_t>(names.indexOf(chosen))].key;
    last_task_ = task_key;
    return true;
}

void THostWindow::ScoreTask(int task_key) {
    int formula = 1;
    QString error;
    ReadRows(
        competition_, "SELECT comFormulaID FROM tblCompetition LIMIT 1",
        [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) > 0) formula = sqlite3_column_int(st, 0);
        },
        error);
    QByteArray path = competition_.toUtf8();
    if (module_.Calcul_formula_RACE != nullptr) {
        // The same run as Calcul_formula, with its statistics handed back.
        TFormParams params;
        module_.Calcul_formula_RACE(path.constData(), formula, task_key, DString(""), params);
        // The best score as the table below lists it: the module's own text
        // of it is the total before rounding.
        QString best = ShowResults(task_key);
        statistics_->setText(
            QString("Task %1: %2 results, %3 flying, %4 in goal; best distance %5 km; "
                    "day quality %6; available points %7 (distance %8, speed %9, "
                    "departure %10, arrival %11); best score %12 (task totals are rounded "
                    "to whole points, halves up).")
                .arg(task_key)
                .arg(params.NumResults)
                .arg(params.NumFlying)
                .arg(params.NumGoal)
                .arg(params.BestDistance, 0, 'f', 1)
                .arg(params.DayQuality, 0, 'f', 3)
                .arg(params.AvailTotal, 0, 'f', 0)
                .arg(params.AvailDistance, 0, 'f', 0)
                .arg(params.AvailSpeed, 0, 'f', 0)
                .arg(params.AvailDeparture, 0, 'f', 0)
                .arg(params.AvailArrival, 0, 'f', 0)
                .arg(best.isEmpty() ? QString("none") : best));
    } else {
        module_.Calcul_formula(path.constData(), formula, task_key);
        statistics_->setText(QString("Task %1 scored.").arg(task_key));
        ShowResults(task_key);
    }
    last_task_ = task_key;
}

QString THostWindow::ShowResults(int task_key) {
    struct TRow {
        int position;
        QStringList cells;
    };
    std::vector<TRow> rows;
    QString error;
    ReadRows(
        competition_,
        "SELECT p.pilFirstName || ' ' || p.pilLastName, r.resStatus, r.resDistance, r.resScore "
        "FROM tblResult r LEFT JOIN tblPilot p ON p.pilPk = r.pilPk "
        "WHERE r.tasPk = ? ORDER BY r.resScore DESC, p.pilLastName",
        [&](sqlite3_stmt* st) {
            // Pilots with the same rounded score share a position.
            QString score = QString::number(sqlite3_column_double(st, 3), 'f', 0);
            int position = static_cast<int>(rows.size()) + 1;
            if (!rows.empty() && rows.back().cells[4] == score) position = rows.back().position;
            rows.push_back({position,
                            {QString::number(position), Text(st, 0), Text(st, 1),
                             QString::number(sqlite3_column_double(st, 2), 'f', 2), score}});
        },
        error, task_key, true);
    result_table_->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        SetRow(result_table_, static_cast<int>(r), rows[r].cells);
    FitColumns(result_table_);
    return rows.empty() ? QString() : rows.front().cells[4];
}

void THostWindow::OpenReportDialog(int task_key) {
    QByteArray path = competition_.toUtf8();
    module_.Imprimeix_Task(path.constData(), task_key, 1, 1);
    // A typed report title is the competition's new name.
    ShowSummary();
}

void THostWindow::OpenCompetitionClick() {
    QFileDialog dialog(this, "Open competition", QFileInfo(competition_).absolutePath(),
                       "Competition files (*.mdb)");
    dialog.setObjectName("OpenCompetitionDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The last file opened is offered again.
    if (!competition_.isEmpty()) dialog.selectFile(competition_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    OpenCompetition(dialog.selectedFiles().front());
}

void THostWindow::ImportCompetitionClick() {
    QString folder = QFileInfo(competition_).absolutePath();
    QString fsdb = QFileDialog::getOpenFileName(this, "Import competition", folder,
                                                "Competitions of the official program (*.fsdb)");
    if (fsdb.isEmpty()) return;
    QString target = QFileDialog::getSaveFileName(
        this, "Save the imported competition as",
        QFileInfo(fsdb).absolutePath() + "/" + QFileInfo(fsdb).completeBaseName() + ".mdb",
        "Competition files (*.mdb)");
    if (target.isEmpty()) return;
    ImportCompetitionFile(fsdb, target);
}

void THostWindow::ExportCompetitionClick() {
    QString out =
        QFileDialog::getSaveFileName(this, "Export competition",
                                     QFileInfo(competition_).absolutePath() + "/" +
                                         QFileInfo(competition_).completeBaseName() + ".fsdb",
                                     "Competitions of the official program (*.fsdb)");
    if (!out.isEmpty()) ExportCompetitionFile(out);
}

namespace {

// Runs an import or export behind the wait window; false (with the message
// shown) when it failed or was cancelled.
bool RunFsdbJob(QWidget* owner, const std::shared_ptr<TFsdbJob>& job, const char* what) {
    TWaitWindowDisplay display;
    DString message("");
    if (RunSlowProcess(FsdbJob, job.get(), message, what, "Ventalo Host", true, display, job))
        return true;
    ShowHostMessage(owner, message.IsEmpty() ? QString("Cancelled: nothing was written.")
                                             : QString::fromUtf8(message.Text()));
    return false;
}

}  // namespace

bool THostWindow::ImportCompetitionFile(const QString& fsdb, const QString& target) {
    auto job = std::make_shared<TFsdbJob>();
    job->import = true;
    job->source = fsdb.toStdString();
    job->target = target.toStdString();
    if (!RunFsdbJob(this, job, "Importing the competition")) return false;
    OpenCompetition(target);
    statusBar()->showMessage(QString("Imported %1 pilots and %2 tasks; score the tasks with "
                                     "Task → Score…")
                                 .arg(job->imported.pilots)
                                 .arg(job->imported.tasks),
                             10000);
    return true;
}

bool THostWindow::ExportCompetitionFile(const QString& out) {
    auto job = std::make_shared<TFsdbJob>();
    job->import = false;
    job->source = competition_.toStdString();
    job->target = out.toStdString();
    if (!RunFsdbJob(this, job, "Exporting the competition")) return false;
    statusBar()->showMessage(QString("Wrote %1: %2 pilots, %3 tasks")
                                 .arg(out)
                                 .arg(job->exported.pilots)
                                 .arg(job->exported.tasks),
                             10000);
    return true;
}

void THostWindow::ScoreClick() {
    int task_key = 0;
    if (PickTask("Score a task", task_key)) ScoreTask(task_key);
}

void THostWindow::TaskReportClick() {
    int task_key = 0;
    if (PickTask("Task report", task_key)) OpenReportDialog(task_key);
}

void THostWindow::CompetitionReportClick() { OpenReportDialog(-1); }

void THostWindow::QuitClick() { close(); }

void THostWindow::NewCompetitionClick() {
    // A cancelled wizard hands back the file an earlier Finish created (if
    // any): only a file this run wrote is opened, under a new name or
    // written again under the same one.
    std::optional<std::filesystem::file_time_type> before = ModifiedTime(last_created_);
    DString path, message;
    module_.Create_Competition(path, false, message);
    QString created = QString::fromUtf8(path.IsNull() ? "" : path.Text());
    if (created.isEmpty() || !QFileInfo(created).isFile()) return;
    bool finished = created != last_created_ || ModifiedTime(created) != before;
    last_created_ = created;
    if (finished) OpenCompetition(created);
}

void THostWindow::EditCompetitionClick() {
    QByteArray file = competition_.toUtf8();
    DString path(file.constData()), message;
    module_.Create_Competition(path, true, message);
    if (!message.IsEmpty())
        QMessageBox::information(this, kTitle, QString::fromUtf8(message.Text()));
    // The competition's name may have changed.
    OpenCompetition(competition_);
}

void THostWindow::PilotsClick() {
    TPilotsDialog dialog(competition_, this);
    QString error;
    if (!dialog.Load(error)) {
        ShowHostMessage(this, "Cannot read the pilots of " + competition_ + ": " + error);
        return;
    }
    dialog.exec();
}

void THostWindow::CourseClick() {
    int task_key = 0;
    if (!PickTask("Course of a task", task_key)) return;
    TCourseDialog dialog(competition_, task_key, this);
    QString error;
    if (!dialog.Load(error)) {
        if (!error.isEmpty())
            ShowHostMessage(
                this, "Cannot read the course of task " + QString::number(task_key) + ": " + error);
        return;
    }
    // The task list shows the new distance.
    if (dialog.exec() == QDialog::Accepted) OpenCompetition(competition_);
}

void THostWindow::ResultsClick() {
    int task_key = 0;
    if (!PickTask("Results of a task", task_key)) return;
    TResultsDialog dialog(competition_, task_key, this);
    QString error;
    if (!dialog.Load(error)) {
        ShowHostMessage(
            this, "Cannot read the results of task " + QString::number(task_key) + ": " + error);
        return;
    }
    dialog.exec();
}

void THostWindow::TracklogsClick() {
    int task_key = 0;
    if (!PickTask("Tracklogs of a task", task_key)) return;
    TTracklogsDialog dialog(competition_, task_key, this);
    QString error;
    if (!dialog.Load(error)) {
        ShowHostMessage(
            this, "Cannot check tracklogs for task " + QString::number(task_key) + ": " + error);
        return;
    }
    if (dialog.exec() == QDialog::Accepted) {
        statusBar()->showMessage(
            QString("Wrote the tracklogs' results of task %1; score it with Task → Score…")
                .arg(task_key),
            10000);
    }
}
