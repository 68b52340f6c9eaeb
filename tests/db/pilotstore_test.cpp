// Registration lists written into real competition files made from the
// template: what is found, what is added, what a pilot keeps, and that a
// refused or failed import leaves the file exactly as it was.
#include "db/pilotstore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/exception.h"
#include "db/backend.h"
#include "db/db_support.h"
#include "registration/csv.h"
#include "support/support.h"

namespace {

using db_testing::Sql;
using testing_support::Dump;

// The template with two tasks, the attributes Club (slot 1) and Team (slot
// 3), Italy with the region Veneto, an Ozone Enzo 3, and pilot 7 registered
// with all of them, who has flown task 1.
const char* const kCompetition =
    "UPDATE tblCompetition SET attPk1 = 1, attPk3 = 2;"
    "INSERT INTO tblAttribute VALUES (1, 'Club'), (2, 'Team');"
    "INSERT INTO tblAttributeValue VALUES (1, 1, 'Aero');"
    "INSERT INTO tblNation VALUES (1, 'IT', 'ITA', 'Italy');"
    "INSERT INTO tblOrigin VALUES (1, 1, 'Veneto', 'VEN');"
    "INSERT INTO tblManufacturer VALUES (1, 'Ozone');"
    "INSERT INTO tblGlider VALUES (1, 1, 'Enzo 3', 3);"
    "INSERT INTO tblTask (tasPk, tasName) VALUES (1, 'T1'), (2, 'T2');"
    "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilSex, pilSponsor, "
    "pilIDGlobal, oriPk, gliPk, avaPk1) VALUES (1, 'Old', 'Pilot', 7, 1, 'Old', '777', 1, 1, 1);"
    "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resDistance) VALUES "
    "(1, 1, 1, 'LO', 12);";

// A pilot as the file holds him, every column the list touches.
std::string PilotRow(const std::string& path, int number) {
    // Fields of the pilot with this number, joined by '|'. A missing origin, nation, glider, maker
    // or attribute value shows NULL, while empty text stored in the file shows as nothing between
    // two bars. The first three fields have no ifnull, so a NULL there makes the whole
    // concatenation NULL. avaPk2 and avaPk4 are glued with no bar, which is why every expected row
    // ends in NULLNULL.
    return Sql(path,
               "SELECT p.pilFirstName || '|' || p.pilLastName || '|' || p.pilSex || '|' || "
               "ifnull(n.natCode3, 'NULL') || '|' || ifnull(o.oriRegion, 'NULL') || '|' || "
               "ifnull(p.pilIDGlobal, 'NULL') || '|' || ifnull(g.gliName, 'NULL') || '|' || "
               "ifnull(m.manName, 'NULL') || '|' || ifnull(g.gliFAIClass, 'NULL') || '|' || "
               "ifnull(p.pilSponsor, 'NULL') || '|' || ifnull(a1.avaValue, 'NULL') || '|' || "
               "ifnull(a3.avaValue, 'NULL') || '|' || ifnull(p.avaPk2, 'NULL') || "
               "ifnull(p.avaPk4, 'NULL') "
               "FROM tblPilot p LEFT JOIN tblOrigin o ON o.oriPk = p.oriPk "
               "LEFT JOIN tblNation n ON n.natPk = o.natPk "
               "LEFT JOIN tblGlider g ON g.gliPk = p.gliPk "
               "LEFT JOIN tblManufacturer m ON m.manPk = g.manPk "
               "LEFT JOIN tblAttributeValue a1 ON a1.avaPk = p.avaPk1 "
               "LEFT JOIN tblAttributeValue a3 ON a3.avaPk = p.avaPk3 "
               "WHERE p.pilNumber = " +
                   std::to_string(number));
}

// Each test gets its own template copy seeded with kCompetition. dir_ must stay declared before
// path_: members are built in declaration order, and path_ is copied into dir_ before the
// constructor body runs.
class PilotStoreTest : public ::testing::Test {
protected:
    PilotStoreTest() { Sql(path_, kCompetition); }

