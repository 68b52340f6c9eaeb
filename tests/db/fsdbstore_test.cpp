// The .fsdb file to and from the competition file: the official program's
// files imported whole, and a competition of every feature exported and
// imported again unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/fsdbfile.h"
#include "db_support.h"
#include "support/support.h"

namespace {

using testing_support::Sql;

// Builds the path by joining adjacent string literals at compile time, so VENTALO_SOURCE_DIR must
// expand to a string literal; the result points at the sample files kept with the interchange
// tests.
std::string Data(const std::string& name) {
    return std::string(VENTALO_SOURCE_DIR "/tests/interchange/data/") + name;
}

// Each test gets its own temporary home with the template in place and an empty target path, so a
// test can import into file_ without any other setup.
class FsdbStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Recreates the build's Data/Templates layout inside the temporary home, because
        // VENTALO_HOME is pointed there below and the import builds a new competition file from
        // that copy.
        std::filesystem::create_directories(home_.Path() / "Data/Templates");
        std::filesystem::copy_file(db_testing::BuiltTemplate(),
                                   home_.Path() / "Data/Templates/Template.mdb");
    }
    // Shorthand for reading one query's result from the target file as text; rows come back joined
    // with '|', which is how the four parameter values at the query below form one string.
    std::string Q(const std::string& sql) { return Sql(file_, sql); }

    // Declared before env_ and file_ on purpose: members are initialised in declaration order, and
    // both of the next members read home_'s path while they are built.
    testing_support::TempDir home_;
    testing_support::ScopedEnv env_{"VENTALO_HOME", home_.Path().string()};
    // Only named here; nothing creates it in SetUp, so the file exists only once an import writes
    // it or a test writes it directly.
    std::string file_ = home_.File("c.mdb");
};

