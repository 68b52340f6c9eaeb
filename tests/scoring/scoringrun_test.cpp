// The scoring run on real competition files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/module.h"
#include "base/exception.h"
#include "base/message.h"
#include "db/database.h"
#include "reports/htmlsystem.h"
#include "scoring/formulainterface.h"
#include "support/support.h"

namespace {

// One hour as a fraction of a day, the unit the file stores flight times and start and arrival
// times in.
constexpr double kHour = 1.0 / 24;

// A copy of the template with two tasks: task 1 has six results (two in
// goal, two landed out, one absent, one who did not fly), task 2 one pilot
// in goal. No formula parameters are stored, so GAP scores with its
// defaults.
class ScoringRunTest : public ::testing::Test {
protected:
    // Each test works on its own copy of the template file, opened through a raw sqlite handle so
    // that rows can be planted and read back independently of the scoring code. The message guard
    // sends every message the run shows to the recording sink, so tests can count them. Pilot 8
    // gets no result here; some tests give it one later.
    ScoringRunTest() : messages_guard(&messages) {
        path = dir.File("race.mdb");
        // The copy goes into a fresh temporary directory, so the target never exists beforehand
        // and copy_file does not fail.
        std::filesystem::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", path);
        EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        Exec(
            "INSERT INTO tblTask (tasPk, tasName, tasTaskType, tasESClose) VALUES "
            "(1, 'Race', 'RACE', 0), (2, 'Solo', 'RACE', 0)");
        for (int i = 1; i <= 8; ++i) {
            Exec("INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber) VALUES (" +
                 std::to_string(i) + ", 'Pilot', '" + std::to_string(i) + "', " +
                 std::to_string(100 + i) + ")");
        }
        // Pilot 1 starts at 0.5 day and flies one hour. Pilot 2 starts a quarter hour later and
        // arrives 1.5 hours after 0.5, so their time is 1.25 hours. The leading coefficient is
        // passed as SQL text, so "NULL" stores a real NULL.
        AddResult(1, 1, "'GOAL'", 100, 1, 1.0 * kHour, 0.5, 0.5 + 1.0 * kHour, "4.0");
        AddResult(2, 1, "'GOAL'", 100, 1, 1.25 * kHour, 0.5 + 0.25 * kHour, 0.5 + 1.5 * kHour,
                  "4.25");
        AddResult(3, 1, "'LO'", 60, 0, 0, 0.5, 0, "5.0");
        // Pilot 4's 5 km is below the minimum distance, which the run raises.
        AddResult(4, 1, "'LO'", 5, 0, 0, 0, 0, "NULL");
        AddResult(5, 1, "'ABS'", 0, 0, 0, 0, 0, "NULL");
        AddResult(6, 1, "'DNF'", 0, 0, 0, 0, 0, "NULL");
        // The only result of task 2; it must keep its score of 12345 while task 1 is scored.
        AddResult(7, 2, "'GOAL'", 80, 1, 2 * kHour, 0.5, 0.5 + 2 * kHour, "NULL");
    }
    // Closes only the test's own handle; the file itself is removed later, when the temporary
    // directory member is destroyed.
    ~ScoringRunTest() override { sqlite3_close(raw); }

    // sqlite3_exec may run several statements separated by semicolons. It allocates the error text
    // itself, and sqlite3_free accepts the null left when there is no error.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // resPk = pilPk = pilot.
    void AddResult(int pilot, int task, const char* status, double distance, int es, double time,
                   double start, double arrival, const char* leading) {
        // Status and leading are spliced in as SQL literals, so callers pass quoted text or NULL.
        // %.17g writes each double with enough digits to read back bit for bit. Every row starts
        // with resScore 12345, which marks a row the run has not scored.
        char sql[600];
        std::snprintf(sql, sizeof sql,
                      "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resDistance, "
                      "resReachedES, resTime, resSSTime, resESTime, resLeadingCoeff, "
                      "resPositionType, resScore) VALUES (%d, %d, %d, %s, %.17g, %d, %.17g, "
                      "%.17g, %.17g, %s, 'GPS', 12345)",
                      pilot, pilot, task, status, distance, es, time, start, arrival, leading);
        Exec(sql);
    }
    // Renders every row as its column texts, each followed by a bar, with a newline per row and
    // "NULL" for nulls. Whole tables can therefore be compared as one string before and after a
    // run.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* v = sqlite3_column_text(st, c);
                out += v ? reinterpret_cast<const char*>(v) : "NULL";
                out += "|";
            }
            out += "\n";
        }
        sqlite3_finalize(st);
        return out;
    }
    // Returns the first column of the first row, or NaN when there is no row or the value is NULL,
    // so a missing value never equals an expected number.
    double Number(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        double v = NAN;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            v = sqlite3_column_double(st, 0);
        }
        sqlite3_finalize(st);
        return v;
    }
    double Score(int res_pk) {
        return Number("select resScore from tblResult where resPk=" + std::to_string(res_pk));
    }
    std::string Results(int task) {
        return Text("select * from tblResult where tasPk=" + std::to_string(task) +
                    " order by resPk");
    }
    std::string AllResults() { return Text("select * from tblResult order by resPk"); }
    std::string Integrity() { return Text("PRAGMA integrity_check"); }

    // The text of whatever the call throws; "" when it returns.
    static std::string Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (...) {
            DString text;
            CurrentExceptionText(text);
            return text.Text();
        }
        return "";
    }
    // Runs the scoring entry point on the file for one formula and task. An empty query means the
    // default load of the task's results, and the filled parameter record is returned so that
    // statistics can be checked.
    TFormParams Run(int formula_id, int task, const char* query = "") {
        TFormParams params;
        THTMLSystem::Calcul_formula_RACE(path.c_str(), formula_id, task, DString(query), params);
        return params;
    }

    // Members are constructed in declaration order. messages must come before messages_guard,
    // which receives its address, and it is destroyed after it.
    testing_support::TempDir dir;
    std::string path;
    sqlite3* raw = nullptr;
    TRecordingMessageSink messages;
    TScopedMessageSink messages_guard;
    TModuleScope module;
};

