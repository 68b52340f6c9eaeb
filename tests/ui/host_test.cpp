/*
 * Tests of the host window driving modules loaded at run time. HostTest installs the built
 * template into a temporary program directory that VENTALO_HOME points at, and writes a 20-pilot,
 * 3-task demo competition there. Each test loads either the partial module or the built
 * libventalo.so through TModuleBinding. It then checks which menu actions the window enables,
 * which dialogs and message boxes the module raises and who owns them, and what scoring, import
 * and export leave in the files. HostWindowTest adds a window whose module is initialised with
 * that window as owner before the demo is opened, the order an organiser follows.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "api/module.h"
#include "demo/democompetition.h"
#include "support/support.h"
#include "tests/ui/hostdialog_support.h"
#include "tests/ui/preview_support.h"
#include "tests/ui/ui_support.h"
#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"

namespace {

using ui_testing::WhenShown;

// The path is fixed at compile time from VENTALO_BUILD_DIR, and every test that uses it asserts
// that Load succeeded before calling an entry point.
const std::string kBuiltModule = std::string(VENTALO_BUILD_DIR) + "/libventalo.so";

// Runs a query whose first row's first column is an integer and returns that value, so
// expectations come from the file rather than from the window.
int CountRows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    // Stays -1 when the statement does not prepare or yields no row, so a broken query shows up as
    // a mismatch rather than as a count of zero.
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int(st, 0);
    // Finalize and close run whichever way the query went, so the file is not left open while the
    // host reads it.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
}

// A demo competition, and a program directory for the modules the tests
// load (they write their log there).
class HostTest : public testing::Test {
protected:
    // The template must be in place first, because the demo competition is written from the
    // template below the program directory.
    void SetUp() override {
        ui_testing::InstallBuiltTemplate(dir_.Path());
        TDemoOptions options;
        options.pilots = 20;
        options.tasks = 3;
        WriteDemoCompetition(path_.c_str(), options);
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void; a missing action is reported under its object name.
    QAction* Action(QWidget& window, const char* name) {
        auto* action = window.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    TModuleScope module_;
    testing_support::TempDir dir_;
    // Declared after dir_ so that dir_ is constructed by the time its path is read here; path_
    // below depends on the same declaration order.
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string path_ = dir_.File("Demo.mdb");
};

// The partial module lacks three entry points: the window must name them and turn off the actions
// that need them, while the actions that still have their entry points keep working.
TEST_F(HostTest, AMissingEntryPointTurnsItsMenuEntriesOffAndIsNamed) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(VENTALO_PARTIAL_MODULE)) << module.Error();
    EXPECT_NE(module.Init_Competition, nullptr);
    EXPECT_NE(module.Imprimeix_Task, nullptr);
    EXPECT_EQ(module.Calcul_formula, nullptr);
    // Missing() returns the absent names in this order, and the test expects exactly these three.
    EXPECT_EQ(module.Missing(),
              (std::vector<std::string>{"Calcul_formula", "THTMLSystem::Calcul_formula_RACE",
                                        "Create_Competition"}));
    THostWindow window(module);
    QString status = window.findChild<QLabel*>("LabelModuleStatus")->text();
    EXPECT_TRUE(status.contains("Calcul_formula")) << status.toStdString();
    EXPECT_TRUE(status.contains("Create_Competition")) << status.toStdString();
    // ActionScore needs Calcul_formula, so it stays off even after a competition is open (checked
    // again below).
    QAction* score = Action(window, "ActionScore");
    QAction* standings = Action(window, "ActionCompetitionreport");
    EXPECT_TRUE(Action(window, "ActionOpencompetition")->isEnabled());
    EXPECT_FALSE(score->isEnabled());
    EXPECT_FALSE(standings->isEnabled());

    // Opening a competition with tasks turns the competition report on, but the score action stays
    // off.
    ASSERT_TRUE(window.OpenCompetition(QString::fromStdString(path_)));
    EXPECT_EQ(window.findChild<QTableWidget*>("TableTasks")->rowCount(), 3);
    EXPECT_FALSE(score->isEnabled());
    EXPECT_TRUE(standings->isEnabled());
    standings->trigger();
    // What the stand-in module recorded (it is loaded already).
    void* loaded = dlopen(VENTALO_PARTIAL_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    auto* calls = static_cast<int*>(dlsym(loaded, "partial_report_calls"));
    auto* args = static_cast<int*>(dlsym(loaded, "partial_report_args"));
    auto** report_path = static_cast<const char**>(dlsym(loaded, "partial_report_path"));
    dlclose(loaded);
    ASSERT_TRUE(calls && args && report_path);
    EXPECT_EQ(*calls, 1);
    // The host hands the module the absolute path of the competition, not the path it was given.
    EXPECT_EQ(std::string(*report_path), std::filesystem::absolute(path_).string());
    // These are the same three integers the built-module test below passes directly to
    // Imprimeix_Task.
    EXPECT_EQ(args[0], -1);
    EXPECT_EQ(args[1], 1);
    EXPECT_EQ(args[2], 1);
}

TEST_F(HostTest, ALibraryThatCannotBeLoadedIsAClearError) {
    TModuleBinding module;
    // Nothing has been written at this path in the temporary directory, so Load must fail, and its
    // error must name the file.
    EXPECT_FALSE(module.Load(dir_.File("libventalo.so")));
    EXPECT_NE(module.Error().find("libventalo.so"), std::string::npos) << module.Error();
}

// As the host does: the built module loaded at run time, its messages in
// boxes owned by the host's window, and its report dialog opened through
// Imprimeix_Task.
TEST_F(HostTest, TheBuiltModuleOpensTheFilterDialogThroughImprimeixTask) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(kBuiltModule)) << module.Error();
    ASSERT_NE(module.Init_Competition, nullptr);
    ASSERT_NE(module.Imprimeix_Task, nullptr);
    // A bare widget acts as the host's window, so the test can check that the module parents its
    // windows to whatever owner it was given.
    QWidget owner;

    QString box_text;
    QWidget* box_parent = nullptr;
    // Registered before the call, because the box is modal and Init_Competition would not return
    // until it is closed.
    WhenShown("MessageBox", [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box_text = box->text();
        box_parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    // A directory that does not exist: Init_Competition returns 1 and reports it in a box owned by
    // the given window.
    std::string missing = dir_.File("nowhere/host");
    EXPECT_EQ(module.Init_Competition(missing.c_str(), &owner), 1);
    EXPECT_EQ(box_text, "Temp directory not found");
    EXPECT_EQ(box_parent, &owner);

    int rows = -1;
    int selected = -1;
    QWidget* dialog_parent = nullptr;
    QString title;
    // The dialog is read and then cancelled, so nothing is printed; the demo's 3 tasks must all be
    // listed and all selected.
    WhenShown("Form_Filtres", [&](QWidget* w) {
        title = w->windowTitle();
        dialog_parent = w->parentWidget();
        auto* grid = w->findChild<QTableWidget*>("StringGrid1");
        rows = grid->rowCount();
        selected = static_cast<int>(grid->selectionModel()->selectedRows().size());
        w->findChild<QPushButton*>("ButtonCancel")->click();
    });
    module.Imprimeix_Task(path_.c_str(), -1, 1, 1);
    EXPECT_EQ(title, "Ventalo Printting");
    EXPECT_EQ(dialog_parent, &owner);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(selected, 3);
}

TEST_F(HostTest, ScoringATaskShowsItsStatisticsAndResults) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(kBuiltModule)) << module.Error();
    THostWindow window(module);
    // The program directory is passed with a trailing slash, as the host fixtures below also do.
    std::string home = dir_.Path().string() + "/";
    module.Init_Competition(home.c_str(), &window);
    ASSERT_TRUE(window.OpenCompetition(QString::fromStdString(path_)));
    window.ScoreTask(2);
    QString statistics = window.findChild<QLabel*>("LabelStatistics")->text();
    // The expected count is read from the database, so the test does not depend on how many pilots
    // the demo gives task 2.
    int results = CountRows(path_, "SELECT count(*) FROM tblResult WHERE tasPk = 2");
    EXPECT_TRUE(statistics.startsWith(QString("Task 2: %1 results").arg(results)))
        << statistics.toStdString();
    auto* table = window.findChild<QTableWidget*>("TableResults");
    EXPECT_EQ(table->rowCount(), results);
    // At least one positive score shows that scoring really ran, rather than only listing the
    // pilots.
    EXPECT_GT(CountRows(path_, "SELECT count(*) FROM tblResult WHERE tasPk = 2 AND resScore > 0"),
              0);
    // Best score first.
    EXPECT_GE(table->item(0, 4)->text().toDouble(), table->item(results - 1, 4)->text().toDouble());
}

// The stand-in host with the built module, as an organiser starts it.
class HostWindowTest : public HostTest {
protected:
    // Order matters: the demo must exist before it is opened, and Init_Competition must receive
    // the window as owner before OpenCompetition. A failed ASSERT here stops the test before its
    // body runs.
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_TRUE(module_binding_.Load(kBuiltModule)) << module_binding_.Error();
        window_ = std::make_unique<THostWindow>(module_binding_);
        home_dir_ = dir_.Path().string() + "/";
        module_binding_.Init_Competition(home_dir_.c_str(), window_.get());
        ASSERT_TRUE(window_->OpenCompetition(QString::fromStdString(path_)));
    }
    // Destroys the window before the fixture's members, while the module is still loaded and the
    // competition file still exists.
    void TearDown() override { window_.reset(); }

    TModuleBinding module_binding_;
    std::unique_ptr<THostWindow> window_;
    std::string home_dir_;
};

TEST_F(HostWindowTest, ReportsAreOffForACompetitionWithoutTasks) {
    std::string empty = dir_.File("Empty.mdb");
    // The template holds no tasks, so it opens as a competition without tasks.
    std::filesystem::copy_file(dir_.File("Data/Templates/Template.mdb"), empty);
    const char* reports[] = {"ActionTaskreport", "ActionCompetitionreport"};
    ASSERT_TRUE(window_->OpenCompetition(QString::fromStdString(empty)));
    // Reports need tasks; scoring stays available.
    for (const char* name : reports) EXPECT_FALSE(Action(*window_, name)->isEnabled()) << name;
    EXPECT_TRUE(Action(*window_, "ActionScore")->isEnabled());
    // Reopening the demo must turn the reports back on, so the actions follow whichever
    // competition is open, not just the first one.
    ASSERT_TRUE(window_->OpenCompetition(QString::fromStdString(path_)));
    for (const char* name : reports) EXPECT_TRUE(Action(*window_, name)->isEnabled()) << name;
}

// The report dialog can rename the competition (its title is the
// competition's name): the host shows the name the file holds afterwards.
TEST_F(HostWindowTest, TheCompetitionsNameFollowsARenameInTheReportDialog) {
    // The rename is done in the file while the dialog is open, as the dialog would do it; after
    // Cancel the host must reread the name.
    WhenShown("Form_Filtres", [this](QWidget* w) {
        testing_support::Sql(path_, "update tblCompetition set comName = 'Renamed Open'");
        w->findChild<QPushButton*>("ButtonCancel")->click();
    });
    Action(*window_, "ActionCompetitionreport")->trigger();
    QString label = window_->findChild<QLabel*>("LabelCompetition")->text();
    EXPECT_TRUE(label.startsWith("Renamed Open")) << label.toStdString();
}

TEST_F(HostWindowTest, ScoreOffersTheTaskLastUsed) {
    // Scoring task 2 makes it the task the next Score offers.
    window_->ScoreTask(2);
    QString offered;
    preview_testing::OnNextModal(nullptr, [&](QWidget* modal) {
        auto* ask = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(ask, nullptr);
        offered = ask->textValue();
        // Rejected, so no second scoring runs; only the offered text is checked.
        ask->reject();
    });
    Action(*window_, "ActionScore")->trigger();
    EXPECT_TRUE(offered.startsWith("2: ")) << offered.toStdString();
}

// After scoring, the pilots' column still takes the width left, and the
// best score the statistics name is the one at the top of the table.
TEST_F(HostWindowTest, TheResultsFillTheWidthAndTheirBestScoreIsTheLabels) {
    // The window is sized and shown so that the results table has a real viewport to fill.
    window_->resize(900, 640);
    window_->show();
    for (const THostTask& task : window_->Tasks()) {
        SCOPED_TRACE(task.key);
        window_->ScoreTask(task.key);
        // Lets the layout settle before the column widths are measured.
        QApplication::processEvents();
        auto* table = window_->findChild<QTableWidget*>("TableResults");
        int widths = 0;
        for (int c = 0; c < table->columnCount(); ++c) widths += table->columnWidth(c);
        // The column widths must add up exactly to the viewport width, none left over or
        // overflowing.
        EXPECT_EQ(widths, table->viewport()->width());
        QString statistics = window_->findChild<QLabel*>("LabelStatistics")->text();
        QRegularExpressionMatch best =
            QRegularExpression("best score (\\S+) \\(").match(statistics);
        ASSERT_TRUE(best.hasMatch()) << statistics.toStdString();
        EXPECT_EQ(best.captured(1), table->item(0, 4)->text());
    }
    window_->hide();
}

// File → Import competition… and Export competition…: the official
// program's file in as a new competition, opened; the open one out; a
// refused file says why and writes nothing.
TEST_F(HostWindowTest, ACompetitionOfTheOfficialProgramComesInAndGoesOut) {
    // An exchange file kept in the source tree, holding one task and 11 pilots.
    const QString fsdb =
        VENTALO_SOURCE_DIR "/tests/interchange/data/spring-meeting-2020-task1.fsdb";
    const QString target = QString::fromStdString(dir_.File("Spring.mdb"));
    EXPECT_TRUE(Action(*window_, "ActionImportcompetition")->isEnabled());
    // The import creates the target file and opens it as the current competition.
    ASSERT_TRUE(window_->ImportCompetitionFile(fsdb, target));
    EXPECT_EQ(window_->CompetitionPath(), target);
    ASSERT_EQ(window_->Tasks().size(), 1u);
    EXPECT_EQ(CountRows(target.toStdString(), "select count(*) from tblPilot"), 11);

    const std::string out = dir_.File("Spring-out.fsdb");
    ASSERT_TRUE(window_->ExportCompetitionFile(QString::fromStdString(out)));
    EXPECT_NE(testing_support::ReadFile(out).find("name=\"Spring Meeting 2020 (Class 5)\""),
              std::string::npos);

    // An attribute value that cannot be read, so the import must refuse the file.
    testing_support::WriteFile(dir_.File("bad.fsdb"), "<Fs><FsCompetition utc_offset=\"x\"/></Fs>");
    // Read byte for byte before the refused import, to show that the target is left untouched.
    const std::string before = testing_support::ReadFile(target.toStdString());
    // Registered before the import, because the message box is modal.
    auto message = ui_testing::CatchHostMessage();
    EXPECT_FALSE(
        window_->ImportCompetitionFile(QString::fromStdString(dir_.File("bad.fsdb")), target));
    EXPECT_TRUE(message->contains("bad.fsdb, line 1: <FsCompetition> attribute utc_offset"))
        << message->toStdString();
    EXPECT_EQ(testing_support::ReadFile(target.toStdString()), before);
}

}  // namespace
