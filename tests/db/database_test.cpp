// The competition database: connection methods and their fallback, the
// refusals of Open, creadata_query, the table wrappers and SaveCompetition.
#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "api/module.h"
#include "base/exception.h"
#include "base/message.h"
#include "db/backend.h"
#include "db_support.h"
#include "support/support.h"

namespace {

using db_testing::Sql;

// A null Text() counts as the empty string, so a test asking whether an error that was never set
// contains something gets false and does not crash.
bool Contains(const DString& text, const std::string& part) {
    return std::string(text.Text() ? text.Text() : "").find(part) != std::string::npos;
}

// A loaded module whose program directory (and log) is a fresh folder, and
// a competition file made from the template in it.
class DatabaseTest : public ::testing::Test {
protected:
    // The log keeps a connection line open until the next entry or unload:
    // read it between an unload and a fresh load.
    std::string Log() {
        module_.reset();
        std::string log = testing_support::ReadFile(dir_.File("ventalo.log"));
        // The module is loaded again at once, so the rest of the test and the destructors of the
        // fixture still find it loaded.
        module_.emplace();
        return log;
    }

    // Declaration order matters here. home_ and path_ use dir_, and home_ points VENTALO_HOME at
    // dir_ before module_ is built, so the module's log lands in the fresh folder. Destruction
    // runs in reverse, so the module is unloaded before the message sink and the directory go.
    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    db_testing::MethodReset method_reset_;
    TRecordingMessageSink messages_;
    TScopedMessageSink sink_{&messages_};
    std::optional<TModuleScope> module_{std::in_place};
    std::string path_ = db_testing::CopyTemplate(dir_, "competition.mdb");
};

// On a first open with nothing failing, the library method 0 is taken. The global
// connectionMethod, the backend and the log line all show 0.
TEST_F(DatabaseTest, FirstOpenUsesTheLibraryAndLogsIt) {
    TBasedatos_RACE db;
    DString error;
    ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(connectionMethod, 0);
    EXPECT_EQ(db.Connection().Backend().Method(), 0);
    EXPECT_NE(Log().find("Connected to " + path_ + " mode=0"), std::string::npos) << Log();
    db.Close();
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(DatabaseTest, WhenTheLibraryFailsOdbcIsUsedAndRemembered) {
    // Method 0 fails from here on, so Open must fall back to method 1 and still return true.
    FailConnectionMethodForTesting(0);
    {
        TBasedatos_RACE db;
        DString error;
        ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
        EXPECT_EQ(connectionMethod, 1);
        EXPECT_EQ(db.Connection().Backend().Method(), 1);
    }
    // The read log holds both the failure text of method 0 and the connection line with mode=1.
    std::string log = Log();
    EXPECT_NE(log.find("Internal Error accesing RACE Database:  Connection method 0 made to fail "
                       "for a test(Open)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Connected to " + path_ + " mode=1"), std::string::npos) << log;

    // Method 0 works again, but the process stays with what worked first.
    FailConnectionMethodForTesting(-1);
    TBasedatos_RACE again;
    DString error;
    ASSERT_TRUE(again.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
    // connectionMethod outlives the unload and reload done by Log() above, so a new object keeps
    // method 1 although method 0 no longer fails.
    EXPECT_EQ(again.Connection().Backend().Method(), 1);
    EXPECT_EQ(Log().find("mode=0"), std::string::npos);
}

// With method 1 remembered and made to fail, Open returns false with that method's error. It never
// tries method 0, and connectionMethod stays 1.
TEST_F(DatabaseTest, RememberedMethodIsTheOnlyOneTried) {
    db_testing::UseMethod(1);
    FailConnectionMethodForTesting(1);
    TBasedatos_RACE db;
    DString error;
    EXPECT_FALSE(db.Open(TStringNomFitx(path_.c_str()), error));
    EXPECT_STREQ(error.Text(),
                 "Internal Error accesing RACE Database:  Connection method 1 made to fail for a "
                 "test(Open)");
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(connectionMethod, 1);
}

// Two layers give different texts for a missing file. TBasedatos_RACE::Open names the path, while
// TConexion::Connect gives its own fixed text and stays unconnected.
TEST_F(DatabaseTest, MissingFileGivesTheNotFoundTexts) {
    std::string missing = dir_.File("nope.mdb");
    TBasedatos_RACE db;
    DString error;
    EXPECT_FALSE(db.Open(TStringNomFitx(missing.c_str()), error));
    EXPECT_EQ(std::string(error.Text()), "Error: File " + missing + " not found.");
    TConexion connection;
    EXPECT_FALSE(connection.Connect(TStringNomFitx(missing.c_str()), error));
    EXPECT_STREQ(error.Text(), "Archivo RACE no encontrado");
    EXPECT_FALSE(connection.Connected());
}

// Version() is 0 while closed. After open it is 7: every row already in the file is set to 7
// before the second row is added, and only the first row is read.
TEST_F(DatabaseTest, VersionComesFromTheFirstDatabaseInfoRow) {
    Sql(path_,
        "UPDATE tblDatabaseInfo SET dbiVersion = 7; INSERT INTO tblDatabaseInfo VALUES (9, 3)");
    TBasedatos_RACE db;
    DString error;
    EXPECT_EQ(db.Version(), 0);
    ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
    EXPECT_EQ(db.Version(), 7);
}

TEST_F(DatabaseTest, OpeningAnotherFileSwitchesToIt) {
    std::string other = db_testing::CopyTemplate(dir_, "other.mdb");
    Sql(other, "UPDATE tblDatabaseInfo SET dbiVersion = 42");
    TBasedatos_RACE db;
    DString error;
    ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error));
    // Opening the file that is already open succeeds again. The template's version is 1, and the
    // next Open switches Version() and Path() to the other file.
    ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error));
    EXPECT_EQ(db.Version(), 1);
    ASSERT_TRUE(db.Open(TStringNomFitx(other.c_str()), error));
    EXPECT_EQ(db.Version(), 42);
    EXPECT_STREQ(db.Path().Text(), other.c_str());
}