TEST_F(FsdbStore, HangGlidingCompetitionComesInWithTheFilesDistancesFlightsAndPenalties) {
    // The counts come back from the import itself, so they are checked before any query runs on
    // the written file.
    TFsdbImport done = ImportFsdbFile(Data("spring-meeting-2020-task1.fsdb"), file_);
    EXPECT_EQ(done.pilots, 11);
    EXPECT_EQ(done.tasks, 1);
    EXPECT_EQ(done.flights, 9);
    EXPECT_EQ(done.penalties, 3);
    EXPECT_EQ(done.attributes, (std::vector<std::string>{"fai_n", "Live"}));
    db_testing::ExpectIntact(file_);
    EXPECT_EQ(Q("SELECT comName || '/' || comDiscipline || '/' || comFAIClass || '/' || "
                "comUTCOffset || '/' || comDateFrom || '/' || comDateTo FROM tblCompetition"),
              "Spring Meeting 2020 (Class 5)/HG/1/120/44084.0/44087.0");
    // The GAP string holds what it can; every other attribute is kept by name.
    EXPECT_EQ(Q("SELECT forParameter FROM tblFormulaCompetition WHERE forPk = 1"),
              "7;70;30;1.5;1;2020;1");
    // Ordered by fpaName, the four rows come out as ftv_factor=0, id=GAP2020, nom_launch=0.96 and
    // use_pwca2019_for_lc=0.
    EXPECT_EQ(Q("SELECT fpaValue FROM tblFormulaParameter WHERE tasPk IS NULL AND fpaName IN "
                "('id', 'nom_launch', 'use_pwca2019_for_lc', 'ftv_factor') ORDER BY fpaName"),
              "0|GAP2020|0.96|0");
    // The task's own formula matches the competition's, so no row is tied to a task; the task rows
    // in the next test appear only where a task's formula differs.
    EXPECT_EQ(Q("SELECT count(*) FROM tblFormulaParameter WHERE tasPk IS NOT NULL"), "0")
        << "the task's formula is the competition's";
    EXPECT_EQ(Q("SELECT fotParameter FROM tblFormulaTask"), "1;1;0;1");
    // Pilots: the file's id is the number; "BARATTO FEDERICO" splits at its
    // first blank.
    EXPECT_EQ(Q("SELECT pilFirstName || '|' || pilLastName || '|' || pilSex || '|' || "
                "pilIDGlobal || '|' || pilFAILicence FROM tblPilot WHERE pilNumber = 503"),
              "BARATTO|FEDERICO|1|50887|1");
    // The nation is reached through the pilot's origin, not directly from the pilot, and the
    // glider's class comes from its own table.
    EXPECT_EQ(Q("SELECT n.natCode3 || ' ' || g.gliName || ' ' || g.gliFAIClass FROM tblPilot p "
                "JOIN tblOrigin o USING (oriPk) JOIN tblNation n USING (natPk) JOIN tblGlider g "
                "USING (gliPk) WHERE pilNumber = 507"),
              "AUT A-I-R 1");
    // The task: its day, its course with the file's distances, kept.
    EXPECT_EQ(Q("SELECT tasName || '|' || tasDate || '|' || tasDistance || '|' || tasSSDistance || "
                "'|' || tasDistanceSource || '|' || tasStartDirection || '|' || tasStartGates || "
                "'|' || tasScoreBack FROM tblTask"),
              "Task 1|44084.0|73.823|70.778|FSDB|EXIT|13:30:00|15");
    // Distances are cumulative along the course in ttpNr order, so the last one, GOAL at 73.823,
    // equals the task's tasDistance above; FSDB as the source means these are the file's numbers,
    // not measured here.
    EXPECT_EQ(Q("SELECT group_concat(ttpRole || ':' || ttpDistanceTotal, ' ') FROM (SELECT * FROM "
                "tblTaskTurnpoint ORDER BY ttpNr)"),
              "TAKEOFF:0.0 SSS:2.44 TP:12.33 TP:44.717 TP:67.607 ESS:73.223 GOAL:73.823");
    // 13:30 and 20:00 local: the file's offset is the competition's.
    EXPECT_EQ(Q("SELECT round((tasSSOpen - tasDate) * 24, 4) || ' ' || round((tasDeadline - "
                "tasDate) * 24, 4) FROM tblTask"),
              "13.5 20.0");
    // Flights: the absent, a goal, a landing with a 100 % penalty.
    EXPECT_EQ(Q("SELECT group_concat(pilNumber || ':' || resStatus, ' ') FROM (SELECT * FROM "
                "tblResult JOIN tblPilot USING (pilPk) WHERE pilNumber IN (504, 510, 511, 502) "
                "ORDER BY pilNumber)"),
              "502:LO 504:ABS 510:ABS 511:GOAL");
    // resTime is kept in days like the other times; 3.1242 hours is the goal pilot's time on
    // course.
    EXPECT_EQ(Q("SELECT resDistance || '|' || resReachedES || '|' || round(resTime * 24, 4) || '|' "
                "|| resLeadingCoeff FROM tblResult JOIN tblPilot USING (pilPk) WHERE pilNumber = "
                "511"),
              "73.824|1|3.1242|2.57719887612681");
    // Type 2 with value 100.0 and no points is a whole-score penalty given as a fraction, not as
    // points; the reason is kept as the result's comment.
    EXPECT_EQ(
        Q("SELECT resPenaltyType || '|' || resPenaltyValue || '|' || ifnull(resPenaltyPoints, "
          "'none') || '|' || resComment FROM tblResult JOIN tblPilot USING (pilPk) WHERE "
          "pilNumber = 502"),
        "2|100.0|none|Airspace");
    // Every pilot has a result row, flown or not: the 9 flights plus the two absent pilots 504 and
    // 510 make 11, one for each pilot.
    EXPECT_EQ(Q("SELECT count(*) FROM tblResult"), "11");
    // An imported task is left marked for computing, so its scores are not taken as final.
    EXPECT_EQ(Q("SELECT tasNeedsComputing FROM tblTask"), "1");
}

