// RIGHT JOINs written as LEFT JOINs: the text, and the rows it gives.
#include "db/joinrewrite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db_support.h"
#include "support/support.h"

namespace {

// One text case: name only labels the generated test, sql goes into RewriteRightJoins, and
// expected must equal the result exactly, spaces and keyword case included.
struct TRewriteCase {
    const char* name;
    const char* sql;
    const char* expected;
};

// Lets gtest name a failing parameter by its case name instead of printing the struct's raw bytes.
void PrintTo(const TRewriteCase& c, std::ostream* os) { *os << c.name; }

class RewriteText : public ::testing::TestWithParam<TRewriteCase> {};

TEST_P(RewriteText, SwapsTheSidesOfEveryRightJoin) {
    EXPECT_EQ(RewriteRightJoins(GetParam().sql), GetParam().expected);
}

// Each pair of operands trades places and the ON text stays as written: A RIGHT JOIN B ON c
// becomes B LEFT JOIN A ON c. A RIGHT JOIN group on the right is rewritten first and leads the new
// chain without its parentheses, while a group moved to the right keeps them, as JoinOnBothSides
// shows. Texts the rewrite does not take on come back unchanged: a subquery, a comma list,
// unbalanced brackets, an open quote or a join without ON. A rewritten text also reprints a later
// lowercase left join ... on in upper case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteText,
    ::testing::Values(
        TRewriteCase{"Simple", "SELECT * FROM A RIGHT JOIN B ON A.k = B.k WHERE B.x=1",
                     "SELECT * FROM B LEFT JOIN A ON A.k = B.k WHERE B.x=1"},
        TRewriteCase{"NestedOnTheRight",
                     "SELECT a FROM T RIGHT JOIN (O RIGHT JOIN P ON O.k = P.o) ON T.k = P.t;",
                     "SELECT a FROM P LEFT JOIN O ON O.k = P.o LEFT JOIN T ON T.k = P.t;"},
        TRewriteCase{"JoinOnBothSides",
                     "SELECT a FROM (A RIGHT JOIN B ON A.k = B.a) RIGHT JOIN (C RIGHT JOIN D ON "
                     "C.k = D.c) ON B.k = D.b ORDER BY a",
                     "SELECT a FROM D LEFT JOIN C ON C.k = D.c LEFT JOIN (B LEFT JOIN A ON A.k = "
                     "B.a) ON B.k = D.b ORDER BY a"},
        TRewriteCase{"LeftAndInnerJoinsStay",
                     "select * from A INNER JOIN B ON A.k=B.k RIGHT JOIN C ON C.k=(B.k) left join "
                     "D on D.k=C.k",
                     "select * from C LEFT JOIN (A INNER JOIN B ON A.k=B.k) ON C.k=(B.k) LEFT JOIN "
                     "D ON D.k=C.k"},
        TRewriteCase{"QuotedWordsAreNotKeywords",
                     "SELECT * FROM A RIGHT JOIN B ON A.k = B.k WHERE B.s = \" RIGHT JOIN x\"",
                     "SELECT * FROM B LEFT JOIN A ON A.k = B.k WHERE B.s = \" RIGHT JOIN x\""},
        TRewriteCase{"Aliases", "SELECT * FROM A AS x RIGHT JOIN B y ON x.k = y.k",
                     "SELECT * FROM B y LEFT JOIN A AS x ON x.k = y.k"},
        TRewriteCase{"NoRightJoin", "SELECT * FROM A LEFT JOIN B ON A.k = B.k",
                     "SELECT * FROM A LEFT JOIN B ON A.k = B.k"},
        TRewriteCase{"SubqueryLeftAlone", "SELECT * FROM (SELECT * FROM A) RIGHT JOIN B ON 1=1",
                     "SELECT * FROM (SELECT * FROM A) RIGHT JOIN B ON 1=1"},
        TRewriteCase{"CommaListLeftAlone", "SELECT * FROM A, B RIGHT JOIN C ON B.k = C.k",
                     "SELECT * FROM A, B RIGHT JOIN C ON B.k = C.k"},
        TRewriteCase{"UnbalancedLeftAlone", "SELECT * FROM (A RIGHT JOIN B ON A.k = B.k",
                     "SELECT * FROM (A RIGHT JOIN B ON A.k = B.k"},
        TRewriteCase{"UnterminatedQuoteLeftAlone", "SELECT * FROM A RIGHT JOIN B ON 'x",
                     "SELECT * FROM A RIGHT JOIN B ON 'x"},
        TRewriteCase{"NoConditionLeftAlone", "SELECT * FROM A RIGHT JOIN B",
                     "SELECT * FROM A RIGHT JOIN B"}),
    testing_support::CaseName());

// Only a colon followed by digits at the end is dropped, and only when a name stands before it:
// ':1' and 'x:' stay, and so does 'a:b', whose tail is no number.
TEST(ColumnNameAsWritten, DropsOnlyTheEnginesNumberSuffix) {
    EXPECT_EQ(ColumnNameAsWritten("oriPk:1"), "oriPk");
    EXPECT_EQ(ColumnNameAsWritten("oriPk:12"), "oriPk");
    EXPECT_EQ(ColumnNameAsWritten("oriPk"), "oriPk");
    EXPECT_EQ(ColumnNameAsWritten("a:b"), "a:b");
    EXPECT_EQ(ColumnNameAsWritten(":1"), ":1");
    EXPECT_EQ(ColumnNameAsWritten("x:"), "x:");
}

