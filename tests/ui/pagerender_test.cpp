// The page renderer's PDF output goes through the whole-file writer
// (base/wholefile.h, whose tests show a failed write leaving the earlier
// file whole): nothing but a regular file is written, nothing is left
// beside the PDF.
#include "ui/pagerender.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string rows;
        for (int i = 0; i < 200; ++i) rows += "<tr><td>Pilot " + std::to_string(i) + "</td></tr>";
        WriteFile(page_, "<html><head><meta charset=\"utf-8\"></head><body><table>" + rows +
                             "</table></body></html>");
    }
    // Every name in the folder but the page's.
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            std::string name = entry.path().filename().string();
            if (name != "page.htm" && name != "page.pdf") names.push_back(name);
        }
        return names;
    }

    testing_support::TempDir dir_;
    std::string page_ = dir_.File("page.htm");
    std::string pdf_ = dir_.File("page.pdf");
    QString error_;
};

// A FIFO is never written to, nor waited on.
TEST_F(PageRenderTest, AFifoIsNotAPdfTarget) {
    ASSERT_EQ(mkfifo(pdf_.c_str(), 0644), 0);
    EXPECT_FALSE(
        RenderPagePdf(QString::fromStdString(page_), QString::fromStdString(pdf_), error_));
    EXPECT_TRUE(fs::is_fifo(pdf_));
    EXPECT_TRUE(Others().empty());
}

TEST_F(PageRenderTest, WritesThePdf) {
    ASSERT_TRUE(RenderPagePdf(QString::fromStdString(page_), QString::fromStdString(pdf_), error_))
        << error_.toStdString();
    EXPECT_EQ(ReadFile(pdf_).rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(Others().empty());
}

}  // namespace
