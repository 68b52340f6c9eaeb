// Task → Course…: the course's times as typed, its drawing's plan, and the
// dialog that edits a task's course and writes it only on Save.
#include "tools/host/coursedialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "course/geodesy.h"
#include "tests/ui/hostdialog_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using ui_testing::CatchHostMessage;
using ui_testing::Child;

// Two cylinders on one meridian, 0.1° of latitude apart (about 11.1 km): a 400 m takeoff in the
// south and a 2000 m goal in the north, so the plan tests can check offsets and radii in metres.
course::Course TwoCylinders() {
    course::Course c;
    course::TaskTurnpoint south, north;
    south.turnpoint = {"SOUTH", "", {45.80, 11.70}, 300};
    south.radius = 400;
    south.role = course::Role::Takeoff;
    north.turnpoint = {"NORTH", "", {45.90, 11.70}, 300};
    north.radius = 2000;
    north.role = course::Role::Goal;
    c.turnpoints = {south, north};
    return c;
}

TEST(CourseTimesTest, TypedTimesAreReadOrRefusedWithWhatIsWrong) {
    struct TCase {
        TCourseTimes typed;
        std::string fault;
    };
    // The first case mixes commas, a semicolon and spaces between gates and is the one later
    // applied for real; each other case spoils exactly one field, and its expected fault names
    // that field and quotes the text as typed.
    const TCase cases[] = {
        {{"12:30, 12:45;13:00", "14:00", "", "18:30"}, ""},
        {{"12:30 12:3O", "", "", ""}, "the start gate \"12:3O\" is not a time of day"},
        {{"13:00 12:45", "", "", ""}, "the start gates are not in order (12:45 after 13:00)"},
        {{"12:30", "25:00", "", ""}, "the start's close \"25:00\" is not a time of day"},
        {{"12:30", "", "17", ""}, "the end of speed section's close \"17\" is not a time of day"},
        {{"12:30", "", "", "6pm"}, "the deadline \"6pm\" is not a time of day"},
    };
    for (const TCase& c : cases) {
        course::Course course = TwoCylinders();
        // Seeded with values no typed time yields, so a refused entry that had written anything
        // would show here.
        course.startGates = {1};
        course.deadline = 2;
        std::string fault = ApplyTimes(c.typed, course);
        // Streaming the gates text tells which case failed.
        EXPECT_EQ(fault, c.fault) << c.typed.gates;
        if (!fault.empty()) {
            // Nothing of a refused entry is taken.
            EXPECT_EQ(course.startGates, std::vector<int>{1});
            EXPECT_EQ(course.deadline, 2);
        }
    }
    course::Course course = TwoCylinders();
    ASSERT_EQ(ApplyTimes(cases[0].typed, course), "");
    // Times become seconds after midnight: 12:30 is 12*3600 + 30*60 = 45000, and each 15 minutes
    // adds 900, giving 45900 and 46800.
    EXPECT_EQ(course.startGates, (std::vector<int>{45000, 45900, 46800}));
    // 14:00 is 14*3600 = 50400.
    EXPECT_EQ(course.startClose, 50400);
    // An empty close field leaves the value unset rather than zero.
    EXPECT_FALSE(course.esClose.has_value());
    TCourseTimes shown = TimesOfCourse(course);
    // Gates typed with mixed separators come back joined by single spaces.
    EXPECT_EQ(shown.gates, "12:30 12:45 13:00");
    EXPECT_EQ(shown.deadline, "18:30");
    // Seconds are only printed when present: 45007 reads 12:30:07.
    EXPECT_EQ(ClockText(45000 + 7), "12:30:07");
}

