#include "ui/esperar_proceso.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "jobs/slow_process.h"
#include "tests/ui/ui_support.h"

namespace {

using namespace std::chrono_literals;
using ui_testing::Child;
using ui_testing::WhenShown;

constexpr const char* kWindow = "Form_Esperar_Proceso";

// The runner's clock, moved forward by the tests at will.
std::atomic<std::chrono::steady_clock::duration::rep> g_clock_ahead{0};

std::chrono::steady_clock::time_point ClockAhead() {
    return std::chrono::steady_clock::now() +
           std::chrono::steady_clock::duration(g_clock_ahead.load());
}

class ScopedRunnerClock {
public:
    ScopedRunnerClock() {
        g_clock_ahead = 0;
        previous_ = SetRunnerClock(&ClockAhead);
    }
    ~ScopedRunnerClock() { SetRunnerClock(previous_); }
    void Advance(std::chrono::steady_clock::duration by) { g_clock_ahead += by.count(); }

private:
    TRunnerClock previous_;
};

bool WaitFor(const std::function<bool()>& cond) {
    auto limit = std::chrono::steady_clock::now() + 30s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The job's side; RunSlowProcess takes a plain function.
struct Scenario {
    std::function<bool(DString&, TMonitorProc*)> body;
};

bool RunScenario(void* request, DString& message, TMonitorProc* monitor) {
    return static_cast<Scenario*>(request)->body(message, monitor);
}

bool RunJob(const std::shared_ptr<Scenario>& job, DString& message) {
    TWaitWindowDisplay display;
    return RunSlowProcess(RunScenario, job.get(), message, "Printing Task", "Ventalo Competition",
                          true, display, job);
}

// What the GUI thread saw of the wait window, published for the job.
struct Watched {
    std::atomic<bool> shown{false};
    std::atomic<bool> bar_visible{false};
    std::atomic<int> position{-1};
};

// Polls the wait window while it is up and publishes what it shows.
void WatchWindow(Watched& watched, QTimer& poll) {
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&watched] {
        QWidget* w = ui_testing::VisibleWindow(kWindow);
        if (w == nullptr) return;
        watched.shown = true;
        auto* bar = w->findChild<QProgressBar*>("ProgressBarProceso");
        watched.bar_visible = bar->isVisible();
        watched.position = bar->value();
    });
    poll.start();
}

TEST(WaitWindow, HasEveryControlWithItsDesignState) {
    TForm_Esperar_Proceso form(nullptr);
    EXPECT_EQ(form.objectName(), kWindow);
    EXPECT_EQ(form.size(), QSize(405, 130));
    auto* label = Child<QLabel>(&form, "LabelDescripcion");
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->size(), QSize(393, 49));
    Child<QLabel>(&form, "LabelDescripcion2");
    auto* bar = Child<QProgressBar>(&form, "ProgressBarProceso");
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(Child<QPushButton>(&form, "BotCancelar")->text(), "Cancel");
    auto* timer = Child<QTimer>(&form, "TimerVentanaEsperar");
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(WaitWindow, AJobDoneWithinASecondShowsNoWindowAndLeavesNoWaitCursor) {
    Watched watched;
    QTimer poll;
    WatchWindow(watched, poll);
    auto job = std::make_shared<Scenario>();
    job->body = [](DString& message, TMonitorProc*) {
        message = "written";
        return true;
    };
    DString message;
    EXPECT_TRUE(RunJob(job, message));
    EXPECT_EQ(message, "written");
    QApplication::processEvents();
    EXPECT_FALSE(watched.shown.load());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitWindow, ALongJobShowsItsProgressUntilItReturns) {
    Watched watched;
    QTimer poll;
    WatchWindow(watched, poll);
    QString caption;
    QString description;
    QString status;
    bool bar_before_start = true;
    WhenShown(kWindow, [&](QWidget* w) {
        caption = w->windowTitle();
        description = w->findChild<QLabel*>("LabelDescripcion")->text();
        bar_before_start = w->findChild<QProgressBar*>("ProgressBarProceso")->isVisible();
    });
    auto job = std::make_shared<Scenario>();
    bool waits_ok = true;
    job->body = [&](DString& message, TMonitorProc* monitor) {
        waits_ok &= WaitFor([&] { return watched.shown.load(); });
        monitor->SetDescription("Processing...");
        monitor->SetDetail("Task 1");
        monitor->Start(10);
        monitor->Step(5);
        waits_ok &= WaitFor([&] { return watched.position.load() == 5000; });
        monitor->Step(5);
        waits_ok &= WaitFor([&] { return watched.position.load() == 10000; });
        message = "done";
        return true;
    };
    WhenShown(kWindow, [&](QWidget* w) {
        // Read again once the bar shows: the status text came with it.
        ui_testing::SpinUntil([&] { return watched.position.load() >= 5000; });
        status = w->findChild<QLabel*>("LabelDescripcion2")->text();
    });
    DString message;
    EXPECT_TRUE(RunJob(job, message));
    EXPECT_TRUE(waits_ok);
    EXPECT_EQ(message, "done");
    EXPECT_EQ(caption, "Ventalo Competition");
    EXPECT_EQ(description, "Printing Task");
    EXPECT_FALSE(bar_before_start);
    EXPECT_EQ(status, "Processing...  Task 1");
    EXPECT_EQ(ui_testing::VisibleWindow(kWindow), nullptr);
}