TEST_F(ScoringRunTest, ScoresEveryRowOfTheTaskAndLeavesOtherTasksAlone) {
    std::string other = Results(2);
    TFormParams params = Run(1, 1);
    EXPECT_EQ(params.NumResults, 6);
    // With no stored parameters, GAP runs with its default version.
    EXPECT_EQ(params.GapVersion, 2002);
    const double expected[] = {525, 402, 197, 96, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Score(i + 1), expected[i]) << i + 1;
    EXPECT_EQ(Number("select resDistanceScore from tblResult where resPk=3"),
              static_cast<float>(177.424));
    // Pilot 4's 5 km is raised to the default minimum distance of 10 and written back.
    EXPECT_EQ(Number("select resDistance from tblResult where resPk=4"), 10);
    // The run sets the position type of all six rows of the task to CIR.
    EXPECT_EQ(Number("select count(*) from tblResult where tasPk=1 and resPositionType='CIR'"), 6);
    EXPECT_EQ(Results(2), other);
    // The fastest pilot is named by first and last name: pilot 1 is "Pilot" plus last name "1".
    EXPECT_STREQ(params.FastestPilot.Text(), "Pilot 1");
    EXPECT_EQ(Integrity(), "ok|\n");
    EXPECT_TRUE(messages.Messages().empty());
}

