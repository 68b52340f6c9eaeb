/*
 * Provides the database layer around the engine: result cells and their store, SQL text helpers,
 * busy-timeout handling, and the transaction, cursor and table-info parts of TConnectionBackend. A
 * TCellStore packs cells and short texts into blocks of kBlockBytes. These blocks are taken from,
 * and returned to, a process-wide stock under g_stock_mutex, so stores that are created and
 * dropped in turn reuse memory. TConnectionBackend counts nesting in depth_: the outer level is a
 * real transaction and inner levels are named savepoints. Table descriptions are read once per
 * lower-cased name and then served from tables_.
 */
#include "db/backend.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "base/exception.h"

namespace {

// Milliseconds; it is atomic so it can be set and read without a lock.
std::atomic<int> g_busy_timeout_ms{5000};

std::string Lower(const std::string& text) { return LowerName(text); }

// Depth 1 gives "vt_savepoint1". Commit and Rollback rebuild the same name from the depth.
std::string Savepoint(int depth) { return "vt_savepoint" + std::to_string(depth); }

}  // namespace

namespace {

std::mutex g_stock_mutex;
// Created on first use inside the function. It holds at most kStockBlocks blocks, because
// GiveBackBlocks stops adding at that count.
std::vector<std::unique_ptr<char[]>>& Stock() {
    static std::vector<std::unique_ptr<char[]>> stock;
    return stock;
}

// A stocked block is reused when one is available; a new block is allocated outside the lock.
std::unique_ptr<char[]> TakeBlock() {
    {
        std::lock_guard<std::mutex> lock(g_stock_mutex);
        auto& stock = Stock();
        if (!stock.empty()) {
            std::unique_ptr<char[]> block = std::move(stock.back());
            stock.pop_back();
            return block;
        }
    }
    return std::unique_ptr<char[]>(new char[TCellStore::kBlockBytes]);
}

}  // namespace

// A text cell points at value's own buffer and copies nothing, so it is valid only while value
// lives unchanged.
TDbCell TDbCell::Of(const TDbValue& value) {
    TDbCell cell;
    cell.kind = value.kind;
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            break;
        case TDbValue::Kind::kInteger:
            cell.integer = value.integer;
            break;
        case TDbValue::Kind::kReal:
            cell.real = value.real;
            break;
        case TDbValue::Kind::kText:
            cell.text = value.text.c_str();
            cell.size = static_cast<uint32_t>(value.text.size());
            break;
    }
    return cell;
}

TDbValue TDbCell::Value() const {
    switch (kind) {
        case TDbValue::Kind::kNull:
            break;
        case TDbValue::Kind::kInteger:
            return TDbValue::Integer(integer);
        case TDbValue::Kind::kReal:
            return TDbValue::Real(real);
        case TDbValue::Kind::kText:
            return TDbValue::Text(std::string(text, size));
    }
    return TDbValue::Null();
}

// Reals are compared by their bits: 0.0 and -0.0 differ, while a NaN equals a NaN with the same
// bits.
bool TDbCell::Same(const TDbValue& value) const {
    if (kind != value.kind) return false;
    switch (kind) {
        case TDbValue::Kind::kNull:
            return true;
        case TDbValue::Kind::kInteger:
            return integer == value.integer;
        case TDbValue::Kind::kReal:
            return std::memcmp(&real, &value.real, sizeof real) == 0;
        case TDbValue::Kind::kText:
            return Text() == value.text;
    }
    return false;
}

// The moved-from store is left empty and usable. Setting text_used_ to kBlockBytes makes its next
// KeepText take a fresh block instead of writing into texts_.back() of an empty list.
TCellStore::TCellStore(TCellStore&& other) noexcept
    : cells_(std::move(other.cells_)),
      texts_(std::move(other.texts_)),
      text_used_(other.text_used_),
      large_texts_(std::move(other.large_texts_)),
      size_(other.size_) {
    other.cells_.clear();
    other.texts_.clear();
    other.text_used_ = kBlockBytes;
    other.large_texts_.clear();
    other.size_ = 0;
}

