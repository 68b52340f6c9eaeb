// The competition file is never lost: outputs that name it or that are not
// regular files, competition files that are not regular files, failures
// that must end in a message instead of an abort, and runs that meet another
// process (one killed mid-run, another program writing at the same time).
// Every case runs the real tool on real files, bounded in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/module.h"
#include "demo/democompetition.h"
#include "reports/report_fixture.h"
#include "support/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The exit code is 128 + signal when killed (timeout reports it so).
using TRun = testing_support::CommandRun;

// Runs `ventalo args` through the shell from folder `cwd`, killed after
// 30 s: a hang fails the case instead of the test program.
TRun Tool(const std::string& args, const std::string& cwd, const std::string& err_file) {
    return testing_support::RunCommand(
        "cd '" + cwd + "' && timeout -s KILL 30 " VENTALO_BUILD_DIR "/ventalo " + args, err_file);
}

using report_testing::Sql;

// A folder with the program's data (the template, the log) and a demo
// competition c.mdb of `pilots` pilots and `tasks` tasks.
class CompetitionFileTest : public ::testing::Test {
protected:
    void MakeCompetition(int pilots, int tasks) {
        fs::create_directories(home_.Path() / "Data/Templates");
        fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb",
                      home_.Path() / "Data/Templates/Template.mdb",
                      fs::copy_options::overwrite_existing);
        TDemoOptions options;
        options.pilots = pilots;
        options.tasks = tasks;
        WriteDemoCompetition(file_.c_str(), options);
    }
    TRun Run(const std::string& args) { return Tool(args, work_.Path().string(), err_file_); }
    std::string In(const std::string& name) const { return work_.File(name); }
    // Every stored point, penalty and total of the file.
    std::string Scores(const std::string& path) {
        return Sql(path,
                   "SELECT group_concat(ifnull(resScore, 'N') || '/' || ifnull(resPlaceES, 'N') ||"
                   " '/' || ifnull(resPenaltyValue, 'N'), ',') FROM (SELECT * FROM tblResult"
                   " ORDER BY resPk)") +
               "|" +
               Sql(path,
                   "SELECT group_concat(ifnull(pilCompetitionScore, 'N'), ',') FROM"
                   " (SELECT * FROM tblPilot ORDER BY pilPk)");
    }

    testing_support::TempDir home_;
    testing_support::TempDir work_;
    testing_support::ScopedEnv env_{"VENTALO_HOME", home_.Path().string()};
    TModuleScope module_;
    std::string file_ = work_.File("c.mdb");
    std::string err_file_ = home_.File("stderr.txt");
};

// --- Outputs and competition files that must not be written or read --------

struct TRefusedCase {
    const char* name;
    // Prepares the folder (holding c.mdb) and gives the tool's arguments.
    std::string (*prepare)(const fs::path& dir);
    const char* message;
};

void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

std::string MakeFifo(const fs::path& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
    return path.string();
}

