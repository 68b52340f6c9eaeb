// The SQLite library in-process: connection method 0.
#include <sqlite3.h>

#include <cctype>
#include <list>
#include <unordered_map>

#include "base/exception.h"
#include "db/backend.h"
#include "db/joinrewrite.h"

namespace {

// Prepared statements kept per SQL text; a scoring write-back repeats one
// UPDATE text for every result row.
constexpr size_t kStatementCacheSize = 32;

class TSqliteBackend : public TConnectionBackend {
public:
    explicit TSqliteBackend(const DString& path) {
        // One thread at a time uses a connection (the main thread, or the
        // report worker while the main thread waits), so the engine need not
        // lock it on every call.
        int rc = sqlite3_open_v2(path.Text(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            DString message(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            throw Exception(message);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyTimeout());
        // Texts of the race-management program quote literals with '"'.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
        // A competition file is data, never code: triggers stored in it do
        // not run on our writes, and its schema (the stored queries) may
        // call only harmless functions.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }

    bool RunsStoredTriggers() const override { return false; }

    ~TSqliteBackend() override {
        RollbackOpenTransaction();
        for (auto& entry : cache_) sqlite3_finalize(entry.second);
        sqlite3_close_v2(db_);
    }

    int Method() const override { return 0; }

    void Query(const DString& sql, TDbRows& rows) override {
        rows = TDbRows();
        std::string text = RewriteRightJoins(sql.Text());
        bool rewritten = text != sql.Text();
        std::string key;
        sqlite3_stmt* stmt = PreparedQuery(text, key);
        TResetGuard guard{stmt};
        ReadRows(stmt, rewritten, rows);
    }

    std::unique_ptr<TDbCursor> OpenCursor(const DString& sql) override {
        std::string text = RewriteRightJoins(sql.Text());
        bool rewritten = text != sql.Text();
        std::string key;
        sqlite3_stmt* stmt = PreparedQuery(text, key);
        // The cursor has the statement to itself until it gives it back.
        TakeOutOfCache(key);
        return std::make_unique<TSqliteCursor>(*this, stmt, std::move(key), rewritten);
    }

    void Query(const DString& sql, const std::vector<TDbValue>& params, TDbRows& rows) override {
        rows = TDbRows();
        std::string text = RewriteRightJoins(sql.Text());
        bool rewritten = text != sql.Text();
        sqlite3_stmt* stmt = Prepared(text);
        TResetGuard guard{stmt};
        Bind(stmt, params);
        ReadRows(stmt, rewritten, rows);
    }

    int64_t Execute(const std::string& sql, const std::vector<TDbValue>& params) override {
        sqlite3_stmt* stmt = Prepared(sql);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        Bind(stmt, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) Fail(rc);
        return sqlite3_changes64(db_);
    }

    int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }

    bool IsReadOnly() override { return sqlite3_db_readonly(db_, "main") == 1; }

protected:
    void Run(const char* sql) override {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(rc);
    }

private:
    // Steps a statement of its own through the rows a batch at a time, and
    // gives the statement back to the cache once the rows are read (or
    // finalizes it when the connection has gone: the library closes the
    // file only then).
    class TSqliteCursor : public TDbCursor {
    public:
        TSqliteCursor(TSqliteBackend& backend, sqlite3_stmt* stmt, std::string key,
                      bool rewritten)
            : backend_(backend),
              alive_(backend.LifetimeToken()),
              stmt_(stmt),
              key_(std::move(key)),
              rewritten_(rewritten) {}
        ~TSqliteCursor() override { Finish(); }

        bool Fetch(TDbRows& rows, int max_rows) override {
            rows.cells.Clear();
            rows.rowCount = 0;
            if (stmt_ == nullptr) return false;
            if (!started_) {
                started_ = true;
                rc_ = sqlite3_step(stmt_);
                if (rc_ != SQLITE_DONE && rc_ != SQLITE_ROW) backend_.Fail(rc_);
                ReadColumns(stmt_, rewritten_, rows);
            }
            int width = static_cast<int>(rows.columns.size());
            while (rc_ == SQLITE_ROW && rows.rowCount < max_rows) {
                ReadRow(stmt_, width, rows);
                rc_ = sqlite3_step(stmt_);
            }
            if (rc_ != SQLITE_DONE && rc_ != SQLITE_ROW) backend_.Fail(rc_);
            if (rc_ == SQLITE_DONE) Finish();
            return rows.rowCount > 0;
        }

    private:
        void Finish() {
            if (stmt_ == nullptr) return;
            if (alive_.expired()) {
                sqlite3_finalize(stmt_);
            } else {
                backend_.GiveBack(key_, stmt_);
            }
            stmt_ = nullptr;
        }

        TSqliteBackend& backend_;
        std::weak_ptr<void> alive_;
        sqlite3_stmt* stmt_;
        std::string key_;
        bool rewritten_;
        bool started_ = false;
        int rc_ = SQLITE_OK;
    };

    // The prepared statement of a query text, bound; key is its text in the
    // cache. The same query with other key values reuses one prepared
    // statement (a scoring write-back opens one row by its keys 800 times).
    sqlite3_stmt* PreparedQuery(const std::string& text, std::string& key) {
        std::vector<int64_t> values;
        sqlite3_stmt* stmt = nullptr;
        if (ParameterizeIntegerComparisons(text, key, values)) stmt = TryPrepared(key);
        if (stmt == nullptr) {
            values.clear();
            key = text;
            stmt = Prepared(text);
        }
        for (size_t i = 0; i < values.size(); ++i) {
            sqlite3_bind_int64(stmt, static_cast<int>(i) + 1, values[i]);
        }
        return stmt;
    }

    void TakeOutOfCache(const std::string& key) {
        auto position = positions_.find(key);
        if (position == positions_.end()) return;
        order_.erase(position->second);
        positions_.erase(position);
        cache_.erase(key);
    }

    // A statement taken out of the cache comes back reset, unless the cache
    // has prepared the same text again meanwhile.
    void GiveBack(const std::string& key, sqlite3_stmt* stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (cache_.count(key) > 0) {
            sqlite3_finalize(stmt);
            return;
        }
        Remember(key, stmt);
    }

    // A cached statement must be reset after use, or it keeps the file's
    // read lock.
    struct TResetGuard {
        sqlite3_stmt* stmt;
        ~TResetGuard() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    };

    // Steps stmt (bound, not yet stepped) to its end and keeps every row.
    void ReadRows(sqlite3_stmt* stmt, bool rewritten, TDbRows& rows) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(rc);
        ReadColumns(stmt, rewritten, rows);
        int width = static_cast<int>(rows.columns.size());
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) ReadRow(stmt, width, rows);
        if (rc != SQLITE_DONE) Fail(rc);
    }

