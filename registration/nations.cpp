#include "registration/nations.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "tracks/matching.h"

namespace {

// The IOC codes that are not the country's ISO alpha-3 code.
constexpr std::pair<const char*, const char*> kIocToIso[] = {
    {"ALG", "DZA"}, {"ANG", "AGO"}, {"ANT", "ATG"}, {"ARU", "ABW"}, {"ASA", "ASM"}, {"BAH", "BHS"},
    {"BAN", "BGD"}, {"BAR", "BRB"}, {"BER", "BMU"}, {"BHU", "BTN"}, {"BIZ", "BLZ"}, {"BOT", "BWA"},
    {"BRN", "BHR"}, {"BRU", "BRN"}, {"BUL", "BGR"}, {"BUR", "BFA"}, {"CAM", "KHM"}, {"CAY", "CYM"},
    {"CGO", "COG"}, {"CHA", "TCD"}, {"CHI", "CHL"}, {"CRC", "CRI"}, {"CRO", "HRV"}, {"DEN", "DNK"},
    {"ESA", "SLV"}, {"FIJ", "FJI"}, {"GAM", "GMB"}, {"GBS", "GNB"}, {"GEQ", "GNQ"}, {"GER", "DEU"},
    {"GRE", "GRC"}, {"GRN", "GRD"}, {"GUA", "GTM"}, {"GUI", "GIN"}, {"HAI", "HTI"}, {"HON", "HND"},
    {"INA", "IDN"}, {"IRI", "IRN"}, {"ISV", "VIR"}, {"IVB", "VGB"}, {"KSA", "SAU"}, {"KUW", "KWT"},
    {"LAT", "LVA"}, {"LBA", "LBY"}, {"LES", "LSO"}, {"LIB", "LBN"}, {"MAD", "MDG"}, {"MAS", "MYS"},
    {"MAW", "MWI"}, {"MGL", "MNG"}, {"MON", "MCO"}, {"MRI", "MUS"}, {"MTN", "MRT"}, {"MYA", "MMR"},
    {"NCA", "NIC"}, {"NED", "NLD"}, {"NEP", "NPL"}, {"NGR", "NGA"}, {"NIG", "NER"}, {"OMA", "OMN"},
    {"PAR", "PRY"}, {"PHI", "PHL"}, {"PLE", "PSE"}, {"POR", "PRT"}, {"PUR", "PRI"}, {"RSA", "ZAF"},
    {"SAM", "WSM"}, {"SEY", "SYC"}, {"SIN", "SGP"}, {"SKN", "KNA"}, {"SLO", "SVN"}, {"SOL", "SLB"},
    {"SRI", "LKA"}, {"SUD", "SDN"}, {"SUI", "CHE"}, {"TAN", "TZA"}, {"TGA", "TON"}, {"TOG", "TGO"},
    {"TPE", "TWN"}, {"TRI", "TTO"}, {"UAE", "ARE"}, {"URU", "URY"}, {"VAN", "VUT"}, {"VIE", "VNM"},
    {"VIN", "VCT"}, {"ZAM", "ZMB"}, {"ZIM", "ZWE"},
};

struct TCountry {
    std::string code2, code3, name;
};

struct TCountryList {
    bool available = false;
    std::vector<TCountry> countries;
    std::map<std::string, size_t> byCode2, byCode3, byName;
};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool IsLetters(const std::string& text, size_t count) {
    if (text.size() != count) return false;
    for (char c : text) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

TCountryList ReadCountryList() {
    TCountryList list;
    std::ifstream in(kIsoCountryList, std::ios::binary);
    if (!in) return list;
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.contains("3166-1") || !json["3166-1"].is_array()) {
        return list;
    }
    for (const nlohmann::json& entry : json["3166-1"]) {
        auto text = [&entry](const char* key) {
            auto found = entry.find(key);
            return found != entry.end() && found->is_string() ? found->get<std::string>()
                                                              : std::string();
        };
        TCountry country{text("alpha_2"), text("alpha_3"), text("name")};
        if (!IsLetters(country.code2, 2) || !IsLetters(country.code3, 3)) continue;
        size_t index = list.countries.size();
        list.countries.push_back(country);
        list.byCode2.emplace(country.code2, index);
        list.byCode3.emplace(country.code3, index);
        for (const char* key : {"name", "official_name", "common_name"}) {
            std::string name = text(key);
            if (!name.empty()) list.byName.emplace(tracks::FoldName(name), index);
        }
    }
    list.available = !list.countries.empty();
    return list;
}

const TCountryList& Countries() {
    static const TCountryList list = ReadCountryList();
    return list;
}

}  // namespace

std::string IsoCodeOfIocCode(std::string_view ioc) {
    std::string code = Upper(ioc);
    for (const auto& [from, to] : kIocToIso) {
        if (code == from) return to;
    }
    return "";
}

bool NationListAvailable() { return Countries().available; }

std::optional<TNationCode> LookUpNation(std::string_view text) {
    std::string code = Upper(text);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    while (!code.empty() && code.front() == ' ') code.erase(code.begin());
    const TCountryList& list = Countries();
    if (!list.available) {
        if (!IsLetters(code, 3)) return std::nullopt;
        return TNationCode{"", code, code};
    }
    auto nation = [&list](size_t index, const std::string& code3) {
        const TCountry& country = list.countries[index];
        return TNationCode{country.code2, code3.empty() ? country.code3 : code3, country.name};
    };
    if (IsLetters(code, 2)) {
        auto found = list.byCode2.find(code);
        if (found != list.byCode2.end()) return nation(found->second, "");
    }
    if (IsLetters(code, 3)) {
        auto found = list.byCode3.find(code);
        if (found != list.byCode3.end()) return nation(found->second, code);
        found = list.byCode3.find(IsoCodeOfIocCode(code));
        if (found != list.byCode3.end()) return nation(found->second, code);
    }
    std::string folded = tracks::FoldName(text);
    if (folded.empty()) return std::nullopt;
    auto found = list.byName.find(folded);
    if (found != list.byName.end()) return nation(found->second, "");
    return std::nullopt;
}