// On a closed database creadata_query sets ok to false, leaves its fixed connection text in error
// and leaves the record set closed.
TEST_F(DatabaseTest, CreadataQueryOnAClosedDatabase) {
    TBasedatos_RACE db;
    TRecordSet rs;
    bool ok = true;
    DString error;
    db.creadata_query(ok, "SELECT * FROM tblCompetition", error, &rs);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(error.Text(), "No s'ha realitzat la connexió");
    EXPECT_FALSE(rs.IsOpen());
}

TEST_F(DatabaseTest, CreadataQueryWithInvalidSql) {
    TBasedatos_RACE db;
    DString error;
    ASSERT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error));
    TRecordSet rs;
    bool ok = true;
    db.creadata_query(ok, "SELEKT * FROM tblCompetition", error, &rs);
    EXPECT_FALSE(ok);
    // The error carries the method's prefix and the engine's own words. The same object then runs
    // valid SQL, with a trailing semicolon, and finds the template's single competition row.
    EXPECT_TRUE(Contains(error, "Error en TBasedatos_RACE::creadata_query: ")) << error.Text();
    EXPECT_TRUE(Contains(error, "syntax error")) << error.Text();
    db.creadata_query(ok, "SELECT * FROM tblCompetition;", error, &rs);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rs.RecordCount(), 1);
}

// The fixture has loaded the module, so ModuleDatabase returns an object that can open the file.
TEST_F(DatabaseTest, ModuleDatabaseLivesFromLoadToUnload) {
    TBasedatos_RACE& db = ModuleDatabase();
    DString error;
    EXPECT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error));
    db.Close();
}

// No fixture here, so no module is loaded and ModuleDatabase throws Exception.
TEST(ModuleDatabase, IsGoneWhenTheModuleIsNotLoaded) {
    ASSERT_FALSE(ModuleLoaded());
    EXPECT_THROW(ModuleDatabase(), Exception);
}

// --- Read-only files --------------------------------------------------------

struct TOpenOutcome {
    // A child that never reports leaves open at true. The test's EXPECT_FALSE(outcome.open) then
    // fails instead of passing on an outcome that was never filled in.
    bool ok = false;
    bool open = true;
    std::string error;
};

