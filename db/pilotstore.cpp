/*
 * Writes a pilot list into a competition file and reads one back out. ImportPilotList runs
 * WritePilots and CreateMissingResults in one transaction and rolls back on any exception.
 * WritePilots matches list pilots to stored ones by pilot number, updating a match and inserting
 * otherwise; TLookups turns nations, origins, manufacturers, gliders and attribute values into row
 * keys, adding missing rows and counting them in the summary. ReadPilotList builds the reverse
 * list with every column marked present, and CompetitionAttributes supplies the attribute slots
 * both directions use.
 */
#include "db/pilotstore.h"

#include <map>
#include <optional>
#include <tuple>

#include "base/exception.h"
#include "db/backend.h"
#include "db/nationstore.h"
#include "db/queryrows.h"
#include "db/resultrows.h"

namespace {

using TKey = int64_t;

// Short builders of bound parameter values; KeyOrNull binds NULL for an absent key.
TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }
TDbValue N() { return TDbValue::Null(); }
TDbValue KeyOrNull(std::optional<TKey> key) { return key ? I(*key) : N(); }

// A pilot of the file as the import needs him: his keys, and the origin
// and glider he has now, so that a column the list lacks keeps them.
struct TStoredPilot {
    TKey key = 0;
    std::optional<TKey> origin, nation;
    std::string region;
    std::optional<TKey> glider;
    std::string gliderName, manufacturer;
    // 0 when the glider has no class or one outside 1 to 3.
    int faiClass = 0;
};

// Only classes 1 to 3 are kept; NULL or any other value becomes 0, the same 0 that means "no
// class" in glider keys and inserts.
int FaiClassOf(std::optional<int64_t> value) {
    return value && *value >= 1 && *value <= 3 ? static_cast<int>(*value) : 0;
}

// The keys of nations, origins, manufacturers, gliders and attribute values
// by what the list says, found in the file or added to it.
class TLookups {
public:
    // Keys use lowercased names, so "Ozone" and "OZONE" share a row. A NULL nation or manufacturer
    // key counts as 0, which is also how Glider keys a glider without a manufacturer, so such
    // stored gliders are found.
    TLookups(TConnectionBackend& db, TPilotImportSummary& summary)
        : db_(db), summary_(summary), nations_(db) {
        // Rows come in key order, so a name the file holds twice finds its
        // first row; rows without a key are no use to a pilot.
        TQueryRows origins(db, "SELECT oriPk, natPk, oriRegion FROM tblOrigin ORDER BY oriPk");
        for (int r = 0; r < origins.Count(); ++r) {
            Keep(origins_,
                 std::make_tuple(origins.Integer(r, 1).value_or(0), LowerName(origins.Text(r, 2))),
                 origins.Integer(r, 0));
        }
        TQueryRows makers(db, "SELECT manPk, manName FROM tblManufacturer ORDER BY manPk");
        for (int r = 0; r < makers.Count(); ++r) {
            Keep(manufacturers_, LowerName(makers.Text(r, 1)), makers.Integer(r, 0));
        }
        TQueryRows gliders(
            db, "SELECT gliPk, manPk, gliName, gliFAIClass FROM tblGlider ORDER BY gliPk");
        for (int r = 0; r < gliders.Count(); ++r) {
            Keep(gliders_,
                 std::make_tuple(gliders.Integer(r, 1).value_or(0), LowerName(gliders.Text(r, 2)),
                                 FaiClassOf(gliders.Integer(r, 3))),
                 gliders.Integer(r, 0));
        }
        TQueryRows values(db,
                          "SELECT avaPk, attPk, avaValue FROM tblAttributeValue ORDER BY avaPk");
        for (int r = 0; r < values.Count(); ++r) {
            Keep(values_,
                 std::make_tuple(values.Integer(r, 1).value_or(0), LowerName(values.Text(r, 2))),
                 values.Integer(r, 0));
        }
    }

