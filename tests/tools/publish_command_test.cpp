// ventalo publish, run as a program: a complete site whose links stay inside
// its folder, pages that hold the numbers ventalo report writes for the same
// requests (and PDFs that are the report's), and an existing folder left
// exactly as it was by every run that does not complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "reports/report_fixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

using TRun = testing_support::CommandRun;

// Every file below folder (the marker included) and its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "<folder>";
    }
    return files;
}

// The targets of every href and src attribute of an HTML page.
std::vector<std::string> LinkTargets(const std::string& page) {
    static const std::regex link(R"re((?:href|src)\s*=\s*("([^"]*)"|[^\s>]+))re",
                                 std::regex::icase);
    std::vector<std::string> targets;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link);
         it != std::sregex_iterator(); ++it) {
        targets.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[1].str());
    }
    return targets;
}

class PublishCommandTest : public report_testing::ReportFileTest {
protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        MakeDemo();
    }

    static std::string Tool() { return std::string(VENTALO_BUILD_DIR) + "/ventalo"; }

    TRun Command(const std::string& command_line) {
        return testing_support::RunCommand(command_line, dir_.File("stderr.txt"));
    }

    TRun Publish(const std::string& args) { return Command(Tool() + " publish " + args); }

    // The names in the site folder's parent, to see that no half-built
    // folder stays behind.
    std::set<std::string> Beside() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        names.erase("stderr.txt");
        return names;
    }

    // No folder the site was built in stays behind.
    void ExpectNothingBeside() {
        for (const std::string& name : Beside())
            EXPECT_EQ(name.find(".publishing-"), std::string::npos) << name;
    }

    std::string site_ = dir_.File("site");
};

TEST_F(PublishCommandTest, EveryLinkOfTheSiteResolvesInsideItsFolder) {
    // As in a file another program made: the task rows hold no counts.
    Sql("UPDATE tblTask SET tasPilotsLaunched = 0, tasPilotsGoal = 0");
    TRun run = Publish(path_ + " " + site_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, site_ + "/index.html\n");

    // Walk the site from the index: every link names a file of the folder,
    // relative, offline; the logo is inline.
    std::set<std::string> reached{"index.html"};
    std::vector<std::string> to_read{"index.html"};
    while (!to_read.empty()) {
        std::string page = to_read.back();
        to_read.pop_back();
        std::string text = ReadFile((fs::path(site_) / page).string());
        for (const std::string& target : LinkTargets(text)) {
            if (target.rfind("data:", 0) == 0) continue;
            EXPECT_EQ(target.find(':'), std::string::npos) << page << " links " << target;
            EXPECT_NE(target.front(), '/') << page << " links " << target;
            EXPECT_EQ(target.find(".."), std::string::npos) << page << " links " << target;
            EXPECT_TRUE(fs::is_regular_file(fs::path(site_) / target))
                << page << " links " << target;
            if (fs::path(target).extension() == ".html" && reached.insert(target).second)
                to_read.push_back(target);
        }
    }

    // The index reaches every page: each task, each nation with pilots, the
    // standings and the team standings by nation and by each attribute.
    std::set<std::string> expected{"index.html",      "standings.html",  "teams-nation.html",
                                   "teams-Club.html", "teams-Team.html", "teams-Class.html"};
    for (const char* key : {"1", "2", "3", "4", "5"})
        expected.insert(std::string("task-") + key + ".html");
    std::string codes =
        Sql("SELECT DISTINCT natCode3 FROM tblNation JOIN tblOrigin USING (natPk)"
            " JOIN tblPilot USING (oriPk)");
    for (size_t at = 0; at < codes.size(); at += 4)
        expected.insert("nation-" + codes.substr(at, 3) + ".html");
    EXPECT_EQ(reached, expected);
    std::set<std::string> on_disk;
    for (const auto& entry : fs::directory_iterator(site_))
        on_disk.insert(entry.path().filename().string());
    expected.insert({"estils.css", "site.css", ".ventalo-publish"});
    EXPECT_EQ(on_disk, expected);

    std::string index = ReadFile(site_ + "/index.html");
    EXPECT_NE(index.find("<meta name=\"viewport\""), std::string::npos);
    EXPECT_NE(index.find("Ventalo Demo Open 2003"), std::string::npos);
    EXPECT_NE(index.find("Thermik Sportswear &amp; Café Grappa"), std::string::npos);
    // Each task's pilots launched, in goal and not yet processed, counted
    // from its results.
    std::string counts =
        Sql("SELECT group_concat(n, '|') FROM (SELECT sum(resStatus IN ('LO', 'GOAL')) || '/' || "
            "sum(resStatus = 'GOAL') || '/' || sum(resStatus = 'NYP') AS n FROM tblResult "
            "GROUP BY tasPk ORDER BY tasPk)");
    ASSERT_NE(counts.find("/1"), std::string::npos) << counts;  // the demo has an NYP pilot
    std::string shown;
    static const std::regex row(
        R"re(data-label="Launched">(\d+)</td><td class="Contenido Number" data-label="In goal">(\d+)</td><td class="Contenido Number" data-label="Not yet processed">(\d+)</td></tr>)re");
    for (auto it = std::sregex_iterator(index.begin(), index.end(), row);
         it != std::sregex_iterator(); ++it)
        shown += (shown.empty() ? "" : "|") + (*it)[1].str() + "/" + (*it)[2].str() + "/" +
                 (*it)[3].str();
    EXPECT_EQ(shown, counts);
    EXPECT_NE(run.err.find(": 1 pilot not yet processed (NYP)\n"), std::string::npos) << run.err;
    ExpectNothingBeside();
}

