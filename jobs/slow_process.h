// The slow-process runner: runs a job on a worker thread while the main
// thread shows its progress.
//
//   bool ok = RunSlowProcess(TaskReportJob, &request, message, "Printing Task",
//                            "Ventalo Competition", true, display);
//
// A job that returns within a second never shows the display (the wait
// cursor shows meanwhile); a longer one shows it until the job returns. The
// user may ask to cancel; a job asked to cancel that then makes no step for
// NotRespondingGuard() is given up.
//
// Failure messages (in `message`, with a false result):
//   the exception's text      the job threw a C text, a DString or an Exception
//   "The job stopped on an unexpected error", with ": " and the exception's
//                             text when it has one: it threw anything else
//   kOperationCancelled       "Operacion Cancelada": it returned false with no
//                             message after a cancel
//   "The thread does not respond"                      it was given up
//   kPreviousJobRunning   a job given up earlier is still running: the new
//                         job is not started
// The log keeps where an exception was caught: "Exception
// TTareaProcesosLentos::Execute " or "Undefined error in
// TTareaProcesosLentos::Execute ", then the text.
//
// A job given up keeps running on its own, and until it returns no other job
// starts (threaded or not): every job uses the module's one database object. It keeps its worker
// and monitor alive itself (each is freed when the job returns), so it never writes into memory the
// runner has released; the request, however, belongs to the caller: pass its owner as request_owner
// so that it lives as long as the job.
//
// Thread rules: RunSlowProcess runs on the main thread and returns only
// after the job has returned or has been given up. Entry points must not
// overlap.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/dstring.h"
#include "jobs/monitor.h"
#include "jobs/progress_display.h"
#include "jobs/thread.h"

// A job: takes its request, fills message on failure, reports progress
// through the monitor (null when not run on a worker thread) and returns true
// on success. It may poll monitor->Cancelled() and stop early by returning
// false with an empty message. It must not touch the user interface.
using TSlowJob = bool (*)(void* request, DString& message, TMonitorProc* monitor);

// The worker: runs one job once.
class TTareaProcesosLentos : public TThreadZub {
public:
    TTareaProcesosLentos(TSlowJob job, void* request, std::shared_ptr<TMonitorProc> monitor,
                         std::shared_ptr<void> request_owner = nullptr);
    ~TTareaProcesosLentos() override;

    // The job has returned or failed.
    bool Done() const { return done_.load(); }
    // Waits until the job is done or the time has passed; true when done.
    bool WaitDone(std::chrono::milliseconds time);
    // REQUIRES: WaitFor has returned.
    bool Result() const { return result_; }
    const DString& Message() const { return message_; }

protected:
    // Runs the job; its exceptions become a false result with a message.
    // Sets done and the monitor's finished flag in every case.
    void Execute() override;

private:
    TSlowJob job_;
    void* request_;
    std::shared_ptr<void> request_owner_;
    std::atomic<bool> done_{false};
    std::mutex done_mutex_;
    std::condition_variable done_signal_;
    bool result_ = false;
    DString message_ = "";
    std::shared_ptr<TMonitorProc> monitor_;
};

// Runs job(request, message, monitor). Not threaded: calls it inline with a
// null monitor and returns its result. Threaded: as described above; the
// display is used only when the job outlasts its first second.
bool RunSlowProcess(TSlowJob job, void* request, DString& message, const char* description,
                    const char* caption, bool threaded, TProgressDisplay& display,
                    std::shared_ptr<void> request_owner = nullptr);

// The message of a job that returned false with no message after a cancel.
inline constexpr const char* kOperationCancelled = "Operacion Cancelada";

inline constexpr const char* kPreviousJobRunning =
    "The previous report is still running. Try again when it has finished.";

// Jobs started by RunSlowProcess that have not returned yet; outside a run,
// the jobs given up that still run.
int SlowJobsRunning();

// How long a job asked to cancel may go without a step before the runner
// gives up on it: 20 seconds unless changed (tests shorten it).
std::chrono::milliseconds NotRespondingGuard();
void SetNotRespondingGuard(std::chrono::milliseconds guard);
