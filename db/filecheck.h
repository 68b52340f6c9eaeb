// Telling a competition file from other files.
//
// A competition file is an SQLite database with the RACE tables. Before an
// engine opens a file its header is read, so that an Access file, an empty
// file or any other file gets a text that says what it is instead of an
// engine message (SQLite takes an empty file for an empty database).
#pragma once

#include <memory>
#include <string>

#include "base/dstring.h"
#include "db/backend.h"

enum class TFileKind { kSqlite, kEmpty, kAccess, kOther, kUnreadable };

// What the first bytes of the file at path say it is.
TFileKind CompetitionFileKind(const DString& path);

// The refusal text for a file of that kind; "" for kSqlite.
DString FileKindMessage(TFileKind kind, const DString& path);

// Opens the competition file at `file` with the SQLite library for
// writing. Throws Exception with a text that says why not: no regular file
// of that name, a file of another kind, or one that can only be read.
std::unique_ptr<TConnectionBackend> OpenCompetitionForWriting(const std::string& file);

// Opens the competition file at `file` with the SQLite library for commands
// that only read it: as OpenCompetitionForWriting, but a file that can only
// be read (a read-only file, a file on a read-only medium) is opened too.
std::unique_ptr<TConnectionBackend> OpenCompetitionForReading(const std::string& file);

// The tables every competition file has, in the order the refusal lists
// missing ones.
inline constexpr const char* kRaceTables[] = {"tblCompetition", "tblPilot", "tblTask", "tblResult",
                                              "tblDatabaseInfo"};
