// ventalo pilots import and export, run as a program on real files: a list
// goes in and comes back out, a bad list is refused whole, and an export
// never lands on the competition file or the files SQLite keeps beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Dump;
using testing_support::ReadFile;
using testing_support::Sql;
using testing_support::WriteFile;

// Fixture for running the tool on real files: each test gets a temporary folder holding a copy of
// the template competition, with VENTALO_HOME pointing at that folder.
class PilotsCommandTest : public ::testing::Test {
protected:
    PilotsCommandTest() {
        fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file_);
        // Gives the template one attribute, Club, as the competition's first attribute, and one
        // race task. The Club column of the lists and the attribute list in the unknown-column
        // message both rest on this.
        Sql(file_,
            "UPDATE tblCompetition SET attPk1 = 1;"
            "INSERT INTO tblAttribute VALUES (1, 'Club');"
            "INSERT INTO tblTask (tasPk, tasName, tasTaskType) VALUES (1, 'Race', 'RACE');");
    }

    // Runs from inside the temporary folder, so relative names such as race.mdb and pilots.csv
    // resolve there and the messages quote them exactly as typed.
    testing_support::CommandRun Run(const std::string& args) {
        return testing_support::RunCommand(
            "cd '" + dir_.Path().string() + "' && " VENTALO_BUILD_DIR "/ventalo pilots " + args,
            dir_.File("stderr.txt"));
    }

    // Members are built in declaration order, so dir_ must stay first: home_ and file_ both take
    // their paths from it.
    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string file_ = dir_.File("race.mdb");
};

// As a spreadsheet in a country with a decimal comma saves it.
const char* const kList =
    "\xEF\xBB\xBFNo.;First name;Last name;Gender;Nation;CIVL ID;Glider;Manufacturer;Club\r\n"
    "12;Niccolò;D'Angelo;M;ita;4711;Enzo 3;Ozone;\"Aero; Bassano\"\r\n"
    "7;Seraina;Müller;F;SUI;;\"Zeno \"\"2\"\"\";Ozone;\r\n"
    "101;Jo;Smith, Jr;M;GBR;;;;\r\n";

// The list has a byte order mark, semicolons, CRLF line ends, a quoted field holding the
// separator, doubled quotes, an empty CIVL ID and a lower-case nation.
TEST_F(PilotsCommandTest, ImportedListComesBackOutAndGoesInAgainUnchanged) {
    WriteFile(dir_.File("pilots.csv"), kList);
    auto imported = Run("import race.mdb pilots.csv");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(
        imported.out.find("Imported 3 pilots from pilots.csv into race.mdb: 3 new, 0 updated"),
        std::string::npos)
        << imported.out;
    // Three result rows match the three pilots and the one task the fixture inserts.
    EXPECT_NE(imported.out.find("and 3 result rows"), std::string::npos) << imported.out;
    EXPECT_EQ(Sql(file_, "SELECT group_concat(pilLastName, '/') FROM tblPilot"),
              "D'Angelo/Müller/Smith, Jr");

    auto exported = Run("export race.mdb out.csv");
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Wrote 3 pilots to out.csv\n");
    std::string list = ReadFile(dir_.File("out.csv"));
    // rfind with position 0 tests that the export starts with a byte order mark and the
    // comma-separated header.
    EXPECT_EQ(list.rfind("\xEF\xBB\xBFNumber,First name,Last name,Sex,Nation,Region,CIVL ID,", 0),
              0u)
        << list;
    // The export normalises the first row: ita becomes ITA, and the empty Region, FAI class and
    // Sponsor columns are filled in. "Aero; Bassano" needs no quotes once commas separate the
    // fields.
    EXPECT_NE(list.find("\r\n12,Niccolò,D'Angelo,M,ITA,,4711,Enzo 3,Ozone,,,Aero; Bassano\r\n"),
              std::string::npos)
        << list;

    // Dump covers the whole database, so "3 updated" with an unchanged dump means the three
    // matched pilots were rewritten with the same values.
    std::string before = Dump(file_);
    auto again = Run("import race.mdb out.csv");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("0 new, 3 updated"), std::string::npos) << again.out;
    EXPECT_EQ(Dump(file_), before);
}