// Every row of a query, each row's columns joined by '|', sorted: the order
// of rows is left open by a query without ORDER BY.
std::vector<std::string> SortedRows(const std::string& path, const std::string& sql) {
    // Opened read-only, so running either form cannot change the file that the next comparison
    // reads.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // A text the engine refuses fails the test and yields no rows, which the caller's non-empty
    // check then also reports.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            // Every column, the last included, is followed by '|', and a NULL prints as NULL, so a
            // NULL and the text 'NULL' compare equal here.
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
                row += '|';
            }
            rows.push_back(row);
        }
    }
    // Reached on both paths; in SQLite, finalizing a statement that was never prepared does
    // nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Sorting makes the comparison ignore row order, which neither form fixes.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The module's own RIGHT JOIN queries give the same rows in both forms, with
// results whose pilot, origin, glider, place or task is missing.
TEST(RewriteRows, TheModulesQueriesGiveTheSameRows) {
    testing_support::TempDir dir;
    std::string path = db_testing::CopyTemplate(dir, "c.mdb");
    // Every join has a row without a partner. Origin 2 names nation 99, glider 2 maker 42, and
    // pilot 4 origin 7 and glider 9. Pilot 3 has neither, result 5 names pilot 77 and result 6
    // task 9. Results 2 to 6 have no matching geodate. A rewrite that lost the outer side of any
    // join would drop or blank one of these rows.
    db_testing::Sql(path,
                    "INSERT INTO tblNation VALUES (1, 'CH', 'SUI', 'Switzerland');"
                    "INSERT INTO tblOrigin VALUES (1, 1, 'Valais', 'VS'), (2, 99, 'Nowhere', 'NW');"
                    "INSERT INTO tblManufacturer VALUES (1, 'Ozone');"
                    "INSERT INTO tblGlider VALUES (1, 1, 'Enzo', 3), (2, 42, 'Odd', 1);"
                    "INSERT INTO tblGeoDate VALUES (1, 'WGS 84');"
                    "INSERT INTO tblPilot (pilPk, pilFirstName, oriPk, gliPk) VALUES"
                    " (1, 'A', 1, 1), (2, 'B', 2, 2), (3, 'C', NULL, NULL), (4, 'D', 7, 9);"
                    "INSERT INTO tblTask (tasPk, tasName) VALUES (1, 'T1'), (2, 'T2');"
                    "INSERT INTO tblResult (resPk, pilPk, tasPk, geoPk, resStatus) VALUES"
                    " (1, 1, 1, 1, 'GOAL'), (2, 2, 1, NULL, 'LO'), (3, 3, 1, 5, 'DNF'),"
                    " (4, 4, 2, NULL, 'LO'), (5, 77, 1, NULL, 'ABS'), (6, 1, 9, NULL, 'LO');");
    // Columns from every joined table, so a row joined to the wrong partner shows in the compared
    // text.
    const char* select =
        "SELECT tblResult.resPk, tblPilot.pilPk, tblTask.tasPk, tblOrigin.oriPk, "
        "tblOrigin.natPk, tblNation.natCode3, tblGlider.gliName, tblManufacturer.manName, "
        "tblGeoDate.gedName, tblResult.resStatus FROM ";
    // The first form nests RIGHT JOINs on both sides. The second ends in a comma list that crosses
    // every row with both tasks, plus a LEFT JOIN ON 0 that leaves the geodate columns NULL.
    for (std::string from :
         {"tblTask RIGHT JOIN ((tblNation RIGHT JOIN (tblOrigin RIGHT JOIN ((tblManufacturer "
          "RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk = tblPilot.gliPk) ON "
          "tblManufacturer.manPk = tblGlider.manPk)) ON tblOrigin.oriPk = tblPilot.oriPk) ON "
          "tblNation.natPk = tblOrigin.natPk) RIGHT JOIN (tblGeoDate RIGHT JOIN tblResult ON "
          "tblGeoDate.gedPk = tblResult.geoPk) ON tblPilot.pilPk = tblResult.pilPk) ON "
          "tblTask.tasPk = tblResult.tasPk",
          "((tblNation RIGHT JOIN tblOrigin ON tblNation.natPk = tblOrigin.natPk) RIGHT JOIN "
          "(tblManufacturer RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk = "
          "tblPilot.gliPk) ON tblManufacturer.manPk = tblGlider.manPk) ON tblOrigin.oriPk = "
          "tblPilot.oriPk) RIGHT JOIN tblResult ON tblPilot.pilPk = tblResult.pilPk, tblTask "
          "LEFT JOIN tblGeoDate ON 0"}) {
        // Each form runs without a filter and with a WHERE in doubled parentheses joined by Or,
        // which must stay after the rewritten FROM.
        for (const char* where : {"", " WHERE ((tblResult.tasPk)=1) Or ((tblResult.tasPk)=2)"}) {
            std::string sql = std::string(select) + from + where;
            std::string rewritten = RewriteRightJoins(sql);
            // Only the first form must lose every RIGHT JOIN; the comma list may keep its own, as
            // CommaListLeftAlone shows, yet its rows must still match.
            if (from.find(", tblTask") == std::string::npos) {
                EXPECT_EQ(rewritten.find("RIGHT JOIN"), std::string::npos) << rewritten;
            }
            // The original text runs as well, so the engine here must accept RIGHT JOIN itself;
            // its rows are the measure for the rewritten ones.
            std::vector<std::string> rows = SortedRows(path, sql);
            // Keeps two failed prepares from passing as two equal empty lists.
            EXPECT_FALSE(rows.empty());
            EXPECT_EQ(SortedRows(path, rewritten), rows) << rewritten;
        }
    }
}

}  // namespace
