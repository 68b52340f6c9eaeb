// Nations by code or name: ISO 3166-1 (from Debian's iso-codes) and the IOC
// codes the sport uses beside it (GER, SUI, NED...).
//
// A registration list, a competition file of another program or a typed
// option names a pilot's nation by its two-letter ISO code, its
// three-letter ISO code, its IOC code or its English name; LookUpNation
// turns any of these into both codes and the name. The ISO list is read
// once per process from iso-codes' JSON file; where an IOC code is another
// country's ISO code (BRN is Bahrain to the IOC, Brunei to ISO) ISO wins.
//
// Thread rules: safe from any thread (the list is read under a static
// initialiser).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TNationCode {
    std::string code2;  // ISO 3166-1 alpha-2; "" when the ISO list is not installed
    // The three-letter code as given (an IOC code stays one: GER, not DEU);
    // for a name or a two-letter code the ISO alpha-3.
    std::string code3;
    std::string name;  // the ISO list's English name
};

// The nation text names: case, accents, blanks and punctuation aside for
// names ("germany", "Korea, Republic of", "Czech Republic" for Czechia's
// official name, "Taiwan" for its common name). nullopt for a text that is
// no nation's code or name. Without the ISO list a three-letter code is
// taken as it stands (code3 upper-cased, name the code) and anything else
// gives nullopt.
std::optional<TNationCode> LookUpNation(std::string_view text);

// The ISO alpha-3 code of an IOC code that differs from it ("GER" gives
// "DEU"); "" for any other text.
std::string IsoCodeOfIocCode(std::string_view ioc);

// Whether the ISO list could be read (the iso-codes package is installed).
bool NationListAvailable();

// Where the ISO list is read from.
inline constexpr const char* kIsoCountryList = "/usr/share/iso-codes/json/iso_3166-1.json";
