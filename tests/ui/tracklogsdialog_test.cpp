// Task → Tracklogs…: files matched to pilots (and matches fixed by hand),
// checked behind the wait window, shown per pilot, and written only by
// Save, in one piece.
#include "tools/host/tracklogsdialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "demo/flightsim.h"
#include "tests/ui/hostdialog_support.h"

namespace {

namespace fs = std::filesystem;

// What a checked track writes into a result row.
const std::string kFlightColumns =
    "resStatus || '|' || resDistance || '|' || resSSTime || '|' || resESTime || '|' || "
    "ifnull(resLeadingCoeff, '') || '|' || resTurnpointsReached";
using ui_testing::CatchHostMessage;
using ui_testing::Child;

// Task 1 of the demo with a folder of tracklogs: the first three pilots by
// their numbers (the third lands out), the fourth by the name in an
// instrument's file name, a file of nobody, and a broken file of the fifth.
class TracklogsDialogTest : public ui_testing::DemoCompetitionTest {
protected:
    // Loads task 1 and writes the tracks folder the fixture's comment describes. At least five
    // pilots are needed, because tracks are written for the pilots at indexes 0 to 4.
    void SetUp() override {
        DemoCompetitionTest::SetUp();
        dialog_ = std::make_unique<TTracklogsDialog>(Path(), 1, nullptr);
        QString error;
        ASSERT_TRUE(dialog_->Load(error)) << error.toStdString();
        const TTrackTask& task = dialog_->Task();
        const auto& pilots = task.pilots;
        ASSERT_GE(pilots.size(), 5u);
        fs::create_directories(tracks_);
        for (int i = 0; i < 3; ++i) {
            // The three files are named by pilot number; only the third gets a landing value, and
            // Fly sets landAt only when the value is positive. The flights are kept for the
            // distance check in CheckedFlightsAreShownAndSaveWritesOnlyTheirPilots.
            meant_.push_back(Fly(std::to_string(pilots[i].number) + ".igc",
                                 TrackPilotName(pilots[i]), i == 2 ? 30000 : -1));
        }
        // This file name carries no pilot number, so only the pilot name written into the track
        // can match it.
        Fly("2003-07-14-XCT-ABC-01.igc", TrackPilotName(pilots[3]), -1);
        Fly("stranger.igc", "Nobody Known", -1);
        // A short file named by the fifth pilot's number. It matches that pilot but fails the
        // check, and then appears among the left-out files.
        testing_support::WriteFile((tracks_ / (std::to_string(pilots[4].number) + ".igc")).string(),
                                   "AXCT001\r\nHFDTE140703\r\nB1200004548000N01146800EA");
    }

    // Writes a simulated flight along the task's optimised route: takeoff at 11:40 (42000 s), a
    // start 120 s after the first gate and a fix every 5 s. The pilot's name goes into the file's
    // header.
    demo::SimulatedFlight Fly(const std::string& name, const std::string& pilot, double land_at) {
        const TTrackTask& task = dialog_->Task();
        const course::Course& c = task.task.course;
        demo::FlightPlan plan;
        plan.takeoff = 11 * 3600 + 40 * 60;
        plan.start = c.startGates.front() + 120;
        plan.interval = 5;
        if (land_at > 0) plan.landAt = land_at;
        std::ofstream out(tracks_ / name, std::ios::binary);
        return demo::WriteSimulatedFlight(out, c, course::OptimisedRoute(c), task.day,
                                          {pilot, "Glider", ""}, plan);
    }

