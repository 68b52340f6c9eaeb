// Team lists: nations and attribute values with their totals, and the sort.
#include "base/exception.h"
#include "db/recordset.h"
#include "reports/htmlsystem.h"
#include "reports/reportquery.h"
#include "reports/textescape.h"

namespace {

// Pilots of one team: the total of the counted ones (every one when best is
// 0, else the first `best` rows of the query) and the row count. Rows whose
// team column does not hold the team's key are not added.
struct TTeamTotals {
    int32_t points = 0;
    int32_t counted = 0;
    // Every row the loop visits adds a member, including rows whose key column differs, so members
    // equals the number of rows read.
    int32_t members = 0;
};

TTeamTotals SumTeam(TRecordSet& pilots, const char* keyColumn, int32_t key, int32_t best) {
    TTeamTotals totals;
    // row is 1-based and advances on every row, matched or not, so best cuts by position in the
    // query's order. With best 2 and three matching rows, only the first two rows' scores go into
    // points (counted 2, members 3).
    int32_t row = 1;
    for (pilots.First(); !pilots.Eof(); pilots.Next(), ++row) {
        ++totals.members;
        if (pilots.AsInteger(keyColumn) != key) continue;
        if (best == 0 || row <= best) {
            totals.points += RoundedInteger(pilots, "pilCompetitionScore");
            ++totals.counted;
        }
    }
    return totals;
}

// "SELECT * FROM tblNation WHERE tblNation.natPk=k1 OR  tblNation.natPk=k2 ..."
DString NationsQuery(const TGrup& nations) {
    // Keys 7 and 3 give "...WHERE tblNation.natPk=7 OR  tblNation.natPk=3". NationGroups calls
    // this only with a non-empty list; an empty one would leave the text with no WHERE.
    DString sql = "SELECT * FROM tblNation ";
    for (int i = 0; i < nations.Count(); ++i) {
        sql << (i == 0 ? "WHERE tblNation.natPk=" : " OR  tblNation.natPk=") << nations[i].Key;
    }
    return sql;
}

// The attribute pilots query: one row per pilot.
const char* const kAttributePilotsQuery =
    "SELECT tblPilot.pilPk, tblOrigin.natPk,"
    " tblPilot.oriPk, tblManufacturer.manPk, tblPilot.avaPk1,"
    " tblPilot.avaPk2, tblPilot.avaPk3, tblPilot.avaPk4,"
    " tblPilot.pilFirstName, tblPilot.pilLastName,"
    " tblPilot.pilIDGlobal, tblPilot.pilSex, tblPilot.pilSponsor,"
    " tblManufacturer.manName AS manManufacturer, tblNation.natCode3"
    " AS natNation, tblOrigin.oriRegion, tblOrigin.oriRegionShort,"
    " tblGlider.gliFAIClass, tblGlider.gliName AS manGlider,"
    " tblPilot.pilNumber, tblPilot.pilCompetitionPlace,"
    " tblPilot.pilCompetitionScore"
    " FROM (tblNation RIGHT JOIN tblOrigin ON tblNation.natPk"
    " = tblOrigin.natPk) RIGHT JOIN (tblManufacturer RIGHT JOIN"
    " (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk = tblPilot.gliPk)"
    " ON tblManufacturer.manPk = tblGlider.manPk) ON tblOrigin.oriPk = tblPilot.oriPk";

// The pilot conditions of the first clauseCount entries, joined with " AND"
// and led by " AND"; empty when the count is 0 or 1 or none of those
// entries is a pilot filter.
DString AttributeTeamConditions(const TFiltres& filters, int32_t clauseCount) {
    DString conditions = "";
    // A count of 0 or 1 adds nothing, even when that entry filters pilots.
    if (clauseCount <= 1) return conditions;
    for (int i = 0; i < clauseCount && i < filters.Count(); ++i) {
        const TFiltre& entry = filters[i];
        DString condition;
        if (entry.Name == "Nation") {
            // Only the nation code is text and goes through QuoteSqlLiteral; the Sex key and the
            // attribute item are numbers written as they stand. Other entries with a slot outside
            // 1 to 4 hit the continue and add no AND. For example, Nation and Sex entries with
            // clauseCount 2 give " AND tblNation.natCode3=<quoted code> AND
            // tblPilot.pilSex=<key>".
            condition << " tblNation.natCode3=" << QuoteSqlLiteral(entry.Code);
        } else if (entry.Name == "Sex") {
            condition << " tblPilot.pilSex=" << entry.Key;
        } else if (entry.Slot >= 1 && entry.Slot <= 4) {
            condition << " tblPilot.avaPk" << entry.Slot << "=" << entry.Item;
        } else {
            continue;
        }
        conditions << " AND" << condition;
    }
    return conditions;
}

}  // namespace

