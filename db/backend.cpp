#include "db/backend.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/exception.h"

namespace {

std::atomic<int> g_busy_timeout_ms{5000};

std::string Lower(const std::string& text) { return LowerName(text); }

std::string Savepoint(int depth) { return "vt_savepoint" + std::to_string(depth); }

}  // namespace

namespace {

std::mutex g_stock_mutex;
std::vector<std::unique_ptr<TDbValue[]>>& Stock() {
    static std::vector<std::unique_ptr<TDbValue[]>> stock;
    return stock;
}

std::unique_ptr<TDbValue[]> TakeBlock() {
    {
        std::lock_guard<std::mutex> lock(g_stock_mutex);
        auto& stock = Stock();
        if (!stock.empty()) {
            std::unique_ptr<TDbValue[]> block = std::move(stock.back());
            stock.pop_back();
            return block;
        }
    }
    return std::make_unique<TDbValue[]>(TCellStore::kBlockCells);
}

}  // namespace

TCellStore::TCellStore(TCellStore&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(other.size_) {
    other.blocks_.clear();
    other.size_ = 0;
}

TCellStore& TCellStore::operator=(TCellStore&& other) noexcept {
    if (this != &other) {
        GiveBackBlocks();
        blocks_ = std::move(other.blocks_);
        size_ = other.size_;
        other.blocks_.clear();
        other.size_ = 0;
    }
    return *this;
}

TCellStore::~TCellStore() { GiveBackBlocks(); }

void TCellStore::GiveBackBlocks() {
    std::lock_guard<std::mutex> lock(g_stock_mutex);
    auto& stock = Stock();
    for (auto& block : blocks_) {
        if (stock.size() < kStockBlocks) stock.push_back(std::move(block));
    }
    blocks_.clear();
    size_ = 0;
}

TDbValue& TCellStore::emplace_back() {
    if (size_ == blocks_.size() * kBlockCells) blocks_.push_back(TakeBlock());
    TDbValue& cell = (*this)[size_++];
    // A reused cell keeps its text's room, not its value.
    cell.kind = TDbValue::Kind::kNull;
    cell.integer = 0;
    cell.real = 0;
    cell.text.clear();
    return cell;
}

std::string LowerName(const std::string& name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool ParameterizeIntegerComparisons(const std::string& sql, std::string& shape,
                                    std::vector<int64_t>& values) {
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
            bool whole = (end >= n || (!is_word(sql[end]) && sql[end] != '.')) && end - i <= 18;
            if (whole) {
                values.push_back(std::strtoll(sql.c_str() + i, nullptr, 10));
                shape += '?';
            } else {
                while (end < n && (is_word(sql[end]) || sql[end] == '.')) ++end;
                shape.append(sql, i, end - i);
            }
            last = '0';
            i = end;
        } else if (is_word(c)) {
            size_t end = i;
            while (end < n && is_word(sql[end])) ++end;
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

const TDbTableInfo* TConnectionBackend::TableInfo(const std::string& table) {
    std::string key = Lower(table);
    auto found = tables_.find(key);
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
            const TDbValue& name = rows.cells[r * width + name_at];
            const TDbValue& type = rows.cells[r * width + type_at];
            const TDbValue& pk = rows.cells[r * width + pk_at];
            read.columnIndex.emplace(LowerName(name.text), static_cast<int>(read.columns.size()));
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
    TDbTableInfo& stored = tables_[key] = std::move(read);
    return stored.columns.empty() ? nullptr : &stored;
}