// Every column the write-back stores, read back from the file. The points are
// the GAP figures of this scenario worked out by hand; every column the run
// does not compute holds a value of its own in each row beforehand and must
// hold it afterwards, so a column written into another's place, or not
// written at all, shows.
TEST_F(ScoringRunTest, EveryWrittenColumnReadsBackInItsOwnPlace) {
    // A column that the run must leave untouched, and the base of the distinct value each row gets
    // in it.
    struct TKept {
        const char* column;
        int base;
    };
    // Column c of row k holds base + k + 0.25 (whole numbers where the column
    // is read as an integer).
    const TKept kept[] = {
        {"resPositionLatitudeDecimal", 100},
        {"resPositionLatitudeDegree", 200},
        {"resPositionLatitudeMinute", 300},
        {"resPositionLatitudeSecond", 400},
        {"resPositionLongitudeDecimal", 500},
        {"resPositionLongitudeDegree", 600},
        {"resPositionLongitudeMinute", 700},
        {"resPositionLongitudeSecond", 800},
        {"resPositionEastings", 900},
        {"resPositionNorthings", 1000},
        {"resPositionCirceled", 1100},
        {"resPositionAbsolute", 1200},
        {"resPenaltyValue", 1400},
        {"resDirectScore", 1500},
        {"resDistanceReal", 1600},
        {"resSpeed", 1700},
    };
    // These columns are read as integers, so they get whole numbers; a fraction would round on
    // load and hide whether the write-back kept the file's value.
    const TKept kept_integers[] = {
        {"resPositionMapZone", 1300},   {"resTurnpointsReached", 1800}, {"resPenaltyType", 1900},
        {"resPenaltyValueAbsolute", 0}, {"resCommentCompute", 2100},    {"resPlace", 2200},
        {"resDirectPlace", 2300},
    };
    for (const TKept& c : kept) {
        Exec(std::string("UPDATE tblResult SET ") + c.column + " = " + std::to_string(c.base) +
             " + resPk + 0.25");
    }
    for (const TKept& c : kept_integers) {
        Exec(std::string("UPDATE tblResult SET ") + c.column + " = " + std::to_string(c.base) +
             " + resPk");
    }
    // Every computed column gets a negative sentinel first, so a column the run failed to write
    // still shows it. resEstimated alternates 1 and 0 by the parity of resPk.
    Exec(
        "UPDATE tblResult SET resEstimated = resPk % 2, resDistanceScore = -11,"
        " resSpeedScore = -12, resDepartureScore = -13, resArrivalScore = -14, resScore = -15,"
        " resPlaceES = -16, resLeadingScore = -17");

    Run(1, 1);

    // Reads one column for rows 1 to 6 in order, so each comparison covers the whole task at once.
    auto column = [&](const std::string& name) {
        std::vector<double> values;
        for (int pk = 1; pk <= 6; ++pk) {
            values.push_back(
                Number("select " + name + " from tblResult where resPk=" + std::to_string(pk)));
        }
        return values;
    };
    // Scores are stored in single precision, so expected values pass through float before they are
    // compared.
    auto F = [](double x) -> double { return static_cast<float>(x); };
    // resScore is the first test's total less a penalty of k points: 525 - 1 = 524, 402 - 2 = 400,
    // 197 - 3 = 194, 96 - 4 = 92.
    const std::pair<const char*, std::vector<double>> scored[] = {
        // Absent and did not fly: no distance, not even the minimum.
        {"resDistance", {100, 100, 60, 10, 0, 0}},
        {"resDistanceScore", {F(221.78), F(221.78), F(177.424), F(42.998), 0, 0}},
        {"resSpeedScore", {F(212.309), F(128.054), 0, 0, 0, 0}},
        {"resArrivalScore", {F(37.912), F(12.516), 0, 0, 0, 0}},
        {"resDepartureScore", {F(53.077), F(19.207), 0, 0, 0, 0}},
        // Absent and did not fly: the leading points are left as they were.
        {"resLeadingScore", {0, F(39.79) - F(19.207), F(19.625), F(53.077), -17, -17}},
        // Row k's penalty of k points (of a type this file's program gave it).
        {"resScore", {524, 400, 194, 92, 0, 0}},
        {"resPlaceES", {1, 2, 0, 0, 0, 0}},
        {"resSSTime", {0.5, 0.5 + 0.25 * kHour, 0.5, 0, 0, 0}},
        {"resESTime", {0.5 + 1.0 * kHour, 0.5 + 1.5 * kHour, 0, 0, 0, 0}},
        {"resTime", {1.0 * kHour, 1.25 * kHour, 0, 0, 0, 0}},
        {"resReachedES", {1, 1, 0, 0, 0, 0}},
        {"resEstimated", {1, 0, 1, 0, 1, 0}},
    };
    // Comparing whole vectors names the column and shows all six rows when any row differs.
    for (const auto& [name, want] : scored) EXPECT_EQ(column(name), want) << name;
    for (const TKept& c : kept) {
        std::vector<double> want;
        for (int pk = 1; pk <= 6; ++pk) want.push_back(c.base + pk + 0.25);
        EXPECT_EQ(column(c.column), want) << c.column;
    }
    for (const TKept& c : kept_integers) {
        std::vector<double> want;
        for (int pk = 1; pk <= 6; ++pk) want.push_back(c.base + pk);
        EXPECT_EQ(column(c.column), want) << c.column;
    }
    // The coefficients the file held (rows 4 to 6 hold none).
    EXPECT_EQ(column("resLeadingCoeff")[0], 4.0);
    // Rows 2 and 3 keep their coefficients exactly, since the run only reads them.
    EXPECT_EQ(column("resLeadingCoeff")[1], 4.25);
    EXPECT_EQ(column("resLeadingCoeff")[2], 5.0);
    // Statuses are kept, and the position type of every row becomes CIR.
    EXPECT_EQ(Text("select resStatus, resPositionType from tblResult where tasPk=1 order by resPk"),
              "GOAL|CIR|\nGOAL|CIR|\nLO|CIR|\nLO|CIR|\nABS|CIR|\nDNF|CIR|\n");
}

// The plain entry point scores task 1 as well: pilot 1 gets the same 525, and task 2's row keeps
// 12345.
TEST_F(ScoringRunTest, CalculFormulaStoresThePoints) {
    Calcul_formula(path.c_str(), 1, 1);
    EXPECT_EQ(Score(1), 525);
    EXPECT_EQ(Score(7), 12345);
}

// After a run, the module's interface still holds the results it loaded. Index 3 is pilot 4, whose
// NULL coefficient loaded as -1.
TEST_F(ScoringRunTest, MissingLeadingCoefficientsLoadAsMinusOne) {
    TFormParams params = Run(1, 1);
    TTablaResultRace& results = ModuleFormulaInterface().Results();
    ASSERT_EQ(results.Count(), 6);
    EXPECT_EQ(results[3].resLeadingCoeff, -1);  // NULL in the file
    EXPECT_EQ(results[1].resLeadingCoeff, 4.25);
    // Loading as -1 does not leak into the file: pilot 2's coefficient reads back unchanged.
    EXPECT_EQ(Number("select resLeadingCoeff from tblResult where resPk=2"), 4.25);
}

