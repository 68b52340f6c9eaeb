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

std::string ReadFile(const std::string& path);
// The standard output of a shell command.
std::string CommandOutput(const std::string& command);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testing_support
