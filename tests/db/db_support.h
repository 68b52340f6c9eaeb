// Helpers shared by the database tests: competition files made from the
// build's template, direct looks into a file with the SQLite library, and a
// second process that holds a file's write lock.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "db/database.h"
#include "support/support.h"

namespace db_testing {

inline std::string BuiltTemplate() {
    return std::string(VENTALO_BUILD_DIR) + "/Data/Templates/Template.mdb";
}

// A copy of the template named `name` in dir.
inline std::string CopyTemplate(const testing_support::TempDir& dir, const std::string& name) {
    std::string path = dir.File(name);
    std::filesystem::copy_file(BuiltTemplate(), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

using testing_support::Sql;

inline void ExpectIntact(const std::string& path) {
    EXPECT_EQ(Sql(path, "PRAGMA integrity_check"), "ok") << path;
}

// Resets the process-wide connection method around each test, so tests do
// not depend on their order.
class MethodReset {
public:
    MethodReset() {
        connectionMethod = -1;
        FailConnectionMethodForTesting(-1);
    }
    ~MethodReset() {
        connectionMethod = -1;
        FailConnectionMethodForTesting(-1);
    }
};

// Makes `method` the one a fresh TBasedatos_RACE connects with.
inline void UseMethod(int method) { connectionMethod = method; }

// A second process that opens path, takes the write lock with a pending
// change and keeps it until Release() or destruction.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            char ok = 'n';
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE tblCompetition SET comName = 'held'",
                             nullptr, nullptr, nullptr) == SQLITE_OK) {
                ok = 'y';
            }
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            char byte;
            while (read(release[0], &byte, 1) > 0) {
            }
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = 'n';
        if (read(ready[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "the lock holder failed";
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (pid_ <= 0) return;
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

}  // namespace db_testing