// One refused list: a name for the test and its printout, the bytes written as pilots.csv, and a
// part of the expected stderr.
struct TBadListCase {
    const char* name;
    std::string list;
    const char* message;
};

// gtest finds this PrintTo by argument-dependent lookup. Printing only the name keeps raw bytes
// such as NULs and byte order marks out of the test output.
void PrintTo(const TBadListCase& c, std::ostream* os) { *os << c.name; }

class BadListTest : public PilotsCommandTest, public ::testing::WithParamInterface<TBadListCase> {};

TEST_P(BadListTest, IsRefusedWholeAndTheFileStaysAsItWas) {
    // The good import uses commas and the short headers Nr, First and Last, so these must be
    // accepted. It stores pilot number 5.
    WriteFile(dir_.File("pilots.csv"), "Nr,First,Last,Sex\n5,Old,Pilot,M\n");
    ASSERT_EQ(Run("import race.mdb pilots.csv").status, 0);
    // A second pilot 5 is inserted directly, so the file itself now holds a duplicate number,
    // which the NumberTheFileHoldsTwice case relies on.
    Sql(file_, "INSERT INTO tblPilot (pilLastName, pilNumber) VALUES ('Twin', 5)");
    std::string before = Dump(file_);
    WriteFile(dir_.File("pilots.csv"), GetParam().list);
    auto run = Run("import race.mdb pilots.csv");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Empty stdout shows that no partial summary is printed before the refusal.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Dump(file_), before);
}

const std::string kHeader = "Nr;First name;Last name;Sex;Nation;Club\n";
const std::string kGood = "1;Ann;Lee;F;GBR;Aero\n";

// Utf16 uses the pointer-and-length constructor because its bytes hold NULs, which would end a
// plain literal early. CutShort has 3 fields against the header's 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadListTest,
    ::testing::Values(
        TBadListCase{"BadNumber", kHeader + kGood + "x2;Bo;Li;M;ITA;\n",
                     "pilots.csv, line 3: the pilot number \"x2\" is not a whole number from 1 to "
                     "999999. Nothing was imported."},
        TBadListCase{"NumberTwice", kHeader + kGood + "1;Bo;Li;M;ITA;\n",
                     "pilots.csv, line 3: pilot number 1 is already on line 2"},
        TBadListCase{"UnknownSex", kHeader + kGood + "2;Bo;Li;?;ITA;\n",
                     "pilots.csv, line 3: unknown sex \"?\" (F or M)"},
        TBadListCase{"NationNoCountryHas", kHeader + kGood + "2;Bo;Li;M;Italia;\n",
                     "pilots.csv, line 3: the nation \"Italia\" is no country's code or name"},
        TBadListCase{"UnknownAttributeColumn", "Nr;First name;Last name;Sex;Team\n" + kGood,
                     "pilots.csv, line 1: unknown column 5 \"Team\"; the columns a list may have "
                     "are Number, First name, Last name, Sex, Nation, Region, CIVL ID, Glider, "
                     "Manufacturer, FAI class, Sponsor and the competition's attributes Club"},
        TBadListCase{"Latin1", kHeader + kGood + "2;Bo;M\xFCller;M;GER;\n",
                     "pilots.csv, line 3: the byte 0xFC is not UTF-8 text"},
        TBadListCase{"Utf16", std::string("\xFF\xFEN\0r\0", 6),
                     "pilots.csv, line 1: the file is UTF-16"},
        TBadListCase{"CutInsideQuotes", kHeader + kGood + "2;Bo;\"Li;M;ITA;\n",
                     "pilots.csv, line 3: the quoted field 3 that starts on this line is not "
                     "closed"},
        TBadListCase{"CutShort", kHeader + kGood + "2;Bo;Li\n",
                     "pilots.csv, line 3: 3 fields, but the header has 6"},
        TBadListCase{"NumberTheFileHoldsTwice", "Nr;First;Last;Sex\n5;A;B;M\n",
                     "pilots.csv, line 2: the competition file holds two pilots with number 5"}),
    testing_support::CaseName());

