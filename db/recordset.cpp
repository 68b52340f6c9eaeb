/*
 * Implements a record set over one query result. A static set holds every row in memory, while a
 * forward set holds one batch from a cursor at a time. Fields are found by name, ignoring the case
 * of ASCII letters, and each read converts the cell to the type asked for. Editing or appending
 * fills a buffer that Post writes to the single base table as an UPDATE or INSERT. Next, First and
 * Append post any pending edit before they move. All of this lives in one State, and Close
 * replaces it with a fresh, closed one.
 */
#include "db/recordset.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/exception.h"
#include "db/backend.h"

namespace {

// A null text lowers as the empty name.
std::string Lower(const char* text) { return LowerName(text == nullptr ? "" : text); }

// Only A-Z are folded, so other bytes must match exactly; names of different lengths are never the
// same.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A number written as text, read with '.' as the decimal point whatever the
// process locale. Anything else reads 0.
double ParseNumber(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    // from_chars does not take a leading '+', so it is skipped here, and "+2.5" reads 2.5.
    if (begin < end && *begin == '+') ++begin;
    double value = 0;
    // from_chars stops at the first character that is not part of the number, so "12abc" reads 12
    // and "1,5" reads 1, while "abc" reads 0.
    auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc()) return 0;
    return value;
}

// Values at or beyond the int range saturate, so 3e9 gives the int maximum. Otherwise the value is
// truncated, which is why callers round first.
int ClampToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(x);
}

std::string RealText(double x) {
    char buffer[64];
    // Uses 15 significant digits in general format, so 0.1 prints "0.1" rather than its full
    // binary expansion, and 1e20 prints "1e+20".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

// Field names are matched case-insensitively, as the old engine did, and
// looked up without building a lower-case copy of the name.
struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
        // FNV-1a over the name with A-Z folded to lower case, so "Name" and "NAME" hash alike, as
        // TNameEqual needs.
        size_t hash = 14695981039346656037ull;
        for (char c : name) {
            hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) *
                   1099511628211ull;
        }
        return hash;
    }
};

struct TNameEqual {
    using is_transparent = void;
    // Applies the same folding as the hash; is_transparent lets find take a string_view without
    // building a string.
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
            char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
            if (x != y) return false;
        }
        return true;
    }
};

// Rows a forward record set holds at a time.
constexpr int kForwardBatchRows = 64;

}  // namespace

// Everything an open record set holds. A default State is closed, because its connection is null.
struct TRecordSet::State {
    enum class Mode { kBrowse, kEdit, kAppend };

    TConnectionBackend* connection = nullptr;
    // Taken from the connection's lifetime token. Once it expires, each use of the connection
    // throws instead of touching it.
    std::weak_ptr<void> alive;
    // For a static set, every row plus the rows appended since opening; for a forward set, only
    // the current batch.
    TDbRows rows;
    // Read forward only: the rows come from the cursor a batch at a time.
    bool forward = false;
    // Set once a later batch has replaced the first one, since the earlier rows are then gone.
    bool past_first_batch = false;
    std::unique_ptr<TDbCursor> cursor;  // null once every row was fetched
    // The number of result columns. Cells are stored row after row, so cell (r, c) sits at r *
    // width + c.
    int width = 0;
    // Built with emplace, so a name selected twice maps to its first column.
    std::unordered_map<std::string, int, TNameHash, TNameEqual> index;  // name -> first column
    // Equals rows.rowCount when past the last row, which is what Eof reports.
    int current = 0;
    Mode mode = Mode::kBrowse;
    // One value per result column for the row being edited or appended, marked in changed when
    // set.
    std::vector<TDbValue> buffer;
    std::vector<char> changed;

    // Where edits go; worked out at the first edit.
    bool checked = false;
    std::string refusal;  // why the record set cannot be edited; empty when it can
    std::string table;
    std::string key;  // the key column of the table
    // The first result column that selects the table's key; its value in the row is the WHERE
    // value of an UPDATE.
    int keyColumn = -1;
    // When set, an insert that leaves the key NULL gets it back from LastInsertId.
    bool keyIsRowId = false;
    std::vector<std::string> baseColumns;  // per result column
    std::vector<int> baseIndex;            // per result column: position in the table
    // The table's column count, which sizes the seen list in ChangedColumns.
    int tableWidth = 0;