    // The nation the list names (checked when the list was read), with both
    // codes and its name.
    TKey Nation(const std::string& text) {
        std::optional<TNationCode> nation = LookUpNation(text);
        if (!nation) throw Exception(("Unknown nation \"" + text + "\"").c_str());
        // FindOrAdd reports no key-by-key addition, so the summary counts the change in Added.
        int before = nations_.Added();
        TKey key = nations_.FindOrAdd(*nation);
        summary_.nations += nations_.Added() - before;
        return key;
    }

    // Keyed by nation and lowercased region; a new origin gets an empty short region.
    TKey Origin(TKey nation, const std::string& region) {
        return Find(origins_, std::make_tuple(nation, LowerName(region)), summary_.origins,
                    "INSERT INTO tblOrigin (natPk, oriRegion, oriRegionShort) VALUES (?, ?, '')",
                    {I(nation), T(region)});
    }

    TKey Manufacturer(const std::string& name) {
        return Find(manufacturers_, LowerName(name), summary_.manufacturers,
                    "INSERT INTO tblManufacturer (manName) VALUES (?)", {T(name)});
    }

    // A missing manufacturer is keyed as 0 but inserted as NULL, and class 0 is inserted as NULL.
    TKey Glider(std::optional<TKey> manufacturer, const std::string& name, int fai_class) {
        return Find(gliders_, std::make_tuple(manufacturer.value_or(0), LowerName(name), fai_class),
                    summary_.gliders,
                    "INSERT INTO tblGlider (manPk, gliName, gliFAIClass) VALUES (?, ?, ?)",
                    {KeyOrNull(manufacturer), T(name), fai_class == 0 ? N() : I(fai_class)});
    }

    TKey AttributeValue(TKey attribute, const std::string& value) {
        return Find(values_, std::make_tuple(attribute, LowerName(value)), summary_.attributeValues,
                    "INSERT INTO tblAttributeValue (attPk, avaValue) VALUES (?, ?)",
                    {I(attribute), T(value)});
    }

private:
    template <class TMap>
    static void Keep(TMap& map, const typename TMap::key_type& name, std::optional<TKey> key) {
        // emplace keeps the first key when a name appears twice, and a NULL key is not kept.
        if (key) map.emplace(name, *key);
    }

    // The key stored under `key`, or that of a row added by `insert`.
    template <class TMap>
    TKey Find(TMap& map, const typename TMap::key_type& key, int& added, const char* insert,
              const std::vector<TDbValue>& params) {
        auto found = map.find(key);
        // A row added earlier in this import is in the map, so a second pilot with the same value
        // reuses it instead of adding another.
        if (found != map.end()) return found->second;
        db_.Execute(insert, params);
        TKey new_key = db_.LastInsertId();
        map.emplace(key, new_key);
        ++added;
        return new_key;
    }

    TConnectionBackend& db_;
    TPilotImportSummary& summary_;
    TNationStore nations_;
    std::map<std::tuple<TKey, std::string>, TKey> origins_;
    std::map<std::string, TKey> manufacturers_;
    std::map<std::tuple<TKey, std::string, int>, TKey> gliders_;
    std::map<std::tuple<TKey, std::string>, TKey> values_;
};

