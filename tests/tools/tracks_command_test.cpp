// ventalo tracks on real files: simulated tracklogs of a task matched to the
// pilots, checked and written, then scored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "db/backend.h"
#include "db/coursestore.h"
#include "db/tracklines.h"
#include "demo/flightsim.h"
#include "support/course_fixture.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using course::LatLon;
using testing_support::Clock;
using testing_support::kTaskDay;
using testing_support::ReadFile;
using testing_support::Sql;

constexpr double kDay = testing_support::kTaskDayInFile;
constexpr LatLon kTakeoff{46.3, 7.6};

course::Course Race() { return testing_support::SixtyKmRace(kTakeoff, 1500); }

class TracksCommandTest : public testing::Test {
protected:
    TracksCommandTest() : env_("VENTALO_HOME", dir_.Path().string()) {}

    void SetUp() override {
        fs::copy_file(VENTALO_BUILD_DIR "/Data/Templates/Template.mdb", file_);
        Sql(file_,
            "UPDATE tblCompetition SET comUTCOffset = 120, comFormulaID = 1; "
            "INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (1, "
            "'10;70;30;2.5;1;2002;1'); "
            "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName, pilNumber, pilIDGlobal) "
            "VALUES (1, 'Ana', 'Pérez', 42, '10234'), (2, 'Ben', 'Roth', 12, NULL), "
            "(3, 'Cy', 'Ode', 15, 'CIVL 777'), (4, 'Dan', 'Ek', 7, NULL), "
            "(5, 'Eva', 'Lind', 50, NULL), (6, 'Fay', 'Nox', 60, NULL)");
        auto db = OpenSqliteBackend(DString(file_.c_str()));
        TTaskWrite write;
        write.date = kDay;
        write.name = "Day 1";
        write.course = Race();
        ASSERT_EQ(WriteStoredTask(*db, write).key, 1);
        Sql(file_, "UPDATE tblResult SET resStatus = 'ABS', resDistance = 3 WHERE pilPk = 4");
        fs::create_directory(tracks_);
    }

    // Writes a simulated flight as `name` in the tracks folder.
    demo::SimulatedFlight Fly(const std::string& name, const std::string& pilot,
                              const demo::FlightPlan& plan) {
        const course::Course c = Race();
        std::ofstream out(tracks_ / name, std::ios::binary);
        return demo::WriteSimulatedFlight(out, c, course::OptimisedRoute(c), kTaskDay,
                                          {pilot, "Glider", ""}, plan);
    }

    demo::FlightPlan Plan(double start) {
        demo::FlightPlan plan;
        plan.takeoff = Clock(11, 20);
        plan.start = start;
        plan.interval = 2;
        return plan;
    }

    testing_support::CommandRun Run(const std::string& args) {
        return testing_support::RunCommand(
            "timeout -s KILL 120 " VENTALO_BUILD_DIR "/ventalo " + args, dir_.File("err.txt"));
    }
    std::string Q(const std::string& sql) { return Sql(file_, sql); }
    double Number(const std::string& sql) { return std::stod(Q(sql)); }

    testing_support::TempDir dir_;
    testing_support::ScopedEnv env_;
    std::string file_ = dir_.File("c.mdb");
    fs::path tracks_ = dir_.Path() / "tracks";
};

