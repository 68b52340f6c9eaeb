// Record sets on both engines: the Access-dialect SQL the module sends,
// reading by name, NULLs, editing, appending and what may not be edited.
#include "db/recordset.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"
#include "db/backend.h"
#include "db_support.h"
#include "support/support.h"

namespace {

using db_testing::Sql;

// Two nations, three pilots (one without origin and glider), two tasks and
// four results, one of them for the pilot without origin.
const char* kSmallCompetition =
    "BEGIN;"
    "INSERT INTO tblNation VALUES (1, 'CH', 'SUI', 'Switzerland'), (2, 'IT', 'ITA', 'Italy');"
    "INSERT INTO tblOrigin VALUES (1, 1, 'Valais', 'VS'), (2, 2, 'Veneto', 'VEN');"
    "INSERT INTO tblManufacturer VALUES (1, 'Ozone');"
    "INSERT INTO tblGlider VALUES (1, 1, 'Enzo 2', 3);"
    "INSERT INTO tblGeoDate VALUES (1, 'WGS 84');"
    "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilSex, oriPk, gliPk) VALUES"
    " (1, 'Jürg', 'Müller', 1, 1, 1), (2, 'Chiara', 'D''Angelo', 0, 2, 1),"
    " (3, 'Nobody', 'Known', 1, NULL, NULL);"
    "INSERT INTO tblTask (tasPk, tasName, tasSSOpen) VALUES (1, 'Task 1', 37814.5),"
    " (2, 'Task 2', 37815.5);"
    "INSERT INTO tblResult (resPk, pilPk, tasPk, geoPk, resStatus, resDistanceReal, resPlace,"
    " resTime, resLeadingCoeff) VALUES"
    " (1, 1, 1, 1, 'GOAL', 82.4, 1, 0.1, 1.25), (2, 2, 1, NULL, 'LO', 40.5, 2, 0, NULL),"
    " (3, 3, 1, NULL, 'DNF', 0, 3, 0, NULL), (4, 1, 2, 1, 'LO', 12.5, 1, 0, 2.5);"
    "INSERT INTO tblTurnpoint (trnPk, trnID, trnName) VALUES (1, 'A01', 'Monte Grappa'),"
    " (2, 'G01', 'Semonzo');"
    "INSERT INTO tblTaskTurnpoint (ttpPk, tasPk, trnPk, ttpNr, ttpNrText, ttpTimeGateType,"
    " ttpDistanceDiff, ttpDistanceTotal) VALUES (1, 1, 1, 1, 'TO', '', 0, 0),"
    " (2, 1, 2, 2, 'GOAL', '', 82.4, 82.4), (3, 2, 1, 1, 'TO', '', 0, 0);"
    "COMMIT;";

// The results query of the scoring load, exactly as the module sends it.
const char* kResultsQuery =
    "SELECT tblResult.resPk, tblPilot.pilPk, tblTask.tasPk, tblOrigin.oriPk, tblOrigin.natPk, "
    "tblPilot.pilFirstName, tblPilot.pilLastName, tblPilot.pilNumber, tblPilot.pilSex, "
    "tblPilot.avaPk1, tblPilot.avaPk2, tblPilot.avaPk3, tblPilot.avaPk4, tblGlider.gliFAIClass, "
    "tblResult.resStatus, tblResult.resTurnpointsReached, tblResult.resPositionType, "
    "tblResult.resPositionLatitudeDecimal, tblResult.resPositionLatitudeDirection, "
    "tblResult.resPositionLatitudeDegree, tblResult.resPositionLatitudeMinute, "
    "tblResult.resPositionLatitudeSecond, tblResult.resPositionLongitudeDecimal, "
    "tblResult.resPositionLongitudeDirection, tblResult.resPositionLongitudeDegree, "
    "tblResult.resPositionLongitudeMinute, tblResult.resPositionLongitudeSecond, "
    "tblResult.resPositionEastings, tblResult.resPositionNorthings, "
    "tblResult.resPositionCirceled, tblResult.resPositionAbsolute, "
    "tblResult.resPositionMapZone, tblResult.resSSTime, tblResult.resESTime, "
    "tblResult.resEstimated, tblResult.resPenaltyValue, tblResult.resPenaltyType, "
    "tblResult.resPenaltyValueAbsolute, tblResult.resComment, tblResult.resDirectScore, "
    "tblResult.resTime, tblResult.resSpeed,tblResult.resDistance, tblResult.resDistanceReal, "
    "tblResult.resReachedES, tblResult.resArrivalScore, tblResult.resDepartureScore, "
    "tblResult.resSpeedScore, tblResult.resDistanceScore, tblResult.resScore, "
    "tblResult.resCommentCompute, tblResult.resPlaceES, tblResult.resPlace, tblGeoDate.gedName, "
    "tblResult.resDirectPlace, tblResult.resLeadingCoeff, tblResult.resLeadingScore FROM "
    "tblTask RIGHT JOIN ((tblOrigin RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk "
    "= tblPilot.gliPk) ON tblOrigin.oriPk = tblPilot.oriPk) RIGHT JOIN (tblGeoDate RIGHT JOIN "
    "tblResult ON tblGeoDate.gedPk = tblResult.geoPk) ON tblPilot.pilPk = tblResult.pilPk) ON "
    "tblTask.tasPk = tblResult.tasPk";

// The filtered rescoring's query, with a filter and its ORDER BY.
const char* kFilteredQuery =
    "SELECT tblResult.tasPk, tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal, "
    "tblResult.resStatus, tblPilot.pilFirstName, tblPilot.pilPk, tblPilot.pilLastName, "
    "tblOrigin.oriPk, tblOrigin.natPk, tblNation.natCode3 AS natNation, "
    "tblGlider.gliName AS gliGlider, tblManufacturer.manName AS manManufacturer, "
    "tblResult.resLeadingCoeff FROM ((tblNation RIGHT JOIN tblOrigin ON tblNation.natPk = "
    "tblOrigin.natPk) RIGHT JOIN (tblManufacturer RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON "
    "tblGlider.gliPk = tblPilot.gliPk) ON tblManufacturer.manPk = tblGlider.manPk) ON "
    "tblOrigin.oriPk = tblPilot.oriPk) RIGHT JOIN tblResult ON tblPilot.pilPk = tblResult.pilPk"
    " WHERE ((pilSex)=1) AND ((tblResult.tasPk)=1) Or ((tblResult.tasPk)=2)"
    " ORDER BY tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal DESC ,"
    " tblResult.resStatus DESC;";

// Runs each test on SQLite (parameter 0) and ODBC (1) against the same seeded file.
class RecordSetOn : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        path_ = db_testing::CopyTemplate(dir_, "competition.mdb");
        Sql(path_, kSmallCompetition);
        db_ = GetParam() == 0 ? OpenSqliteBackend(path_.c_str()) : OpenOdbcBackend(path_.c_str());
    }
    // The connection goes first, so ExpectIntact checks the file while no connection of this test
    // is still open.
    void TearDown() override {
        db_.reset();
        db_testing::ExpectIntact(path_);
    }
    void Open(TRecordSet& rs, const char* sql) { rs.Open(*db_, sql); }

    testing_support::TempDir dir_;
    std::string path_;
    std::unique_ptr<TConnectionBackend> db_;
};

