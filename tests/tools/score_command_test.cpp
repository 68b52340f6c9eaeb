// ventalo score, run as a program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

using Outcome = testing_support::CommandRun;

// Builds a small competition directly through sqlite: one race with a pilot in goal and one who
// landed out, and formula 1 selected.
class ScoreCommandTest : public ::testing::Test {
protected:
    // env is initialised from dir's path; this works because dir is declared before env and
    // members are constructed in declaration order.
    ScoreCommandTest() : env("VENTALO_HOME", dir.Path().string()) {
        path = dir.File("race.mdb");
        std::filesystem::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "UPDATE tblCompetition SET comFormulaID = 1", nullptr, nullptr, nullptr);
        // When sqlite3_changes returns 0, the template held no competition row to update, so one
        // is inserted with the formula instead.
        if (sqlite3_changes(db) == 0) {
            sqlite3_exec(db, "INSERT INTO tblCompetition (comPk, comFormulaID) VALUES (1, 1)",
                         nullptr, nullptr, nullptr);
        }
        // Pilot 1's first name holds a double quote and a backslash and the last name non-ASCII
        // letters, to test JSON escaping; times are day counts, so a resTime of 0.05 is 1.2 hours.
        const char* sql =
            "INSERT INTO tblTask (tasPk, tasName, tasTaskType) VALUES (1, 'Race', 'RACE');"
            "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName) VALUES "
            "(1, 'Jo \"Q\" \\', 'Ñúñez'), (2, 'Ann', 'Lee');"
            "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resDistance, resReachedES, "
            "resTime, resSSTime, resESTime) VALUES "
            "(1, 1, 1, 'GOAL', 80, 1, 0.05, 0.5, 0.55), (2, 2, 1, 'LO', 40, 0, 0, 0, 0);";
        // Only this batch is checked; the open and the formula update are not.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Unlike in the result tests, the command is not run from dir, so file paths are passed in
    // full.
    Outcome Score(const std::string& args) {
        return testing_support::RunCommand(
            std::string(VENTALO_BUILD_DIR) + "/ventalo score " + args, dir.File("stderr.txt"));
    }

    testing_support::TempDir dir;
    testing_support::ScopedEnv env;
    std::string path;
};

TEST_F(ScoreCommandTest, JsonIsOneObjectWithEveryFieldOfTheRecord) {
    Outcome o = Score(path + " 1 --json");
    ASSERT_EQ(o.status, 0) << o.err;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(o.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << o.out;
    ASSERT_TRUE(doc.isObject());
    QJsonObject record = doc.object();
    // The --json record must have exactly 56 fields.
    EXPECT_EQ(record.size(), 56);
    EXPECT_EQ(record["NumResults"].toDouble(), 2);
    // BestTime comes back as the stored day count, 0.05, neither rounded nor converted to hours.
    EXPECT_EQ(record["BestTime"].toDouble(), 0.05);  // a day count, at full precision
    EXPECT_EQ(record["NominalTime"].toDouble(), 2.5 / 24);
    EXPECT_EQ(record["GapVersion"].toInt(), 2002);
    EXPECT_EQ(record["LeadingValid"].toBool(true), false);
    // FastestPilot is the first and last name joined by a space, with the quote, backslash and
    // accents intact after the round trip.
    EXPECT_EQ(record["FastestPilot"].toString(), QString::fromUtf8("Jo \"Q\" \\ Ñúñez"));
    for (const char* key : {"ReservedTime", "TaskOption", "Reserved2", "AvailTotal", "ScoreStdDev",
                            "BestScoreText", "TaskDefault3"}) {
        EXPECT_TRUE(record.contains(key)) << key;
    }
}

TEST_F(ScoreCommandTest, TableShowsTheResultsAndStatistics) {
    Outcome o = Score(path + " 1");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Ann Lee"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("GOAL"), std::string::npos);
    EXPECT_NE(o.out.find("Statistics"), std::string::npos);
    EXPECT_NE(o.out.find("day quality"), std::string::npos);
}

// Names typed in another program may hold bytes that are not UTF-8 (here a
// Latin-1 "é") and control characters (here a terminal command that would
// colour the screen). The JSON is UTF-8 and parses; the table reaches the
// terminal as UTF-8 without a control character but the line ends.
TEST_F(ScoreCommandTest, NamesThatAreNotUtf8NeitherBreakJsonNorReachTheTerminalRaw) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE tblPilot SET pilFirstName = CAST(X'1B5B33316D4AE9' AS TEXT) "
                           "WHERE pilPk = 1;"
                           "UPDATE tblTask SET tasName = CAST(X'5261636507' AS TEXT)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Outcome json = Score(path + " 1 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    // Despite the invalid byte stored in the name, the JSON output must be well-formed UTF-8.
    EXPECT_TRUE(testing_support::IsWellFormedUtf8(json.out));
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    // In the parsed JSON, the escape character and colour code survive as text, while the invalid
    // byte becomes U+FFFD, whose UTF-8 encoding is EF BF BD.
    EXPECT_EQ(doc.object()["FastestPilot"].toString(),
              QString::fromUtf8("\x1b[31mJ\xEF\xBF\xBD Ñúñez"));

    Outcome table = Score(path + " 1");
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_TRUE(testing_support::IsWellFormedUtf8(table.out)) << table.out;
    // Counts bytes below 0x20 other than newline, so tabs and carriage returns would count as
    // well.
    auto controls = std::count_if(table.out.begin(), table.out.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\n';
    });
    EXPECT_EQ(controls, 0) << table.out;
    // In the table, the control character at the end of the task name appears as U+FFFD instead of
    // being sent raw.
    EXPECT_NE(table.out.find("Task 1 Race\xEF\xBF\xBD (RACE)"), std::string::npos) << table.out;
    // The escape character that starts the colour code is replaced by U+FFFD, leaving "[31m" as
    // plain text, and the invalid byte is replaced too.
    EXPECT_NE(table.out.find("\xEF\xBF\xBD[31mJ\xEF\xBF\xBD Ñúñez"), std::string::npos)
        << table.out;
}

