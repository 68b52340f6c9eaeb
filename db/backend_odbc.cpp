// ODBC through unixODBC with the SQLite3 ODBC driver: connection method 1.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/exception.h"
#include "db/backend.h"
#include "db/joinrewrite.h"

namespace {

// Execute keeps at most this many prepared statements. When the cache is full, Prepared frees
// every handle and starts again empty; it does not evict one at a time.
constexpr size_t kStatementCacheSize = 32;

// Collects every diagnostic record on the handle. Records are numbered from 1, and the loop stops
// at the first call that does not return SQL_SUCCESS. Messages are joined with "; ". A fixed
// fallback text is returned so that an exception never carries an empty message.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string text;
    SQLCHAR state[8];
    SQLINTEGER native = 0;
    SQLCHAR message[1024];
    SQLSMALLINT length = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message,
                                          &length) == SQL_SUCCESS;
         ++i) {
        if (!text.empty()) text += "; ";
        text += reinterpret_cast<const char*>(message);
    }
    return text.empty() ? std::string("ODBC error without diagnostics") : text;
}

[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle) {
    std::string message = Diagnostics(type, handle);
    // The same lock test as the in-process backend, but made on the message text, because ODBC
    // gives no result code to test. A busy or locked database becomes the shared lock message.
    if (IsLockedError(message.c_str())) throw Exception(LockedMessage(message.c_str()));
    throw Exception(message.c_str());
}

// SQL_SUCCESS_WITH_INFO counts as success, since drivers return it for warnings such as a
// truncated output buffer.
bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// A value inside a connection string: braced, with '}' doubled (the driver
// manager reads braces in the DRIVER attribute).
std::string Braced(const std::string& value) {
    // Example: a driver named a}b becomes {a}}b}, so a '}' inside the name cannot close the braces
    // early.
    std::string braced("{");
    for (char c : value) {
        braced += c;
        if (c == '}') braced += '}';
    }
    braced += '}';
    return braced;
}

std::string DriverName() {
    const char* name = std::getenv("VENTALO_ODBC_DRIVER");
    // An empty variable counts as unset, so the driver name is never empty.
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("SQLite3");
}

// The C type each result column is fetched as, fixed once per column from its declared SQL type.
enum class TFetchKind { kInteger, kReal, kText };

TFetchKind FetchKindOf(SQLSMALLINT sql_type) {
    switch (sql_type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case SQL_BIT:
            return TFetchKind::kInteger;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        // NUMERIC and DECIMAL are read as double, so digits beyond double precision are rounded.
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return TFetchKind::kReal;
        default:
            // Every other type, such as dates or unknown driver types, is read as text.
            return TFetchKind::kText;
    }
}

