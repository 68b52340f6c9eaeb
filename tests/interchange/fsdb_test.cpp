// The .fsdb reader and writer: real files of the official program, refused
// files with their messages, and writing what reading gives back.
#include "interchange/fsdb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "support/support.h"

namespace {

using namespace interchange;

std::string Data(const std::string& name) {
    std::ifstream in(std::string(VENTALO_SOURCE_DIR "/tests/interchange/data/") + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A small competition of every element the reader knows.
const char* kSmall = R"(<?xml version="1.0" encoding="utf-8"?>
<Fs version="3.5">
  <FsCompetition id="7" name="Cup &amp; Co" location="Meduno" from="2025-07-01" to="2025-07-03" utc_offset="2" discipline="pg" ftv_factor="0.25">
    <FsScoreFormula id="GAP2021" min_dist="5" nom_dist="45" nom_time="1.5" nom_goal="0.3" nom_launch="0.96" />
    <FsCompetitionNotes><![CDATA[Day one
windy]]></FsCompetitionNotes>
    <FsTasks>
      <FsTask id="1" name="Task 1">
        <FsTaskDefinition ss="2" es="3" goal="LINE" groundstart="0">
          <FsTurnpoint id="TO" lat="46.2" lon="12.8" altitude="1200" radius="400" open="2025-07-01T11:00:00+02:00" close="2025-07-01T13:00:00+02:00" />
          <FsTurnpoint id="SS" lat="46.3" lon="12.9" altitude="900" radius="3000" open="2025-07-01T12:00:00+02:00" close="2025-07-01T14:00:00+02:00" />
          <FsTurnpoint id="GL" lat="46.1" lon="13.0" altitude="100" radius="200" open="2025-07-01T12:00:00+02:00" close="2025-07-01T18:00:00+02:00" />
          <FsStartGate open="2025-07-01T12:00:00+02:00" />
          <FsStartGate open="2025-07-01T12:15:00+02:00" />
          <FsUnknownElement something="else" />
        </FsTaskDefinition>
        <FsTaskState task_state="STOPPED" score_back_time="5" cancel_reason="" stop_time="2025-07-01T15:30:00+02:00" />
        <FsParticipants>
          <FsParticipant id="11" />
          <FsParticipant id="12">
            <FsFlightData distance="20.5" started_ss="2025-07-01T12:16:00+02:00" finished_ss="" lc="1.5" reachedGoal="0" unknown="x" />
            <FsResultPenalty penalty="0.1" penalty_points="20" penalty_reason="Late" />
            <FsResult rank="1" points="Non un numero reale" distance_points="300.5" />
          </FsParticipant>
        </FsParticipants>
        <FsTaskScoreParams task_distance="40.1" ss_distance="30" day_quality="0.9">
          <FsTaskDistToTp tp_no="1" distance="0" />
          <FsTaskDistToTp tp_no="2" distance="10.1" />
          <FsTaskDistToTp tp_no="3" distance="40.1" />
        </FsTaskScoreParams>
        <FsTaskResults>
          <FsTaskResult id="overall">
            <FsTaskScoreParams task_distance="99">
              <FsTaskDistToTp tp_no="1" distance="99" />
            </FsTaskScoreParams>
            <FsTaskResultParticipants>
              <FsTaskParticipantResult id="11" rank="2" points="0" no_distance="DNF" />
            </FsTaskResultParticipants>
          </FsTaskResult>
        </FsTaskResults>
      </FsTask>
    </FsTasks>
    <FsParticipants>
      <FsParticipant id="11" name="Ana Lima" female="1" birthday="1990-02-03" nat_code_3166_a3="BRA" CIVLID="123" />
      <FsParticipant id="12" name="Ben Ott" female="0" birthday="19xx" glider="Ozone Enzo" sponsor="S" fai_licence="A-1">
        <FsCustomAttributes>
          <FsCustomAttribute name="Club" value="Sky" />
        </FsCustomAttributes>
      </FsParticipant>
    </FsParticipants>
  </FsCompetition>
</Fs>
)";

TEST(FsdbRead, SmallFileGivesEveryPartWhereverItStands) {
    FsCompetition c = ReadFsdb(kSmall, "small.fsdb");
    EXPECT_EQ(c.name, "Cup & Co");
    EXPECT_EQ(c.utcOffsetMinutes, 120);
    EXPECT_EQ(FsDateText(*c.from), "2025-07-01");
    EXPECT_EQ(c.notes, "Day one\nwindy");
    ASSERT_NE(FindAttribute(c.formula, "nom_launch"), nullptr);
    EXPECT_EQ(*FindAttribute(c.attributes, "ftv_factor"), "0.25");
    // The pilots come after the tasks, as the official program writes them.
    ASSERT_EQ(c.participants.size(), 2u);
    EXPECT_TRUE(c.participants[0].female);
    EXPECT_EQ(FsDateText(*c.participants[0].birthday), "1990-02-03");
    EXPECT_FALSE(c.participants[1].birthday) << "an unreadable birthday is none";
    EXPECT_EQ(c.participants[1].custom, (FsAttributes{{"Club", "Sky"}}));
    ASSERT_EQ(c.tasks.size(), 1u);
    const FsTask& t = c.tasks[0];
    EXPECT_EQ(t.ss, 2);
    EXPECT_EQ(t.es, 3);
    EXPECT_TRUE(t.goalLine);
    EXPECT_EQ(t.turnpoints.size(), 3u);
    EXPECT_EQ(t.startGates.size(), 2u);
    EXPECT_EQ(t.state, FsTaskState::Stopped);
    EXPECT_EQ(t.scoreBackMinutes, 5);
    ASSERT_EQ(t.participants.size(), 2u);
    EXPECT_FALSE(t.participants[0].flight);
    EXPECT_EQ(t.participants[0].noDistance, "DNF");
    const FsTaskParticipant& ben = t.participants[1];
    ASSERT_TRUE(ben.flight);
    EXPECT_DOUBLE_EQ(ben.flight->distance, 20.5);
    EXPECT_FALSE(ben.flight->finishedSs) << "an empty time is none";
    EXPECT_DOUBLE_EQ(ben.penalty->fraction, 0.1);
    EXPECT_DOUBLE_EQ(ben.penalty->points, 20);
    // A result the official program wrote as no number is absent.
    EXPECT_FALSE(ben.result->points);
    EXPECT_DOUBLE_EQ(*ben.result->distancePoints, 300.5);
    // The task's own figures, not those its result list repeats.
    ASSERT_TRUE(t.scoreParams);
    EXPECT_EQ(t.scoreParams->distanceToTurnpoint, (std::vector<double>{0, 10.1, 40.1}));
    EXPECT_EQ(t.scoreParams->Number("day_quality"), 0.9);

    std::vector<FsOfficialTask> official = OfficialResults(c);
    ASSERT_EQ(official.size(), 1u);
    EXPECT_EQ(official[0].noDistance.at(11), "DNF");
    EXPECT_EQ(official[0].byPilot.at(11).rank, 2);
    EXPECT_DOUBLE_EQ(*official[0].byPilot.at(12).distancePoints, 300.5);
}

// The official program's own files, read whole.
struct RealFile {
    std::string name;
    const char* file;
    size_t pilots, tasks;
    size_t flights, penalties;
};
void PrintTo(const RealFile& c, std::ostream* os) { *os << c.name; }

class FsdbRealFile : public testing::TestWithParam<RealFile> {};

TEST_P(FsdbRealFile, ReadsWhole) {
    const RealFile& k = GetParam();
    FsCompetition c = ReadFsdb(Data(k.file), k.file);
    EXPECT_EQ(c.participants.size(), k.pilots);
    EXPECT_EQ(c.tasks.size(), k.tasks);
    size_t flights = 0, penalties = 0;
    for (const FsTask& t : c.tasks) {
        for (const FsTaskParticipant& p : t.participants) {
            flights += p.flight ? 1 : 0;
            penalties += p.penalty ? 1 : 0;
        }
        // Every task the official program measured has a distance to each
        // turnpoint.
        ASSERT_TRUE(t.scoreParams) << t.name;
        EXPECT_EQ(t.scoreParams->distanceToTurnpoint.size(), t.turnpoints.size()) << t.name;
    }
    EXPECT_EQ(flights, k.flights);
    EXPECT_EQ(penalties, k.penalties);
}

INSTANTIATE_TEST_SUITE_P(Published, FsdbRealFile,
                         testing::Values(RealFile{"Prova2019", "prova-2019.fsdb", 0, 5, 0, 0},
                                         RealFile{"SpringMeeting2020",
                                                  "spring-meeting-2020-task1.fsdb", 11, 1, 9, 3}),
                         testing_support::CaseName());

TEST(FsdbRead, OfficialResultsOfARealCompetition) {
    FsCompetition c =
        ReadFsdb(Data("spring-meeting-2020-task1.fsdb"), "spring-meeting-2020-task1.fsdb");
    std::vector<FsOfficialTask> official = OfficialResults(c);
    ASSERT_EQ(official.size(), 1u);
    const FsOfficialTask& t = official[0];
    EXPECT_EQ(t.byPilot.size(), 11u);
    EXPECT_DOUBLE_EQ(*t.byPilot.at(511).points, 888.5);
    EXPECT_DOUBLE_EQ(*t.byPilot.at(511).timePoints, 315.6);
    EXPECT_DOUBLE_EQ(*t.byPilot.at(502).leadingPoints, 17.4);
    EXPECT_EQ(t.byPilot.at(502).penaltyReason, "Airspace");
    EXPECT_EQ(t.noDistance.at(504), "ABS");
    EXPECT_EQ(t.params->Number("available_points_distance"), 476.0644);
    EXPECT_EQ(t.params->Number("day_quality"), 0.9269);
    // The Italian file's figures that are no number read as absent.
    FsCompetition prova = ReadFsdb(Data("prova-2019.fsdb"), "prova-2019.fsdb");
    EXPECT_FALSE(OfficialResults(prova)[0].params->Number("day_quality"));
    EXPECT_EQ(prova.tasks[1].state, FsTaskState::Cancelled);
    EXPECT_TRUE(prova.tasks[3].headingPoint);
}

// A refused file: the message names the file, the line and what is wrong.
struct Refused {
    std::string name;
    std::string text;
    std::string message;
};
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class FsdbRefused : public testing::TestWithParam<Refused> {};

TEST_P(FsdbRefused, SaysWhereAndWhat) {
    const Refused& k = GetParam();
    try {
        ReadFsdb(k.text, "bad.fsdb");
        FAIL() << "read";
    } catch (const FsdbError& e) {
        EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("bad.fsdb", 0), 0u) << e.what();
    }
}

// kSmall with one text replaced.
std::string Small(const std::string& from, const std::string& to) {
    std::string text = kSmall;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, FsdbRefused,
    testing::Values(
        Refused{"NotUtf8", Small("Ben Ott", "Ben \xE9tt"), "line 45: not UTF-8 text"},
        Refused{"Dtd",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE Fs [<!ENTITY a \"aaaa\"><!ENTITY b "
                "\"&a;&a;&a;&a;\">]>\n<Fs><FsCompetition name=\"&b;\"/></Fs>",
                "line 2: a document type declaration (<!DOCTYPE>) is not read"},
        Refused{"ExternalEntity",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE Fs SYSTEM \"file:///etc/passwd\">\n<Fs/>",
                "is not read"},
        Refused{"UndefinedEntity", Small("Cup &amp; Co", "Cup &xx; Co"),
                "line 3: not a well-formed .fsdb file (damaged or cut off?): undefined entity"},
        Refused{"Truncated", std::string(kSmall).substr(0, 2000), "not a well-formed .fsdb file"},
        Refused{"NotTheFormat", "<?xml version=\"1.0\"?>\n<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>",
                "line 2: not a .fsdb file: the first element is <gpx>, not <Fs>"},
        Refused{"NoCompetition", "<Fs version=\"3.5\"></Fs>",
                "not a .fsdb file: no <FsCompetition>"},
        Refused{"Latitude91", Small("lat=\"46.3\"", "lat=\"91\""),
                "line 11: <FsTurnpoint> attribute lat \"91\" is not a latitude (-90 to 90)"},
        Refused{"RadiusNegative", Small("radius=\"3000\"", "radius=\"-1\""),
                "line 11: <FsTurnpoint> attribute radius \"-1\" is not a radius"},
        Refused{"LatitudeMissing", Small("lat=\"46.3\"", ""),
                "line 11: <FsTurnpoint> attribute lat is missing"},
        Refused{"TimeNoTime", Small("2025-07-01T12:16:00+02:00", "2025-07-01T25:16:00+02:00"),
                "line 21: <FsFlightData> attribute started_ss \"2025-07-01T25:16:00+02:00\" is "
                "not a time"},
        Refused{"GateWithoutTime",
                Small("<FsStartGate open=\"2025-07-01T12:00:00+02:00\" />", "<FsStartGate />"),
                "line 13: <FsStartGate> attribute open is missing"},
        Refused{"DistanceNegative", Small("distance=\"20.5\"", "distance=\"-2\""),
                "<FsFlightData> attribute distance \"-2\" is not a distance"},
        Refused{"TwoPilotsOneId", Small("id=\"12\" name=\"Ben Ott\"", "id=\"11\" name=\"Ben Ott\""),
                "line 45: pilot 11 is listed twice (first on line 44)"},
        Refused{"PilotNumberZero", Small("id=\"11\" name=", "id=\"0\" name="),
                "<FsParticipant> attribute id \"0\" is not a pilot number"},
        Refused{"TaskPilotUnknown",
                Small("<FsParticipant id=\"11\" />", "<FsParticipant id=\"99\" />"),
                "line 19: pilot 99 of task 1 is not a participant of the competition"},
        Refused{"SpeedSectionOutside", Small("es=\"3\"", "es=\"4\""),
                "<FsTaskDefinition> ss 2 and es 4 are not turnpoints of its 3 in order"},
        Refused{"StateUnknown", Small("STOPPED", "PAUSED"),
                "<FsTaskState> attribute task_state \"PAUSED\" is not REGULAR, STOPPED or "
                "CANCELLED"},
        Refused{"OffsetOutOfRange", Small("utc_offset=\"2\"", "utc_offset=\"15\""),
                "<FsCompetition> attribute utc_offset \"15\" is not a UTC offset"}),
    testing_support::CaseName());

TEST(FsdbWrite, WhatIsWrittenReadsBackTheSame) {
    FsCompetition c = ReadFsdb(kSmall, "small.fsdb");
    c.notes = "has ]]> inside\nand a second line";
    c.participants[1].name = "Ben \"the\" <Ott>\tjr";
    c.participants[1].custom.emplace_back("Line", "a\nb\r\nc");
    std::string written = WriteFsdb(c);
    FsCompetition again = ReadFsdb(written, "written.fsdb");
    EXPECT_EQ(again.notes, c.notes);
    EXPECT_EQ(again.participants[1].name, c.participants[1].name);
    EXPECT_EQ(again.participants[1].custom, c.participants[1].custom);
    EXPECT_EQ(again.tasks[0].participants[1].flight->leadingCoefficient, 1.5);
    EXPECT_EQ(again.tasks[0].participants[0].noDistance, "DNF");
    // Writing what was read gives the same text: nothing is lost or changed.
    EXPECT_EQ(WriteFsdb(again), written);
    // And a real file goes through the same way.
    FsCompetition real =
        ReadFsdb(Data("spring-meeting-2020-task1.fsdb"), "spring-meeting-2020-task1.fsdb");
    std::string real_written = WriteFsdb(real);
    EXPECT_EQ(WriteFsdb(ReadFsdb(real_written, "again.fsdb")), real_written);
}

struct TimeCase {
    std::string name;
    std::string text;
    std::string utc;      // the same instant at UTC; "" when no time
    std::string written;  // written back at its own offset
};
void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class FsdbTime : public testing::TestWithParam<TimeCase> {};

TEST_P(FsdbTime, ReadsOnlyTimesWithTheirOffset) {
    const TimeCase& k = GetParam();
    std::optional<FsTime> t = ParseFsTime(k.text);
    ASSERT_EQ(t.has_value(), !k.utc.empty()) << k.text;
    if (!t) return;
    EXPECT_EQ(FsTimeText(AtOffset(*t, 0), 0), k.utc);
    EXPECT_EQ(FsTimeText(t->local, t->offsetMinutes), k.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FsdbTime,
    testing::Values(TimeCase{"East", "2020-09-10T13:47:43+02:00", "2020-09-10T11:47:43+00:00",
                             "2020-09-10T13:47:43+02:00"},
                    TimeCase{"WestOverMidnight", "2020-09-10T22:30:00-03:30",
                             "2020-09-11T02:00:00+00:00", "2020-09-10T22:30:00-03:30"},
                    TimeCase{"Zulu", "2020-09-10T10:00:00Z", "2020-09-10T10:00:00+00:00",
                             "2020-09-10T10:00:00+00:00"},
                    TimeCase{"Fraction", "2020-09-10T10:00:00.4+00:00", "2020-09-10T10:00:00+00:00",
                             "2020-09-10T10:00:00+00:00"},
                    TimeCase{"NoOffset", "2020-09-10T10:00:00", "", ""},
                    TimeCase{"Hour25", "2020-09-10T25:00:00+02:00", "", ""},
                    TimeCase{"February30", "2020-02-30T10:00:00+02:00", "", ""},
                    TimeCase{"Words", "yesterday", "", ""}),
    testing_support::CaseName());

}  // namespace
