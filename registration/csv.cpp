#include "registration/csv.h"

#include <cstdio>

#include "base/utf8.h"

namespace {

std::string Hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Refuses bytes that are not UTF-8 text, naming the line.
void CheckText(std::string_view bytes) {
    int line = 1;
    for (size_t i = 0; i < bytes.size();) {
        char c = bytes[i];
        if (c == '\0') {
            throw TListError(line, "the file holds a NUL byte: it is not a text file");
        }
        if (c == '\n' || (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++line;
        size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            throw TListError(line, "the byte " + Hex(static_cast<unsigned char>(c)) +
                                       " is not UTF-8 text; save the list as UTF-8 "
                                       "(\"CSV UTF-8\")");
        }
        i += length;
    }
}

// The separator the first record uses most: a semicolon or a comma.
char DetectSeparator(std::string_view bytes) {
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : bytes) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\r' || c == '\n') {
            if (commas + semicolons > 0) break;
            continue;
        }
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// A first line "sep=;" or "sep=," names the separator (spreadsheets write
// it for readers in other countries). Sets the separator and the length of
// the line with its line break.
bool SeparatorLine(std::string_view bytes, char& separator, size_t& length) {
    if (bytes.size() < 5 || bytes.substr(0, 4) != "sep=" || (bytes[4] != ',' && bytes[4] != ';')) {
        return false;
    }
    size_t end = 5;
    if (end < bytes.size() && bytes[end] == '\r') ++end;
    if (end < bytes.size() && bytes[end] == '\n') ++end;
    if (end == 5 && end < bytes.size()) return false;
    separator = bytes[4];
    length = end;
    return true;
}

bool IsBlank(const std::vector<std::string>& fields) {
    for (const std::string& field : fields) {
        if (field.find_first_not_of(" \t") != std::string::npos) return false;
    }
    return true;
}

class TCsvParser {
public:
    // Reads bytes from pos, which starts line `line`.
    TCsvParser(std::string_view bytes, char separator, size_t pos, int line)
        : bytes_(bytes), separator_(separator), pos_(pos), line_(line) {}

    std::vector<TCsvRecord> Records() {
        std::vector<TCsvRecord> records;
        while (pos_ < bytes_.size()) {
            TCsvRecord record;
            record.line = line_;
            ReadRecord(record.fields);
            if (!IsBlank(record.fields)) records.push_back(std::move(record));
        }
        return records;
    }

private:
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    char Peek() const { return bytes_[pos_]; }
    bool AtRecordEnd() const { return AtEnd() || Peek() == '\r' || Peek() == '\n'; }

    // Steps over a CR LF, LF or CR at pos_.
    void SkipLineBreak(std::string* keep) {
        char c = Peek();
        if (keep != nullptr) *keep += c;
        ++pos_;
        if (c == '\r' && !AtEnd() && Peek() == '\n') {
            if (keep != nullptr) *keep += '\n';
            ++pos_;
        }
        ++line_;
    }

    void ReadRecord(std::vector<std::string>& fields) {
        for (;;) {
            fields.emplace_back();
            std::string& field = fields.back();
            if (!AtEnd() && Peek() == '"') {
                ReadQuoted(field, static_cast<int>(fields.size()));
            } else {
                ReadPlain(field, static_cast<int>(fields.size()));
            }
            if (AtEnd()) return;
            if (Peek() == separator_) {
                ++pos_;
                continue;
            }
            SkipLineBreak(nullptr);
            return;
        }
    }

    void ReadPlain(std::string& field, int number) {
        while (!AtRecordEnd() && Peek() != separator_) {
            if (Peek() == '"') {
                throw TListError(line_, "field " + std::to_string(number) +
                                            " holds a quote but does not start with one; put "
                                            "the field in quotes and write the quote twice");
            }
            field += Peek();
            ++pos_;
        }
    }

    void ReadQuoted(std::string& field, int number) {
        int start_line = line_;
        ++pos_;
        for (;;) {
            if (AtEnd()) {
                throw TListError(start_line, "the quoted field " + std::to_string(number) +
                                                 " that starts on this line is not closed: the "
                                                 "file ends inside it");
            }
            char c = Peek();
            if (c == '"') {
                ++pos_;
                if (!AtEnd() && Peek() == '"') {
                    field += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\r' || c == '\n') {
                SkipLineBreak(&field);
                continue;
            }
            field += c;
            ++pos_;
        }
        if (!AtRecordEnd() && Peek() != separator_) {
            throw TListError(line_, "text follows the closing quote of field " +
                                        std::to_string(number) +
                                        "; a quote inside a quoted field is written twice");
        }
    }

    std::string_view bytes_;
    char separator_;
    size_t pos_;
    int line_;
};

}  // namespace

TCsvTable ReadCsv(std::string_view bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                              (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        throw TListError(1, "the file is UTF-16 text; save the list as UTF-8 (\"CSV UTF-8\")");
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    CheckText(bytes);
    TCsvTable table;
    size_t start = 0;
    if (!SeparatorLine(bytes, table.separator, start)) table.separator = DetectSeparator(bytes);
    table.records = TCsvParser(bytes, table.separator, start, start == 0 ? 1 : 2).Records();
    return table;
}

void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        if (i > 0) out += separator;
        bool quote = field.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' ' ||
                                         field.front() == '\t' || field.back() == '\t'));
        if (!quote) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}