// The numbers of a page's text (outside its tags), in order.
std::vector<std::string> Numbers(const std::string& html) {
    std::string text;
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') in_tag = true;
        if (!in_tag) text += c;
        if (c == '>') in_tag = false;
    }
    static const std::regex number(R"(\d+(?:\.\d+)?)");
    std::vector<std::string> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(it->str());
    return numbers;
}

// What a report page shows: its body without the printed pages' numbers.
std::string ReportBody(const std::string& page) {
    static const std::regex printed_page(R"(<p>Page \d+</p>)");
    return std::regex_replace(page.substr(page.find("<body>")), printed_page, "");
}

// What a site page shows of its report: its main part.
std::string SiteMain(const std::string& page) {
    size_t start = page.find("<main class=\"SiteMain\">");
    size_t end = page.find("</main>");
    if (start == std::string::npos || end == std::string::npos) return "";
    return page.substr(start, end - start);
}

TEST_F(PublishCommandTest, SitePagesHoldTheNumbersReportWritesForTheSameRequests) {
    Sql("UPDATE tblResult SET resPenaltyType = 1, resPenaltyValue = 20,"
        " resPenaltyValueAbsolute = 20, resComment = 'Airspace' WHERE resPk % 17 = 3");
    TRun run = Publish(path_ + " " + site_ + " --best 2 --status official");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string nation = Sql(
        "SELECT natCode3 FROM tblNation JOIN tblOrigin USING (natPk) JOIN tblPilot USING (oriPk)"
        " GROUP BY natCode3 ORDER BY count(*) DESC LIMIT 1");
    struct Case {
        std::string page;
        std::string args;
    };
    std::vector<Case> cases{{"standings.html", ""},
                            {"nation-" + nation + ".html", "--nation " + nation},
                            {"teams-nation.html", "--build-by Nation --best 2"},
                            {"teams-Club.html", "--build-by Club --best 2"},
                            {"teams-Class.html", "--build-by Class --best 2"}};
    for (const char* key : {"1", "2", "3", "4", "5"})
        cases.push_back({"task-" + std::string(key) + ".html", std::string("--task ") + key});
    fs::create_directory(dir_.File("alone"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string out = dir_.File("alone/" + c.page);
        TRun report = Command(Tool() + " report " + path_ + " " + c.args + " --out " + out);
        ASSERT_EQ(report.status, 0) << report.err;
        std::string published = ReadFile(site_ + "/" + c.page);
        std::vector<std::string> shown = Numbers(SiteMain(published));
        EXPECT_GT(shown.size(), 50u);
        EXPECT_TRUE(shown == Numbers(ReportBody(ReadFile(out)))) << "the numbers differ";
        // A page for every screen, leading to the others, saying what its
        // results are.
        EXPECT_NE(published.find("<meta name=\"viewport\""), std::string::npos);
        for (const char* link : {"index.html", "task-1.html", "task-5.html", "standings.html"})
            EXPECT_NE(published.find(std::string("<a href=\"") + link + "\""), std::string::npos)
                << link;
        // The bar marks the page it is on: a task's or the standings.
        bool in_bar = c.page.rfind("task-", 0) == 0 || c.page == "standings.html";
        EXPECT_EQ(published.find("<a href=\"" + c.page + "\" aria-current=\"page\">") !=
                          std::string::npos ||
                      published.find("aria-current=\"page\">" + c.page.substr(5, 1) + "</a>") !=
                          std::string::npos,
                  in_bar);
        EXPECT_NE(published.find(">Official results</strong>"), std::string::npos);
        EXPECT_NE(published.find("<table class=\"Results\""), std::string::npos);
    }
    EXPECT_EQ(ReadFile(site_ + "/estils.css"), ReadFile(dir_.File("alone/estils.css")));
    EXPECT_NE(ReadFile(site_ + "/index.html").find("<nav class=\"SiteBar\">"), std::string::npos);
}

// A value an option does not take is refused with its usage before anything
// is scored or written.
TEST_F(PublishCommandTest, RefusesAnOptionsValueItDoesNotTake) {
    const std::string file_before = ReadFile(path_);
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case& c :
         {Case{"--status final", "--status takes provisional or official, not \"final\""},
          Case{"--status", "--status takes provisional or official, not \"\""},
          Case{"--status Official", "not \"Official\""},
          Case{"--best two", "--best takes a number of pilots, not \"two\""}}) {
        SCOPED_TRACE(c.args);
        TRun run = Publish(path_ + " " + site_ + " " + c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(site_));
        ExpectNothingBeside();
    }
    EXPECT_TRUE(ReadFile(path_) == file_before) << "the competition file changed";
}