    // Finds the table row whose first column shows the file name. If none does, it records a
    // failure and returns 0.
    int Row(const std::string& file_name) const {
        const auto& matches = dialog_->Matches();
        auto* table = Child<QTableWidget>(dialog_.get(), "TableMatches");
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->text().toStdString() == file_name) return r;
        }
        ADD_FAILURE() << "no row for " << file_name << " among " << matches.size();
        return 0;
    }
    // Returns the pilot index matched to the file: -1 when it fits no pilot, and -2 when the file
    // is no longer among the matches.
    int PilotOf(const std::string& file_name) const {
        for (const tracks::TrackMatch& m : dialog_->Matches()) {
            if (fs::path(m.file).filename() == file_name) return m.pilot;
        }
        return -2;
    }
    // pilot_index indexes the task's pilots, and its key is used as pilPk.
    std::string Result(int pilot_index, const std::string& columns) {
        return Sql("SELECT " + columns + " FROM tblResult WHERE tasPk = 1 AND pilPk = " +
                   std::to_string(dialog_->Task().pilots[pilot_index].key));
    }

    std::unique_ptr<TTracklogsDialog> dialog_;
    // The tracks folder sits inside the fixture's own temporary directory.
    fs::path tracks_ = dir_.Path() / "tracks";
    std::vector<demo::SimulatedFlight> meant_;
};

TEST_F(TracklogsDialogTest, AFolderIsMatchedByNumberAndNameAndTheRestIsShown) {
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    auto* table = Child<QTableWidget>(dialog_.get(), "TableMatches");
    // Six files: three named by number, the one matched by name, the stranger and the broken file.
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(PilotOf(std::to_string(dialog_->Task().pilots[1].number) + ".igc"), 1);
    EXPECT_EQ(PilotOf("2003-07-14-XCT-ABC-01.igc"), 3);
    EXPECT_EQ(PilotOf("stranger.igc"), -1);
    EXPECT_TRUE(table->item(Row("stranger.igc"), 2)->text().contains("fits no pilot"));
    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(Row("2003-07-14-XCT-ABC-01.igc"), 1));
    ASSERT_NE(combo, nullptr);
    // Entry 0 is "left out", so pilot index 3 sits at combo index 4.
    EXPECT_EQ(combo->currentIndex(), 4);  // after "left out"
    // Nothing is written before Save, and Save needs a check.
    EXPECT_FALSE(Child<QPushButton>(dialog_.get(), "ButtonSave")->isEnabled());

    auto missing = CatchHostMessage();
    // A path that does not exist is refused with a message.
    EXPECT_FALSE(dialog_->AddPaths({QString::fromStdString(dir_.File("none"))}));
    EXPECT_TRUE(missing->contains("no file or folder")) << missing->toStdString();
}

TEST_F(TracklogsDialogTest, CheckedFlightsAreShownAndSaveWritesOnlyTheirPilots) {
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    // Pilot 6 has no file; its row is read before Check so it can be compared after Save.
    std::string untouched = Result(6, kFlightColumns);
    std::string before = Dump();
    ASSERT_TRUE(dialog_->Check());
    // Check works behind the wait window but writes nothing to the file.
    EXPECT_TRUE(Dump() == before) << "the file changed";
    ASSERT_TRUE(dialog_->Checked().has_value());
    const TCheckedRun& run = *dialog_->Checked();
    // Four lines, for pilot indexes 0 to 3; the stranger and the broken file are the two left out.
    ASSERT_EQ(run.lines.size(), 4u);
    auto* flights = Child<QTableWidget>(dialog_.get(), "TableFlights");
    EXPECT_EQ(flights->rowCount(), 4);
    // The broken file and the stranger are left out, named.
    ASSERT_EQ(run.leftOut.size(), 2u);
    QString left = Child<QLabel>(dialog_.get(), "LabelLeftOut")->text();
    EXPECT_TRUE(left.contains("stranger.igc")) << left.toStdString();
    EXPECT_TRUE(left.contains(QString("%1.igc").arg(dialog_->Task().pilots[4].number)))
        << left.toStdString();

    ASSERT_TRUE(dialog_->Save());
    EXPECT_EQ(Result(0, "resStatus"), "GOAL");
    EXPECT_EQ(Result(2, "resStatus"), "LO");
    // The simulated distance is in metres and the stored one in km, so it is divided by 1000 and
    // compared within 0.01.
    EXPECT_NEAR(std::stod(Result(2, "resDistance")), meant_[2].distance / 1000, 0.01);
    EXPECT_EQ(Result(6, kFlightColumns), untouched);
    EXPECT_EQ(Sql("SELECT tasNeedsComputing FROM tblTask WHERE tasPk = 1"), "1");
    // The flights' lines are kept for the task's map.
    EXPECT_EQ(Sql("SELECT count(*) FROM tblTrackLine WHERE tasPk = 1 AND tlnPoints <> ''"), "4");
}

