#include "db/backend.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "base/exception.h"

namespace {

std::atomic<int> g_busy_timeout_ms{5000};

std::string Lower(const std::string& text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Savepoint(int depth) { return "vt_savepoint" + std::to_string(depth); }

}  // namespace

void SetBusyTimeout(int milliseconds) { g_busy_timeout_ms = milliseconds < 0 ? 0 : milliseconds; }

int BusyTimeout() { return g_busy_timeout_ms; }

bool IsLockedError(const char* engine_message) {
    if (engine_message == nullptr) return false;
    std::string lower = Lower(engine_message);
    return lower.find("database is locked") != std::string::npos ||
           lower.find("database table is locked") != std::string::npos ||
           lower.find("database is busy") != std::string::npos;
}

DString LockedMessage(const char* engine_message) {
    DString text;
    int ms = BusyTimeout();
    text << "The competition file is locked by another program and stayed locked for " << ms / 1000
         << "." << (ms % 1000) / 100 << " seconds (" << (engine_message ? engine_message : "")
         << "). Close the other program or wait until it has finished, then try again.";
    return text;
}

std::string QuoteIdentifier(const std::string& name) {
    std::string quoted("\"");
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    quoted += '"';
    return quoted;
}

void TConnectionBackend::BeginTransaction() {
    if (depth_ == 0) {
        Run("BEGIN IMMEDIATE");
    } else {
        Run(("SAVEPOINT " + Savepoint(depth_)).c_str());
    }
    ++depth_;
}

void TConnectionBackend::Commit() {
    if (depth_ == 0) throw Exception("Commit without a transaction");
    if (depth_ == 1) {
        // A failed COMMIT (a reader of another program keeps the file) leaves
        // the transaction open, so the caller can still roll it back.
        Run("COMMIT");
    } else {
        Run(("RELEASE " + Savepoint(depth_ - 1)).c_str());
    }
    --depth_;
}

void TConnectionBackend::Rollback() {
    if (depth_ == 0) throw Exception("Rollback without a transaction");
    --depth_;
    if (depth_ == 0) {
        Run("ROLLBACK");
    } else {
        std::string name = Savepoint(depth_);
        Run(("ROLLBACK TO " + name).c_str());
        Run(("RELEASE " + name).c_str());
    }
}

void TConnectionBackend::RollbackOpenTransaction() noexcept {
    if (depth_ == 0) return;
    depth_ = 0;
    try {
        Run("ROLLBACK");
    } catch (...) {
        // The engine rolls back on close anyway.
    }
}

bool TConnectionBackend::TableInfo(const std::string& table, TDbTableInfo& info) {
    std::string key = Lower(table);
    auto found = tables_.find(key);
    if (found != tables_.end()) {
        info = found->second;
        return !info.columns.empty();
    }
    TDbRows rows;
    DString sql;
    sql << "PRAGMA table_info(" << QuoteIdentifier(table).c_str() << ")";
    Query(sql, rows);
    TDbTableInfo read;
    int name_at = -1, type_at = -1, pk_at = -1;
    for (size_t i = 0; i < rows.columns.size(); ++i) {
        std::string name = Lower(rows.columns[i].name);
        if (name == "name") name_at = static_cast<int>(i);
        if (name == "type") type_at = static_cast<int>(i);
        if (name == "pk") pk_at = static_cast<int>(i);
    }
    if (name_at >= 0 && type_at >= 0 && pk_at >= 0) {
        size_t width = rows.columns.size();
        int keys = 0;
        for (int r = 0; r < rows.rowCount; ++r) {
            const TDbValue& name = rows.cells[r * width + name_at];
            const TDbValue& type = rows.cells[r * width + type_at];
            const TDbValue& pk = rows.cells[r * width + pk_at];
            read.columns.push_back(name.text);
            bool is_key = pk.kind == TDbValue::Kind::kInteger ? pk.integer > 0
                                                              : std::atoi(pk.text.c_str()) > 0;
            if (is_key) {
                ++keys;
                read.primaryKey = name.text;
                read.keyIsRowId = Lower(type.text) == "integer";
            }
        }
        if (keys != 1) {
            read.primaryKey.clear();
            read.keyIsRowId = false;
        }
    }
    tables_[key] = read;
    info = read;
    return !read.columns.empty();
}