TEST_F(TracksCommandTest, ChecksMatchesWritesAndTheTaskScores) {
    // By the name in the file, by number, by CIVL ID; one never leaves
    // take-off; one damaged, one nobody's.
    const demo::SimulatedFlight ana = Fly("flight-a.igc", "PEREZ Ana", Plan(Clock(12, 3)));
    demo::FlightPlan landing = Plan(Clock(12, 5));
    landing.landAt = 31'000;
    const demo::SimulatedFlight ben = Fly("012.igc", "Ben", landing);
    const demo::SimulatedFlight cy = Fly("civl777.igc", "", Plan(Clock(12, 47)));
    demo::FlightPlan stays = Plan(Clock(12, 0));
    stays.staysOnTakeoff = true;
    Fly("50.igc", "Eva Lind", stays);
    testing_support::WriteFile((tracks_ / "060.igc").string(),
                               "AXXX\r\nHFDTEDATE:010724,01\r\nB1000004618000N00736000EA\r\n");
    Fly("nobody.igc", "Zed Zero", Plan(Clock(12, 0)));
    const std::string before =
        Q("SELECT quote(resStatus) || quote(resDistance) FROM tblResult "
          "WHERE pilPk IN (4, 6) ORDER BY pilPk");

    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Task 1 (Day 1): 4 tracks checked"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nobody.igc: fits no pilot"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("060.igc, line 3: truncated fix"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("never left take-off"), std::string::npos) << run.out;

    const double task = Number("SELECT tasDistance FROM tblTask");
    // Goal: the task distance, arrival as the simulator flew it.
    EXPECT_EQ(Q("SELECT resStatus || ' ' || resReachedES FROM tblResult WHERE pilPk = 1"),
              "GOAL 1");
    EXPECT_NEAR(Number("SELECT resDistance FROM tblResult WHERE pilPk = 1"), task, 1e-9);
    EXPECT_NEAR(Number("SELECT resESTime FROM tblResult WHERE pilPk = 1"),
                kDay + *ana.endOfSpeedSection / 86'400, 0.05 / 86'400);
    // Landed out: the distance the simulator meant, to the metre.
    EXPECT_EQ(Q("SELECT resStatus FROM tblResult WHERE pilPk = 2"), "LO");
    EXPECT_NEAR(Number("SELECT resDistance FROM tblResult WHERE pilPk = 2"), ben.distance / 1000,
                0.001);
    // A late starter's race counts from his gate, 12:40.
    ASSERT_TRUE(cy.goal);
    EXPECT_NEAR(Number("SELECT resSSTime FROM tblResult WHERE pilPk = 3"),
                kDay + Clock(12, 40) / 86'400, 1e-9);
    EXPECT_NEAR(Number("SELECT resTime FROM tblResult WHERE pilPk = 3"),
                (*cy.endOfSpeedSection - Clock(12, 40)) / 86'400, 0.05 / 86'400);
    // A pilot who never left take-off has no leading coefficient.
    EXPECT_EQ(Q("SELECT resStatus || ' ' || quote(resLeadingCoeff) FROM tblResult WHERE pilPk = 5"),
              "DNF NULL");
    // The first starter, in goal, leads; the one who landed has more.
    const double leader = Number("SELECT resLeadingCoeff FROM tblResult WHERE pilPk = 1");
    EXPECT_GT(leader, 0);
    EXPECT_GT(Number("SELECT resLeadingCoeff FROM tblResult WHERE pilPk = 2"), leader);
    // Pilots without a checked track keep their rows.
    EXPECT_EQ(Q("SELECT quote(resStatus) || quote(resDistance) FROM tblResult WHERE pilPk IN "
                "(4, 6) ORDER BY pilPk"),
              before);

    const auto score = Run("score " + file_ + " 1");
    ASSERT_EQ(score.status, 0) << score.err;
    EXPECT_GT(Number("SELECT resScore FROM tblResult WHERE pilPk = 1"),
              Number("SELECT resScore FROM tblResult WHERE pilPk = 2"));
    // The leader's leading points (departure and leading columns together)
    // are the most and all there are.
    const auto leading = [&](int pilot) {
        return Number("SELECT resDepartureScore + resLeadingScore FROM tblResult WHERE pilPk = " +
                      std::to_string(pilot));
    };
    EXPECT_GT(leading(1), 0);
    EXPECT_GT(leading(1), leading(2));
    EXPECT_GT(leading(1), leading(3));
}

TEST_F(TracksCommandTest, TheTaskPageDrawsTheCheckedFlightsAndLinksEachPilotToHis) {
    Fly("flight-a.igc", "PEREZ Ana", Plan(Clock(12, 3)));
    demo::FlightPlan landing = Plan(Clock(12, 5));
    landing.landAt = 31'000;
    const demo::SimulatedFlight ben = Fly("012.igc", "Ben", landing);
    ASSERT_EQ(Run("tracks " + file_ + " 1 " + tracks_.string()).status, 0);
    // Each line ends where the pilot landed.
    std::optional<std::vector<course::LatLon>> line =
        ParseTrackLineText(Q("SELECT tlnPoints FROM tblTrackLine WHERE pilPk = 2"));
    ASSERT_TRUE(line && line->size() >= 2);
    EXPECT_LT(course::Distance(line->back(), ben.landing), 2);
    EXPECT_EQ(Q("SELECT group_concat(pilPk) FROM (SELECT pilPk FROM tblTrackLine ORDER BY pilPk)"),
              "1,2");

    const std::string page = dir_.File("Task1.htm");
    const auto report = Run("report " + file_ + " --task 1 --out " + page);
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string html = testing_support::ReadFile(page);
    for (const char* part :
         {"<g class=\"track\" id=\"track-1\"><title>42 Ana Pérez</title>",
          "<g class=\"track\" id=\"track-2\"><title>12 Ben Roth</title>",
          "<a href=\"#track-1\">Ana Pérez</a>", "<a href=\"#track-2\">Ben Roth</a>"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // Pilots without a flight on the map are not linked.
    EXPECT_EQ(html.find("#track-3"), std::string::npos);
    EXPECT_NE(html.find("class=\"ContenidoName\">Dan Ek</td>"), std::string::npos);
}

TEST_F(TracksCommandTest, TracklogsAndPublishGiveTheScoredSiteInTwoCommands) {
    Fly("flight-a.igc", "PEREZ Ana", Plan(Clock(12, 3)));
    demo::FlightPlan landing = Plan(Clock(12, 5));
    landing.landAt = 31'000;
    Fly("012.igc", "Ben", landing);
    ASSERT_EQ(Run("tracks " + file_ + " 1 " + tracks_.string()).status, 0);
    const std::string site = dir_.File("site");
    const auto publish = Run("publish " + file_ + " " + site);
    ASSERT_EQ(publish.status, 0) << publish.err;

    EXPECT_GT(Number("SELECT resScore FROM tblResult WHERE pilPk = 1"),
              Number("SELECT resScore FROM tblResult WHERE pilPk = 2"));
    EXPECT_GT(Number("SELECT resScore FROM tblResult WHERE pilPk = 2"), 0);
    const std::string task = testing_support::ReadFile(site + "/task-1.html");
    EXPECT_NE(task.find("<a href=\"#track-1\">Ana Pérez</a>"), std::string::npos);
    EXPECT_NE(task.find("id=\"track-2\""), std::string::npos);
    const std::string standings = testing_support::ReadFile(site + "/standings.html");
    EXPECT_NE(standings.find("Ana Pérez"), std::string::npos);
}

TEST_F(TracksCommandTest, AFileWithoutTheTableOfLinesGetsItsResultsAndIsToldHowToKeepThem) {
    Sql(file_, "DROP TABLE tblTrackLine");
    Fly("012.igc", "Ben", Plan(Clock(12, 5)));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The flights' lines were not kept for the task's map: the file has no "
                           "table for them (ventalo upgrade " +
                           file_ + " adds it)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Q("SELECT resStatus FROM tblResult WHERE pilPk = 2"), "GOAL");

    const auto upgrade = Run("upgrade " + file_);
    ASSERT_EQ(upgrade.status, 0) << upgrade.err;
    EXPECT_NE(upgrade.out.find("added tblTrackLine"), std::string::npos) << upgrade.out;
    const auto again = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("not kept"), std::string::npos) << again.err;
    EXPECT_EQ(Q("SELECT count(*) FROM tblTrackLine"), "1");
}

TEST_F(TracksCommandTest, JsonListsEveryPilotAndEveryFileLeftOut) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    Fly("x.igc", "Nobody", Plan(Clock(12, 3)));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string() + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
    const QJsonObject top = doc.object();
    EXPECT_EQ(top["written"].toInt(), 1);
    const QJsonObject pilot = top["pilots"].toArray().at(0).toObject();
    EXPECT_EQ(pilot["number"].toInt(), 12);
    EXPECT_EQ(pilot["matchedBy"].toString(), "number");
    EXPECT_EQ(pilot["status"].toString(), "GOAL");
    EXPECT_EQ(pilot["start"].toString(), "12:00:00");
    EXPECT_GT(pilot["leading"].toDouble(), 0);
    EXPECT_TRUE(
        top["leftOut"].toArray().at(0).toObject()["reason"].toString().contains("fits no pilot"));
}

TEST_F(TracksCommandTest, TwoTracksForOnePilotStopTheRunUntilOneIsGiven) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    Fly("ben.igc", "Ben Roth", Plan(Clock(12, 23)));
    const std::string before = ReadFile(file_);
    const auto refused = Run("tracks " + file_ + " 1 " + tracks_.string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("pilot 12 (Ben Roth) has 2 tracks"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(ReadFile(file_) == before);

    const auto given = Run("tracks " + file_ + " 1 --pilot 12=" + (tracks_ / "ben.igc").string());
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_NEAR(Number("SELECT resSSTime FROM tblResult WHERE pilPk = 2"),
                kDay + Clock(12, 20) / 86'400, 1e-9);
}

TEST_F(TracksCommandTest, BadArgumentsAndFilesAreRefusedWithNothingWritten) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    const std::string before = ReadFile(file_);
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    for (const Case& c : {
             Case{"tracks " + file_, 2, "give the competition file and the task"},
             Case{"tracks " + file_ + " 1", 2, "give the tracklogs to check"},
             Case{"tracks " + file_ + " 9 " + tracks_.string(), 1,
                  "The competition file has no task 9"},
             Case{"tracks " + file_ + " 1 " + dir_.File("none"), 1, "no file or folder"},
             Case{"tracks " + file_ + " 1 --pilot 99=" + (tracks_ / "012.igc").string(), 1,
                  "no pilot number 99"},
             Case{"tracks " + file_ + " 1 --pilot 12", 2, "--pilot needs NUMBER=IGCFILE"},
             Case{"tracks " + dir_.File("missing.mdb") + " 1 " + tracks_.string(), 1,
                  "is not a competition file"},
         }) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    }
    EXPECT_TRUE(ReadFile(file_) == before);
}

// The threads of a process (1 for a process that has ended).
int ThreadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return 1;
}