TEST_P(RecordSetOn, StandardResultsQueryListsEveryResultOfTheTask) {
    TRecordSet rs;
    // The filter follows the whole RIGHT JOIN chain; task 1 holds three results.
    Open(rs, (std::string(kResultsQuery) + " where tblResult.tasPk=1").c_str());
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_TRUE(rs.HasField("resLeadingScore"));
    int seen = 0;
    for (rs.First(); !rs.Eof(); rs.Next()) {
        EXPECT_EQ(rs.AsInteger("tasPk"), 1);
        if (rs.AsInteger("pilPk") == 3) {
            // No origin and no glider: still listed, with empty columns.
            EXPECT_TRUE(rs.IsNull("natPk"));
            EXPECT_EQ(rs.AsInteger("natPk"), 0);
            EXPECT_EQ(rs.AsInteger("gliFAIClass"), 0);
            EXPECT_STREQ(rs.AsString("gedName").Text(), "");
            EXPECT_STREQ(rs.AsString("resStatus").Text(), "DNF");
        }
        if (rs.AsInteger("pilPk") == 1) {
            // Non-ASCII text comes back byte for byte.
            EXPECT_STREQ(rs.AsString("pilFirstName").Text(), "Jürg");
            EXPECT_STREQ(rs.AsString("gedName").Text(), "WGS 84");
            EXPECT_DOUBLE_EQ(rs.AsFloat("resLeadingCoeff"), 1.25);
            EXPECT_DOUBLE_EQ(rs.AsFloat("resDistanceReal"), 82.4);
        }
        ++seen;
    }
    EXPECT_EQ(seen, 3);
}

TEST_P(RecordSetOn, FilteredQueryWithOrAndOrderByAndAliases) {
    TRecordSet rs;
    Open(rs, kFilteredQuery);
    // Men in task 1, or anybody in task 2; ordered by place, then time.
    ASSERT_EQ(rs.RecordCount(), 3);
    std::string order;
    for (rs.First(); !rs.Eof(); rs.Next()) {
        // Aliased columns are read by their alias; pilot 3's nation and maker read empty.
        order += std::to_string(rs.AsInteger("tasPk")) + ":" + rs.AsString("pilLastName").Text() +
                 ":" + rs.AsString("natNation").Text() + ":" +
                 rs.AsString("manManufacturer").Text() + " ";
    }
    EXPECT_EQ(order, "2:Müller:SUI:Ozone 1:Müller:SUI:Ozone 1:Known:: ");
}