const TRefusedCase kRefusedCases[] = {
    {"PageIsTheCompetitionFile",
     [](const fs::path& d) { return "report c.mdb --task 1 --out " + (d / "c.mdb").string(); },
     "is the competition file"},
    {"PageIsALinkToTheCompetitionFile",
     [](const fs::path& d) {
         fs::create_symlink(d / "c.mdb", d / "page.htm");
         return std::string("report c.mdb --task 1 --out page.htm");
     },
     "is the competition file"},
    {"PageIsAHardLinkToTheCompetitionFile",
     [](const fs::path& d) {
         fs::create_hard_link(d / "c.mdb", d / "page.htm");
         return std::string("report c.mdb --out page.htm");
     },
     "is the competition file"},
    {"StylesheetIsTheCompetitionFile",
     [](const fs::path& d) {
         fs::rename(d / "c.mdb", d / "estils.css");
         return std::string("report estils.css --task 1 --out page.htm");
     },
     "is the competition file"},
    {"PageIsAFifo",
     [](const fs::path& d) {
         MakeFifo(d / "page.htm");
         return std::string("report c.mdb --task 1 --out page.htm");
     },
     "is not a regular file"},
    {"PageIsAFolder",
     [](const fs::path& d) {
         fs::create_directory(d / "page.htm");
         return std::string("report c.mdb --out page.htm");
     },
     "is not a regular file"},
    {"StylesheetIsAFifo",
     [](const fs::path& d) {
         MakeFifo(d / "estils.css");
         return std::string("report c.mdb --task 1 --out page.htm");
     },
     "is not a regular file"},
    {"StylesheetIsADevice",
     [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "estils.css");
         return std::string("report c.mdb --task 1 --out page.htm");
     },
     "is not a regular file"},
    {"ScoreAFifo", [](const fs::path& d) { return "score " + MakeFifo(d / "f.mdb") + " 1"; },
     "is not a regular file"},
    {"ReportAFifo", [](const fs::path& d) { return "report " + MakeFifo(d / "f.mdb"); },
     "is not a regular file"},
    {"DemoOverAFifo", [](const fs::path& d) { return "demo --force " + MakeFifo(d / "f.mdb"); },
     "is not a regular file"},
    {"PageInASymbolicLinkLoop",
     [](const fs::path& d) {
         fs::create_symlink(d / "loop", d / "loop");
         return std::string("report c.mdb --out loop/loop/page.htm");
     },
     "Too many levels of symbolic links"},
    {"PageNameBeyondThePathLimit",
     [](const fs::path&) { return "report c.mdb --out " + std::string(5000, 'p') + "/x.htm"; },
     "File name too long"},
    {"CompetitionFileNameEmpty", [](const fs::path&) { return std::string("report ''"); },
     "the competition file name is empty"},
    {"PageIsTheStylesheet",
     [](const fs::path&) { return std::string("report c.mdb --out estils.css"); },
     "is the stylesheet"},
    // The files SQLite keeps beside the competition file hold its unsaved
    // changes: a page there corrupts the competition.
    {"PageIsTheWriteAheadLog",
     [](const fs::path&) { return std::string("report c.mdb --task 1 --out c.mdb-wal"); },
     "is c.mdb-wal"},
    {"PageIsTheSharedMemoryFile",
     [](const fs::path&) { return std::string("report c.mdb --out c.mdb-shm"); }, "is c.mdb-shm"},
    {"PageIsALinkToTheJournal",
     [](const fs::path& d) {
         fs::create_symlink(d / "c.mdb-journal", d / "page.htm");
         return std::string("report c.mdb --out page.htm");
     },
     "is c.mdb-journal"},
    {"PdfIsTheCompetitionFile",
     [](const fs::path&) {
         return std::string("report c.mdb --task 1 --out page.htm --pdf c.mdb");
     },
     "is the competition file"},
    {"PdfIsALinkToTheCompetitionFile",
     [](const fs::path& d) {
         fs::create_symlink(d / "c.mdb", d / "page.pdf");
         return std::string("report c.mdb --out page.htm --pdf page.pdf");
     },
     "is the competition file"},
    {"PdfIsAHardLinkToTheCompetitionFile",
     [](const fs::path& d) {
         fs::create_hard_link(d / "c.mdb", d / "page.pdf");
         return std::string("report c.mdb --out page.htm --pdf page.pdf");
     },
     "is the competition file"},
    {"DefaultPdfNameIsTheCompetitionFile",
     [](const fs::path& d) {
         fs::rename(d / "c.mdb", d / "f.pdf");
         return std::string("report f.pdf --task 1 --out f.htm --pdf");
     },
     "is the competition file"},
    {"PdfIsTheWriteAheadLog",
     [](const fs::path& d) {
         testing_support::WriteFile((d / "c.mdb-wal").string(), "");
         return std::string("report c.mdb --out page.htm --pdf c.mdb-wal");
     },
     "is c.mdb-wal"},
    {"PdfIsThePage",
     [](const fs::path&) { return std::string("report c.mdb --out page.htm --pdf page.htm"); },
     "is the page"},
    {"PdfIsTheStylesheet",
     [](const fs::path&) {
         return std::string("report c.mdb --task 1 --out page.htm --pdf estils.css");
     },
     "is the stylesheet"},
    {"PdfIsAFifo",
     [](const fs::path& d) {
         MakeFifo(d / "page.pdf");
         return std::string("report c.mdb --out page.htm --pdf page.pdf");
     },
     "is not a regular file"},
    {"PdfIsAFolder",
     [](const fs::path& d) {
         fs::create_directory(d / "page.pdf");
         return std::string("report c.mdb --out page.htm --pdf page.pdf");
     },
     "is not a regular file"},
    {"PdfIsADevice",
     [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "page.pdf");
         return std::string("report c.mdb --out page.htm --pdf page.pdf");
     },
     "is not a regular file"},
    {"PdfInAMissingFolder",
     [](const fs::path&) { return std::string("report c.mdb --out page.htm --pdf no/page.pdf"); },
     "no directory"},
};

