/*
 * Opens report queries on the module's competition database, registering the SQL first or not, and
 * turns a failed open into an Exception built from the engine's error text; also reads number
 * columns as clamped integers.
 */
#include "reports/reportquery.h"

#include <cmath>

#include "base/exception.h"
#include "db/database.h"
#include "db/recordset.h"
#include "scoring/rounding.h"

void OpenRegisteredQuery(TPCarpeta& queries, const char* label, const DString& sql,
                         TRecordSet& records) {
    TRegCarpeta& entry = queries.Register(label, sql);
    OpenQuery(entry.Sql, records);
}

void OpenQuery(const DString& sql, TRecordSet& records) {
    bool ok = false;
    DString error;
    ModuleDatabase().creadata_query(ok, sql, error, &records);
    if (ok) return;
    throw Exception(DatabaseFailureText(error));
}

int32_t RoundedInteger(const TRecordSet& records, const char* field) {
    // Clamped to the integer range (NaN reads 0): a file may hold any real.
    return TruncateToInt(std::nearbyint(records.AsFloat(field)));
}
