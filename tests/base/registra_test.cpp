#include "base/registra.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/support.h"

namespace {

using testing_support::ReadFile;

class RegistraTest : public ::testing::Test {
protected:
    testing_support::TempDir home_;
    testing_support::ScopedEnv env_{"VENTALO_HOME", home_.Path().string()};
    std::string LogPath() const { return home_.File("ventalo.log"); }
};

TEST_F(RegistraTest, FirstUseWritesTheMarkAndTheStartBanner) {
    { TRegistraGPS log; }
    std::string content = ReadFile(LogPath());
    std::regex banner("\r\n\\*{5}\r\n\\*{64}\n\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Start\n");
    EXPECT_TRUE(std::regex_match(content, banner)) << content;
}

TEST_F(RegistraTest, AnEntryWithoutLineFeedStaysOpenForTheNext) {
    {
        TRegistraGPS log;
        log.Write("Connected to /x.mdb mode=0", false);
        log.Write("next\n", false);
        log.Write("100% sure", true);
    }
    std::string content = ReadFile(LogPath());
    EXPECT_NE(content.find("\r\nConnected to /x.mdb mode=0\r\nnext\n"), std::string::npos)
        << content;
    // The last entry did not end a line: the destructor closes it with "fin".
    std::regex tail("\r\n\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  100% surefin\n$");
    EXPECT_TRUE(std::regex_search(content, tail)) << content;
}

TEST_F(RegistraTest, NoFinAfterAnEntryThatEndedALine) {
    {
        TRegistraGPS log;
        log.Write("done\n", false);
    }
    std::string content = ReadFile(LogPath());
    EXPECT_EQ(content.find("fin"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 7), "\r\ndone\n");
}

TEST_F(RegistraTest, AppendsToAnExistingLogAndMarksItsStart) {
    testing_support::WriteFile(LogPath(), "0123456789ABCDEF");
    { TRegistraGPS log; }
    std::string content = ReadFile(LogPath());
    EXPECT_EQ(content.substr(0, 16), "\r\n*****789ABCDEF");
    EXPECT_NE(content.find(" Start\n"), std::string::npos);
}

TEST_F(RegistraTest, RotatesAtTheSizeLimit) {
    testing_support::WriteFile(home_.File("ventalo.OLD"), "older");
    testing_support::WriteFile(LogPath(), std::string(TRegistra::kRotationSize - 50, 'x'));
    {
        TRegistraGPS log;  // the 93-byte banner entry crosses the limit
        EXPECT_TRUE(ReadFile(LogPath()) == " ") << "the log was not rotated";
        log.Write("after rotation\n", false);
    }
    std::string old = ReadFile(home_.File("ventalo.OLD"));
    EXPECT_GE(old.size(), static_cast<size_t>(TRegistra::kRotationSize));
    EXPECT_NE(old.find(" Start\n"), std::string::npos);
    EXPECT_EQ(ReadFile(LogPath()), "\r\n*****\r\nafter rotation\n");
}

// The limit is a size users and their log tools rely on, so it is written
// out here: a byte below it keeps the log, the size itself moves it.
struct RotationCase {
    const char* name;
    size_t size_after_entry;
    bool rotates;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

class LogRotationSizeTest : public RegistraTest,
                            public ::testing::WithParamInterface<RotationCase> {};

TEST_P(LogRotationSizeTest, RotatesFromTheLimitOn) {
    const RotationCase& c = GetParam();
    TRegistraGPS log;  // its banner ends a line: the file is closed again
    const std::string entry = "\r\nend\n";
    size_t now = ReadFile(LogPath()).size();
    ASSERT_LT(now + entry.size(), c.size_after_entry);
    std::string padded = ReadFile(LogPath());
    padded.append(c.size_after_entry - entry.size() - now, 'x');
    testing_support::WriteFile(LogPath(), padded);

    log.Write("end\n", false);
    EXPECT_EQ(std::filesystem::exists(home_.File("ventalo.OLD")), c.rotates);
    if (c.rotates) {
        EXPECT_EQ(std::filesystem::file_size(home_.File("ventalo.OLD")), c.size_after_entry);
        EXPECT_EQ(ReadFile(LogPath()), " ");
    } else {
        EXPECT_EQ(std::filesystem::file_size(LogPath()), c.size_after_entry);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogRotationSizeTest,
                         ::testing::Values(RotationCase{"OneByteBelow", 499'997, false},
                                           RotationCase{"AtTheLimit", 499'998, true},
                                           RotationCase{"Beyond", 520'000, true}),
                         testing_support::CaseName());

TEST_F(RegistraTest, BelowTheLimitNothingRotates) {
    testing_support::WriteFile(LogPath(), std::string(1000, 'x'));
    { TRegistraGPS log; }
    EXPECT_FALSE(std::filesystem::exists(home_.File("ventalo.OLD")));
}

// A log that cannot be opened is skipped, and the next entry tries again. A
// directory in the log file's place cannot be opened for writing by anyone,
// root included, so the test means the same whoever runs it.
TEST_F(RegistraTest, ALogThatCannotBeOpenedIsSkippedUntilItCanBe) {
    std::filesystem::create_directory(LogPath());
    {
        TRegistraGPS log;
        log.Write("lost\n", true);
        log.Write("also lost", false);
        EXPECT_TRUE(std::filesystem::is_empty(LogPath()));
        std::filesystem::remove(LogPath());
        log.Write("kept\n", false);
    }
    std::string content = ReadFile(LogPath());
    EXPECT_EQ(content, "\r\n*****\r\nkept\n");
}

TEST_F(RegistraTest, TheModuleLogIsRegisteredWhileItLives) {
    EXPECT_EQ(ModuleLog(), nullptr);
    {
        TRegistraGPS log;
        EXPECT_EQ(ModuleLog(), &log);
        LogWrite("through the module log\n", false);
    }
    EXPECT_EQ(ModuleLog(), nullptr);
    LogWrite("nobody listens\n", false);
    EXPECT_NE(ReadFile(LogPath()).find("through the module log"), std::string::npos);
    EXPECT_EQ(ReadFile(LogPath()).find("nobody listens"), std::string::npos);
}

}  // namespace
