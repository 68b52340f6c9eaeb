// Outputs written whole or not at all, and the targets no output may take.
#include "base/wholefile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

class WholeFileTest : public ::testing::Test {
protected:
    // The names in the folder, to see that no temporary file stays behind.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    bool Write(const std::string& path, const std::string& text) {
        error_.clear();
        return WriteWholeFile(path, text.data(), text.size(), error_);
    }

    testing_support::TempDir dir_;
    std::string error_;
};

TEST_F(WholeFileTest, WritesANewFileWithTheUsualPermissions) {
    std::string path = dir_.File("page.htm");
    ASSERT_TRUE(Write(path, "<html>new</html>")) << error_;
    EXPECT_EQ(ReadFile(path), "<html>new</html>");
    mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(Names(), std::set<std::string>{"page.htm"});
}

TEST_F(WholeFileTest, AReplacedFileKeepsItsPermissions) {
    std::string path = dir_.File("page.htm");
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Write(path, "new")) << error_;
    EXPECT_EQ(ReadFile(path), "new");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(WholeFileTest, ALinkIsWrittenThroughAndStaysALink) {
    fs::create_directory(dir_.File("real"));
    WriteFile(dir_.File("real/page.htm"), "old");
    fs::create_symlink("real/page.htm", dir_.File("link.htm"));
    ASSERT_TRUE(Write(dir_.File("link.htm"), "new")) << error_;
    EXPECT_TRUE(fs::is_symlink(dir_.File("link.htm")));
    EXPECT_EQ(ReadFile(dir_.File("real/page.htm")), "new");
}

TEST_F(WholeFileTest, ANameAsLongAsAFolderTakesIsWritten) {
    std::string path = dir_.File(std::string(255, 'p'));
    ASSERT_TRUE(Write(path, "text")) << error_;
    EXPECT_EQ(ReadFile(path), "text");
    EXPECT_EQ(Names().size(), 1u);
}

struct TRefusedTarget {
    const char* name;
    std::string (*prepare)(const fs::path& dir);  // gives the target
    const char* message;
};

void PrintTo(const TRefusedTarget& c, std::ostream* os) { *os << c.name; }

const TRefusedTarget kRefusedTargets[] = {
    {"Fifo",
     [](const fs::path& d) {
         mkfifo((d / "fifo").c_str(), 0644);
         return (d / "fifo").string();
     },
     "is not a regular file"},
    {"Folder",
     [](const fs::path& d) {
         fs::create_directory(d / "folder");
         return (d / "folder").string();
     },
     "is not a regular file"},
    {"LinkToADevice",
     [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "null");
         return (d / "null").string();
     },
     "is not a regular file"},
    {"MissingFolder", [](const fs::path& d) { return (d / "no/such/page.htm").string(); },
     "No such file or directory"},
};

class WholeFileRefusal : public WholeFileTest,
                         public ::testing::WithParamInterface<TRefusedTarget> {};

// Nothing is written or waited on, and the reason names the target.
TEST_P(WholeFileRefusal, WritesNothing) {
    std::string target = GetParam().prepare(dir_.Path());
    std::set<std::string> before = Names();
    EXPECT_FALSE(Write(target, "text"));
    EXPECT_NE(error_.find(target), std::string::npos) << error_;
    EXPECT_NE(error_.find(GetParam().message), std::string::npos) << error_;
    EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, WholeFileRefusal, ::testing::ValuesIn(kRefusedTargets),
                         testing_support::CaseName());

// A write that fails part way (the file size limit stands in for a full
// disk) leaves the old file whole and no temporary file; run in a child so
// that the limit stays there.
TEST_F(WholeFileTest, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
    std::string path = dir_.File("page.htm");
    WriteFile(path, "the old page");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            16 * 1024, 16 * 1024
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(1 << 20, 'x');
        std::string error;
        bool written = WriteWholeFile(path, big.data(), big.size(), error);
        bool names_it = error.find(path) != std::string::npos &&
                        error.find("could not be written whole") != std::string::npos;
        _exit(!written && names_it ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with its reason";
    EXPECT_EQ(ReadFile(path), "the old page");
    EXPECT_EQ(Names(), std::set<std::string>{"page.htm"});
}

// --- Targets no output may take ----------------------------------------------

struct TTargetCase {
    const char* name;
    // Prepares the folder (holding c.mdb) and gives the target.
    std::string (*prepare)(const fs::path& dir);
    const char* problem;  // part of the problem; "" for none
};

void PrintTo(const TTargetCase& c, std::ostream* os) { *os << c.name; }

const TTargetCase kTargetCases[] = {
    {"AnotherFile", [](const fs::path& d) { return (d / "page.htm").string(); }, ""},
    {"TheCompetitionFile", [](const fs::path& d) { return (d / "c.mdb").string(); },
     "is the competition file"},
    {"ThroughAnotherPath", [](const fs::path& d) { return (d / "sub/../c.mdb").string(); },
     "is the competition file"},
    {"ALinkToIt",
     [](const fs::path& d) {
         fs::create_symlink(d / "c.mdb", d / "link");
         return (d / "link").string();
     },
     "is the competition file"},
    {"AHardLinkToIt",
     [](const fs::path& d) {
         fs::create_hard_link(d / "c.mdb", d / "hard");
         return (d / "hard").string();
     },
     "is the competition file"},
    {"ItsWriteAheadLog", [](const fs::path& d) { return (d / "c.mdb-wal").string(); },
     "is c.mdb-wal"},
    {"ItsSharedMemory", [](const fs::path& d) { return (d / "c.mdb-shm").string(); },
     "is c.mdb-shm"},
    {"ItsJournal", [](const fs::path& d) { return (d / "c.mdb-journal").string(); },
     "is c.mdb-journal"},
    {"ALinkToItsJournalNotYetThere",
     [](const fs::path& d) {
         fs::create_symlink(d / "c.mdb-journal", d / "page.htm");
         return (d / "page.htm").string();
     },
     "is c.mdb-journal"},
    {"AHardLinkToItsLog",
     [](const fs::path& d) {
         WriteFile((d / "c.mdb-wal").string(), "log");
         fs::create_hard_link(d / "c.mdb-wal", d / "page.htm");
         return (d / "page.htm").string();
     },
     "is c.mdb-wal"},
    {"AnotherFileEndingLikeALog", [](const fs::path& d) { return (d / "d.mdb-wal").string(); }, ""},
    {"AFifo",
     [](const fs::path& d) {
         mkfifo((d / "fifo").c_str(), 0644);
         return (d / "fifo").string();
     },
     "is not a regular file"},
};

class OutputTarget : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(OutputTarget, IsRefusedOnlyWhenItWouldHitTheCompetition) {
    testing_support::TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    WriteFile(dir.File("c.mdb"), "SQLite format 3");
    std::string target = GetParam().prepare(dir.Path());
    std::string problem = OutputTargetProblem(target, dir.File("c.mdb"));
    if (std::string(GetParam().problem).empty()) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    }
}

