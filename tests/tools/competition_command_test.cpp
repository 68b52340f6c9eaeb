// ventalo competition new, show and set: a competition made from the command
// line, and what each refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Sql;

class CompetitionCommandTest : public ::testing::Test {
protected:
    testing_support::CommandRun Run(const std::string& args) {
        return testing_support::RunCommand(
            "timeout -s KILL 60 " VENTALO_BUILD_DIR "/ventalo competition " + args,
            dir_.File("err.txt"));
    }
    std::string New(const std::string& extra = "") {
        return "new " + file_ +
               " --name 'Alps Open' --location Meduno --from 2025-07-01 --to 2025-07-07"
               " --utc-offset +02:00" +
               extra;
    }
    std::string Q(const std::string& sql) { return Sql(file_, sql); }

    testing_support::TempDir dir_;
    std::string file_ = dir_.File("c.mdb");
};

TEST_F(CompetitionCommandTest, NewCompetitionHoldsWhatScoringNeeds) {
    auto made = Run(New(" --formula gap --gap-version 2000 --sponsor 'Valley bank'"));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out,
              "Name:        Alps Open\n"
              "Location:    Meduno\n"
              "Days:        2025-07-01 to 2025-07-07\n"
              "UTC offset:  +02:00\n"
              "Formula:     GAP, parameters 10;70;30;2.5;1;2000;1;\n"
              "Sponsor:     Valley bank\n"
              "Tasks:       0\n"
              "Pilots:      0\n");
    EXPECT_EQ(Q("SELECT comName || '|' || comLocation || '|' || comDateFrom || '|' || comDateTo "
                "|| '|' || comUTCOffset || '|' || comFormulaID FROM tblCompetition"),
              "Alps Open|Meduno|45839.0|45845.0|120|1");
    EXPECT_EQ(Q("SELECT count(*) FROM tblCompetition"), "1");
    EXPECT_EQ(Q("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Run("show " + file_).out, made.out);
}

TEST_F(CompetitionCommandTest, SetChangesOnlyWhatItIsGiven) {
    ASSERT_EQ(Run(New()).status, 0);
    EXPECT_EQ(Q("SELECT forPk || ':' || forParameter FROM tblFormulaCompetition"),
              "1:10;70;30;2.5;1;2002;1;");  // GAP unless another formula is given
    auto set = Run("set " + file_ + " --to 2025-07-09 --formula PWC");
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("Days:        2025-07-01 to 2025-07-09\n"), std::string::npos);
    EXPECT_NE(set.out.find("Formula:     PWC, parameters 0;0;2000;\n"), std::string::npos);
    EXPECT_EQ(Q("SELECT comName || '|' || comFormulaID FROM tblCompetition"), "Alps Open|2");
    // The GAP parameters stay for a return to GAP; a version changes only its field.
    ASSERT_EQ(Run("set " + file_ + " --formula gap --gap-version 98").status, 0);
    EXPECT_EQ(Q("SELECT group_concat(forPk || ':' || forParameter, ' ') FROM "
                "(SELECT * FROM tblFormulaCompetition ORDER BY forPk)"),
              "1:10;70;30;2.5;1;98;1; 2:0;0;2000;");
}

TEST_F(CompetitionCommandTest, RefusedFieldsLeaveTheFileAsItWas) {
    ASSERT_EQ(Run(New()).status, 0);
    std::string before = ReadFile(file_);
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {New(), 1, "never written over one"},
        {"new " + dir_.File("d.mdb") + " --name X --location Y --from 2025-07-01 --to 2025-07-02",
         1, "needs its name, location, first and last day and UTC offset"},
        {"set " + file_ + " --from 2025-02-31", 2, "bad date 2025-02-31"},
        {"set " + file_ + " --from 0000-01-01", 2, "bad date 0000-01-01"},
        {"set " + file_ + " --to 2025-06-30", 1, "the last day is before the first"},
        {"set " + file_ + " --utc-offset 2", 2, "bad UTC offset 2"},
        {"set " + file_ + " --utc-offset +15:00", 1, "between -14:00 and +14:00"},
        {"set " + file_ + " --formula sahpa", 2, "unknown formula sahpa"},
        {"set " + file_ + " --formula fae --gap-version 2002", 1,
         "a GAP version needs the GAP formula"},
        {"set " + file_ + " --gap-version 2001", 1, "unknown GAP version 2001"},
        {"set " + file_ + " --name " + std::string(51, 'x'), 1,
         "the name is longer than 50 characters"},
        {"set " + file_ + " --name ' '", 1, "the name is empty"},
        {"set " + file_ + " --location", 2, "--location needs a value"},
        {"set " + file_ + " --place Y", 2, "unknown option --place"},
        {"show " + dir_.File("none.mdb"), 1, "none.mdb"},
    };
    for (const Case& k : cases) {
        auto run = Run(k.args);
        EXPECT_EQ(run.status, k.status) << k.args << ": " << run.err;
        EXPECT_NE(run.err.find(k.message), std::string::npos) << k.args << ": " << run.err;
        EXPECT_EQ(ReadFile(file_), before) << k.args;
    }
    EXPECT_FALSE(fs::exists(dir_.File("d.mdb")));
    EXPECT_EQ(fs::directory_iterator(dir_.Path()) == fs::directory_iterator(), false);
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "c.mdb" || name == "err.txt") << name;  // nothing left beside
    }
}

}  // namespace
