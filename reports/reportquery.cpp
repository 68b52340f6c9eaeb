#include "reports/reportquery.h"

#include <cmath>

#include "base/exception.h"
#include "db/database.h"
#include "db/recordset.h"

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
    if (error.IsEmpty()) error = "The competition database could not run a report query";
    throw Exception(error);
}

int32_t RoundedInteger(const TRecordSet& records, const char* field) {
    return static_cast<int32_t>(std::nearbyint(records.AsFloat(field)));
}