    // Read after the first step: a statement prepared before a change of the
    // schema is prepared again there.
    static void ReadColumns(sqlite3_stmt* stmt, bool rewritten, TDbRows& rows) {
        int width = sqlite3_column_count(stmt);
        rows.columns.resize(width);
        for (int i = 0; i < width; ++i) {
            TDbColumn& column = rows.columns[i];
            column.name = Text(sqlite3_column_name(stmt, i));
            if (rewritten) column.name = ColumnNameAsWritten(column.name);
            column.baseTable = Text(sqlite3_column_table_name(stmt, i));
            column.baseColumn = Text(sqlite3_column_origin_name(stmt, i));
        }
    }

    static void ReadRow(sqlite3_stmt* stmt, int width, TDbRows& rows) {
        for (int i = 0; i < width; ++i) ReadColumn(stmt, i, rows.cells);
        ++rows.rowCount;
    }

    static void Bind(sqlite3_stmt* stmt, const std::vector<TDbValue>& params) {
        for (size_t i = 0; i < params.size(); ++i) {
            const TDbValue& value = params[i];
            int at = static_cast<int>(i) + 1;
            switch (value.kind) {
                case TDbValue::Kind::kNull:
                    sqlite3_bind_null(stmt, at);
                    break;
                case TDbValue::Kind::kInteger:
                    sqlite3_bind_int64(stmt, at, value.integer);
                    break;
                case TDbValue::Kind::kReal:
                    sqlite3_bind_double(stmt, at, value.real);
                    break;
                case TDbValue::Kind::kText:
                    sqlite3_bind_text(stmt, at, value.text.data(),
                                      static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
                    break;
            }
        }
    }

    static bool OnlySeparatorsLeft(const char* tail) {
        for (; tail != nullptr && *tail != '\0'; ++tail) {
            if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail))) return false;
        }
        return true;
    }

    static std::string Text(const char* text) { return text == nullptr ? std::string() : text; }

    // Reads column i of the current row into cell (a new, NULL value).
    static void ReadColumn(sqlite3_stmt* stmt, int i, TCellStore& cells) {
        switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                cells.AppendInteger(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                cells.AppendReal(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_NULL:
                cells.AppendNull();
                break;
            default: {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                int size = sqlite3_column_bytes(stmt, i);
                cells.AppendText(reinterpret_cast<const char*>(text),
                                 text == nullptr ? 0 : static_cast<size_t>(size));
            }
        }
    }

    [[noreturn]] void Fail(int rc) {
        const char* message = sqlite3_errmsg(db_);
        int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw Exception(LockedMessage(message));
        throw Exception(message);
    }

    // The cached statement for sql; throws the engine's message when sql
    // is not one valid statement.
    sqlite3_stmt* Prepared(const std::string& sql) {
        std::string error;
        sqlite3_stmt* stmt = Prepare(sql, error);
        if (stmt == nullptr) throw Exception(error.c_str());
        return stmt;
    }

    // The same, but null when sql cannot be prepared.
    sqlite3_stmt* TryPrepared(const std::string& sql) {
        std::string error;
        return Prepare(sql, error);
    }

    sqlite3_stmt* Prepare(const std::string& sql, std::string& error) {
        auto found = cache_.find(sql);
        if (found != cache_.end()) {
            order_.splice(order_.begin(), order_, positions_[sql]);
            return found->second;
        }
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
        if (rc != SQLITE_OK) {
            int primary = rc & 0xff;
            error = primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                        ? LockedMessage(sqlite3_errmsg(db_)).Text()
                        : sqlite3_errmsg(db_);
            return nullptr;
        }
        if (stmt == nullptr) {
            error = "The SQL text holds no statement";
            return nullptr;
        }
        if (!OnlySeparatorsLeft(tail)) {
            sqlite3_finalize(stmt);
            error = "The SQL text holds more than one statement";
            return nullptr;
        }
        Remember(sql, stmt);
        return stmt;
    }

    void Remember(const std::string& sql, sqlite3_stmt* stmt) {
        if (cache_.size() >= kStatementCacheSize) {
            const std::string& oldest = order_.back();
            sqlite3_finalize(cache_[oldest]);
            cache_.erase(oldest);
            positions_.erase(oldest);
            order_.pop_back();
        }
        order_.push_front(sql);
        positions_[sql] = order_.begin();
        cache_[sql] = stmt;
    }

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    std::list<std::string> order_;
    std::unordered_map<std::string, std::list<std::string>::iterator> positions_;
};

}  // namespace

std::unique_ptr<TConnectionBackend> OpenSqliteBackend(const DString& path) {
    return std::make_unique<TSqliteBackend>(path);
}
