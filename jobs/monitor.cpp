/*
 * Implements the counters, cancel flag and status texts of TMonitorProc. The worker writes steps
 * and texts; the display reads Percent and StatusText. A cancel request walks down the chain of
 * child monitors. The counters are atomics, and one mutex covers both texts.
 */
#include "jobs/monitor.h"

void TMonitorProc::Start(int32_t n) {
    // total first: a reader that sees current >= 0 then sees the new total.
    total_.store(n);
    current_.store(0);
    cancel_.store(false);
}

void TMonitorProc::Step(int32_t n) { current_.fetch_add(n); }

double TMonitorProc::Percent() const {
    int32_t total = total_.load();
    // A total of zero or less gives 0 instead of dividing. Before Start, current is -1 against the
    // default total of 10, and the negative ratio below is clamped to 0.
    if (total <= 0) return 0.0;
    double child_steps = 0.0;
    if (const TMonitorProc* child = child_.load()) {
        double p = child->Percent();
        if (p < 0.0) p = 0.0;
        // For example, a child of weight 4 at 50 % adds 2 steps, so 3 steps of 10 reads (3 + 2) /
        // 10, which is 50 %.
        child_steps = child->Weight() * p * 0.01;
    }
    double r = (current_.load() + child_steps) / total;
    if (r < 0.0) r = 0.0;
    return r * 100.0;
}

void TMonitorProc::RequestCancel() {
    // Follows child_ links until a null child is reached, flagging each monitor on the way.
    for (TMonitorProc* m = this; m != nullptr; m = m->child_.load()) {
        m->cancel_.store(true);
    }
}

void TMonitorProc::SetDescription(const DString& text) {
    // The copy is made before locking, so the lock covers only the move.
    DString copy(text);
    std::lock_guard<std::mutex> lock(texts_mutex_);
    description_ = std::move(copy);
}

void TMonitorProc::SetDetail(const DString& text) {
    DString copy(text);
    std::lock_guard<std::mutex> lock(texts_mutex_);
    detail_ = std::move(copy);
}

DString TMonitorProc::Description() const {
    std::lock_guard<std::mutex> lock(texts_mutex_);
    return description_;
}

DString TMonitorProc::Detail() const {
    std::lock_guard<std::mutex> lock(texts_mutex_);
    return detail_;
}

DString TMonitorProc::StatusText() const {
    std::lock_guard<std::mutex> lock(texts_mutex_);
    DString text(description_);
    if (!detail_.IsEmpty()) text << "  " << detail_;
    return text;
}
