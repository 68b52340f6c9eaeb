// Helpers of the wizard and parameter dialog tests: a program directory with
// the template, and controls found and worked by name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "api/module.h"
#include "base/message.h"
#include "db/db_support.h"
#include "support/support.h"

namespace ui_testing {

// A program directory holding Data/Templates/Template.mdb (VENTALO_HOME),
// the loaded module and a recording message sink.
class ProgramHome {
public:
    ProgramHome() : env_("VENTALO_HOME", dir_.Path().string()) {
        std::filesystem::create_directories(dir_.Path() / "Data" / "Templates");
        std::filesystem::copy_file(db_testing::BuiltTemplate(), TemplatePath());
    }
    std::string TemplatePath() const {
        return (dir_.Path() / "Data/Templates/Template.mdb").string();
    }
    std::string DataFile(const std::string& name) const {
        return (dir_.Path() / "Data" / name).string();
    }
    const testing_support::TempDir& Dir() const { return dir_; }
    TRecordingMessageSink& Messages() { return sink_; }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_;
    TModuleScope module_;
    TRecordingMessageSink sink_;
    TScopedMessageSink scoped_sink_{&sink_};
};

// The child of window named name, failing the test when there is none.
template <class T>
T* Find(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(name);
    if (found == nullptr) ADD_FAILURE() << "no control named " << name;
    return found;
}

inline void Click(QWidget* window, const char* button) {
    if (auto* b = Find<QAbstractButton>(window, button)) b->click();
}

inline void Type(QWidget* window, const char* edit, const QString& text) {
    if (auto* e = Find<QLineEdit>(window, edit)) e->setText(text);
}

// Picks the entry with text in the box as a user does.
inline void Choose(QWidget* window, const char* box, const QString& text) {
    auto* b = Find<QComboBox>(window, box);
    if (b == nullptr) return;
    int index = b->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    b->setCurrentIndex(index);
    emit b->activated(index);
}

// The top-level window named name, or null.
inline QWidget* TopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name) return w;
    }
    return nullptr;
}

}  // namespace ui_testing
