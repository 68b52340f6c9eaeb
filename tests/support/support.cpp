#include "support/support.h"

#include <iconv.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace testing_support {

TempDir::TempDir() {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ =
            base / ("ventalo-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    if (had_value_) old_value_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_value_) {
        setenv(name_.c_str(), old_value_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

CommaLocale::CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            active_ = std::localeconv()->decimal_point[0] == ',';
            if (active_) return;
        }
    }
    ADD_FAILURE()
        << "no locale with a decimal comma is installed (scripts/setup.sh generates de_DE.UTF-8)";
}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, "C"); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

bool IsWellFormedUtf8(const std::string& bytes) {
    iconv_t check = iconv_open("UTF-8", "UTF-8");
    if (check == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot read UTF-8";
        return false;
    }
    std::string in = bytes;
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in_at = in.data();
    size_t in_left = in.size();
    char* out_at = out.data();
    size_t out_left = out.size();
    size_t done = iconv(check, &in_at, &in_left, &out_at, &out_left);
    iconv_close(check);
    return done != static_cast<size_t>(-1) && in_left == 0;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

void AddCheckConstraint(const std::string& path, const std::string& table,
                        const std::string& check) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    int version = 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    std::string sql =
        "PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = substr(rtrim(sql), 1, length(rtrim(sql)) - 1) || "
        "', CHECK (" +
        check + "))' WHERE type = 'table' AND name = '" + table +
        "';"
        "PRAGMA writable_schema = OFF;"
        "PRAGMA schema_version = " +
        std::to_string(version + 1) + ";";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

std::string Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return out;
    }
    sqlite3_busy_timeout(db, 5000);
    const char* tail = sql.c_str();
    while (tail != nullptr && *tail != '\0') {
        sqlite3_stmt* stmt = nullptr;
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

CommandRun RunCommand(const std::string& command_line, const std::string& err_file) {
    CommandRun run;
    FILE* pipe = popen((command_line + " 2>" + err_file).c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(err_file);
    return run;
}

}  // namespace testing_support

std::string testing_support::Dump(const std::string& path) {
    std::string dump = CommandOutput("sqlite3 -readonly '" + path + "' .dump");
    EXPECT_NE(dump.find("CREATE TABLE tblPilot"), std::string::npos) << "cannot dump " << path;
    return dump;
}

std::string testing_support::CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}
