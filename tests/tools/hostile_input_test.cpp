// The commands that take a competition in, given hostile inputs, run as the
// built tool: a file that is no file (a FIFO, a device, a folder), a file too
// large for its kind, a file that holds nothing to take in, numbers that
// are not plain decimals, and names that would steer the terminal. Every
// refusal ends promptly with a message and leaves the competition file as
// it was; nothing from outside reaches the terminal raw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/support.h"
#include "tests/tools/course_command_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::Sql;
using testing_support::WriteFile;

// The task file with `name` for its third turnpoint (JSON text).
std::string TaskFile(const std::string& name) {
    std::string text = course_testing::kTask;
    return text.replace(text.find("\"B07\""), 5, "\"" + name + "\"");
}

// The competition with its waypoints and task 1 in.
class HostileInputTest : public course_testing::CourseCommandTest {
protected:
    void SetUp() override {
        CourseCommandTest::SetUp();
        ASSERT_EQ(Run("waypoints import " + file_ + " " + dir_.File("w.cup")).status, 0);
        ASSERT_EQ(Run("task import " + file_ + " " + dir_.File("t.xctsk")).status, 0);
    }

    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
};

// A sparse file of `bytes` zero bytes: large on the outside, nothing on disk.
std::string Sparse(const fs::path& dir, const std::string& name, uintmax_t bytes) {
    const fs::path path = dir / name;
    WriteFile(path.string(), "");
    fs::resize_file(path, bytes);
    return path.string();
}

struct RefusedCase {
    std::string name;
    std::string command;  // "task import", "waypoints import" or "pilots import"
    std::function<std::string(const fs::path& dir)> input;  // gives the input's path
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedInput : public HostileInputTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInput, EndsPromptlyWithAMessageAndChangesNothing) {
    const RefusedCase& c = GetParam();
    const std::string input = c.input(dir_.Path());
    const std::string before = ReadFile(file_);
    const auto run = Run(c.command + " " + file_ + " " + input);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(ReadFile(file_) == before) << "the competition file changed";
}

std::string Fifo(const fs::path& dir) {
    const std::string path = (dir / "fifo").string();
    mkfifo(path.c_str(), 0600);
    return path;
}
std::string Device(const fs::path&) { return "/dev/zero"; }
std::string Folder(const fs::path& dir) {
    fs::create_directory(dir / "folder");
    return (dir / "folder").string();
}
// A file of `text` named `name`.
std::function<std::string(const fs::path&)> Holding(std::string name, std::string text) {
    return [name, text](const fs::path& dir) {
        WriteFile((dir / name).string(), text);
        return (dir / name).string();
    };
}

const std::string kCupHeader = "name,code,country,lat,lon,elev,style\n";
const std::string kGpxHead = "<?xml version=\"1.0\"?>\n<gpx>\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInput,
    testing::Values(
        RefusedCase{"TaskFifo", "task import", Fifo, "is not a regular file (a FIFO)"},
        RefusedCase{"TaskDevice", "task import", Device, "is not a regular file (a device)"},
        RefusedCase{"TaskFolder", "task import", Folder, "is not a regular file (a folder)"},
        RefusedCase{"TaskTooLarge", "task import",
                    [](const fs::path& dir) { return Sparse(dir, "big.xctsk", 3u << 20); },
                    "is larger than 1 MB: it cannot be an XCTrack task"},
        RefusedCase{"TaskNumberBeyondADouble", "task import",
                    Holding("t.xctsk", "{\"version\": 1e309}"), "t.xctsk: not a task file (JSON)"},
        RefusedCase{"WaypointsFifo", "waypoints import", Fifo, "is not a regular file (a FIFO)"},
        RefusedCase{"WaypointsDevice", "waypoints import", Device,
                    "is not a regular file (a device)"},
        RefusedCase{"WaypointsFolder", "waypoints import", Folder,
                    "is not a regular file (a folder)"},
        RefusedCase{"WaypointsTooLarge", "waypoints import",
                    [](const fs::path& dir) { return Sparse(dir, "big.cup", 40u << 20); },
                    "is larger than 32 MB: it cannot be a waypoint file"},
        RefusedCase{"WaypointsHeaderOnly", "waypoints import", Holding("h.cup", kCupHeader),
                    "h.cup: no waypoint in the file, only its header"},
        RefusedCase{"WaypointsHtmlNamedGpx", "waypoints import",
                    Holding("w.gpx", "<html><body>Not Found</body></html>"),
                    "not a GPX file: it starts with <html>, not <gpx>"},
        RefusedCase{"WaypointsRouteOnly", "waypoints import",
                    Holding("r.gpx", kGpxHead + "<rte><rtept lat=\"46\" lon=\"12\"><name>A</name>"
                                                "</rtept></rte></gpx>"),
                    "no waypoint (<wpt>) in the file"},
        RefusedCase{"WaypointsExponentMinutes", "waypoints import",
                    Holding("e.cup", kCupHeader + "A,A,IT,461e1N,01247.406E,0m,1\n"),
                    "has minutes out of 0..60"},
        RefusedCase{"WaypointsHexadecimal", "waypoints import",
                    Holding("x.cup", kCupHeader + "A,A,IT,4613.086N,01247.406E,0x1A,1\n"),
                    "elevation \"0x1A\" is not a height"},
        RefusedCase{"PilotsFifo", "pilots import", Fifo, "is not a regular file (a FIFO)"},
        RefusedCase{"PilotsDevice", "pilots import", Device, "is not a regular file (a device)"}),
    testing_support::CaseName());

