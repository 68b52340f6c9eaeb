#include "jobs/slow_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "base/registra.h"
#include "base/vector.h"
#include "support/support.h"

namespace {

using namespace std::chrono_literals;

// Waits (without asserting on time) until cond holds; false if it never
// does within a generous limit, so a broken runner fails instead of hanging.
bool WaitUntil(const std::function<bool()>& cond) {
    auto limit = std::chrono::steady_clock::now() + 30s;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A display that ticks quickly and records what it was told to show.
class FakeDisplay : public TProgressDisplay {
public:
    struct Seen {
        std::string status;
        bool bar;
        int position;
        bool closing;
    };

    // Called after every tick, on the display's thread.
    std::function<void(FakeDisplay&, TProgressWatch&)> on_tick;

    int shown = 0;
    int cursor_begins = 0;
    int cursor_ends = 0;
    bool cursor_on_while_shown = false;
    std::string caption;
    std::string description;
    std::vector<Seen> seen;
    // Visible to the job.
    std::atomic<int> ticks{0};
    std::atomic<bool> bar_seen{false};
    std::atomic<int> position_seen{-1};

    void BeginWaitCursor() override { ++cursor_begins; }
    void EndWaitCursor() override { ++cursor_ends; }

    void RunModal(const DString& cap, const DString& desc, TProgressWatch& watch) override {
        ++shown;
        cursor_on_while_shown = cursor_begins != cursor_ends;
        caption = cap.Text();
        description = desc.Text();
        status_ = "";
        bar_ = false;
        position_ = 0;
        closing_ = false;
        auto limit = std::chrono::steady_clock::now() + 30s;
        while (!closing_) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the runner never closed the display";
                return;
            }
            std::this_thread::sleep_for(2ms);
            watch.Tick();
            seen.push_back(Seen{status_, bar_, position_, closing_});
            if (bar_) bar_seen = true;
            position_seen = bar_ ? position_ : -1;
            ++ticks;
            if (on_tick) on_tick(*this, watch);
        }
    }
    void SetStatusText(const DString& text) override { status_ = text.Text(); }
    void ShowProgress() override { bar_ = true; }
    void SetProgress(int position) override { position_ = position; }
    void Close() override { closing_ = true; }

    // Presses cancel once, as soon as the cancel control shows.
    void CancelWhenBarShows() {
        on_tick = [pressed = false](FakeDisplay& d, TProgressWatch& w) mutable {
            if (d.bar_ && !pressed) {
                pressed = true;
                w.CancelPressed();
            }
        };
    }

private:
    std::string status_;
    bool bar_ = false;
    int position_ = 0;
    bool closing_ = false;
};

// The job's side of a test: RunSlowProcess takes a plain function, which
// finds the test's body through the request.
struct Scenario {
    std::function<bool(DString&, TMonitorProc*)> body;
};

bool RunScenario(void* request, DString& message, TMonitorProc* monitor) {
    return static_cast<Scenario*>(request)->body(message, monitor);
}

bool RunJob(Scenario& scenario, DString& message, TProgressDisplay& display, bool threaded = true) {
    return RunSlowProcess(RunScenario, &scenario, message, "Printing Task", "Ventalo Competition",
                          threaded, display);
}

// Shortens the not-responding guard for one test.
class ScopedGuard {
public:
    explicit ScopedGuard(std::chrono::milliseconds guard) : old_(NotRespondingGuard()) {
        SetNotRespondingGuard(guard);
    }
    ~ScopedGuard() { SetNotRespondingGuard(old_); }

private:
    std::chrono::milliseconds old_;
};

struct QuickCase {
    bool result;
    const char* message;
};

void PrintTo(const QuickCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.result, c.message);
}

class QuickJobTest : public testing::TestWithParam<QuickCase> {};

TEST_P(QuickJobTest, ReturnsWithoutShowingTheDisplay) {
    FakeDisplay display;
    TMonitorProc* monitor_seen = nullptr;
    Scenario job{[&](DString& message, TMonitorProc* monitor) {
        monitor_seen = monitor;
        message = GetParam().message;
        return GetParam().result;
    }};
    DString message;
    EXPECT_EQ(RunJob(job, message, display), GetParam().result);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_NE(monitor_seen, nullptr);
    EXPECT_EQ(display.shown, 0);
    EXPECT_EQ(display.cursor_begins, 1);
    EXPECT_EQ(display.cursor_ends, 1);
}

// Without a cancel request a false result keeps its message, also an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, QuickJobTest,
                         testing::Values(QuickCase{true, "written"}, QuickCase{true, ""},
                                         QuickCase{false, "No se pudo escribir en x.htm"},
                                         QuickCase{false, ""}));