// Ctrl-C while the tracks are being checked: the run stops and writes
// nothing. Many pilots' tracks keep the check busy; its worker thread says
// it has begun.
TEST_F(TracksCommandTest, InterruptedRunWritesNothing) {
    std::string pilots;
    for (int n = 100; n < 400; ++n) {
        pilots += std::string(pilots.empty() ? "" : ", ") + "('P', 'N" + std::to_string(n) + "', " +
                  std::to_string(n) + ")";
    }
    Sql(file_, "INSERT INTO tblPilot (pilFirstName, pilLastName, pilNumber) VALUES " + pilots);
    Fly("100.igc", "", Plan(Clock(12, 3)));
    const std::string flight = ReadFile((tracks_ / "100.igc").string());
    // Each file with bytes of its own, so that none is another's copy.
    for (int n = 100; n < 400; ++n) {
        testing_support::WriteFile((tracks_ / (std::to_string(n) + ".igc")).string(),
                                   flight + "LXXX" + std::to_string(n) + "\r\n");
    }
    const std::string before = ReadFile(file_);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(VENTALO_BUILD_DIR "/ventalo", "ventalo", "tracks", file_.c_str(), "1",
              tracks_.c_str(), nullptr);
        _exit(127);
    }
    // Matching runs on the one thread; the check on more.
    int status = 0;
    while (ThreadsOf(child) < 2 && waitpid(child, &status, WNOHANG) == 0) usleep(100);
    kill(child, SIGINT);
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(ReadFile(file_) == before);
}

