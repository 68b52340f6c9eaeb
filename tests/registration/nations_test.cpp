// Nations by ISO code, IOC code or name, from the iso-codes list.
#include "registration/nations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/support.h"

namespace {

struct TLookUpCase {
    const char* name;
    const char* text;
    const char* code2;  // nullptr: no nation
    const char* code3;
    const char* nation;
};

void PrintTo(const TLookUpCase& c, std::ostream* os) { *os << c.name; }

class NationLookUpTest : public ::testing::TestWithParam<TLookUpCase> {};

TEST_P(NationLookUpTest, GivesBothCodesAndTheName) {
    ASSERT_TRUE(NationListAvailable()) << kIsoCountryList << " (package iso-codes) is missing";
    const TLookUpCase& c = GetParam();
    std::optional<TNationCode> found = LookUpNation(c.text);
    if (c.code2 == nullptr) {
        EXPECT_FALSE(found.has_value()) << found->code3;
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->code2, c.code2);
    EXPECT_EQ(found->code3, c.code3);
    EXPECT_EQ(found->name, c.nation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NationLookUpTest,
    ::testing::Values(
        TLookUpCase{"IsoThreeLetters", "DEU", "DE", "DEU", "Germany"},
        TLookUpCase{"IocCodeStaysTheCodeGiven", "GER", "DE", "GER", "Germany"},
        TLookUpCase{"IocCodeInLowerCase", "sui", "CH", "SUI", "Switzerland"},
        TLookUpCase{"IocNetherlands", "NED", "NL", "NED", "Netherlands"},
        TLookUpCase{"SameCodeInBoth", "ITA", "IT", "ITA", "Italy"},
        TLookUpCase{"TwoLettersGiveTheIsoCode", "de", "DE", "DEU", "Germany"},
        TLookUpCase{"EnglishName", "Germany", "DE", "DEU", "Germany"},
        TLookUpCase{"NameWithBlanksAround", "  france ", "FR", "FRA", "France"},
        TLookUpCase{"OfficialName", "Czech Republic", "CZ", "CZE", "Czechia"},
        TLookUpCase{"NameWithItsWordsTurned", "Republic of Korea", "KR", "KOR",
                    "Korea, Republic of"},
        TLookUpCase{"NameWithoutItsAccents", "Cote d'Ivoire", "CI", "CIV", "Côte d'Ivoire"},
        // BRN is Bahrain to the IOC and Brunei to ISO: ISO wins.
        TLookUpCase{"IsoWinsOverAnotherCountrysIocCode", "BRN", "BN", "BRN",
                    "Brunei Darussalam"},
        TLookUpCase{"IsoCodeOfBahrain", "BHR", "BH", "BHR", "Bahrain"},
        TLookUpCase{"UnknownCode", "XYZ", nullptr, nullptr, nullptr},
        TLookUpCase{"UnknownName", "Atlantis", nullptr, nullptr, nullptr},
        TLookUpCase{"Empty", "", nullptr, nullptr, nullptr},
        TLookUpCase{"Digits", "123", nullptr, nullptr, nullptr}),
    testing_support::CaseName());

// Every IOC code the table knows leads to a country of the ISO list, and
// none is taken for another country than the one the IOC means unless ISO
// gives that code to another (the one such code is BRN).
TEST(NationLookUp, EveryIocCodeLeadsToItsCountry) {
    ASSERT_TRUE(NationListAvailable());
    for (const char* ioc : {"ALG", "ANG", "BUL", "CHI", "CRO", "DEN", "GER", "GRE", "INA", "IRI",
                            "KSA", "LAT", "MAS", "NED", "POR", "RSA", "SLO", "SUI", "TPE", "UAE",
                            "URU", "VIE", "ZIM"}) {
        SCOPED_TRACE(ioc);
        std::string iso = IsoCodeOfIocCode(ioc);
        ASSERT_EQ(iso.size(), 3u);
        std::optional<TNationCode> by_ioc = LookUpNation(ioc);
        std::optional<TNationCode> by_iso = LookUpNation(iso);
        ASSERT_TRUE(by_ioc && by_iso);
        EXPECT_EQ(by_ioc->code2, by_iso->code2);
        EXPECT_EQ(by_ioc->code3, ioc);
    }
    EXPECT_EQ(IsoCodeOfIocCode("ITA"), "");
}

}  // namespace
