/*
 * Tests the path helpers: joining, splitting at the last slash or backslash, changing extensions,
 * turning backslashes into slashes, existence checks, InProgramDir resolving against VENTALO_HOME
 * or the running program's directory, and TCurrentDir. The parameterised suites list the input and
 * the expected output for each case.
 */
#include "base/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/support.h"

namespace {

std::string Str(const DString& s) { return s.Text(); }

struct JoinCase {
    const char* dir;
    const char* name;
    const char* expected;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.dir, c.name, c.expected);
}

class JoinPaths : public ::testing::TestWithParam<JoinCase> {};

// A separator is added only when dir does not already end in one, a backslash included, and an
// empty dir gives the name alone.
TEST_P(JoinPaths, AddsOneSeparator) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(Str(Join(c.dir, c.name)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinPaths,
                         ::testing::Values(JoinCase{"/data", "race.mdb", "/data/race.mdb"},
                                           JoinCase{"/data/", "race.mdb", "/data/race.mdb"},
                                           JoinCase{"", "race.mdb", "race.mdb"},
                                           JoinCase{"C:\\data\\", "race.mdb",
                                                    "C:\\data\\race.mdb"}));

struct SplitPathCase {
    const char* path;
    const char* directory;
    const char* file;
};

void PrintTo(const SplitPathCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.path, c.directory, c.file);
}

class SplitPaths : public ::testing::TestWithParam<SplitPathCase> {};

TEST_P(SplitPaths, SplitAtTheLastSeparatorOfEitherKind) {
    const SplitPathCase& c = GetParam();
    EXPECT_EQ(Str(DirectoryOf(c.path)), c.directory);
    EXPECT_EQ(Str(FileName(c.path)), c.file);
}

// "/x" keeps "/" as its directory, so the root is not lost, and a trailing separator leaves an
// empty file name.
INSTANTIATE_TEST_SUITE_P(Cases, SplitPaths,
                         ::testing::Values(SplitPathCase{"/a/b/race.mdb", "/a/b", "race.mdb"},
                                           SplitPathCase{"race.mdb", "", "race.mdb"},
                                           SplitPathCase{"", "", ""},
                                           SplitPathCase{"\\Data\\Templates\\Template.mdb",
                                                         "\\Data\\Templates", "Template.mdb"},
                                           SplitPathCase{"/a/b/", "/a/b", ""},
                                           SplitPathCase{"/x", "/", "x"},
                                           SplitPathCase{"dir/sub\\file", "dir/sub", "file"}));

struct ExtensionCase {
    const char* path;
    const char* ext;
    const char* expected;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.path, c.ext, c.expected);
}

class Extensions : public ::testing::TestWithParam<ExtensionCase> {};

// Only the file name is searched for a dot: "/my.dir/file" has none, so ".htm" is added with its
// dot supplied, and an empty extension removes only the last one, so "b.c.d" becomes "b.c".
TEST_P(Extensions, ReplaceOnlyTheFileNamesExtension) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(Str(ChangeExtension(c.path, c.ext)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Extensions,
    ::testing::Values(ExtensionCase{"/logs/ventalo.log", ".OLD", "/logs/ventalo.OLD"},
                      ExtensionCase{"c:\\logs\\ventalo.log", ".OLD", "c:\\logs\\ventalo.OLD"},
                      ExtensionCase{"/my.dir/file", "htm", "/my.dir/file.htm"},
                      ExtensionCase{"c:\\my.dir\\file", "htm", "c:\\my.dir\\file.htm"},
                      ExtensionCase{"/a/b.c.d", "", "/a/b.c"}));

TEST(Paths, ToPosixPathTurnsBackslashes) {
    EXPECT_EQ(Str(ToPosixPath("\\Data\\Templates\\Template.mdb")), "/Data/Templates/Template.mdb");
}

// DirectoryExists judges the directory part of the path, so the path of an existing file gives
// true, while "race.mdb", which has no directory part, gives false.
TEST(Paths, ExistenceTests) {
    testing_support::TempDir dir;
    std::string file = dir.File("race.mdb");
    testing_support::WriteFile(file, "x");
    EXPECT_TRUE(HasDrive(file.c_str()));
    EXPECT_FALSE(HasDrive("race.mdb"));
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(dir.File("missing.mdb").c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(file.c_str()));
    EXPECT_TRUE(DirectoryExists((dir.Path().string() + "/").c_str()));
    EXPECT_FALSE(DirectoryExists((dir.Path().string() + "/nope/x").c_str()));
    EXPECT_FALSE(DirectoryExists("race.mdb"));
}

// InProgramDir keeps only the file name, dropping "sub\\dir\\". The working directory is moved
// elsewhere to show it plays no part.
TEST(Paths, InProgramDirLandsInTheProgramDirectoryWhateverTheWorkingDirectory) {
    testing_support::TempDir home;
    testing_support::TempDir elsewhere;
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    {
        testing_support::ScopedEnv env("VENTALO_HOME", home.Path().string());
        DString path("sub\\dir\\ventalo.log");
        InProgramDir(path);
        EXPECT_EQ(Str(path), home.File("ventalo.log"));
    }
    // Without the override: the directory of the running program.
    unsetenv("VENTALO_HOME");
    DString bare("ventalo.log");
    InProgramDir(bare);
    auto exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(Str(bare), (exe_dir / "ventalo.log").string());
    // The EXPECT checks do not return early, so the previous working directory is always restored.
    std::filesystem::current_path(previous);
}

// The current directory must come back absolute and equal to what std::filesystem reports.
TEST(Paths, CurrentDirIsAbsolute) {
    TCurrentDir current;
    EXPECT_TRUE(HasDrive(current.Path()));
    EXPECT_EQ(Str(current.Path()), std::filesystem::current_path().string());
}

}  // namespace