TEST_P(RecordSetOn, SelectStarWithDoubleQuotedLiteralAndTrailingSemicolon) {
    TRecordSet rs;
    // Double-quoted words are compared as text, and the trailing semicolon is accepted. Results 1,
    // 2 and 4 are GOAL or LO; result 3 is DNF.
    Open(rs,
         "SELECT * FROM tblResult WHERE resStatus = \"GOAL\" Or resStatus = \"LO\" "
         "ORDER BY resDistanceReal DESC;");
    ASSERT_EQ(rs.RecordCount(), 3);
    // Right after Open the set stands on its first row, with no call to First.
    EXPECT_EQ(rs.AsInteger("resPk"), 1);
    rs.Next();
    EXPECT_EQ(rs.AsInteger("resPk"), 2);
    rs.Next();
    EXPECT_EQ(rs.AsInteger("resPk"), 4);
    rs.Next();
    EXPECT_TRUE(rs.Eof());
}

TEST_P(RecordSetOn, TurnpointInnerJoinInParentheses) {
    TRecordSet rs;
    Open(
        rs,
        "SELECT tblTaskTurnpoint.ttpPk, tblTaskTurnpoint.tasPk, tblTurnpoint.trnPk, "
        "tblTaskTurnpoint.ttpNr, tblTaskTurnpoint.ttpNrText, tblTurnpoint.trnID, "
        "tblTurnpoint.trnName, tblTaskTurnpoint.ttpTimeGateType, tblTaskTurnpoint.ttpDistanceDiff, "
        "tblTaskTurnpoint.ttpDistanceTotal, tblTask.tasName FROM tblTask INNER JOIN (tblTurnpoint "
        "INNER JOIN tblTaskTurnpoint ON tblTurnpoint.trnPk = tblTaskTurnpoint.trnPk) ON "
        "tblTask.tasPk = tblTaskTurnpoint.tasPk ORDER BY tblTaskTurnpoint.ttpNr;");
    // Task turnpoints 1 and 3 both have ttpNr 1 and turnpoint 1, so whichever comes first, the
    // name is the same.
    ASSERT_EQ(rs.RecordCount(), 3);
    rs.First();
    EXPECT_EQ(rs.AsInteger("ttpNr"), 1);
    EXPECT_STREQ(rs.AsString("trnName").Text(), "Monte Grappa");
}

TEST_P(RecordSetOn, StoredQueriesGiveEveryPilotEveryTask) {
    TRecordSet rs;
    Open(rs, "SELECT * FROM rptPilotCompetitionResultPerTask ORDER BY pilPk ASC;");
    // The stored query gives a row for each pilot in each task, 3 × 2 = 6, though only four
    // results exist.
    ASSERT_EQ(rs.RecordCount(), 6);
    double sum_pilot_1 = 0;
    int rows_pilot_2 = 0;
    for (rs.First(); !rs.Eof(); rs.Next()) {
        if (rs.AsInteger("pilPk") == 1) sum_pilot_1 += rs.AsFloat("resScore");
        // Pilot 2 has no task 2 result, yet that row is there, with a score that reads 0.
        if (rs.AsInteger("pilPk") == 2) {
            ++rows_pilot_2;
            if (rs.AsInteger("tasPk") == 2) {
                EXPECT_EQ(rs.AsInteger("resScore"), 0);
            }
        }
    }
    // The seed stores no score, so pilot 1's scores add up to 0.
    EXPECT_EQ(sum_pilot_1, 0);
    EXPECT_EQ(rows_pilot_2, 2);
    TRecordSet nation;
    Open(nation,
         "SELECT * FROM rptPilotCompetitionResult WHERE natPk=1 ORDER BY "
         "pilCompetitionScore DESC;");
    // Nation 1 has one pilot.
    ASSERT_EQ(nation.RecordCount(), 1);
    EXPECT_EQ(nation.AsInteger("pilPk"), 1);
    EXPECT_EQ(nation.AsInteger("pilCompetitionScore"), 0);
}

TEST_P(RecordSetOn, NamesAreCaseInsensitiveAndTheFirstColumnWins) {
    TRecordSet rs;
    // Name and NAME differ only in case.
    Open(rs, "SELECT pilFirstName AS Name, pilLastName AS NAME, pilPk FROM tblPilot WHERE pilPk=2");
    // Lookups ignore case and the first matching column wins, while FieldName keeps the spelling
    // given. A column that was not selected throws.
    EXPECT_STREQ(rs.AsString("name").Text(), "Chiara");
    EXPECT_EQ(rs.AsInteger("PILPK"), 2);
    EXPECT_EQ(rs.FieldCount(), 3);
    EXPECT_STREQ(rs.FieldName(1).Text(), "NAME");
    EXPECT_THROW(rs.AsString("pilSex"), Exception);
}