// What the write-back stores for a column the run did not change: exactly
// what the file held, whatever loading turned it into.
TEST_F(ScoringRunTest, ColumnsTheRunDidNotChangeKeepWhatTheFileHolds) {
    // Each case is planted on row 3, pilot 3, before the run. The text of the column afterwards
    // must equal the stored text, even though loading turned it into something else.
    const struct {
        const char* column;
        const char* stored;  // an SQL literal
        const char* kept;    // the column's text afterwards
    } cases[] = {
        {"resPenaltyValue", "NULL", "NULL"},                      // loads as 0
        {"resDirectScore", "NULL", "NULL"},                       // loads as 0
        {"resLeadingCoeff", "NULL", "NULL"},                      // loads as -1
        {"resComment", "'note'", "note"},                         // never written
        {"resPenaltyType", "1.4", "1.4"},                         // an integer read rounds
        {"resPenaltyValueAbsolute", "5000000000", "5000000000"},  // clamped to 32 bits
        {"resDistanceReal", "'12.5km'", "12.5km"},                // reads as 12.5
        {"resEstimated", "7", "7"},                               // reads as true
        {"resPositionMapZone", "33.9", "33.9"},                   // loads truncated to 33
        {"resSSTime", "'0.5'", "0.5"},                            // a text that reads as a number
    };
    for (const auto& c : cases) {
        Exec(std::string("UPDATE tblResult SET ") + c.column + " = " + c.stored +
             " WHERE resPk = 3");
    }
    Run(1, 1);
    for (const auto& c : cases) {
        EXPECT_EQ(Text(std::string("select ") + c.column + " from tblResult where resPk=3"),
                  std::string(c.kept) + "|\n")
            << c.column;
    }
    // What the formula computes is written as computed, NULL or not.
    EXPECT_NE(Score(3), 12345);
    // Landed-out pilot 3 has no speed points; the run writes a real 0, which sqlite shows as 0.0.
    EXPECT_EQ(Text("select resSpeedScore from tblResult where resPk=3"), "0.0|\n");
}

// Formula ids without an implementation, and ids that do not exist, must fail before anything is
// written.
TEST_F(ScoringRunTest, FormulaWithoutAnImplementationStopsBeforeWriting) {
    std::string before = AllResults();
    // The failure says which formulas there are.
    const std::string formulas = "; the formulas are 1 GAP, 2 PWC, 5 FAE";
    for (auto [id, why] :
         std::vector<std::pair<int, std::string>>{{3, "formula 3 (GAP/DHV) is not implemented"},
                                                  {4, "formula 4 (SSFF) is not implemented"},
                                                  {6, "formula 6 (SAHPA) is not implemented"},
                                                  {13, "formula 13 (OzGAP) is not implemented"},
                                                  {0, "there is no formula 0"},
                                                  {99, "there is no formula 99"}}) {
        // The failure text is a fixed prefix, the reason for this id, then the list of the three
        // implemented formulas.
        EXPECT_EQ(Failure([&] { Run(id, 1); }), "Fomu no està inicialitzat! " + why + formulas)
            << id;
    }
    EXPECT_EQ(AllResults(), before);
}

// Task 42 does not exist; the run raises index error 7, and the file is byte for byte the same in
// its results.
TEST_F(ScoringRunTest, MissingTaskRaisesIndexErrorSevenAndWritesNothing) {
    std::string before = AllResults();
    EXPECT_EQ(Failure([&] { Run(1, 42); }), "index error 7 (no entry at that position)");
    EXPECT_EQ(AllResults(), before);
}

// One pair of stored parameter strings for a formula, and the failure text the run must raise, or
// "" when it must score.
struct ParameterCase {
    const char* name;
    int formula_id;
    const char* competition;  // nullptr: no row
    const char* task;         // nullptr: no row
    const char* failure;      // "" when the run scores
};

// Prints only the case name, so each failing case is identified by name.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }

class ParameterStrings : public ScoringRunTest,
                         public ::testing::WithParamInterface<ParameterCase> {};