    // Callers read and write the fields of every row in the same order, so
    // the lookups of the first row are remembered in order and the next rows
    // only confirm them (the same text, usually at the same address).
    struct TRemembered {
        const char* pointer;
        // A copy of the text, because the same address could later hold another name.
        std::string name;
        int column;
    };
    // Mutable, since reads through const methods also record lookups; at most 256 entries are
    // kept.
    mutable std::vector<TRemembered> remembered;
    mutable size_t rememberedAt = 0;

    void StartRow() const { rememberedAt = 0; }

    // For example, a loop reading "Name" then "Score" looks both up on the first row and stores
    // them at places 0 and 1. On later rows each read matches its entry by address and text and
    // skips the hash lookup. A name read out of that order replaces the entry at its place.
    int Column(const char* name) const {
        if (name == nullptr) name = "";
        if (rememberedAt < remembered.size()) {
            const TRemembered& r = remembered[rememberedAt];
            if (r.pointer == name && r.name == name) {
                ++rememberedAt;
                return r.column;
            }
        }
        // An unknown name throws here, before anything is remembered.
        int column = LookUp(name);
        if (rememberedAt < remembered.size()) {
            remembered[rememberedAt] = {name, name, column};
        } else if (remembered.size() < 256) {
            remembered.push_back({name, name, column});
        }
        // The place advances even past 256 fields, so reads beyond the cap are looked up each
        // time.
        ++rememberedAt;
        return column;
    }

    int LookUp(const char* name) const {
        auto found = index.find(std::string_view(name));
        if (found == index.end()) {
            throw Exception(DString("Field '")
                            << (name ? name : "") << "' not found in the record set");
        }
        return found->second;
    }

    // The field's cell; while a row is edited, a cell pointing into the
    // edit buffer, good until the buffer changes.
    TDbCell Value(const char* name) const {
        if (connection == nullptr) throw Exception("The record set is closed");
        int column = Column(name);
        // While editing or appending, reads return the buffer, so a value that was set reads back
        // before Post.
        if (mode != Mode::kBrowse) return TDbCell::Of(buffer[column]);
        if (current >= rows.rowCount) {
            throw Exception("Either BOF or EOF is True: there is no current record");
        }
        return rows.cells[static_cast<size_t>(current) * width + column];
    }

    TConnectionBackend& LiveConnection() const {
        if (connection == nullptr) throw Exception("The record set is closed");
        if (alive.expired())
            throw Exception("The database connection of the record set was closed");
        return *connection;
    }

    // FindTarget runs once per State. Its answer is kept, so later edits throw the same reason
    // without asking the connection again.
    void CheckUpdatable() {
        if (!checked) {
            checked = true;
            refusal = FindTarget();
        }
        if (!refusal.empty())
            throw Exception(DString("The record set cannot be edited: ") << refusal.c_str());
    }

    // Returns an empty string when the set can be edited, having filled the table, key and column
    // mapping on the way. Otherwise it returns the first reason found.
    std::string FindTarget() {
        if (forward) return "it is read forward only";
        if (width == 0) return "it has no columns";
        // The first column's table is the candidate; the loop then checks every column against it,
        // the first included.
        table = rows.columns[0].baseTable;
        for (const TDbColumn& column : rows.columns) {
            if (column.baseTable.empty())
                return "the column " + column.name + " is not a table column";
            if (!SameName(column.baseTable, table))
                return "its columns come from more than one table";
        }
        const TDbTableInfo* found_info = LiveConnection().TableInfo(table);
        if (found_info == nullptr) return "the table " + table + " is unknown";
        const TDbTableInfo& info = *found_info;
        if (info.primaryKey.empty()) return "the table " + table + " has no primary key";
        key = info.primaryKey;
        keyIsRowId = info.keyIsRowId;
        baseColumns.assign(width, std::string());
        baseIndex.assign(width, -1);
        tableWidth = static_cast<int>(info.columns.size());
        for (int i = 0; i < width; ++i) {
            const TDbColumn& column = rows.columns[i];
            // A driver that cannot see through an alias reports the alias as
            // the base column; only real columns of the table may be written.
            auto found = info.columnIndex.find(LowerName(column.baseColumn));
            if (found == info.columnIndex.end()) {
                return "the column " + column.name + " is not a column of " + table;
            }
            baseIndex[i] = found->second;
            baseColumns[i] = info.columns[found->second];
            // When the key is selected twice, the first result column is used.
            if (keyColumn < 0 && SameName(baseColumns[i], key)) keyColumn = i;
        }
        if (keyColumn < 0) return "the key column " + key + " of " + table + " is not selected";
        return std::string();
    }