TEST_F(FsdbStore, TasksOfEveryKindComeInFromAFileWithoutPilots) {
    // The file has tasks but no participants, so the checks here cover only tasks and formulas.
    TFsdbImport done = ImportFsdbFile(Data("prova-2019.fsdb"), file_);
    EXPECT_EQ(done.tasks, 5);
    EXPECT_EQ(Q("SELECT group_concat(tasName || ':' || ifnull(tasTaskType, '-') || ':' || "
                "ifnull(tasCancelled, 0) || ':' || ifnull(tasGoalType, '-'), ' ') FROM (SELECT * "
                "FROM tblTask ORDER BY tasPk)"),
              "Task 1:ELAPSED:0:LINE Task 2:RACE:1:CYLINDER Task 3:FREE:0:CYLINDER "
              "Task 4:HEADING:0:CYLINDER Task 5:ELAPSED:0:LINE")
        << "a task without start gates is an elapsed-time task";
    // A goal line is twice its turnpoint's radius; two gates; a start
    // entered from outside.
    EXPECT_EQ(Q("SELECT tasGoalLineLength FROM tblTask WHERE tasPk = 1"), "400.0");
    // Two gates are stored in one text field separated by a blank, the same form used for three
    // gates in the round-trip test.
    EXPECT_EQ(Q("SELECT tasStartGates || ' ' || tasStartDirection FROM tblTask WHERE tasPk = 2"),
              "13:00:00 13:15:00 ENTER");
    EXPECT_EQ(Q("SELECT tasDistance FROM tblTask WHERE tasPk = 2"), "33.682");
    // The competition's formula string; task 4's differing formula shows up only as task-level
    // parameter rows, checked next.
    EXPECT_EQ(Q("SELECT forParameter FROM tblFormulaCompetition"), "7;70;25;1.5;1;2016;1");
    // Task 4's GAP2018 differs from the competition's PWC2016.
    EXPECT_EQ(Q("SELECT group_concat(fpaName || '=' || fpaValue, ' ') FROM (SELECT * FROM "
                "tblFormulaParameter WHERE tasPk = 4 AND fpaName IN ('id', 'aatb_factor', "
                "'leading_weight_factor') ORDER BY fpaName)"),
              "aatb_factor=0.45 id=GAP2018 leading_weight_factor=2");
}

