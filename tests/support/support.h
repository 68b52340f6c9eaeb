// Shared test helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/dstring.h"

namespace testing_support {

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::string old_value_;
    bool had_value_;
};

// Switches the whole process to a locale whose decimal separator is a comma
// (as a Qt application does from the user's environment); restores "C" after.
// Fails the test when no such locale is installed.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// What a program run through the shell printed and how it ended.
struct CommandRun {
    int status = -1;  // the exit code; -1 when the program did not exit
    std::string out;
    std::string err;
};

// Runs command_line with the shell, its stderr sent to err_file and read back.
CommandRun RunCommand(const std::string& command_line, const std::string& err_file);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testing_support