// The pilots of the file by number; a number held twice maps to nothing.
std::map<int64_t, std::optional<TStoredPilot>> StoredPilots(TConnectionBackend& db) {
    TQueryRows rows(
        db,
        "SELECT p.pilPk, p.pilNumber, p.oriPk, o.natPk, o.oriRegion, p.gliPk, g.gliName, "
        "m.manName, g.gliFAIClass FROM tblPilot AS p "
        "LEFT JOIN tblOrigin AS o ON o.oriPk = p.oriPk "
        "LEFT JOIN tblGlider AS g ON g.gliPk = p.gliPk "
        "LEFT JOIN tblManufacturer AS m ON m.manPk = g.manPk ORDER BY p.pilPk");
    std::map<int64_t, std::optional<TStoredPilot>> pilots;
    for (int r = 0; r < rows.Count(); ++r) {
        std::optional<int64_t> key = rows.Integer(r, 0);
        std::optional<int64_t> number = rows.Integer(r, 1);
        // A row without a key or number cannot be matched to a list pilot.
        if (!key || !number) continue;
        TStoredPilot pilot;
        pilot.key = *key;
        pilot.origin = rows.Integer(r, 2);
        pilot.nation = rows.Integer(r, 3);
        pilot.region = rows.Text(r, 4);
        pilot.glider = rows.Integer(r, 5);
        pilot.gliderName = rows.Text(r, 6);
        pilot.manufacturer = rows.Text(r, 7);
        pilot.faiClass = FaiClassOf(rows.Integer(r, 8));
        auto [at, added] = pilots.emplace(*number, pilot);
        // The second row with the same number clears the entry; further ones fail to emplace and
        // clear it again, so it stays empty.
        if (!added) at->second.reset();
    }
    return pilots;
}

std::optional<TKey> OriginOf(const TPilotList& list, const TListPilot& pilot,
                             const TStoredPilot* stored, TLookups& lookups) {
    // Without a nation column the stored origin stays, and a new pilot gets none.
    if (!list.Has(TListColumn::kNation)) return stored ? stored->origin : std::nullopt;
    if (pilot.nation.empty()) return std::nullopt;
    TKey nation = lookups.Nation(pilot.nation);
    // Without a region column, a stored origin of the same nation is kept so its region survives;
    // otherwise the origin with an empty region is used.
    if (!list.Has(TListColumn::kRegion) && stored && stored->origin && stored->nation == nation) {
        return stored->origin;
    }
    return lookups.Origin(nation, list.Has(TListColumn::kRegion) ? pilot.region : "");
}

std::optional<TKey> GliderOf(const TPilotList& list, const TListPilot& pilot,
                             const TStoredPilot* stored, TLookups& lookups) {
    bool has_name = list.Has(TListColumn::kGlider);
    bool has_maker = list.Has(TListColumn::kManufacturer);
    bool has_class = list.Has(TListColumn::kFaiClass);
    // Without any glider column the stored glider stays, and a new pilot gets none.
    if (!has_name && !has_maker && !has_class) return stored ? stored->glider : std::nullopt;
    // A column the list lacks keeps what the pilot's glider says.
    bool had_glider = stored && stored->glider;
    std::string name = has_name ? pilot.glider : had_glider ? stored->gliderName : "";
    std::string maker = has_maker ? pilot.manufacturer : had_glider ? stored->manufacturer : "";
    int fai_class = has_class ? pilot.faiClass : had_glider ? stored->faiClass : 0;
    if (name.empty() && maker.empty() && fai_class == 0) return std::nullopt;
    std::optional<TKey> manufacturer;
    if (!maker.empty()) manufacturer = lookups.Manufacturer(maker);
    // Example: a list with only a glider column giving "Rush", for a pilot whose glider had
    // manufacturer Ozone and class 2, yields Glider(Manufacturer("Ozone"), "Rush", 2).
    return lookups.Glider(manufacturer, name, fai_class);
}

// Slots 1 to 4 name columns avaPk1 to avaPk4.
std::string AttributeColumn(int slot) { return "avaPk" + std::to_string(slot); }

