/*
 * Keeps the file's nation rows in a map keyed by country code, so an import finds, completes or
 * adds one row per country. The constructor reads every row once; FindOrAdd then reads and updates
 * that map alongside the table, so rows written by other code after construction are not seen.
 */
#include "db/nationstore.h"

#include "db/backend.h"
#include "db/queryrows.h"

std::string TNationStore::Country(const TNationCode& nation) {
    // The two-letter code when known, else the three-letter one.
    return nation.code2.empty() ? nation.code3 : nation.code2;
}

TNationStore::TNationStore(TConnectionBackend& db) : db_(db) {
    // Rows come in key order, so a country the file holds twice finds its
    // first row.
    TQueryRows rows(db, "SELECT natPk, natCode2, natCode3, natName FROM tblNation ORDER BY natPk");
    for (int r = 0; r < rows.Count(); ++r) {
        std::optional<int64_t> key = rows.Integer(r, 0);
        if (!key) continue;
        TRow row{*key, rows.Text(r, 1), rows.Text(r, 2), rows.Text(r, 3)};
        TNationCode nation{row.code2, row.code3, row.name};
        // A row with only a three-letter code is keyed by the two-letter code the nation table
        // gives it, so it matches the same country as a row holding both; the stored row keeps its
        // own empty code2.
        if (nation.code2.empty()) {
            std::optional<TNationCode> known = LookUpNation(row.code3);
            if (known) nation.code2 = known->code2;
        }
        std::string country = Country(nation);
        // Rows with no code at all are skipped.
        if (!country.empty()) rows_.emplace(country, row);
    }
}

int64_t TNationStore::FindOrAdd(const TNationCode& nation) {
    auto found = rows_.find(Country(nation));
    if (found == rows_.end()) {
        db_.Execute("INSERT INTO tblNation (natCode2, natCode3, natName) VALUES (?, ?, ?)",
                    {nation.code2.empty() ? TDbValue::Null() : TDbValue::Text(nation.code2),
                     TDbValue::Text(nation.code3), TDbValue::Text(nation.name)});
        TRow row{db_.LastInsertId(), nation.code2, nation.code3, nation.name};
        ++added_;
        return rows_.emplace(Country(nation), row).first->second.key;
    }
    TRow& row = found->second;
    bool named_by_code = row.name.empty() || row.name == row.code3;
    bool complete = !row.code2.empty() || nation.code2.empty();
    // A row is returned untouched when it has a two-letter code (or the nation brings none) and
    // its name is a real one or already equal. Example: row {"", "GER", "GER"} with nation {"DE",
    // "GER", "Germany"} is neither, so it gets "DE" and "Germany" and is updated.
    if (complete && (!named_by_code || nation.name == row.name)) return row.key;
    // Only empty codes are filled; a code the row holds is never overwritten.
    if (row.code2.empty()) row.code2 = nation.code2;
    if (row.code3.empty()) row.code3 = nation.code3;
    if (named_by_code) row.name = nation.name;
    db_.Execute("UPDATE tblNation SET natCode2 = ?, natCode3 = ?, natName = ? WHERE natPk = ?",
                {row.code2.empty() ? TDbValue::Null() : TDbValue::Text(row.code2),
                 TDbValue::Text(row.code3), TDbValue::Text(row.name), TDbValue::Integer(row.key)});
    return row.key;
}