// The engine names its side files after the file a link leads to.
TEST_P(OutputTarget, IsJudgedTheSameWhenTheCompetitionIsOpenedThroughALink) {
    testing_support::TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    WriteFile(dir.File("c.mdb"), "SQLite format 3");
    fs::create_symlink(dir.Path() / "c.mdb", dir.Path() / "sub/race.mdb");
    std::string target = GetParam().prepare(dir.Path());
    std::string problem = OutputTargetProblem(target, dir.File("sub/race.mdb"));
    EXPECT_EQ(problem.empty(), std::string(GetParam().problem).empty()) << problem;
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTarget, ::testing::ValuesIn(kTargetCases),
                         testing_support::CaseName());

// A folder named like a file SQLite keeps beside the competition stops it
// from opening.
struct TFolderCase {
    const char* name;
    const char* folder;   // below the test's folder
    const char* problem;  // "": may be made
};

void PrintTo(const TFolderCase& c, std::ostream* os) { *os << c.name; }

class OutputFolder : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(OutputFolder, IsRefusedWhereItWouldTakeANameOfTheCompetitionsFiles) {
    testing_support::TempDir dir;
    WriteFile(dir.File("c.mdb"), "SQLite format 3");
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink(dir.Path() / "c.mdb", dir.Path() / "sub/race.mdb");
    for (const std::string& competition : {dir.File("c.mdb"), dir.File("sub/race.mdb")}) {
        const std::string problem = OutputFolderProblem(dir.File(GetParam().folder), competition);
        if (std::string(GetParam().problem).empty()) {
            EXPECT_EQ(problem, "") << competition;
        } else {
            EXPECT_NE(problem.find(GetParam().problem), std::string::npos)
                << competition << ": " << problem;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, OutputFolder,
    ::testing::Values(TFolderCase{"ItsWriteAheadLog", "c.mdb-wal", "take the name c.mdb-wal"},
                      TFolderCase{"ItsSharedMemory", "c.mdb-shm", "take the name c.mdb-shm"},
                      TFolderCase{"ItsJournal", "c.mdb-journal", "take the name c.mdb-journal"},
                      TFolderCase{"WithATrailingDot", "c.mdb-wal/.", "take the name c.mdb-wal"},
                      TFolderCase{"AFolderBelowIt", "c.mdb-wal/site", "take the name c.mdb-wal"},
                      TFolderCase{"ThroughAnotherPath", "sub/../c.mdb-shm",
                                  "take the name c.mdb-shm"},
                      TFolderCase{"AnotherName", "c.mdb-walk", ""},
                      TFolderCase{"AnotherFilesLog", "d.mdb-wal", ""},
                      TFolderCase{"ASite", "site", ""}),
    testing_support::CaseName());

TEST(SameOutput, TwoNamesOfOneFileCollide) {
    testing_support::TempDir dir;
    WriteFile(dir.File("page.htm"), "page");
    fs::create_symlink(dir.File("page.htm"), dir.File("link.pdf"));
    EXPECT_NE(SameOutputProblem(dir.File("page.htm"), "the page", dir.File("link.pdf"), "the PDF")
                  .find("is the page"),
              std::string::npos);
    EXPECT_NE(
        SameOutputProblem(dir.File("page.pdf"), "the page", dir.File("sub/../page.pdf"), "the PDF"),
        "");
    EXPECT_EQ(SameOutputProblem(dir.File("page.htm"), "the page", dir.File("page.pdf"), "the PDF"),
              "");
}

}  // namespace