// A tracklog of fixes every 2 s at 10 m/s through `points`, from `local`
// seconds of the task day, as an instrument writes it (UTC+2).
std::string IgcThrough(const std::vector<LatLon>& points, double local) {
    std::string text = "AXXX001\r\nHFDTEDATE:010724,01\r\n";
    const auto fix = [&](LatLon at, double t) {
        const long utc = std::lround(t) - 2 * 3600;
        const auto angle = [](double degrees, int width, char plus, char minus) {
            const long milli = std::lround(std::abs(degrees) * 60'000);
            char out[32];
            std::snprintf(out, sizeof out, "%0*ld%05ld%c", width, milli / 60'000, milli % 60'000,
                          degrees < 0 ? minus : plus);
            return std::string(out);
        };
        char line[96];
        std::snprintf(line, sizeof line, "B%02ld%02ld%02ld%s%sA0150001500\r\n", utc / 3600,
                      utc / 60 % 60, utc % 60, angle(at.lat, 2, 'N', 'S').c_str(),
                      angle(at.lon, 3, 'E', 'W').c_str());
        text += line;
    };
    double t = local;
    fix(points.front(), t);
    for (size_t i = 1; i < points.size(); ++i) {
        const course::Geodesic leg = course::Inverse(points[i - 1], points[i]);
        for (double d = 20; d < leg.distance; d += 20) {
            fix(course::Destination(points[i - 1], leg.azimuthAtA, d), t += 2);
        }
        fix(points[i], t += 2);
    }
    return text;
}

// With the competition's tolerance unset, a cylinder counts within 0.1 % of
// its radius: a pilot turning 0.5 m outside the 2 km second turnpoint (the
// file's positions are good to about a metre) makes it, one turning 10 m
// (0.5 %) outside does not.
TEST_F(TracksCommandTest, TheDefaultToleranceIsATenthOfAPercent) {
    ASSERT_EQ(Q("SELECT quote(comCylinderTolerance) FROM tblCompetition"), "NULL");
    const LatLon tp1 = Race().turnpoints[2].turnpoint.position;
    const LatLon tp2 = Race().turnpoints[3].turnpoint.position;
    const double towardsTp1 = course::Inverse(tp2, tp1).azimuthAtA;
    const auto turning = [&](double metres) {
        return IgcThrough({kTakeoff, tp1, course::Destination(tp2, towardsTp1, metres), tp1},
                          Clock(12, 5));
    };
    testing_support::WriteFile((tracks_ / "012.igc").string(), turning(2000.5));
    testing_support::WriteFile((tracks_ / "015.igc").string(), turning(2010));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Q("SELECT group_concat(resTurnpointsReached) FROM (SELECT resTurnpointsReached FROM "
                "tblResult WHERE pilPk IN (2, 3) ORDER BY pilPk)"),
              "3,2");
}

