// Shared test helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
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

// Adds CHECK (check) to table in the SQLite file at path, so that a write
// breaking it fails: triggers stored in a competition file never run, so a
// constraint is how a test makes one write fail. Open connections see the
// change at their next statement.
void AddCheckConstraint(const std::string& path, const std::string& table,
                        const std::string& check);

// Parameterised tests get names and listings that read and stay the same
// from build to build. A case with a `name` field is named after it,
//   INSTANTIATE_TEST_SUITE_P(Cases, Foo, testing::Values(...), CaseName());
// and every case type gets a PrintTo beside it (found by argument-dependent
// lookup) that prints its name, or its fields with PrintFields:
//   void PrintTo(const FooCase& c, std::ostream* os) { PrintFields(os, c.a, c.b); }
// Without one, a listing shows the case's raw bytes, addresses included.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

template <class... Fields>
void PrintFields(std::ostream* os, const Fields&... fields) {
    const char* separator = "";
    ((*os << separator << testing::PrintToString(fields), separator = ", "), ...);
}

// What a program run through the shell printed and how it ended.
struct CommandRun {
    int status = -1;  // the exit code; -1 when the program did not exit
    std::string out;
    std::string err;
};

// Runs command_line with the shell, its stderr sent to err_file and read back.
CommandRun RunCommand(const std::string& command_line, const std::string& err_file);

// Runs sql (one or more statements) on the SQLite file at path and returns
// the first column of every row, joined by '|' (NULL as "NULL"). Fails the
// test on an error.
std::string Sql(const std::string& path, const std::string& sql);

// The SQLite file at path as SQL text (the sqlite3 program's .dump): two
// dumps are equal exactly when the files hold the same schema and rows.
std::string Dump(const std::string& path);

std::string ReadFile(const std::string& path);
// Whether bytes are well-formed UTF-8, as the C library's converter reads it.
bool IsWellFormedUtf8(const std::string& bytes);
// The standard output of a shell command.
std::string CommandOutput(const std::string& command);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testing_support