// Names typed in another program may hold bytes that are not UTF-8 (here
// Latin-1 letters) and control characters (a terminal command that sets the
// window title). Every page of the site is UTF-8 all the same, and the
// progress on stderr carries no control character from a name.
TEST_F(PublishCommandTest, EveryPageIsUtf8WhateverBytesTheNamesHold) {
    Sql("UPDATE tblPilot SET pilLastName = CAST(X'4DFC6C6C65721B5D303B7807' AS TEXT);"
        "UPDATE tblTask SET tasName = CAST(X'D673746572726569636820' AS TEXT) || tasPk;"
        "UPDATE tblCompetition SET comName = CAST(X'4F70656E20E9' AS TEXT),"
        " comComment = CAST(X'E0' AS TEXT);"
        "UPDATE tblNation SET natName = CAST(X'4573706166F161' AS TEXT);"
        "UPDATE tblAttributeValue SET avaValue = CAST(X'436C7562FF' AS TEXT)");
    TRun run = Publish(path_ + " " + site_);
    ASSERT_EQ(run.status, 0) << run.err;
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(site_)) {
        if (entry.path().extension() != ".html") continue;
        ++pages;
        EXPECT_TRUE(testing_support::IsWellFormedUtf8(ReadFile(entry.path().string())))
            << entry.path().filename();
    }
    EXPECT_GT(pages, 10);
    EXPECT_NE(ReadFile(site_ + "/index.html").find("Open \xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_TRUE(testing_support::IsWellFormedUtf8(run.err)) << run.err;
}

TEST_F(PublishCommandTest, EveryTaskPageShowsItsCourseAsAMap) {
    TRun run = Publish(path_ + " " + site_);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string names = Sql("SELECT tasPk || '=' || tasName FROM tblTask ORDER BY tasPk");
    for (const char* key : {"1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(key);
        std::string page = ReadFile(site_ + "/task-" + key + ".html");
        EXPECT_EQ(report_testing::Count(page, "<svg class=\"CourseMap\""), 1u);
        size_t at = names.find(std::string(key) + "=");
        ASSERT_NE(at, std::string::npos) << names;
        std::string name = names.substr(at + 2, names.find('|', at) - at - 2);
        EXPECT_NE(page.find("<title>Course of " + name + "</title>"), std::string::npos) << name;
        // After the turnpoints, before the results.
        EXPECT_LT(page.find("TurnPoint</th>"), page.find("<svg"));
        EXPECT_LT(page.find("</svg>"), page.find("Pos.</th>"));
    }
    EXPECT_EQ(report_testing::Count(ReadFile(site_ + "/standings.html"), "<svg"), 0u);
}

class CourselessTaskTest : public PublishCommandTest,
                           public testing::WithParamInterface<const char*> {};

// A task whose course cannot be drawn gets its page without a map; the
// other tasks keep theirs when the file holds their courses.
TEST_P(CourselessTaskTest, GetsItsPageWithoutAMap) {
    Sql(GetParam());
    TRun run = Publish(path_ + " " + site_);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string page = ReadFile(site_ + "/task-2.html");
    EXPECT_NE(page.find("Pos.</th>"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    bool columns = Sql("SELECT count(*) FROM pragma_table_info('tblTaskTurnpoint') WHERE name = "
                       "'ttpRole'") == "1";
    EXPECT_EQ(report_testing::Count(ReadFile(site_ + "/task-1.html"), "<svg"), columns ? 1u : 0u);
}

std::string CourselessName(const testing::TestParamInfo<const char*>& info) {
    const char* names[] = {"NoGoal", "ATurnpointWithoutPlace", "NoCourseColumns"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Files, CourselessTaskTest,
    testing::Values("UPDATE tblTaskTurnpoint SET ttpRole = 'TP' WHERE tasPk = 2",
                    "UPDATE tblTaskTurnpoint SET trnPk = NULL WHERE tasPk = 2 AND ttpNr = 2",
                    "ALTER TABLE tblTaskTurnpoint DROP COLUMN ttpRole"),
    CourselessName);

TEST_F(PublishCommandTest, WithPdfEveryPageHasItsPdfBesideAndLinked) {
    // A small competition: each PDF takes its time. No display either.
    fs::remove(path_);
    TDemoOptions options;
    options.pilots = 12;
    options.tasks = 2;
    WriteDemoCompetition(path_.c_str(), options);
    TRun run = Command("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Tool() +
                       " publish " + path_ + " " + site_ + " --pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string index = ReadFile(site_ + "/index.html");
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(site_)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html" || name == "index.html") continue;
        ++pages;
        std::string pdf = name.substr(0, name.size() - 5) + ".pdf";
        EXPECT_EQ(ReadFile(site_ + "/" + pdf).substr(0, 5), "%PDF-") << pdf;
        EXPECT_NE(index.find("<a href=\"" + pdf + "\">"), std::string::npos) << pdf;
    }
    EXPECT_GE(pages, 2 + 1 + 1 + 4);
    TRun text = Command("pdftotext -enc UTF-8 " + site_ + "/standings.pdf -");
    EXPECT_NE(text.out.find("Ventalo Demo Open 2003"), std::string::npos) << text.out;
    // Only the site's own files stay beside the pages.
    for (const auto& entry : fs::directory_iterator(site_)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name[0] != '.' || name == ".ventalo-publish") << name;
    }
    // A PDF of the site is the report page's, as report --pdf writes it.
    struct Case {
        const char* page;
        const char* args;
    };
    for (const Case& c : {Case{"task-1", "--task 1"}, Case{"standings", ""}}) {
        SCOPED_TRACE(c.page);
        std::string out = dir_.File(std::string(c.page) + ".htm");
        TRun report = Command("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Tool() +
                              " report " + path_ + " " + c.args + " --out " + out + " --pdf");
        ASSERT_EQ(report.status, 0) << report.err;
        std::string name = std::string(c.page);
        TRun published = Command("pdftotext -layout -enc UTF-8 " + site_ + "/" + name + ".pdf -");
        TRun alone = Command("pdftotext -layout -enc UTF-8 " + dir_.File(name + ".pdf") + " -");
        EXPECT_FALSE(published.out.empty());
        EXPECT_EQ(published.out, alone.out);
        EXPECT_EQ(published.out.find("Provisional"), std::string::npos);
    }
}

// A run that does not complete leaves an earlier site as it was and nothing
// beside it.
class UnfinishedRunTest : public PublishCommandTest {
protected:
    void SetUp() override {
        PublishCommandTest::SetUp();
        TRun first = Publish(path_ + " " + site_);
        ASSERT_EQ(first.status, 0) << first.err;
        before_ = Snapshot(site_);
        beside_ = Beside();
    }

    void ExpectSiteAsBefore() {
        EXPECT_TRUE(Snapshot(site_) == before_) << "the site changed";
        EXPECT_EQ(Beside(), beside_);
    }

    std::map<std::string, std::string> before_;
    std::set<std::string> beside_;
};

struct DamageCase {
    const char* name;
    const char* sql;   // what damages the competition file
    const char* page;  // the page that fails
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileTest : public UnfinishedRunTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, APageThatFailsLeavesTheSiteAndTheFile) {
    Sql(GetParam().sql);
    // Scores a rescoring would change: a run that stored any of them shows.
    Sql("UPDATE tblResult SET resScore = 0; UPDATE tblPilot SET pilCompetitionScore = 0");
    const std::string file_before = ReadFile(path_);
    TRun run = Publish(path_ + " " + site_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("ventalo publish: ") + GetParam().page + ": "),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
    ExpectSiteAsBefore();
    EXPECT_TRUE(ReadFile(path_) == file_before) << "the competition file changed";
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    testing::Values(
        // The first task page finds no turnpoints.
        DamageCase{"NoTurnpoints", "DROP TABLE tblTaskTurnpoint", "task-1.html"},
        // Halfway: every task is rescored and its page written, the
        // standings cannot sum.
        DamageCase{"NoPerTaskResults", "DROP VIEW rptPilotCompetitionResultPerTask",
                   "standings.html"},
        // The last page: every score and total is computed, the team
        // standings by an attribute cannot read the attribute's values.
        DamageCase{"NoAttributeValues", "DROP TABLE tblAttributeValue", "teams-Club.html"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(PublishCommandTest, AnUnwritableParentLeavesTheSite) {
    // The competition in a folder anyone may write, the site in one that
    // nobody may; root writes anywhere, so the tool then runs as nobody.
    const fs::perms open_folder = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
    fs::permissions(dir_.Path(), open_folder);
    fs::create_directory(dir_.File("data"));
    fs::permissions(dir_.File("data"), fs::perms::all);
    std::string competition = dir_.File("data/race.mdb");
    fs::copy_file(path_, competition);
    fs::permissions(competition, fs::perms::all);
    fs::create_directory(dir_.File("locked"));
    std::string site = dir_.File("locked/site");
    TRun first = Publish(competition + " " + site);
    ASSERT_EQ(first.status, 0) << first.err;
    auto before = Snapshot(dir_.File("locked"));
    fs::permissions(dir_.File("locked"), open_folder & ~fs::perms::owner_write);

    std::string as = getuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    TRun run = Command("VENTALO_HOME=" + dir_.File("data") + " " + as + Tool() + " publish " +
                       competition + " " + site);
    fs::permissions(dir_.File("locked"), fs::perms::owner_all);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot create a folder in " + dir_.File("locked")), std::string::npos)
        << run.err;
    EXPECT_TRUE(Snapshot(dir_.File("locked")) == before) << "the site changed";
}

class InterruptedRunTest : public UnfinishedRunTest, public testing::WithParamInterface<int> {};

// Ctrl-C, SIGTERM (a shutdown) and SIGHUP (the terminal closed) cancel the
// run: nothing is stored, the site stays as it was and nothing is left beside
// it.
TEST_P(InterruptedRunTest, LeavesTheSiteAndTheFile) {
    // A competition big enough that the run is still going when the progress
    // bar shows (after the run's first second).
    std::filesystem::remove(path_);
    TDemoOptions options;
    options.pilots = 3000;
    options.tasks = 12;
    WriteDemoCompetition(path_.c_str(), options);
    Sql("UPDATE tblResult SET resScore = 0; UPDATE tblPilot SET pilCompetitionScore = 0");
    const std::string file_before = ReadFile(path_);
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string tool = Tool();
    std::vector<char*> argv{tool.data(), const_cast<char*>("publish"), path_.data(), site_.data(),
                            nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(err_pipe[1]);

    // The signal once the bar shows: the display then cancels the job.
    FILE* err = fdopen(err_pipe[0], "r");
    std::string err_text;
    char line[1024];
    bool interrupted = false;
    while (std::fgets(line, sizeof line, err) != nullptr) {
        err_text += line;
        if (!interrupted && err_text.find("] ") != std::string::npos) {
            kill(pid, GetParam());
            interrupted = true;
        }
    }
    std::fclose(err);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(interrupted) << err_text;
    ASSERT_TRUE(WIFEXITED(status)) << err_text;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err_text.find("Cancelling..."), std::string::npos) << err_text;
    EXPECT_NE(err_text.find("ventalo publish: cancelled: nothing was published or stored"),
              std::string::npos)
        << err_text;
    ExpectSiteAsBefore();
    EXPECT_TRUE(ReadFile(path_) == file_before) << "the competition file changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// A full disk (here the file size limit) ends the run with a message and
// stores nothing.
TEST_F(UnfinishedRunTest, AFullDiskLeavesTheSiteAndTheFile) {
    Sql("UPDATE tblResult SET resScore = 0; UPDATE tblPilot SET pilCompetitionScore = 0");
    const std::string file_before = ReadFile(path_);
    // 32 kB: a task page of the demo does not fit.
    TRun run = Command("sh -c \"trap '' XFSZ; ulimit -f 64; exec " + Tool() + " publish " + path_ +
                       " " + site_ + "\"");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("ventalo publish: "), std::string::npos) << run.err;
    // In the tool's English, not the desktop's Spanish.
    EXPECT_NE(run.err.find("could not write"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("No se pudo"), std::string::npos) << run.err;
    ExpectSiteAsBefore();
    EXPECT_TRUE(ReadFile(path_) == file_before) << "the competition file changed";
}

// Folders left by runs that were killed outright are removed by the next
// run into the same folder; anything else beside it stays.
TEST_F(PublishCommandTest, TheNextRunRemovesWhatKilledRunsLeft) {
    auto make = [&](const std::string& name, const char* marker) {
        fs::create_directory(dir_.File(name));
        testing_support::WriteFile(dir_.File(name + "/task-1.html"), "half");
        if (marker != nullptr) testing_support::WriteFile(dir_.File(name + "/" + marker), "");
    };
    make(".site.publishing-a1b2c3", ".ventalo-building");    // killed while building
    make(".site.publishing-d4e5f6", ".ventalo-publish");     // killed while replacing
    make(".site.publishing-g7h8i9", nullptr);                // not ours: no marker
    make(".other.publishing-a1b2c3", ".ventalo-building");   // beside another folder
    make(".site.publishing-toolong1", ".ventalo-building");  // not a name a run makes
    TRun run = Publish(path_ + " " + site_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir_.File(".site.publishing-a1b2c3")));
    EXPECT_FALSE(fs::exists(dir_.File(".site.publishing-d4e5f6")));
    EXPECT_TRUE(fs::exists(dir_.File(".site.publishing-g7h8i9/task-1.html")));
    EXPECT_TRUE(fs::exists(dir_.File(".other.publishing-a1b2c3/task-1.html")));
    EXPECT_TRUE(fs::exists(dir_.File(".site.publishing-toolong1/task-1.html")));
    EXPECT_FALSE(fs::exists(site_ + "/.ventalo-building"));
}

// A run going on holds its building folder: another run into the same
// folder leaves it alone.
TEST_F(PublishCommandTest, ABuildingFolderInUseIsNotALeftover) {
    fs::create_directory(dir_.File(".site.publishing-a1b2c3"));
    std::string marker = dir_.File(".site.publishing-a1b2c3/.ventalo-building");
    testing_support::WriteFile(marker, "");
    int fd = open(marker.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    TRun run = Publish(path_ + " " + site_);
    close(fd);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(marker));
}

// Old contents that cannot be removed (here a file marked immutable, which
// even root cannot delete) make the run fail before anything is scored,
// instead of a success that leaves the old site behind a hidden name.
TEST_F(UnfinishedRunTest, OldContentsThatCannotBeRemovedFailTheRun) {
    fs::create_directory(site_ + "/photos");
    std::string photo = site_ + "/photos/launch.jpg";
    testing_support::WriteFile(photo, "jpeg");
    bool as_root = getuid() == 0;
    if (as_root) {
        if (std::system(("chattr +i '" + photo + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "this file system keeps no immutable flag";
    } else {
        fs::permissions(site_ + "/photos", fs::perms::owner_read | fs::perms::owner_exec);
    }
    before_ = Snapshot(site_);
    Sql("UPDATE tblResult SET resScore = 0");
    const std::string file_before = ReadFile(path_);
    TRun run = Publish(path_ + " " + site_);
    if (as_root) {
        std::system(("chattr -i '" + photo + "'").c_str());
    } else {
        fs::permissions(site_ + "/photos", fs::perms::owner_all);
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("its old contents cannot be removed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("photos"), std::string::npos) << run.err;
    ExpectSiteAsBefore();
    EXPECT_TRUE(ReadFile(path_) == file_before) << "the competition file changed";
}

TEST_F(PublishCommandTest, AFolderNameTooLongToBuildBesideIsRefusedFirst) {
    std::string site = dir_.File(std::string(240, 's'));
    std::string scores = Scores();
    TRun run = Publish(path_ + " " + site);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is too long to publish into: at most 236 bytes"), std::string::npos)
        << run.err;
    EXPECT_EQ(Scores(), scores);
    EXPECT_FALSE(fs::exists(site));
}

struct RefusalCase {
    const char* name;
    const char* setup;  // what the folder "site" is before the run
    const char* args;   // after the competition file; SITE stands for the folder
    int status;
    const char* message;  // part of stderr
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PublishRefusalTest : public PublishCommandTest,
                           public testing::WithParamInterface<RefusalCase> {};

TEST_P(PublishRefusalTest, RefusedBeforeAnythingIsWritten) {
    const RefusalCase& c = GetParam();
    std::string setup = c.setup;
    if (setup == "foreign") {
        fs::create_directory(site_);
        testing_support::WriteFile(site_ + "/notes.txt", "mine");
    } else if (setup == "holds the file") {
        fs::create_directory(site_);
        fs::create_directory(site_ + "/old");
        fs::create_hard_link(path_, site_ + "/old/copy.mdb");
        testing_support::WriteFile(site_ + "/.ventalo-publish", "");
    } else if (setup == "link") {
        fs::create_directory(dir_.File("real"));
        fs::create_directory_symlink(dir_.File("real"), site_);
    } else if (setup == "file") {
        testing_support::WriteFile(site_, "plain file");
    }
    std::string args = std::regex_replace(std::string(c.args), std::regex("SITE"), site_);
    args = std::regex_replace(args, std::regex("FILE"), path_);
    std::string scores = Scores();
    auto files = Snapshot(dir_.Path());
    files.erase("stderr.txt");
    TRun run = Publish(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(Scores(), scores);
    auto after = Snapshot(dir_.Path());
    after.erase("stderr.txt");
    after.erase("ventalo.log");
    files.erase("ventalo.log");
    EXPECT_TRUE(after == files) << "files changed";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PublishRefusalTest,
    testing::Values(
        RefusalCase{"ForeignFolder", "foreign", "FILE SITE", 1,
                    "holds files that ventalo publish did not write; give --force"},
        RefusalCase{"FolderHoldingTheCompetition", "holds the file", "FILE SITE --force", 1,
                    "holds the competition file"},
        RefusalCase{"TheCompetitionItself", "", "FILE FILE", 1, "exists and is not a folder"},
        // A folder named like the files SQLite keeps beside the competition
        // would stop it from opening.
        RefusalCase{"ItsWriteAheadLog", "", "FILE FILE-wal", 1, "-wal, where SQLite keeps"},
        RefusalCase{"ItsJournal", "", "FILE FILE-journal/", 1, "-journal, where SQLite keeps"},
        RefusalCase{"ItsSharedMemory", "", "FILE FILE-shm --force", 1, "-shm, where SQLite keeps"},
        RefusalCase{"FolderOfTheCompetition", "", "FILE SITE/..", 1, "holds the competition file"},
        RefusalCase{"SymbolicLink", "link", "FILE SITE", 1, "is a symbolic link"},
        RefusalCase{"PlainFile", "file", "FILE SITE --force", 1, "exists and is not a folder"},
        RefusalCase{"NoParent", "", "FILE SITE/deeper/still", 1, "no folder "},
        RefusalCase{"MissingCompetition", "", "SITE.mdb SITE", 1, "no file "},
        RefusalCase{"NoFolderGiven", "", "FILE", 2, "give the competition file and the folder"},
        RefusalCase{"BadBest", "", "FILE SITE --best many", 2, "--best takes a number"},
        RefusalCase{"UnknownOption", "", "FILE SITE --colour red", 2, "unknown option"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(PublishCommandTest, ForceReplacesAForeignFolderAndARunReplacesItsOwnSite) {
    fs::create_directory(site_);
    testing_support::WriteFile(site_ + "/notes.txt", "mine");
    TRun forced = Publish(path_ + " " + site_ + "/ --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(fs::exists(site_ + "/notes.txt"));
    EXPECT_TRUE(fs::exists(site_ + "/index.html"));
    // A site written by publish is replaced without --force, whole: a page the
    // new run does not write is gone.
    testing_support::WriteFile(site_ + "/task-9.html", "old");
    TRun again = Publish(path_ + " " + site_);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(fs::exists(site_ + "/task-9.html"));
    EXPECT_TRUE(fs::exists(site_ + "/task-5.html"));
    ExpectNothingBeside();
}

}  // namespace