class RefusedBeforeAnyWork : public CompetitionFileTest,
                             public ::testing::WithParamInterface<TRefusedCase> {};

// Nothing is scored or written, nothing waits for ever, and the tool ends in
// a message instead of an abort.
TEST_P(RefusedBeforeAnyWork, EndsInAMessageAndLeavesEveryFileAlone) {
    MakeCompetition(20, 2);
    std::string args = GetParam().prepare(work_.Path());
    // Every regular file of the folder (the competition among them) and its
    // bytes; FIFOs, devices and folders are only named.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(work_.Path())) {
            std::error_code error;
            files[entry.path().filename().string()] =
                entry.is_regular_file(error) ? testing_support::ReadFile(entry.path().string())
                                             : "<not a regular file>";
        }
        return files;
    };
    auto before = snapshot();
    TRun run = Run(args);
    EXPECT_GE(run.status, 1) << args << "\n" << run.err;
    EXPECT_LE(run.status, 2) << args << "\n" << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << args << "\n" << run.err;
    EXPECT_TRUE(snapshot() == before) << "files changed for " << args;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedBeforeAnyWork, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default page name is a free one: an earlier page is never written
// over, and when every name is taken the tool says so.
TEST_F(CompetitionFileTest, TheDefaultPageNameNeverTakesAnExistingFile) {
    MakeCompetition(10, 1);
    for (int n = 0; n < 1000; ++n) {
        if (n != 500) testing_support::WriteFile(In("Arxiu" + std::to_string(n) + ".htm"), "old");
    }
    TRun run = Run("report c.mdb");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, In("Arxiu500.htm") + "\n");
    for (int n : {0, 499, 501, 999})
        EXPECT_EQ(testing_support::ReadFile(In("Arxiu" + std::to_string(n) + ".htm")), "old");

    std::string before = testing_support::ReadFile(file_);
    std::string page = testing_support::ReadFile(In("Arxiu500.htm"));
    run = Run("report c.mdb");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Every report name from Arxiu0.htm to Arxiu999.htm is taken in"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(testing_support::ReadFile(file_), before);
    EXPECT_EQ(testing_support::ReadFile(In("Arxiu500.htm")), page);
}

// Beside the standings (which, unlike a task report, do not write their
// stylesheet), a stylesheet an earlier write left empty or cut off is
// replaced; a complete one, perhaps edited, is kept.
TEST_F(CompetitionFileTest, OnlyACompleteStylesheetIsKept) {
    MakeCompetition(10, 2);
    const std::string edited = ".Title { color: red; }\n";
    for (const std::string& existing :
         {std::string(), std::string(".Title {\n  font-si"), edited}) {
        testing_support::WriteFile(In("estils.css"), existing);
        TRun run = Run("report c.mdb --out standings.htm");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string css = testing_support::ReadFile(In("estils.css"));
        if (existing == edited) {
            EXPECT_EQ(css, edited);
        } else {
            EXPECT_NE(css.find(".Contenido {"), std::string::npos) << "kept: " << existing;
        }
    }
}

TEST_F(CompetitionFileTest, RunFromADeletedFolderEndsInAMessage) {
    MakeCompetition(10, 1);
    fs::path gone = work_.Path() / "gone";
    fs::create_directory(gone);
    std::string command = "sh -c \"cd '" + gone.string() + "' && rmdir '" + gone.string() +
                          "' && exec timeout -s KILL 30 " VENTALO_BUILD_DIR
                          "/ventalo report c.mdb\" 2>'" +
                          err_file_ + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << testing_support::ReadFile(err_file_);
    EXPECT_NE(testing_support::ReadFile(err_file_).find("ventalo report: cannot find c.mdb"),
              std::string::npos)
        << testing_support::ReadFile(err_file_);
}

// --- Runs that meet another process ------------------------------------------

