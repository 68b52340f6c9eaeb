// ventalo report: the request the options build, the refusals before
// anything is written, and the job's failure on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "report_fixture.h"

namespace {

using report_testing::Count;
using testing_support::ReadFile;

using TRun = testing_support::CommandRun;

// Each test starts from the demo competition written to path_ inside the fixture's directory dir_.
class ReportCommandTest : public report_testing::ReportFileTest {
protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        MakeDemo();
    }

    // Puts the competition file before args; any quoting inside args, as for the title below, is
    // passed on as written.
    TRun Report(const std::string& args) { return Ventalo("report " + path_ + " " + args); }

    // Runs the tool with args.
    TRun Ventalo(const std::string& args) {
        // Runs the binary from the build directory; stderr goes through stderr.txt in dir_, which
        // AnyPage does not count as it is not .htm.
        return testing_support::RunCommand(std::string(VENTALO_BUILD_DIR) + "/ventalo " + args,
                                           dir_.File("stderr.txt"));
    }

    // Any .htm file in dir_ counts as a written page; the refusal tests use this to show that
    // nothing was written.
    bool AnyPage() {
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            if (entry.path().extension() == ".htm") return true;
        }
        return false;
    }
};

TEST_F(ReportCommandTest, TaskReportOfTheGivenTasksBesideItsStylesheet) {
    std::string page = dir_.File("t.htm");
    // Two --task options: the page is the report of the last one given.
    TRun run =
        Report("--task 2 --task 1 --title 'Open <2003> & Co' --comment 'Day two' --out " + page);
    ASSERT_EQ(run.status, 0) << run.err;
    // On success stdout holds only the page path and a newline.
    EXPECT_EQ(run.out, page + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("estils.css")));
    std::string text = ReadFile(page);
    // The last task given is the task of the page.
    EXPECT_EQ(Count(text, "<H3> Task 1</H3>"), 1u);
    EXPECT_EQ(Count(text, "<title>Open &lt;2003&gt; &amp; Co</title>"), 1u);
    EXPECT_EQ(Count(text, "<H4>Day two</H4>"), 1u);
    // Title and comment are stored in the competition as typed; only the page escapes them.
    EXPECT_EQ(Sql("SELECT comName || '|' || comComment FROM tblCompetition"),
              "Open <2003> & Co|Day two");
    ExpectIntact();
}

TEST_F(ReportCommandTest, WithoutTaskTheCompetitionStandingsUnderTheDialogsName) {
    // The attribute value is read from the file, so the filter names a value that exists.
    TRun run = Report("--sex female --attribute 'Club=" +
                      Sql("SELECT avaValue FROM tblAttributeValue WHERE attPk = 1 LIMIT 1") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // Drops the trailing newline of stdout to get the page path.
    std::string page = run.out.substr(0, run.out.size() - 1);
    std::string name = std::filesystem::path(page).filename().string();
    EXPECT_EQ(std::filesystem::path(page).parent_path(), dir_.Path());
    ASSERT_EQ(name.rfind("Arxiu", 0), 0u) << name;
    // Without --out the page goes beside the file as "Arxiu", a number and ".htm"; substr(5, size
    // - 9) cuts the 5 letters of "Arxiu" and the 4 of ".htm", so "Arxiu12.htm" gives 12.
    int number = std::stoi(name.substr(5, name.size() - 9));
    EXPECT_TRUE(number >= 0 && number <= 999);
    EXPECT_EQ(name.substr(name.size() - 4), ".htm");
    // A T5 header cell shows the standings have a column for the fifth task.
    EXPECT_EQ(Count(ReadFile(page), "<th width=\"5%\" class=\"Cabezera\">T5</th>"), 1u);
}

TEST_F(ReportCommandTest, StandingsInANewFolderGetTheStylesheetAndKeepAnExistingOne) {
    std::filesystem::create_directory(dir_.File("new"));
    TRun run = Report("--out " + dir_.File("new/standings.htm"));
    ASSERT_EQ(run.status, 0) << run.err;
    // A folder without a stylesheet gets the default one, which defines the .Cabezera class the
    // pages use.
    std::string written = ReadFile(dir_.File("new/estils.css"));
    EXPECT_NE(written.find(".Cabezera"), std::string::npos) << written;

    std::filesystem::create_directory(dir_.File("edited"));
    // An existing stylesheet must stay byte for byte, CRLF included.
    testing_support::WriteFile(dir_.File("edited/estils.css"), "body { color: red; }\r\n");
    run = Report("--out " + dir_.File("edited/standings.htm"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir_.File("edited/estils.css")), "body { color: red; }\r\n");
}

TEST_F(ReportCommandTest, FilesWithoutTheLeadingColumnsScoreAndReport) {
    // Drops both leading columns and clears every score, so each run below must work without them
    // and compute its own points.
    Sql("ALTER TABLE tblResult DROP COLUMN resLeadingCoeff;"
        "ALTER TABLE tblResult DROP COLUMN resLeadingScore;"
        "UPDATE tblResult SET resScore = NULL");
    const std::string page = dir_.File("older.htm");
    // Each command line, and whether it writes the page to be checked.
    const struct {
        std::string args;
        bool page;
    } runs[] = {
        {"score " + path_ + " 1", false},
        {"report " + path_ + " --task 2 --out " + page, true},
        {"report " + path_ +
             " --task 3 --sex female --score filtered --rescore filtered-gap"
             " --out " +
             page,
         true},
        {"report " + path_ + " --out " + page, true},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args);
        // Removing the page first makes sure each page read comes from this run.
        std::filesystem::remove(page);
        TRun run = Ventalo(r.args);
        EXPECT_EQ(run.status, 0) << run.err;
        if (r.page) {
            std::string text = ReadFile(page);
            EXPECT_EQ(Count(text, "</html>"), 1u);
            // No leading points column appears on pages from such files.
            EXPECT_EQ(Count(text, "P Lead."), 0u);
        }
    }
    // Scoring task 1 and the standings' rescoring stored every task's points.
    EXPECT_EQ(Sql("SELECT count(*) FROM tblResult WHERE resScore IS NULL"), "0");
    ExpectIntact();
}

