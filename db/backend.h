// TConnectionBackend: one open connection to a competition file through one
// engine (the SQLite library in-process, or ODBC).
//
// The record sets (db/recordset.h) and the competition database
// (db/database.h) talk to the engine only through this interface. A query
// fetches every row at once; writes go through Execute with bound
// parameters, so no outside text is ever pasted into SQL. Every failure
// throws Exception (base/exception.h) with the engine's message; a lock held
// by another program beyond the busy timeout throws the lock message of
// LockedMessage.
//
// Thread rules: a connection belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/dstring.h"

// One value read from or written to the engine.
struct TDbValue {
    enum class Kind : uint8_t { kNull, kInteger, kReal, kText };
    Kind kind = Kind::kNull;
    int64_t integer = 0;
    double real = 0;
    std::string text;

    static TDbValue Null() { return TDbValue(); }
    static TDbValue Integer(int64_t v) {
        TDbValue value;
        value.kind = Kind::kInteger;
        value.integer = v;
        return value;
    }
    static TDbValue Real(double v) {
        TDbValue value;
        value.kind = Kind::kReal;
        value.real = v;
        return value;
    }
    static TDbValue Text(std::string v) {
        TDbValue value;
        value.kind = Kind::kText;
        value.text = std::move(v);
        return value;
    }
    bool IsNull() const { return kind == Kind::kNull; }
};

// A result column: its name in the result, and the base table and column it
// was read from (both empty for an expression or when the engine cannot
// tell).
struct TDbColumn {
    std::string name;
    std::string baseTable;
    std::string baseColumn;
};

// One cell of a result as stored: 16 bytes, the text (NUL-terminated, kept
// by the store) pointed to.
struct TDbCell {
    TDbValue::Kind kind = TDbValue::Kind::kNull;
    uint32_t size = 0;  // bytes of text
    union {
        int64_t integer = 0;
        double real;
        const char* text;
    };

    bool IsNull() const { return kind == TDbValue::Kind::kNull; }
    // The text of a text cell; empty for the other kinds.
    std::string_view Text() const {
        return kind == TDbValue::Kind::kText ? std::string_view(text, size) : std::string_view();
    }
    // A cell showing value (which must outlive it).
    static TDbCell Of(const TDbValue& value);
    // The same as a C text ("" for the other kinds; a text holding a NUL
    // ends there).
    const char* CText() const { return kind == TDbValue::Kind::kText ? text : ""; }
    // The value the cell holds.
    TDbValue Value() const;
    // The same kind and value; reals bit for bit (0.0 and -0.0 differ).
    bool Same(const TDbValue& value) const;
};
static_assert(sizeof(TDbCell) == 16, "a result cell takes 16 bytes");

// The cells of a result, row after row, in blocks of kBlockCells, and their
// texts in blocks of their own. Blocks are taken from and given back to a
// process-wide stock, so that results read one after another reuse the same
// memory: fresh pages from the system cost more than reading the cells. The
// stock keeps at most kStockBlocks blocks.
// Thread rules: a store belongs to one thread at a time; the stock is locked.
class TCellStore {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kBlockCells = kBlockBytes / sizeof(TDbCell);
    static constexpr size_t kStockBlocks = 256;

    TCellStore() = default;
    TCellStore(TCellStore&& other) noexcept;
    TCellStore& operator=(TCellStore&& other) noexcept;
    TCellStore(const TCellStore&) = delete;
    TCellStore& operator=(const TCellStore&) = delete;
    ~TCellStore();

    size_t size() const { return size_; }
    const TDbCell& operator[](size_t i) const { return Cell(i); }

    // New cells at the end.
    void AppendNull() { NewCell(); }
    void AppendInteger(int64_t value) {
        TDbCell& cell = NewCell();
        cell.kind = TDbValue::Kind::kInteger;
        cell.integer = value;
    }
    void AppendReal(double value) {
        TDbCell& cell = NewCell();
        cell.kind = TDbValue::Kind::kReal;
        cell.real = value;
    }
    void AppendText(const char* text, size_t size);
    void push_back(const TDbValue& value);
    // Cell i takes value.
    void Set(size_t i, const TDbValue& value);
    // No cells; the blocks go back to the stock.
    void Clear() { GiveBackBlocks(); }

private:
    using TBlock = std::unique_ptr<char[]>;

    TDbCell& Cell(size_t i) const {
        return reinterpret_cast<TDbCell*>(cells_[i / kBlockCells].get())[i % kBlockCells];
    }
    TDbCell& NewCell();
    // A NUL-terminated copy of text kept as long as the store.
    const char* KeepText(const char* text, size_t size);
    void GiveBackBlocks();

    std::vector<TBlock> cells_;
    std::vector<TBlock> texts_;        // blocks of texts; the last one is being filled
    size_t text_used_ = kBlockBytes;   // bytes used in the last text block
    std::vector<TBlock> large_texts_;  // texts too long for a block, one each
    size_t size_ = 0;
};

// Every row of one query, row after row in cells.
struct TDbRows {
    std::vector<TDbColumn> columns;
    TCellStore cells;
    int rowCount = 0;
};