    // Through the SQLite library (method 0) or ODBC (1).
    std::unique_ptr<TConnectionBackend> Open(const std::string& path) {
        // Read at each call, so a test that sets method_ to 1 before importing sends every later
        // Import and Export through ODBC.
        return method_ == 0 ? OpenSqliteBackend(path.c_str()) : OpenOdbcBackend(path.c_str());
    }

    // Each call opens its own connection and releases it on return. It reads the competition's
    // named attribute slots first, so the parser can tell which extra headers are attributes.
    TPilotImportSummary Import(const std::string& path, const std::string& text) {
        auto db = Open(path);
        auto attributes = CompetitionAttributes(*db);
        return ImportPilotList(*db, ParsePilotList(text, AttributeNames(attributes)), attributes);
    }
    TPilotImportSummary Import(const std::string& text) { return Import(path_, text); }

    // The reverse path: read every pilot with the same attributes and write them as list text
    // headed by the attribute names. The tests feed this text back to Import.
    std::string Export(const std::string& path) {
        auto db = Open(path);
        auto attributes = CompetitionAttributes(*db);
        return WritePilotList(ReadPilotList(*db, attributes), AttributeNames(attributes));
    }

    int method_ = 0;
    testing_support::TempDir dir_;
    std::string path_ = db_testing::CopyTemplate(dir_, "c.mdb");
};

const char* const kList =
    "Nr;First name;Last name;Sex;Nation;CIVL ID;Glider;Manufacturer;FAI class;Sponsor;Club;Team\n"
    "1;Ann;Lee;F;gbr;101;Enzo 3;ozone;3;;aero;Red\n"
    "2;Bo;Li;M;GBR;102;Zeno;Ozone;3;Fly;Aero;red\n"
    "3;Cy;Wu;M;ita;;;;;;;\n";

TEST_F(PilotStoreTest, AddsPilotsWithWhatTheyNeedFoundOrAdded) {
    TPilotImportSummary s = Import(kList);
    EXPECT_EQ(s.added, 3);
    EXPECT_EQ(s.updated, 0);
    EXPECT_EQ(s.nations, 1);          // GBR; ITA is found whatever its case
    EXPECT_EQ(s.origins, 2);          // GBR and ITA without a region
    EXPECT_EQ(s.manufacturers, 0);    // Ozone is found
    EXPECT_EQ(s.gliders, 1);          // the Zeno; the Enzo 3 is found
    EXPECT_EQ(s.attributeValues, 1);  // Red; Aero is found
    // F is stored as 0 and M as 1, and an empty sponsor or region is stored as empty text, not
    // NULL.
    EXPECT_EQ(PilotRow(path_, 1), "Ann|Lee|0|GBR||101|Enzo 3|Ozone|3||Aero|Red|NULLNULL");
    // The second pilot's 'red' reads back as 'Red': the value added for the first pilot is found
    // whatever the case, and it keeps its first spelling.
    EXPECT_EQ(PilotRow(path_, 2), "Bo|Li|1|GBR||102|Zeno|Ozone|3|Fly|Aero|Red|NULLNULL");
    // Pilot 3 gets ITA through a new origin without a region, and no glider or attribute values at
    // all.
    EXPECT_EQ(PilotRow(path_, 3), "Cy|Wu|1|ITA|||NULL|NULL|NULL||NULL|NULL|NULLNULL");
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblNation WHERE natCode3 = 'GBR'"), "1");
    // A nation added gets both codes and its name.
    EXPECT_EQ(Sql(path_, "SELECT natCode2 || '|' || natName FROM tblNation WHERE natCode3 = 'GBR'"),
              "GB|United Kingdom");
}

// One country named four ways is one nation; a nation an older import named
// by its code alone gets its other code and its name.
TEST_F(PilotStoreTest, NationsAreFoundByCountryWhateverTheListCallsThem) {
    // Nation 5 has its three-letter code as its name and no two-letter code. GER, Germany, de and
    // DEU must all find it, and it keeps key 5 and GER while it gains DE and its name.
    Sql(path_, "INSERT INTO tblNation (natPk, natCode3, natName) VALUES (5, 'GER', 'GER');");
    TPilotImportSummary s = Import(
        "Nr,First,Last,Sex,Nation\n1,A,Ay,M,GER\n2,B,Be,M,Germany\n3,C,Ce,M,de\n4,D,De,M,DEU\n"
        "5,E,Ee,F,Switzerland\n6,F,Ef,F,it\n");
    EXPECT_EQ(s.nations, 1);  // Switzerland; Germany and Italy are found
    EXPECT_EQ(Sql(path_,
                  "SELECT group_concat(natPk || ':' || natCode2 || ':' || natCode3 || ':' || natName, "
                  "' ') FROM (SELECT * FROM tblNation ORDER BY natPk)"),
              "1:IT:ITA:Italy 5:DE:GER:Germany 6:CH:CHE:Switzerland");
    // Through their origins, pilots 1 to 4 all end up with nation 5.
    EXPECT_EQ(Sql(path_,
                  "SELECT group_concat(o.natPk, ' ') FROM (SELECT * FROM tblPilot ORDER BY "
                  "pilNumber) p JOIN tblOrigin o ON o.oriPk = p.oriPk WHERE p.pilNumber <= 4"),
              "5 5 5 5");
}

TEST_F(PilotStoreTest, NationThatIsNoCountryIsRefusedWithItsLine) {
    std::string before = Dump(path_);
    try {
        Import("Nr,First,Last,Sex,Nation\n1,A,Ay,M,ITA\n2,B,Be,M,Atlantis\n");
        FAIL() << "imported";
    } catch (const TListError& e) {
        EXPECT_NE(std::string(e.what()).find("Atlantis"), std::string::npos) << e.what();
        EXPECT_EQ(e.Line(), 3);
    }
    EXPECT_EQ(Dump(path_), before);
}

TEST_F(PilotStoreTest, EveryPilotGetsAFreshResultInEveryTask) {
    TPilotImportSummary s = Import(kList);
    // 4 pilots in 2 tasks; pilot 7 has his task 1 result already.
    EXPECT_EQ(s.results, 7);
    // Every pair of pilot and task, old pilot 7 included, has exactly one result.
    EXPECT_EQ(Sql(path_,
                  "SELECT count(*) FROM tblPilot p CROSS JOIN tblTask t WHERE (SELECT count(*) "
                  "FROM tblResult r WHERE r.pilPk = p.pilPk AND r.tasPk = t.tasPk) <> 1"),
              "0");
    // The result already there keeps its status and distance.
    EXPECT_EQ(Sql(path_, "SELECT resStatus || resDistance FROM tblResult WHERE resPk = 1"),
              "LO12.0");
    // Every new result starts with the same values and a NULL leading coefficient.
    EXPECT_EQ(Sql(path_,
                  "SELECT DISTINCT resStatus || '/' || resDistance || '/' || resSSTime || '/' || "
                  "resReachedES || '/' || resScore || '/' || ifnull(resLeadingCoeff, 'N') "
                  "FROM tblResult WHERE resPk > 1"),
              "NYP/0.0/0.0/0/0.0/N");
}

TEST_F(PilotStoreTest, ANumberTheFileHoldsUpdatesThatPilot) {
    Import(kList);
    std::string key = Sql(path_, "SELECT pilPk FROM tblPilot WHERE pilNumber = 1");
    // This list has no Nation, CIVL ID, Sponsor or attribute columns, so those stay; it gives a
    // new glider model with the same maker.
    TPilotImportSummary s = Import(
        "Number,First name,Last name,Sex,Glider,Manufacturer\n"
        "1,Anne,Lee-Smith,F,Rush 6,Ozone\n");
    EXPECT_EQ(s.added, 0);
    EXPECT_EQ(s.updated, 1);
    EXPECT_EQ(s.results, 0);
    // Matched by number: the pilot keeps his key, and no pilot or result is added.
    EXPECT_EQ(Sql(path_, "SELECT pilPk FROM tblPilot WHERE pilNumber = 1"), key);
    // 4 pilots are the three from kList plus pilot 7; 8 results are 1 plus the 7 added before.
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblPilot"), "4");
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblResult"), "8");
    // The class of the old glider stays with the new model.
    EXPECT_EQ(PilotRow(path_, 1), "Anne|Lee-Smith|0|GBR||101|Rush 6|Ozone|3||Aero|Red|NULLNULL");
    EXPECT_EQ(PilotRow(path_, 2), "Bo|Li|1|GBR||102|Zeno|Ozone|3|Fly|Aero|Red|NULLNULL");
}

// list is the whole list text; pilot7 is the PilotRow expected for number 7 of kCompetition after
// that list is imported.
struct TKeepCase {
    const char* name;
    const char* list;
    const char* pilot7;
};

void PrintTo(const TKeepCase& c, std::ostream* os) { *os << c.name; }

class PilotKeepsTest : public PilotStoreTest, public ::testing::WithParamInterface<TKeepCase> {};

TEST_P(PilotKeepsTest, ColumnsTheListLacksStayAsTheFileHasThem) {
    Import(GetParam().list);
    EXPECT_EQ(PilotRow(path_, 7), GetParam().pilot7);
    // Number 7 matched the pilot already there, so nothing was added.
    EXPECT_EQ(Sql(path_, "SELECT count(*) FROM tblPilot"), "1");
}

// The four columns Nr, First, Last and Sex alone leave nation, region, ID, glider, sponsor and
// Club as they were. Another nation gets an empty region. A class alone keeps model and maker but
// moves the pilot to a glider of class 1. Empty cells clear: nation, glider and attribute
// references become NULL, while ID and sponsor become empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PilotKeepsTest,
    ::testing::Values(
        TKeepCase{"OnlyTheRequiredColumns", "Nr,First,Last,Sex\n7,Al,Bo,F\n",
                  "Al|Bo|0|ITA|Veneto|777|Enzo 3|Ozone|3|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"SameNationKeepsTheRegion", "Nr,First,Last,Sex,Nation\n7,Al,Bo,M,ita\n",
                  "Al|Bo|1|ITA|Veneto|777|Enzo 3|Ozone|3|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"AnotherNationTakesNoRegion", "Nr,First,Last,Sex,Nation\n7,Al,Bo,M,AUT\n",
                  "Al|Bo|1|AUT||777|Enzo 3|Ozone|3|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"RegionColumnChoosesTheOrigin",
                  "Nr,First,Last,Sex,Nation,Region\n7,Al,Bo,M,ITA,Trentino\n",
                  "Al|Bo|1|ITA|Trentino|777|Enzo 3|Ozone|3|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"ModelAloneKeepsMakerAndClass", "Nr,First,Last,Sex,Glider\n7,Al,Bo,M,Zeno\n",
                  "Al|Bo|1|ITA|Veneto|777|Zeno|Ozone|3|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"ClassAloneMakesAnotherGlider", "Nr,First,Last,Sex,FAI class\n7,Al,Bo,M,1\n",
                  "Al|Bo|1|ITA|Veneto|777|Enzo 3|Ozone|1|Old|Aero|NULL|NULLNULL"},
        TKeepCase{"EmptyValuesClear",
                  "Nr,First,Last,Sex,Nation,Glider,Manufacturer,FAI class,Sponsor,CIVL ID,Club\n"
                  "7,Al,Bo,M,,,,,,,\n",
                  "Al|Bo|1|NULL|NULL||NULL|NULL|NULL||NULL|NULL|NULLNULL"}),
    testing_support::CaseName());

