// Reading and writing registration lists: the headers spreadsheets use, the
// values pilots are registered with, and every row a list must be refused
// for.
#include "registration/pilotlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace {

// The competition's attributes for every parse in this file; their order gives the indices that
// list.attributes holds.
const std::vector<std::string> kAttributes = {"Club", "Team Name"};

// Parses against kAttributes; a refused text comes out as a TListError, which the refusal tests
// catch.
TPilotList Parse(const std::string& text) { return ParsePilotList(text, kAttributes); }

TEST(PilotListTest, ReadsEveryColumnOfARow) {
    // Header spellings vary in case and separator ("LAST_NAME", "team name"); fields are trimmed,
    // the country code is upper-cased, a quoted sponsor keeps its semicolon, and the club field at
    // the row's end is empty.
    TPilotList list = Parse(
        "Nr.;First Name;LAST_NAME;Gender;Country;Region;CIVL-ID;Wing;Brand;FAI class;Sponsors;"
        "team name;club\r\n"
        " 7 ; Jürg ;Müller;f;sui;Valais;12345;Enzo 3;Ozone;PG;\"Café; Bar\";Eagles;\r\n");
    ASSERT_EQ(list.pilots.size(), 1u);
    // This header names every fixed column, so has[] is true for all kListColumnCount of them.
    for (int c = 0; c < kListColumnCount; ++c) EXPECT_TRUE(list.has[c]) << c;
    // list.attributes maps each attribute column, in header order, to its kAttributes index: "team
    // name" comes first and maps to 1 (Team Name), "club" maps to 0.
    EXPECT_EQ(list.attributes, (std::vector<int>{1, 0}));
    const TListPilot& p = list.pilots[0];
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.number, 7);
    EXPECT_EQ(p.firstName, "Jürg");
    EXPECT_EQ(p.lastName, "Müller");
    EXPECT_EQ(p.sex, kFemale);
    EXPECT_EQ(p.nation, "SUI");
    EXPECT_EQ(p.region, "Valais");
    EXPECT_EQ(p.civlId, "12345");
    EXPECT_EQ(p.glider, "Enzo 3");
    EXPECT_EQ(p.manufacturer, "Ozone");
    // "PG" reads as class 3, like "paraglider" in ValueSpellings.
    EXPECT_EQ(p.faiClass, 3);
    EXPECT_EQ(p.sponsor, "Café; Bar");
    // A pilot's attribute values follow the header's order, as list.attributes does: team name
    // "Eagles" first, then the empty club.
    EXPECT_EQ(p.attributes, (std::vector<std::string>{"Eagles", ""}));
}

TEST(PilotListTest, OptionalColumnsMayBeLeftOut) {
    // Only the four required columns, comma-separated with a bare \n ending; leaving out nation,
    // glider and the rest is no error.
    TPilotList list = Parse("Number,First name,Last name,Sex\n1,Ann,Lee,F\n");
    EXPECT_TRUE(list.Has(TListColumn::kSex));
    EXPECT_FALSE(list.Has(TListColumn::kNation));
    EXPECT_FALSE(list.Has(TListColumn::kGlider));
    // Without attribute columns, both the list's mapping and each pilot's values stay empty.
    EXPECT_TRUE(list.attributes.empty());
    ASSERT_EQ(list.pilots.size(), 1u);
    EXPECT_TRUE(list.pilots[0].attributes.empty());
}

TEST(PilotListTest, EveryKnownSpellingFindsItsColumn) {
    // The four columns every header must have; each case builds a header from them plus the
    // spelling under test.
    const std::string required[] = {"Number", "First name", "Last name", "Sex"};
    for (int c = 0; c < kListColumnCount; ++c) {
        TListColumn column = static_cast<TListColumn>(c);
        for (const char* spelling : ColumnSpellings(column)) {
            std::string header;
            for (int r = 0; r < 4; ++r) {
                // Leaves out the required column whose index equals the column under test, so a
                // required column's spelling never appears beside a second copy of itself
                // (refused, as SameColumnTwice shows); this holds because Number, First name, Last
                // name and Sex are columns 0 to 3.
                if (r != c) header += required[r] + ",";
            }
            // The region needs the nation beside it.
            if (column == TListColumn::kRegion) header += "Nation,";
            header += std::string(spelling) + "\n";
            // A header with no rows is read without complaint, so only the column lookup is
            // checked.
            TPilotList list = Parse(header);
            EXPECT_TRUE(list.Has(column)) << spelling;
        }
    }
}

