/*
 * Tests the IGC flight-log reader in three forms: ReadIgc parses text from a stream, ReadIgcFile
 * reads from a path, and ReadIgcPilot looks up only the pilot's name. Most cases build a file as
 * text with Lines and pass it through Read under the name flight.igc. They then compare the
 * Track's header fields, its fixes and lastFixCutOff, or check a TrackError message that must
 * begin with that name and the line number. Fix lines come from kFix, edited at fixed byte
 * offsets, so any change to its layout moves every offset used here. Positions are checked as
 * integers in 1/100,000 of a minute, so the file's digits can be compared exactly.
 */
#include "tracks/igc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "support/support.h"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;
using tracks::ReadIgc;
using tracks::Track;
using tracks::TrackError;

// A fix at 12:00:00 in 47°30.123'N 8°12.345'E, 1000 m pressure and 1050 m
// GNSS altitude, without extensions.
constexpr const char* kFix = "B1200004730123N00812345EA0100001050";

// Every parse goes through a stream named flight.igc, so each expected error message below starts
// with that name.
Track Read(const std::string& text) {
    std::istringstream in(text);
    return ReadIgc(in, "flight.igc");
}

std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The file mixes the record kinds the reader must skip (L, C, E, K, G and an unknown X) in among
// the fixes, so a fix count of 3 shows that only B records became fixes.
TEST(IgcReader, ReadsHeaderFixesAndSkipsOtherRecords) {
    const Track track = Read(Lines({
        "AXCT2e4b7f3a1c9d8e7",
        "HFDTEDATE:160701,01",
        "HFPLTPILOTINCHARGE: Bloggs Bill",
        "HFGTYGLIDERTYPE:Ozone Enzo 3",
        "HFCIDCOMPETITIONID:42",
        "HFDTM100GPSDATUM:WGS-1984",
        "I033638FXA3939LAD4040LOD",
        "LXCTsome comment",
        "C160701120000000000000102",
        "B1200004730123N00812345EA010000105003547",
        "E120001PEV",
        "K120001123",
        "XUNKNOWNRECORD with text",
        "B1200023352000S15112000WV-00120000003500",
        "B1200044730123N00812345EA010000105003547",
        "GREJNGJERJKNJKRE31895478537H43982FJN9248F942389T433T",
        "GJNJK2489IERGNV3089IVJE9GO398535J3894N358954983O0934",
    }));
    EXPECT_EQ(track.pilot, "Bloggs Bill");
    EXPECT_EQ(track.glider, "Ozone Enzo 3");
    EXPECT_EQ(track.competitionId, "42");
    ASSERT_TRUE(track.date);
    // HFDTEDATE:160701 is day, month, year: 16, 7 and 01, and 01 is read as 2001.
    EXPECT_EQ(*track.date, year{2001} / month{7} / day{16});
    ASSERT_EQ(track.fixes.size(), 3u);

    const tracks::Fix& first = track.fixes[0];
    // 12:00:00 is 43,200 seconds, with nothing added for the date.
    EXPECT_EQ(first.time, 12 * 3600);
    // 47°30.1234' and 8°12.3457': the LAD and LOD digit adds to the minutes.
    EXPECT_EQ(first.latitude, 285'012'340);
    // 8°12.3457' is (8*60 + 12.3457) * 100,000 = 49,234,570.
    EXPECT_EQ(first.longitude, 49'234'570);
    EXPECT_EQ(first.pressureAltitude, 1000);
    EXPECT_EQ(first.gnssAltitude, 1050);
    EXPECT_TRUE(first.valid);
    EXPECT_NEAR(first.LatitudeDegrees(), 47 + 30.1234 / 60, 1e-12);
    EXPECT_NEAR(first.LongitudeDegrees(), 8 + 12.3457 / 60, 1e-12);

    // A fix without a 3D position keeps its place in time, marked.
    const tracks::Fix& second = track.fixes[1];
    EXPECT_EQ(second.time, 12 * 3600 + 2);
    // 33°52.000'S and 151°12.000'W give -(33*60 + 52) * 100,000 and -(151*60 + 12) * 100,000. The
    // V at byte 24 clears valid, and the altitude field -0012 is read as -12.
    EXPECT_EQ(second.latitude, -203'200'000);
    EXPECT_EQ(second.longitude, -907'200'000);
    EXPECT_EQ(second.pressureAltitude, -12);
    EXPECT_FALSE(second.valid);
}

