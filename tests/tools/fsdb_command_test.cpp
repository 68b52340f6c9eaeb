// ventalo fsdb import and export, run as the built tool: the road from the
// official program's file to a published site, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

using testing_support::ReadFile;
using testing_support::Sql;
using testing_support::WriteFile;

// The .fsdb file every test here imports. The import summary below expects its counts: 11 pilots,
// 1 task, 9 flights and 3 penalties.
const std::string kSpring =
    VENTALO_SOURCE_DIR "/tests/interchange/data/spring-meeting-2020-task1.fsdb";

class FsdbCommandTest : public ::testing::Test {
protected:
    // Runs the built tool under timeout -s KILL 120, so a command that hangs is killed after two
    // minutes instead of stalling the suite. Stderr is collected through err.txt in the test's own
    // folder.
    testing_support::CommandRun Run(const std::string& args) {
        return testing_support::RunCommand(
            "timeout -s KILL 120 " VENTALO_BUILD_DIR "/ventalo " + args, dir_.File("err.txt"));
    }

    testing_support::TempDir dir_;
    // Declared after dir_ on purpose, because members are initialised in declaration order. If the
    // two fields were swapped, File would be called on a TempDir that does not exist yet.
    std::string file_ = dir_.File("spring.mdb");
};

TEST_F(FsdbCommandTest, ImportRescorePublish) {
    auto imported = Run("fsdb import " + file_ + " " + kSpring);
    ASSERT_EQ(imported.status, 0) << imported.err;
    // rfind(text, 0) returns 0 only when the output starts with the text, so the import may print
    // further lines after the attributes line.
    EXPECT_EQ(imported.out.rfind("Imported " + kSpring + " into " + file_ +
                                     ": 11 pilots, 1 tasks, 9 flights, 3 penalties\n"
                                     "Attributes: fai_n, Live\n",
                                 0),
              0u)
        << imported.out;
    auto shown = Run("task show " + file_ + " 1");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("Distance as the imported .fsdb file measured it: 73.823 km; speed "
                             "section: 70.778 km"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Race, start exit, gates 13:30:00"), std::string::npos) << shown.out;

    auto scored = Run("score " + file_ + " 1");
    EXPECT_EQ(scored.status, 0) << scored.err;
    // ifnull turns a missing penalty type into 0, so this counts every LO or GOAL flight without a
    // penalty that got a positive score after rescoring.
    EXPECT_EQ(Sql(file_,
                  "SELECT count(*) FROM tblResult WHERE resStatus IN ('LO', 'GOAL') AND "
                  "ifnull(resPenaltyType, 0) = 0 AND resScore > 0"),
              "6")
        << "the six pilots who flew without a penalty score";
    auto site = Run("publish " + file_ + " " + dir_.File("site"));
    EXPECT_EQ(site.status, 0) << site.err;
    EXPECT_TRUE(std::filesystem::exists(dir_.File("site/task-1.html")));

    // Out again, and in again: the same pilots, course and flights.
    auto out = Run("fsdb export " + file_ + " " + dir_.File("out.fsdb"));
    ASSERT_EQ(out.status, 0) << out.err;
    // The export counts one task, scored by the score command run earlier in this test.
    EXPECT_EQ(out.out,
              "Wrote " + dir_.File("out.fsdb") + ": 11 pilots, 1 tasks, 1 of them scored\n");
    auto again = Run("fsdb import " + dir_.File("again.mdb") + " " + dir_.File("out.fsdb"));
    ASSERT_EQ(again.status, 0) << again.err;
    // Builds one string per pilot, in pilot-number order: number, status, distance (only for LO or
    // GOAL flights) and penalty value. Comparing this string between the two files checks the
    // round trip without relying on primary keys.
    const char* same =
        "SELECT group_concat(pilNumber || resStatus || CASE WHEN resStatus IN ('LO', 'GOAL') THEN "
        "resDistance ELSE '' END || resPenaltyValue, ',') FROM (SELECT * FROM tblResult JOIN "
        "tblPilot USING (pilPk) ORDER BY pilNumber)";
    EXPECT_EQ(Sql(dir_.File("again.mdb"), same), Sql(file_, same));
}

TEST_F(FsdbCommandTest, RefusedInputAndTargetsLeaveEveryFileAsItWas) {
    ASSERT_EQ(Run("fsdb import " + file_ + " " + kSpring).status, 0);
    const std::string before = ReadFile(file_);
    std::string bad = ReadFile(kSpring);
    bad.replace(bad.find("radius=\"22000\""), 14, "radius=\"-1\"");
    WriteFile(dir_.File("bad.fsdb"), bad);
    // Keeping only the first 5000 bytes cuts the XML in the middle, so the import has to call it
    // not well-formed.
    WriteFile(dir_.File("cut.fsdb"), ReadFile(kSpring).substr(0, 5000));
    // Opening a FIFO for reading blocks until a writer appears. The expected quick refusal
    // therefore has to come from checking the file's kind; a run that opened the FIFO would hang
    // until the 120-second kill.
    ASSERT_EQ(mkfifo(dir_.File("fifo.fsdb").c_str(), 0600), 0);
    struct Case {
        std::string args;
        std::string message;
    };
    // Every case must exit with status 1 and print its message on stderr. The first case is
    // refused because the earlier import already created file_ and no --force is given.
    const Case cases[] = {
        {"fsdb import " + file_ + " " + kSpring, file_ + " exists; give --force to replace it"},
        {"fsdb import " + file_ + " " + dir_.File("bad.fsdb") + " --force",
         dir_.File("bad.fsdb") +
             ", line 11: <FsTurnpoint> attribute radius \"-1\" is not a radius"},
        {"fsdb import " + file_ + " " + dir_.File("cut.fsdb") + " --force",
         "not a well-formed .fsdb file"},
        // A FIFO would wait for a writer, /dev/zero never ends.
        {"fsdb import " + file_ + " " + dir_.File("fifo.fsdb") + " --force",
         "is not a regular file (a FIFO)"},
        {"fsdb import " + file_ + " /dev/zero --force", "is not a regular file"},
        {"fsdb import " + file_ + " " + file_ + " --force",
         "is the .fsdb file " + file_ + " itself"},
        {"fsdb export " + file_ + " " + file_, "is the competition file"},
        {"fsdb export " + file_ + " " + file_ + "-wal", "where SQLite keeps changes"},
    };
    for (const Case& k : cases) {
        auto run = Run(k.args);
        EXPECT_EQ(run.status, 1) << k.args;
        EXPECT_NE(run.err.find(k.message), std::string::npos) << k.args << ": " << run.err;
        // Compares the whole file byte for byte, so even the refusals given --force must leave the
        // competition exactly as the first import wrote it.
        EXPECT_EQ(ReadFile(file_), before) << k.args;
    }
    // A file made before the later columns is exported once upgraded.
    Sql(file_, "ALTER TABLE tblTask DROP COLUMN tasStopTime");
    // After tasStopTime is dropped, the file looks older than the tool's schema. The export must
    // refuse, name the upgrade command, and not create old.fsdb.
    auto old = Run("fsdb export " + file_ + " " + dir_.File("old.fsdb"));
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.err.find("run ventalo upgrade " + file_), std::string::npos) << old.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("old.fsdb")));
}

}  // namespace
