// Opening the report queries on the module's competition database.
#pragma once

#include <cstdint>

#include "base/dstring.h"
#include "reports/requests.h"

class TRecordSet;

// Registers sql under label in queries and opens, on the module's
// competition database (ModuleDatabase), the entry's text into
// records (created by the caller, not yet open). Throws Exception with the
// engine's message when the query cannot be opened.
void OpenRegisteredQuery(TPCarpeta& queries, const char* label, const DString& sql,
                         TRecordSet& records);

// Opens sql into records without registering it; throws as above.
void OpenQuery(const DString& sql, TRecordSet& records);

// A number column read as an integer: rounded to the nearest, halves to
// even; NULL and NaN read 0, and reals beyond the 32-bit range read its
// nearest end.
int32_t RoundedInteger(const TRecordSet& records, const char* field);
