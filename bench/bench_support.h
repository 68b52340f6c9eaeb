// What the benchmarks share: the floor they measure the module against (the
// least work that reads a set of result rows and stores their scores,
// straight on the SQLite library) and the reporter that keeps each run's time
// for the ratio printed at the end.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

inline void Check(int rc, sqlite3* db, int expected = SQLITE_OK) {
    if (rc != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

// Reads every row of `results` (the results query: key triple in columns 0
// to 2, a distance in column 42), touching every column as a load does, and
// writes the score columns of each row in one transaction through one
// prepared statement.
inline void ReadResultsAndWriteScores(sqlite3* db, const std::string& results) {
    struct Row {
        int resPk, pilPk, tasPk;
        double distance;
    };
    std::vector<Row> rows;
    sqlite3_stmt* read = nullptr;
    Check(sqlite3_prepare_v2(db, results.c_str(), -1, &read, nullptr), db);
    int columns = sqlite3_column_count(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_value(read, c));
        rows.push_back({sqlite3_column_int(read, 0), sqlite3_column_int(read, 1),
                        sqlite3_column_int(read, 2), sqlite3_column_double(read, 42)});
    }
    sqlite3_finalize(read);

    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* write = nullptr;
    Check(sqlite3_prepare_v2(db,
                             "UPDATE tblResult SET resDistance=?, resArrivalScore=?, "
                             "resDepartureScore=?, resSpeedScore=?, resDistanceScore=?, "
                             "resScore=?, resPlaceES=?, resLeadingScore=? WHERE resPk=? AND "
                             "pilPk=? AND tasPk=?",
                             -1, &write, nullptr),
          db);
    for (const Row& r : rows) {
        for (int c = 1; c <= 6; ++c) sqlite3_bind_double(write, c, r.distance);
        sqlite3_bind_int(write, 7, 0);
        sqlite3_bind_double(write, 8, -1);
        sqlite3_bind_int(write, 9, r.resPk);
        sqlite3_bind_int(write, 10, r.pilPk);
        sqlite3_bind_int(write, 11, r.tasPk);
        Check(sqlite3_step(write), db, SQLITE_DONE);
        sqlite3_reset(write);
    }
    sqlite3_finalize(write);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Collects the time per iteration of every run, by benchmark name.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