// A FIFO never holds a run up: as a tracklog given to a pilot, as a path
// named, or among the files of a folder.
TEST_F(TracksCommandTest, AFifoIsRefusedOrLeftOutNotWaitedOn) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    const std::string fifo = (tracks_ / "042.igc").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string before = ReadFile(file_);
    const auto given = Run("tracks " + file_ + " 1 --pilot 42=" + fifo);
    EXPECT_EQ(given.status, 1);
    EXPECT_NE(
        given.err.find("--pilot 42=" + fifo + ": the tracklog is not a regular file (a FIFO)"),
        std::string::npos)
        << given.err;
    const auto named = Run("tracks " + file_ + " 1 " + fifo);
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find(fifo + " is not a regular file or a folder"), std::string::npos)
        << named.err;
    EXPECT_TRUE(ReadFile(file_) == before);
    // In a folder: the other files are checked.
    const auto folder = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(Q("SELECT resStatus FROM tblResult WHERE pilPk = 2"), "GOAL");
}

// The header of a file that fits no pilot by its name is read a line of
// IGC text at most: a huge file without a line end costs no memory.
TEST_F(TracksCommandTest, AHugeFileWithoutLineEndsIsReadNoFurtherThanALine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    Fly("012.igc", "", Plan(Clock(12, 3)));
    const fs::path huge = tracks_ / "nobody.igc";
    std::ofstream(huge) << "AXXX";
    fs::resize_file(huge, 3ull << 30);  // 3 GB of zero bytes, nothing on disk
    // Address space for the tool and its threads, far below the file.
    const auto run = testing_support::RunCommand(
        "ulimit -v 1000000; timeout -s KILL 120 " VENTALO_BUILD_DIR "/ventalo tracks " + file_ +
            " 1 " + tracks_.string(),
        dir_.File("err.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("nobody.igc: fits no pilot"), std::string::npos) << run.out;
}

// One tracklog is one pilot's flight: given to two pilots, or copied under
// two pilots' numbers, it counts for neither and nothing is written.
TEST_F(TracksCommandTest, OneTracklogForTwoPilotsIsRefused) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    const std::string one = (tracks_ / "012.igc").string();
    fs::copy_file(one, dir_.File("015.igc"));
    const std::string before = ReadFile(file_);
    const auto given = Run("tracks " + file_ + " 1 --pilot 12=" + one + " --pilot 15=" + one);
    EXPECT_EQ(given.status, 1);
    EXPECT_NE(given.err.find("gives the tracklog " + one + " to pilots 12 and 15"),
              std::string::npos)
        << given.err;
    const auto copied = Run("tracks " + file_ + " 1 " + one + " " + dir_.File("015.igc"));
    EXPECT_EQ(copied.status, 1);
    EXPECT_NE(
        copied.err.find("are one tracklog, fitting pilot 15 (Cy Ode) and pilot 12 (Ben Roth)"),
        std::string::npos)
        << copied.err;
    EXPECT_TRUE(ReadFile(file_) == before);
}

// Two files in a folder fit one pilot: the one given to him counts, the
// other is listed as left out.
TEST_F(TracksCommandTest, AGivenFileSettlesTwoFilesOfAFolder) {
    Fly("012.igc", "", Plan(Clock(12, 3)));
    Fly("ben.igc", "Ben Roth", Plan(Clock(12, 23)));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string() +
                         " --pilot 12=" + (tracks_ / "ben.igc").string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("012.igc: fits pilot 12, who was given another file"), std::string::npos)
        << run.out;
    EXPECT_NEAR(Number("SELECT resSSTime FROM tblResult WHERE pilPk = 2"),
                kDay + Clock(12, 20) / 86'400, 1e-9);
}

// A name typed with decomposed accents (e and U+0301) is the name typed
// with composed ones.
TEST_F(TracksCommandTest, ANameWithDecomposedAccentsFindsItsPilot) {
    Fly("flight.igc", "PERE\xCC\x81Z Ana", Plan(Clock(12, 3)));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Q("SELECT resStatus FROM tblResult WHERE pilPk = 1"), "GOAL");
}

// Names from the competition file and from the files' names never steer
// the terminal, and a line break in a file name forges no line.
TEST_F(TracksCommandTest, NamesReachTheTerminalClean) {
    Sql(file_,
        "UPDATE tblTask SET tasName = 'Day\x1b]0;owned\x07 1'; UPDATE tblPilot SET "
        "pilLastName = 'Roth\x1b[2J' WHERE pilPk = 2");
    Fly("012.igc", "", Plan(Clock(12, 3)));
    Fly("x\nWrote 99 results into everything.igc", "Nobody", Plan(Clock(12, 3)));
    const auto run = Run("tracks " + file_ + " 1 " + tracks_.string());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& text : {run.out, run.err}) {
        for (char c : text) {
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n')
                << "control byte " << static_cast<int>(c) << " in: " << text;
        }
    }
    EXPECT_EQ(run.out.find("\nWrote 99"), std::string::npos) << run.out;
    // A usage error keeps its own line break.
    const auto usage = Run("tracks " + file_);
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("give the competition file and the task\nUsage: ventalo tracks "),
              std::string::npos)
        << usage.err;
}

}  // namespace