TEST_F(ReportCommandTest, OneTaskCompetitionGetsItsTaskReport) {
    // Leaves task 1 as the only task.
    Sql("DELETE FROM tblResult WHERE tasPk > 1; DELETE FROM tblTask WHERE tasPk > 1");
    // With one task and no --task, the report is that task's page.
    TRun run = Report("--out " + dir_.File("one.htm"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(ReadFile(dir_.File("one.htm")), "<H3> Task 1</H3>"), 1u);
}

struct RefusalCase {
    const char* name;
    const char* args;
    int status;
    const char* message;  // part of stderr
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ReportRefusalTest : public ReportCommandTest,
                          public testing::WithParamInterface<RefusalCase> {};

// --title Changed is added so that a refusal that came after storing the title would show as a
// change to the file.
TEST_P(ReportRefusalTest, RefusedBeforeAnythingIsWritten) {
    std::string before = ReadFile(path_);
    TRun run = Report(std::string(GetParam().args) + " --title Changed");
    // The cases give status 1 for values the file does not have and 2 for options that are
    // malformed or clash.
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(ReadFile(path_), before);
    EXPECT_FALSE(AnyPage());
}

INSTANTIATE_TEST_SUITE_P(
    Options, ReportRefusalTest,
    testing::Values(
        RefusalCase{"UnknownTask", "--task 99", 1, "no task 99"},
        RefusalCase{"UnknownNation", "--nation XYZ", 1, "no nation with the code \"XYZ\""},
        RefusalCase{"UnknownAttribute", "--attribute Shoe=42", 1, "no attribute \"Shoe\""},
        RefusalCase{"UnknownValue", "--attribute Club=Nowhere", 1, "has no value \"Nowhere\""},
        RefusalCase{"UnknownGrouping", "--build-by Shoe", 1, "--build-by takes Nation"},
        RefusalCase{"FilterAndGroupByNation", "--nation ITA --build-by Nation", 2,
                    "filtered and grouped by nation"},
        RefusalCase{"BestWithoutTeams", "--best 3", 2, "--best counts pilots per team"},
        RefusalCase{"BadSex", "--sex other", 2, "--sex takes female or male"},
        RefusalCase{"UnknownOption", "--colour red", 2, "unknown option \"--colour\""},
        RefusalCase{"NoPageDirectory", "--out /no/such/dir/page.htm", 1, "no directory"}),
    testing_support::CaseName());

TEST_F(ReportCommandTest, AJobThatFailsSaysWhyOnStderr) {
    // The stored scores before the run, to compare with after the failure.
    std::string before = Scores();
    // A link to a file in a folder that does not exist: the page cannot be
    // created.
    std::filesystem::create_symlink(dir_.File("gone/page.htm"), dir_.File("page.htm"));
    TRun run = Report("--task 1 --out " + dir_.File("page.htm"));
    EXPECT_EQ(run.status, 1);
    // The job's message is in Spanish and names the path as given, not the link's target.
    EXPECT_NE(run.err.find("No se pudo escribir en " + dir_.File("page.htm")), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
    // The failed page leaves the stored scores as they were.
    EXPECT_EQ(Scores(), before);
    ExpectIntact();
}

// Ctrl-C while the tool rescores the competition: the job stops after the
// task it is on, says so, writes no page and takes back every score it wrote.
// The tool runs as a real process; the test holds it back (a short run in
// every 50 ms) so that the rescoring is still going at its first progress
// line on any machine.
TEST_F(ReportCommandTest, CtrlCWhileRescoringCancelsAndKeepsTheFile) {
    using namespace std::chrono_literals;
    // A large competition so the rescoring lasts long enough to be interrupted.
    TDemoOptions options;
    options.pilots = 1000;
    options.tasks = 40;
    WriteDemoCompetition(path_.c_str(), options);
    // A mark that any written score would replace, so comparing Scores() with before shows whether
    // written scores were taken back.
    Sql("UPDATE tblResult SET resScore = 7777");
    const std::string before = Scores();
    const std::string page = dir_.File("cancelled.htm");
    const std::string err_file = dir_.File("stderr.txt");
    const std::string out_file = dir_.File("stdout.txt");
    const std::string program = std::string(VENTALO_BUILD_DIR) + "/ventalo";

    // The child sends its stderr and stdout to files the parent polls, then becomes the tool.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit codes 126 and 127 tell a redirection failure from a failed exec; _exit runs no
        // atexit handlers and flushes none of the stdio buffers copied from the parent.
        if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) _exit(126);
        execl(program.c_str(), "ventalo", "report", path_.c_str(), "--out", page.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    bool interrupted = false;
    bool ended = false;
    int status = 0;
    // After 50 s the loop gives up; interrupted then stays false and the assertion below shows
    // stderr.
    auto limit = std::chrono::steady_clock::now() + 50s;
    while (!interrupted && !ended && std::chrono::steady_clock::now() < limit) {
        // The first progress line names the task being rescored.
        if (ReadFile(err_file).find("Realizando Calculos GAP de la task") != std::string::npos) {
            // The child is stopped here (or, on the first pass, running); a SIGINT to a stopped
            // process stays pending until the SIGCONT after the loop.
            kill(pid, SIGINT);
            interrupted = true;
            break;
        }
        // Lets the child run for 5 ms, then stops it for 45 ms, so it advances slowly on any
        // machine.
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(5ms);
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(45ms);
        // WNOHANG reaps the child only if it has already exited; without WUNTRACED its stops are
        // not reported.
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    // Resumes the child whatever happened, so a pending SIGINT is delivered and the blocking wait
    // below can return.
    kill(pid, SIGCONT);
    // When the loop reaped the child, status is already filled in.
    if (!ended) waitpid(pid, &status, 0);
    std::string err = ReadFile(err_file);
    ASSERT_TRUE(interrupted) << err;
    // The child must exit on its own rather than die of the signal: the tool handles SIGINT and
    // ends with status 1.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The cancel message stands on a line of its own after the progress output.
    EXPECT_NE(err.find("\nventalo report: Operacion Cancelada\n"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(out_file), "");
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_EQ(Scores(), before);
    ExpectIntact();
}

TEST_F(ReportCommandTest, TeamsByAnAttributeWithTheirBestPilots) {
    // A plain standings run first stores the competition totals that the team ranking reads.
    TRun run = Report("--out " + dir_.File("plain.htm"));
    ASSERT_EQ(run.status, 0) << run.err;
    run = Report("--build-by Club --best 2 --out " + dir_.File("club.htm"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = ReadFile(dir_.File("club.htm"));
    // Grouping by Club puts a Team column on the page.
    EXPECT_EQ(Count(text, "<th width=\"34%\" class=\"Cabezera\">Team</th>"), 1u);
    // Each team row shows its total: the sum of its best two pilots' totals.
    EXPECT_EQ(Count(text, "<td><b>TOTAL</b></td>"), 0u);
    std::smatch team;
    // Matches the team in place 1: its name in bold, one or more empty cells, then its total in
    // bold, with CRLF line ends.
    ASSERT_TRUE(std::regex_search(text, team, std::regex("<td><b>1</b></td>\r\n<td><b>([^<]*)</b></td>\r\n(?:<td>&nbsp;</td>\r\n)+<td><b>(\\d+)</b></td>")))
        << text;
    EXPECT_GT(std::stoi(team[2].str()), 0);
}

}  // namespace