TEST_F(PilotStoreTest, ImportingTheExportChangesNothing) {
    Import(kList);
    std::string before = Dump(path_);
    std::string exported = Export(path_);
    // Importing the export updates all four pilots, adds nothing of any kind and leaves the dump
    // as it was.
    TPilotImportSummary s = Import(exported);
    EXPECT_EQ(s.updated, 4);
    EXPECT_EQ(s.added + s.nations + s.origins + s.manufacturers + s.gliders + s.attributeValues +
                  s.results,
              0);
    EXPECT_EQ(Dump(path_), before);
}

TEST_F(PilotStoreTest, ImportAndExportWorkThroughOdbc) {
    // The same import and round trip, through ODBC.
    method_ = 1;
    TPilotImportSummary s = Import(kList);
    EXPECT_EQ(s.added, 3);
    EXPECT_EQ(s.results, 7);
    EXPECT_EQ(PilotRow(path_, 2), "Bo|Li|1|GBR||102|Zeno|Ozone|3|Fly|Aero|Red|NULLNULL");
    std::string before = Dump(path_);
    EXPECT_EQ(Import(Export(path_)).updated, 4);
    EXPECT_EQ(Dump(path_), before);
}

TEST_F(PilotStoreTest, ExportImportedIntoAnotherFileExportsTheSame) {
    Import(kList);
    std::string exported = Export(path_);
    std::string other = db_testing::CopyTemplate(dir_, "other.mdb");
    // The other file gets only the same attribute slots, with none of the nations, gliders or
    // tasks.
    Sql(other,
        "UPDATE tblCompetition SET attPk1 = 1, attPk3 = 2;"
        "INSERT INTO tblAttribute VALUES (1, 'Club'), (2, 'Team');");
    EXPECT_EQ(Import(other, exported).added, 4);
    // All four pilots are added, and the second file exports the same text as the first.
    EXPECT_EQ(Export(other), exported);
}