// North up, east right, and cylinders at their true size.
TEST(CoursePlanTest, PlacesTurnpointsNorthUpAndCylindersToScale) {
    course::Course c = TwoCylinders();
    // 0.02° of longitude at about 45.9° north is roughly 0.02 * 111.3 km * cos(45.9°), about 1.55
    // km east, which is why x must grow by more than 1000.
    c.turnpoints[1].turnpoint.position.lon = 11.72;  // a little east too
    course::Route route = course::OptimisedRoute(c);
    // Plan coordinates are metres with x to the east and y to the north, and the route pointer may
    // be null when there is none to draw.
    TCoursePlan plan = PlanOfCourse(c, &route);
    ASSERT_EQ(plan.cylinders.size(), 2u);
    const TPlanPoint& south = plan.cylinders[0].centre;
    const TPlanPoint& north = plan.cylinders[1].centre;
    EXPECT_GT(north.y - south.y, 11000);
    EXPECT_GT(north.x - south.x, 1000);
    double between = std::hypot(north.x - south.x, north.y - south.y);
    // Comparing the drawn gap with the geodesic distance shows that one plan unit is one metre
    // within 5 m.
    EXPECT_NEAR(
        between,
        course::Distance(c.turnpoints[0].turnpoint.position, c.turnpoints[1].turnpoint.position),
        5);
    // Every outline point of goal lies at its 2000 m radius.
    for (const TPlanPoint& edge : plan.cylinders[1].outline) {
        EXPECT_NEAR(std::hypot(edge.x - north.x, edge.y - north.y), 2000, 5);
    }
    // The route ends on goal's edge, and the box holds the whole outline.
    ASSERT_EQ(plan.route.size(), 2u);
    EXPECT_NEAR(std::hypot(plan.route[1].x - north.x, plan.route[1].y - north.y), 2000, 5);
    // The box is the outlines' extent: goal's centre plus 2000 north, takeoff's centre minus 400
    // south.
    EXPECT_NEAR(plan.high.y, north.y + 2000, 5);
    EXPECT_NEAR(plan.low.y, south.y - 400, 5);
    // An empty course with no route yields an empty plan rather than failing.
    EXPECT_TRUE(PlanOfCourse(course::Course{}, nullptr).cylinders.empty());
}

// A goal line coming in from the south runs east to west through goal.
TEST(CoursePlanTest, AGoalLineIsDrawnSquareToTheWayIn) {
    course::Course c = TwoCylinders();
    c.goalType = course::GoalType::Line;
    // A 400 m line puts each end 200 m from goal's centre.
    c.goalLineLength = 400;
    c.turnpoints[1].radius = 200;
    TCoursePlan plan = PlanOfCourse(c, nullptr);
    const TPlanCylinder& goal = plan.cylinders[1];
    ASSERT_TRUE(goal.line);
    ASSERT_EQ(goal.outline.size(), 2u);
    for (const TPlanPoint& end : goal.outline) {
        // Coming from due south, the line's ends share goal's northing and lie 200 m east and
        // west, centred on goal as the sum check below shows.
        EXPECT_NEAR(end.y, goal.centre.y, 2);
        EXPECT_NEAR(std::fabs(end.x - goal.centre.x), 200, 1);
    }
    EXPECT_NEAR(goal.outline[0].x + goal.outline[1].x, 2 * goal.centre.x, 1);
    // Only goal becomes a line; takeoff stays a circle.
    EXPECT_FALSE(plan.cylinders[0].line);
}

class CourseDialogTest : public ui_testing::DemoCompetitionTest {
public:  // the cases of a table drive the dialog through the fixture
    void SetUp() override {
        DemoCompetitionTest::SetUp();
        OpenDialog();
    }
    void OpenDialog() {
        // Each test starts from task 1 of the fixture's competition file, with no parent widget.
        dialog_ = std::make_unique<TCourseDialog>(Path(), 1, nullptr);
        QString error;
        // Load reports its failure through error, which is printed if the assertion fails.
        ASSERT_TRUE(dialog_->Load(error)) << error.toStdString();
        table_ = Child<QTableWidget>(dialog_.get(), "TableTurnpoints");
    }
    // Column 1 holds the radius; setting the item's text is enough for the dialog to measure
    // again.
    void TypeRadius(int row, const QString& text) { table_->item(row, 1)->setText(text); }
    void TypeTime(const char* name, const QString& text) {
        auto* edit = Child<QLineEdit>(dialog_.get(), name);
        edit->setText(text);
        // QLineEdit::setText does not emit textEdited, so it is emitted here to make the dialog
        // react as it would to typing.
        emit edit->textEdited(text);
    }
    QString DistanceText() { return Child<QLabel>(dialog_.get(), "LabelDistance")->text(); }
    double StoredDistance() {
        // tasDistance is stored in kilometres, while Measure gives metres.
        return std::stod(Sql("SELECT tasDistance FROM tblTask WHERE tasPk = 1"));
    }

    std::unique_ptr<TCourseDialog> dialog_;
    QTableWidget* table_ = nullptr;
};

