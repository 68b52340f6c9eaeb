// TRecordSet: the engine record set.
//
// A record set is opened on a connection with one SQL text and fetches all
// its rows at open (a static, client-side cursor). Fields are found by name,
// case-insensitively; when a name occurs twice in a row, the first column
// wins. NULL reads as "" for texts, 0 for numbers and false for booleans.
// A real read as an integer is rounded to the nearest (halves away from
// zero); a text read as a number is parsed with '.' as the decimal point
// (anything that is not a number reads 0); a real read as a text has up to
// 15 significant digits.
//
// A record set whose columns all come from one base table with a primary key
// can be edited and appended: Post writes an UPDATE ... WHERE key = ? or an
// INSERT with bound parameters, and after an append the key field reads the
// key the database assigned. Setting a field puts the current row in edit
// mode; moving to another row (First, Next) or appending posts a pending
// edit first; closing discards it. Editing any other record set, reading an
// unknown field, reading at the end, or an engine failure throws Exception
// (base/exception.h) with the engine's message. The rows fetched at open
// stay readable after the connection is closed; writing then throws.
//
// Thread rules: a record set belongs to one thread at a time, like its
// connection.
#pragma once

#include <memory>
#include <vector>

#include "base/dstring.h"
#include "base/ttemps.h"

class TConnectionBackend;
class TDbCursor;
struct TDbValue;

class TRecordSet {
public:
    TRecordSet();
    ~TRecordSet();
    TRecordSet(const TRecordSet&) = delete;
    TRecordSet& operator=(const TRecordSet&) = delete;

    // Runs sql on the connection and fetches every row; the cursor stands on
    // the first row. Throws Exception on failure.
    void Open(TConnectionBackend& connection, const DString& sql);
    // The same with the '?' parameters of sql bound to params in order.
    void Open(TConnectionBackend& connection, const DString& sql,
              const std::vector<TDbValue>& params);
    // Runs sql for a single pass over its rows: they are fetched a batch at
    // a time as the cursor moves on, so a large result is never held whole.
    // First may only rewind within the first batch; RecordCount is not
    // known; the record set cannot be edited.
    void OpenForward(TConnectionBackend& connection, const DString& sql);
    bool IsOpen() const;
    void Close();

    void First();
    void Next();
    bool Eof() const;
    int RecordCount() const;

    int FieldCount() const;
    DString FieldName(int i) const;
    bool HasField(const char* name) const;

    bool IsNull(const char* name) const;
    int AsInteger(const char* name) const;
    double AsFloat(const char* name) const;
    DString AsString(const char* name) const;
    bool AsBoolean(const char* name) const;
    TDateTime AsDateTime(const char* name) const;

    // Puts the current row in edit mode (a no-op when it already is).
    void Edit();
    // Starts a new row; fields not set stay NULL (or take the column default).
    void Append();
    void SetInteger(const char* name, int value);
    void SetFloat(const char* name, double value);
    void SetString(const char* name, const DString& value);
    void SetBoolean(const char* name, bool value);
    void SetDateTime(const char* name, TDateTime value);
    void SetNull(const char* name);
    // Stores the edited or appended row.
    void Post();

    struct State;

private:
    std::unique_ptr<State> state_;
};
