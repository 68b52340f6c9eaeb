#include "registration/pilotlist.h"

#include <map>
#include <optional>

#include "base/textcheck.h"
#include "registration/nations.h"

namespace {

struct TColumnInfo {
    const char* header;
    const char* what;  // for messages
    std::vector<const char*> spellings;
};

const TColumnInfo& Info(TListColumn column) {
    static const TColumnInfo columns[kListColumnCount] = {
        {"Number",
         "pilot number",
         {"number", "no", "nr", "num", "#", "pilotnumber", "pilotno", "pilotnr", "compnumber",
          "compno", "compnr", "competitionnumber", "startnumber", "startno", "bib"}},
        {"First name", "first name", {"firstname", "first", "givenname", "forename"}},
        {"Last name", "last name", {"lastname", "last", "surname", "familyname"}},
        {"Sex", "sex", {"sex", "gender"}},
        {"Nation",
         "nation code",
         {"nation", "nat", "nationcode", "country", "countrycode", "nationality"}},
        {"Region", "region", {"region"}},
        {"CIVL ID",
         "CIVL ID",
         {"civlid", "civl", "civlno", "civlnr", "civlnumber", "civlpilotid", "faiid"}},
        {"Glider", "glider", {"glider", "glidermodel", "wing", "model"}},
        {"Manufacturer",
         "manufacturer",
         {"manufacturer", "glidermanufacturer", "brand", "gliderbrand", "make", "maker"}},
        {"FAI class", "FAI class", {"faiclass"}},
        {"Sponsor", "sponsor", {"sponsor", "sponsors"}},
    };
    return columns[static_cast<int>(column)];
}

const TListColumn kRequired[] = {TListColumn::kNumber, TListColumn::kFirstName,
                                 TListColumn::kLastName, TListColumn::kSex};

// The compared form of a header: lower case without blanks, dots, hyphens
// and underscores.
std::string Folded(std::string_view header) {
    std::string out;
    for (char c : header) {
        if (c == ' ' || c == '\t' || c == '.' || c == '-' || c == '_') continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Where each field of the header goes.
struct TFieldTarget {
    enum class Kind { kIgnored, kColumn, kAttribute } kind = Kind::kIgnored;
    TListColumn column = TListColumn::kNumber;
    int attribute = 0;  // index into TPilotList::attributes
};

std::string KnownColumns(const std::vector<std::string>& attribute_names) {
    std::string text;
    for (int c = 0; c < kListColumnCount; ++c) {
        text += (c == 0 ? "" : ", ") + std::string(Info(static_cast<TListColumn>(c)).header);
    }
    if (attribute_names.empty()) return text + " (the competition has no attributes)";
    text += " and the competition's attributes";
    for (size_t a = 0; a < attribute_names.size(); ++a) {
        text += (a == 0 ? " " : ", ") + attribute_names[a];
    }
    return text;
}

bool ColumnIsBlank(const std::vector<TCsvRecord>& records, size_t field) {
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& fields = records[r].fields;
        if (field < fields.size() && !Trimmed(fields[field]).empty()) return false;
    }
    return true;
}

std::vector<TFieldTarget> MapHeader(const std::vector<TCsvRecord>& records,
                                    const std::vector<std::string>& attribute_names,
                                    TPilotList& list) {
    const TCsvRecord& header = records.front();
    std::vector<TFieldTarget> targets(header.fields.size());
    std::map<std::string, size_t> taken;  // column or attribute -> field
    for (size_t f = 0; f < header.fields.size(); ++f) {
        std::string name = Trimmed(header.fields[f]);
        std::string folded = Folded(name);
        std::string field_text = "column " + std::to_string(f + 1);
        if (folded.empty()) {
            if (ColumnIsBlank(records, f)) continue;
            throw TListError(header.line, field_text + " has values but no header");
        }
        std::vector<TFieldTarget> matches;
        for (int c = 0; c < kListColumnCount; ++c) {
            for (const char* spelling : Info(static_cast<TListColumn>(c)).spellings) {
                if (folded == spelling) {
                    matches.push_back({TFieldTarget::Kind::kColumn, static_cast<TListColumn>(c)});
                }
            }
        }
        for (size_t a = 0; a < attribute_names.size(); ++a) {
            if (Folded(attribute_names[a]) == folded) {
                matches.push_back(
                    {TFieldTarget::Kind::kAttribute, TListColumn::kNumber, static_cast<int>(a)});
            }
        }
        if (matches.empty()) {
            throw TListError(header.line, "unknown " + field_text + " " + Quoted(name) +
                                              "; the columns a list may have are " +
                                              KnownColumns(attribute_names));
        }
        if (matches.size() > 1) {
            throw TListError(header.line,
                             field_text + " " + Quoted(name) +
                                 " names both one of the list's own columns and an attribute of "
                                 "the competition, or two attributes; rename the attribute");
        }
        TFieldTarget target = matches.front();
        std::string key = target.kind == TFieldTarget::Kind::kColumn
                              ? "c" + std::to_string(static_cast<int>(target.column))
                              : "a" + std::to_string(target.attribute);
        auto [at, added] = taken.emplace(key, f);
        if (!added) {
            throw TListError(header.line, "columns " + std::to_string(at->second + 1) + " and " +
                                              std::to_string(f + 1) + " (" +
                                              Quoted(Trimmed(header.fields[at->second])) + " and " +
                                              Quoted(name) + ") are the same column");
        }
        if (target.kind == TFieldTarget::Kind::kColumn) {
            list.has[static_cast<int>(target.column)] = true;
        } else {
            int index = static_cast<int>(list.attributes.size());
            list.attributes.push_back(target.attribute);
            target.attribute = index;
        }
        targets[f] = target;
    }
    for (TListColumn column : kRequired) {
        if (list.Has(column)) continue;
        throw TListError(header.line, "the list has no " + std::string(Info(column).what) +
                                          " column (a header such as " +
                                          Quoted(Info(column).header) + ")");
    }
    if (list.Has(TListColumn::kRegion) && !list.Has(TListColumn::kNation)) {
        throw TListError(header.line, "the list has a region column but no nation column");
    }
    return targets;
}

std::optional<int> ParseNumber(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxNumber) return std::nullopt;
    return value;
}

std::optional<int> ParseSex(const std::string& text) {
    std::string folded = Folded(text);
    for (const char* female : {"f", "female", "w", "woman"}) {
        if (folded == female) return kFemale;
    }
    for (const char* male : {"m", "male", "man"}) {
        if (folded == male) return kMale;
    }
    return std::nullopt;
}

std::optional<int> ParseFaiClass(const std::string& text) {
    std::string folded = Folded(text);
    if (folded.empty()) return 0;
    for (const char* hang : {"1", "hg", "hangglider", "hanggliding"}) {
        if (folded == hang) return 1;
    }
    for (const char* rigid : {"2", "rigid", "rigidwing"}) {
        if (folded == rigid) return 2;
    }
    for (const char* para : {"3", "pg", "paraglider", "paragliding"}) {
        if (folded == para) return 3;
    }
    return std::nullopt;
}

class TRowReader {
public:
    TRowReader(const TCsvRecord& record, size_t header_size) : record_(record) {
        size_t count = record.fields.size();
        for (size_t f = header_size; f < count; ++f) {
            if (!Trimmed(record.fields[f]).empty()) {
                throw Error(std::to_string(count) + " fields, but the header has " +
                            std::to_string(header_size));
            }
        }
        if (count < header_size) {
            throw Error(std::to_string(count) + " fields, but the header has " +
                        std::to_string(header_size) + " (is the line cut short?)");
        }
    }

