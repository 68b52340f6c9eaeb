#include "jobs/slow_process.h"

#include <thread>
#include <utility>

#include "base/exception.h"
#include "base/registra.h"

namespace {

// A job done within its first second shows no display. The runner looks at
// the worker at least this often meanwhile.
constexpr auto kFirstSecond = std::chrono::milliseconds(1000);
constexpr auto kPollInterval = std::chrono::milliseconds(100);

std::atomic<std::chrono::milliseconds::rep> g_not_responding_ms{20000};

// Workers whose job has not returned yet. Outside RunSlowProcess only a
// worker given up as not responding can be one of them.
std::atomic<int> g_jobs_running{0};

// Shows the wait cursor for the lifetime of the guard.
class TRelojTierra {
public:
    explicit TRelojTierra(TProgressDisplay& display) : display_(display) {
        display_.BeginWaitCursor();
    }
    ~TRelojTierra() { display_.EndWaitCursor(); }
    TRelojTierra(const TRelojTierra&) = delete;
    TRelojTierra& operator=(const TRelojTierra&) = delete;

private:
    TProgressDisplay& display_;
};

// Waits until the worker is done or its first second on the runner's clock
// has passed; true when it is done. The display waits each piece, keeping
// its windows painted when it has any.
bool DoneWithinFirstSecond(TTareaProcesosLentos& worker, TProgressDisplay& display) {
    const auto started = RunnerNow();
    auto wait_done = [&worker](std::chrono::milliseconds slice) { return worker.WaitDone(slice); };
    while (!display.WaitForJob(wait_done, kPollInterval)) {
        if (RunnerNow() - started >= kFirstSecond) return worker.Done();
    }
    return true;
}

}  // namespace

std::chrono::milliseconds NotRespondingGuard() {
    return std::chrono::milliseconds(g_not_responding_ms.load());
}

void SetNotRespondingGuard(std::chrono::milliseconds guard) {
    g_not_responding_ms.store(guard.count());
}

TTareaProcesosLentos::TTareaProcesosLentos(TSlowJob job, void* request,
                                           std::shared_ptr<TMonitorProc> monitor,
                                           std::shared_ptr<void> request_owner)
    : job_(job),
      request_(request),
      request_owner_(std::move(request_owner)),
      monitor_(std::move(monitor)) {}

TTareaProcesosLentos::~TTareaProcesosLentos() { WaitFor(); }

void TTareaProcesosLentos::Execute() {
    try {
        result_ = job_(request_, message_, monitor_.get());
    } catch (...) {
        DString text;
        ExceptionKind kind = CurrentExceptionText(text);
        // The user reads what went wrong; the log also keeps where.
        DString logged;
        if (kind == ExceptionKind::kText || kind == ExceptionKind::kDString ||
            kind == ExceptionKind::kToolkit) {
            message_ = text;
            logged << "Exception TTareaProcesosLentos::Execute " << text;
        } else {
            message_ = "The job stopped on an unexpected error";
            logged << "Undefined error in TTareaProcesosLentos::Execute";
            if (!text.IsEmpty()) {
                message_ << ": " << text;
                logged << " " << text;
            }
        }
        logged << "\n";
        LogWrite(logged.Text(), true);
        result_ = false;
    }
    if (monitor_) monitor_->SetFinished();
    {
        // Signalled under the lock: a waiter cannot miss it, and the worker
        // is not released while the signal is being sent.
        std::lock_guard<std::mutex> lock(done_mutex_);
        done_.store(true);
        done_signal_.notify_all();
    }
    g_jobs_running.fetch_sub(1);
}

bool TTareaProcesosLentos::WaitDone(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(done_mutex_);
    return done_signal_.wait_for(lock, time, [this] { return done_.load(); });
}

int SlowJobsRunning() { return g_jobs_running.load(); }

bool RunSlowProcess(TSlowJob job, void* request, DString& message, const char* description,
                    const char* caption, bool threaded, TProgressDisplay& display,
                    std::shared_ptr<void> request_owner) {
    // A job given up as not responding may still be using the competition
    // database: a second job on it would share the connection and the
    // module's objects with the first.
    if (g_jobs_running.load() > 0) {
        message = kPreviousJobRunning;
        return false;
    }
    if (!threaded) return job(request, message, nullptr);

    // Shared with the worker: a worker given up keeps its monitor alive.
    auto monitor = std::make_shared<TMonitorProc>();
    auto* worker = new TTareaProcesosLentos(job, request, monitor, std::move(request_owner));
    g_jobs_running.fetch_add(1);
    worker->Start();

    bool done_early;
    {
        TRelojTierra cursor(display);
        done_early = DoneWithinFirstSecond(*worker, display);
    }

    bool not_responding = false;
    if (!done_early) {
        TProgressWatch watch(*monitor, display, NotRespondingGuard());
        display.RunModal(DString(caption == nullptr ? "" : caption),
                         DString(description == nullptr ? "" : description), watch);
        not_responding = watch.NotResponding();
    }

    if (not_responding) {
        // The job may still write its result and message: leave them to it.
        worker->Abandon();
        message = "The thread does not respond";
        return false;
    }

    worker->WaitFor();
    bool result = worker->Result();
    message = worker->Message();
    delete worker;
    if (!result && message.IsEmpty() && monitor->Cancelled()) message = kOperationCancelled;
    return result;
}