TEST_F(TracklogsDialogTest, AFileWithoutTheTableOfLinesGetsItsResultsAndSaysSo) {
    // Without the line table, Save must still write the results and then report that the lines
    // were not kept.
    Sql("DROP TABLE tblTrackLine");
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    ASSERT_TRUE(dialog_->Check());
    auto message = CatchHostMessage();
    ASSERT_TRUE(dialog_->Save());
    EXPECT_EQ(Result(0, "resStatus"), "GOAL");
    EXPECT_TRUE(message->contains("lines were not kept for the task's map"))
        << message->toStdString();
}

TEST_F(TracklogsDialogTest, AFileGivenToAnotherPilotCountsForHim) {
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    // The stranger's file is given to pilot index 7 by hand.
    dialog_->ChoosePilot(Row("stranger.igc"), 7);
    EXPECT_EQ(PilotOf("stranger.igc"), 7);
    // And a file left out by hand is not checked.
    dialog_->ChoosePilot(Row("2003-07-14-XCT-ABC-01.igc"), -1);
    // Leaving a file out takes it off the matches, so PilotOf falls through to -2 and the file is
    // not checked.
    EXPECT_EQ(PilotOf("2003-07-14-XCT-ABC-01.igc"), -2);
    ASSERT_TRUE(dialog_->Check());
    std::vector<int> checked;
    for (const TCheckedLine& line : dialog_->Checked()->lines)
        checked.push_back(line.pilot->number);
    const auto& pilots = dialog_->Task().pilots;
    // The vector comparison also checks order: the three numbered pilots, then pilot 7.
    EXPECT_EQ(checked, (std::vector<int>{pilots[0].number, pilots[1].number, pilots[2].number,
                                         pilots[7].number}));
}

TEST_F(TracklogsDialogTest, TwoFilesForOnePilotAreRefusedUntilOneIsLeftOut) {
    std::string first = std::to_string(dialog_->Task().pilots[0].number);
    // A second copy of the first pilot's track gives that pilot two files.
    fs::copy_file(tracks_ / (first + ".igc"), tracks_ / (first + "-again.igc"));
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Check());
    // The refusal names the pilot by number.
    EXPECT_TRUE(message->contains("pilot " + QString::fromStdString(first)))
        << message->toStdString();
    // A refused Check leaves no checked run, so Save has nothing to write.
    EXPECT_FALSE(dialog_->Checked().has_value());
    dialog_->ChoosePilot(Row(first + "-again.igc"), -1);
    EXPECT_TRUE(dialog_->Check());
}

TEST_F(TracklogsDialogTest, CancelAndAFailedWriteLeaveTheFileAsItWas) {
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    ASSERT_TRUE(dialog_->Check());
    // The constraint, added after Check, refuses any LO status, so Save fails at the third pilot's
    // row after the check itself has passed.
    testing_support::AddCheckConstraint(path_, "tblResult", "resStatus <> ''LO''");
    std::string before = Dump();
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(message->startsWith("The results were not saved: ")) << message->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";

    // Cancelling after a failed Save still writes nothing.
    Child<QPushButton>(dialog_.get(), "ButtonCancel")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

}  // namespace

namespace {

// The course replaced by another program between Check and Save: the
// flights were checked against the old one, so Save writes nothing.
TEST_F(TracklogsDialogTest, ACourseChangedAfterTheCheckIsNotWrittenAgainst) {
    ASSERT_TRUE(dialog_->AddPaths({QString::fromStdString(tracks_.string())}));
    ASSERT_TRUE(dialog_->Check());
    // Widens turnpoint 2 of task 1 after the check, as another program could; Save must compare
    // the course and refuse.
    Sql("UPDATE tblTaskTurnpoint SET ttpRadius = ttpRadius + 500 WHERE tasPk = 1 AND ttpNr = 2");
    const std::string before = Dump();
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(
        message->contains("The course of task 1 was changed in the competition file while "
                          "the tracklogs were checked: nothing was written"))
        << message->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

}  // namespace