    TListError Error(const std::string& what) const { return TListError(record_.line, what); }

    // The trimmed value of field f, which must be a single line of text.
    std::string Value(size_t f, const char* what) const {
        std::string value = Trimmed(record_.fields[f]);
        if (HoldsControlCharacter(value)) {
            throw Error(std::string("the ") + what +
                        " holds a line break or another control character");
        }
        return value;
    }

private:
    const TCsvRecord& record_;
};

void ReadField(const TRowReader& row, size_t f, TListColumn column, TListPilot& pilot) {
    const char* what = Info(column).what;
    std::string value = row.Value(f, what);
    switch (column) {
        case TListColumn::kNumber: {
            std::optional<int> number = ParseNumber(value);
            if (!number) {
                throw row.Error("the pilot number " + Quoted(value) +
                                " is not a whole number from 1 to " + std::to_string(kMaxNumber));
            }
            pilot.number = *number;
            return;
        }
        case TListColumn::kFirstName:
        case TListColumn::kLastName: {
            if (CharacterCount(value) > kMaxNameLength) {
                throw row.Error(std::string("the ") + what + " is longer than " +
                                std::to_string(kMaxNameLength) + " characters");
            }
            (column == TListColumn::kFirstName ? pilot.firstName : pilot.lastName) = value;
            return;
        }
        case TListColumn::kSex: {
            std::optional<int> sex = ParseSex(value);
            if (!sex) throw row.Error("unknown sex " + Quoted(value) + " (F or M)");
            pilot.sex = *sex;
            return;
        }
        case TListColumn::kNation:
            pilot.nation.clear();
            if (value.empty()) return;
            if (std::optional<TNationCode> nation = LookUpNation(value)) {
                pilot.nation = nation->code3;
                return;
            }
            throw row.Error("the nation " + Quoted(value) +
                            " is no country's code or name (ITA, SUI or GER; IT; Italy)");
        case TListColumn::kFaiClass: {
            std::optional<int> fai_class = ParseFaiClass(value);
            if (!fai_class) {
                throw row.Error("unknown FAI class " + Quoted(value) +
                                " (1 hang glider, 2 rigid, 3 paraglider)");
            }
            pilot.faiClass = *fai_class;
            return;
        }
        case TListColumn::kRegion:
            pilot.region = value;
            return;
        case TListColumn::kCivlId:
            pilot.civlId = value;
            return;
        case TListColumn::kGlider:
            pilot.glider = value;
            return;
        case TListColumn::kManufacturer:
            pilot.manufacturer = value;
            return;
        case TListColumn::kSponsor:
            pilot.sponsor = value;
            return;
    }
}

}  // namespace