// Escape presses Cancel: the job is asked to stop, the window stays until
// the job returns, and a job that goes on to its end succeeds.
TEST(WaitWindow, EscapeAsksToCancelAndAJobThatKeepsSteppingFinishes) {
    ScopedRunnerClock clock;
    bool still_open_after_escape = false;
    bool cancel_disabled = false;
    std::atomic<bool> escaped{false};
    WhenShown(kWindow, [&](QWidget* w) {
        auto* cancel = w->findChild<QPushButton*>("BotCancelar");
        ui_testing::SpinUntil([&] { return cancel->isVisible(); });
        QTest::keyClick(w, Qt::Key_Escape);
        cancel_disabled = !cancel->isEnabled();
        still_open_after_escape = w->isVisible();
        escaped = true;
    });
    auto job = std::make_shared<Scenario>();
    bool saw_cancel = false;
    job->body = [&](DString&, TMonitorProc* monitor) {
        monitor->Start(100);
        saw_cancel = WaitFor([&] { return monitor->Cancelled(); });
        // Long past the guard on the runner's clock, but stepping.
        for (int i = 0; i < 5; ++i) {
            clock.Advance(10s);
            monitor->Step(1);
            std::this_thread::sleep_for(600ms);
        }
        return true;
    };
    DString message;
    EXPECT_TRUE(RunJob(job, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(escaped.load());
    EXPECT_TRUE(saw_cancel);
    EXPECT_TRUE(cancel_disabled);
    EXPECT_TRUE(still_open_after_escape);
}

// A job that stops stepping after Cancel is given up once the runner's clock
// passes 20 seconds without progress; until it returns, no other report runs.
TEST(WaitWindow, AJobSilentForTwentySecondsAfterCancelIsGivenUp) {
    ScopedRunnerClock clock;
    // The runner's clock runs on in real time too (the window alone opens
    // after a second), so the test stays well inside the guard before
    // crossing it.
    bool open_inside_guard = false;
    WhenShown(kWindow, [&](QWidget* w) {
        auto* cancel = w->findChild<QPushButton*>("BotCancelar");
        ui_testing::SpinUntil([&] { return cancel->isVisible(); });
        cancel->click();
        clock.Advance(15s);
        // Two ticks at least: still within the guard.
        QElapsedTimer wait;
        wait.start();
        ui_testing::SpinUntil([&] { return wait.elapsed() > 1200; });
        open_inside_guard = w->isVisible();
        clock.Advance(6s);
    });
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_shared<Scenario>();
    job->body = [release](DString& message, TMonitorProc* monitor) {
        monitor->Start(10);
        monitor->Step(1);
        WaitFor([&] { return release->load(); });
        message = "late";
        return true;
    };
    DString message;
    EXPECT_FALSE(RunJob(job, message));
    EXPECT_EQ(message, "The thread does not respond");
    EXPECT_TRUE(open_inside_guard);

    auto second = std::make_shared<Scenario>();
    bool second_ran = false;
    second->body = [&](DString&, TMonitorProc*) { return second_ran = true; };
    DString refused;
    EXPECT_FALSE(RunJob(second, refused));
    EXPECT_STREQ(refused.Text(),
                 "The previous report is still running. Try again when it has finished.");
    EXPECT_FALSE(second_ran);

    release->store(true);
    ASSERT_TRUE(WaitFor([] { return SlowJobsRunning() == 0; }));
    DString after;
    EXPECT_TRUE(RunJob(second, after));
    EXPECT_TRUE(second_ran);
}

// The frame offers no close button; a close asked for all the same (the
// window manager's keys) neither closes the window nor cancels the job.
TEST(WaitWindow, AskingTheFrameToCloseChangesNothing) {
    bool open_after_close = false;
    bool cancel_still_enabled = false;
    std::atomic<bool> asked{false};
    WhenShown(kWindow, [&](QWidget* w) {
        auto* cancel = w->findChild<QPushButton*>("BotCancelar");
        ui_testing::SpinUntil([&] { return cancel->isVisible(); });
        w->close();
        open_after_close = w->isVisible();
        cancel_still_enabled = cancel->isEnabled();
        asked = true;
    });
    auto job = std::make_shared<Scenario>();
    bool cancelled = true;
    job->body = [&](DString&, TMonitorProc* monitor) {
        monitor->Start(10);
        WaitFor([&] { return asked.load(); });
        cancelled = monitor->Cancelled();
        return true;
    };
    DString message;
    EXPECT_TRUE(RunJob(job, message));
    EXPECT_TRUE(asked.load());
    EXPECT_TRUE(open_after_close);
    EXPECT_TRUE(cancel_still_enabled);
    EXPECT_FALSE(cancelled);
}

// While the runner gives a job its first second, the GUI thread goes on
// serving (painting, the job's requests such as its messages); the windows
// that were open before take no input meanwhile, as they would behind the
// wait window.
TEST(WaitWindow, TheFirstSecondKeepsTheWindowsAnsweringButTakesNoInput) {
    QPushButton before("Before");
    before.show();
    int clicks = 0;
    QObject::connect(&before, &QPushButton::clicked, [&] { ++clicks; });
    // 1: served with no wait window up yet; 0: only once it was.
    std::atomic<int> served_before_window{-1};
    bool open_after_close = false;
    auto job = std::make_shared<Scenario>();
    job->body = [&](DString&, TMonitorProc*) {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                served_before_window = ui_testing::VisibleWindow(kWindow) == nullptr ? 1 : 0;
                QTest::mouseClick(&before, Qt::LeftButton);
                before.close();
                open_after_close = before.isVisible();
            },
            Qt::QueuedConnection);
        return WaitFor([&] { return served_before_window.load() >= 0; });
    };
    DString message;
    EXPECT_TRUE(RunJob(job, message));
    EXPECT_EQ(served_before_window.load(), 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(open_after_close);
    // The job is over: the window takes input again.
    QTest::mouseClick(&before, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
