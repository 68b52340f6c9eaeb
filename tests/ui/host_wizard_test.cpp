// The stand-in host's Competition menu: New… and Edit… through the built
// module's wizard.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "db/db_support.h"
#include "support/support.h"
#include "tests/ui/ui_support.h"
#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"

namespace {

using ui_testing::Child;
using ui_testing::WhenShown;

// Does nothing when the named button is absent, so a script keeps going and any missing step shows
// up in the checks after it.
void Click(QWidget* w, const char* name) {
    if (auto* button = Child<QPushButton>(w, name)) button->click();
}

// Like Click: fills the named line edit only if it exists.
void Type(QWidget* w, const char* name, const QString& text) {
    if (auto* edit = Child<QLineEdit>(w, name)) edit->setText(text);
}

class HostWizardTest : public testing::Test {
protected:
    // The wizard creates competitions from Data/Templates/Template.mdb below the program
    // directory, so the built template is copied there before each test.
    HostWizardTest() {
        std::filesystem::create_directories(dir_.Path() / "Data/Templates");
        std::filesystem::copy_file(db_testing::BuiltTemplate(),
                                   dir_.Path() / "Data/Templates/Template.mdb");
    }

    testing_support::TempDir dir_;
    // Points the module at the temporary directory as its program directory.
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
};

TEST_F(HostWizardTest, NewCreatesAndOpensACompetitionAndEditChangesIt) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(std::string(VENTALO_BUILD_DIR) + "/libventalo.so")) << module.Error();
    ASSERT_NE(module.Create_Competition, nullptr);
    THostWindow window(module);
    // Init_Competition receives the program directory with a trailing slash, and the window as the
    // owner of the module's windows.
    module.Init_Competition((dir_.Path().string() + "/").c_str(), &window);
    auto* new_action = window.findChild<QAction*>("ActionNew");
    auto* edit_action = window.findChild<QAction*>("ActionEdit");
    ASSERT_TRUE(new_action && edit_action);
    EXPECT_TRUE(new_action->isEnabled());
    // Edit needs an open competition, so only New is on at the start.
    EXPECT_FALSE(edit_action->isEnabled());

    // The wizard is modal, so the whole script runs from the handler, and trigger() below returns
    // only after Finish.
    WhenShown("Form_Create_Competition", [](QWidget* w) {
        Type(w, "EditName", "Host Cup");
        auto* formula = Child<QComboBox>(w, "ComboBoxformula");
        // setCurrentIndex does not emit activated (Qt emits it only for user choices), so the
        // signal is emitted by hand for the wizard to react to the formula.
        formula->setCurrentIndex(formula->findText("GAP"));
        emit formula->activated(formula->currentIndex());
        Click(w, "ButtonNext");
        // The GAP parameters window may appear after Next; the script clicks its Button1 to get
        // past it.
        if (QWidget* parameters = ui_testing::VisibleWindow("GAPFrameCompetitionParameters")) {
            Click(parameters, "Button1");
        }
        Type(w, "EditFileNameCatalog", "catalog.mdb");
        // Four more Next clicks reach the page that holds EditFileName.
        for (int i = 0; i < 4; ++i) Click(w, "ButtonNext");
        Type(w, "EditFileName", "HostCup");
        Click(w, "ButtonFinish");
    });
    new_action->trigger();
    // The wizard writes the file under Data in the program directory, adding the .mdb extension to
    // the name typed.
    std::string created = (dir_.Path() / "Data/HostCup.mdb").string();
    EXPECT_EQ(window.CompetitionPath().toStdString(), created);
    // GAP is stored as formula 1.
    EXPECT_EQ(db_testing::Sql(created, "select comName || ',' || comFormulaID from tblCompetition"),
              "Host Cup,1");
    EXPECT_TRUE(edit_action->isEnabled());

    WhenShown("Form_Create_Competition", [](QWidget* w) {
        // Edit opens the wizard filled from the open competition.
        EXPECT_EQ(Child<QLineEdit>(w, "EditName")->text(), "Host Cup");
        Type(w, "EditName", "Host Cup 2");
        // Jumps straight to the page with the file name instead of clicking through.
        Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(5);
        Type(w, "EditFileName", "HostCup");
        Click(w, "ButtonFinish");
    });
    edit_action->trigger();
    EXPECT_EQ(db_testing::Sql(created, "select comName from tblCompetition"), "Host Cup 2");
    // The host rereads the name after Edit, so the label shows the new one.
    EXPECT_TRUE(window.findChild<QLabel*>("LabelCompetition")->text().startsWith("Host Cup 2"));
}

// The host opens what the wizard finished, and nothing when it was
// cancelled (the wizard then hands back the file an earlier Finish made).
TEST_F(HostWizardTest, NewOpensOnlyAFinishedCompetition) {
    TModuleBinding module;
    ASSERT_TRUE(module.Load(std::string(VENTALO_BUILD_DIR) + "/libventalo.so")) << module.Error();
    THostWindow window(module);
    module.Init_Competition((dir_.Path().string() + "/").c_str(), &window);
    auto* new_action = window.findChild<QAction*>("ActionNew");
    // Returns a script that finishes the wizard with the given name as both competition name and
    // file name; the name pointer must outlive the script, which string literals do.
    auto finish_as = [](const char* file) {
        return [file](QWidget* w) {
            Type(w, "EditName", file);
            auto* formula = Child<QComboBox>(w, "ComboBoxformula");
            formula->setCurrentIndex(formula->findText("GAP"));
            emit formula->activated(formula->currentIndex());
            Type(w, "EditFileNameCatalog", "catalog.mdb");
            for (int i = 0; i < 5; ++i) Click(w, "ButtonNext");
            if (QWidget* parameters = ui_testing::VisibleWindow("GAPFrameCompetitionParameters")) {
                // Here the parameters window is hidden rather than answered.
                parameters->hide();
            }
            Type(w, "EditFileName", file);
            Click(w, "ButtonFinish");
        };
    };
    auto cancel = [](QWidget* w) { Click(w, "ButtonCancel"); };

    WhenShown("Form_Create_Competition", finish_as("First"));
    new_action->trigger();
    std::string first = (dir_.Path() / "Data/First.mdb").string();
    ASSERT_EQ(window.CompetitionPath().toStdString(), first);

    // A copy outside Data, so that the open path differs from the one the first Finish produced.
    std::string other = (dir_.Path() / "Other.mdb").string();
    std::filesystem::copy_file(first, other);
    ASSERT_TRUE(window.OpenCompetition(QString::fromStdString(other)));
    WhenShown("Form_Create_Competition", cancel);
    // After a cancelled wizard the previous competition stays open, even though the wizard still
    // hands back First.
    new_action->trigger();
    EXPECT_EQ(window.CompetitionPath().toStdString(), other);

    // A new Finish replaces the open competition with the file it just created.
    WhenShown("Form_Create_Competition", finish_as("Second"));
    new_action->trigger();
    EXPECT_EQ(window.CompetitionPath().toStdString(), (dir_.Path() / "Data/Second.mdb").string());
}

}  // namespace
