#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <string>

#include "api/module.h"
#include "db/democompetition.h"
#include "support/support.h"
#include "tests/ui/ui_support.h"
#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"

namespace {

using ui_testing::WhenShown;

const std::string kBuiltModule = std::string(VENTALO_BUILD_DIR) + "/libventalo.so";

int CountRows(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return count;
}

// A demo competition, and a program directory for the modules the tests
// load (they write their log there).
class HostTest : public testing::Test {
protected:
    void SetUp() override {
        ui_testing::InstallBuiltTemplate(dir_.Path());
        TDemoOptions options;
        options.pilots = 20;
        options.tasks = 3;
        WriteDemoCompetition(path_.c_str(), options);
    }

    QAction* Action(QWidget& window, const char* name) {
        auto* action = window.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    TModuleScope module_;
    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string path_ = dir_.File("Demo.mdb");
};

TEST_F(HostTest, AMissingEntryPointTurnsItsMenuEntriesOffAndIsNamed) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(VENTALO_PARTIAL_MODULE)) << module.Error();
    EXPECT_NE(module.Init_Competition, nullptr);
    EXPECT_NE(module.Imprimeix_Task, nullptr);
    EXPECT_EQ(module.Calcul_formula, nullptr);
    EXPECT_EQ(module.Missing(),
              (std::vector<std::string>{"Calcul_formula", "THTMLSystem::Calcul_formula_RACE",
                                        "Create_Competition"}));
    THostWindow window(module);
    QString status = window.findChild<QLabel*>("LabelModuleStatus")->text();
    EXPECT_TRUE(status.contains("Calcul_formula")) << status.toStdString();
    EXPECT_TRUE(status.contains("Create_Competition")) << status.toStdString();
    QAction* score = Action(window, "ActionScore");
    QAction* standings = Action(window, "ActionCompetitionreport");
    EXPECT_TRUE(Action(window, "ActionOpencompetition")->isEnabled());
    EXPECT_FALSE(score->isEnabled());
    EXPECT_FALSE(standings->isEnabled());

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
    EXPECT_EQ(std::string(*report_path), std::filesystem::absolute(path_).string());
    EXPECT_EQ(args[0], -1);
    EXPECT_EQ(args[1], 1);
    EXPECT_EQ(args[2], 1);
}

TEST_F(HostTest, ALibraryThatCannotBeLoadedIsAClearError) {
    TModuleBinding module;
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
    QWidget owner;

    QString box_text;
    QWidget* box_parent = nullptr;
    WhenShown("MessageBox", [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        box_text = box->text();
        box_parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    std::string missing = dir_.File("nowhere/host");
    EXPECT_EQ(module.Init_Competition(missing.c_str(), &owner), 1);
    EXPECT_EQ(box_text, "Temp directory not found");
    EXPECT_EQ(box_parent, &owner);

    int rows = -1;
    int selected = -1;
    QWidget* dialog_parent = nullptr;
    QString title;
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
    std::string home = dir_.Path().string() + "/";
    module.Init_Competition(home.c_str(), &window);
    ASSERT_TRUE(window.OpenCompetition(QString::fromStdString(path_)));
    window.ScoreTask(2);
    QString statistics = window.findChild<QLabel*>("LabelStatistics")->text();
    int results = CountRows(path_, "SELECT count(*) FROM tblResult WHERE tasPk = 2");
    EXPECT_TRUE(statistics.startsWith(QString("Task 2: %1 results").arg(results)))
        << statistics.toStdString();
    auto* table = window.findChild<QTableWidget*>("TableResults");
    EXPECT_EQ(table->rowCount(), results);
    EXPECT_GT(CountRows(path_, "SELECT count(*) FROM tblResult WHERE tasPk = 2 AND resScore > 0"),
              0);
    // Best score first.
    EXPECT_GE(table->item(0, 4)->text().toDouble(), table->item(results - 1, 4)->text().toDouble());
}

}  // namespace
