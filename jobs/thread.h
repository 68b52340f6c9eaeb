// TThreadZub: the module's thread base.
//
// A thread object is created suspended: the thread begins when Start is
// called and runs Execute, which descendants override. The owner either
// waits for it (WaitFor, or destroying the object) or gives it up (Abandon):
// an abandoned object frees itself when Execute returns.
//
// Thread rules: Start, WaitFor, Abandon and the destructor belong to the
// owning thread. A descendant whose members Execute uses calls WaitFor in its
// own destructor, so the thread has ended before those members go.
#pragma once

#include <atomic>
#include <thread>

class TThreadZub {
public:
    TThreadZub() = default;
    TThreadZub(const TThreadZub&) = delete;
    TThreadZub& operator=(const TThreadZub&) = delete;
    // Waits for the thread to end.
    virtual ~TThreadZub();

    // Starts the thread. REQUIRES: not started before.
    void Start();
    // Waits until Execute has returned; returns at once when the thread was
    // never started or has been waited for already.
    void WaitFor();
    // Gives the object up: the caller must not touch it again. It is
    // destroyed on its own thread when Execute returns (at once if Execute
    // has already returned). REQUIRES: started and not waited for.
    void Abandon();

protected:
    // The thread's work.
    virtual void Execute() = 0;

private:
    void Run();

    std::thread thread_;
    // Set by whichever of "Execute returned" and "abandoned" happens first;
    // the second one frees an abandoned object.
    std::atomic<bool> ended_or_abandoned_{false};
};