TEST(PilotListTest, ValueSpellings) {
    struct TCase {
        const char* sex;
        int expected_sex;
        const char* fai_class;
        int expected_class;
    };
    // Sex is read from words or initials in any case (F, W, M); the FAI class from its digit or a
    // name, and an empty class reads as 0.
    const TCase cases[] = {
        {"F", kFemale, "1", 1},           {"female", kFemale, "HG", 1},
        {"W", kFemale, "hang glider", 1}, {"Woman", kFemale, "2", 2},
        {"m", kMale, "Rigid", 2},         {"MALE", kMale, "3", 3},
        {"Man", kMale, "paraglider", 3},  {"M", kMale, "", 0},
    };
    for (const TCase& c : cases) {
        // The header uses the short forms "Nr", "First" and "Last".
        TPilotList list = Parse(std::string("Nr,First,Last,Sex,FAI class\n1,A,B,") + c.sex + "," +
                                c.fai_class + "\n");
        EXPECT_EQ(list.pilots[0].sex, c.expected_sex) << c.sex;
        EXPECT_EQ(list.pilots[0].faiClass, c.expected_class) << c.fai_class;
    }
}

TEST(PilotListTest, ColumnWithoutHeaderOrValuesIsIgnored) {
    // The two trailing columns have neither a header nor a value on any row, so they count neither
    // as an unknown column nor as extra fields; compare ValuesWithoutHeader, where a value under
    // an empty header is refused.
    TPilotList list = Parse("Nr;First;Last;Sex;;\n1;A;B;M;;\n2;C;D;F;;\n");
    EXPECT_EQ(list.pilots.size(), 2u);
}