const char* ColumnHeader(TListColumn column) { return Info(column).header; }

const std::vector<const char*>& ColumnSpellings(TListColumn column) {
    return Info(column).spellings;
}

const char* FaiClassText(int fai_class) {
    switch (fai_class) {
        case 1:
            return "1";
        case 2:
            return "2";
        case 3:
            return "3";
        default:
            return "";
    }
}

const char* SexText(int sex) {
    if (sex == kFemale) return "F";
    return sex == kMale ? "M" : "";
}

TPilotList ParsePilotList(std::string_view bytes, const std::vector<std::string>& attribute_names) {
    TCsvTable table = ReadCsv(bytes);
    if (table.records.empty()) throw TListError(1, "the list is empty: it has no header line");
    TPilotList list;
    std::vector<TFieldTarget> targets = MapHeader(table.records, attribute_names, list);
    std::map<int, int> number_lines;
    std::map<std::string, int> civl_lines;
    for (size_t r = 1; r < table.records.size(); ++r) {
        const TCsvRecord& record = table.records[r];
        TRowReader row(record, targets.size());
        TListPilot pilot;
        pilot.line = record.line;
        pilot.attributes.resize(list.attributes.size());
        for (size_t f = 0; f < targets.size(); ++f) {
            const TFieldTarget& target = targets[f];
            if (target.kind == TFieldTarget::Kind::kColumn) {
                ReadField(row, f, target.column, pilot);
            } else if (target.kind == TFieldTarget::Kind::kAttribute) {
                const std::string& name = attribute_names[list.attributes[target.attribute]];
                pilot.attributes[target.attribute] = row.Value(f, name.c_str());
            }
        }
        if (pilot.lastName.empty()) throw row.Error("the pilot has no last name");
        if (!pilot.region.empty() && pilot.nation.empty()) {
            throw row.Error("the region " + Quoted(pilot.region) + " needs a nation code");
        }
        auto [number, added] = number_lines.emplace(pilot.number, pilot.line);
        if (!added) {
            throw row.Error("pilot number " + std::to_string(pilot.number) +
                            " is already on line " + std::to_string(number->second));
        }
        if (!pilot.civlId.empty()) {
            auto [civl, fresh] = civl_lines.emplace(pilot.civlId, pilot.line);
            if (!fresh) {
                throw row.Error("CIVL ID " + pilot.civlId + " is already on line " +
                                std::to_string(civl->second));
            }
        }
        list.pilots.push_back(std::move(pilot));
    }
    return list;
}

std::vector<std::string> PilotListCells(const TListPilot& pilot) {
    return {
        std::to_string(pilot.number),
        pilot.firstName,
        pilot.lastName,
        SexText(pilot.sex),
        pilot.nation,
        pilot.region,
        pilot.civlId,
        pilot.glider,
        pilot.manufacturer,
        FaiClassText(pilot.faiClass),
        pilot.sponsor,
    };
}

std::string WritePilotList(const TPilotList& list,
                           const std::vector<std::string>& attribute_names) {
    std::string out = "\xEF\xBB\xBF";
    std::vector<std::string> fields;
    for (int c = 0; c < kListColumnCount; ++c) {
        if (list.has[c]) fields.push_back(Info(static_cast<TListColumn>(c)).header);
    }
    for (int a : list.attributes) fields.push_back(attribute_names[a]);
    AppendCsvRecord(out, fields, ',');
    for (const TListPilot& pilot : list.pilots) {
        fields.clear();
        const std::vector<std::string> values = PilotListCells(pilot);
        for (int c = 0; c < kListColumnCount; ++c) {
            if (list.has[c]) fields.push_back(values[c]);
        }
        for (const std::string& value : pilot.attributes) fields.push_back(value);
        AppendCsvRecord(out, fields, ',');
    }
    return out;
}