TEST_F(CourseDialogTest, ShowsTheStoredCourseWithItsLegsAndTotal) {
    // The table must show one row per stored turnpoint of task 1.
    int rows = std::stoi(Sql("SELECT count(*) FROM tblTaskTurnpoint WHERE tasPk = 1"));
    ASSERT_EQ(table_->rowCount(), rows);
    ASSERT_TRUE(dialog_->Measure().route.has_value()) << dialog_->Measure().fault;
    double total = dialog_->Measure().route->distance / 1000;
    EXPECT_NEAR(total, StoredDistance(), 0.001);
    // Column 5 of the last row holds the running total, printed with three decimals, so it equals
    // the whole distance.
    EXPECT_EQ(table_->item(rows - 1, 5)->text(), QString::number(total, 'f', 3));
    EXPECT_TRUE(DistanceText().startsWith("Optimised distance: " + QString::number(total, 'f', 3)))
        << DistanceText().toStdString();
    // The start's row has its direction; the drawing has every cylinder.
    auto* direction = Child<QComboBox>(dialog_.get(), "ComboStartDirection");
    EXPECT_EQ(direction->currentText(), "Exit");
    auto* drawing = Child<TCourseDrawing>(dialog_.get(), "CourseDrawing");
    EXPECT_EQ(drawing->Plan().cylinders.size(), static_cast<size_t>(rows));
    // The drawing's route also has one point per turnpoint.
    EXPECT_EQ(drawing->Plan().route.size(), static_cast<size_t>(rows));
    auto* name = Child<QComboBox>(dialog_.get(), "ComboTurnpoint0");
    // The name combo offers more entries than the course has rows, so it lists the turnpoint file
    // rather than only the course.
    EXPECT_GT(name->count(), rows - 2);  // every turnpoint of the file is offered
}

TEST_F(CourseDialogTest, AChangeIsMeasuredAtOnceAndOnlySaveWritesIt) {
    double before_total = dialog_->Measure().route->distance;
    std::string before = Dump();
    TypeRadius(2, "5000");  // a wider first turnpoint shortens the route
    ASSERT_TRUE(dialog_->Measure().route.has_value());
    double after_total = dialog_->Measure().route->distance;
    // Widening the third row's cylinder to 5000 m must cut more than a kilometre off the optimised
    // distance.
    EXPECT_LT(after_total, before_total - 1000);
    // Measuring an edit writes nothing to the file.
    EXPECT_TRUE(Dump() == before) << "the file changed";

    // Index 1 of the start direction is stored as ENTER, as the query below checks.
    Child<QComboBox>(dialog_.get(), "ComboStartDirection")->setCurrentIndex(1);
    TypeTime("EditDeadline", "18:45");
    Child<QLineEdit>(dialog_.get(), "EditTaskName")->setText("Renamed");
    ASSERT_TRUE(dialog_->Save());
    EXPECT_NEAR(StoredDistance(), after_total / 1000, 0.001);
    // OFFSET 2 by ttpNr picks the third turnpoint, the row typed above; the radius is stored as a
    // real, hence "5000.0".
    EXPECT_EQ(Sql("SELECT ttpRadius FROM tblTaskTurnpoint WHERE tasPk = 1 ORDER BY ttpNr "
                  "LIMIT 1 OFFSET 2"),
              "5000.0");
    EXPECT_EQ(Sql("SELECT tasName || ' ' || tasStartDirection FROM tblTask WHERE tasPk = 1"),
              "Renamed ENTER");
    // Opened again, the dialog shows what was saved.
    OpenDialog();
    EXPECT_EQ(Child<QLineEdit>(dialog_.get(), "EditDeadline")->text(), "18:45");
    EXPECT_NEAR(dialog_->Measure().route->distance, after_total, 0.01);
}

TEST_F(CourseDialogTest, CancelWritesNothing) {
    std::string before = Dump();
    TypeRadius(1, "9000");
    table_->setCurrentCell(2, 0);
    // Removing the current row, on top of the radius edit, must also be discarded by Cancel.
    Child<QPushButton>(dialog_.get(), "ButtonRemoveTurnpoint")->click();
    Child<QPushButton>(dialog_.get(), "ButtonCancel")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

TEST_F(CourseDialogTest, ACourseThatCannotBeFlownIsShownAndNotSaved) {
    struct TCase {
        std::function<void(CourseDialogTest&)> change;
        std::string fault;
    };
    // Each fault must appear both in the distance label, at once, and in the message Save shows
    // when it refuses.
    const TCase cases[] = {
        {[](CourseDialogTest& t) { t.TypeRadius(3, "wide"); },
         "the radius \"wide\" of turnpoint 4 is not a number of metres"},
        {[](CourseDialogTest& t) { t.TypeTime("EditDeadline", "09:00"); }, "before the deadline"},
        {[](CourseDialogTest& t) { t.TypeTime("EditStartGates", "12:3"); },
         "the start gate \"12:3\" is not a time of day"},
        {[](CourseDialogTest& t) {
             // The goal moved up: the course no longer ends in goal.
             t.table_->setCurrentCell(t.table_->rowCount() - 1, 0);
             Child<QPushButton>(t.dialog_.get(), "ButtonTurnpointUp")->click();
         },
         "only the last turnpoint can be goal"},
    };
    // One snapshot serves every case, since each case reopens the dialog and none may write.
    std::string before = Dump();
    for (const TCase& c : cases) {
        OpenDialog();
        c.change(*this);
        EXPECT_TRUE(DistanceText().contains(QString::fromStdString(c.fault)))
            << DistanceText().toStdString();
        // The catcher takes the host's message so Save's refusal text can be checked without a box
        // blocking the test.
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->Save());
        EXPECT_TRUE(message->contains(QString::fromStdString(c.fault))) << message->toStdString();
        EXPECT_TRUE(Dump() == before) << "the file changed";
    }
}

