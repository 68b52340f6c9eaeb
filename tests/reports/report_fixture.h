// Helpers of the report tests: competition files made from the build's
// template and filled with SQL, direct looks into a file, and the pages read
// back as lines and table rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/module.h"
#include "base/message.h"
#include "db/database.h"
#include "demo/democompetition.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "support/support.h"

namespace report_testing {

inline std::string BuiltTemplate() {
    return std::string(VENTALO_BUILD_DIR) + "/Data/Templates/Template.mdb";
}

using testing_support::Sql;

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CRLF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The table rows of a page: the lines between a "<tr>" line and the next
// "</tr>" line.
inline std::vector<std::vector<std::string>> Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    bool in_row = false;
    for (const std::string& line : Lines(text)) {
        if (line == "<tr>") {
            rows.emplace_back();
            in_row = true;
        } else if (line == "</tr>") {
            in_row = false;
        } else if (in_row) {
            rows.back().push_back(line);
        }
    }
    return rows;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A competition file in a temporary directory, the module loaded with its
// program directory there, and messages recorded.
class ReportFileTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::copy_file(BuiltTemplate(), path_); }
    void TearDown() override { ModuleDatabase().Close(); }

    std::string Sql(const std::string& sql) { return report_testing::Sql(path_, sql); }
    // Replaces the file with the demo competition (90 pilots, five tasks).
    void MakeDemo() {
        std::filesystem::create_directories(dir_.Path() / "Data/Templates");
        std::filesystem::copy_file(BuiltTemplate(), dir_.Path() / "Data/Templates/Template.mdb",
                                   std::filesystem::copy_options::overwrite_existing);
        WriteDemoCompetition(path_.c_str(), TDemoOptions());
    }
    // Every score and total of the file, to compare before and after a run.
    std::string Scores() {
        return Sql(
            "SELECT group_concat(ifnull(resScore, 'N') || '/' || ifnull(resPlace, 'N'))"
            " FROM tblResult; SELECT group_concat(ifnull(pilCompetitionScore, 'N'))"
            " FROM tblPilot");
    }
    bool OpenDatabase() {
        DString error("");
        bool ok = ModuleDatabase().Open(TStringNomFitx(path_.c_str()), error);
        EXPECT_TRUE(ok) << error.Text();
        return ok;
    }
    void ExpectIntact() { EXPECT_EQ(Sql("PRAGMA integrity_check"), "ok"); }

    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    TModuleScope module_;
    TRecordingMessageSink messages_;
    TScopedMessageSink message_scope_{&messages_};
    std::string path_ = dir_.File("race.mdb");
};

// The demo competition, its pages written beside it, scored over all pilots
// and shown in preview.
class DemoReportTest : public ReportFileTest {
protected:
    void SetUp() override {
        ReportFileTest::SetUp();
        MakeDemo();
        SetReportDirectory(dir_.Path().string().c_str());
        ScoreAllPilots = true;
        PreviewMode = true;
    }
};

}  // namespace report_testing
