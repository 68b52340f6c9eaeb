// TMonitorProc: the progress of one slow job.
//
// The job (on the worker thread) calls Start, Step and sets the two status
// texts; the runner's display (on the main thread) reads them every tick and
// may ask the job to cancel. A job polls Cancelled() and may stop early.
//
// Thread rules: every operation may be called from any thread. The counters
// and flags are atomics written by one side each; the two texts are handed
// over whole under a lock, so a reader never sees a text half replaced.
// The child monitor is not owned and must outlive its use as a child.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/dstring.h"

class TMonitorProc {
public:
    TMonitorProc() = default;
    TMonitorProc(const TMonitorProc&) = delete;
    TMonitorProc& operator=(const TMonitorProc&) = delete;
    virtual ~TMonitorProc() = default;

    // total = n, current = 0; clears a cancel request.
    void Start(int32_t n);
    // current += n.
    void Step(int32_t n = 1);

    // Steps done; -1 until the job calls Start.
    int32_t Current() const { return current_.load(); }
    int32_t Total() const { return total_.load(); }

    // Progress in percent, counting the child monitor's share: a child of
    // weight w at p % stands for w * p / 100 steps of this monitor.
    virtual double Percent() const;

    // Asks this monitor and every child down the chain to cancel.
    void RequestCancel();
    bool Cancelled() const { return cancel_.load(); }

    // The job has returned; set by the worker.
    bool Finished() const { return finished_.load(); }
    void SetFinished() { finished_.store(true); }

    // The main status text ("Processing...") and a second one.
    void SetDescription(const DString& text);
    void SetDetail(const DString& text);
    DString Description() const;
    DString Detail() const;
    // The description, followed by two blanks and the detail when the detail
    // is not empty; both texts read under one lock.
    DString StatusText() const;

    // The monitor of a sub-job (not owned; null for none) and how many steps
    // of its parent a monitor stands for when it is a child.
    void SetChild(TMonitorProc* child) { child_.store(child); }
    TMonitorProc* Child() const { return child_.load(); }
    void SetWeight(int32_t weight) { weight_.store(weight); }
    int32_t Weight() const { return weight_.load(); }

private:
    std::atomic<int32_t> current_{-1};
    std::atomic<int32_t> total_{10};
    std::atomic<bool> cancel_{false};
    mutable std::mutex texts_mutex_;
    DString description_ = "";
    DString detail_ = "";
    std::atomic<bool> finished_{false};
    std::atomic<TMonitorProc*> child_{nullptr};
    std::atomic<int32_t> weight_{0};
};
