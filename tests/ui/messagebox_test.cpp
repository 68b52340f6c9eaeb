/*
 * Tests how the module shows its messages on the desktop. ShowMessage goes to a modal box parented
 * to the window given to SetOwnerWindow, reaches the GUI thread when called from a worker, and
 * falls back to the previously installed sink when the owner is null. RunGuarded turns an
 * exception into a box. AnswerNextBox must be called before the code that raises a box: it records
 * the box's title, text, button count, parent and thread, then presses OK. MessageParents opens
 * each of the module's own windows in turn and checks that a message raised there is parented to
 * that window.
 */
#include "ui/messagebox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "api/entrypoints.h"
#include "api/module.h"
#include "db/database.h"
#include "db/db_support.h"
#include "demo/democompetition.h"
#include "scoring/formulainterface.h"
#include "scoring/parameterdialog.h"
#include "support/support.h"
#include "tests/ui/ui_support.h"
#include "ui/browser.h"
#include "ui/filtres.h"
#include "ui/parameterframe.h"
#include "ui/styleseditor.h"
#include "ui/wizard.h"

namespace {

using ui_testing::WhenShown;

struct SeenBox {
    QString title;
    QString text;
    // The number of buttons on the box; one means the box offers only OK.
    int buttons = 0;
    QWidget* parent = nullptr;
    bool on_gui_thread = false;
};

// Reads the module's next message box and presses its OK.
void AnswerNextBox(SeenBox& seen) {
    WhenShown(kMessageBoxName, [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.parent = box->parentWidget();
        // Shows whether the box was shown from the application's main thread, even when a worker
        // asked for it.
        seen.on_gui_thread = QThread::currentThread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
}

class DesktopMessages : public testing::Test {
protected:
    // Setting an owner makes messages appear as boxes; TearDown clears it, which brings back
    // before_.
    void SetUp() override { SetOwnerWindow(&owner_); }
    void TearDown() override { SetOwnerWindow(nullptr); }

    QWidget owner_;
    TRecordingMessageSink before_;
    // Declared after before_ so the recording sink exists when it is installed, and is uninstalled
    // before it is destroyed.
    TScopedMessageSink sink_{&before_};
};

TEST_F(DesktopMessages, AMessageIsAModalBoxOwnedByTheOwnerWindow) {
    SeenBox seen;
    AnswerNextBox(seen);
    ShowMessage("You have to select a Task <b>", "Ventalo Competition");
    EXPECT_EQ(seen.title, "Ventalo Competition");
    // Shown as plain text, also when it looks like markup.
    EXPECT_EQ(seen.text, "You have to select a Task <b>");
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.parent, &owner_);
    // A message shown as a box must not also reach the recording sink.
    EXPECT_TRUE(before_.Messages().empty());
}

TEST_F(DesktopMessages, AWorkerMessageShowsOnTheGuiThreadAndWaitsForOk) {
    SeenBox seen;
    AnswerNextBox(seen);
    std::atomic<bool> returned{false};
    // ShowMessage blocks the worker until OK is pressed, and SpinUntil keeps the main event loop
    // running so that the box can be shown and answered.
    std::thread worker([&] {
        ShowMessage("No se pudo escribir en /x/Arxiu1.htm", "Ventalo Competition");
        returned = true;
    });
    ASSERT_TRUE(ui_testing::SpinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(seen.on_gui_thread);
    EXPECT_EQ(seen.text, "No se pudo escribir en /x/Arxiu1.htm");
}

TEST_F(DesktopMessages, ANullOwnerBringsBackTheSinkInstalledBefore) {
    // Clearing the owner in the middle of a test restores the recording sink, so the message is
    // recorded instead of shown.
    SetOwnerWindow(nullptr);
    ShowMessage("Temp directory not found", "Ventalo Competition");
    ASSERT_EQ(before_.Messages().size(), 1u);
    EXPECT_STREQ(before_.Messages()[0].text.Text(), "Temp directory not found");
}

TEST_F(DesktopMessages, AnExceptionLeavingASlotBecomesABoxWithTheSadCaption) {
    SeenBox seen;
    AnswerNextBox(seen);
    bool after = false;
    // A thrown C string is shown with ":(" as title, and RunGuarded returns normally, so the code
    // after it still runs.
    RunGuarded([] { throw "Error al abrir base de datos"; });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(seen.title, ":(");
    EXPECT_EQ(seen.text, "Error al abrir base de datos");
}

// A message raised in one of the module's windows shows over that window,
// not over the host's window (which would come to the front and hide the
// window the user works in).
class MessageParents : public DesktopMessages {
protected:
    // A 6-pilot, 2-task demo and a page for the preview to load, written into the temporary
    // program directory.
    MessageParents() {
        ui_testing::InstallBuiltTemplate(dir_.Path());
        TDemoOptions options;
        options.pilots = 6;
        options.tasks = 2;
        WriteDemoCompetition(competition_.c_str(), options);
        testing_support::WriteFile(dir_.File("Arxiu1.htm"), "<html><body>page</body></html>");
    }
    // Resets the module's shared state (preview, wizard, selected formula, open database) so the
    // next test starts from nothing.
    ~MessageParents() override {
        DestroyPreviewWindow();
        DestroyCompetitionWizard();
        ModuleFormulaInterface().Formula().SelectFormula(0);
        ModuleDatabase().Close();
    }

    TModuleScope module_;
    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string competition_ = dir_.File("Demo.mdb");
};

TEST_F(MessageParents, AMessageShowsOverTheWindowThatRaisedIt) {
    struct Case {
        const char* raiser;
        const char* text;
        // Opens the window, makes it raise the message and closes it; returns
        // the window.
        std::function<QWidget*()> run;
    };
    const Case cases[] = {
        {"the filter dialog", "You have to select a Task",
         [this]() -> QWidget* {
             auto* dialog = new TForm_Filtres(&owner_);
             // The queued clicks run once Executa's modal loop starts; OK with no task selected
             // raises the message, then Cancel closes the dialog.
             QTimer::singleShot(0, [dialog] {
                 dialog->StringGrid1->clearSelection();
                 dialog->ButtonOK->click();
                 dialog->ButtonCancel->click();
             });
             dialog->Executa(competition_.c_str(), 1, 1, 1);
             return dialog;
         }},
        {"the wizard", "No formula selected.",
         []() -> QWidget* {
             // Next without a formula selected raises the message; then the wizard is closed.
             QTimer::singleShot(0, [] {
                 CompetitionWizard()->findChild<QPushButton*>("ButtonNext")->click();
                 CompetitionWizard()->close();
             });
             DString path, message;
             Create_Competition(path, false, message);
             return CompetitionWizard();
         }},
        {"a parameter dialog", "Error al abrir base de datos",
         [this]() -> QWidget* {
             InstallParameterDialogs();
             DString error;
             ModuleDatabase().Open(TStringNomFitx(competition_.c_str()), error);
             TFormula& formula = ModuleFormulaInterface().Formula();
             formula.SelectFormula(1);
             int identifier = 1;
             formula.Formula()->ShowCompetitionDialog(true, ModuleDatabase(), identifier, false);
             QWidget* dialog = ui_testing::VisibleWindow("GAPFrameCompetitionParameters");
             EXPECT_NE(dialog, nullptr);
             // The file went away meanwhile: saving cannot open its tables.
             ModuleDatabase().Close();
             dialog->findChild<QPushButton*>("Button2")->click();
             dialog->hide();
             return dialog;
         }},
        {"the preview", "By default select horitzontal format for a good print.",
         [this]() -> QWidget* {
             std::string page = dir_.File("Arxiu1.htm");
             TForm_browser* preview =
                 PreviewWindow((dir_.Path().string() + "/").c_str(), page.c_str());
             // The print dialog is rejected so that no printing happens, leaving only the hint
             // message.
             ui_testing::WhenShown("PrintDialog1",
                                   [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
             QTimer::singleShot(0, [preview] {
                 preview->Print1->trigger();
                 preview->close();
             });
             preview->exec();
             return preview;
         }},
        {"the styles editor", "Select a Component please.",
         [this]() -> QWidget* {
             auto* editor = new TForm_Edit_Styles(&owner_);
             QTimer::singleShot(0, [editor] {
                 // Change with nothing selected raises the message; Cancel then closes the editor.
                 editor->Button_Change->click();
                 editor->ButtonCancel->click();
             });
             editor->exec();
             return editor;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raiser);
        SeenBox seen;
        AnswerNextBox(seen);
        QWidget* raiser = c.run();
        EXPECT_TRUE(seen.text.startsWith(c.text)) << seen.text.toStdString();
        // Each box's parent must be the window that raised it, not owner_.
        EXPECT_EQ(seen.parent, raiser);
    }
}

}  // namespace
