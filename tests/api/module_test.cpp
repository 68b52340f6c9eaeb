/*
 * Tests the module's public entry points: how Init_Competition treats the program path and owner
 * window, the defaults and copying of TFormParams, the module lifetime and its log file, and which
 * symbols the built shared library exports. Each test points VENTALO_HOME at a fresh temporary
 * directory, so the log and lookups land there.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "api/entrypoints.h"
#include "api/formparams.h"
#include "base/message.h"
#include "base/registra.h"
#include "support/support.h"

namespace {

// Routes shown messages into messages_ for each test. env_ is declared after home_, and members
// are built in declaration order, so the directory exists before the variable names it.
class InitCompetition : public ::testing::Test {
protected:
    testing_support::TempDir home_;
    testing_support::ScopedEnv env_{"VENTALO_HOME", home_.Path().string()};
    TRecordingMessageSink messages_;
    TScopedMessageSink sink_{&messages_};
};

TEST_F(InitCompetition, ExistingDirectoryPartGivesNoMessage) {
    // These form pointers are fake addresses, used in this test only to compare with OwnerWindow.
    auto* form = reinterpret_cast<Forms::TForm*>(0x1234);
    std::string with_backslash = home_.Path().string() + "\\";
    // A directory path ending in a backslash and a file path inside an existing directory both
    // count as an existing directory part.
    std::string with_slash = home_.File("host.exe");
    EXPECT_EQ(Init_Competition(with_backslash.c_str(), form), 1);
    EXPECT_EQ(Init_Competition(with_slash.c_str(), form), 1);
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_EQ(OwnerWindow(), form);
    // Reset so the owner does not carry over into later tests.
    SetOwnerWindow(nullptr);
}

TEST_F(InitCompetition, MissingDirectoryShowsTheMessageAndStillReturnsOne) {
    auto* first = reinterpret_cast<Forms::TForm*>(0x1);
    auto* second = reinterpret_cast<Forms::TForm*>(0x2);
    std::string missing = home_.File("nope/host.exe");
    // A missing directory, a path with no separator and an empty path each show one message; with
    // the call below that makes the four checked.
    for (const char* path : {missing.c_str(), "no-separator", ""}) {
        EXPECT_EQ(Init_Competition(path, first), 1);
    }
    EXPECT_EQ(Init_Competition(missing.c_str(), second), 1);
    auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_STREQ(shown[0].text.Text(), "Temp directory not found");
    EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
    // The last form given is the owner.
    EXPECT_EQ(OwnerWindow(), second);
    SetOwnerWindow(nullptr);
}

TEST(FormParams, DefaultHasNullTextsAndZeroTimes) {
    TFormParams p;
    EXPECT_TRUE(p.FastestPilot.IsNull());
    EXPECT_TRUE(p.FirstESPilot.IsNull());
    EXPECT_TRUE(p.FirstStartPilot.IsNull());
    EXPECT_TRUE(p.BestScoreText.IsNull());
    EXPECT_EQ(p.BestTime, 0.0);
    EXPECT_EQ(p.FirstESTime, 0.0);
    EXPECT_EQ(p.FirstStartTime, 0.0);
    EXPECT_EQ(p.ReservedTime, 0.0);
}

// After b is assigned from a, changing a's text must leave b's text unchanged.
TEST(FormParams, CopiesTextsByValue) {
    TFormParams a;
    a.FastestPilot = "Ana Pérez";
    TFormParams b;
    b = a;
    a.FastestPilot = "changed";
    EXPECT_STREQ(b.FastestPilot.Text(), "Ana Pérez");
}

// Loading writes " Start\n" to ventalo.log; leaving both scopes unloads the module and clears the
// log pointer, and a nested scope does not load again.
TEST(ModuleLifetime, LoadWritesTheLogAndUnloadReleasesIt) {
    testing_support::TempDir home;
    testing_support::ScopedEnv env("VENTALO_HOME", home.Path().string());
    ASSERT_FALSE(ModuleLoaded());
    {
        TModuleScope module;
        EXPECT_TRUE(ModuleLoaded());
        EXPECT_NE(ModuleLog(), nullptr);
        TModuleScope nested;  // does not load twice
        EXPECT_TRUE(ModuleLoaded());
    }
    EXPECT_FALSE(ModuleLoaded());
    EXPECT_EQ(ModuleLog(), nullptr);
    EXPECT_NE(testing_support::ReadFile(home.File("ventalo.log")).find(" Start\n"),
              std::string::npos);
}

// The shared library loads, exports its entry points and keeps the rest hidden.
TEST(SharedLibrary, ExportsOnlyTheEntryPoints) {
    testing_support::TempDir home;
    testing_support::ScopedEnv env("VENTALO_HOME", home.Path().string());
    // VENTALO_BUILD_DIR is supplied by the build and names the directory holding the built
    // library.
    std::string library = std::string(VENTALO_BUILD_DIR) + "/libventalo.so";
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // at the first call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Mangled name of Init_Competition(const char*, QWidget*).
    EXPECT_NE(dlsym(handle, "_Z16Init_CompetitionPKcP7QWidget"), nullptr);
    // A hidden internal: DString::Length().
    EXPECT_EQ(dlsym(handle, "_ZNK7DString6LengthEv"), nullptr);
    // Loading the library wrote its start banner.
    EXPECT_TRUE(std::filesystem::exists(home.File("ventalo.log")));
    dlclose(handle);
}

}  // namespace