TCellStore& TCellStore::operator=(TCellStore&& other) noexcept {
    if (this != &other) {
        // The store's own blocks go back to the stock before the other store's blocks are taken
        // over.
        GiveBackBlocks();
        cells_ = std::move(other.cells_);
        texts_ = std::move(other.texts_);
        text_used_ = other.text_used_;
        large_texts_ = std::move(other.large_texts_);
        size_ = other.size_;
        other.cells_.clear();
        other.texts_.clear();
        other.text_used_ = kBlockBytes;
        other.large_texts_.clear();
        other.size_ = 0;
    }
    return *this;
}

TCellStore::~TCellStore() { GiveBackBlocks(); }

void TCellStore::GiveBackBlocks() {
    {
        std::lock_guard<std::mutex> lock(g_stock_mutex);
        auto& stock = Stock();
        // Cell blocks and text blocks have the same size and share one stock. Blocks beyond
        // kStockBlocks are freed when the vectors are cleared; large texts are never stocked.
        for (auto* blocks : {&cells_, &texts_}) {
            for (auto& block : *blocks) {
                if (stock.size() < kStockBlocks) stock.push_back(std::move(block));
            }
        }
    }
    cells_.clear();
    texts_.clear();
    text_used_ = kBlockBytes;
    large_texts_.clear();
    size_ = 0;
}

// Cell i lives in block i / kBlockCells, at slot i % kBlockCells. Blocks never move, so references
// to cells stay valid while the store grows.
TDbCell& TCellStore::NewCell() {
    if (size_ == cells_.size() * kBlockCells) cells_.push_back(TakeBlock());
    size_t i = size_++;
    return *new (reinterpret_cast<TDbCell*>(cells_[i / kBlockCells].get()) + i % kBlockCells)
        TDbCell();
}

// A text whose size plus its terminator exceeds a quarter of a block gets its own allocation.
// Smaller texts are packed, each NUL-terminated, into the current block. When a text does not fit,
// the rest of that block stays unused: with 10 bytes left, a 12-byte text starts a new block at
// offset 0.
const char* TCellStore::KeepText(const char* text, size_t size) {
    char* room;
    if (size + 1 > kBlockBytes / 4) {
        large_texts_.push_back(std::unique_ptr<char[]>(new char[size + 1]));
        room = large_texts_.back().get();
    } else {
        if (text_used_ + size + 1 > kBlockBytes) {
            texts_.push_back(TakeBlock());
            text_used_ = 0;
        }
        room = texts_.back().get() + text_used_;
        text_used_ += size + 1;
    }
    if (size > 0) std::memcpy(room, text, size);
    room[size] = '\0';
    return room;
}

void TCellStore::AppendText(const char* text, size_t size) {
    // Kept first: the cell is not half made if keeping throws.
    const char* kept = KeepText(text == nullptr ? "" : text, text == nullptr ? 0 : size);
    TDbCell& cell = NewCell();
    cell.kind = TDbValue::Kind::kText;
    cell.text = kept;
    cell.size = static_cast<uint32_t>(text == nullptr ? 0 : size);
}

void TCellStore::push_back(const TDbValue& value) {
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            AppendNull();
            break;
        case TDbValue::Kind::kInteger:
            AppendInteger(value.integer);
            break;
        case TDbValue::Kind::kReal:
            AppendReal(value.real);
            break;
        case TDbValue::Kind::kText:
            AppendText(value.text.data(), value.text.size());
            break;
    }
}

void TCellStore::Set(size_t i, const TDbValue& value) {
    // Of still points into value, so the text is copied into the store before the cell is written.
    TDbCell cell = TDbCell::Of(value);
    // A new text is kept anew; the room of the old one stays until the
    // store goes.
    if (cell.kind == TDbValue::Kind::kText) cell.text = KeepText(cell.text, cell.size);
    Cell(i) = cell;
}