// The runner's clock, moved by the jobs below. It counts its reads, so a
// job can tell that the runner has looked at the time it moved the clock to.
std::mutex g_clock_mutex;
std::chrono::steady_clock::duration g_clock_now{};
int g_clock_reads = 0;

std::chrono::steady_clock::time_point CountedClock() {
    std::lock_guard<std::mutex> lock(g_clock_mutex);
    ++g_clock_reads;
    return std::chrono::steady_clock::time_point(g_clock_now);
}

int ClockReads() {
    std::lock_guard<std::mutex> lock(g_clock_mutex);
    return g_clock_reads;
}

class ScopedCountedClock {
public:
    ScopedCountedClock() {
        std::lock_guard<std::mutex> lock(g_clock_mutex);
        g_clock_now = {};
        g_clock_reads = 0;
        previous_ = SetRunnerClock(&CountedClock);
    }
    ~ScopedCountedClock() { SetRunnerClock(previous_); }
    // Moves the clock on; returns the reads made so far.
    static int Advance(std::chrono::steady_clock::duration by) {
        std::lock_guard<std::mutex> lock(g_clock_mutex);
        g_clock_now += by;
        return g_clock_reads;
    }

private:
    TRunnerClock previous_;
};

struct FirstSecondCase {
    const char* name;
    std::chrono::milliseconds job_takes;
    bool shows_display;
};

void PrintTo(const FirstSecondCase& c, std::ostream* os) { *os << c.name; }

class FirstSecondTest : public testing::TestWithParam<FirstSecondCase> {};

// A job that returns within its first second never shows the display; the
// display comes only once a second has passed. The job "takes" its time on
// the runner's clock: it moves the clock on, then returns once the runner
// has read the clock twice more, so the runner has seen that time and
// decided on it before the job is done.
TEST_P(FirstSecondTest, ShowsTheDisplayOnlyAfterTheFirstSecond) {
    ScopedCountedClock clock;
    FakeDisplay display;
    bool job_waits_ok = true;
    Scenario job{[&](DString& message, TMonitorProc*) {
        job_waits_ok &= WaitUntil([] { return ClockReads() >= 1; });  // the runner's start
        int reads = ScopedCountedClock::Advance(GetParam().job_takes);
        job_waits_ok &= WaitUntil([&] { return ClockReads() >= reads + 2; });
        message = "done";
        return true;
    }};
    DString message;
    EXPECT_TRUE(RunJob(job, message, display));
    EXPECT_TRUE(job_waits_ok);
    EXPECT_EQ(message, "done");
    EXPECT_EQ(display.shown, GetParam().shows_display ? 1 : 0);
    EXPECT_EQ(display.cursor_ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Durations, FirstSecondTest,
                         testing::Values(FirstSecondCase{"HalfASecond", 500ms, false},
                                         FirstSecondCase{"JustUnderASecond", 999ms, false},
                                         FirstSecondCase{"OneSecond", 1000ms, true},
                                         FirstSecondCase{"ThreeSeconds", 3000ms, true}),
                         testing_support::CaseName());

TEST(SlowProcessTest, NotThreadedRunsInlineWithoutMonitorOrDisplay) {
    FakeDisplay display;
    bool had_monitor = true;
    std::thread::id ran_on;
    Scenario job{[&](DString& message, TMonitorProc* monitor) {
        had_monitor = monitor != nullptr;
        ran_on = std::this_thread::get_id();
        message = "inline";
        return false;
    }};
    DString message;
    EXPECT_FALSE(RunJob(job, message, display, false));
    EXPECT_EQ(message, "inline");
    EXPECT_FALSE(had_monitor);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(display.cursor_begins, 0);
    EXPECT_EQ(display.shown, 0);
}

TEST(SlowProcessTest, SlowJobShowsProgressUntilItReturns) {
    FakeDisplay display;
    std::atomic<bool> returned{false};
    bool job_waits_ok = true;
    Scenario job{[&](DString& message, TMonitorProc* monitor) {
        // Let the display show once before counting starts.
        job_waits_ok &= WaitUntil([&] { return display.ticks.load() >= 1; });
        monitor->SetDescription("Processing...");
        monitor->Start(10);
        job_waits_ok &= WaitUntil([&] { return display.bar_seen.load(); });
        for (int i = 1; i <= 10; ++i) {
            monitor->Step(1);
            job_waits_ok &= WaitUntil([&] { return display.position_seen.load() == i * 1000; });
        }
        message = "done";
        returned = true;
        return true;
    }};
    bool closed_after_return = false;
    display.on_tick = [&](FakeDisplay& d, TProgressWatch&) {
        if (d.seen.back().closing) closed_after_return = returned.load();
    };
    DString message;
    EXPECT_TRUE(RunJob(job, message, display));
    EXPECT_TRUE(job_waits_ok);
    EXPECT_EQ(message, "done");
    EXPECT_EQ(display.shown, 1);
    EXPECT_FALSE(display.cursor_on_while_shown);
    EXPECT_EQ(display.caption, "Ventalo Competition");
    EXPECT_EQ(display.description, "Printing Task");
    ASSERT_FALSE(display.seen.empty());
    // No bar and no status before the job starts counting.
    EXPECT_FALSE(display.seen.front().bar);
    EXPECT_EQ(display.seen.front().status, "");
    int last = 0;
    for (const FakeDisplay::Seen& s : display.seen) {
        if (!s.bar) continue;
        EXPECT_EQ(s.status, "Processing...");
        EXPECT_GE(s.position, last);
        last = s.position;
    }
    EXPECT_EQ(last, TProgressDisplay::kProgressMax);
    EXPECT_TRUE(display.seen.back().closing);
    EXPECT_TRUE(closed_after_return);
}

TEST(SlowProcessTest, CancelDuringAJobThatKeepsSteppingLetsItFinish) {
    // A guard shorter than the job's run after the cancel: steps keep it away.
    ScopedGuard guard(200ms);
    FakeDisplay display;
    display.CancelWhenBarShows();
    bool saw_cancel = false;
    int steps_after_cancel = 0;
    Scenario job{[&](DString&, TMonitorProc* monitor) {
        WaitUntil([&] { return display.ticks.load() >= 1; });
        monitor->Start(1000);
        saw_cancel = WaitUntil([&] {
            monitor->Step(1);
            return monitor->Cancelled();
        });
        for (; steps_after_cancel < 50; ++steps_after_cancel) {
            std::this_thread::sleep_for(10ms);
            monitor->Step(1);
        }
        return true;
    }};
    DString message;
    EXPECT_TRUE(RunJob(job, message, display));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(saw_cancel);
    EXPECT_EQ(steps_after_cancel, 50);
    EXPECT_EQ(display.shown, 1);
}

struct CancelCase {
    bool result;
    const char* message;
    const char* expected_message;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.result, c.message, c.expected_message);
}