// Opens path as a user who may not write it: as root (who may write any
// file) in a child process that gives up its rights first.
TOpenOutcome OpenWithoutWriteRights(const std::string& path, int method) {
    // The file becomes read-only for everyone. The directory becomes writable by its owner only,
    // so another user can reach the file but create nothing beside it.
    chmod(path.c_str(), 0444);
    chmod(std::filesystem::path(path).parent_path().c_str(), 0755);
    auto attempt = [&]() {
        db_testing::UseMethod(method);
        TBasedatos_RACE db;
        DString error;
        TOpenOutcome outcome;
        outcome.ok = db.Open(TStringNomFitx(path.c_str()), error);
        outcome.open = db.IsOpen();
        outcome.error = error.Text() ? error.Text() : "";
        return outcome;
    };
    // A non-root owner may not write a 0444 file, so the attempt runs in this process. Root writes
    // any file, so it must hand the attempt to a child that gives up root.
    if (geteuid() != 0) return attempt();
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        // The group is changed before the user: once the user ID is no longer root, the process
        // may no longer change its group. Exit codes 3 and 4 show up in the status the parent
        // reports.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        TOpenOutcome outcome = attempt();
        // The report is two flag characters, ok then open, each '1' or '0', followed by the error
        // text.
        std::string message =
            std::string(outcome.ok ? "1" : "0") + (outcome.open ? "1" : "0") + outcome.error;
        if (write(pipe_ends[1], message.data(), message.size()) < 0) _exit(4);
        // _exit ends the forked copy without running the exit handlers and destructors it
        // inherited from the test process.
        _exit(0);
    }
    // The parent closes its write end, so read returns 0 once the child has exited and closed the
    // other end.
    close(pipe_ends[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    TOpenOutcome outcome;
    // Fewer than two bytes means the child never wrote its report. The wait status goes into the
    // error text instead.
    if (message.size() < 2) {
        outcome.error = "the child failed with status " + std::to_string(status);
        return outcome;
    }
    outcome.ok = message[0] == '1';
    outcome.open = message[1] == '1';
    outcome.error = message.substr(2);
    return outcome;
}

class ReadOnlyFile : public DatabaseTest, public ::testing::WithParamInterface<int> {};

// Both methods must refuse the file with the same text and leave the object closed. Once the file
// is writable again, opening it with the same method succeeds.
TEST_P(ReadOnlyFile, IsRefusedAndLeavesTheObjectClosed) {
    TOpenOutcome outcome = OpenWithoutWriteRights(path_, GetParam());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.open);
    EXPECT_EQ(outcome.error,
              "Ventalo cannot connect to the RACE database, because the file is read-only.");
    // Writable again, the same object opens it from the start.
    chmod(path_.c_str(), 0644);
    db_testing::UseMethod(GetParam());
    TBasedatos_RACE db;
    DString error;
    EXPECT_TRUE(db.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
}

// The instances are named Method0 and Method1 after the connection method in the parameter.
INSTANTIATE_TEST_SUITE_P(Both, ReadOnlyFile, ::testing::Values(0, 1),
                         [](const auto& info) { return "Method" + std::to_string(info.param); });

// --- Files that are not competition files ----------------------------------

struct TForeignFile {
    const char* name;
    std::string content;  // written as the file; empty: made by `sql`
    // When not null, the file is created by SQLite running this SQL instead of being written from
    // content.
    const char* sql;
    // A fragment that the error must contain after "The file <path> ".
    const char* expected;
};

// Failure output prints only the case's name instead of its content, which can be thousands of
// bytes.
void PrintTo(const TForeignFile& c, std::ostream* os) { *os << c.name; }

// Fixed leading bytes, then the engine text, then 2048 zero bytes.
std::string AccessHeader(const char* engine) {
    std::string header("\x00\x01\x00\x00", 4);
    header += engine;
    header += std::string(2048, '\x00');
    return header;
}

// ForeignSqlite has a tblPilot, yet it is refused. The message lists the four tables it lacks:
// tblCompetition, tblTask, tblResult and tblDatabaseInfo.
const TForeignFile kForeignFiles[] = {
    {"Jet", AccessHeader("Standard Jet DB"), nullptr, "is a Microsoft Access database"},
    {"Ace", AccessHeader("Standard ACE DB"), nullptr, "is a Microsoft Access database"},
    {"Garbage", std::string(3000, 'x'), nullptr, "is not an SQLite database"},
    {"Empty", std::string(), nullptr, "is empty: it is not a RACE competition file"},
    {"ForeignSqlite", std::string(), "CREATE TABLE notes (a TEXT); CREATE TABLE tblPilot (x);",
     "is an SQLite database but not a RACE competition file: it has no tblCompetition, "
     "tblTask, tblResult, tblDatabaseInfo."},
};

// Combine runs each foreign file under each method, 5 × 2 = 10 instances.
class ForeignFile : public DatabaseTest,
                    public ::testing::WithParamInterface<std::tuple<int, TForeignFile>> {};

TEST_P(ForeignFile, IsRefusedWithATextThatSaysWhatItIs) {
    const TForeignFile& file = std::get<1>(GetParam());
    std::string path = dir_.File(std::string(file.name) + ".mdb");
    testing_support::WriteFile(path, file.content);
    if (file.sql != nullptr) {
        // The empty file written above is removed, so sqlite3_open creates a fresh database and
        // the SQL makes its tables.
        std::filesystem::remove(path);
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_exec(raw, file.sql, nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }
    std::string before = testing_support::ReadFile(path);
    db_testing::UseMethod(std::get<0>(GetParam()));
    TBasedatos_RACE db;
    DString error;
    EXPECT_FALSE(db.Open(TStringNomFitx(path.c_str()), error));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(Contains(error, "The file " + path + " ")) << error.Text();
    EXPECT_TRUE(Contains(error, file.expected)) << error.Text();
    // A refused file must be left byte for byte as it was.
    EXPECT_EQ(testing_support::ReadFile(path), before);
}

// Names such as JetMethod0 put the file name before the method.
INSTANTIATE_TEST_SUITE_P(Both, ForeignFile,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::ValuesIn(kForeignFiles)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).name) + "Method" +
                                    std::to_string(std::get<0>(info.param));
                         });