// Only the ASCII letters A to Z change; every other byte, including UTF-8 bytes, stays as it is,
// whatever the locale.
std::string LowerName(const std::string& name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool ParameterizeIntegerComparisons(const std::string& sql, std::string& shape,
                                    std::vector<int64_t>& values) {
    // Example: "SELECT a FROM t WHERE id = 42" gives the shape "SELECT a FROM t WHERE id = ?" and
    // the values {42}.
    shape.clear();
    values.clear();
    shape.reserve(sql.size());
    char last = '\0';  // the last character outside blanks, quotes and comments
    // The engine names an unaliased expression column by its text, so a
    // literal in a result-column list (between a SELECT and the FROM at its
    // depth of parentheses) stays as written. Depths of the SELECTs whose
    // FROM has not come yet:
    std::vector<int> open_selects;
    int depth = 0;
    auto is_keyword = [&](size_t at, size_t end, const char* word) {
        size_t length = std::strlen(word);
        if (end - at != length) return false;
        for (size_t k = 0; k < length; ++k) {
            if (std::toupper(static_cast<unsigned char>(sql[at + k])) != word[k]) return false;
        }
        return true;
    };
    size_t i = 0, n = sql.size();
    auto is_word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    while (i < n) {
        char c = sql[i];
        // Quoted strings and identifiers are copied unchanged up to their closing character. An
        // unclosed one runs to the end of the text.
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char close = c == '[' ? ']' : c;
            size_t end = i + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string::npos) {
                    end = n;
                    break;
                }
                // A doubled quote stays inside the quotes.
                if (close != ']' && end + 1 < n && sql[end + 1] == close) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            shape.append(sql, i, end - i);
            last = close;
            i = end;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t end = sql.find('\n', i);
            end = end == std::string::npos ? n : end;
            shape.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            shape.append(sql, i, end - i);
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && last == '=' &&
                   open_selects.empty()) {
            size_t end = i;
            while (end < n && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
            // A limit of 18 digits keeps strtoll within int64_t. A number followed by a letter,
            // '_' or '.', such as 1.5 or 3e2, is copied whole as written.
            bool whole = (end >= n || (!is_word(sql[end]) && sql[end] != '.')) && end - i <= 18;
            if (whole) {
                values.push_back(std::strtoll(sql.c_str() + i, nullptr, 10));
                shape += '?';
            } else {
                while (end < n && (is_word(sql[end]) || sql[end] == '.')) ++end;
                shape.append(sql, i, end - i);
            }
            // After a number, last is no longer '=', so in "= 1 2" only the 1 is replaced.
            last = '0';
            i = end;
        } else if (is_word(c)) {
            size_t end = i;
            while (end < n && is_word(sql[end])) ++end;
            // A FROM closes the SELECT only if it is at the SELECT's own depth; the FROM of a
            // deeper subquery does not close it.
            if (is_keyword(i, end, "SELECT")) {
                open_selects.push_back(depth);
            } else if (is_keyword(i, end, "FROM") && !open_selects.empty() &&
                       open_selects.back() == depth) {
                open_selects.pop_back();
            }
            shape.append(sql, i, end - i);
            last = 'a';
            i = end;
        } else {
            if (c == '(') ++depth;
            if (c == ')') {
                --depth;
                // A SELECT without FROM inside parentheses ends with them.
                while (!open_selects.empty() && open_selects.back() > depth)
                    open_selects.pop_back();
            }
            shape += c;
            if (!std::isspace(static_cast<unsigned char>(c))) last = c;
            ++i;
        }
    }
    return !values.empty();
}

// Negative values are stored as 0.
void SetBusyTimeout(int milliseconds) { g_busy_timeout_ms = milliseconds < 0 ? 0 : milliseconds; }

int BusyTimeout() { return g_busy_timeout_ms; }

bool IsLockedError(const char* engine_message) {
    if (engine_message == nullptr) return false;
    // The engine's lock and busy messages are searched for without regard to case; a null message
    // never counts as a lock error.
    std::string lower = Lower(engine_message);
    return lower.find("database is locked") != std::string::npos ||
           lower.find("database table is locked") != std::string::npos ||
           lower.find("database is busy") != std::string::npos;
}

DString LockedMessage(const char* engine_message) {
    DString text;
    int ms = BusyTimeout();
    // The timeout is shown in tenths, truncated: 5000 ms gives "5.0 seconds" and 2750 ms gives
    // "2.7 seconds".
    text << "The competition file is locked by another program and stayed locked for " << ms / 1000
         << "." << (ms % 1000) / 100 << " seconds (" << (engine_message ? engine_message : "")
         << "). Close the other program or wait until it has finished, then try again.";
    return text;
}