// Each error case must exit with status 1, put its message on stderr and print nothing to stdout;
// malformed arguments are checked separately for status 2.
TEST_F(ScoreCommandTest, FailuresGoToStderrWithExitCodeOne) {
    struct Case {
        std::string args;
        std::string message;
    };
    // Copies of the file changed by sql.
    auto changed_copy = [&](const char* name, const char* sql) {
        // Each copy gets its own name in dir, so the original file stays usable for the other
        // cases.
        std::string copy = dir.File(name);
        std::filesystem::copy_file(path, copy);
        sqlite3* db = nullptr;
        sqlite3_open(copy.c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        return copy;
    };
    // Dropping the formula column, pointing to formula 9 and dropping tblGlider make three files,
    // each failing a different check.
    std::string no_formula =
        changed_copy("no_formula.mdb", "ALTER TABLE tblCompetition DROP COLUMN comFormulaID");
    std::string unknown_formula =
        changed_copy("unknown_formula.mdb", "UPDATE tblCompetition SET comFormulaID = 9");
    std::string no_gliders = changed_copy("no_gliders.mdb", "DROP TABLE tblGlider");
    // This list of the available formulas ends both formula messages.
    const std::string formulas = "; the formulas are 1 GAP, 2 PWC, 5 FAE";
    const Case cases[] = {
        {dir.File("missing.mdb") + " 1", "not found"},
        {path + " 9", "Task 9 is not in the competition file " + path},
        {path + " 1 --formula 3",
         "Fomu no està inicialitzat! formula 3 (GAP/DHV) is not implemented" + formulas},
        {unknown_formula + " 1", "Fomu no està inicialitzat! there is no formula 9" + formulas},
        {no_formula + " 1", "Field 'comFormulaID' not found"},
        {no_gliders + " 1",
         "Error al abrir base de datos: the competition file has no table tblGlider"},
    };
    for (const Case& c : cases) {
        Outcome o = Score(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.args;
    }
    // A task that is not a number is a usage error with status 2, as is an empty file name.
    EXPECT_EQ(Score(path + " one").status, 2);
    Outcome empty = Score("'' 1");
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("the competition file name is empty"), std::string::npos) << empty.err;
}

// A computation that fails (a distance no flight makes) is said in
// English, without the desktop's step number: nothing is written.
TEST_F(ScoreCommandTest, AFailedComputationIsSaidInEnglish) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // A distance of 1e9 km for pilot 2 makes the computation fail.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE tblResult SET resDistance = 1e9 WHERE resPk = 2", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The raw bytes are read before the run, so the comparison at the end shows that the failed
    // computation wrote nothing.
    const std::string before = testing_support::ReadFile(path);
    Outcome o = Score(path + " 1");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ventalo score: The task was not scored: its computation failed"),
              std::string::npos)
        << o.err;
    // The desktop's error text beginning with "Error dins" must not appear.
    EXPECT_EQ(o.err.find("Error dins"), std::string::npos) << o.err;
    EXPECT_TRUE(testing_support::ReadFile(path) == before);
}

}  // namespace