TEST_P(RecordSetOn, ExpressionColumnsKeepTheirNamesAsWritten) {
    // Twice each: the second run may use a statement kept from the first.
    for (const char* sql :
         {"select comPk=1 from tblCompetition", "select comPk=1 from tblCompetition",
          "select comPk=2, comPk from tblCompetition where comPk=1",
          "select comPk=2, comPk from tblCompetition where comPk=3"}) {
        TRecordSet rs;
        Open(rs, sql);
        // Index 13 is the digit after the first '=' in each text, and it picks the expected name.
        // The last two texts differ only in their WHERE number, so they may share a kept
        // statement, yet the result column must still carry its literal text.
        EXPECT_EQ(std::string(rs.FieldName(0).Text()), sql[13] == '1' ? "comPk=1" : "comPk=2")
            << sql;
    }
}

TEST_P(RecordSetOn, NullReadsAsEmptyZeroAndFalse) {
    TRecordSet rs;
    // Result 2 has a NULL coefficient, geodate, comment, speed and start time.
    Open(rs, "SELECT * FROM tblResult WHERE resPk=2");
    EXPECT_TRUE(rs.IsNull("resLeadingCoeff"));
    // Each typed reader gives its own zero for NULL: 0, empty text or false.
    EXPECT_EQ(rs.AsFloat("resLeadingCoeff"), 0);
    EXPECT_EQ(rs.AsInteger("geoPk"), 0);
    EXPECT_STREQ(rs.AsString("resComment").Text(), "");
    EXPECT_FALSE(rs.AsBoolean("resSpeed"));
    EXPECT_EQ(rs.AsDateTime("resSSTime"), 0);
}

TEST_P(RecordSetOn, ReadingPastTheEndThrows) {
    TRecordSet rs;
    // There is no pilot 99: the set is at its end at once, and reading or editing there throws.
    Open(rs, "SELECT * FROM tblPilot WHERE pilPk=99");
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_THROW(rs.AsInteger("pilPk"), Exception);
    EXPECT_THROW(rs.Edit(), Exception);
}

TEST_P(RecordSetOn, InvalidSqlThrowsTheEngineMessage) {
    TRecordSet rs;
    try {
        Open(rs, "SELECT * FROM tblNoSuchTable");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The engine's message names the missing table.
        EXPECT_NE(std::string(e.Message().Text()).find("tblNoSuchTable"), std::string::npos)
            << e.Message().Text();
    }
    // A failed Open leaves the set closed.
    EXPECT_FALSE(rs.IsOpen());
}

TEST_P(RecordSetOn, EditAndPostWritesOnlyThatRow) {
    TRecordSet rs;
    Open(rs, "select * from tblResult where resPk=2 and pilPk=2 and tasPk=1");
    rs.Edit();
    rs.SetString("resPositionType", "CIR");
    rs.SetFloat("resScore", 512.25);
    rs.SetInteger("resPlace", 7);
    rs.SetBoolean("resReachedES", true);
    rs.SetDateTime("resSSTime", 37814.55);
    rs.SetNull("resStatus");
    // Quotes and the semicolon must reach the column as plain text, as the expected string read
    // back below shows.
    rs.SetString("resComment", "Pilot's \"comment\"; DROP TABLE tblResult");
    rs.Post();
    // After Post the set reads the new value.
    EXPECT_DOUBLE_EQ(rs.AsFloat("resScore"), 512.25);
    EXPECT_EQ(Sql(path_,
                  "SELECT resScore || ',' || resPlace || ',' || resReachedES || ',' || "
                  "resPositionType || ',' || resSSTime || ',' || (resStatus IS NULL) || ',' "
                  "|| resComment FROM tblResult WHERE resPk=2"),
              "512.25,7,1,CIR,37814.55,1,Pilot's \"comment\"; DROP TABLE tblResult");
    // The seed stores no score, so exactly one row has one now: only result 2 was written.
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblResult WHERE resScore IS NOT NULL"), "1");
}

// A write-back sets every column of a row, most to the values it read; only
// the columns that move are written, so what another program changed in the
// others meanwhile stays.
TEST_P(RecordSetOn, SettingAFieldToTheValueItHeldWritesNothingForIt) {
    TRecordSet rs;
    Open(rs, "select * from tblResult where resPk=1 and pilPk=1 and tasPk=1");
    // Another connection moves resPlace to 5 after the set has read 1.
    Sql(path_, "UPDATE tblResult SET resPlace = 5 WHERE resPk = 1");
    rs.Edit();
    // Setting the 1 the set read changes nothing from its view, so that column is not written and
    // the file keeps 5, while the two columns that changed are written.
    rs.SetInteger("resPlace", rs.AsInteger("resPlace"));
    rs.SetString("resStatus", "GOAL");
    rs.SetFloat("resDistanceReal", 90.5);
    rs.Post();
    EXPECT_EQ(Sql(path_,
                  "SELECT resPlace || ',' || resStatus || ',' || resDistanceReal FROM "
                  "tblResult WHERE resPk=1"),
              "5,GOAL,90.5");
    // An edit that changes nothing writes nothing.
    rs.Edit();
    // The value is already 90.5, so this Post has nothing to write.
    rs.SetFloat("resDistanceReal", 90.5);
    rs.Post();
    EXPECT_EQ(Sql(path_, "SELECT resPlace FROM tblResult WHERE resPk=1"), "5");
}