TEST_F(PilotsCommandTest, ListThatIsNotThereOrNotAFile) {
    fs::create_directory(dir_.File("folder.csv"));
    const std::pair<const char*, const char*> cases[] = {
        {"import race.mdb missing.csv", "The list missing.csv does not exist"},
        {"import race.mdb folder.csv", "The list folder.csv is not a regular file"},
        {"import missing.mdb folder.csv", "not found"},
    };
    // One dump before all three runs and one after them prove that no failing run touched the
    // competition.
    std::string before = Dump(file_);
    for (const auto& [args, message] : cases) {
        auto run = Run(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.err.find(message), std::string::npos) << args << ": " << run.err;
    }
    EXPECT_EQ(Dump(file_), before);
}

// The symbolic link and the hard link both reach race.mdb under another name, so the refusal must
// compare the file itself, not the path. dir_.File("./race.mdb") adds a dot segment to an absolute
// path.
TEST_F(PilotsCommandTest, ExportNeverWritesOverTheCompetitionOrItsSideFiles) {
    fs::create_symlink("race.mdb", dir_.File("link.csv"));
    fs::create_hard_link(file_, dir_.File("hard.csv"));
    fs::create_directory(dir_.File("folder.csv"));
    const std::pair<std::string, const char*> cases[] = {
        {"race.mdb", "is the competition file"},
        {dir_.File("./race.mdb"), "is the competition file"},
        {"link.csv", "is the competition file"},
        {"hard.csv", "is the competition file"},
        {"race.mdb-wal", "where SQLite keeps changes of the competition file"},
        {"race.mdb-shm", "where SQLite keeps changes of the competition file"},
        {"race.mdb-journal", "where SQLite keeps changes of the competition file"},
        {"folder.csv", "exists and is not a regular file"},
    };
    std::string before = Dump(file_);
    for (const auto& [target, message] : cases) {
        auto run = Run("export race.mdb " + target);
        EXPECT_EQ(run.status, 1) << target;
        EXPECT_NE(run.err.find(message), std::string::npos) << target << ": " << run.err;
        EXPECT_EQ(Dump(file_), before) << target;
    }
    // A refused export must not even create the side file, not only leave the database unchanged.
    for (const char* side : {"race.mdb-wal", "race.mdb-shm", "race.mdb-journal"}) {
        EXPECT_FALSE(fs::exists(dir_.File(side))) << side;
    }
}

// The template holds no pilots, so the new list is only the byte order mark and the header ending
// in Club. Nothing of "old list" may remain.
TEST_F(PilotsCommandTest, ExportReplacesAnOldListAndLeavesNothingElse) {
    WriteFile(dir_.File("out.csv"), "old list");
    auto run = Run("export race.mdb out.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir_.File("out.csv")),
              "\xEF\xBB\xBFNumber,First name,Last name,Sex,Nation,Region,CIVL ID,Glider,"
              "Manufacturer,FAI class,Sponsor,Club\r\n");
    // No name containing ".tmp" may stay in the folder after the export replaces out.csv.
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A missing parent folder is not created; the export exits 1 instead.
TEST_F(PilotsCommandTest, ExportIntoAFolderThatIsNotThereFails) {
    auto run = Run("export race.mdb nowhere/out.csv");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Cannot write nowhere/out.csv"), std::string::npos) << run.err;
}

// Wrong arguments exit 2, apart from 1 for a refused input. The cases are: none, too few, an
// unknown subcommand, too many, and an empty competition name passed as '' through the shell.
TEST_F(PilotsCommandTest, WrongArgumentsShowTheUsage) {
    for (const char* args : {"", "import race.mdb", "list race.mdb a.csv",
                             "import race.mdb a.csv extra", "export '' out.csv"}) {
        auto run = Run(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("Usage: ventalo pilots import FILE PILOTS.csv"), std::string::npos)
            << args << ": " << run.err;
    }
}

}  // namespace
