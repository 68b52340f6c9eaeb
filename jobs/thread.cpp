#include "jobs/thread.h"

TThreadZub::~TThreadZub() { WaitFor(); }

void TThreadZub::Start() { thread_ = std::thread(&TThreadZub::Run, this); }

void TThreadZub::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TThreadZub::Abandon() {
    // Detach before the exchange: when the thread comes second and frees the
    // object, nothing joinable is left in it.
    thread_.detach();
    if (ended_or_abandoned_.exchange(true)) delete this;
}

void TThreadZub::Run() {
    Execute();
    if (ended_or_abandoned_.exchange(true)) delete this;
}