// Plants the competition row, the task row or both, then runs. A failure must leave every result
// as it was; a successful run must change them, since the planted 12345 scores get replaced.
TEST_P(ParameterStrings, FailBeforeWritingOrScore) {
    const ParameterCase& c = GetParam();
    // Quotes the text as an SQL literal; none of the case strings contain quotes.
    auto literal = [](const char* text) { return "'" + std::string(text) + "'"; };
    if (c.competition != nullptr) {
        Exec("INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (" +
             std::to_string(c.formula_id) + ", " + literal(c.competition) + ")");
    }
    if (c.task != nullptr) {
        Exec("INSERT INTO tblFormulaTask (fotFormulaID, tasPk, fotParameter) VALUES (" +
             std::to_string(c.formula_id) + ", 1, " + literal(c.task) + ")");
    }
    std::string before = AllResults();
    EXPECT_EQ(Failure([&] { Run(c.formula_id, 1); }), c.failure);
    if (*c.failure != '\0') {
        EXPECT_EQ(AllResults(), before);
    } else {
        EXPECT_NE(AllResults(), before);
    }
}

// GAP competition strings need at least four numeric fields, and an overflowing 1e999 is rejected.
// Short or empty GAP task strings fall back to defaults. PWC rejects an empty task string and
// needs two task fields and three competition fields. FAE needs three task fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterStrings,
    ::testing::Values(
        ParameterCase{"GapShortCompetition", 1, "10;70;30", nullptr,
                      "Error al establecer parametros de la formula: the competition parameters "
                      "of formula 1 (GAP) \"10;70;30\": no field 4"},
        ParameterCase{"GapEmptyCompetition", 1, "", nullptr,
                      "Error al establecer parametros de la formula: the competition parameters "
                      "of formula 1 (GAP) \"\": no field 1"},
        ParameterCase{"GapInfiniteCompetition", 1, "10;70;30;1e999;0;2002;0", nullptr,
                      "Error al establecer parametros de la formula: the competition parameters "
                      "of formula 1 (GAP) \"10;70;30;1e999;0;2002;0\": field 4 is not a number"},
        ParameterCase{"GapShortTaskUsesDefaults", 1, nullptr, "1;0", ""},
        ParameterCase{"GapEmptyTaskUsesDefaults", 1, nullptr, "", ""},
        ParameterCase{"PwcEmptyTask", 2, nullptr, "",
                      "Error al establecer parametros de la formula: the parameters of task 1 "
                      "for formula 2 (PWC) are empty"},
        ParameterCase{"PwcShortTask", 2, nullptr, "1",
                      "Error al establecer parametros de la formula: the parameters of task 1 "
                      "for formula 2 (PWC) \"1\": no field 2"},
        ParameterCase{"PwcShortCompetition", 2, "0;1", nullptr,
                      "Error al establecer parametros de la formula: the competition parameters "
                      "of formula 2 (PWC) \"0;1\": no field 3"},
        ParameterCase{"FaeTwoFieldTask", 5, nullptr, "1;1",
                      "Error al establecer parametros de la formula: the parameters of task 1 "
                      "for formula 5 (FAE) \"1;1\": no field 3"},
        ParameterCase{"FaeFullTask", 5, "0;0;2000", "1;1;50", ""}),
    testing_support::CaseName());

// Competition fields give minimum distance 15, nominal distance 80, nominal goal 25, a nominal
// time of 2 hours stored as 2/24 day, and version 2000. Task string '1;0;0;1' switches speed
// points off and arrival points on.
TEST_F(ScoringRunTest, StoredParametersAreUsed) {
    Exec(
        "INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES "
        "(1, '15;80;25;2;0;2000;0')");
    Exec(
        "INSERT INTO tblFormulaTask (fotFormulaID, tasPk, fotParameter) VALUES (1, 1, "
        "'1;0;0;1')");
    TFormParams params = Run(1, 1);
    EXPECT_EQ(params.MinDistance, 15);
    EXPECT_EQ(params.NominalDistance, 80);
    EXPECT_EQ(params.NominalGoal, 25);
    EXPECT_DOUBLE_EQ(params.NominalTime, 2.0 / 24);
    EXPECT_EQ(params.GapVersion, 2000);
    EXPECT_EQ(params.UseSpeed, 0);
    EXPECT_EQ(params.UseArrival, 1);
    EXPECT_EQ(Number("select resSpeedScore from tblResult where resPk=1"), 0);
    // Pilot 4's 5 km is now raised to the stored minimum of 15 rather than the default 10.
    EXPECT_EQ(Number("select resDistance from tblResult where resPk=4"), 15);
}

// The first run leaves the database open on this file. A resScore of 1 is then planted, so if the
// failing run scored this file instead, the change would show.
TEST_F(ScoringRunTest, FileThatCannotBeOpenedRaisesTheDatabaseError) {
    Run(1, 1);  // leaves the database open on this file
    Exec("UPDATE tblResult SET resScore = 1 WHERE tasPk = 1");
    std::string before = AllResults();
    std::string missing = dir.File("missing.mdb");
    EXPECT_EQ(Failure([&] {
                  TFormParams params;
                  THTMLSystem::Calcul_formula_RACE(missing.c_str(), 1, 1, DString(""), params);
              }),
              "Error al abrir base de datos: Error: File " + missing + " not found.");
    EXPECT_EQ(AllResults(), before);  // the file of the earlier run is not scored instead
}

