// Helpers for the UI tests: find windows by name and drive modal loops with
// timers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

namespace ui_testing {

// Makes program_dir a program directory with the built template, so that
// demo competitions can be written below it ($VENTALO_HOME).
inline void InstallBuiltTemplate(const std::filesystem::path& program_dir) {
    std::filesystem::create_directories(program_dir / "Data/Templates");
    std::filesystem::copy_file(std::string(VENTALO_BUILD_DIR) + "/Data/Templates/Template.mdb",
                               program_dir / "Data/Templates/Template.mdb");
}

// The visible window named name, or null.
inline QWidget* VisibleWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == name) return w;
    }
    return nullptr;
}

// Once the window named name shows (inside whatever modal loop runs then),
// calls act with it, once. When it never shows within timeout_ms the test
// fails and every visible modal window is closed, so the loop ends.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act,
                      int timeout_ms = 30000) {
    auto* timer = new QTimer();
    auto* clock = new QElapsedTimer();
    clock->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (QWidget* w = VisibleWindow(name)) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(w);
            return;
        }
        if (clock->elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "window " << name.toStdString() << " never showed";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->isModal()) w->close();
            }
        }
    });
    timer->start();
}

// The child of w named name, of type T; fails the test when missing.
template <class T>
T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs the event loop until cond holds or timeout_ms passes.
inline bool SpinUntil(const std::function<bool()>& cond, int timeout_ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > timeout_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace ui_testing