class TOdbcBackend : public TConnectionBackend {
public:
    explicit TOdbcBackend(const DString& path) : path_(path.Text() ? path.Text() : "") {
        // The driver takes the file name up to the next ';' and knows no
        // braces, so such a name could smuggle in further attributes.
        if (path_.find_first_of(";{}") != std::string::npos) {
            throw Exception(
                "The file name holds ';', '{' or '}', which an ODBC connection string "
                "cannot carry");
        }
        // The constructor throws on each failure. Each failing step frees the handles allocated so
        // far, because the destructor does not run for a half-built object.
        if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
            throw Exception("Cannot allocate an ODBC environment");
        }
        // The driver manager needs the ODBC version set on the environment before a connection
        // handle can be allocated from it.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
            std::string message = Diagnostics(SQL_HANDLE_ENV, env_);
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            throw Exception(message.c_str());
        }
        // Example: path /c/a.db with a 5000 ms busy timeout gives
        // DRIVER={SQLite3};Database=/c/a.db;NoCreat=1;Timeout=5000; and NoCreat=1 asks the driver
        // not to create a missing file.
        std::string connection = "DRIVER=" + Braced(DriverName()) + ";Database=" + path_ +
                                 ";NoCreat=1;Timeout=" + std::to_string(BusyTimeout()) + ";";
        SQLCHAR out[1024];
        SQLSMALLINT out_length = 0;
        SQLRETURN rc = SQLDriverConnect(
            dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
            SQL_NTS, out, sizeof out, &out_length, SQL_DRIVER_NOPROMPT);
        if (!Ok(rc)) {
            std::string message = Diagnostics(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            throw Exception(message.c_str());
        }
        // The schema of the file (its stored queries) may call only harmless
        // functions. Triggers cannot be switched off through the driver: see
        // RunsStoredTriggers.
        SQLHSTMT pragma = SQL_NULL_HSTMT;
        if (Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &pragma))) {
            SQLExecDirect(
                pragma,
                reinterpret_cast<SQLCHAR*>(const_cast<char*>("PRAGMA trusted_schema = OFF")),
                SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, pragma);
        }
    }

    bool RunsStoredTriggers() const override { return true; }

    ~TOdbcBackend() override {
        // Any open transaction is rolled back while the connection still exists. Cached statements
        // are freed before the disconnect, and the connection handle before the environment
        // handle.
        RollbackOpenTransaction();
        for (auto& entry : cache_) SQLFreeHandle(SQL_HANDLE_STMT, entry.second);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    int Method() const override { return 1; }

    void Query(const DString& sql, TDbRows& rows) override {
        // rows is emptied first, so a failure further on leaves it empty rather than holding an
        // earlier result.
        rows = TDbRows();
        // TStatement frees the handle when it leaves scope, including when Fail throws.
        TStatement stmt(dbc_);
        // The driver runs the text on SQLite, which does RIGHT JOINs slowly.
        std::string text = RewriteRightJoins(sql.Text());
        SQLRETURN rc = SQLExecDirect(
            stmt.handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
        // SQL_NO_DATA is what ODBC 3 returns for a searched UPDATE or DELETE that matched no row.
        // That is not an error, and it leads to an empty result.
        if (!Ok(rc) && rc != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, stmt.handle);
        // The rewritten flag tells ReadRows to turn column names back into the names the caller's
        // text used.
        ReadRows(stmt.handle, text != sql.Text(), rows);
    }

    void Query(const DString& sql, const std::vector<TDbValue>& params, TDbRows& rows) override {
        rows = TDbRows();
        TStatement stmt(dbc_);
        std::string text = RewriteRightJoins(sql.Text());
        SQLRETURN rc =
            SQLPrepare(stmt.handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                       static_cast<SQLINTEGER>(text.size()));
        if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt.handle);
        // One length/NULL indicator per parameter. The driver reads them, and the bound values in
        // params, at SQLExecute time, so both must live until ReadRows has finished.
        std::vector<SQLLEN> indicators(params.size());
        Bind(stmt.handle, params, indicators);
        rc = SQLExecute(stmt.handle);
        if (!Ok(rc) && rc != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, stmt.handle);
        ReadRows(stmt.handle, text != sql.Text(), rows);
    }

    int64_t Execute(const std::string& sql, const std::vector<TDbValue>& params) override {
        SQLHSTMT stmt = Prepared(sql);
        std::vector<SQLLEN> indicators(params.size());
        Bind(stmt, params, indicators);
        SQLRETURN rc = SQLExecute(stmt);
        if (!Ok(rc) && rc != SQL_NO_DATA) {
            // The diagnostics are read before SQLFreeStmt, because later calls on the handle
            // replace its diagnostic records. The cached statement is then closed and its bindings
            // are dropped, so the next Execute of the same text starts clean.
            std::string message = Diagnostics(SQL_HANDLE_STMT, stmt);
            SQLFreeStmt(stmt, SQL_CLOSE);
            SQLFreeStmt(stmt, SQL_RESET_PARAMS);
            if (IsLockedError(message.c_str())) throw Exception(LockedMessage(message.c_str()));
            throw Exception(message.c_str());
        }
        SQLLEN changed = 0;
        SQLRowCount(stmt, &changed);
        // Bindings are reset before returning, because they point into indicators and params,
        // which do not outlive this call.
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        // SQLRowCount gives -1 when the count is not available. That case is reported as 0 rows
        // changed.
        return changed < 0 ? 0 : changed;
    }

    int64_t LastInsertId() override {
        TDbRows rows;
        // The function runs through the same connection, so it sees this connection's last insert.
        // A driver may report the column type as text, which is why a text result is parsed with
        // atoll, for example "42" gives 42.
        Query("SELECT last_insert_rowid()", rows);
        if (rows.rowCount == 0) return 0;
        const TDbCell& value = rows.cells[0];
        return value.kind == TDbValue::Kind::kInteger ? value.integer
                                                      : std::atoll(value.CText());
    }

    bool IsReadOnly() override {
        SQLCHAR answer[8] = {0};
        SQLSMALLINT length = 0;
        // The driver answers "Y" or "N".
        if (Ok(SQLGetInfo(dbc_, SQL_DATA_SOURCE_READ_ONLY, answer, sizeof answer, &length)) &&
            answer[0] == 'Y') {
            return true;
        }
        // The driver opens a file it may not write read-only without saying
        // so; the file's own permission is what the engine went by.
        return access(path_.c_str(), W_OK) != 0;
    }

protected:
    // Used by TConnectionBackend for its transaction statements: begin, commit, rollback and
    // savepoints.
    void Run(const char* sql) override {
        TStatement stmt(dbc_);
        SQLRETURN rc =
            SQLExecDirect(stmt.handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
        if (!Ok(rc) && rc != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, stmt.handle);
    }

private:
    // Owns one statement handle for a single query. When allocation fails there is no statement
    // handle yet, so the error comes from the connection's diagnostics.
    struct TStatement {
        explicit TStatement(SQLHDBC dbc) {
            if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle))) Fail(SQL_HANDLE_DBC, dbc);
        }
        ~TStatement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
        SQLHSTMT handle = SQL_NULL_HSTMT;
    };

    // Every row of the executed statement stmt.
    static void ReadRows(SQLHSTMT stmt, bool rewritten, TDbRows& rows) {
        // Columns are numbered from 1 in ODBC and stored from 0 in rows.columns.
        SQLSMALLINT width = 0;
        if (!Ok(SQLNumResultCols(stmt, &width))) Fail(SQL_HANDLE_STMT, stmt);
        std::vector<TFetchKind> kinds(width);
        rows.columns.resize(width);
        for (SQLUSMALLINT i = 1; i <= width; ++i) {
            SQLCHAR name[512];
            SQLSMALLINT name_length = 0, type = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            if (!Ok(SQLDescribeCol(stmt, i, name, sizeof name, &name_length, &type, &size,
                                   &decimals, &nullable))) {
                Fail(SQL_HANDLE_STMT, stmt);
            }
            TDbColumn& column = rows.columns[i - 1];
            column.name = reinterpret_cast<const char*>(name);
            // ColumnNameAsWritten is applied only when RewriteRightJoins changed the text.
            if (rewritten) column.name = ColumnNameAsWritten(column.name);
            column.baseTable = Attribute(stmt, i, SQL_DESC_BASE_TABLE_NAME);
            column.baseColumn = Attribute(stmt, i, SQL_DESC_BASE_COLUMN_NAME);
            kinds[i - 1] = FetchKindOf(type);
        }
        // A width of 0 means the statement produced no result set, for example an UPDATE. Calling
        // SQLFetch then would fail, so the function returns with no columns and no rows.
        if (width == 0) return;
        for (;;) {
            SQLRETURN rc = SQLFetch(stmt);
            if (rc == SQL_NO_DATA) break;
            if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt);
            for (SQLUSMALLINT i = 1; i <= width; ++i) {
                // Cells are appended row after row, width cells per row, so cell (r, c) sits at r
                // * width + c.
                rows.cells.push_back(Fetch(stmt, i, kinds[i - 1]));
            }
            ++rows.rowCount;
        }
    }

    // Binds params to the '?' of stmt in order; indicators (one per
    // parameter) must live until the statement has run.
    static void Bind(SQLHSTMT stmt, const std::vector<TDbValue>& params,
                     std::vector<SQLLEN>& indicators) {
        for (size_t i = 0; i < params.size(); ++i) {
            const TDbValue& value = params[i];
            SQLUSMALLINT at = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            switch (value.kind) {
                case TDbValue::Kind::kNull:
                    // NULL is passed through the indicator. The data pointer is null and is never
                    // read.
                    indicators[i] = SQL_NULL_DATA;
                    rc = SQLBindParameter(stmt, at, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                          nullptr, 0, &indicators[i]);
                    break;
                case TDbValue::Kind::kInteger:
                    indicators[i] = 0;
                    rc =
                        SQLBindParameter(stmt, at, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                         const_cast<int64_t*>(&value.integer), 0, &indicators[i]);
                    break;
                case TDbValue::Kind::kReal:
                    indicators[i] = 0;
                    rc = SQLBindParameter(stmt, at, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                          const_cast<double*>(&value.real), 0, &indicators[i]);
                    break;
                case TDbValue::Kind::kText:
                    // The indicator gives the byte length, so the text need not end in NUL and may
                    // hold any bytes. An empty text is bound with column size 1 and length 0.
                    indicators[i] = static_cast<SQLLEN>(value.text.size());
                    rc = SQLBindParameter(stmt, at, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                          value.text.empty() ? 1 : value.text.size(), 0,
                                          const_cast<char*>(value.text.c_str()),
                                          static_cast<SQLLEN>(value.text.size()), &indicators[i]);
                    break;
            }
            if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt);
        }
    }

    static std::string Attribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
        SQLCHAR text[512] = {0};
        SQLSMALLINT length = 0;
        // An attribute the driver cannot supply, such as the base table of an expression column,
        // gives an empty string, as TDbColumn expects.
        if (!Ok(SQLColAttribute(stmt, column, field, text, sizeof text, &length, nullptr))) {
            return std::string();
        }
        return reinterpret_cast<const char*>(text);
    }

    static TDbValue Fetch(SQLHSTMT stmt, SQLUSMALLINT column, TFetchKind kind) {
        SQLLEN indicator = 0;
        if (kind == TFetchKind::kInteger) {
            int64_t value = 0;
            SQLRETURN rc = SQLGetData(stmt, column, SQL_C_SBIGINT, &value, 0, &indicator);
            if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt);
            return indicator == SQL_NULL_DATA ? TDbValue::Null() : TDbValue::Integer(value);
        }
        if (kind == TFetchKind::kReal) {
            double value = 0;
            SQLRETURN rc = SQLGetData(stmt, column, SQL_C_DOUBLE, &value, 0, &indicator);
            if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt);
            return indicator == SQL_NULL_DATA ? TDbValue::Null() : TDbValue::Real(value);
        }
        std::string text;
        char buffer[1024];
        for (;;) {
            // A text is read in pieces of up to 1023 bytes plus NUL. Example with 2500 bytes: the
            // first piece has indicator 2500 and takes 1023 bytes, the second has indicator 1477
            // and takes 1023, and the third returns SQL_SUCCESS with indicator 454 and takes 454
            // bytes.
            SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            // SQL_NO_DATA means nothing more is left of the column. The text read so far is the
            // value, which is an empty text if this happens on the first call.
            if (rc == SQL_NO_DATA) break;
            if (!Ok(rc)) Fail(SQL_HANDLE_STMT, stmt);
            if (indicator == SQL_NULL_DATA) return TDbValue::Null();
            // A truncated piece fills the buffer but for its NUL.
            bool more = rc == SQL_SUCCESS_WITH_INFO &&
                        (indicator == SQL_NO_TOTAL || indicator >= (SQLLEN)sizeof buffer);
            text.append(buffer, more ? sizeof buffer - 1 : std::strlen(buffer));
            if (!more) break;
        }
        return TDbValue::Text(std::move(text));
    }

    SQLHSTMT Prepared(const std::string& sql) {
        // The lookup is by exact text. Texts that differ only in spacing or in literal values are
        // prepared separately.
        auto found = cache_.find(sql);
        if (found != cache_.end()) return found->second;
        if (cache_.size() >= kStatementCacheSize) {
            for (auto& entry : cache_) SQLFreeHandle(SQL_HANDLE_STMT, entry.second);
            cache_.clear();
        }
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) Fail(SQL_HANDLE_DBC, dbc_);
        SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                  static_cast<SQLINTEGER>(sql.size()));
        // A statement that fails to prepare is freed and never cached, so the next call with the
        // same text tries again.
        if (!Ok(rc)) {
            std::string message = Diagnostics(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw Exception(message.c_str());
        }
        cache_[sql] = stmt;
        return stmt;
    }

    // Kept for the write-permission check in IsReadOnly.
    std::string path_;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    // The map owns its statement handles. They are freed when the cache fills and in the
    // destructor.
    std::unordered_map<std::string, SQLHSTMT> cache_;
};

}  // namespace

// Never returns null: each failure while opening throws from the constructor.
std::unique_ptr<TConnectionBackend> OpenOdbcBackend(const DString& path) {
    return std::make_unique<TOdbcBackend>(path);
}