// Writes the pilots; runs inside the import's transaction.
void WritePilots(TConnectionBackend& db, const TPilotList& list,
                 const std::vector<TCompetitionAttribute>& attributes,
                 TPilotImportSummary& summary) {
    auto stored_pilots = StoredPilots(db);
    TLookups lookups(db, summary);
    bool has_sponsor = list.Has(TListColumn::kSponsor);
    bool has_civl = list.Has(TListColumn::kCivlId);
    // One statement text for every pilot the list updates: only the columns
    // the list has.
    std::string update =
        "UPDATE tblPilot SET pilFirstName = ?, pilLastName = ?, pilSex = ?, oriPk = ?, gliPk = ?";
    if (has_sponsor) update += ", pilSponsor = ?";
    if (has_civl) update += ", pilIDGlobal = ?";
    // list.attributes holds indices into attributes; each adds its slot's column, in the same
    // order the values are bound below.
    for (int a : list.attributes) update += ", " + AttributeColumn(attributes[a].slot) + " = ?";
    update += " WHERE pilPk = ?";
    const std::string insert =
        "INSERT INTO tblPilot (pilFirstName, pilLastName, pilSex, oriPk, gliPk, pilSponsor, "
        "pilIDGlobal, pilNumber, avaPk1, avaPk2, avaPk3, avaPk4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?)";

    for (const TListPilot& pilot : list.pilots) {
        auto found = stored_pilots.find(pilot.number);
        // A number held twice in the file cannot say which pilot to update, so the import stops at
        // this line of the list.
        if (found != stored_pilots.end() && !found->second) {
            throw TListError(pilot.line, "the competition file holds two pilots with number " +
                                             std::to_string(pilot.number) +
                                             "; give one of them another number first");
        }
        const TStoredPilot* stored = found == stored_pilots.end() ? nullptr : &*found->second;
        // These five values fill the first five placeholders of both the update and the insert.
        std::vector<TDbValue> params = {T(pilot.firstName), T(pilot.lastName), I(pilot.sex),
                                        KeyOrNull(OriginOf(list, pilot, stored, lookups)),
                                        KeyOrNull(GliderOf(list, pilot, stored, lookups))};
        std::vector<TDbValue> values(list.attributes.size());
        for (size_t i = 0; i < list.attributes.size(); ++i) {
            const std::string& value = pilot.attributes[i];
            TKey attribute = attributes[list.attributes[i]].key;
            // An empty value binds NULL; any other is the key of its attribute value row, found or
            // added.
            values[i] = value.empty() ? N() : I(lookups.AttributeValue(attribute, value));
        }
        if (stored != nullptr) {
            // Update parameters follow the statement: sponsor and CIVL ID only when the list has
            // them, then the attribute values, then the pilot key for WHERE.
            if (has_sponsor) params.push_back(T(pilot.sponsor));
            if (has_civl) params.push_back(T(pilot.civlId));
            params.insert(params.end(), values.begin(), values.end());
            params.push_back(I(stored->key));
            db.Execute(update, params);
            ++summary.updated;
            continue;
        }
        // The insert binds sponsor and CIVL ID as text even when the list lacks those columns,
        // then the pilot number and all four slots.
        params.push_back(T(pilot.sponsor));
        params.push_back(T(pilot.civlId));
        params.push_back(I(pilot.number));
        std::vector<TDbValue> slots(4);
        for (size_t i = 0; i < list.attributes.size(); ++i) {
            // Slots run 1 to 4; a slot the list gives no value for keeps its default-constructed
            // value.
            slots[attributes[list.attributes[i]].slot - 1] = values[i];
        }
        params.insert(params.end(), slots.begin(), slots.end());
        db.Execute(insert, params);
        ++summary.added;
    }
}

}  // namespace

// Reads the four attribute keys of the lowest-keyed competition. A slot with a NULL or 0 key, or
// whose attribute has no or an empty name, is skipped; each kept attribute carries its slot
// number, so a gap does not shift later slots. No competition gives an empty list.
std::vector<TCompetitionAttribute> CompetitionAttributes(TConnectionBackend& db) {
    TQueryRows competition(
        db, "SELECT attPk1, attPk2, attPk3, attPk4 FROM tblCompetition ORDER BY comPk LIMIT 1");
    std::vector<TCompetitionAttribute> attributes;
    if (competition.Count() == 0) return attributes;
    for (int slot = 1; slot <= 4; ++slot) {
        std::optional<int64_t> key = competition.Integer(0, slot - 1);
        if (!key || *key == 0) continue;
        TQueryRows name(db, "SELECT attName FROM tblAttribute WHERE attPk = ?", {I(*key)});
        if (name.Count() == 0 || name.Text(0, 0).empty()) continue;
        attributes.push_back({slot, *key, name.Text(0, 0)});
    }
    return attributes;
}

