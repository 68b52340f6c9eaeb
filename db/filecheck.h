// Telling a competition file from other files.
//
// A competition file is an SQLite database with the RACE tables. Before an
// engine opens a file its header is read, so that an Access file, an empty
// file or any other file gets a text that says what it is instead of an
// engine message (SQLite takes an empty file for an empty database).
#pragma once

#include "base/dstring.h"

enum class TFileKind { kSqlite, kEmpty, kAccess, kOther, kUnreadable };

// What the first bytes of the file at path say it is.
TFileKind CompetitionFileKind(const DString& path);

// The refusal text for a file of that kind; "" for kSqlite.
DString FileKindMessage(TFileKind kind, const DString& path);

// The tables every competition file has, in the order the refusal lists
// missing ones.
inline constexpr const char* kRaceTables[] = {"tblCompetition", "tblPilot", "tblTask", "tblResult",
                                              "tblDatabaseInfo"};
