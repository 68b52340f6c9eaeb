// The two report jobs run by the slow-process runner as the report dialog
// runs them: a job cancelled while it rescores, or failing after its
// rescoring, leaves no page and the competition file's scores as they were.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "jobs/slow_process.h"
#include "report_fixture.h"
#include "reports/competitionreport.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"

namespace {

using namespace std::chrono_literals;

// Rows the module wrote through SQLite, and the monitor to cancel at the
// first of them. Every connection the process opens gets the hook, so the
// module's own connection reports its writes.
std::atomic<int> g_rows_written{0};
std::atomic<TMonitorProc*> g_cancel_at_write{nullptr};

void OnRowWritten(void*, int, const char*, const char*, sqlite3_int64) {
    ++g_rows_written;
    if (TMonitorProc* monitor = g_cancel_at_write.load()) monitor->RequestCancel();
}

int HookWrites(sqlite3* db, char**, const struct sqlite3_api_routines*) {
    sqlite3_update_hook(db, OnRowWritten, nullptr);
    return SQLITE_OK;
}

using THook = int (*)(sqlite3*, char**, const struct sqlite3_api_routines*);

// Runs job and asks it to cancel as soon as it writes its first row, that
// is, while it rescores.
template <TSlowJob job>
bool CancelledWhileRescoring(void* request, DString& message, TMonitorProc* monitor) {
    g_cancel_at_write = monitor;
    bool ok = job(request, message, monitor);
    g_cancel_at_write = nullptr;
    return ok;
}

// Shows nothing; ticks until the runner closes it.
class TQuietDisplay : public TProgressDisplay {
public:
    void RunModal(const DString&, const DString&, TProgressWatch& watch) override {
        closing_ = false;
        while (!closing_) {
            std::this_thread::sleep_for(10ms);
            watch.Tick();
        }
    }
    void SetStatusText(const DString&) override {}
    void ShowProgress() override {}
    void SetProgress(int) override {}
    void Close() override { closing_ = true; }

private:
    bool closing_ = false;
};

enum class TJobKind { kTask, kCompetition };
enum class TStop { kCancel, kFailure };

struct StopCase {
    const char* name;
    TJobKind job;
    TStop stop;
    // Breaks a query the job runs only after its rescoring.
    const char* after_rescoring;
    const char* message;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ReportJobStopTest : public report_testing::DemoReportTest,
                          public testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        DemoReportTest::SetUp();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(static_cast<THook>(HookWrites)));
        g_rows_written = 0;
    }
    void TearDown() override {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(static_cast<THook>(HookWrites)));
        DemoReportTest::TearDown();
    }

    // Runs the case's job through the runner, as the report dialog does.
    bool Run(DString& message) {
        const StopCase& c = GetParam();
        bool cancel = c.stop == TStop::kCancel;
        TQuietDisplay display;
        if (c.job == TJobKind::kTask) {
            TDatosPrintTask request;
            TFiltre task;
            task.Name = "per task";
            task.Item = 2;
            request.Filters.AddCopy(task);
            request.DatabasePath = path_.c_str();
            request.ReportFile = page_.c_str();
            request.TaskName = "Task 2";
            request.TaskCount = 5;
            request.RescoreMode = 1;
            TSlowJob job = cancel ? CancelledWhileRescoring<TaskReportJob> : TaskReportJob;
            return RunSlowProcess(job, &request, message, "Printing Task", "Ventalo Competition",
                                  true, display);
        }
        TDatosPrintCompeti request;
        request.DatabasePath = path_.c_str();
        request.ReportFile = page_.c_str();
        request.RescoreMode = 1;
        TSlowJob job =
            cancel ? CancelledWhileRescoring<CompetitionReportJob> : CompetitionReportJob;
        return RunSlowProcess(job, &request, message, "Printing Competition", "Ventalo Competition",
                              true, display);
    }

    std::string page_ = dir_.File("Arxiu5.htm");
};

TEST_P(ReportJobStopTest, NoPageAndTheScoresAsTheyWere) {
    // Scores no rescoring would give, so that every row the rescoring
    // scores is written.
    Sql("UPDATE tblResult SET resScore = 7777, resPlace = 77; UPDATE tblPilot SET"
        " pilCompetitionScore = 7");
    Sql(GetParam().after_rescoring);
    std::string before = Scores();
    DString message("");
    EXPECT_FALSE(Run(message));
    EXPECT_STREQ(message.Text(), GetParam().message);
    EXPECT_GT(g_rows_written.load(), 0) << "the job stopped before it rescored";
    EXPECT_FALSE(std::filesystem::exists(page_));
    EXPECT_EQ(Scores(), before);
    ExpectIntact();
    EXPECT_FALSE(ModuleDatabase().IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ReportJobStopTest,
    testing::Values(
        StopCase{"TaskCancelled", TJobKind::kTask, TStop::kCancel, "SELECT 1",
                 "Operacion Cancelada"},
        StopCase{"CompetitionCancelled", TJobKind::kCompetition, TStop::kCancel, "SELECT 1",
                 "Operacion Cancelada"},
        StopCase{
            "TaskFailsAfterRescoring", TJobKind::kTask, TStop::kFailure,
            "DROP TABLE tblTaskTurnpoint",
            "Error al abrir base de datos: the competition file has no table tblTaskTurnpoint"},
        StopCase{"CompetitionFailsAfterRescoring", TJobKind::kCompetition, TStop::kFailure,
                 "DROP VIEW rptPilotCompetitionResultPerTask",
                 "Error al abrir base de datos: the competition file has no table "
                 "rptPilotCompetitionResultPerTask"}),
    testing_support::CaseName());

}  // namespace