struct PositionCase {
    std::string name;
    std::string extensions;  // the I record, or empty
    std::string fix;
    int32_t latitude;
    int32_t longitude;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class IgcPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(IgcPosition, KeepsTheFilesDigitsExactly) {
    const PositionCase& c = GetParam();
    const Track track = Read(Lines({"HFDTE010124", c.extensions, c.fix}));
    ASSERT_EQ(track.fixes.size(), 1u);
    EXPECT_EQ(track.fixes[0].latitude, c.latitude);
    EXPECT_EQ(track.fixes[0].longitude, c.longitude);
}

// For NorthEast, 47°30.123' is (47*60 + 30.123) * 100,000 = 285,012,300. In
// ThreeExtraDigitsTruncated, LAD covers bytes 36-38 (456) and LOD covers 39-41 (789). The
// longitude 12.345 with 789 appended is 12.345789 minutes, which is cut, not rounded, to
// 49,234,578. Poles checks that 90° and 180° themselves are in range: 540,000,000 and
// 1,080,000,000.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgcPosition,
    testing::Values(PositionCase{"NorthEast", "", kFix, 285'012'300, 49'234'500},
                    PositionCase{"SouthWest", "", "B1200003352000S15112000WA0000000000",
                                 -203'200'000, -907'200'000},
                    PositionCase{"TwoExtraDigits", "I023637LAD3839LOD",
                                 "B1200004730123N00812345EA010000105045670", 285'012'345,
                                 49'234'567},
                    // Digits past 1/100,000 of a minute (2 cm) are dropped.
                    PositionCase{"ThreeExtraDigitsTruncated", "I023638LAD3941LOD",
                                 "B1200004730123N00812345EA0100001050456789", 285'012'345,
                                 49'234'578},
                    PositionCase{"OtherExtensionsOnly", "I013638FXA",
                                 "B1200004730123N00812345EA0100001050035", 285'012'300, 49'234'500},
                    PositionCase{"Poles", "", "B1200009000000N18000000EA0000000000", 540'000'000,
                                 1'080'000'000}),
    testing_support::CaseName());

// Header lines placed before a single kFix, with the pilot, glider and date the reader should take
// from them.
struct HeaderCase {
    std::string name;
    std::vector<std::string> headers;
    std::string pilot;
    std::string glider;
    std::optional<year_month_day> date;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class IgcHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(IgcHeader, ReadsPilotGliderAndDate) {
    const HeaderCase& c = GetParam();
    std::string text;
    // Plain LF endings here, unlike the CR LF that Lines adds by default.
    for (const std::string& header : c.headers) text += header + "\n";
    const Track track = Read(text + kFix + "\n");
    EXPECT_EQ(track.pilot, c.pilot);
    EXPECT_EQ(track.glider, c.glider);
    EXPECT_EQ(track.date, c.date);
}

// The cases cover both date forms: HFDTE with six digits, and DATE: with an optional flight number
// after a comma. They also cover the first date winning, the HO source as well as HF, values
// trimmed of surrounding spaces, and values taken whole when no colon follows the three-letter
// code.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgcHeader,
    testing::Values(
        HeaderCase{"OldDateForm", {"HFDTE160701"}, "", "", year{2001} / month{7} / day{16}},
        HeaderCase{"NewDateForm", {"HFDTEDATE:020324,03"}, "", "", year{2024} / month{3} / day{2}},
        HeaderCase{"DateWithoutFlightNumber",
                   {"HFDTEDATE:311299"},
                   "",
                   "",
                   year{1999} / month{12} / day{31}},
        HeaderCase{"NoDate", {"HFPLTPILOT:Jane Doe"}, "Jane Doe", "", std::nullopt},
        // The first date stands; a file has one.
        HeaderCase{"FirstDateStands",
                   {"HFDTE010224", "HFDTE020224"},
                   "",
                   "",
                   year{2024} / month{2} / day{1}},
        HeaderCase{"PilotInCharge",
                   {"HFPLTPILOTINCHARGE:  Müller Anna ", "HFGTYGLIDERTYPE:Gin Leopard"},
                   "Müller Anna",
                   "Gin Leopard",
                   std::nullopt},
        HeaderCase{
            "OfficialObserverSource", {"HOPLTPILOT:Rossi Marco"}, "Rossi Marco", "", std::nullopt},
        HeaderCase{"NoColon", {"HFPLTBloggs", "HFGTYZeno"}, "Bloggs", "Zeno", std::nullopt},
        HeaderCase{
            "EmptyValues", {"HFPLTPILOTINCHARGE:", "HFGTYGLIDERTYPE:"}, "", "", std::nullopt}),
    testing_support::CaseName());

// Builds kFix at another time: bytes 1-6 hold HHMMSS and byte 24 the validity letter, A or V.
std::string FixAt(const std::string& hhmmss, char validity = 'A') {
    std::string fix = kFix;
    fix.replace(1, 6, hhmmss);
    fix[24] = validity;
    return fix;
}

// 23:59:58 and 23:59:59 read as 86,398 and 86,399. 00:00:01 comes after them, so it is taken as
// the next day: 86,400 + 1. 00:10:00 becomes 86,400 + 600.
TEST(IgcReader, CountsOnPastMidnightUtc) {
    const Track track =
        Read(Lines({FixAt("235958"), FixAt("235959"), FixAt("000001"), FixAt("001000")}));
    std::vector<int32_t> times;
    for (const tracks::Fix& fix : track.fixes) times.push_back(fix.time);
    EXPECT_EQ(times, (std::vector<int32_t>{86'398, 86'399, 86'401, 87'000}));
}

// The second fix repeats the first one's second and is dropped, not the first. The kept fix is the
// valid one, while the dropped one is V, and the next fix has 12:00:01.
TEST(IgcReader, DropsAFixAtTheSameSecond) {
    const Track track = Read(Lines({FixAt("120000"), FixAt("120000", 'V'), FixAt("120001")}));
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_TRUE(track.fixes[0].valid);
    EXPECT_EQ(track.fixes[1].time, 12 * 3600 + 1);
}

struct EndingCase {
    std::string name;
    std::string text;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class IgcLineEndings : public testing::TestWithParam<EndingCase> {};

// Every ending must give the same pilot and two fixes. The second fix must be at 12:00:01 with
// GNSS altitude 1050, its last field read whole.
TEST_P(IgcLineEndings, ReadTheSameTrack) {
    const Track track = Read(GetParam().text);
    EXPECT_EQ(track.pilot, "Jane Doe");
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.fixes[1].time, 12 * 3600 + 1);
    EXPECT_EQ(track.fixes[1].gnssAltitude, 1050);
}

// ByteOrderMarkAndBlankLines puts a UTF-8 byte order mark before the first header. DosEndOfFile
// ends with a 0x1A byte on its own line, which must not be taken as a damaged record.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgcLineEndings,
    testing::Values(
        EndingCase{"CrLf", Lines({"HFPLTPILOT:Jane Doe", FixAt("120000"), FixAt("120001")})},
        EndingCase{"Lf", Lines({"HFPLTPILOT:Jane Doe", FixAt("120000"), FixAt("120001")}, "\n")},
        EndingCase{"NoNewlineAtTheEnd",
                   "HFPLTPILOT:Jane Doe\r\n" + FixAt("120000") + "\r\n" + FixAt("120001")},
        EndingCase{"ByteOrderMarkAndBlankLines", "\xEF\xBB\xBFHFPLTPILOT:Jane Doe\n\n" +
                                                     FixAt("120000") + "\n\r\n" + FixAt("120001") +
                                                     "\n\n"},
        EndingCase{"DosEndOfFile",
                   Lines({"HFPLTPILOT:Jane Doe", FixAt("120000"), FixAt("120001"), "\x1a"})},
        // Line ends converted twice on their way from the instrument.
        EndingCase{"CrCrLf",
                   Lines({"HFPLTPILOT:Jane Doe", FixAt("120000"), FixAt("120001")}, "\r\r\n")}),
    testing_support::CaseName());

// A file cut off inside its last fix (a download that stopped) keeps the
// fixes before it, and says so.
struct CutOffCase {
    std::string name;
    std::string text;
    // The expected lastFixCutOff: true only when the final record is a partial B line.
    bool cutOff;
};

void PrintTo(const CutOffCase& c, std::ostream* os) { *os << c.name; }

class IgcCutOff : public testing::TestWithParam<CutOffCase> {};

// In every case exactly the two whole fixes survive.
TEST_P(IgcCutOff, KeepsTheFixesBeforeTheCut) {
    const Track track = Read(GetParam().text);
    ASSERT_EQ(track.fixes.size(), 2u);
    EXPECT_EQ(track.fixes[1].time, 12 * 3600 + 1);
    EXPECT_EQ(track.lastFixCutOff, GetParam().cutOff);
}

// In CutThenDosEndOfFile, the 0x1A line after the partial fix does not turn it into an inner
// truncated fix, which would be refused as in TruncatedFix.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgcCutOff,
    testing::Values(CutOffCase{"Whole", Lines({FixAt("120000"), FixAt("120001")}), false},
                    CutOffCase{"CutWithoutLineEnd",
                               Lines({FixAt("120000"), FixAt("120001")}) + "B12000247301", true},
                    CutOffCase{"CutWithLineEnd",
                               Lines({FixAt("120000"), FixAt("120001"), "B12000247301"}), true},
                    CutOffCase{"CutThenDosEndOfFile",
                               Lines({FixAt("120000"), FixAt("120001"), "B1200024", "\x1a"}),
                               true}),
    testing_support::CaseName());

