#include "ui/messagebox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <thread>

#include "api/module.h"
#include "tests/ui/ui_support.h"

namespace {

using ui_testing::WhenShown;

struct SeenBox {
    QString title;
    QString text;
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
        seen.on_gui_thread = QThread::currentThread() == qApp->thread();
        box->button(QMessageBox::Ok)->click();
    });
}

class DesktopMessages : public testing::Test {
protected:
    void SetUp() override { SetOwnerWindow(&owner_); }
    void TearDown() override { SetOwnerWindow(nullptr); }

    QWidget owner_;
    TRecordingMessageSink before_;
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
    EXPECT_TRUE(before_.Messages().empty());
}

TEST_F(DesktopMessages, AWorkerMessageShowsOnTheGuiThreadAndWaitsForOk) {
    SeenBox seen;
    AnswerNextBox(seen);
    std::atomic<bool> returned{false};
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
    SetOwnerWindow(nullptr);
    ShowMessage("Temp directory not found", "Ventalo Competition");
    ASSERT_EQ(before_.Messages().size(), 1u);
    EXPECT_STREQ(before_.Messages()[0].text.Text(), "Temp directory not found");
}

TEST_F(DesktopMessages, AnExceptionLeavingASlotBecomesABoxWithTheSadCaption) {
    SeenBox seen;
    AnswerNextBox(seen);
    bool after = false;
    RunGuarded([] { throw "Error al abrir base de datos"; });
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(seen.title, ":(");
    EXPECT_EQ(seen.text, "Error al abrir base de datos");
}

}  // namespace