TEST_P(RecordSetOn, MovingOnPostsThePendingEdit) {
    TRecordSet rs;
    Open(rs, "SELECT * FROM tblPilot ORDER BY pilPk ASC;");
    for (rs.First(); !rs.Eof(); rs.Next()) {
        rs.Edit();
        // There is no Post: Next posts each edit, and the last one goes in when Next reaches the
        // end.
        rs.SetInteger("pilCompetitionScore", 100 * rs.AsInteger("pilPk"));
    }
    EXPECT_EQ(Sql(path_, "SELECT pilCompetitionScore FROM tblPilot ORDER BY pilPk"), "100|200|300");
}

TEST_P(RecordSetOn, AppendThenPostReadsTheAssignedKey) {
    TRecordSet rs;
    Open(rs, "SELECT * FROM tblAttribute ORDER BY attPk");
    // Append stands on a new row, so the set is not at its end.
    rs.Append();
    EXPECT_FALSE(rs.Eof());
    rs.SetString("attName", "Club");
    rs.Post();
    // Post reads back the key the engine assigned.
    int first = rs.AsInteger("attPk");
    EXPECT_GT(first, 0);
    rs.Append();
    rs.SetString("attName", "Żak's Team");
    rs.Post();
    // The next key follows, and both appended rows count in the set.
    EXPECT_EQ(rs.AsInteger("attPk"), first + 1);
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(Sql(path_, "SELECT attPk || '=' || attName FROM tblAttribute ORDER BY attPk"),
              std::to_string(first) + "=Club|" + std::to_string(first + 1) + "=Żak's Team");
}

TEST_P(RecordSetOn, AppendKeepsAKeyGivenByTheCaller) {
    TRecordSet rs;
    Open(rs, "select * from tblFormulaCompetition where forPk=5");
    rs.Append();
    // A key given by the caller is kept.
    rs.SetInteger("forPk", 5);
    rs.SetString("forParameter", "0;0;2000");
    rs.Post();
    EXPECT_EQ(rs.AsInteger("forPk"), 5);
    EXPECT_EQ(Sql(path_, "SELECT forParameter FROM tblFormulaCompetition WHERE forPk=5"),
              "0;0;2000");
}

TEST_P(RecordSetOn, BoundTextsAreComparedAsValuesAndTheRowStaysEditable) {
    Sql(path_, "INSERT INTO tblAttribute (attPk, attName) VALUES (3, 'Club'), (4, 'O''Neil')");
    const struct {
        const char* name;
        const char* found;
    } cases[] = {{"Club", "3"}, {"O'Neil", "4"}, {"x' OR '1'='1", ""}, {"club", ""}};
    for (const auto& c : cases) {
        TRecordSet rs;
        rs.Open(*db_, "select * from tblAttribute where attName=?", {TDbValue::Text(c.name)});
        std::string keys;
        for (; !rs.Eof(); rs.Next()) keys += rs.AsString("attPk").Text();
        EXPECT_EQ(keys, c.found) << c.name;
    }
    TRecordSet rs;
    // A set opened with a parameter and no rows still accepts Append; the new key 5 follows keys 3
    // and 4.
    rs.Open(*db_, "select * from tblAttribute where attName=?", {TDbValue::Text("Team")});
    ASSERT_TRUE(rs.Eof());
    rs.Append();
    rs.SetString("attName", "Team");
    rs.Post();
    EXPECT_EQ(rs.AsInteger("attPk"), 5);
    EXPECT_EQ(Sql(path_, "SELECT attName FROM tblAttribute WHERE attPk = 5"), "Team");
}

struct TReadOnlyCase {
    const char* name;
    const char* sql;
};