// A file may hold infinities in its reals (and "nan" as text, which reads as
// NaN). A task computed from them would store no points at all: the run
// fails instead, names the row and the column, and writes nothing.
struct UnscorableCase {
    // The SQL that plants the bad value, and the part of the failure text that names the row and
    // the column.
    const char* name;
    const char* sql;
    const char* failure;
};

void PrintTo(const UnscorableCase& c, std::ostream* os) { *os << c.name; }

class UnscorableNumbers : public ScoringRunTest,
                          public ::testing::WithParamInterface<UnscorableCase> {};

// Each implemented formula must fail the same way. The message sink is cleared before every run,
// so exactly one message per formula is counted.
TEST_P(UnscorableNumbers, FailTheRunAndWriteNothing) {
    Exec(GetParam().sql);
    std::string before = AllResults();
    for (int formula : {1, 2, 5}) {
        messages.Clear();
        EXPECT_EQ(Failure([&] { Run(formula, 1); }),
                  std::string("The task was not scored: its computation failed (") +
                      GetParam().failure +
                      ", which is not a number a task can be scored with). Nothing was written; "
                      "the task keeps its previous points.")
            << formula;
        EXPECT_EQ(AllResults(), before) << formula;
        EXPECT_EQ(messages.Messages().size(), 1u) << formula;
    }
}

// sqlite parses 1e999 as an infinity and -1e999 as minus infinity, and the text 'nan' reads as
// NaN. One case puts the value in the task row instead of a result.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnscorableNumbers,
    ::testing::Values(
        UnscorableCase{"InfiniteFlightTime", "UPDATE tblResult SET resTime = 1e999 WHERE resPk = 2",
                       "the result of Pilot 2 (pilot 2) in task 1 holds resTime = inf"},
        UnscorableCase{"NegativeInfiniteArrival",
                       "UPDATE tblResult SET resESTime = -1e999 WHERE resPk = 1",
                       "the result of Pilot 1 (pilot 1) in task 1 holds resESTime = -inf"},
        UnscorableCase{"StartThatIsNoNumber",
                       "UPDATE tblResult SET resSSTime = 'nan' WHERE resPk = 3",
                       "the result of Pilot 3 (pilot 3) in task 1 holds resSSTime = nan"},
        UnscorableCase{"InfiniteDistance",
                       "UPDATE tblResult SET resDistance = 1e999 WHERE resPk = 4",
                       "the result of Pilot 4 (pilot 4) in task 1 holds resDistance = inf"},
        UnscorableCase{"InfiniteClose", "UPDATE tblTask SET tasESClose = 1e999 WHERE tasPk = 1",
                       "task 1 holds tasESClose = inf"}),
    testing_support::CaseName());