// An input the reader must refuse with a TrackError.
struct DamageCase {
    std::string name;
    std::string text;
    std::string where;    // the start of the message: file and line
    std::string problem;  // a piece of the message that names the fault
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class IgcDamage : public testing::TestWithParam<DamageCase> {};

// Only the message's prefix and one piece of it are checked, so wording around the named fault may
// change.
TEST_P(IgcDamage, IsRefusedNamingFileAndLine) {
    const DamageCase& c = GetParam();
    try {
        Read(c.text);
        FAIL() << "read without complaint";
    } catch (const TrackError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with(c.where)) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}

// Overwrites with.size() characters of text starting at pos, keeping the length, to plant one bad
// field in kFix.
std::string Replaced(std::string text, size_t pos, const std::string& with) {
    return text.replace(pos, with.size(), with);
}

const std::string kHead = Lines({"AXXX001", "HFDTE010724"});

// Offsets follow kFix: 3 is inside the time, 7-13 is the latitude with 9-13 its minutes, 15-22 the
// longitude, 23 its hemisphere, 24 validity, 25-29 pressure altitude and 30-34 GNSS altitude. A
// truncated fix inside the file is an error, so TruncatedFix puts a whole fix after it. The
// lengths 35 and 39 are the plain fix and the fix plus the four extension bytes 36-39.
INSTANTIATE_TEST_SUITE_P(
    Cases, IgcDamage,
    testing::Values(
        DamageCase{"TruncatedFix", kHead + Lines({kFix, "B1200014730123N00812", FixAt("120002")}),
                   "flight.igc, line 4: ", "truncated fix"},
        DamageCase{"OnlyFixCutOff", kHead + "B1200014730123N00812",
                   "flight.igc, line 3: ", "truncated fix (20 characters, 35 expected)"},
        DamageCase{"FixShorterThanItsExtensions", kHead + Lines({"I023637LAD3839LOD", kFix}),
                   "flight.igc, line 4: ", "truncated fix (35 characters, 39 expected)"},
        DamageCase{"LetterInTime", kHead + Lines({Replaced(kFix, 3, "O")}),
                   "flight.igc, line 3: ", "bad fix time \"12O000\""},
        DamageCase{"Hour24", kHead + Lines({FixAt("240000")}),
                   "flight.igc, line 3: ", "bad fix time"},
        DamageCase{"MinutesPast60", kHead + Lines({Replaced(kFix, 9, "60000")}),
                   "flight.igc, line 3: ", "bad latitude"},
        DamageCase{"LatitudeBeyondThePole", kHead + Lines({Replaced(kFix, 7, "9100000")}),
                   "flight.igc, line 3: ", "latitude out of range"},
        DamageCase{"LongitudeBeyond180", kHead + Lines({Replaced(kFix, 15, "18000001")}),
                   "flight.igc, line 3: ", "longitude out of range"},
        DamageCase{"BadHemisphere", kHead + Lines({Replaced(kFix, 23, "X")}),
                   "flight.igc, line 3: ", "bad longitude"},
        DamageCase{"BadValidity", kHead + Lines({Replaced(kFix, 24, "Q")}),
                   "flight.igc, line 3: ", "bad fix validity 'Q'"},
        DamageCase{"BadAltitude", kHead + Lines({Replaced(kFix, 27, "x")}),
                   "flight.igc, line 3: ", "bad pressure altitude"},
        DamageCase{"BadGnssAltitude", kHead + Lines({Replaced(kFix, 30, "-1-00")}),
                   "flight.igc, line 3: ", "bad GNSS altitude"},
        DamageCase{"BadExtraDigit", kHead + Lines({"I023636LAD3737LOD", std::string(kFix) + "x5"}),
                   "flight.igc, line 4: ", "bad latitude"},
        DamageCase{"OutOfTimeOrder",
                   kHead + Lines({FixAt("120010"), FixAt("120011"), FixAt("120005")}),
                   "flight.igc, line 5: ", "fixes out of time order (12:00:05 after 12:00:11)"},
        DamageCase{"BadDate", kHead + Lines({"HFDTE320724", kFix}),
                   "flight.igc, line 3: ", "bad date \"320724\""},
        DamageCase{"DateWithoutDigits", Lines({"HFDTEDATE:", kFix}),
                   "flight.igc, line 1: ", "bad date"},
        DamageCase{"TruncatedExtensionList", kHead + Lines({"I033638FXA3939LAD", kFix}),
                   "flight.igc, line 3: ", "truncated extension list"},
        DamageCase{"ExtensionInsideTheFix", kHead + Lines({"I013035FXA", kFix}),
                   "flight.igc, line 3: ", "bad extension bytes"},
        DamageCase{"BinaryJunk", kHead + Lines({kFix, std::string("B\x01\x02\x00\xff", 5)}),
                   "flight.igc, line 4: ", "binary data (byte 0x01)"},
        DamageCase{"NotARecord", kHead + Lines({kFix, "#comment"}),
                   "flight.igc, line 4: ", "not an IGC record"},
        DamageCase{"EndlessLine", kHead + std::string(10'000, 'L'),
                   "flight.igc, line 3: ", "longer than 4096 characters"},
        DamageCase{"NoFix", kHead + Lines({"LXXXno flight today"}), "flight.igc: ", "no fix"},
        DamageCase{"Empty", "", "flight.igc: ", "no fix"}),
    testing_support::CaseName());

// Noise never crashes the reader nor makes it hold the noise: it stops at
// the first line that is not IGC text, or at the first over-long line.
TEST(IgcReader, RefusesFiftyMegabytesOfNoise) {
    // A fixed seed makes the 50 MiB (52,428,800 bytes) of noise the same on every run.
    std::mt19937 random(19);
    std::string noise(50 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_THROW(Read(noise), TrackError);

    // Printable noise without a line end.
    for (char& c : noise) c = static_cast<char>('A' + random() % 26);
    try {
        Read(noise);
        FAIL() << "read without complaint";
    } catch (const TrackError& error) {
        EXPECT_NE(std::string(error.what()).find("line 1: line longer than"), std::string::npos)
            << error.what();
    }
}

// Lines are searched for control characters a word at a time: each one is
// found wherever it falls in or after a word, and the bytes next to the
// limits (the tab, the space, DEL's neighbours, UTF-8) are text.
TEST(IgcReader, FindsAControlCharacterAnywhereInALine) {
    // Tab, space, two-byte UTF-8 letters and the tilde just below DEL are all kept as pilot text.
    const std::string kPilot = "HFPLTPILOT:Jana\t Nov\xC3\xA1kov\xC3\xA1 ~";
    EXPECT_EQ(Read(kHead + Lines({kPilot, kFix})).pilot, "Jana\t Nov\xC3\xA1kov\xC3\xA1 ~");
    for (const char bad : {'\x00', '\x01', '\x08', '\x0b', '\x1f', '\x7f'}) {
        // Starting at 1 keeps the leading H, so every byte position after it is tried with each
        // control byte.
        for (size_t at = 1; at < kPilot.size(); ++at) {
            std::string line = kPilot;
            line[at] = bad;
            char code[8];
            // Builds the 0xNN form that the message must quote, for example 0x0B for the vertical
            // tab.
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(bad));
            try {
                Read(kHead + Lines({line, kFix}));
                ADD_FAILURE() << "byte " << code << " at " << at << " read without complaint";
            } catch (const TrackError& error) {
                EXPECT_NE(std::string(error.what())
                              .find(std::string("line 3: binary data (byte ") + code + ")"),
                          std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST(IgcReader, ReadsAFileAndNamesOneThatCannotBeRead) {
    testing_support::TempDir dir;
    // The file name has spaces in it.
    const std::string path = dir.File("2024-07-01 pilot 12.igc");
    std::ofstream(path, std::ios::binary) << Lines({"HFPLTPILOT:Jane Doe", kFix});
    const Track track = tracks::ReadIgcFile(path);
    EXPECT_EQ(track.pilot, "Jane Doe");
    EXPECT_EQ(track.fixes.size(), 1u);

    // Read into the room of a longer track read before, it is the same
    // track: none of the other's fixes or header stays.
    const std::string longer = dir.File("longer.igc");
    std::ofstream(longer, std::ios::binary)
        << Lines({"HFPLTPILOT:Ann Other", "B1000004618000N00736000EA0100001000",
                  "B1000014618001N00736001EA0100001001", "B1000024618002N00736002EA0100001002"});
    Track spare = tracks::ReadIgcFile(longer);
    ASSERT_EQ(spare.fixes.size(), 3u);
    // The second argument hands over an earlier Track, here one with three fixes and another
    // pilot. The result must still match the first read.
    const Track again = tracks::ReadIgcFile(path, std::move(spare));
    EXPECT_EQ(again.pilot, "Jane Doe");
    ASSERT_EQ(again.fixes.size(), 1u);
    EXPECT_EQ(again.fixes[0].time, track.fixes[0].time);
    EXPECT_EQ(again.fixes[0].latitude, track.fixes[0].latitude);

    // A FIFO is refused, not waited on; so is a device that never ends.
    const std::string fifo = dir.File("fifo.igc");
    // mkfifo makes a named pipe. Opening it for reading blocks until a writer appears, so the
    // reader must refuse it before reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [bad, problem] : std::vector<std::pair<std::string, std::string>>{
             {dir.File("missing.igc"), "does not exist"},
             {dir.Path().string(), "is not a regular file (a folder)"},
             {fifo, "is not a regular file (a FIFO)"},
             {"/dev/zero", "is not a regular file (a device)"}}) {
        try {
            tracks::ReadIgcFile(bad);
            ADD_FAILURE() << bad << " read without complaint";
        } catch (const TrackError& error) {
            // The message is the path, a colon and the problem, with no line number.
            EXPECT_EQ(std::string(error.what()), bad + ": " + problem);
        }
        // ReadIgcPilot gives an empty name for each of these paths instead of throwing.
        EXPECT_EQ(tracks::ReadIgcPilot(bad), "") << bad;
    }
}

// The pilot's name is looked for in the header only: up to the first fix,
// within the reader's line length.
TEST(IgcReader, FindsThePilotInTheHeaderOnly) {
    testing_support::TempDir dir;
    // Writes the text to one file, overwritten on each call, and returns ReadIgcPilot's answer.
    const auto pilot = [&](const std::string& text) {
        testing_support::WriteFile(dir.File("t.igc"), text);
        return tracks::ReadIgcPilot(dir.File("t.igc"));
    };
    EXPECT_EQ(pilot(Lines({"AXXX", "HFPLTPILOTINCHARGE: Jane Doe", kFix})), "Jane Doe");
    // CR CR LF endings, and a file with no fix or no final line end, still yield the name.
    EXPECT_EQ(pilot("AXXX\r\r\nHFPLTPILOT:Jane Doe\r\r\n"), "Jane Doe");
    EXPECT_EQ(pilot("HFPLTPILOT:Jane Doe"), "Jane Doe");
    // A pilot line after the first fix is not looked at.
    EXPECT_EQ(pilot(Lines({"AXXX", kFix, "HFPLTPILOT:Jane Doe"})), "");
    // A first line over 4096 characters ends the search before the pilot line.
    EXPECT_EQ(pilot(Lines({std::string(5000, 'L'), "HFPLTPILOT:Jane Doe"})), "");
    EXPECT_EQ(pilot(""), "");
}

}  // namespace