// --- A file is data, never code ---------------------------------------------

class TriggerFile : public DatabaseTest, public ::testing::WithParamInterface<int> {};

// A trigger stored in the file never runs on our writes: the library opens
// the file with triggers off; ODBC, which cannot switch them off, refuses it.
// The stored queries keep working.
TEST_P(TriggerFile, NeverRunsOnOurWrites) {
    // One row in each table the test touches. The trigger deletes every attribute after any update
    // of tblResult, so a surviving attribute row proves it did not run.
    Sql(path_,
        "INSERT INTO tblAttribute (attPk, attName) VALUES (1, 'Club');"
        "INSERT INTO tblTask (tasPk, tasName) VALUES (1, 'T1');"
        "INSERT INTO tblPilot (pilPk, pilLastName) VALUES (1, 'Lee');"
        "INSERT INTO tblResult (resPk, pilPk, tasPk, resScore) VALUES (1, 1, 1, 10);"
        "CREATE TRIGGER wipe AFTER UPDATE ON tblResult BEGIN DELETE FROM tblAttribute; END;");
    db_testing::UseMethod(GetParam());
    TBasedatos_RACE db;
    DString error;
    bool opened = db.Open(TStringNomFitx(path_.c_str()), error);
    // Method 1 must refuse the file, with an error saying it holds triggers.
    if (GetParam() == 1) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(Contains(error, "holds triggers")) << error.Text();
        return;
    }
    ASSERT_TRUE(opened) << error.Text();
    {
        // The score is edited through a record set inside a transaction and committed.
        TTransaction transaction(db);
        TRecordSet result;
        bool ok = false;
        db.creadata_query(ok, "select * from tblResult", error, &result);
        ASSERT_TRUE(ok) << error.Text();
        result.Edit();
        result.SetFloat("resScore", 20);
        result.Post();
        transaction.Commit();
    }
    TRecordSet standings;
    bool ok = false;
    // The stored query rptPilotCompetitionResult must still run on a file opened with triggers
    // off.
    db.creadata_query(ok, "select * from rptPilotCompetitionResult", error, &standings);
    EXPECT_TRUE(ok) << error.Text();
    db.Close();
    // The update reached the file, score 20, while tblAttribute still has its one row.
    EXPECT_EQ(Sql(path_, "SELECT resScore FROM tblResult"), "20.0");
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "1");
}

INSTANTIATE_TEST_SUITE_P(Both, TriggerFile, ::testing::Values(0, 1),
                         [](const auto& info) { return "Method" + std::to_string(info.param); });

