// ventalo report --pdf: the page as a PDF, rendered without a display, and
// the tool's other commands left free of Qt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "support/support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

using TRun = testing_support::CommandRun;

// Counts the occurrences of part in text, overlapping ones included, because each search resumes
// one byte after the previous match; for example "aaa" with "aa" gives 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class PdfCommandTest : public testing::Test {
protected:
    // The competition is made once with new and freed in TearDownTestSuite, so all tests share it.
    // A failed demo run stops the suite's set-up.
    static void SetUpTestSuite() {
        // One 60-pilot competition for the suite: the runs only read it.
        suite_dir_ = new TempDir;
        competition_ = suite_dir_->File("Open.mdb");
        TRun demo = Run("demo " + competition_ + " --pilots 60");
        ASSERT_EQ(demo.status, 0) << demo.err;
    }
    static void TearDownTestSuite() {
        delete suite_dir_;
        suite_dir_ = nullptr;
    }

    // Runs the tool without a display; env goes before the command.
    static TRun Run(const std::string& args, const std::string& env = "") {
        // The process id in the name keeps test processes running at the same time from sharing a
        // stderr file. The file is removed after each run.
        std::string err_file = (std::filesystem::temp_directory_path() /
                                ("pdf_command_err_" + std::to_string(getpid())))
                                   .string();
        // Unsetting DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves Qt no display, so the PDF
        // must render headless. The env assignments, such as LD_DEBUG=files, go before the tool's
        // path.
        TRun run =
            testing_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                            env + " " + VENTALO_BUILD_DIR + "/ventalo " + args,
                                        err_file);
        std::filesystem::remove(err_file);
        return run;
    }

    static std::string Shell(const std::string& command) {
        return testing_support::CommandOutput(command);
    }

    // Reads the number from pdfinfo's "Pages:" line. It gives -1 when that line is absent, for
    // example when no PDF was written.
    static int PdfPages(const std::string& pdf) {
        std::smatch match;
        std::string info = Shell("pdfinfo '" + pdf + "'");
        if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) return -1;
        return std::stoi(match[1]);
    }

    // A page is landscape when the first number of "Page size: W x H" is larger; 842 x 595 gives
    // true. The result is false when the line is missing.
    static bool Landscape(const std::string& pdf) {
        std::smatch match;
        std::string info = Shell("pdfinfo '" + pdf + "'");
        if (!std::regex_search(info, match, std::regex("Page size:\\s+([\\d.]+) x ([\\d.]+)")))
            return false;
        return std::stod(match[1]) > std::stod(match[2]);
    }

    // Keeps only the first character of sqlite3's output. This drops the newline, and it gives the
    // whole key only while that key is a single digit.
    static std::string FirstTask() {
        return Shell("sqlite3 '" + competition_ + "' 'select min(tasPk) from tblTask'")
            .substr(0, 1);
    }

    // These are static because SetUpTestSuite and Run are static; dir_ is fresh for each test.
    static TempDir* suite_dir_;
    static std::string competition_;
    TempDir dir_;
};

TempDir* PdfCommandTest::suite_dir_ = nullptr;
std::string PdfCommandTest::competition_;

TEST_F(PdfCommandTest, TaskReportPdfHasAPagePerPageBreakPlusOneAndTheAccentedNames) {
    std::string page = dir_.File("Task.htm");
    TRun run =
        Run("report " + competition_ + " --task " + FirstTask() + " --out " + page + " --pdf");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string pdf = dir_.File("Task.pdf");
    EXPECT_EQ(run.out, page + "\n" + pdf + "\n");
    std::string html = ReadFile(page);
    // Each page-break paragraph should begin a new PDF page, so the page count is the number of
    // breaks plus one; 3 breaks give 4 pages.
    size_t breaks = Count(html, "<p CLASS=page align=center> </p>");
    // 60 pilots fill the first page and more than one further page.
    ASSERT_GE(breaks, 3u);
    EXPECT_EQ(PdfPages(pdf), static_cast<int>(breaks) + 1);
    EXPECT_TRUE(Landscape(pdf));
    std::string text = Shell("pdftotext -enc UTF-8 '" + pdf + "' -");
    // Every accented pilot name of the page is in the PDF's text.
    std::string names = Shell("sqlite3 '" + competition_ +
                              "' \"select pilFirstName || ' ' || pilLastName from tblPilot\"");
    int accented = 0;
    // Walks sqlite3's output one newline-ended line at a time; a last name without a trailing
    // newline is not checked.
    for (size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string name = names.substr(start, end - start);
        bool has_accent = false;
        // Any byte at or above 0x80 belongs to a multibyte UTF-8 character, which marks the name
        // as holding a letter outside ASCII.
        for (unsigned char c : name) has_accent = has_accent || c >= 0x80;
        // Names missing from the HTML page are skipped, so the PDF is held only to what the page
        // shows.
        if (!has_accent || html.find(name) == std::string::npos) continue;
        ++accented;
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
    // Stops the loop from passing without checking anything if no accented name reached the page.
    EXPECT_GT(accented, 0);
}

TEST_F(PdfCommandTest, StandingsPdfGoesToTheGivenPath) {
    std::string page = dir_.File("Standings.htm");
    std::string pdf = dir_.File("overall standings.pdf");
    TRun run = Run("report " + competition_ + " --out " + page + " --pdf '" + pdf + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, page + "\n" + pdf + "\n");
    EXPECT_GE(PdfPages(pdf), 1);
    EXPECT_TRUE(Landscape(pdf));
    // Given an explicit path, the command must not also write a PDF beside the page under its
    // default name.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("Standings.pdf")));
}

TEST_F(PdfCommandTest, APdfThatCannotBeWrittenFailsTheCommandBeforeTheReport) {
    std::string page = dir_.File("Standings.htm");
    std::string pdf = dir_.File("missing/standings.pdf");
    TRun run = Run("report " + competition_ + " --out " + page + " --pdf " + pdf);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ventalo report: no directory " + dir_.File("missing") + " for the PDF"),
              std::string::npos)
        << run.err;
    // The refusal has to come before the HTML is written, so no page is left behind.
    EXPECT_FALSE(std::filesystem::exists(page));
}

// Qt is loaded for a PDF only: the dynamic loader's trace lists every
// library a run opens.
TEST_F(PdfCommandTest, OnlyAPdfLoadsQt) {
    struct Case {
        std::string args;
        bool loads_qt;
    };
    std::string page = dir_.File("p.htm");
    const Case cases[] = {
        {"--version", false},
        {"score " + competition_ + " " + FirstTask(), false},
        {"report " + competition_ + " --out " + page, false},
        {"report " + competition_ + " --out " + page + " --pdf", true},
    };
    for (const Case& c : cases) {
        // LD_DEBUG=files makes the glibc dynamic loader log every library it opens to stderr, and
        // that log is where the Qt names are looked for.
        TRun run = Run(c.args, "LD_DEBUG=files");
        EXPECT_EQ(run.status, 0) << c.args;
        // For a PDF run both Qt libraries must appear in the log; for the other runs neither may.
        EXPECT_EQ(run.err.find("libQt6WebEngineCore") != std::string::npos, c.loads_qt) << c.args;
        EXPECT_EQ(run.err.find("libQt6Core") != std::string::npos, c.loads_qt) << c.args;
    }
}

}  // namespace
