// The report printer: a print-mode report job hands its page over from the
// worker thread, the GUI thread prints it. The printer here writes a PDF
// file (QPrinter's PDF output); its pages are the printed sheets.
#include "ui/printing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "reports/pagewriter.h"
#include "reports/report_fixture.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"
#include "tests/ui/preview_support.h"

namespace {

using namespace preview_testing;
using report_testing::Count;
using testing_support::ReadFile;

std::string PdfInfo(const std::string& pdf) { return CommandOutput("pdfinfo '" + pdf + "'"); }

int Pages(const std::string& info) {
    std::smatch match;
    return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1])
                                                                          : -1;
}

// The demo's pages printed rather than previewed.
class ReportPrinterTest : public report_testing::DemoReportTest {
protected:
    void SetUp() override {
        DemoReportTest::SetUp();
        PreviewMode = false;
    }
    void TearDown() override {
        PreviewMode = true;
        SetPrinterSource(nullptr);
        DemoReportTest::TearDown();
    }

    // A printer that writes the sheets into a PDF file.
    void PrintInto(const std::string& pdf) {
        SetPrinterSource([pdf] {
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFileName(QString::fromStdString(pdf));
            // The report printer turns it landscape.
            printer->setPageOrientation(QPageLayout::Portrait);
            return printer;
        });
    }

    // Runs the task report of task 1 on a worker thread while this (GUI)
    // thread keeps processing events, as behind the wait window.
    bool RunTaskReportJob() {
        TFiltre task;
        task.Name = "per task";
        task.Text = "Task 1";
        task.Item = 1;
        task.Date = "2003-07-12";
        TDatosPrintTask request;
        request.Filters.AddCopy(task);
        request.DatabasePath = path_.c_str();
        request.ReportFile = page_.c_str();
        request.TaskName = "Task 1";
        request.TaskCount = 5;
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = TaskReportJob(&request, message_, nullptr);
            done = true;
        });
        WaitUntil([&] { return done.load(); }, 60000);
        worker.join();
        return ok;
    }

    std::string page_ = dir_.File("Arxiu12.htm");
    DString message_ = "";
};

TEST_F(ReportPrinterTest, APrintModeTaskReportPrintsItsSheetsLandscape) {
    std::string pdf = dir_.File("sheets.pdf");
    PrintInto(pdf);
    ASSERT_TRUE(RunTaskReportJob()) << message_.Text();
    std::string info = PdfInfo(pdf);
    size_t breaks = Count(ReadFile(page_), "<p CLASS=page align=center> </p>");
    ASSERT_GE(breaks, 3u);
    EXPECT_EQ(Pages(info), static_cast<int>(breaks) + 1) << info;
    EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(ReportPrinterTest, WithoutAPrinterTheUserLearnsWhereThePageIs) {
    SetPrinterSource([] { return std::unique_ptr<QPrinter>(); });
    ASSERT_TRUE(RunTaskReportJob()) << message_.Text();
    auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string(shown[0].text.Text()),
              "No printer is available. The report was written to " + page_);
    EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
}

TEST_F(ReportPrinterTest, IsTheModulesPrinterOnceTheInterfaceIsLoaded) {
    TReportPrinter installed = SetReportPrinter(nullptr);
    EXPECT_EQ(installed, &PrintReportPage);
    InstallReportPrinter();
    EXPECT_EQ(SetReportPrinter(installed), &PrintReportPage);
}

TEST_F(ReportPrinterTest, APageThatCannotBeLoadedIsReported) {
    PrintInto(dir_.File("none.pdf"));
    EXPECT_FALSE(PrintReportPage(dir_.File("missing.htm").c_str()));
    auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::string(shown[0].text.Text()), "No such page: " + dir_.File("missing.htm"));
}

}  // namespace
