// Shared pieces of the report pages: escaping, time texts, logo, file write.
#include "reports/pagewriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/message.h"
#include "support/support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Multibyte UTF-8 and the apostrophe are copied as they are, and an empty text appends nothing.
TEST(PageWriterTest, AppendsEscapedTextAndKeepsUtf8) {
    DString page("<p>");
    AppendEscaped(page, "Jos\xC3\xA9 <b>&\"x\"</b> 'y'");
    AppendEscaped(page, DString());
    EXPECT_STREQ(page.Text(), "<p>Jos\xC3\xA9 &lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt; 'y'");
}

// Every line ends in CRLF, and the charset meta comes before the title, whose text is escaped.
TEST(PageWriterTest, PageHeadDeclaresUtf8FirstAndEscapesTheTitle) {
    DString page("");
    AppendPageHead(page, "Open <A&B>");
    EXPECT_STREQ(page.Text(),
                 "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                 "<title>Open &lt;A&amp;B&gt;</title>\r\n"
                 "<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />\r\n"
                 "</head>\r\n<body>\r\n");
}

struct TimeCase {
    double value;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.value, c.text);
}

class ReportTimeTextTest : public testing::TestWithParam<TimeCase> {};

// The value counts days. A fraction alone gives a time, a whole number gives a date, and both give
// a date and time rounded to the nearest second. So 86399.8 s rounds up to midnight of the next
// day.
TEST_P(ReportTimeTextTest, FormsByKindOfValue) {
    EXPECT_STREQ(ReportTimeText(GetParam().value).Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReportTimeTextTest,
    testing::Values(
        TimeCase{0, "00:00:00"}, TimeCase{(13 * 3600 + 5 * 60 + 7.4) / 86400.0, "13:05:07"},
        TimeCase{(13 * 3600 + 5 * 60 + 7.6) / 86400.0, "13:05:08"}, TimeCase{37817, "2003-07-15"},
        TimeCase{37817 + (9 * 3600 + 30 * 60 + 59.7) / 86400.0, "2003-07-15 09:31:00"},
        TimeCase{37817 + 86399.8 / 86400.0, "2003-07-16 00:00:00"}, TimeCase{2958465, "9999-12-31"},
        // Reals no calendar holds are shown as no time at all.
        TimeCase{1e19, ""}, TimeCase{1e300, ""}, TimeCase{-1e300, ""}, TimeCase{HUGE_VAL, ""},
        TimeCase{-HUGE_VAL, ""}, TimeCase{NAN, ""}));

TEST(PageWriterTest, TimeOfDayOutsideTheCalendarIsEmpty) {
    // 0.75 of a day is 18:00:00. Infinities, NaN and values as large as 1e19 give an empty text.
    EXPECT_STREQ(TimeOfDayText(37817.75).Text(), "18:00:00");
    for (double value : {1e19, -1e19, HUGE_VAL, -HUGE_VAL, static_cast<double>(NAN)})
        EXPECT_STREQ(TimeOfDayText(value).Text(), "") << value;
}

TEST(PageWriterTest, LogoStandsUnquotedAndNeedsNoNetwork) {
    std::string url = LogoUrl().Text();
    // The logo is a data URI holding the SVG itself, with none of the characters that would need
    // an attribute to be quoted.
    EXPECT_EQ(url.rfind("data:image/svg+xml,", 0), 0u);
    EXPECT_EQ(url.find_first_of(" \t\"'=<>`"), std::string::npos);
    EXPECT_NE(url.find("%3Csvg"), std::string::npos);
}

TEST(PageWriterTest, WritesTheTextByteForByte) {
    TempDir dir;
    std::string path = dir.File("page.htm");
    DString text("<p>\xC3\xA9</p>\r\n");
    ASSERT_TRUE(WriteReportFile(path.c_str(), text));
    EXPECT_EQ(ReadFile(path), std::string("<p>\xC3\xA9</p>\r\n"));
    // Writing into a directory that does not exist returns false.
    EXPECT_FALSE(WriteReportFile(dir.File("missing/page.htm").c_str(), text));
}

// Set by RecordPrint so the test can see the registered printer was called with the path.
bool g_printed_called = false;
DString g_printed;

bool RecordPrint(const DString& path) {
    g_printed_called = true;
    g_printed = path;
    return true;
}

TEST(PageWriterTest, PrintingGoesToTheRegisteredPrinterOrSaysThereIsNone) {
    TRecordingMessageSink sink;
    TScopedMessageSink scope(&sink);
    // Saves the current printer so it can be restored at the end. With none set, PrintReportFile
    // returns false and posts one message naming the file.
    TReportPrinter before = SetReportPrinter(nullptr);
    EXPECT_FALSE(PrintReportFile("/tmp/Arxiu1.htm"));
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_STREQ(sink.Messages()[0].text.Text(),
                 "No printer is available. The report was written to /tmp/Arxiu1.htm");

    SetReportPrinter(&RecordPrint);
    EXPECT_TRUE(PrintReportFile("/tmp/Arxiu2.htm"));
    EXPECT_TRUE(g_printed_called);
    EXPECT_STREQ(g_printed.Text(), "/tmp/Arxiu2.htm");
    SetReportPrinter(before);
}

}  // namespace