// Starts the tool in the background; returns its process id.
pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {VENTALO_BUILD_DIR "/ventalo"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code of pid, waiting at most `limit`; -1 (after killing it) when
// it runs longer.
int Finish(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kBigPilots = 3000;

// A run killed at any moment leaves a sound file whose task holds either
// the points from before the run or those of a whole run.
TEST_F(CompetitionFileTest, KilledScoringLeavesTheTaskAsBeforeOrWhollyScored) {
    MakeCompetition(kBigPilots, 1);
    Sql(file_, "UPDATE tblResult SET resScore = 1, resPlaceES = 0");
    std::string before = Scores(file_);
    std::string whole_copy = In("whole.mdb");
    fs::copy_file(file_, whole_copy);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Finish(Start({"score", whole_copy, "1"})), 0);
    auto full_run = std::chrono::steady_clock::now() - started;
    std::string whole = Scores(whole_copy);
    ASSERT_NE(whole, before);

    for (double fraction : {0.2, 0.5, 0.8}) {
        pid_t pid = Start({"score", file_, "1"});
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::microseconds>(full_run * fraction));
        kill(pid, SIGKILL);
        Finish(pid);
        EXPECT_EQ(Sql(file_, "PRAGMA integrity_check"), "ok") << fraction;
        std::string now = Scores(file_);
        EXPECT_TRUE(now == before || now == whole) << "killed at " << fraction << " of a run";
        if (now == whole) Sql(file_, "UPDATE tblResult SET resScore = 1, resPlaceES = 0");
    }
}

// Another program (the race-management program) commits penalties while a
// task is scored: every one of them is in the file afterwards.
TEST_F(CompetitionFileTest, PenaltiesCommittedDuringAScoringRunAreKept) {
    MakeCompetition(kBigPilots, 1);
    std::string pilot = Sql(file_, "SELECT min(resPk) FROM tblResult WHERE tasPk = 1");
    for (int attempt = 0; attempt < 2; ++attempt) {
        Sql(file_, "UPDATE tblResult SET resPenaltyValue = 0 WHERE resPk = " + pilot);
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &writer), SQLITE_OK);
        sqlite3_busy_timeout(writer, 30000);
        std::string penalty =
            "UPDATE tblResult SET resPenaltyValue = resPenaltyValue + 1 WHERE resPk = " + pilot;
        pid_t pid = Start({"score", file_, "1"});
        int committed = 0;
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
            if (sqlite3_exec(writer, penalty.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                ++committed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        if (std::chrono::steady_clock::now() >= end) kill(pid, SIGKILL);
        sqlite3_close(writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_GT(committed, 0);
        EXPECT_EQ(
            Sql(file_,
                "SELECT CAST(resPenaltyValue AS INTEGER) FROM tblResult WHERE resPk = " + pilot),
            std::to_string(committed))
            << "attempt " << attempt;
    }
}

// Two scoring runs at once on one file, with different formulas: the task
// ends as the two runs leave it one after the other, never a mix of both.
TEST_F(CompetitionFileTest, TwoRunsAtOnceActAsOneAfterTheOther) {
    MakeCompetition(kBigPilots / 2, 1);
    const std::vector<std::string> gap = {"score", file_, "1", "--formula", "1"};
    const std::vector<std::string> pwc = {"score", file_, "1", "--formula", "2"};
    std::string original = In("original.mdb");
    fs::copy_file(file_, original);
    auto in_turn = [&](const std::vector<std::string>& first,
                       const std::vector<std::string>& second) {
        fs::copy_file(original, file_, fs::copy_options::overwrite_existing);
        EXPECT_EQ(Finish(Start(first)), 0);
        EXPECT_EQ(Finish(Start(second)), 0);
        return Scores(file_);
    };
    std::string gap_then_pwc = in_turn(gap, pwc);
    std::string pwc_then_gap = in_turn(pwc, gap);
    ASSERT_NE(gap_then_pwc, pwc_then_gap);
    for (int attempt = 0; attempt < 2; ++attempt) {
        fs::copy_file(original, file_, fs::copy_options::overwrite_existing);
        pid_t first = Start(gap);
        pid_t second = Start(pwc);
        EXPECT_EQ(Finish(first), 0);
        EXPECT_EQ(Finish(second), 0);
        std::string now = Scores(file_);
        EXPECT_TRUE(now == gap_then_pwc || now == pwc_then_gap) << "attempt " << attempt;
    }
}

}  // namespace
