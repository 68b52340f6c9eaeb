/*
 * Checks a competition file for the columns and the formula parameter table that later features
 * need, and adds what is missing. Both MissingLaterColumns and AddLaterColumns make the connection
 * drop its cached table layouts, so each check reads the file's current layout.
 * RequireLaterColumns turns a non-empty list into an error naming the upgrade command.
 */
#include "db/latercolumns.h"

#include "base/exception.h"

namespace {

// A column to add: its table, its name, and the SQL type written after ADD COLUMN.
struct TLaterColumn {
    const char* table;
    const char* column;
    const char* type;
};

// data/schema.sql holds the same.
constexpr TLaterColumn kLaterColumns[] = {
    {"tblCompetition", "comDiscipline", "TEXT"}, {"tblPilot", "pilBirthdate", "REAL"},
    {"tblPilot", "pilFAILicence", "TEXT"},       {"tblTask", "tasStopTime", "REAL"},
    {"tblTask", "tasScoreBack", "INTEGER"},      {"tblTask", "tasCancelled", "INTEGER"},
    {"tblTask", "tasDistanceSource", "TEXT"},    {"tblResult", "resPenaltyPoints", "REAL"},
};

constexpr const char* kFormulaParameterTable = "tblFormulaParameter";

}  // namespace

// A missing table counts as lacking the column; the column index is looked up by lowercased name.
bool HasColumn(TConnectionBackend& db, const std::string& table, const std::string& column) {
    const TDbTableInfo* info = db.TableInfo(table);
    return info != nullptr && info->columnIndex.count(LowerName(column)) > 0;
}

std::vector<std::string> MissingLaterColumns(TConnectionBackend& db) {
    std::vector<std::string> missing;
    // Drops cached layouts so a column another step added since the last read is seen.
    db.ForgetTableInfo();
    for (const TLaterColumn& c : kLaterColumns) {
        // A missing base table is beyond what the upgrade adds, so it is an error rather than an
        // entry in the list.
        if (db.TableInfo(c.table) == nullptr)
            throw Exception(DString("The competition file has no table ") << c.table);
        if (!HasColumn(db, c.table, c.column))
            missing.push_back(std::string(c.table) + "." + c.column);
    }
    if (db.TableInfo(kFormulaParameterTable) == nullptr) missing.push_back(kFormulaParameterTable);
    return missing;
}

std::vector<std::string> AddLaterColumns(TConnectionBackend& db) {
    std::vector<std::string> missing = MissingLaterColumns(db);
    for (const TLaterColumn& c : kLaterColumns) {
        if (HasColumn(db, c.table, c.column)) continue;
        // Names and types are the constants above, never outside text.
        db.Execute("ALTER TABLE " + QuoteIdentifier(c.table) + " ADD COLUMN " +
                       QuoteIdentifier(c.column) + " " + c.type,
                   {});
    }
    if (db.TableInfo(kFormulaParameterTable) == nullptr) {
        db.Execute(
            "CREATE TABLE tblFormulaParameter (fpaPk INTEGER PRIMARY KEY, tasPk INTEGER, "
            "fpaName TEXT NOT NULL, fpaValue TEXT)",
            {});
        db.Execute("CREATE INDEX idxFormulaParameter ON tblFormulaParameter (tasPk, fpaName)", {});
    }
    // The ALTER and CREATE statements changed layouts the cache may still hold.
    db.ForgetTableInfo();
    return missing;
}

void RequireLaterColumns(TConnectionBackend& db, const std::string& file) {
    std::vector<std::string> missing = MissingLaterColumns(db);
    if (missing.empty()) return;
    // Names only the first missing item, adding "and more" when there are several.
    throw Exception(DString("The competition file ")
                    << file.c_str() << " lacks " << missing.front().c_str()
                    << (missing.size() > 1 ? " and more" : "") << ": run ventalo upgrade "
                    << file.c_str());
}