    // A Set on a browsed row starts an edit of that row, so calling Edit first is not needed. If
    // StartEdit throws, the buffer is left untouched.
    void Set(const char* name, TDbValue value) {
        if (connection == nullptr) throw Exception("The record set is closed");
        int column = Column(name);
        if (mode == Mode::kBrowse) StartEdit();
        buffer[column] = std::move(value);
        changed[column] = 1;
    }

    void StartEdit() {
        CheckUpdatable();
        LiveConnection();
        if (current >= rows.rowCount) {
            throw Exception("Either BOF or EOF is True: there is no current record to edit");
        }
        size_t row = static_cast<size_t>(current) * width;
        buffer.resize(width);
        // The buffer starts as a copy of the current row, so columns never set still hold the
        // row's values.
        for (int i = 0; i < width; ++i) buffer[i] = rows.cells[row + i].Value();
        changed.assign(width, 0);
        mode = Mode::kEdit;
    }

    // The changed columns, each base column once (the first result column
    // naming it wins), in the order of the result. An edit leaves out the
    // columns set to the value the record already holds: the record ends
    // the same, and a write-back that sets every column of a row touches
    // only those that moved.
    std::vector<int> ChangedColumns() const {
        std::vector<int> columns;
        std::vector<char> seen(tableWidth, 0);
        for (int i = 0; i < width; ++i) {
            // For example, if columns 2 and 5 both select score and both are set to new values,
            // only column 2's value is written.
            if (!changed[i] || seen[baseIndex[i]]) continue;
            // An append writes every set column, even one set to NULL, because there is no stored
            // row to compare with.
            if (mode == Mode::kEdit &&
                rows.cells[static_cast<size_t>(current) * width + i].Same(buffer[i])) {
                continue;
            }
            seen[baseIndex[i]] = 1;
            columns.push_back(i);
        }
        return columns;
    }

    void Post() {
        if (mode == Mode::kBrowse) return;
        TConnectionBackend& db = LiveConnection();
        std::vector<int> columns = ChangedColumns();
        std::vector<TDbValue> params;
        params.reserve(columns.size() + 1);
        if (mode == Mode::kEdit) {
            // An edit whose values all match the row runs no statement, but it still leaves edit
            // mode.
            if (!columns.empty()) {
                std::string sql = "UPDATE " + QuoteIdentifier(table) + " SET ";
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (i > 0) sql += ", ";
                    sql += QuoteIdentifier(baseColumns[columns[i]]) + " = ?";
                    params.push_back(buffer[columns[i]]);
                }
                sql += " WHERE " + QuoteIdentifier(key) + " = ?";
                params.push_back(
                    rows.cells[static_cast<size_t>(current) * width + keyColumn].Value());
                // Execute's count of affected rows is zero when no row has the key. The throw
                // comes before the mode is reset, so the edit stays pending with its buffer.
                if (db.Execute(sql, params) == 0) {
                    throw Exception(DString("The record to update no longer exists in ")
                                    << table.c_str());
                }
            }
            // Writes into the row only the cells marked changed. The rest were copied from the row
            // and have not moved.
            CopyBufferToRow(current);
        } else {
            std::string sql = "INSERT INTO " + QuoteIdentifier(table);
            if (columns.empty()) {
                // An append with nothing set inserts a row of the table's defaults.
                sql += " DEFAULT VALUES";
            } else {
                std::string names, marks;
                for (size_t i = 0; i < columns.size(); ++i) {
                    if (i > 0) {
                        names += ", ";
                        marks += ", ";
                    }
                    names += QuoteIdentifier(baseColumns[columns[i]]);
                    marks += "?";
                    params.push_back(buffer[columns[i]]);
                }
                sql += " (" + names + ") VALUES (" + marks + ")";
            }
            db.Execute(sql, params);
            // The engine's new key is copied into every result column selecting the key. Other
            // columns the table fills on its own stay as the buffer holds them, NULL when unset.
            if (keyIsRowId && buffer[keyColumn].IsNull()) {
                TDbValue assigned = TDbValue::Integer(db.LastInsertId());
                for (int i = 0; i < width; ++i) {
                    if (baseIndex[i] == baseIndex[keyColumn]) buffer[i] = assigned;
                }
            }
            // The appended row goes to the end of rows and becomes the current one.
            for (const TDbValue& value : buffer) rows.cells.push_back(value);
            current = rows.rowCount++;
        }
        mode = Mode::kBrowse;
    }

    void Opened(TConnectionBackend& on) {
        width = static_cast<int>(rows.columns.size());
        index.reserve(width);
        // emplace keeps the first column when a name repeats, matching the first column that
        // LookUp returns.
        for (int i = 0; i < width; ++i) index.emplace(rows.columns[i].name, i);
        connection = &on;
        alive = on.LifetimeToken();
    }

    // Past the last row fetched, a forward record set fetches the next
    // batch.
    void FetchWhenPastTheBatch() {
        // Static sets, positions still inside the batch and exhausted cursors need no fetch.
        if (!forward || current < rows.rowCount || cursor == nullptr) return;
        if (alive.expired()) {
            throw Exception("The database connection of the record set was closed");
        }
        // Set before fetching, so even an empty last fetch makes First refuse afterwards.
        past_first_batch = true;
        current = 0;
        // The cursor is dropped once Fetch returns false. A later step past the rows held then
        // leaves the set at its end, with no further fetch.
        if (!cursor->Fetch(rows, kForwardBatchRows)) cursor.reset();
    }

    void CopyBufferToRow(int row) {
        size_t first = static_cast<size_t>(row) * width;
        // The other cells already hold what the buffer does.
        for (int i = 0; i < width; ++i) {
            if (changed[i]) rows.cells.Set(first + i, buffer[i]);
        }
    }
};