// --- Table wrappers and SaveCompetition, on both methods --------------------

class OpenDatabase : public DatabaseTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        db_testing::UseMethod(GetParam());
        DString error;
        ASSERT_TRUE(db_.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
        // This check fails the test if Open fell back to the other method. Without it, both
        // instances could quietly test the same method.
        ASSERT_EQ(db_.Connection().Backend().Method(), GetParam());
    }
    void TearDown() override {
        db_.Close();
        // The file is checked with db_testing::ExpectIntact only after Close, once every write has
        // reached it.
        db_testing::ExpectIntact(path_);
    }

    // The text fields hold apostrophes, double quotes, non-ASCII letters and SQL-like words, so
    // each must be stored as plain text. The times of day and the half second are there to be
    // dropped: the dates are stored at midnight.
    TDadesCompeticio Record() {
        TDadesCompeticio record;
        record.name = "Coupe d'Été";
        record.location = "Annecy";
        record.range = "12";
        record.sponsor = "Café \"Grappa\"";
        record.dateFrom.year = 2003;
        record.dateFrom.month = 7;
        record.dateFrom.day = 12;
        record.dateFrom.hour = 17;
        record.dateFrom.minute = 45;
        record.dateTo = record.dateFrom;
        record.dateTo.day = 19;
        record.dateTo.hour = 23;
        record.dateTo.seconds = 59.5f;
        record.faiClass = 3;
        record.formulaId = 2;
        record.comment = "Line one; DROP TABLE tblPilot --";
        record.meetDirName = "Maria Dal Zotto";
        record.meetDirEMail = "race@example.org";
        record.catalogFile = "catalog.mdb";
        // Indexes 1 and 6 are set, which SaveCompetition stores as the flag string "01000010" in
        // the test below.
        record.pilotFields[1] = true;
        record.pilotFields[6] = true;
        return record;
    }

    TBasedatos_RACE db_;
};

// A query on a table or a column the file lacks says which, whichever way
// the file is open; DatabaseFailureText is what the scoring and report code
// then fail with.
TEST_P(OpenDatabase, AMissingTableOrColumnIsNamed) {
    // Each query must fail with the creadata_query prefix. DatabaseFailureText must replace that
    // prefix with "Error al abrir base de datos: " and keep the detail naming the missing table or
    // column, or the engine's text.
    const struct {
        const char* sql;
        const char* detail;  // after "Error al abrir base de datos: "
    } cases[] = {
        {"SELECT * FROM tblGliders", "the competition file has no table tblGliders"},
        {"SELECT pilNickname FROM tblPilot", "the competition file has no column pilNickname"},
        {"SELECT * FROM tblPilot WHERE tblPilot.pilAge > 1",
         "the competition file has no column tblPilot.pilAge"},
        // Other failures keep the engine's words (the driver may add its own).
        {"SELEKT 1", "near \"SELEKT\": syntax error"},
    };
    for (const auto& c : cases) {
        TRecordSet rs;
        bool ok = true;
        DString error;
        db_.creadata_query(ok, c.sql, error, &rs);
        EXPECT_FALSE(ok) << c.sql;
        EXPECT_TRUE(Contains(error, "Error en TBasedatos_RACE::creadata_query: ")) << error.Text();
        std::string failure = DatabaseFailureText(error).Text();
        EXPECT_EQ(failure.rfind("Error al abrir base de datos: ", 0), 0u) << failure;
        EXPECT_EQ(failure.find("creadata_query"), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.detail), std::string::npos) << c.sql << ": " << failure;
    }
    // An empty error gives the bare prefix with no ": " after it.
    EXPECT_STREQ(DatabaseFailureText("").Text(), "Error al abrir base de datos");
    EXPECT_STREQ(DatabaseFailureText("No s'ha realitzat la connexió").Text(),
                 "Error al abrir base de datos: No s'ha realitzat la connexió");
}

