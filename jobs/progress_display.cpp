/*
 * Holds the replaceable runner clock and the per-tick logic of TProgressWatch. The watch reads a
 * job's monitor and drives a TProgressDisplay: status text, bar position, and closing. It closes
 * the display when the job finishes, or when a cancelled job stops stepping for longer than the
 * guard.
 */
#include "jobs/progress_display.h"

#include <algorithm>
#include <atomic>

namespace {

// Null selects std::chrono::steady_clock.
std::atomic<TRunnerClock> g_runner_clock{nullptr};

}  // namespace

TRunnerClock SetRunnerClock(TRunnerClock clock) { return g_runner_clock.exchange(clock); }

std::chrono::steady_clock::time_point RunnerNow() {
    TRunnerClock clock = g_runner_clock.load();
    return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

TProgressWatch::TProgressWatch(TMonitorProc& monitor, TProgressDisplay& display,
                               std::chrono::milliseconds not_responding_after)
    : monitor_(monitor),
      display_(display),
      not_responding_after_(not_responding_after),
      last_progress_(RunnerNow()) {}

void TProgressWatch::Tick() {
    // Close only ends RunModal after this tick, so the rest of the tick still runs.
    if (monitor_.Finished()) display_.Close();
    DString status = monitor_.StatusText();
    if (!status.IsEmpty()) display_.SetStatusText(status);
    int32_t current = monitor_.Current();
    if (current < 0) return;
    display_.ShowProgress();
    // Clamped: a job that steps past its total must not push a bar (which
    // ignores values out of its range) back to an old position.
    int position = static_cast<int>(monitor_.Percent() * TProgressDisplay::kProgressMax * 0.01);
    display_.SetProgress(std::clamp(position, 0, TProgressDisplay::kProgressMax));
    auto now = RunnerNow();
    // Progress is judged by the step count alone, not by Percent or the texts.
    if (current > last_step_seen_) {
        last_progress_ = now;
        last_step_seen_ = current;
    } else if (now - last_progress_ > not_responding_after_ && monitor_.Cancelled()) {
        not_responding_ = true;
        display_.Close();
    }
}

void TProgressWatch::CancelPressed() { monitor_.RequestCancel(); }
