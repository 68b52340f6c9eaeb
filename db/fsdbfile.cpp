/*
 * Converts between a .fsdb file and a competition file in either direction, and runs either
 * direction as a job. An import reads and parses the whole .fsdb text, then writes it into a new
 * competition through WriteNewCompetition. An export opens an existing file for writing and checks
 * its columns. It then builds the competition inside one transaction and writes the text out in
 * one piece. FsdbJob wraps both with a progress callback that drives the monitor and turns a
 * cancel into an exception caught at the top.
 */
#include "db/fsdbfile.h"

#include <cstddef>

#include "base/exception.h"
#include "base/inputfile.h"
#include "base/wholefile.h"
#include "db/coursestore.h"
#include "db/filecheck.h"
#include "db/latercolumns.h"
#include "db/newcompetition.h"
#include "jobs/monitor.h"

namespace {

// The largest .fsdb read: the file holds no tracklogs, and a competition of
// a thousand pilots over twenty tasks stays far below it.
constexpr size_t kMaxFsdbBytes = size_t{256} << 20;

std::string ReadWhole(const std::string& path) {
    return ReadInputFile(path, {"competition file", "a competition of the official scoring program",
                                kMaxFsdbBytes});
}

}  // namespace

TFsdbImport ImportFsdbFile(const std::string& source, const std::string& target,
                           const TFsdbProgress& progress) {
    // Refused before the source is read, so naming the source as the target leaves it untouched.
    if (!SameOutputProblem(target, "", source, "").empty()) {
        throw Exception(("The new competition " + target + " is the .fsdb file " + source +
                         " itself: give it another name")
                            .c_str());
    }
    interchange::FsCompetition competition = interchange::ReadFsdb(ReadWhole(source), source);
    TFsdbImport done;
    // done is filled inside the callback and is returned only when WriteNewCompetition returns
    // normally.
    WriteNewCompetition(target.c_str(), "the competition", [&](TConnectionBackend& db) {
        done = ImportFsdbCompetition(db, competition, progress);
    });
    return done;
}

TFsdbExport ExportFsdbFile(const std::string& file, const std::string& out,
                           const TFsdbProgress& progress) {
    std::string problem = OutputTargetProblem(out, file);
    if (!problem.empty()) throw Exception(problem.c_str());
    // Opened for writing even though the export only reads, so a file that can only be read is
    // refused here. The column checks run before any row is read.
    auto db = OpenCompetitionForWriting(file);
    RequireCourseColumns(*db, file);
    RequireLaterColumns(*db, file);
    interchange::FsCompetition competition;
    {
        // One read transaction: a program writing meanwhile waits, so the
        // export is of one state of the file.
        TTransactionOf<TConnectionBackend> reading(*db);
        competition = ExportFsdbCompetition(*db, progress);
        reading.Commit();
    }
    // The text is built and written after the transaction has ended, so the file is held only
    // while it is being read.
    std::string text = interchange::WriteFsdb(competition);
    std::string error;
    if (!WriteWholeFile(out, text.data(), text.size(), error)) throw Exception(error.c_str());
    TFsdbExport done;
    done.pilots = static_cast<int>(competition.participants.size());
    done.tasks = static_cast<int>(competition.tasks.size());
    // A task counts as scored when any participant carries a result, and Results sets results only
    // for scored tasks.
    for (const interchange::FsTask& task : competition.tasks) {
        bool scored = false;
        for (const auto& p : task.participants) scored = scored || p.result.has_value();
        done.scoredTasks += scored ? 1 : 0;
    }
    return done;
}

namespace {

// Thrown by the progress callback when the user cancels.
struct TCancelled {};

}  // namespace

bool FsdbJob(void* request, DString& message, TMonitorProc* monitor) {
    TFsdbJob& job = *static_cast<TFsdbJob*>(request);
    bool started = false;
    // The callback starts the monitor on its first call with the total, then steps it on every
    // call whose done is above 0. With no monitor it does nothing, so no cancel can be raised.
    TFsdbProgress progress = [&](int done, int total) {
        if (!monitor) return;
        if (monitor->Cancelled()) throw TCancelled{};
        if (!started) {
            monitor->Start(total);
            started = true;
        }
        if (done > 0) monitor->Step();
    };
    if (monitor)
        monitor->SetDescription(job.import ? "Importing the competition"
                                           : "Exporting the competition");
    try {
        if (job.import)
            job.imported = ImportFsdbFile(job.source, job.target, progress);
        else
            job.exported = ExportFsdbFile(job.source, job.target, progress);
        return true;
    } catch (const TCancelled&) {
        // A cancel returns false with an empty message, the same as the wrapped cancel below.
        message = "";
        return false;
    } catch (const Exception& e) {
        // An import wraps the cancel in its own message: a cancel is a cancel.
        if (monitor && monitor->Cancelled()) {
            message = "";
            return false;
        }
        message = e.Message();
        return false;
    } catch (const std::exception& e) {
        message = e.what();
        return false;
    }
}
