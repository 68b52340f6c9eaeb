// A small competition file for the team and group tests.
//
// Nations: 3 FRA France, 7 ESP España, 9 ITA Italy. Attribute 1 "Club" in
// pilot slot 1 with values 11 Alpha, 12 "Beta <&>" and 13 Empty.
//
//   pilot            nation  sex  club  total  place  task 1        task 2
//   1 Ana Alba       ESP     0    11    900    1      100.4 GOAL    60
//   2 Bea Bravo      ESP     0    11    700    3      0 ABS         50
//   3 Carl O'Neil&Co ESP     1    12    400    5      80 LO         40
//   4 Dan Diaz       FRA     1    12    800    2      120 GOAL      0 (task 2 unscored)
//   5 Eve Evans      FRA     0    11    500    4      90 LO         30
//   6 Fay Fox        none    0    12    300    6      50 LO         20
//   7 Gus Gallo      ITA     1    13    0      7      0 DNF         0 DNF
//
// The module is loaded and the file is open on the module's database while
// the fixture lives. Header only: it needs the test programs' build directory.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "api/module.h"
#include "base/dstring.h"
#include "db/database.h"
#include "support/support.h"

class TeamCompetition : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs SQL on the file through a second connection.
    void Exec(const std::string& sql);
    // One number or text from the file, through a second connection.
    double Number(const std::string& sql);
    std::string Text(const std::string& sql);

    testing_support::TempDir dir_;
    std::string path_;
    std::unique_ptr<TModuleScope> module_;
};

// The standings query of the competition report, without WHERE or ORDER BY.

inline const char* const kStandingsQuery =
    "SELECT tblResult.tasPk, tblResult.resPlace, tblResult.resTime,"
    " tblResult.resDistanceReal, tblResult.resStatus, tblResult.resReachedES,"
    " tblResult.resTurnpointsReached, tblResult.resPlaceES, tblPilot.pilFirstName,"
    " tblPilot.pilLastName, tblPilot.pilSex, tblPilot.pilSponsor, tblPilot.pilIDGlobal,"
    " tblPilot.pilPk, tblOrigin.oriPk, tblOrigin.natPk, tblPilot.avaPk1, tblPilot.avaPk2,"
    " tblPilot.avaPk3, tblPilot.avaPk4, tblOrigin.oriRegion, tblOrigin.oriRegionShort,"
    " tblPilot.pilNumber, tblGlider.gliName AS gliGlider, tblManufacturer.manName AS"
    " manManufacturer, tblGlider.gliFAIClass, tblResult.resSpeed, tblResult.resDistance,"
    " tblResult.resSSTime, tblResult.resESTime, tblResult.resEstimated, "
    "tblResult.resArrivalScore,"
    " tblResult.resDepartureScore, tblResult.resSpeedScore, tblResult.resDistanceScore,"
    " tblResult.resScore, tblResult.resPenaltyValueAbsolute, tblResult.resComment,"
    " tblResult.resCommentCompute, tblPilot.pilCompetitionScore"
    " FROM (tblOrigin RIGHT JOIN (tblManufacturer RIGHT JOIN (tblGlider RIGHT JOIN"
    " tblPilot ON tblGlider.gliPk = tblPilot.gliPk) ON tblManufacturer.manPk = tblGlider.manPk)"
    " ON tblOrigin.oriPk = tblPilot.oriPk) RIGHT JOIN tblResult ON tblPilot.pilPk = "
    "tblResult.pilPk";

namespace team_competition_detail {

inline const char* const kCompetition = R"SQL(
INSERT INTO tblNation VALUES (3, 'FR', 'FRA', 'France'), (7, 'ES', 'ESP', 'España'),
                             (9, 'IT', 'ITA', 'Italy');
INSERT INTO tblOrigin VALUES (1, 3, 'Alps', 'AL'), (2, 7, 'Pyrenees', 'PY'), (3, 9, 'Dolomites', 'DO');
INSERT INTO tblManufacturer VALUES (1, 'Ozone');
INSERT INTO tblGlider VALUES (1, 1, 'Enzo', 3);
INSERT INTO tblAttribute VALUES (1, 'Club');
INSERT INTO tblAttributeValue VALUES (11, 1, 'Alpha'), (12, 1, 'Beta <&>'), (13, 1, 'Empty');
INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilSex, pilIDGlobal, oriPk,
                      gliPk, avaPk1, pilCompetitionScore, pilCompetitionPlace) VALUES
  (1, 'Ana', 'Alba', 101, 0, 'ID1', 2, 1, 11, 900, 1),
  (2, 'Bea', 'Bravo', 102, 0, NULL, 2, 1, 11, 700, 3),
  (3, 'Carl', 'O''Neil & Co', 103, 1, 'ID3', 2, 1, 12, 400, 5),
  (4, 'Dan', 'Diaz', NULL, 1, 'ID4', 1, 1, 12, 800, 2),
  (5, 'Eve', 'Evans', 105, 0, 'ID5', 1, 1, 11, 500, 4),
  (6, 'Fay', 'Fox', 106, 0, 'ID6', NULL, 1, 12, 300, 6),
  (7, 'Gus', 'Gallo', 107, 1, 'ID7', 3, 1, 13, 0, 7);
INSERT INTO tblTask (tasPk, tasName, tasSSOpen, tasTopScore) VALUES
  (1, 'Task one', 0.5, 120), (2, 'Task two', 0.5, 0);
INSERT INTO tblResult (pilPk, tasPk, resStatus, resScore) VALUES
  (1, 1, 'GOAL', 100.4), (2, 1, 'ABS', 0), (3, 1, 'LO', 80), (4, 1, 'GOAL', 120),
  (5, 1, 'LO', 90), (6, 1, 'LO', 50), (7, 1, 'DNF', 0),
  (1, 2, 'LO', 60), (2, 2, 'LO', 50), (3, 2, 'LO', 40), (4, 2, 'LO', 0),
  (5, 2, 'LO', 30), (6, 2, 'LO', 20), (7, 2, 'DNF', 0);
)SQL";

struct Connection {
    explicit Connection(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace team_competition_detail

inline void TeamCompetition::SetUp() {
    path_ = dir_.File("Team.mdb");
    std::filesystem::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", path_);
    Exec(team_competition_detail::kCompetition);
    module_ = std::make_unique<TModuleScope>();
    DString error;
    ASSERT_TRUE(ModuleDatabase().Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
}

inline void TeamCompetition::TearDown() {
    ModuleDatabase().Close();
    module_.reset();
}

inline void TeamCompetition::Exec(const std::string& sql) {
    team_competition_detail::Connection c(path_);
    char* message = nullptr;
    int rc = sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &message);
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
}

inline double TeamCompetition::Number(const std::string& sql) {
    team_competition_detail::Connection c(path_);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    double value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_double(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
}

inline std::string TeamCompetition::Text(const std::string& sql) {
    team_competition_detail::Connection c(path_);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text != nullptr) value = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return value;
}