std::vector<std::string> AttributeNames(const std::vector<TCompetitionAttribute>& attributes) {
    std::vector<std::string> names;
    for (const TCompetitionAttribute& attribute : attributes) names.push_back(attribute.name);
    return names;
}

TPilotImportSummary ImportPilotList(TConnectionBackend& db, const TPilotList& list,
                                    const std::vector<TCompetitionAttribute>& attributes) {
    TPilotImportSummary summary;
    db.BeginTransaction();
    try {
        WritePilots(db, list, attributes, summary);
        // The count CreateMissingResults returns goes into the summary, in the same transaction as
        // the pilots.
        summary.results = CreateMissingResults(db);
        db.Commit();
    } catch (...) {
        try {
            // A failing rollback is swallowed so that the original exception is the one rethrown.
            db.Rollback();
        } catch (...) {
            // The connection takes the transaction back when it closes.
        }
        throw;
    }
    return summary;
}

TPilotList ReadPilotList(TConnectionBackend& db,
                         const std::vector<TCompetitionAttribute>& attributes) {
    TPilotList list;
    // Every column is marked present, so importing this list back writes every column of each
    // pilot.
    for (bool& has : list.has) has = true;
    std::string sql =
        "SELECT p.pilNumber, p.pilFirstName, p.pilLastName, p.pilSex, n.natCode3, o.oriRegion, "
        "p.pilIDGlobal, g.gliName, m.manName, g.gliFAIClass, p.pilSponsor";
    std::string joins;
    // Each attribute gets its own alias v0, v1 and so on; its value is selected from column 11 on,
    // in attribute order.
    for (size_t a = 0; a < attributes.size(); ++a) {
        std::string alias = "v" + std::to_string(a);
        sql += ", " + alias + ".avaValue";
        joins += " LEFT JOIN tblAttributeValue AS " + alias + " ON " + alias + ".avaPk = p." +
                 AttributeColumn(attributes[a].slot);
        list.attributes.push_back(static_cast<int>(a));
    }
    sql +=
        " FROM tblPilot AS p LEFT JOIN tblOrigin AS o ON o.oriPk = p.oriPk "
        "LEFT JOIN tblNation AS n ON n.natPk = o.natPk "
        "LEFT JOIN tblGlider AS g ON g.gliPk = p.gliPk "
        "LEFT JOIN tblManufacturer AS m ON m.manPk = g.manPk" +
        joins + " ORDER BY p.pilNumber, p.pilPk";
    TQueryRows rows(db, sql);
    for (int r = 0; r < rows.Count(); ++r) {
        TListPilot pilot;
        // A NULL pilot number reads as 0.
        pilot.number = static_cast<int>(rows.Integer(r, 0).value_or(0));
        pilot.firstName = rows.Text(r, 1);
        pilot.lastName = rows.Text(r, 2);
        std::optional<int64_t> sex = rows.Integer(r, 3);
        // Any stored sex value other than the female or male code reads as unknown.
        pilot.sex = sex == kFemale ? kFemale : sex == kMale ? kMale : kSexUnknown;
        pilot.nation = rows.Text(r, 4);
        pilot.region = rows.Text(r, 5);
        pilot.civlId = rows.Text(r, 6);
        pilot.glider = rows.Text(r, 7);
        pilot.manufacturer = rows.Text(r, 8);
        pilot.faiClass = FaiClassOf(rows.Integer(r, 9));
        pilot.sponsor = rows.Text(r, 10);
        for (size_t a = 0; a < attributes.size(); ++a) {
            pilot.attributes.push_back(rows.Text(r, 11 + static_cast<int>(a)));
        }
        list.pilots.push_back(std::move(pilot));
    }
    return list;
}