TEST_P(OpenDatabase, FindOrAddFindsOrAppendsExactlyOneRow) {
    // "Team" has two rows, 9 and 12. FindOrAdd returns 9, the first in key order, and no row is
    // added.
    Sql(path_, "INSERT INTO tblAttribute VALUES (4, 'Club'), (9, 'Team'), (12, 'Team')");
    {
        TTablaAttribute attributes(db_);
        EXPECT_EQ(attributes.FindOrAdd("Team"), 9);
        EXPECT_EQ(attributes.FindOrAdd("Club"), 4);
    }
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "3");
    TTablaAttribute attributes(db_);
    int32_t added = attributes.FindOrAdd("club");  // names are matched exactly
    // "club" does not match "Club", so a row is appended with key 13, one above the highest key
    // 12. "Équipe d'Or" then gets 14.
    EXPECT_EQ(added, 13);
    EXPECT_EQ(attributes.FindOrAdd("Équipe d'Or"), 14);
    EXPECT_EQ(Sql(path_, "SELECT attName FROM tblAttribute WHERE attPk >= 13 ORDER BY attPk"),
              "club|Équipe d'Or");
}

TEST_P(OpenDatabase, FindOrAddOnAnEmptyTable) {
    TTablaAttribute attributes(db_);
    EXPECT_TRUE(attributes.IsEmpty());
    int32_t key = attributes.FindOrAdd("Club");
    // On an empty table the key is positive, and the table holds exactly that one row.
    EXPECT_GT(key, 0);
    EXPECT_EQ(Sql(path_, "SELECT attPk || attName FROM tblAttribute"),
              std::to_string(key) + "Club");
}

TEST_P(OpenDatabase, SaveCompetitionStoresTheRecordWithDatesAtMidnight) {
    TDadesCompeticio record = Record();
    record.attributeNames[0] = "Club";
    db_.SaveCompetition(record);
    // Both dates keep only their day: DateTimeFromDate(2003, 7, 12) and (2003, 7, 19), stored as
    // reals. The 17:45 and 23:00:59.5 of Record() are dropped.
    EXPECT_EQ(Sql(path_, "SELECT comDateFrom || ' ' || comDateTo FROM tblCompetition"),
              std::to_string(static_cast<int>(DateTimeFromDate(2003, 7, 12))) + ".0 " +
                  std::to_string(static_cast<int>(DateTimeFromDate(2003, 7, 19))) + ".0");
    EXPECT_EQ(Sql(path_,
                  "SELECT comName || '|' || comLocation || '|' || comRange || '|' || "
                  "comSponsor || '|' || comFAIClass || '|' || comFormulaID || '|' || "
                  "comComment || '|' || comMeetDirEMail || '|' || comCatalogDatabase || "
                  "'|' || comPilotBirthdate || comPilotNation || comPilotSign || "
                  "comPilotGlider || comPilotSponsor || comPilotRank || comPilotID || "
                  "comPilotRegion FROM tblCompetition"),
              "Coupe d'Été|Annecy|12|Café \"Grappa\"|3|2|Line one; DROP TABLE tblPilot "
              "--|race@example.org|catalog.mdb|01000010");
    // attPk1 points at the attribute row created for "Club", and no pilot row is written.
    EXPECT_EQ(Sql(path_, "SELECT attPk1 FROM tblCompetition"),
              Sql(path_, "SELECT attPk FROM tblAttribute WHERE attName = 'Club'"));
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblPilot"), "0");
}

// attributeNames[0] is empty, so attPk1 keeps its 77. The name in index 1 is not stored, and no
// attribute row is added.
TEST_P(OpenDatabase, SaveCompetitionLeavesAttributeOneAloneWithoutAName) {
    Sql(path_, "UPDATE tblCompetition SET attPk1 = 77");
    TDadesCompeticio record = Record();
    record.attributeNames[1] = "Team";  // only the first name is stored here
    db_.SaveCompetition(record);
    EXPECT_EQ(Sql(path_, "SELECT attPk1 FROM tblCompetition"), "77");
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "0");
}

TEST_P(OpenDatabase, SaveCompetitionWritesOnlyTheFirstRow) {
    Sql(path_, "INSERT INTO tblCompetition (comPk, comName) VALUES (0, 'first'), (5, 'last')");
    db_.SaveCompetition(Record());
    // Only the row with the lowest key, 0, takes the record. The other two keep their names, NULL
    // and last.
    EXPECT_EQ(Sql(path_, "SELECT comName FROM tblCompetition ORDER BY comPk"),
              "Coupe d'Été|NULL|last");
}