void PrintTo(const TReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class RecordSetRefusesEdits : public ::testing::TestWithParam<std::tuple<int, TReadOnlyCase>> {};

TEST_P(RecordSetRefusesEdits, WhenColumnsDoNotComeFromOneKeyedTable) {
    // Each case builds its own file and connection, since this suite has no SetUp.
    testing_support::TempDir dir;
    std::string path = db_testing::CopyTemplate(dir, "competition.mdb");
    Sql(path, kSmallCompetition);
    auto db = std::get<0>(GetParam()) == 0 ? OpenSqliteBackend(path.c_str())
                                           : OpenOdbcBackend(path.c_str());
    TRecordSet rs;
    rs.Open(*db, std::get<1>(GetParam()).sql);
    ASSERT_FALSE(rs.Eof());
    // Editing, setting and appending all throw.
    EXPECT_THROW(rs.Edit(), Exception);
    EXPECT_THROW(rs.SetInteger("tasPk", 9), Exception);
    EXPECT_THROW(rs.Append(), Exception);
    db.reset();
    // After the refused edits, every result still has its tasPk.
    EXPECT_EQ(Sql(path, "SELECT group_concat(tasPk) FROM tblResult"), "1,1,1,2");
}

// A join, an expression column, a table without its key selected, and a stored query.
const TReadOnlyCase kReadOnlyCases[] = {
    {"Join",
     "SELECT tblResult.resPk, tblResult.tasPk, tblPilot.pilPk FROM tblResult INNER JOIN "
     "tblPilot ON tblPilot.pilPk = tblResult.pilPk"},
    {"Expression", "SELECT resPk, tasPk, resScore + 1 AS plus FROM tblResult"},
    {"KeyNotSelected", "SELECT tasPk, resStatus FROM tblResult"},
    {"View", "SELECT * FROM rptPilotCompetitionResultPerTask"},
};

// Every case on both engines, named like JoinMethod0.
INSTANTIATE_TEST_SUITE_P(Both, RecordSetRefusesEdits,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::ValuesIn(kReadOnlyCases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "Method" +
                                    std::to_string(std::get<0>(info.param));
                         });

TEST_P(RecordSetOn, WritingAfterTheConnectionClosedThrows) {
    TRecordSet rs;
    Open(rs, "SELECT * FROM tblPilot");
    db_.reset();
    // Rows already read stay readable once the connection is released, but writing needs the
    // connection and throws.
    EXPECT_STREQ(rs.AsString("pilLastName").Text(), "Müller");
    EXPECT_THROW(rs.SetInteger("pilNumber", 1), Exception);
}

TEST_P(RecordSetOn, RollbackUndoesAndNestedCommitKeeps) {
    db_->BeginTransaction();
    db_->Execute("UPDATE tblPilot SET pilNumber = ? WHERE pilPk = ?",
                 {TDbValue::Integer(11), TDbValue::Integer(1)});
    db_->BeginTransaction();
    db_->Execute("UPDATE tblPilot SET pilNumber = ? WHERE pilPk = ?",
                 {TDbValue::Integer(22), TDbValue::Integer(2)});
    // The inner Rollback undoes only pilot 2's number; the outer Commit keeps pilot 1's 11 and
    // brings the depth back to 0.
    db_->Rollback();
    db_->Commit();
    EXPECT_EQ(db_->TransactionDepth(), 0);
    EXPECT_EQ(Sql(path_, "SELECT ifnull(pilNumber, 'NULL') FROM tblPilot ORDER BY pilPk"),
              "11|NULL|NULL");
    db_->BeginTransaction();
    db_->Execute("DELETE FROM tblPilot", {});
    // A Rollback at depth 1 undoes the delete, so all three pilots are back.
    db_->Rollback();
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblPilot"), "3");
}

TEST_P(RecordSetOn, TextsReadLikeTheOldEngineWhateverTheLocale) {
    // Switches to a locale with a decimal comma; the reads must still use a point.
    testing_support::CommaLocale comma;
    ASSERT_TRUE(comma.Active());
    Sql(path_, "UPDATE tblResult SET resComment = '33.9' WHERE resPk = 1");
    TRecordSet rs;
    Open(rs, "SELECT * FROM tblResult WHERE resPk = 1");
    EXPECT_STREQ(rs.AsString("resDistanceReal").Text(), "82.4");
    EXPECT_STREQ(rs.AsString("resPk").Text(), "1");
    EXPECT_DOUBLE_EQ(rs.AsFloat("resComment"), 33.9);
    // 33.9 reads as 34 and 82.4 as 82, so AsInteger rounds to the nearest whole number rather than
    // cutting the fraction off.
    EXPECT_EQ(rs.AsInteger("resComment"), 34);
    EXPECT_EQ(rs.AsInteger("resDistanceReal"), 82);
}

INSTANTIATE_TEST_SUITE_P(Both, RecordSetOn, ::testing::Values(0, 1),
                         [](const auto& info) { return "Method" + std::to_string(info.param); });

}  // namespace

namespace {

// shape is the expected text with each parameter written as '?', and values holds the numbers
// taken out, in order.
struct TShapeCase {
    const char* sql;
    const char* shape;  // nullptr: nothing is turned into a parameter
    std::vector<int64_t> values;
};

void PrintTo(const TShapeCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.sql, c.shape, c.values);
}

class QueryShape : public ::testing::TestWithParam<TShapeCase> {};

TEST_P(QueryShape, OnlyWholeNumbersAfterAnEqualsSignBecomeParameters) {
    std::string shape;
    std::vector<int64_t> values;
    bool changed = ParameterizeIntegerComparisons(GetParam().sql, shape, values);
    // changed is true only when some literal became a parameter.
    EXPECT_EQ(changed, GetParam().shape != nullptr);
    if (changed) {
        EXPECT_EQ(shape, GetParam().shape);
        EXPECT_EQ(values, GetParam().values);
    }
}

