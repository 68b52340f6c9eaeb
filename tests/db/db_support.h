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

// Runs sql on the file with the SQLite library and returns the first column
// of every row, joined by '|'. Fails the test on an error.
inline std::string Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = sql.c_str();
    while (tail != nullptr && *tail != '\0') {
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
            break;
        }
        if (stmt == nullptr) break;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!out.empty()) out += "|";
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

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