// A refused input: the text, the line the TListError must name, and a part its message must hold.
struct TBadCase {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

// Lets gtest print the case by its name instead of the struct's bytes.
void PrintTo(const TBadCase& c, std::ostream* os) { *os << c.name; }

class PilotListRefusedTest : public ::testing::TestWithParam<TBadCase> {};

// Passes only when Parse throws TListError; any other exception escapes the catch and fails the
// test.
TEST_P(PilotListRefusedTest, NamesTheLineAndTheProblem) {
    const TBadCase& c = GetParam();
    try {
        Parse(c.text);
        FAIL() << "read without complaint";
    } catch (const TListError& e) {
        EXPECT_EQ(e.Line(), c.line);
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// Seven columns; most bad rows below give seven fields with CIVL ID and class empty.
const std::string kHeader = "Nr,First name,Last name,Sex,Nation,CIVL ID,FAI class\n";
const std::string kGood = "1,Ann,Lee,F,GBR,101,3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PilotListRefusedTest,
    ::testing::Values(
        TBadCase{"Empty", "", 1, "the list is empty"},
        TBadCase{"NotANumber", kHeader + kGood + "1a,Bo,Li,M,ITA,,\n", 3,
                 "the pilot number \"1a\" is not a whole number"},
        TBadCase{"NegativeNumber", kHeader + "-3,Bo,Li,M,ITA,,\n", 2, "\"-3\""},
        TBadCase{"NumberZero", kHeader + "0,Bo,Li,M,ITA,,\n", 2, "\"0\""},
        TBadCase{"NumberTooLarge", kHeader + "1000000,Bo,Li,M,ITA,,\n", 2, "from 1 to 999999"},
        TBadCase{"NoNumber", kHeader + ",Bo,Li,M,ITA,,\n", 2, "the pilot number \"\""},
        TBadCase{"NumberTwice", kHeader + kGood + "2,Bo,Li,M,ITA,,\n\"1\",Cy,Wu,M,,,\n", 4,
                 "pilot number 1 is already on line 2"},
        TBadCase{"CivlIdTwice", kHeader + kGood + "2,Bo,Li,M,ITA,101,\n", 3,
                 "CIVL ID 101 is already on line 2"},
        TBadCase{"UnknownSex", kHeader + "1,Bo,Li,X,ITA,,\n", 2, "unknown sex \"X\""},
        TBadCase{"NoSex", kHeader + "1,Bo,Li,,ITA,,\n", 2, "unknown sex \"\""},
        TBadCase{"NationNoCountryHas", kHeader + "1,Bo,Li,M,Atlantis,,\n", 2,
                 "the nation \"Atlantis\" is no country's code or name"},
        TBadCase{"TwoLettersNoCountryHas", kHeader + "1,Bo,Li,M,XX,,\n", 2, "\"XX\" is no country"},
        TBadCase{"NationWithDigit", kHeader + "1,Bo,Li,M,I1A,,\n", 2, "\"I1A\""},
        TBadCase{"UnknownFaiClass", kHeader + "1,Bo,Li,M,ITA,,4\n", 2, "unknown FAI class \"4\""},
        TBadCase{"NoLastName", kHeader + "1,Bo, ,M,ITA,,\n", 2, "no last name"},
        TBadCase{"NameTooLong", kHeader + "1,Bo," + std::string(51, 'x') + ",M,ITA,,\n", 2,
                 "last name is longer than 50 characters"},
        TBadCase{"LineBreakInName", kHeader + "1,\"Bo\nBo\",Li,M,ITA,,\n", 2,
                 "first name holds a line break"},
        TBadCase{"TooManyFields", kHeader + "1,Bo,Li,M,ITA,,,x\n", 2,
                 "8 fields, but the header has 7"},
        TBadCase{"TooFewFields", kHeader + kGood + "1,Bo,Li\n", 3,
                 "3 fields, but the header has 7 (is the line cut short?)"},
        TBadCase{"UnknownColumn", "Nr,First,Last,Sex,Teem\n1,A,B,M,x\n", 1,
                 "unknown column 5 \"Teem\"; the columns a list may have are Number, "},
        TBadCase{"UnknownColumnNamesTheAttributes", "Nr,First,Last,Sex,Email\n", 1,
                 "the competition's attributes Club, Team Name"},
        TBadCase{"NoSexColumn", "Nr,First,Last\n", 1, "the list has no sex column"},
        TBadCase{"NoNumberColumn", "First,Last,Sex\n", 1, "no pilot number column"},
        TBadCase{"SameColumnTwice", "Nr,First,Last,Sex,Number\n", 1,
                 "columns 1 and 5 (\"Nr\" and \"Number\") are the same column"},
        TBadCase{"SameAttributeTwice", "Nr,First,Last,Sex,Club,CLUB\n", 1, "columns 5 and 6"},
        TBadCase{"RegionWithoutNationColumn", "Nr,First,Last,Sex,Region\n", 1,
                 "a region column but no nation column"},
        TBadCase{"RegionWithoutNation", "Nr,First,Last,Sex,Nation,Region\n1,A,B,M,,Tirol\n", 2,
                 "the region \"Tirol\" needs a nation code"},
        TBadCase{"ValuesWithoutHeader", "Nr,First,Last,Sex,\n1,A,B,M,x\n", 1,
                 "column 5 has values but no header"},
        TBadCase{"BadCsvNamesItsLine", kHeader + kGood + "\"2,Bo\n", 3, "is not closed"}),
    testing_support::CaseName());

// An attribute named like a fixed column ("Sponsor") leaves it unclear what the header column is,
// so the list is refused and the message asks to rename the attribute.
TEST(PilotListTest, AttributeNamedLikeAColumnIsAmbiguous) {
    try {
        ParsePilotList("Nr,First,Last,Sex,Sponsor\n", {"sponsor"});
        FAIL() << "read without complaint";
    } catch (const TListError& e) {
        EXPECT_NE(std::string(e.what()).find("rename the attribute"), std::string::npos)
            << e.what();
    }
}

// A round trip through WritePilotList and ParsePilotList with quotes, commas, a semicolon, an
// apostrophe and non-ASCII letters inside fields.
TEST(PilotListTest, WrittenListReadsBackTheSame) {
    TPilotList list;
    // Marks every fixed column as present, so each is written, including b's empty optional
    // fields.
    for (bool& has : list.has) has = true;
    list.attributes = {1, 0};
    TListPilot a;
    a.number = 12;
    a.firstName = "Niccolò";
    a.lastName = "D'Angelo";
    a.sex = kMale;
    a.nation = "ITA";
    a.region = "Veneto";
    a.civlId = "4711";
    a.glider = "Enzo 3, \"light\"";
    a.manufacturer = "Ozone";
    a.faiClass = 3;
    a.sponsor = "Café; Grappa";
    a.attributes = {"Eagles", "Aeroclub Bassano"};
    TListPilot b;
    b.number = 3;
    b.firstName = "";
    b.lastName = "Lee";
    b.sex = kFemale;
    // Each pilot needs one value per attribute column, even when every value is empty.
    b.attributes = {"", ""};
    list.pilots = {a, b};

    std::string text = WritePilotList(list, kAttributes);
    // The written text starts with the UTF-8 byte order mark and the columns' standard names;
    // rfind at position 0 checks only the prefix.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFNumber,First name,Last name,Sex,Nation,", 0), 0u) << text;
    // Reading back has to skip the byte order mark, or the first header would not be recognised as
    // the number column.
    TPilotList read = Parse(text);
    EXPECT_EQ(read.attributes, list.attributes);
    ASSERT_EQ(read.pilots.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TListPilot& w = list.pilots[i];
        const TListPilot& r = read.pilots[i];
        // Reading assigns line numbers anew: header on 1, so the two pilots land on 2 and 3,
        // whatever line a and b held.
        EXPECT_EQ(r.line, static_cast<int>(i) + 2);
        // std::tie compares every field but line in one assertion.
        EXPECT_EQ(std::tie(r.number, r.firstName, r.lastName, r.sex, r.nation, r.region, r.civlId,
                           r.glider, r.manufacturer, r.faiClass, r.sponsor, r.attributes),
                  std::tie(w.number, w.firstName, w.lastName, w.sex, w.nation, w.region, w.civlId,
                           w.glider, w.manufacturer, w.faiClass, w.sponsor, w.attributes));
    }
}

// Only the columns the parsed list has are written, under their standard names and with CRLF line
// ends; Team, absent from the input, gets no column.
TEST(PilotListTest, WritesOnlyTheColumnsTheListHas) {
    TPilotList list = Parse("Nr,First,Last,Sex,Club\n5,A,B,M,Aero\n");
    EXPECT_EQ(WritePilotList(list, kAttributes),
              "\xEF\xBB\xBFNumber,First name,Last name,Sex,Club\r\n5,A,B,M,Aero\r\n");
}

}  // namespace