class CancelledJobTest : public testing::TestWithParam<CancelCase> {};

TEST_P(CancelledJobTest, StopsOnCancel) {
    FakeDisplay display;
    display.CancelWhenBarShows();
    Scenario job{[&](DString& message, TMonitorProc* monitor) {
        monitor->Start(10);
        WaitUntil([&] { return monitor->Cancelled(); });
        message = GetParam().message;
        return GetParam().result;
    }};
    DString message;
    EXPECT_EQ(RunJob(job, message, display), GetParam().result);
    EXPECT_EQ(message, GetParam().expected_message);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelledJobTest,
                         testing::Values(CancelCase{false, "", "Operacion Cancelada"},
                                         CancelCase{false, "No se pudo escribir en x.htm",
                                                    "No se pudo escribir en x.htm"},
                                         CancelCase{true, "", ""}));

// The job's gate and the display stay with the test; the scenario goes with
// the job, which holds it through the request owner.
TEST(SlowProcessTest, GivesUpOnAJobThatStopsSteppingAfterCancel) {
    ScopedGuard guard(200ms);
    FakeDisplay display;
    display.CancelWhenBarShows();
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto job_ended = std::make_shared<std::atomic<bool>>(false);
    auto scenario = std::make_shared<Scenario>();
    scenario->body = [release, job_ended](DString& message, TMonitorProc* monitor) {
        monitor->Start(10);
        monitor->Step(1);
        WaitUntil([&] { return release->load(); });
        // Long after the runner has returned: the monitor and the message
        // still belong to the worker.
        monitor->Step(1);
        monitor->SetDescription("late");
        message = "late";
        job_ended->store(true);
        return true;
    };
    std::weak_ptr<Scenario> request = scenario;
    DString message;
    bool result = RunSlowProcess(RunScenario, scenario.get(), message, "Printing Task",
                                 "Ventalo Competition", true, display, scenario);
    scenario.reset();
    EXPECT_FALSE(result);
    EXPECT_EQ(message, "The thread does not respond");
    EXPECT_FALSE(job_ended->load());
    ASSERT_FALSE(request.expired());

    // The job goes on, then the worker frees itself and the request.
    release->store(true);
    EXPECT_TRUE(WaitUntil([&] { return request.expired(); }));
    EXPECT_TRUE(job_ended->load());
    EXPECT_EQ(message, "The thread does not respond");
}

