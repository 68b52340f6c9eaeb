// Helpers for the tests of the host's editing dialogs: a demo competition
// to edit, and the messages the dialogs raise.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <memory>
#include <string>

#include "demo/democompetition.h"
#include "support/support.h"
#include "tests/ui/ui_support.h"

namespace ui_testing {

// A demo competition of 12 pilots and 2 tasks in a folder of its own.
class DemoCompetitionTest : public testing::Test {
protected:
    void SetUp() override {
        InstallBuiltTemplate(dir_.Path());
        TDemoOptions options;
        options.pilots = 12;
        options.tasks = 2;
        WriteDemoCompetition(path_.c_str(), options);
    }

    std::string Sql(const std::string& sql) const { return testing_support::Sql(path_, sql); }
    std::string Dump() const { return testing_support::Dump(path_); }
    QString Path() const { return QString::fromStdString(path_); }

    testing_support::TempDir dir_;
    // The demo is written from the template below the program directory.
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string path_ = dir_.File("Demo.mdb");
};

// The text of the next host message box, which is closed with its first
// button once read (the answer for a question is `yes`).
inline std::shared_ptr<QString> CatchHostMessage(const char* name = "HostMessage",
                                                 bool yes = false) {
    auto text = std::make_shared<QString>();
    *text = "(no message)";
    WhenShown(
        name,
        [text, yes](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            *text = box->text();
            QAbstractButton* button = box->button(QMessageBox::Ok);
            if (button == nullptr) button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            button->click();
        },
        10000);
    return text;
}

}  // namespace ui_testing