TEST_F(PilotStoreTest, NumberHeldTwiceByTheFileIsRefusedAndNothingWritten) {
    // The file now holds two pilots numbered 7, with keys 1 and 2.
    Sql(path_, "INSERT INTO tblPilot (pilPk, pilLastName, pilNumber) VALUES (2, 'Twin', 7)");
    std::string before = Dump(path_);
    try {
        Import("Nr,First,Last,Sex\n1,A,New,M\n7,B,Seven,M\n");
        FAIL() << "imported";
    } catch (const TListError& e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_NE(std::string(e.what()).find("holds two pilots with number 7"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Dump(path_), before);
}

TEST_F(PilotStoreTest, EngineFailureHalfwayWritesNothing) {
    // The engine refuses pilot number 2 only when it is written, so the first line's new nation,
    // attribute value and pilot must be undone with it.
    testing_support::AddCheckConstraint(path_, "tblPilot", "pilNumber <> 2");
    std::string before = Dump(path_);
    EXPECT_THROW(Import("Nr,First,Last,Sex,Nation,Club\n1,A,Lee,M,NOR,New\n2,B,Boom,M,SWE,x\n"),
                 Exception);
    EXPECT_EQ(Dump(path_), before);
}

TEST_F(PilotStoreTest, AttributesAreTheNamedSlotsOfTheCompetition) {
    // Slot 2 names key 9, which tblAttribute lacks, and slot 4 holds 0; kCompetition filled slots
    // 1 and 3.
    Sql(path_, "UPDATE tblCompetition SET attPk2 = 9, attPk4 = 0");
    auto db = OpenSqliteBackend(path_.c_str());
    auto attributes = CompetitionAttributes(*db);
    ASSERT_EQ(attributes.size(), 2u);  // slot 2 names no attribute, slot 4 none at all
    // Slots come in slot order, each with its number, key and name.
    EXPECT_EQ(attributes[0].slot, 1);
    EXPECT_EQ(attributes[0].name, "Club");
    EXPECT_EQ(attributes[1].slot, 3);
    EXPECT_EQ(attributes[1].key, 2);
    EXPECT_EQ(attributes[1].name, "Team");
}

}  // namespace