// The rows of one query handed out a batch at a time, for a single pass over
// a result too large to be worth keeping whole.
class TDbCursor {
public:
    virtual ~TDbCursor() = default;
    // Replaces the cells of rows with up to max_rows next rows (the columns
    // are set by the first call); false when no row was left.
    virtual bool Fetch(TDbRows& rows, int max_rows) = 0;
};

// What the record sets need to know about a base table.
struct TDbTableInfo {
    std::vector<std::string> columns;
    // Lower-case column name -> position in columns.
    std::unordered_map<std::string, int> columnIndex;
    // The one primary-key column; empty when the table has none or a
    // composite key.
    std::string primaryKey;
    // The key is the row id (INTEGER PRIMARY KEY): an insert without it gets
    // the key the database assigns, readable through LastInsertId.
    bool keyIsRowId = false;
};

class TConnectionBackend {
public:
    virtual ~TConnectionBackend() = default;

    // 0 the SQLite library in-process, 1 ODBC.
    virtual int Method() const = 0;
    // Runs sql and fetches every row.
    virtual void Query(const DString& sql, TDbRows& rows) = 0;
    // The same with its '?' parameters bound in order: a text from outside
    // (a typed name) reaches the engine as a value, never as SQL.
    virtual void Query(const DString& sql, const std::vector<TDbValue>& params, TDbRows& rows) = 0;
    // Runs sql and hands its rows out a batch at a time. The cursor must go
    // before the connection does. By default the whole result is read at
    // once and handed out as one batch.
    virtual std::unique_ptr<TDbCursor> OpenCursor(const DString& sql);
    // Runs one statement with its '?' parameters bound in order; returns the
    // number of rows it changed. Statements are prepared once per text and
    // kept for reuse.
    virtual int64_t Execute(const std::string& sql, const std::vector<TDbValue>& params) = 0;
    // The row id of the last row inserted through this connection.
    virtual int64_t LastInsertId() = 0;
    // True when the engine opened the file read-only.
    virtual bool IsReadOnly() = 0;
    // True when triggers stored in the file would run on our writes (the
    // in-process library switches them off; ODBC cannot).
    virtual bool RunsStoredTriggers() const = 0;

    // Transactions nest: the outermost Begin takes the write lock at once
    // (waiting up to the busy timeout), inner ones are savepoints.
    void BeginTransaction();
    void Commit();
    void Rollback();
    int TransactionDepth() const { return depth_; }

    // Columns and primary key of a table (cached per connection, valid until
    // ForgetTableInfo or the connection closes); null when there is no such
    // table.
    const TDbTableInfo* TableInfo(const std::string& table);

    // Tells the connection that the schema may have changed.
    void ForgetTableInfo() { tables_.clear(); }

    // Expires when the connection is destroyed, so record sets that outlive
    // it refuse to write instead of using a dangling connection.
    std::weak_ptr<void> LifetimeToken() const { return token_; }

protected:
    // Runs a statement without parameters or results (transaction control).
    virtual void Run(const char* sql) = 0;
    // Called by the destructors of the backends before they close.
    void RollbackOpenTransaction() noexcept;

private:
    int depth_ = 0;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    std::map<std::string, TDbTableInfo> tables_;
};

// Commits at Commit(); rolls back when destroyed without it (an exception
// left the block), so a failed batch leaves the file as it was. Db is a
// connection or the competition database (anything with BeginTransaction,
// Commit and Rollback).
template <class Db>
class TTransactionOf {
public:
    explicit TTransactionOf(Db& db) : db_(db) { db_.BeginTransaction(); }
    ~TTransactionOf() {
        if (!done_) {
            try {
                db_.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit() {
        db_.Commit();
        done_ = true;
    }
    TTransactionOf(const TTransactionOf&) = delete;
    TTransactionOf& operator=(const TTransactionOf&) = delete;

private:
    Db& db_;
    bool done_ = false;
};

// Opens path with the SQLite library, read-write when the file allows it.
// Never creates a file. Throws Exception.
std::unique_ptr<TConnectionBackend> OpenSqliteBackend(const DString& path);
// Opens path through unixODBC with a DSN-less connection string naming the
// SQLite3 ODBC driver ($VENTALO_ODBC_DRIVER, default "SQLite3"). Throws
// Exception.
std::unique_ptr<TConnectionBackend> OpenOdbcBackend(const DString& path);

// How long a statement waits for a lock held by another program before it
// fails (milliseconds; default 5000). Applies to connections opened later.
void SetBusyTimeout(int milliseconds);
int BusyTimeout();

// The text of the error a statement gives when another program holds its
// lock beyond the busy timeout.
DString LockedMessage(const char* engine_message);
// True when an engine message says the database was locked or busy.
bool IsLockedError(const char* engine_message);

// Turns every whole-number literal that directly follows '=' (outside
// quotes and comments) into a '?' parameter: "... where resPk=12" gives the
// shape "... where resPk=?" and the value 12. Binding such a value compares
// exactly as the literal does. Returns false when there is none.
bool ParameterizeIntegerComparisons(const std::string& sql, std::string& shape,
                                    std::vector<int64_t>& values);

// The name with ASCII letters in lower case (names are matched
// case-insensitively, as the old engine did).
std::string LowerName(const std::string& name);

// name with every '"' doubled, inside double quotes: an identifier.
std::string QuoteIdentifier(const std::string& name);