// A competition of every feature: a stopped goal-line race with gates, an
// elapsed-time task, a cancelled task, penalties of both kinds, the absent,
// DNF and not yet processed, attributes and the name parts.
const char* kEveryFeature = R"(<?xml version="1.0" encoding="utf-8"?>
<Fs version="3.5">
  <FsCompetition name="Every feature" location="Meduno" from="2025-07-01" to="2025-07-03" utc_offset="2" discipline="pg" ftv_factor="0.25">
    <FsScoreFormula id="GAP2021" min_dist="5" nom_dist="45" nom_time="1.5" nom_goal="0.3" nom_launch="0.96" time_points_if_not_in_goal="0.8" use_distance_points="1" use_time_points="1" use_departure_points="0" use_arrival_position_points="0" use_arrival_time_points="0" use_leading_points="1" />
    <FsCompetitionNotes><![CDATA[Notes]]></FsCompetitionNotes>
    <FsParticipants>
      <FsParticipant id="11" name="Ana Maria Lima" female="1" birthday="1990-02-03" glider="Ozone Zeno 2" nat_code_3166_a3="BRA" CIVLID="123" sponsor="Sun" fai_licence="BR-1">
        <FsCustomAttributes>
          <FsCustomAttribute name="FirstName" value="Ana Maria" />
          <FsCustomAttribute name="LastName" value="Lima" />
          <FsCustomAttribute name="Manufacturer" value="Ozone" />
          <FsCustomAttribute name="Model" value="Zeno 2" />
          <FsCustomAttribute name="Club" value="Sky" />
          <FsCustomAttribute name="Team" value="Blue" />
        </FsCustomAttributes>
      </FsParticipant>
      <FsParticipant id="12" name="Ben Ott" female="0" glider="Gin Leopard" nat_code_3166_a3="SUI">
        <FsCustomAttributes>
          <FsCustomAttribute name="Club" value="Air" />
        </FsCustomAttributes>
      </FsParticipant>
      <FsParticipant id="13" name="Cy Dorn" female="0" nat_code_3166_a3="ITA" />
      <FsParticipant id="14" name="Dee" female="1" />
    </FsParticipants>
    <FsTasks>
      <FsTask id="1" name="Stopped race">
        <FsTaskDefinition ss="2" es="3" goal="LINE" groundstart="0">
          <FsTurnpoint id="TO" lat="46.2181" lon="12.7901" altitude="1200" radius="400" open="2025-07-01T11:00:00+02:00" close="2025-07-01T13:00:00+02:00" />
          <FsTurnpoint id="B01" lat="46.25" lon="12.75" altitude="900" radius="5000" open="2025-07-01T12:00:00+02:00" close="2025-07-01T13:30:00+02:00" />
          <FsTurnpoint id="B07" lat="46.1167" lon="12.8833" altitude="130" radius="1000" open="2025-07-01T12:00:00+02:00" close="2025-07-01T17:00:00+02:00" />
          <FsTurnpoint id="GOAL" lat="46.1667" lon="13.0" altitude="100" radius="200" open="2025-07-01T12:00:00+02:00" close="2025-07-01T18:00:00+02:00" />
          <FsStartGate open="2025-07-01T12:00:00+02:00" />
          <FsStartGate open="2025-07-01T12:15:00+02:00" />
          <FsStartGate open="2025-07-01T12:30:00+02:00" />
        </FsTaskDefinition>
        <FsTaskState task_state="STOPPED" score_back_time="5" stop_time="2025-07-01T15:30:00+02:00" />
        <FsParticipants>
          <FsParticipant id="11">
            <FsFlightData distance="30.25" started_ss="2025-07-01T12:16:10+02:00" finished_ss="2025-07-01T14:01:00+02:00" lc="1.25" reachedGoal="1" />
            <FsResultPenalty penalty="0.1" penalty_points="20" penalty_reason="Late landing report" />
          </FsParticipant>
          <FsParticipant id="12">
            <FsFlightData distance="12.5" started_ss="2025-07-01T12:31:00+02:00" lc="3.5" reachedGoal="0" />
            <FsResultPenalty penalty="0" penalty_points="50" penalty_reason="Airspace" />
          </FsParticipant>
          <FsParticipant id="13" />
        </FsParticipants>
        <FsTaskResults><FsTaskResult><FsTaskResultParticipants>
          <FsTaskParticipantResult id="13" no_distance="DNF" />
        </FsTaskResultParticipants></FsTaskResult></FsTaskResults>
      </FsTask>
      <FsTask id="2" name="Elapsed">
        <FsTaskDefinition ss="2" es="3" goal="CIRCLE" groundstart="0">
          <FsTurnpoint id="TO" lat="46.2181" lon="12.7901" altitude="1200" radius="400" open="2025-07-02T11:00:00+02:00" close="2025-07-02T13:00:00+02:00" />
          <FsTurnpoint id="B07" lat="46.1167" lon="12.8833" altitude="130" radius="3000" open="2025-07-02T12:30:00+02:00" close="2025-07-02T14:00:00+02:00" />
          <FsTurnpoint id="GOAL" lat="46.1667" lon="13.0" altitude="100" radius="400" open="2025-07-02T12:30:00+02:00" close="2025-07-02T18:00:00+02:00" />
        </FsTaskDefinition>
        <FsTaskState task_state="REGULAR" />
        <FsParticipants>
          <FsParticipant id="11"><FsFlightData tracklog_filename="11.igc" /></FsParticipant>
          <FsParticipant id="12"><FsFlightData distance="0" reachedGoal="0" /></FsParticipant>
        </FsParticipants>
      </FsTask>
      <FsTask id="3" name="Cancelled">
        <FsScoreFormula id="GAP2021" min_dist="8" nom_dist="45" nom_time="1.5" nom_goal="0.3" nom_launch="0.9" use_distance_points="1" use_time_points="0" use_departure_points="0" use_arrival_position_points="0" use_arrival_time_points="0" />
        <FsTaskDefinition ss="1" es="2" goal="CIRCLE" groundstart="0">
          <FsTurnpoint id="B07" lat="46.1167" lon="12.8833" altitude="130" radius="2000" open="2025-07-03T12:00:00+02:00" close="2025-07-03T14:00:00+02:00" />
          <FsTurnpoint id="GOAL" lat="46.1667" lon="13.0" altitude="100" radius="400" open="2025-07-03T12:00:00+02:00" close="2025-07-03T18:00:00+02:00" />
          <FsStartGate open="2025-07-03T12:00:00+02:00" />
        </FsTaskDefinition>
        <FsTaskState task_state="CANCELLED" cancel_reason="Wind" />
        <FsParticipants />
      </FsTask>
    </FsTasks>
  </FsCompetition>
</Fs>
)";