// Each double quote inside the name is doubled: my"t becomes "my""t".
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
        // IMMEDIATE takes the engine's write lock when the transaction starts, so waiting for a
        // lock happens here rather than at a later write.
        Run("BEGIN IMMEDIATE");
    } else {
        Run(("SAVEPOINT " + Savepoint(depth_)).c_str());
    }
    // depth_ grows only after Run returns, so a failed BEGIN or SAVEPOINT leaves the count
    // unchanged.
    ++depth_;
}

void TConnectionBackend::Commit() {
    if (depth_ == 0) throw Exception("Commit without a transaction");
    if (depth_ == 1) {
        // A failed COMMIT (a reader of another program keeps the file) leaves
        // the transaction open, so the caller can still roll it back.
        Run("COMMIT");
    } else {
        // At depth 2 this releases vt_savepoint1, the savepoint made when the depth was 1.
        Run(("RELEASE " + Savepoint(depth_ - 1)).c_str());
    }
    --depth_;
}

void TConnectionBackend::Rollback() {
    if (depth_ == 0) throw Exception("Rollback without a transaction");
    // depth_ drops before the statements run, so this level counts as closed even if they throw.
    --depth_;
    if (depth_ == 0) {
        Run("ROLLBACK");
    } else {
        std::string name = Savepoint(depth_);
        // ROLLBACK TO undoes the work but keeps the savepoint, and RELEASE then removes it.
        Run(("ROLLBACK TO " + name).c_str());
        Run(("RELEASE " + name).c_str());
    }
}

void TConnectionBackend::RollbackOpenTransaction() noexcept {
    if (depth_ == 0) return;
    // depth_ is reset first. A single ROLLBACK ends the transaction together with all its
    // savepoints.
    depth_ = 0;
    try {
        Run("ROLLBACK");
    } catch (...) {
        // The engine rolls back on close anyway.
    }
}

namespace {

// A result read whole, handed out as one batch.
class TWholeResultCursor : public TDbCursor {
public:
    explicit TWholeResultCursor(TDbRows rows) : rows_(std::move(rows)) {}

    // The row-count argument is ignored. The first call hands over every row and reports whether
    // there were any; later calls return an empty batch and false.
    bool Fetch(TDbRows& rows, int) override {
        if (handed_out_) {
            rows.cells.Clear();
            rows.rowCount = 0;
            return false;
        }
        handed_out_ = true;
        rows = std::move(rows_);
        return rows.rowCount > 0;
    }

private:
    TDbRows rows_;
    bool handed_out_ = false;
};

}  // namespace

// The whole result is read before the cursor is created, so query errors surface here.
std::unique_ptr<TDbCursor> TConnectionBackend::OpenCursor(const DString& sql) {
    TDbRows rows;
    Query(sql, rows);
    return std::make_unique<TWholeResultCursor>(std::move(rows));
}

const TDbTableInfo* TConnectionBackend::TableInfo(const std::string& table) {
    std::string key = Lower(table);
    auto found = tables_.find(key);
    // A table without columns is cached as well, so it keeps returning nullptr without querying
    // the engine again.
    if (found != tables_.end()) return found->second.columns.empty() ? nullptr : &found->second;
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
            std::string name(rows.cells[r * width + name_at].Text());
            std::string type(rows.cells[r * width + type_at].Text());
            const TDbCell& pk = rows.cells[r * width + pk_at];
            read.columnIndex.emplace(LowerName(name), static_cast<int>(read.columns.size()));
            read.columns.push_back(name);
            bool is_key = pk.kind == TDbValue::Kind::kInteger
                              ? pk.integer > 0
                              : std::atoi(pk.CText()) > 0;
            if (is_key) {
                ++keys;
                read.primaryKey = name;
                // The key counts as the row id only for a declared type of exactly "integer" in
                // any case: "INTEGER" qualifies, but "INT" does not.
                read.keyIsRowId = Lower(type) == "integer";
            }
        }
        // If there is no key column, or the key spans several columns, no primary key is recorded.
        if (keys != 1) {
            read.primaryKey.clear();
            read.keyIsRowId = false;
        }
    }
    TDbTableInfo& stored = tables_[key] = std::move(read);
    return stored.columns.empty() ? nullptr : &stored;
}
