/*
 * Sorts a file by its first 32 bytes before any engine sees it, turns that sort into a refusal
 * text, and opens competition files behind that check. OpenCompetitionForReading first requires a
 * regular file, then an SQLite header, and only then calls OpenSqliteBackend.
 * OpenCompetitionForWriting adds the read-only refusal on top of it. CompetitionFileKind and
 * FileKindMessage share the TFileKind values, so a new kind needs a case in both.
 */
#include "db/filecheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/exception.h"

namespace {

// Access files carry their engine's name from byte 4 of the first page.
constexpr const char* kAccessSignatures[] = {"Standard Jet DB", "Standard ACE DB"};
// Compared together with its terminating NUL, so the check needs at least 16 bytes read. A file
// holding only the 15 letters is kOther.
constexpr char kSqliteHeader[] = "SQLite format 3";  // and its NUL: 16 bytes

}  // namespace

TFileKind CompetitionFileKind(const DString& path) {
    std::FILE* file = std::fopen(path.Text() ? path.Text() : "", "rb");
    if (file == nullptr) return TFileKind::kUnreadable;
    // Zero-filled so a short read leaves no stale bytes; every comparison below is bounded by
    // size, not by the array length.
    unsigned char header[32] = {0};
    size_t size = std::fread(header, 1, sizeof header, file);
    // The error state is read before fclose, because the stream is gone after it.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return TFileKind::kUnreadable;
    // Tested before the header checks, so an empty file gets its own text instead of being opened
    // by SQLite as an empty database.
    if (size == 0) return TFileKind::kEmpty;
    if (size >= 16 && std::memcmp(header, kSqliteHeader, 16) == 0) return TFileKind::kSqlite;
    for (const char* signature : kAccessSignatures) {
        size_t length = std::strlen(signature);
        // The signature starts at byte 4, so a 15-character signature needs at least 19 bytes
        // read. Its NUL is not compared.
        if (size >= 4 + length && std::memcmp(header + 4, signature, length) == 0) {
            return TFileKind::kAccess;
        }
    }
    return TFileKind::kOther;
}

DString FileKindMessage(TFileKind kind, const DString& path) {
    DString text;
    const char* name = path.Text() ? path.Text() : "";
    switch (kind) {
        case TFileKind::kSqlite:
            // An empty text for a file that passes; callers test the kind first, as
            // OpenCompetitionForReading does.
            return DString("");
        case TFileKind::kEmpty:
            text << "The file " << name << " is empty: it is not a RACE competition file.";
            break;
        case TFileKind::kAccess:
            text << "The file " << name
                 << " is a Microsoft Access database. Ventalo opens RACE competition files in "
                    "its own format (SQLite) only; create the competition with Ventalo and "
                    "enter its data there.";
            break;
        case TFileKind::kOther:
            text << "The file " << name
                 << " is not a RACE competition file: it is not an SQLite database.";
            break;
        case TFileKind::kUnreadable:
            text << "The file " << name << " cannot be read.";
            break;
    }
    return text;
}

std::unique_ptr<TConnectionBackend> OpenCompetitionForReading(const std::string& file) {
    std::error_code ec;
    // The error_code overload keeps status from throwing. A missing path and a directory both fail
    // is_regular_file and get the same text.
    if (!std::filesystem::is_regular_file(std::filesystem::status(file, ec))) {
        throw Exception(
            (file + " is not a competition file (no regular file of that name)").c_str());
    }
    const TFileKind kind = CompetitionFileKind(DString(file.c_str()));
    if (kind != TFileKind::kSqlite) throw Exception(FileKindMessage(kind, DString(file.c_str())));
    return OpenSqliteBackend(DString(file.c_str()));
}

std::unique_ptr<TConnectionBackend> OpenCompetitionForWriting(const std::string& file) {
    std::unique_ptr<TConnectionBackend> db = OpenCompetitionForReading(file);
    // Read-only is only known once the backend has the file open, so the writer opens as a reader
    // first and then refuses.
    if (db->IsReadOnly()) {
        throw Exception((file + " can only be read: nothing was written").c_str());
    }
    return db;
}
