// The template file new competitions are copied from.
#include <gtest/gtest.h>

#include <string>

#include "db_support.h"

namespace {

using db_testing::Sql;

// The built template must pass the intact check, hold exactly one row in each of the competition
// and info tables, leave every other table empty, and carry exactly the two report views.
TEST(Template, HoldsOneCompetitionAndOneInfoRowAndNothingElse) {
    std::string path = db_testing::BuiltTemplate();
    db_testing::ExpectIntact(path);
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblCompetition"), "1");
    EXPECT_EQ(Sql(path, "SELECT count(*) FROM tblDatabaseInfo"), "1");
    std::string tables = Sql(path,
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                             "('tblCompetition', 'tblDatabaseInfo') ORDER BY name");
    // Sql returns rows joined by '|', so the loop cuts the names at each '|' and takes the rest of
    // the string once none is left; the bound is <= so the last name is still reached after the
    // final separator.
    for (size_t at = 0; at <= tables.size();) {
        size_t end = tables.find('|', at);
        if (end == std::string::npos) end = tables.size();
        std::string table = tables.substr(at, end - at);
        EXPECT_EQ(Sql(path, "SELECT count(*) FROM " + table), "0") << table;
        at = end + 1;
    }
    // Both view names come back as one '|'-joined string in name order, so any added or missing
    // view changes it.
    EXPECT_EQ(Sql(path, "SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY name"),
              "rptPilotCompetitionResult|rptPilotCompetitionResultPerTask");
}

}  // namespace
