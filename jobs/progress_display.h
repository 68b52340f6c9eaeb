// What the user sees while a slow job runs past its first second.
//
// The desktop program shows the wait window, the command-line tool a progress
// bar on stderr. Either one implements TProgressDisplay; the runner
// (jobs/slow_process.h) hands it a TProgressWatch, which holds the state of
// one wait and decides, tick by tick, what the display shows and when it
// closes.
//
// Thread rules: the display and the watch live on the runner's thread; the
// watch reads the job's monitor, which the worker writes.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/dstring.h"
#include "jobs/monitor.h"

class TProgressWatch;

// The clock the runner measures the job's first second and the watch the
// not-responding guard with: a steady clock, so that a change of the system
// time never ends a wait. Tests install their own to step through either
// without waiting for it; null restores the steady clock. Returns the clock
// installed before.
using TRunnerClock = std::chrono::steady_clock::time_point (*)();
TRunnerClock SetRunnerClock(TRunnerClock clock);
std::chrono::steady_clock::time_point RunnerNow();

class TProgressDisplay {
public:
    // The progress bar's maximum position.
    static constexpr int kProgressMax = 10000;
    // How often a display calls TProgressWatch::Tick while it is shown.
    static constexpr std::chrono::milliseconds kTickInterval{500};

    virtual ~TProgressDisplay() = default;

    // The wait cursor, shown while the runner gives the job its first second.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}

    // Shows the display with the caption, the description and an empty status
    // text, the progress bar and the cancel control hidden, and runs modally:
    // calls watch.Tick() every kTickInterval until a tick calls Close, and
    // watch.CancelPressed() when the user asks to cancel (the cancel control
    // disables itself; it does not close the display). Returns once closed.
    virtual void RunModal(const DString& caption, const DString& description,
                          TProgressWatch& watch) = 0;

    // Called by the watch from inside RunModal.
    virtual void SetStatusText(const DString& text) = 0;
    // Shows the progress bar and the cancel control.
    virtual void ShowProgress() = 0;
    // 0 to kProgressMax.
    virtual void SetProgress(int position) = 0;
    // Ends RunModal after the current tick.
    virtual void Close() = 0;
};

// The state of one wait on a job's monitor: the last step seen, the time of
// the last progress and whether the job has stopped responding.
class TProgressWatch {
public:
    // not_responding_after: how long a job asked to cancel may go without a
    // step before the wait gives up on it.
    TProgressWatch(TMonitorProc& monitor, TProgressDisplay& display,
                   std::chrono::milliseconds not_responding_after);

    // One timer tick:
    //  1. the job has returned: close the display (after this tick);
    //  2. a status text is set: show it;
    //  3. the job has not called Start: stop here;
    //  4. show the bar and cancel, at Percent() of kProgressMax;
    //  5. a new step since the last tick: remember it and the time;
    //  6. otherwise, when cancel was asked and no step came for longer than
    //     the guard: the job does not respond; close the display.
    void Tick();
    // The user's cancel: asks the monitor (and its children) to cancel.
    void CancelPressed();

    bool NotResponding() const { return not_responding_; }

private:
    TMonitorProc& monitor_;
    TProgressDisplay& display_;
    std::chrono::milliseconds not_responding_after_;
    int32_t last_step_seen_ = -1;
    // On the runner's clock.
    std::chrono::steady_clock::time_point last_progress_;
    bool not_responding_ = false;
};
