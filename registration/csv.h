// Comma-separated text as spreadsheets write it (RFC 4180).
//
// ReadCsv takes the bytes of a whole file: UTF-8 (a leading byte-order mark
// is skipped), records ended by CR LF, LF or CR, fields separated by a comma
// or a semicolon (the one the first record uses, or the one a first line
// "sep=;" names; spreadsheets in countries with a decimal comma write
// semicolons). A field in double quotes may hold
// separators, line breaks and quotes written twice (""). Text after a closing
// quote, a quote inside an unquoted field, a quoted field that the file ends
// inside, bytes that are not UTF-8 and UTF-16 files are refused with the line
// where the problem is. Lines with nothing but separators and blanks are
// skipped.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A problem found in a list at a line (1 for the first line of the file).
class TListError : public std::runtime_error {
public:
    TListError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

struct TCsvRecord {
    int line = 0;  // the line the record starts on
    std::vector<std::string> fields;
};

struct TCsvTable {
    char separator = ',';
    std::vector<TCsvRecord> records;
};

// Splits bytes into records. Throws TListError.
TCsvTable ReadCsv(std::string_view bytes);

// Appends one record ended by CR LF. A field is quoted when it holds the
// separator, a quote, a line break or blanks at either end, so that ReadCsv
// gives it back exactly.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator);