TRecordSet::TRecordSet() : state_(std::make_unique<State>()) {}

TRecordSet::~TRecordSet() = default;

void TRecordSet::Open(TConnectionBackend& connection, const DString& sql) {
    Open(connection, sql, {});
}

void TRecordSet::Open(TConnectionBackend& connection, const DString& sql,
                      const std::vector<TDbValue>& params) {
    // Closing first means a Query that throws leaves the set closed rather than on its old rows.
    Close();
    auto state = std::make_unique<State>();
    if (params.empty()) {
        connection.Query(sql, state->rows);
    } else {
        connection.Query(sql, params, state->rows);
    }
    state->Opened(connection);
    state_ = std::move(state);
}

void TRecordSet::OpenForward(TConnectionBackend& connection, const DString& sql) {
    Close();
    auto state = std::make_unique<State>();
    state->forward = true;
    state->cursor = connection.OpenCursor(sql);
    // The first batch is fetched at once, so Eof is right before the first Next.
    if (!state->cursor->Fetch(state->rows, kForwardBatchRows)) state->cursor.reset();
    state->Opened(connection);
    state_ = std::move(state);
}

bool TRecordSet::IsOpen() const { return state_->connection != nullptr; }

// Any pending edit or append is dropped without being posted.
void TRecordSet::Close() { state_ = std::make_unique<State>(); }

void TRecordSet::First() {
    // A pending edit is posted before the check, so it is written even when the move is refused.
    state_->Post();
    if (state_->past_first_batch) {
        throw Exception("A record set read forward only cannot go back to its first row");
    }
    state_->current = 0;
    state_->StartRow();
}

void TRecordSet::Next() {
    state_->Post();
    // At the end the position stays at rowCount, so repeated Next calls keep Eof true.
    if (state_->current < state_->rows.rowCount) ++state_->current;
    state_->FetchWhenPastTheBatch();
    state_->StartRow();
}

bool TRecordSet::Eof() const {
    // While appending, the buffer is the current record, so Eof is false even past the last row.
    if (state_->mode == State::Mode::kAppend) return false;
    return state_->current >= state_->rows.rowCount;
}

int TRecordSet::RecordCount() const {
    if (state_->forward) throw Exception("A record set read forward only does not know its size");
    // For a static set this count includes rows appended since opening.
    return state_->rows.rowCount;
}

int TRecordSet::FieldCount() const { return state_->width; }

DString TRecordSet::FieldName(int i) const {
    if (i < 0 || i >= state_->width) throw Exception(DString("No field number ") << i);
    return DString(state_->rows.columns[i].name.c_str());
}