// Reals far beyond any day still score: only their display is empty.
TEST_F(ScoringRunTest, HugeFiniteTimesScore) {
    // These values are finite but far beyond any calendar day, for both a result and the task row.
    Exec("UPDATE tblResult SET resSSTime = 1e19, resESTime = 1e300 WHERE resPk = 2");
    Exec("UPDATE tblTask SET tasDate = 1e19, tasSSOpen = -1e300 WHERE tasPk = 1");
    for (int formula : {1, 2, 5}) {
        TFormParams params = Run(formula, 1);
        EXPECT_EQ(params.NumResults, 6) << formula;
        EXPECT_GT(Score(1), 0) << formula;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// Plants row 8 with only its keys set, an unknown status, a negative time and start, a negative
// and a huge distance, and pilots with NULL or empty first names. 6 original rows plus row 8 plus
// rows 9 to 12 make the 11 results.
TEST_F(ScoringRunTest, BadValuesScoreWithoutCorruptingTheFile) {
    Exec("INSERT INTO tblResult (resPk, pilPk, tasPk) VALUES (8, 8, 1)");  // NULL elsewhere
    AddResult(9, 1, "'XYZ'", 50, 1, 1.0 * kHour, 0.5, 0.6, "NULL");
    AddResult(10, 1, "'GOAL'", 5000, 1, -1.0 * kHour, -0.5, 0.4, "-3");
    AddResult(11, 1, "'LO'", -40, 1, 0, 0, 0, "99");
    AddResult(12, 1, "NULL", 1e6, 0, 0, 0, 0, "NULL");
    Exec(
        "INSERT INTO tblPilot (pilPk, pilFirstName) VALUES (9, NULL), (10, 'X'), (11, ''), "
        "(12, NULL)");
    TFormParams params = Run(1, 1);
    EXPECT_EQ(params.NumResults, 11);
    EXPECT_TRUE(messages.Messages().empty());
    // Every row has a score, none negative; the empty row's status, which
    // the run did not change, stays NULL.
    const char* unscored = "select count(*) from tblResult where tasPk=1 and resScore is null";
    EXPECT_EQ(Number(unscored), 0);
    EXPECT_EQ(Number("select count(*) from tblResult where tasPk=1 and resScore < 0"), 0);
    EXPECT_EQ(Text("select resStatus from tblResult where resPk=8"), "NULL|\n");
    EXPECT_EQ(Integrity(), "ok|\n");
    // PWC and FAE must also score every row of the same file.
    for (int id : {2, 5}) {
        Run(id, 1);
        EXPECT_EQ(Number(unscored), 0);
    }
    EXPECT_EQ(Integrity(), "ok|\n");
}

// Each distance makes the compute step fail. Row 8 is deleted and inserted again, so each pass
// starts with only one bad row. The run shows exactly one message naming the step, raises, and
// writes nothing.
TEST_F(ScoringRunTest, FailingComputeStepShowsItsStepWritesNothingAndFails) {
    for (const char* distance : {"1e9", "1e300"}) {
        Exec(std::string("DELETE FROM tblResult WHERE resPk = 8;"
                         "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resDistance) "
                         "VALUES (8, 8, 1, 'LO', ") +
             distance + ")");
        std::string before = AllResults();
        messages.Clear();
        EXPECT_NE(Failure([&] { Run(1, 1); }).find("The task was not scored"), std::string::npos);
        auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_STREQ(shown[0].text.Text(),
                     "Error dins de la funció IRCFormulaTaskResult_ComputeTask en la funció: 5");
        EXPECT_STREQ(shown[0].caption.Text(), ":(");
        EXPECT_EQ(AllResults(), before) << distance;
    }
    EXPECT_EQ(Integrity(), "ok|\n");
}

// With a single pilot the score deviation is 0, the pilot still scores, and task 1's rows keep
// 12345.
TEST_F(ScoringRunTest, TaskWithOnePilot) {
    TFormParams params = Run(1, 2);
    EXPECT_EQ(params.NumResults, 1);
    EXPECT_EQ(params.ScoreStdDev, 0);
    EXPECT_GT(Score(7), 0);
    EXPECT_EQ(Score(1), 12345);
}

// Every statistic and parameter of two records, by name.
void ExpectSameRecord(const TFormParams& a, const TFormParams& b) {
// The macro stringizes the field name, so a mismatch names the field; it is undefined right after
// use.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(NumResults);
    SAME(NumFlying);
    SAME(NumGoal);
    SAME(NumES);
    SAME(NumLO);
    SAME(NumABS);
    SAME(NumDNF);
    SAME(NumPresent);
    SAME(NumLOMarked);
    SAME(NumESInTime);
    SAME(BestSpeed);
    SAME(BestDistance);
    SAME(BestTime);
    SAME(FirstESTime);
    SAME(FirstStartTime);
    SAME(FormulaStat);
    SAME(SumDistance);
    SAME(SumDistanceOverMin);
    SAME(MeanDistance);
    SAME(ReservedTime);
    SAME(TaskOption);
    SAME(SumDistanceOverNominal);
    SAME(DistanceValidity);
    SAME(LaunchValidity);
    SAME(TimeValidity);
    SAME(DayQuality);
    SAME(LeadingMin);
    SAME(LeadingValid);
    SAME(DistanceWeight);
    SAME(ScoreStdDev);
    SAME(AvailDistance);
    SAME(AvailSpeed);
    SAME(AvailDeparture);
    SAME(AvailArrival);
    SAME(AvailTotal);
    SAME(MinDistance);
    SAME(UseDistance);
    SAME(UseSpeed);
    SAME(UseDeparture);
    SAME(UseArrival);
#undef SAME
    EXPECT_STREQ(a.FastestPilot.Text(), b.FastestPilot.Text());
    EXPECT_STREQ(a.FirstESPilot.Text(), b.FirstESPilot.Text());
    EXPECT_STREQ(a.FirstStartPilot.Text(), b.FirstStartPilot.Text());
    EXPECT_STREQ(a.BestScoreText.Text(), b.BestScoreText.Text());
}

// For each formula, task 2 is scored alone, then after task 1, and the two records must match
// field for field. Changing the copy returned for task 1 also checks that the next run's texts do
// not share storage with it.
TEST_F(ScoringRunTest, NoStatisticOfAnEarlierRunSurvives) {
    for (int id : {1, 2, 5}) {
        SCOPED_TRACE(id);
        TFormParams alone = Run(id, 2);
        TFormParams first = Run(id, 1);
        first.FastestPilot = "changed";  // the caller's texts are copies
        TFormParams after = Run(id, 2);
        ExpectSameRecord(after, alone);
    }
}

// FAE task 2 stores '0;0;500' as its parameters. PWC points for task 1 must be the same before and
// after that run.
TEST_F(ScoringRunTest, PwcPointsDoNotDependOnAnEarlierFaeTask) {
    Exec(
        "INSERT INTO tblFormulaTask (fotFormulaID, tasPk, fotParameter) VALUES (5, 2, "
        "'0;0;500')");
    Run(2, 1);
    std::string alone = Results(1);
    Run(5, 2);  // sets flags off and a reference distance of 500
    Run(2, 1);
    EXPECT_EQ(Results(1), alone);
}

// The constraint lets row 5 keep only 12345, but the run gives absent pilot 5 a score of 0.
// Writing that row fails, and the file must show none of the rows already written.
TEST_F(ScoringRunTest, WriteBackFailureLeavesTheTaskAsItWas) {
    // A constraint the fifth row's new score breaks (triggers stored in a
    // file do not run, so a constraint is what makes the write fail).
    testing_support::AddCheckConstraint(path, "tblResult", "resPk <> 5 OR resScore = 12345");
    std::string before = AllResults();
    EXPECT_NE(Failure([&] { Run(1, 1); }), "");
    EXPECT_EQ(AllResults(), before);
    EXPECT_EQ(Integrity(), "ok|\n");
}

// The load and write-back directly, on the module's open database.
class TablesTest : public ScoringRunTest {
protected:
    // Opens the file on the module's own database object, so load and save can be called directly;
    // the fixture's raw handle stays open alongside it.
    TablesTest() : db(ModuleFormulaInterface().Database()) {
        DString error;
        EXPECT_TRUE(db.Open(TStringNomFitx(path.c_str()), error)) << error.Text();
    }
    TBasedatos_RACE& db;
    DString error;
};

// Task 1 loads one row and task 77 none. An empty query loads only task 1's six results, joined
// with pilot data such as last name "1" and number 101.
TEST_F(TablesTest, EmptyQueryLoadsExactlyTheTasksResults) {
    TTablaTasksRace tasks;
    LoadTasks(tasks, error, db, 1);
    ASSERT_EQ(tasks.Count(), 1);
    EXPECT_STREQ(tasks[0].tasName.Text(), "Race");
    TTablaTasksRace none;
    LoadTasks(none, error, db, 77);
    EXPECT_EQ(none.Count(), 0);

    TTablaResultRace results;
    LoadResults(results, 1, "", error, db);
    ASSERT_EQ(results.Count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(results[i].tasPk, 1);
    EXPECT_STREQ(results[0].pilLastName.Text(), "1");
    EXPECT_EQ(results[0].pilNumber, 101);
    // A NULL leading coefficient and leading score both load as -1.
    EXPECT_EQ(results[3].resLeadingCoeff, -1);  // NULL
    EXPECT_EQ(results[3].resLeadingScore, -1);
    EXPECT_EQ(results[1].resLeadingCoeff, 4.25);
}

// Removes the two leading columns from the standard query. They then load as -1, and this direct
// save writes the -1 into the file.
TEST_F(TablesTest, QueryWithoutLeadingColumnsLoadsMinusOneAndWritesItBack) {
    std::string query = kResultsQuery;
    std::string leading = ", tblResult.resLeadingCoeff, tblResult.resLeadingScore";
    // std::string::erase throws if find returns npos, so this needs the standard query to contain
    // exactly this fragment.
    query.erase(query.find(leading), leading.size());
    query += " where tblResult.tasPk=1 order by tblResult.resPk";
    TTablaResultRace results;
    LoadResults(results, 1, DString(query.c_str()), error, db);
    ASSERT_EQ(results.Count(), 6);
    EXPECT_EQ(results[0].resLeadingCoeff, -1);
    SaveResults(results, error, db);
    EXPECT_EQ(Number("select resLeadingCoeff from tblResult where resPk=1"), -1);
}

// An unknown table makes the load raise the database error and also fill the error text.
TEST_F(TablesTest, QueryThatCannotBeOpenedRaisesTheDatabaseError) {
    TTablaResultRace results;
    EXPECT_EQ(Failure([&] { LoadResults(results, 1, "select nonsense from nowhere", error, db); }),
              "Error al abrir base de datos: the competition file has no table nowhere");
    EXPECT_FALSE(error.IsEmpty());
}

// Row 2 is deleted after loading. The save still updates row 1, skips the missing row without
// recreating it, and leaves 7 - 1 = 6 rows.
TEST_F(TablesTest, RowWhoseRecordHasGoneIsSkipped) {
    TTablaResultRace results;
    LoadResults(results, 1, "", error, db);
    Exec("DELETE FROM tblResult WHERE resPk = 2");
    results[0].resScore = 777;
    SaveResults(results, error, db);
    EXPECT_EQ(Score(1), 777);
    EXPECT_EQ(Number("select count(*) from tblResult"), 6);
}

}  // namespace