// Old Mac programs end .cup lines with a lone CR: the points are read, not
// passed over as an empty file.
TEST_F(HostileInputTest, CupLinesEndedByCarriageReturnsAreRead) {
    WriteFile(dir_.File("cr.cup"), kCupHeader + "A,NEW1,IT,4613.086N,01247.406E,0m,1\r" +
                                       "B,NEW2,IT,4614.086N,01247.406E,0m,1\r");
    const auto run = Run("waypoints import " + file_ + " " + dir_.File("cr.cup"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Waypoints: 2 added, 0 updated"), std::string::npos) << run.out;
}

// Whether text is what a terminal may be given: printable UTF-8 and line
// ends, nothing a terminal would act on.
::testing::AssertionResult ShownSafely(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            return ::testing::AssertionFailure()
                   << "control byte " << static_cast<int>(c) << " at " << i << " in: " << text;
        }
    }
    if (!testing_support::IsWellFormedUtf8(text)) {
        return ::testing::AssertionFailure() << "not UTF-8: " << text;
    }
    return ::testing::AssertionSuccess();
}

// ESC ] 0 ; ... BEL retitles a terminal window; ESC [ 2 J clears it.
const std::string kRetitle = "\x1b]0;owned\x07";
const std::string kClear = "\x1b[2J";

TEST_F(HostileInputTest, NamesFromTheFileReachTheTerminalClean) {
    Sql(file_, "UPDATE tblTask SET tasName = '" + kRetitle +
                   "Day 1'; UPDATE tblTurnpoint SET "
                   "trnID = 'B" +
                   kClear +
                   "07' WHERE trnID = 'B07'; UPDATE tblPilot SET "
                   "pilLastName = 'A" +
                   kClear + "' WHERE pilPk = 1");
    for (const std::string& args : {"task show " + file_ + " 1",
                                    "task set " + file_ +
                                        " 1 --turnpoint LAUNCH:400 --turnpoint B01:3000:SSS "
                                        "--turnpoint B" +
                                        kClear + "07:1000 --turnpoint GOAL:400 --start 12:00",
                                    "result " + file_ + " 1 10 --comment 'x" + kRetitle + "'",
                                    "result " + file_ + " 1 10 --status 'GO" + kClear + "AL'"}) {
        const auto run = Run(args);
        EXPECT_TRUE(ShownSafely(run.out)) << args;
        EXPECT_TRUE(ShownSafely(run.err)) << args;
        EXPECT_NE(run.out.size() + run.err.size(), 0u) << args;
    }
}

TEST_F(HostileInputTest, HostileInputEchoedInMessagesReachesTheTerminalClean) {
    WriteFile(dir_.File("legs.xctsk"), TaskFile("B\\u001b[2J07"));
    std::string type = course_testing::kTask;
    WriteFile(dir_.File("type.xctsk"), type.replace(type.find("\"SSS\""), 5, "\"S\\u001b[2JS\""));
    // The second name is the first in another case: the message names it.
    WriteFile(dir_.File("dup.cup"), kCupHeader + "C,C" + kRetitle +
                                        ",IT,4613.086N,01247.406E,0m,1\n" + "D,c" + kRetitle +
                                        ",IT,4613.086N,01247.406E,0m,1\n");
    WriteFile(dir_.File("p.csv"),
              "Number,First name,Last name,Sex,Nation\n12,Ann,Lee,F," + kClear + "\n");
    for (const std::string& args : {"task import " + file_ + " " + dir_.File("legs.xctsk"),
                                    "task import " + file_ + " " + dir_.File("type.xctsk"),
                                    "waypoints import " + file_ + " " + dir_.File("dup.cup"),
                                    "pilots import " + file_ + " " + dir_.File("p.csv")}) {
        const auto run = Run(args);
        EXPECT_TRUE(ShownSafely(run.out)) << args;
        EXPECT_TRUE(ShownSafely(run.err)) << args;
        EXPECT_NE(run.out.size() + run.err.size(), 0u) << args;
    }
}

// Commands that only read take a competition file that may not be changed:
// run by a user who may not write it (root, who may write any file, runs
// them as nobody).
TEST_F(HostileInputTest, ReadOnlyFilesAreShownAndExported) {
    const fs::path out = dir_.Path() / "out";
    fs::create_directory(out);
    fs::permissions(out, fs::perms::all);
    fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    testing_support::ScopedEnv home("VENTALO_HOME", out.string());
    const std::string as =
        getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const auto run = [&](const std::string& args) {
        return testing_support::RunCommand(as + VENTALO_BUILD_DIR "/ventalo " + args,
                                           (out / "err.txt").string());
    };
    const std::string before = ReadFile(file_);
    for (const std::string& args :
         {"task show " + file_ + " 1", "task export " + file_ + " 1 " + (out / "t.xctsk").string(),
          "pilots export " + file_ + " " + (out / "p.csv").string()}) {
        const auto shown = run(args);
        EXPECT_EQ(shown.status, 0) << args << "\n" << shown.err;
    }
    EXPECT_TRUE(fs::exists(out / "t.xctsk"));
    EXPECT_NE(ReadFile((out / "p.csv").string()).find("Ana"), std::string::npos);
    // A command that writes says why it cannot.
    const auto refused = run("task import " + file_ + " " + dir_.File("t.xctsk"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("can only be read"), std::string::npos) << refused.err;
    EXPECT_TRUE(ReadFile(file_) == before);
}

}  // namespace