// The leading whole number, after spaces, is stored when it fits a 32-bit signed int, and NULL
// otherwise. " 8 km" gives 8, while "2147483648 km" is one above 2147483647 and gives NULL.
TEST_P(OpenDatabase, RangeStoresItsLeadingWholeNumberWhenItFits) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"none", "NULL"},
        {" 8 km", "8"},
        {"2147483647", "2147483647"},
        {"-2147483648", "-2147483648"},
        {"99999999999", "NULL"},
        {"2147483648 km", "NULL"},
        {"-2147483649", "NULL"},
        {"99999999999999999999999", "NULL"},
    };
    for (const auto& c : cases) {
        TDadesCompeticio record = Record();
        record.range = c.typed;
        db_.SaveCompetition(record);
        EXPECT_EQ(Sql(path_, "SELECT ifnull(comRange, 'NULL') FROM tblCompetition"), c.stored)
            << c.typed;
    }
}

TEST_P(OpenDatabase, ALockThatOutlastsTheTimeoutIsAClearErrorAndChangesNothing) {
    std::string before = Sql(path_, "SELECT comName FROM tblCompetition");
    // A 200 ms timeout appears in the message as "0.2 seconds".
    SetBusyTimeout(200);
    db_.Close();
    db_testing::LockHolder holder(path_);
    DString error;
    // Reading still works while the other program has changes pending.
    ASSERT_TRUE(db_.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
    TDadesCompeticio record = Record();
    record.attributeNames[0] = "Club";
    try {
        db_.SaveCompetition(record);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(Contains(e.Message(), "locked by another program")) << e.Message().Text();
        EXPECT_TRUE(Contains(e.Message(), "0.2 seconds")) << e.Message().Text();
    }
    // The timeout goes back to 5000 ms before the lock is released, so the later save below waits
    // normally.
    SetBusyTimeout(5000);
    holder.Release();
    EXPECT_EQ(Sql(path_, "SELECT comName FROM tblCompetition"), before);
    // The attribute "Club" was not added either, so the whole save failed as one piece.
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "0");
    // The lock gone, the same object writes.
    db_.SaveCompetition(record);
    EXPECT_EQ(Sql(path_, "SELECT comName FROM tblCompetition"), "Coupe d'Été");
}

// The exception leaves the scope before Commit, so the transaction's destructor rolls back the
// added attribute. With Commit, the row stays.
TEST_P(OpenDatabase, TransactionRollsBackWhenLeftByAnException) {
    try {
        TTransaction transaction(db_);
        TTablaAttribute attributes(db_);
        attributes.FindOrAdd("Club");
        throw Exception("stop");
    } catch (const Exception&) {
    }
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "0");
    TTransaction transaction(db_);
    TTablaAttribute(db_).FindOrAdd("Club");
    transaction.Commit();
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblAttribute"), "1");
}

TEST_P(OpenDatabase, TableWrappersReadTheirTablesInKeyOrder) {
    // Key 5 is inserted before key 1, yet First() reads forPk 1: the wrapper reads in key order.
    // WriteText followed by Post stores the new parameter string for key 5.
    Sql(path_,
        "INSERT INTO tblFormulaCompetition VALUES (5, '0;0;2000'), (1, '10;70;30;2.5;1;2002;1')");
    TTablaFormulaCompetition formulas(db_);
    formulas.First();
    EXPECT_EQ(formulas.ReadInteger("forPk"), 1);
    EXPECT_STREQ(formulas.ReadText("forParameter").Text(), "10;70;30;2.5;1;2002;1");
    formulas.Next();
    EXPECT_EQ(formulas.ReadInteger("forPk"), 5);
    formulas.WriteText("forParameter", "1;1;2000");
    formulas.Post();
    formulas.Next();
    EXPECT_TRUE(formulas.Eof());
    EXPECT_EQ(Sql(path_, "SELECT forParameter FROM tblFormulaCompetition WHERE forPk = 5"),
              "1;1;2000");
    TTablaDatabaseInfo info(db_);
    // The template file's version is 1.
    EXPECT_EQ(info.ReadVersion(), 1);
}

// Every OpenDatabase test runs under both connection methods, as Method0 and Method1.
INSTANTIATE_TEST_SUITE_P(Both, OpenDatabase, ::testing::Values(0, 1),
                         [](const auto& info) { return "Method" + std::to_string(info.param); });

}  // namespace
