// The demo's tracklogs: ventalo demo --tracks flies its pilots and writes
// their result rows from the flights; ventalo tracks, reading the files
// back, must find the same flights.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Sql;

// What a result row says about a flight, keyed "task/pilot".
using TRows = std::map<std::string, std::vector<double>>;

// Status as a number (GOAL 2, LO 1, DNF 0, other -1), distance (m),
// turnpoints, start and arrival (s of the day), arrival flag, landing (deg).
TRows FlightRows(const std::string& file) {
    const std::string text = Sql(
        file,
        "SELECT tasPk || '/' || pilPk || ';' || CASE resStatus WHEN 'GOAL' THEN 2 WHEN 'LO' THEN "
        "1 WHEN 'DNF' THEN 0 ELSE -1 END || ';' || ifnull(resDistance * 1000, -1) || ';' || "
        "ifnull(resTurnpointsReached, -1) || ';' || "
        "ifnull((resSSTime - CAST(resSSTime AS INTEGER)) * 86400, -1) || ';' || "
        "ifnull((resESTime - CAST(resESTime AS INTEGER)) * 86400, -1) || ';' || "
        "ifnull(resReachedES, -1) || ';' || ifnull(resPositionLatitudeDecimal, -1) || ';' || "
        "ifnull(resPositionLongitudeDecimal, -1) FROM tblResult ORDER BY tasPk, pilPk");
    TRows rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line, '|');) {
        std::istringstream fields(line);
        std::string key, field;
        std::getline(fields, key, ';');
        while (std::getline(fields, field, ';')) rows[key].push_back(std::atof(field.c_str()));
    }
    return rows;
}

// Seconds of the day (UTC) of every B record of an IGC file.
std::vector<int> FixTimes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int> times;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 7 || line[0] != 'B') continue;
        times.push_back(std::stoi(line.substr(1, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
                        std::stoi(line.substr(5, 2)));
    }
    return times;
}

TEST(DemoTracks, CheckOutToTheFlightsTheDemoMeant) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("VENTALO_HOME", VENTALO_BUILD_DIR);
    const std::string file = dir.File("demo.mdb");
    const fs::path tracks = dir.Path() / "tracks";
    const std::string tool = VENTALO_BUILD_DIR "/ventalo";
    auto run = testing_support::RunCommand(
        "'" + tool + "' demo '" + file + "' --tracks '" + tracks.string() + "'", dir.File("e"));
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // Every task with a speed section has its folder; all together stay
    // small enough to ship with the demo.
    uintmax_t bytes = 0;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tracks)) {
        if (!entry.is_regular_file()) continue;
        bytes += entry.file_size();
        ++files;
    }
    const std::string folders = Sql(file,
                                    "SELECT group_concat(tasPk) FROM (SELECT tasPk FROM tblTask "
                                    "WHERE tasTaskType <> 'FREE' ORDER BY tasPk)");
    std::string made;
    for (int key = 1; key <= 5; ++key) {
        if (fs::is_directory(tracks / ("task-" + std::to_string(key)))) {
            made += (made.empty() ? "" : ",") + std::to_string(key);
        }
    }
    EXPECT_EQ(made, folders);
    EXPECT_GT(files, 200);
    EXPECT_LT(bytes, 50'000'000u);

    // The first task holds one log with a long gap and one that goes on
    // past the deadline (18:00 local, 16:00 UTC).
    int gaps = 0, late = 0;
    for (const auto& entry : fs::directory_iterator(tracks / "task-1")) {
        const std::vector<int> times = FixTimes(entry.path());
        ASSERT_FALSE(times.empty()) << entry.path();
        for (size_t i = 1; i < times.size(); ++i) {
            if (times[i] - times[i - 1] > 120) {
                ++gaps;
                break;
            }
        }
        if (times.back() > 16 * 3600) ++late;
    }
    EXPECT_EQ(gaps, 1);
    EXPECT_GE(late, 1);

    const TRows meant = FlightRows(file);
    std::string statuses;
    for (const std::string folder : {"task-1", "task-2", "task-3", "task-5"}) {
        const std::string key = folder.substr(5);
        run = testing_support::RunCommand("'" + tool + "' tracks '" + file + "' " + key + " '" +
                                              (tracks / folder).string() + "' --json",
                                          dir.File("e"));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // Every file fits the one pilot it is named after, by number, and
        // reads.
        const QJsonObject out =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_EQ(out["leftOut"].toArray().size(), 0) << run.out;
        const QJsonArray pilots = out["pilots"].toArray();
        const auto files = std::distance(fs::directory_iterator(tracks / folder), {});
        EXPECT_EQ(pilots.size(), files) << folder;
        for (const QJsonValue& pilot : pilots) {
            const QJsonObject line = pilot.toObject();
            EXPECT_EQ(line["matchedBy"].toString(), "number") << run.out;
            EXPECT_EQ(fs::path(line["file"].toString().toStdString()).stem().string(),
                      std::to_string(line["number"].toInt()));
        }
    }
    const TRows found = FlightRows(file);
    ASSERT_EQ(found.size(), meant.size());
    ASSERT_EQ(found.size(), 450u);
    int checked = 0;
    for (const auto& [key, values] : meant) {
        const std::vector<double>& got = found.at(key);
        ASSERT_EQ(got.size(), 8u) << key;
        EXPECT_EQ(got[0], values[0]) << key << " status";
        EXPECT_NEAR(got[1], values[1], 1.0) << key << " distance (m)";
        EXPECT_EQ(got[2], values[2]) << key << " turnpoints";
        EXPECT_NEAR(got[3], values[3], 0.5) << key << " start (s)";
        EXPECT_NEAR(got[4], values[4], 0.5) << key << " arrival (s)";
        EXPECT_EQ(got[5], values[5]) << key << " arrived";
        EXPECT_NEAR(got[6], values[6], 1e-5) << key << " landing latitude";
        EXPECT_NEAR(got[7], values[7], 1e-5) << key << " landing longitude";
        checked += got[0] >= 0;
    }
    EXPECT_GT(checked, 200);
    // The flights show every status a track can give.
    EXPECT_EQ(Sql(file,
                  "SELECT group_concat(resStatus) FROM (SELECT DISTINCT resStatus FROM tblResult "
                  "WHERE resStatus IN ('GOAL', 'LO', 'DNF') ORDER BY 1)"),
              "DNF,GOAL,LO");
}

}  // namespace

namespace {

// Tracklogs never go into a folder named like a file SQLite keeps beside
// the competition: the competition would not open any more.
TEST(DemoTracks, AFolderNamedLikeTheCompetitionsLogIsRefused) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv home("VENTALO_HOME", VENTALO_BUILD_DIR);
    const std::string file = dir.File("demo.mdb");
    auto run = testing_support::RunCommand(VENTALO_BUILD_DIR "/ventalo demo '" + file +
                                               "' --pilots 3 --tasks 1 --tracks '" + file + "-wal'",
                                           dir.File("e"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("demo.mdb-wal, where SQLite keeps"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(file + "-wal"));
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