// What the competition file holds of a competition, table by table, without
// the keys it assigns.
std::string Contents(const std::string& file) {
    // One query per table; each one selects only the fields the competition carries and sorts its
    // rows by name or number, so two files built with different generated keys still compare
    // equal.
    const char* queries[] = {
        "SELECT comName, comLocation, comDateFrom, comDateTo, comUTCOffset, comDiscipline, "
        "comFAIClass, comFormulaID, comComment FROM tblCompetition",
        "SELECT forPk, forParameter FROM tblFormulaCompetition",
        "SELECT ifnull(t.tasName, '-'), f.fpaName, f.fpaValue FROM tblFormulaParameter f LEFT "
        "JOIN tblTask t USING (tasPk) ORDER BY 1, 2",
        "SELECT t.tasName, f.fotParameter FROM tblFormulaTask f JOIN tblTask t USING (tasPk) "
        "ORDER BY 1",
        "SELECT (SELECT group_concat(attName, ',') FROM tblAttribute)",
        "SELECT p.pilNumber, p.pilFirstName, p.pilLastName, p.pilSex, p.pilSponsor, "
        "p.pilIDGlobal, p.pilBirthdate, p.pilFAILicence, n.natCode3, o.oriRegion, g.gliName, "
        "m.manName, g.gliFAIClass, a1.avaValue, a2.avaValue FROM tblPilot p LEFT JOIN tblOrigin o "
        "USING (oriPk) LEFT JOIN tblNation n USING (natPk) LEFT JOIN tblGlider g USING (gliPk) "
        "LEFT JOIN tblManufacturer m USING (manPk) LEFT JOIN tblAttributeValue a1 ON a1.avaPk = "
        "p.avaPk1 LEFT JOIN tblAttributeValue a2 ON a2.avaPk = p.avaPk2 ORDER BY p.pilNumber",
        "SELECT tasName, tasDate, tasTaskType, tasStartType, tasDistance, tasSSDistance, "
        "tasSSOpen, tasSSClose, tasESClose, tasStartGates, tasStartDirection, tasTakeoffOpen, "
        "tasTakeoffClose, tasDeadline, tasGoalType, tasGoalLineLength, tasStopTime, "
        "tasScoreBack, tasCancelled FROM tblTask ORDER BY tasPk",
        "SELECT t.tasName, tt.ttpNr, tt.ttpNrText, tt.ttpRadius, tt.ttpRole, tt.ttpDistanceDiff, "
        "tt.ttpDistanceTotal, p.trnID, p.trnLatitude, p.trnLongitude, p.trnAltitude FROM "
        "tblTaskTurnpoint tt JOIN tblTask t USING (tasPk) JOIN tblTurnpoint p USING (trnPk) "
        "ORDER BY t.tasPk, tt.ttpNr",
        "SELECT t.tasName, p.pilNumber, r.resStatus, r.resDistance, r.resDistanceReal, "
        "r.resSSTime, r.resESTime, r.resTime, r.resReachedES, r.resLeadingCoeff, "
        "r.resPenaltyType, r.resPenaltyValue, r.resPenaltyValueAbsolute, r.resPenaltyPoints, "
        "r.resComment FROM tblResult r JOIN tblTask t USING (tasPk) JOIN tblPilot p USING (pilPk) "
        "ORDER BY t.tasPk, p.pilNumber"};
    std::string all;
    sqlite3* db = nullptr;
    // EXPECT rather than ASSERT, so a file that cannot be opened still produces a result and the
    // caller's comparison reports the difference.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* q : queries) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, q, -1, &statement, nullptr), SQLITE_OK) << q;
        // A failed prepare leaves statement null, so the loop is skipped and the failure is
        // already reported above; sqlite3_finalize accepts the null pointer as a no-op.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // A NULL column is written as the word NULL, so a missing value reads differently
                // from an empty one.
                all += text ? reinterpret_cast<const char*>(text) : "NULL";
                all += '|';
            }
            all += '\n';
        }
        sqlite3_finalize(statement);
        // Closing each query's block keeps a row that is missing in one table from lining up with
        // the next table's rows.
        all += "--\n";
    }
    sqlite3_close(db);
    return all;
}