// A comparison such as = or >= followed by a whole number turns into ?. Strings, double-quoted
// names and comments are skipped, with any '=' inside them. Queries whose only numbers are
// decimal, exponent, negative, hex or too large for int64 stay unchanged. Nothing in the result
// column list is taken, subqueries there included, nor any subquery's own column list; a WHERE
// inside a FROM subquery is taken.
const TShapeCase kShapeCases[] = {
    {"select * from tblResult where resPk=12 and pilPk= 3 and tasPk =1",
     "select * from tblResult where resPk=? and pilPk= ? and tasPk =?",
     {12, 3, 1}},
    {"WHERE ((natPk)=5) AND ((avaPk2)=17) Or ((tblResult.tasPk)=3)",
     "WHERE ((natPk)=?) AND ((avaPk2)=?) Or ((tblResult.tasPk)=?)",
     {5, 17, 3}},
    {"SELECT * FROM t WHERE a >= 4", "SELECT * FROM t WHERE a >= ?", {4}},
    {"SELECT * FROM t WHERE a='x=1' AND \"b=2\"=3",
     "SELECT * FROM t WHERE a='x=1' AND \"b=2\"=?",
     {3}},
    {"SELECT * FROM t WHERE a='it''s =1'", nullptr, {}},
    {"SELECT * FROM t WHERE a=1.5 OR b=2e3 OR c=-4 OR d=0x10", nullptr, {}},
    {"SELECT * FROM t ORDER BY 1 LIMIT 5", nullptr, {}},
    {"SELECT * FROM t -- a=1\n WHERE b=2", "SELECT * FROM t -- a=1\n WHERE b=?", {2}},
    {"SELECT * FROM t WHERE a=99999999999999999999", nullptr, {}},
    // Result columns are named by their text: literals there stay.
    {"select comPk=1 from tblCompetition", nullptr, {}},
    {"select comPk=1, x from tblCompetition where comPk=1",
     "select comPk=1, x from tblCompetition where comPk=?",
     {1}},
    {"SELECT * FROM (SELECT a=1 FROM t WHERE b=2)",
     "SELECT * FROM (SELECT a=1 FROM t WHERE b=?)",
     {2}},
    {"SELECT (SELECT y FROM u WHERE v=3), (select 4=4) FROM t WHERE z=5",
     "SELECT (SELECT y FROM u WHERE v=3), (select 4=4) FROM t WHERE z=?",
     {5}},
    {"select * from t where a in (select b=1 from u) and c=2",
     "select * from t where a in (select b=1 from u) and c=?",
     {2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryShape, ::testing::ValuesIn(kShapeCases));

// The same query with other keys reuses a statement; the answers must be
// those of each query's own keys.
TEST_P(RecordSetOn, RepeatedQueriesWithOtherKeysReadTheirOwnRows) {
    // Keys 1 to 4, then 1 again: after parameterizing, all five texts have the same shape, so a
    // kept statement may serve them, and each must still read its own row.
    for (int key : {1, 2, 3, 4, 1}) {
        TRecordSet rs;
        Open(rs, ("select * from tblResult where resPk=" + std::to_string(key)).c_str());
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.AsInteger("resPk"), key);
    }
    TRecordSet rs;
    // The 'x=1' inside the quotes stays text; only resPk=2 matches.
    Open(rs, "SELECT * FROM tblResult WHERE resStatus='x=1' OR resPk=2");
    EXPECT_EQ(rs.RecordCount(), 1);
}

// A single pass read forward gives the rows and values of a whole read, in
// batches the caller never sees, whatever the result's size.
TEST_P(RecordSetOn, ReadingForwardGivesTheRowsOfAWholeRead) {
    // 3 results, then many more: within one batch and across several.
    for (int extra : {0, 200}) {
        // Inserts add up: the first pass reads the 4 seeded results, the second 200 more, with
        // comments of 0 to 49 letters, the empty text included.
        for (int i = 0; i < extra; ++i) {
            Sql(path_, "INSERT INTO tblResult (pilPk, tasPk, resStatus, resComment) VALUES (" +
                           std::to_string(1 + i % 3) + ", 2, 'LO', '" + std::string(i % 50, 'c') +
                           "')");
        }
        const std::string sql = std::string(kResultsQuery) + " ORDER BY tblResult.resPk";
        TRecordSet whole;
        Open(whole, sql.c_str());
        TRecordSet forward;
        forward.OpenForward(*db_, sql.c_str());
        int rows = 0;
        // Both sets move on together; the forward read must give the same NULLs and texts and end
        // on the same row.
        for (; !forward.Eof(); forward.Next(), whole.Next(), ++rows) {
            ASSERT_FALSE(whole.Eof()) << rows;
            for (const char* field : {"resPk", "pilFirstName", "tasPk", "resComment",
                                      "resDistanceReal", "gedName", "resLeadingCoeff"}) {
                ASSERT_EQ(forward.IsNull(field), whole.IsNull(field)) << rows << field;
                ASSERT_STREQ(forward.AsString(field).Text(), whole.AsString(field).Text())
                    << rows << field;
            }
        }
        EXPECT_TRUE(whole.Eof());
        // 4 seeded results, plus those inserted.
        EXPECT_EQ(rows, 4 + extra);
        // Moving on at the end stays at the end.
        forward.Next();
        EXPECT_TRUE(forward.Eof());
    }
}

TEST_P(RecordSetOn, AForwardReadRefusesWhatNeedsTheWholeResult) {
    // 100 more pilots, so the read goes beyond its first rows.
    for (int i = 0; i < 100; ++i) {
        Sql(path_, "INSERT INTO tblPilot (pilFirstName) VALUES ('P" + std::to_string(i) + "')");
    }
    TRecordSet rs;
    rs.OpenForward(*db_, "SELECT * FROM tblPilot ORDER BY pilPk");
    // Counting, writing and appending need the whole result, so they throw.
    EXPECT_THROW(rs.RecordCount(), Exception);
    EXPECT_THROW(rs.SetInteger("pilNumber", 1), Exception);
    EXPECT_THROW(rs.Append(), Exception);
    // Within the first rows, First goes back; once past them it cannot.
    rs.Next();
    rs.First();
    // Back on the first row, pilot 1.
    EXPECT_STREQ(rs.AsString("pilFirstName").Text(), "Jürg");
    while (!rs.Eof()) rs.Next();
    // Once the read is past its first rows, First throws.
    EXPECT_THROW(rs.First(), Exception);
}

TEST_P(RecordSetOn, AnEmptyForwardReadKnowsItsColumns) {
    TRecordSet rs;
    // 0 = 1 selects nothing, yet the columns are known; a bad table throws in OpenForward itself.
    rs.OpenForward(*db_, "SELECT * FROM tblResult WHERE 0 = 1");
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.HasField("resLeadingCoeff"));
    EXPECT_FALSE(rs.HasField("noSuchColumn"));
    EXPECT_THROW(rs.OpenForward(*db_, "SELECT * FROM noSuchTable"), Exception);
}