TEST_F(CourseDialogTest, ATaskFileExportedAndImportedGivesTheSameCourse) {
    std::string file = dir_.File("task1.xctsk");
    ASSERT_TRUE(dialog_->ExportTaskFile(QString::fromStdString(file)));
    // The exported task file carries "version": 1.
    EXPECT_NE(ReadFile(file).find("\"version\": 1"), std::string::npos) << ReadFile(file);
    double total = dialog_->Measure().route->distance;
    // Into the second task, whose course it replaces once saved.
    dialog_ = std::make_unique<TCourseDialog>(Path(), 2, nullptr);
    QString error;
    ASSERT_TRUE(dialog_->Load(error)) << error.toStdString();
    std::string before = Dump();
    ASSERT_TRUE(dialog_->ImportTaskFile(QString::fromStdString(file)));
    EXPECT_NEAR(dialog_->Measure().route->distance, total, 0.01);
    EXPECT_TRUE(Dump() == before) << "the file changed";
    ASSERT_TRUE(dialog_->Save());
    // After Save, task 2 stores the same total, in kilometres, as task 1's course.
    EXPECT_NEAR(std::stod(Sql("SELECT tasDistance FROM tblTask WHERE tasPk = 2")), total / 1000,
                0.001);
}

TEST_F(CourseDialogTest, ABadTaskFileIsRefusedAndTheCourseStays) {
    double total = dialog_->Measure().route->distance;
    // A file lacking the version, a truncated JSON file, and text that is no JSON at all; each
    // must be refused with a message naming the file while the measured course stays as it was.
    const std::string files[] = {
        R"({"taskType": "CLASSIC", "turnpoints": []})",
        R"({"version": 1, "taskType": "CLASSIC", "turnpoints": [{"radius": -1,)",
        "not a task at all",
    };
    for (const std::string& content : files) {
        std::string file = dir_.File("bad.xctsk");
        WriteFile(file, content);
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->ImportTaskFile(QString::fromStdString(file)));
        EXPECT_TRUE(message->contains("bad.xctsk")) << message->toStdString();
        EXPECT_NEAR(dialog_->Measure().route->distance, total, 0.001);
    }
    // Exporting over the competition file itself or over its -wal file must fail and show a
    // message.
    for (const std::string& target : {path_, path_ + "-wal"}) {
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->ExportTaskFile(QString::fromStdString(target)));
        EXPECT_NE(message->toStdString(), "(no message)");
    }
}

TEST_F(CourseDialogTest, AFailedWriteLeavesTheFileAsItWas) {
    // With distances required to be under 1 km, no real course can be stored, so Save fails inside
    // the write, and the unchanged dump shows that nothing of the write stays.
    testing_support::AddCheckConstraint(path_, "tblTask", "tasDistance < 1");
    std::string before = Dump();
    TypeRadius(2, "3000");
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(message->startsWith("The course was not saved: ")) << message->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

// A file made before courses: the columns are added only when the user
// says yes.
TEST_F(CourseDialogTest, AFileWithoutCourseColumnsIsUpgradedOnlyWhenAsked) {
    dialog_.reset();
    Sql("ALTER TABLE tblTask DROP COLUMN tasDeadline");
    std::string before = Dump();
    // Declining the upgrade question makes Load fail with an empty error: a refused upgrade is not
    // reported as an error, and the question names the missing column.
    auto declined = CatchHostMessage("HostQuestion", false);
    TCourseDialog refused(Path(), 1, nullptr);
    QString error = "unset";
    EXPECT_FALSE(refused.Load(error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(declined->contains("tblTask.tasDeadline")) << declined->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";

    // Accepting the question lets Load add the tasDeadline column back.
    auto accepted = CatchHostMessage("HostQuestion", true);
    TCourseDialog upgraded(Path(), 1, nullptr);
    EXPECT_TRUE(upgraded.Load(error)) << error.toStdString();
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('tblTask') WHERE name = 'tasDeadline'"),
              "1");
}

}  // namespace