// While a job given up still runs, no second job starts on the module's
// database, threaded or not; once it has returned, jobs run again.
TEST(SlowProcessTest, RefusesANewJobWhileAGivenUpJobStillRuns) {
    ScopedGuard guard(200ms);
    FakeDisplay display;
    display.CancelWhenBarShows();
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto stuck = std::make_shared<Scenario>();
    stuck->body = [release](DString&, TMonitorProc* monitor) {
        monitor->Start(10);
        WaitUntil([&] { return release->load(); });
        return true;
    };
    DString message;
    ASSERT_FALSE(RunSlowProcess(RunScenario, stuck.get(), message, "Printing Task",
                                "Ventalo Competition", true, display, stuck));
    ASSERT_EQ(message, "The thread does not respond");
    EXPECT_EQ(SlowJobsRunning(), 1);

    int second_runs = 0;
    Scenario second{[&](DString& text, TMonitorProc*) {
        ++second_runs;
        text = "second";
        return true;
    }};
    for (bool threaded : {true, false}) {
        FakeDisplay other;
        DString refused;
        EXPECT_FALSE(RunJob(second, refused, other, threaded));
        EXPECT_STREQ(refused.Text(),
                     "The previous report is still running. Try again when it has finished.");
        EXPECT_EQ(other.cursor_begins, 0);
    }
    EXPECT_EQ(second_runs, 0);

    release->store(true);
    ASSERT_TRUE(WaitUntil([] { return SlowJobsRunning() == 0; }));
    FakeDisplay other;
    DString after;
    EXPECT_TRUE(RunJob(second, after, other));
    EXPECT_EQ(after, "second");
    EXPECT_EQ(second_runs, 1);
}

// Without a cancel request a job may go without steps as long as it likes.
TEST(SlowProcessTest, WaitsForASilentJobThatWasNotCancelled) {
    ScopedGuard guard(1ms);
    FakeDisplay display;
    Scenario job{[&](DString& message, TMonitorProc* monitor) {
        monitor->Start(10);
        monitor->Step(1);
        WaitUntil([&] { return display.ticks.load() >= 50; });
        message = "slow but fine";
        return true;
    }};
    DString message;
    EXPECT_TRUE(RunJob(job, message, display));
    EXPECT_EQ(message, "slow but fine");
}

struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    const char* expected;  // what the user reads
    const char* logged;    // what the log keeps
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class JobExceptionTest : public testing::TestWithParam<ThrowCase> {};

TEST_P(JobExceptionTest, BecomesAFalseResultWithItsText) {
    testing_support::TempDir home;
    testing_support::ScopedEnv env("VENTALO_HOME", home.Path().string());
    FakeDisplay display;
    Scenario job{[&](DString& message, TMonitorProc*) {
        message = "half written";
        GetParam().raise();
        return true;
    }};
    DString message;
    {
        TRegistraGPS log;
        EXPECT_FALSE(RunJob(job, message, display));
    }
    EXPECT_EQ(message, GetParam().expected);
    EXPECT_EQ(std::string(GetParam().expected).find("TTareaProcesosLentos"), std::string::npos);
    std::string log = testing_support::ReadFile(home.File("ventalo.log"));
    EXPECT_NE(log.find(std::string("  ") + GetParam().logged + "\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JobExceptionTest,
    testing::Values(
        ThrowCase{"CText", [] { throw "Error al abrir base de datos"; },
                  "Error al abrir base de datos",
                  "Exception TTareaProcesosLentos::Execute Error al abrir base de datos"},
        ThrowCase{"DString", [] { throw DString("sin datos"); }, "sin datos",
                  "Exception TTareaProcesosLentos::Execute sin datos"},
        ThrowCase{"Toolkit", [] { throw Exception("Record set is read-only"); },
                  "Record set is read-only",
                  "Exception TTareaProcesosLentos::Execute Record set is read-only"},
        ThrowCase{"IndexError", [] { throw TXErrorVectoresDG(TXErrorVectoresDG::kOutOfRange); },
                  "The job stopped on an unexpected error: index error 7 (no entry at that "
                  "position)",
                  "Undefined error in TTareaProcesosLentos::Execute index error 7 (no entry at "
                  "that position)"},
        ThrowCase{"StdException", [] { throw std::runtime_error("boom"); },
                  "The job stopped on an unexpected error: boom",
                  "Undefined error in TTareaProcesosLentos::Execute boom"},
        ThrowCase{"Int", [] { throw 42; }, "The job stopped on an unexpected error",
                  "Undefined error in TTareaProcesosLentos::Execute"}),
    testing_support::CaseName());

}  // namespace
