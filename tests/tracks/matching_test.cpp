#include "tracks/matching.h"

#include <gtest/gtest.h>

#include <map>

#include "support/support.h"

namespace {

using tracks::FoldName;
using tracks::GivenTrack;
using tracks::MatchedBy;
using tracks::MatchTracks;
using tracks::PilotIdentity;
using tracks::TrackMatch;

struct FoldCase {
    std::string name;
    std::string text;
    std::string folded;
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class Folding : public testing::TestWithParam<FoldCase> {};

TEST_P(Folding, LeavesTheWordsWithoutAccentsOrCase) {
    EXPECT_EQ(FoldName(GetParam().text), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Folding,
    testing::Values(FoldCase{"Accents", "José Ñúñez", "jose nunez"},
                    FoldCase{"LastNameFirst", "NUÑEZ, Jose", "jose nunez"},
                    FoldCase{"Latin1Bytes",
                             "Jos\xe9 N\xfa\xf1"
                             "ez",
                             "jose nunez"},
                    FoldCase{"ExtendedLatin", "Łukasz Wróbel-Dvořák", "dvorak lukasz wrobel"},
                    FoldCase{"Ligatures", "Straße Ærø", "aero strasse"},
                    FoldCase{"OtherScriptsSplitWords", "Ana 李 Zoe", "ana zoe"},
                    // "é" as "e" and a combining acute accent (U+0301).
                    FoldCase{"DecomposedAccents",
                             "Jose\xCC\x81 Nu\xCC\x81n\xCC\x83"
                             "ez",
                             "jose nunez"},
                    FoldCase{"Nothing", " -- ", ""}),
    testing_support::CaseName());

// Pilots by index: 0 is number 1, 1 is 12, 2 is 15, 3 is 42 (CIVL 10234),
// 4 and 5 share a name.
const std::vector<PilotIdentity> kPilots = {{1, "Ben Roth", ""},    {12, "Cy Ode", "CIVL 7"},
                                            {15, "Dan Ek", ""},     {42, "Ana Pérez", "10234"},
                                            {50, "Eva Lind", "99"}, {51, "Eva Lind", ""}};

struct MatchCase {
    std::string name;
    std::string file;
    std::string header;  // the pilot the file's header names
    int pilot;           // -1: none
    MatchedBy by;
    std::vector<int> candidates;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindsThePilotByNumberCivlIdOrName) {
    const MatchCase& c = GetParam();
    const std::vector<TrackMatch> matches =
        MatchTracks(kPilots, {c.file}, {}, [&](const std::string&) { return c.header; });
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].file, c.file);
    EXPECT_EQ(matches[0].pilot, c.pilot);
    EXPECT_EQ(matches[0].by, c.by);
    EXPECT_EQ(matches[0].candidates, c.candidates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    testing::Values(
        MatchCase{"Number", "tracks/042.IGC", "", 3, MatchedBy::Number, {}},
        MatchCase{
            "NumberAgreeingWithTheHeader", "tracks/Ode_12.igc", "ODE Cy", 1, MatchedBy::Number, {}},
        MatchCase{"CivlId", "10234.igc", "", 3, MatchedBy::CivlId, {}},
        MatchCase{"CivlIdWithinText", "civl-0007-flight.igc", "", 1, MatchedBy::CivlId, {}},
        // An instrument's own name: a date, its serial, the flight of the
        // day (01, pilot 1's number); the header names pilot 42.
        MatchCase{"HeaderNamesAnotherPilot",
                  "2024-07-01-XCT-ABC-01.igc",
                  "Ana Perez",
                  -1,
                  MatchedBy::Several,
                  {0, 3}},
        MatchCase{"DateOnly", "20240701.igc", "ana  pérez", 3, MatchedBy::Name, {}},
        MatchCase{"NameDecidesBetweenNumbers", "12-15.igc", "Dan EK", 2, MatchedBy::Name, {}},
        MatchCase{"TwoNumbersNoName", "12-15.igc", "", -1, MatchedBy::Several, {1, 2}},
        // One pilot's number and another's CIVL ID: neither goes first.
        MatchCase{"NumberAndCivlIdOfTwoPilots", "12-10234.igc", "", -1, MatchedBy::Several, {1, 3}},
        MatchCase{"HeaderName", "flight.igc", "PEREZ, Ana", 3, MatchedBy::Name, {}},
        MatchCase{"TwoPilotsOfTheName", "flight.igc", "Eva Lind", -1, MatchedBy::Several, {4, 5}},
        // Two pilots of one name: the number in the file tells them apart.
        MatchCase{"NumberPicksOneOfTwoNamesakes", "51.igc", "Eva Lind", 5, MatchedBy::Number, {}},
        MatchCase{"CivlIdPicksOneOfTwoNamesakes", "99.igc", "LIND Eva", 4, MatchedBy::CivlId, {}},
        MatchCase{"NameAndNumbersShareOnePilot", "12-51.igc", "Eva Lind", 5, MatchedBy::Name, {}},
        MatchCase{
            "NumberOfNeitherNamesake", "12.igc", "Eva Lind", -1, MatchedBy::Several, {1, 4, 5}},
        MatchCase{"NobodyFits", "flight.igc", "Nobody Here", -1, MatchedBy::Nothing, {}}),
    testing_support::CaseName());

TEST(MatchingTest, GivenFilesWinAndAPilotWithTwoFilesKeepsNeither) {
    std::map<std::string, std::string> headers = {
        {"a.igc", "Ben Roth"}, {"b.igc", "Ana Perez"}, {"c.igc", "ana perez"}, {"d.igc", "Dan Ek"}};
    int headerReads = 0;
    const std::vector<TrackMatch> matches =
        MatchTracks(kPilots, {"a.igc", "b.igc", "c.igc", "d.igc"},
                    {{2, "d.igc"}, {4, "extra/e.igc"}}, [&](const std::string& file) {
                        ++headerReads;
                        return headers[file];
                    });
    ASSERT_EQ(matches.size(), 5u);
    EXPECT_EQ(matches[0].pilot, 0);
    EXPECT_EQ(matches[1].by, MatchedBy::SamePilot);
    EXPECT_EQ(matches[2].by, MatchedBy::SamePilot);
    EXPECT_EQ(matches[1].candidates, std::vector<int>{3});
    EXPECT_EQ(matches[1].pilot, -1);
    EXPECT_EQ(matches[3].pilot, 2);
    EXPECT_EQ(matches[3].by, MatchedBy::Given);
    EXPECT_EQ(matches[4].file, "extra/e.igc");
    EXPECT_EQ(matches[4].pilot, 4);
    EXPECT_EQ(headerReads, 3);  // the given files are not read
}

// Two files fit one pilot, and the organiser gave him one of them: that
// one counts, the other is left out. Given twice, neither counts.
TEST(MatchingTest, AFileGivenToAPilotSettlesHisTwoFiles) {
    const auto header = [](const std::string&) { return std::string(); };
    std::vector<TrackMatch> matches = MatchTracks(kPilots, {"tracks/12.igc", "tracks/12-again.igc"},
                                                  {{1, "tracks/12-again.igc"}}, header);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].pilot, -1);
    EXPECT_EQ(matches[0].by, MatchedBy::OtherGiven);
    EXPECT_EQ(matches[0].candidates, std::vector<int>{1});
    EXPECT_EQ(matches[1].pilot, 1);
    EXPECT_EQ(matches[1].by, MatchedBy::Given);

    matches = MatchTracks(kPilots, {"tracks/12.igc"}, {{1, "a.igc"}, {1, "b.igc"}}, header);
    ASSERT_EQ(matches.size(), 3u);
    for (const TrackMatch& m : matches) EXPECT_EQ(m.by, MatchedBy::SamePilot) << m.file;
}

}  // namespace