TEST_F(FsdbStore, ExportThenImportGivesTheSameCompetition) {
    const std::string fsdb = home_.File("every.fsdb");
    // Written into the temporary home, so nothing outside the test's directory is touched.
    testing_support::WriteFile(fsdb, kEveryFeature);
    TFsdbImport done = ImportFsdbFile(fsdb, file_);
    // Only Ana and Ben carry an FsResultPenalty, so two penalties; Cy has a DNF entry but no
    // penalty.
    EXPECT_EQ(done.penalties, 2);
    // FirstName, LastName, Manufacturer and Model go into the pilot and glider fields, as the
    // query on pilot 11 shows, so only Club and Team remain as named attributes.
    EXPECT_EQ(done.attributes, (std::vector<std::string>{"Club", "Team"}));
    // What came in.
    EXPECT_EQ(Q("SELECT group_concat(tasName || ':' || resStatus, ' ') FROM (SELECT * FROM "
                "tblResult JOIN tblTask USING (tasPk) JOIN tblPilot USING (pilPk) WHERE pilNumber "
                "IN (13, 14) ORDER BY tasPk, pilNumber)"),
              "Stopped race:DNF Stopped race:ABS Elapsed:ABS Elapsed:ABS Cancelled:ABS "
              "Cancelled:ABS");
    // Ana has only a track log name, so she is not yet processed; Ben's zero distance without goal
    // counts as landed out.
    EXPECT_EQ(Q("SELECT group_concat(pilNumber || ':' || resStatus, ' ') FROM (SELECT * FROM "
                "tblResult JOIN tblPilot USING (pilPk) WHERE tasPk = 2 ORDER BY pilNumber)"),
              "11:NYP 12:LO 13:ABS 14:ABS");
    EXPECT_EQ(Q("SELECT pilFirstName || '/' || gliName || '/' || manName FROM tblPilot JOIN "
                "tblGlider USING (gliPk) JOIN tblManufacturer USING (manPk) WHERE pilNumber = 11"),
              "Ana Maria/Zeno 2/Ozone");
    // The stop time is kept as a day number like the others: 15.5 hours after the day starts is
    // the file's 15:30 local stop.
    EXPECT_EQ(Q("SELECT tasStartType || ' ' || round((tasStopTime - tasDate) * 24, 3) || ' ' || "
                "tasStartGates FROM tblTask WHERE tasPk = 1"),
              "RACE 15.5 12:00:00 12:15:00 12:30:00");
    // Task 2 has no FsStartGate, so its start type is ELAPSED even though task 1 of the same file
    // is a race.
    EXPECT_EQ(Q("SELECT tasStartType FROM tblTask WHERE tasPk = 2"), "ELAPSED");
    // Ana started at 12:16:10: the 12:15 gate counts in a race.
    EXPECT_EQ(Q("SELECT round((resSSTime - 45839) * 24 * 60, 3) || ' ' || resPenaltyType || ' ' || "
                "resPenaltyValue || ' ' || resPenaltyPoints FROM tblResult JOIN tblPilot USING "
                "(pilPk) WHERE tasPk = 1 AND pilNumber = 11"),
              "735.0 2 10.0 20.0");

    const std::string out = home_.File("out.fsdb");
    // Four pilots and three tasks match the source file, Dee and the cancelled task included.
    TFsdbExport exported = ExportFsdbFile(file_, out);
    EXPECT_EQ(exported.pilots, 4);
    EXPECT_EQ(exported.tasks, 3);
    const std::string again = home_.File("again.mdb");
    // Imports into a fresh file, so the comparison below sees only what went through the export
    // and not leftovers from the first import.
    ImportFsdbFile(out, again);
    EXPECT_EQ(Contents(again), Contents(file_));
    // Measured here at first; the exported file's lengths are kept as they
    // are (the same numbers).
    EXPECT_EQ(Sql(file_, "SELECT count(*) FROM tblTask WHERE tasDistanceSource IS NULL"), "3");
    EXPECT_EQ(Sql(again, "SELECT count(*) FROM tblTask WHERE tasDistanceSource = 'FSDB'"), "3");
}

// The target already holds other text, so the test can tell whether a failed import wrote anything
// to it.
TEST_F(FsdbStore, ARefusedFileLeavesTheTargetAsItWas) {
    testing_support::WriteFile(file_, "earlier contents");
    const std::string fsdb = home_.File("bad.fsdb");
    std::string bad = kEveryFeature;
    // The count of 11 is the exact length of lat="46.25", the first turnpoint after takeoff in
    // task 1; if kEveryFeature stops containing that text, find returns npos and replace throws
    // std::out_of_range instead of building the bad file.
    bad.replace(bad.find("lat=\"46.25\""), 11, "lat=\"-91\"");
    testing_support::WriteFile(fsdb, bad);
    // A latitude of -91 is out of range, and the whole import is refused with FsdbError rather
    // than storing the rest.
    EXPECT_THROW(ImportFsdbFile(fsdb, file_), interchange::FsdbError);
    EXPECT_EQ(testing_support::ReadFile(file_), "earlier contents");
    // With no earlier file, a refused import must not leave a new one behind either.
    EXPECT_THROW(ImportFsdbFile(fsdb, home_.File("new.mdb")), interchange::FsdbError);
    EXPECT_FALSE(std::filesystem::exists(home_.File("new.mdb")));
    // Lists the home directory to catch any temporary file left next to the target; Data comes
    // from SetUp and a log file is allowed, everything else fails with its name.
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path())) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Data" || name == "c.mdb" || name == "bad.fsdb" ||
                    name == "ventalo.log")
            << name << " was left beside the target";
    }
}

}  // namespace
