// Columns and tables that features later than courses added to the RACE
// layout: the competition's discipline, formula parameters by name, stopped
// and cancelled tasks, where a task's lengths came from, pilots' birthdays
// and FAI licences, and a penalty in points beside one in percent.
//
// All are nullable and in every new file (data/schema.sql); `ventalo
// upgrade` adds them to an older file. Only the features that use them need
// them: a file without them keeps working for everything it did before, and
// a feature that needs one calls RequireLaterColumns, which names the
// command that adds them.
#pragma once

#include <string>
#include <vector>

#include "db/backend.h"

// "table.column" of each later column the file lacks, in schema order, then
// "tblFormulaParameter" when that table is missing.
std::vector<std::string> MissingLaterColumns(TConnectionBackend& db);

// Adds what MissingLaterColumns lists and returns it. Runs in the caller's
// transaction (none of its own).
std::vector<std::string> AddLaterColumns(TConnectionBackend& db);

// Throws Exception("... run ventalo upgrade FILE") unless the file has every
// later column and table; file names the file in the message.
void RequireLaterColumns(TConnectionBackend& db, const std::string& file);

// True when table has column (case does not matter).
bool HasColumn(TConnectionBackend& db, const std::string& table, const std::string& column);