// A forward read left half way keeps no lock once closed, and its query
// still reads right afterwards, forward or whole.
TEST_P(RecordSetOn, AForwardReadLeftHalfWayLetsOthersGoOn) {
    // More rows than a few batches hold: the read stops in the middle.
    for (int i = 0; i < 300; ++i) {
        // With the 3 seeded pilots there are 303 rows, 302 of them after pilot 1.
        Sql(path_, "INSERT INTO tblPilot (pilFirstName) VALUES ('P" + std::to_string(i) + "')");
    }
    const char* sql = "SELECT pilPk FROM tblPilot WHERE pilPk > 1 ORDER BY pilPk";
    {
        TRecordSet half;
        half.OpenForward(*db_, sql);
        // 70 moves on from pilot 2 leave the read on pilot 72.
        for (int i = 0; i < 70; ++i) half.Next();
        // The same text read whole meanwhile.
        TRecordSet whole;
        Open(whole, sql);
        // The same text, read whole while the forward read is open, gives all 302 rows.
        EXPECT_EQ(whole.RecordCount(), 302);
        EXPECT_EQ(half.AsInteger("pilPk"), 72);
    }
    // Another program may now write.
    EXPECT_EQ(Sql(path_, "UPDATE tblPilot SET pilNumber = 5 WHERE pilPk = 1; SELECT changes()"),
              "1");
    // The changes() of 1 above shows that another connection could write once the half-read set
    // was closed; a new forward read starts again at pilot 2.
    TRecordSet again;
    again.OpenForward(*db_, sql);
    EXPECT_EQ(again.AsInteger("pilPk"), 2);
}

TEST_P(RecordSetOn, AForwardReadOutlivingItsConnectionStopsWithAMessage) {
    for (int i = 0; i < 100; ++i) {
        // 100 more pilots, 103 in all, more than the rows at hand at first.
        Sql(path_, "INSERT INTO tblPilot (pilFirstName) VALUES ('P" + std::to_string(i) + "')");
    }
    TRecordSet rs;
    rs.OpenForward(*db_, "SELECT * FROM tblPilot ORDER BY pilPk");
    // The connection goes while the read stands on its first row.
    db_.reset();
    // The rows at hand still read; the next batch cannot come.
    EXPECT_STREQ(rs.AsString("pilFirstName").Text(), "Jürg");
    try {
        // 103 moves would pass every row, so some move must fetch more rows and fail with a
        // message that names the connection.
        for (int i = 0; i < 103; ++i) rs.Next();
        FAIL() << "read past the rows at hand";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.Message().Text()).find("connection"), std::string::npos)
            << e.Message().Text();
    }
}

}  // namespace