bool TRecordSet::HasField(const char* name) const {
    // Uses the same case folding as field reads, but answers false instead of throwing.
    return state_->index.find(std::string_view(name == nullptr ? "" : name)) != state_->index.end();
}

bool TRecordSet::IsNull(const char* name) const { return state_->Value(name).IsNull(); }

// Reals and numeric texts round half away from zero before clamping: 2.5 gives 3, "-2.5" gives -3,
// and 1e10 gives the int maximum.
int TRecordSet::AsInteger(const char* name) const {
    const TDbCell value = state_->Value(name);
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            return 0;
        case TDbValue::Kind::kInteger:
            return ClampToInt(static_cast<double>(value.integer));
        case TDbValue::Kind::kReal:
            return ClampToInt(std::round(value.real));
        case TDbValue::Kind::kText:
            return ClampToInt(std::round(ParseNumber(value.Text())));
    }
    return 0;
}

double TRecordSet::AsFloat(const char* name) const {
    const TDbCell value = state_->Value(name);
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            return 0;
        case TDbValue::Kind::kInteger:
            return static_cast<double>(value.integer);
        case TDbValue::Kind::kReal:
            return value.real;
        case TDbValue::Kind::kText:
            return ParseNumber(value.Text());
    }
    return 0;
}

// Reals print with 15 significant digits, so a stored 0.1 reads "0.1".
DString TRecordSet::AsString(const char* name) const {
    const TDbCell value = state_->Value(name);
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            return DString("");
        case TDbValue::Kind::kInteger:
            return DString(std::to_string(value.integer).c_str());
        case TDbValue::Kind::kReal:
            return DString(RealText(value.real).c_str());
        case TDbValue::Kind::kText:
            return DString(value.CText());
    }
    return DString("");
}

// A text is true when Lower makes it "true" or "yes", or when it parses as a nonzero number: "2"
// is true, "no" and "0.0" are false.
bool TRecordSet::AsBoolean(const char* name) const {
    const TDbCell value = state_->Value(name);
    switch (value.kind) {
        case TDbValue::Kind::kNull:
            return false;
        case TDbValue::Kind::kInteger:
            return value.integer != 0;
        case TDbValue::Kind::kReal:
            return value.real != 0;
        case TDbValue::Kind::kText: {
            std::string lower = Lower(value.CText());
            return lower == "true" || lower == "yes" || ParseNumber(value.Text()) != 0;
        }
    }
    return false;
}

// Reads the field as AsFloat does and converts the double to TDateTime.
TDateTime TRecordSet::AsDateTime(const char* name) const { return AsFloat(name); }

void TRecordSet::Edit() {
    if (state_->connection == nullptr) throw Exception("The record set is closed");
    // A second Edit while editing or appending keeps the pending changes.
    if (state_->mode != State::Mode::kBrowse) return;
    state_->StartEdit();
}

// Any pending edit is posted first. The new buffer is all NULL with nothing marked changed, so
// only the columns set later go into the INSERT.
void TRecordSet::Append() {
    State& s = *state_;
    if (s.connection == nullptr) throw Exception("The record set is closed");
    s.Post();
    s.CheckUpdatable();
    s.LiveConnection();
    s.StartRow();
    s.buffer.assign(s.width, TDbValue::Null());
    s.changed.assign(s.width, 0);
    s.mode = State::Mode::kAppend;
}

void TRecordSet::SetInteger(const char* name, int value) {
    state_->Set(name, TDbValue::Integer(value));
}

void TRecordSet::SetFloat(const char* name, double value) {
    state_->Set(name, TDbValue::Real(value));
}

void TRecordSet::SetString(const char* name, const DString& value) {
    // A null DString is stored as an empty text, not as NULL.
    state_->Set(name, TDbValue::Text(value.Text() ? value.Text() : ""));
}

void TRecordSet::SetBoolean(const char* name, bool value) {
    // A boolean is stored as the integer 1 or 0, which AsBoolean reads back as true or false.
    state_->Set(name, TDbValue::Integer(value ? 1 : 0));
}

void TRecordSet::SetDateTime(const char* name, TDateTime value) {
    state_->Set(name, TDbValue::Real(value));
}

void TRecordSet::SetNull(const char* name) { state_->Set(name, TDbValue::Null()); }

void TRecordSet::Post() {
    if (state_->connection == nullptr) throw Exception("The record set is closed");
    state_->Post();
}