void THTMLSystem::NationList(const DString& condition, TGrup& nations) {
    TPCarpeta queries;
    DString sql = ResultsQuery();
    if (!condition.IsEmpty()) sql << " WHERE " << condition;
    // Sorting by natPk descending puts equal keys side by side, so comparing with previous is
    // enough to drop repeats; rows with key 0 are skipped and do not change previous.
    sql << " ORDER BY natPk DESC;";
    TRecordSet results;
    OpenRegisteredQuery(queries, "Result", sql, results);
    int32_t previous = -1;
    for (results.First(); !results.Eof(); results.Next()) {
        int32_t key = results.AsInteger("natPk");
        if (key == previous || key == 0) continue;
        TSubgrup nation;
        nation.Name.FromInt(key);
        nation.Key = key;
        nations.AddCopy(nation);
        previous = key;
    }
}

void THTMLSystem::NationGroups(TGrup& groups, int32_t bestPilots, const DString& condition) {
    TGrup nations;
    NationList(condition, nations);
    // With no nations, groups is left as it was passed and is not sorted.
    if (nations.Count() == 0) return;

    TPCarpeta queries;
    TRecordSet nationRows;
    OpenRegisteredQuery(queries, "Nation", NationsQuery(nations), nationRows);
    for (nationRows.First(); !nationRows.Eof(); nationRows.Next()) {
        int32_t n = nationRows.AsInteger("natPk");

        DString sql;
        sql << "SELECT * FROM rptPilotCompetitionResult"
            << " WHERE natPk=" << n << " ORDER BY pilCompetitionScore DESC;";
        TRecordSet pilots;
        OpenRegisteredQuery(queries, "Result", sql, pilots);
        TTeamTotals totals = SumTeam(pilots, "natPk", n, bestPilots);

        DString nameSql;
        nameSql << "SELECT * FROM tblNation"
                << " WHERE natPk=" << n << ";";
        TRecordSet names;
        OpenRegisteredQuery(queries, "Nation", nameSql, names);
        TSubgrup group;
        group.Name = "";
        // Name stays empty when no tblNation row carries the key.
        for (names.First(); !names.Eof(); names.Next()) {
            if (names.AsInteger("natPk") == n) group.Name = names.AsString("natName");
        }
        group.Points = totals.points;
        group.Counted = totals.counted;
        // Members here is the record set's count rather than SumTeam's members.
        group.Members = pilots.RecordCount();
        group.Key = n;
        groups.AddCopy(group);
    }
    SortGroups(groups);
}

void THTMLSystem::AttributeGroups(int32_t attributeKey, int32_t slot, TGrup& groups,
                                  int32_t bestPilots, const TFiltres& filters, int32_t clauseCount,
                                  const DString& /*condition*/) {
    if (slot < 1 || slot > 4) {
        throw Exception(
            "Teams can only be built by one of the competition's four pilot attributes; "
            "the chosen attribute is not one of them");
    }
    TPCarpeta queries;
    DString valuesSql;
    valuesSql << "SELECT * FROM tblAttributeValue"
              << " WHERE attPk=" << attributeKey << ";";
    TRecordSet values;
    OpenRegisteredQuery(queries, "Atributs", valuesSql, values);

    // The extra conditions are the same for every attribute value, so they are built once.
    DString extra = AttributeTeamConditions(filters, clauseCount);
    DString column;
    // The slot becomes the column name, so slot 2 gives avaPk2. It is used both in the WHERE and
    // as the key column SumTeam reads; the pilots query selects all four slots.
    column << "avaPk" << slot;
    for (values.First(); !values.Eof(); values.Next()) {
        int32_t v = values.AsInteger("avaPk");
        DString sql = kAttributePilotsQuery;
        sql << " WHERE " << column << "=" << v << extra
            << " ORDER BY tblPilot.pilCompetitionScore DESC, tblPilot.pilPk;";
        TRecordSet pilots;
        OpenRegisteredQuery(queries, "Result", sql, pilots);
        TTeamTotals totals = SumTeam(pilots, column.Text(), v, bestPilots);

        TSubgrup group;
        group.Name = values.AsString("avaValue");
        group.Points = totals.points;
        group.Counted = totals.counted;
        group.Members = totals.members;
        group.Key = v;
        groups.AddCopy(group);
    }
    SortGroups(groups);
}

void THTMLSystem::SortGroups(TGrup& groups) {
    // A selection sort: each pass removes the teams without points it meets
    // and picks the first team with the highest total still unpicked, which
    // is marked with -1 in the old list.
    TGrup sorted;
    // The bound is read on each pass. After the first pass's deletions the count stays fixed,
    // because picked teams stay in the list marked with -1.
    for (int passes = 0; passes < groups.Count(); ++passes) {
        int chosen = -1;
        int32_t best = 0;
        for (int i = 0; i < groups.Count();) {
            if (groups[i].Points == 0) {
                groups.Delete(i);
                continue;
            }
            // Strict > keeps the earliest of equal totals. Because best starts at 0, a team is
            // picked only when its total is above 0, so a -1 mark is never picked again. Example:
            // totals 5, 0, 8, 5 give 8, 5, 5, with the two 5s in their old order.
            if (groups[i].Points > best) {
                best = groups[i].Points;
                chosen = i;
            }
            ++i;
        }
        // When no positive total is left, the remaining teams are dropped.
        if (chosen == -1) break;
        sorted.AddCopy(groups[chosen]);
        groups[chosen].Points = -1;
    }
    groups = sorted;
}
