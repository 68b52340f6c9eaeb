// Helpers of the preview and styles editor tests: waiting for pages and
// driving modal windows from single-shot timers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <string>

#include "support/support.h"

namespace preview_testing {

// A page's first load starts the web engine; on a busy machine that can take
// a while.
constexpr int kPageTimeoutMs = 60000;

using testing_support::CommandOutput;

// Runs the event loop until ready() holds or timeout_ms pass; returns ready().
inline bool WaitUntil(const std::function<bool()>& ready, int timeout_ms = 20000) {
    // ready() is asked once per round: a page that reloads meanwhile could
    // answer differently a second time.
    QElapsedTimer timer;
    timer.start();
    bool done = ready();
    while (!done && timer.elapsed() < timeout_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        done = ready();
    }
    return done;
}

// Calls act with the next modal window other than `current` once it shows,
// from a timer, so that the caller can then block in that window's exec().
inline void OnNextModal(QWidget* current, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, current, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == current) return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start(20);
}

// Loads nothing: waits for the view's next loadFinished; true when it came
// with success.
class LoadWaiter {
public:
    explicit LoadWaiter(QWebEngineView* view) : spy_(view, &QWebEngineView::loadFinished) {}
    bool Wait(int timeout_ms = kPageTimeoutMs) {
        if (spy_.isEmpty() && !spy_.wait(timeout_ms)) return false;
        return spy_.takeFirst().at(0).toBool();
    }

private:
    QSignalSpy spy_;
};

// Runs a script in the view's page and returns its result as text.
inline QString RunScript(QWebEngineView* view, const QString& script) {
    QString result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    WaitUntil([&] { return done; });
    return result;
}

}  // namespace preview_testing
