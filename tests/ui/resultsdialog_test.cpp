// Task → Results…: result rows edited with the checks of `ventalo result`,
// written together on Save or not at all.
#include "tools/host/resultsdialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/hostdialog_support.h"

namespace {

using ui_testing::CatchHostMessage;
using ui_testing::Child;

// CellsOfResult turns a stored row into display strings, and EntryOfCells compares the shown cells
// with the typed ones. It fills only the fields whose text differs and returns an empty string
// when every typed cell can be read.
TEST(ResultCellsTest, OnlyWhatChangedGoesIntoTheEntry) {
    TEntryRow row;
    row.status = "LO";
    row.distance = 41.23456;
    // The whole part counts days and the fraction is the time of day: 12.5 / 24 of a day is
    // 12:30:00.
    row.ssTime = 37000 + 12.5 / 24;  // a day with 12:30:00
    row.penaltyPoints = 0;
    row.comment = "ok";
    TResultCells shown = CellsOfResult(row);
    // The distance is shown to three decimals, so 41.23456 is rounded to "41.235".
    EXPECT_EQ(shown.distance, "41.235");
    EXPECT_EQ(shown.start, "12:30:00");
    EXPECT_EQ(shown.es, "");
    // A penalty of 0 is shown as an empty cell rather than as "0".
    EXPECT_EQ(shown.penalty, "");

    TResultEntry entry;
    entry.comment = "stale";
    // Passing the shown cells as the typed ones means nothing was edited. The stale comment is
    // gone afterwards, so EntryOfCells resets the entry before it fills it.
    ASSERT_EQ(EntryOfCells(shown, shown, entry), "");
    EXPECT_TRUE(IsEmptyEntry(entry));

    TResultCells typed = shown;
    // Surrounding spaces are dropped, so " 38.5 " reads as 38.5.
    typed.distance = " 38.5 ";
    typed.es = "14:10:05";
    typed.penalty = "20";
    ASSERT_EQ(EntryOfCells(shown, typed, entry), "");
    EXPECT_FALSE(entry.status);
    EXPECT_EQ(entry.distance, 38.5);
    EXPECT_FALSE(entry.start);
    // The end of speed section is kept as seconds since midnight: 14:10:05 gives 50400 + 600 + 5 =
    // 51005.
    EXPECT_EQ(entry.es, 14 * 3600 + 10 * 60 + 5);
    ASSERT_TRUE(entry.penalty);
    // A bare whole number gives a penalty in points, type 1; the "%" form in the next test is
    // checked against 100 instead.
    EXPECT_EQ(entry.penalty->type, 1);  // points
    EXPECT_EQ(entry.penalty->value, 20);
    // Status, start and comment were not edited, so they stay unset even though the shown row has
    // values for them.
    EXPECT_FALSE(entry.comment);
}

// Each case edits one cell through a pointer to member. A failure must return a message naming the
// cell and must leave the entry empty, so a bad cell never half-fills it.
TEST(ResultCellsTest, ACellThatCannotBeReadIsNamed) {
    struct TCase {
        std::string TResultCells::*cell;
        std::string typed, fault;
    };
    const TCase cases[] = {
        {&TResultCells::distance, "12,5", "the distance \"12,5\" is not a number of km"},
        {&TResultCells::start, "9:00", "the start \"9:00\" is not a time of day (HH:MM:SS)"},
        {&TResultCells::es, "25:00:00", "the end of speed section time \"25:00:00\" is not"},
        {&TResultCells::start, "", "the start cannot be left empty"},
        {&TResultCells::penalty, "2.5", "the penalty \"2.5\" is not a whole number of points"},
        {&TResultCells::penalty, "1e9", "the penalty \"1e9\" is not a number of points"},
        {&TResultCells::penalty, "101%", "the penalty \"101%\" is more than 100 %"},
    };
    // Every case starts from this same shown row, so only the one edited cell differs from it.
    TResultCells shown{"LO", "10.000", "12:30:00", "", "", ""};
    for (const TCase& c : cases) {
        TResultCells typed = shown;
        typed.*c.cell = c.typed;
        TResultEntry entry;
        std::string fault = EntryOfCells(shown, typed, entry);
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the expected prefix. The end of speed section case keeps only the prefix up
        // to "is not".
        EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.typed << ": " << fault;
        EXPECT_TRUE(IsEmptyEntry(entry)) << c.typed;
    }
}

// Opens the results dialog on task 1 of the demo competition file, loads its rows and keeps its
// table for the tests.
class ResultsDialogTest : public ui_testing::DemoCompetitionTest {
protected:
    void SetUp() override {
        DemoCompetitionTest::SetUp();
        dialog_ = std::make_unique<TResultsDialog>(Path(), 1, nullptr);
        QString error;
        // A failed Load stops the test here and prints the error the dialog gave.
        ASSERT_TRUE(dialog_->Load(error)) << error.toStdString();
        table_ = Child<QTableWidget>(dialog_.get(), "TableResults");
    }
    // The row of the first pilot (by number) with that status in task 1.
    int RowWithStatus(const std::string& status) {
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (dialog_->Typed(r).status == status) return r;
        }
        // After the failure is recorded, row 0 is returned so the test can go on without indexing
        // out of range.
        ADD_FAILURE() << "no pilot with status " << status;
        return 0;
    }
    // Column 0 holds the pilot's number. Column uses it to find the stored row by pilot, not by
    // table position.
    int Number(int row) { return table_->item(row, 0)->text().toInt(); }
    std::string Column(int row, const std::string& column) {
        // The column text is spliced into the SQL, so it may be an expression as well as a column
        // name, as the ABS check below does.
        return Sql("SELECT r." + column +
                   " FROM tblResult r JOIN tblPilot p ON p.pilPk = r.pilPk "
                   "WHERE r.tasPk = 1 AND p.pilNumber = " +
                   std::to_string(Number(row)));
    }
    void Type(int row, int column, const QString& text) {
        // Setting the item's text stands in for typing into the cell.
        table_->item(row, column)->setText(text);
    }
    void SetStatus(int row, const QString& status) {
        // The status is a combo box placed in column 2, not item text. The assertion after it
        // confirms that Typed reads the changed status.
        auto* combo = qobject_cast<QComboBox*>(table_->cellWidget(row, 2));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentText(status);
        ASSERT_EQ(dialog_->Typed(row).status, status.toStdString());
    }

    std::unique_ptr<TResultsDialog> dialog_;
    QTableWidget* table_ = nullptr;
};

TEST_F(ResultsDialogTest, ShowsEveryResultOfTheTask) {
    // Sql returns text, so the row count is turned into a string before comparing.
    EXPECT_EQ(std::to_string(table_->rowCount()),
              Sql("SELECT count(*) FROM tblResult WHERE tasPk = 1"));
    int row = RowWithStatus("LO");
    TEntryRow stored;
    stored.distance = std::stod(Column(row, "resDistance"));
    // The stored distance is formatted through CellsOfResult, so the dialog has to show the same
    // rounded text.
    EXPECT_EQ(dialog_->Typed(row).distance, CellsOfResult(stored).distance);
    // Column 1 shows the pilot's first and last name joined by one space.
    EXPECT_EQ(table_->item(row, 1)->text().toStdString(),
              Sql("SELECT pilFirstName || ' ' || pilLastName FROM tblPilot WHERE pilNumber = " +
                  std::to_string(Number(row))));
}

TEST_F(ResultsDialogTest, SaveWritesEveryEditedRowAndMarksTheTaskForScoring) {
    // The flag is cleared first, so the "1" read at the end can only come from Save.
    Sql("UPDATE tblTask SET tasNeedsComputing = 0 WHERE tasPk = 1");
    int landed = RowWithStatus("LO");
    int goal = RowWithStatus("GOAL");
    // Columns used in these tests: 3 distance, 4 start, 5 end of speed section, 6 penalty, 7
    // comment.
    Type(landed, 3, "12.5");
    Type(landed, 7, "Landed at the witness");
    Type(goal, 6, "50");
    ASSERT_TRUE(dialog_->Save());
    EXPECT_EQ(Column(landed, "resDistance"), "12.5");
    EXPECT_EQ(Column(landed, "resComment"), "Landed at the witness");
    EXPECT_EQ(Column(goal, "resPenaltyValueAbsolute"), "50");
    // A whole-number penalty is stored as type 1, points, as in the cell test above.
    EXPECT_EQ(Column(goal, "resPenaltyType"), "1");
    EXPECT_EQ(Sql("SELECT tasNeedsComputing FROM tblTask WHERE tasPk = 1"), "1");

    // A pilot set absent keeps no flight.
    QString error;
    // Reloading shows the saved values, so the next edit starts from what is in the file.
    ASSERT_TRUE(dialog_->Load(error));
    SetStatus(landed, "ABS");
    ASSERT_TRUE(dialog_->Save());
    EXPECT_EQ(Column(landed, "resStatus || ' ' || r.resDistance"), "ABS 0.0");
}

TEST_F(ResultsDialogTest, CancelWritesNothing) {
    // The whole file is dumped before, so any write at all shows up in the comparison.
    std::string before = Dump();
    Type(RowWithStatus("LO"), 3, "1.0");
    // Clicking Cancel must close the dialog as rejected without writing.
    Child<QPushButton>(dialog_.get(), "ButtonCancel")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

// One wrong row keeps every row out of the file, also the good ones before
// it, and the message names the pilot.
TEST_F(ResultsDialogTest, ARowThatMakesNoSenseNamesItsPilotAndNothingIsWritten) {
    // Each case gives the status of the row to edit, a column, the typed text and a fragment the
    // message must contain.
    struct TCase {
        std::string status;
        int column;
        QString typed;
        std::string fault;
    };
    const TCase cases[] = {
        {"LO", 3, "far", "the distance \"far\" is not a number of km"},
        {"LO", 3, "9999", "is more than the task's distance"},
        {"GOAL", 5, "06:00:00", "is not after the start"},
        {"GOAL", 4, "05:00:00", "is before the start opens"},
        {"DNF", 3, "10", "did not fly"},
        {"LO", 7, QString(91, 'x'), "the comment is longer than 90 characters"},
    };
    std::string before = Dump();
    for (const TCase& c : cases) {
        QString error;
        // Reloading from the unchanged file drops the previous case's edits.
        ASSERT_TRUE(dialog_->Load(error));
        int row = RowWithStatus(c.status);
        // A valid edit in another row is added, so the test also proves that good rows are not
        // written when one row fails.
        int other = row == 0 ? 1 : 0;
        Type(other, 7, "A good edit");
        Type(row, c.column, c.typed);
        // Catches the message the dialog shows during Save, so its text can be checked.
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->Save()) << c.fault;
        // The message must name the failing row's pilot by number as "Pilot N".
        EXPECT_TRUE(message->contains(QString("Pilot %1").arg(Number(row))))
            << message->toStdString();
        EXPECT_TRUE(message->contains(QString::fromStdString(c.fault))) << message->toStdString();
        EXPECT_TRUE(Dump() == before) << "the file changed" << c.fault;
    }
}

TEST_F(ResultsDialogTest, AFailedWriteLeavesTheFileAsItWas) {
    // The doubled quotes are SQL escapes: the constraint refuses a comment of 'refused'. Every
    // field check passes, so the failure comes from the database write itself.
    testing_support::AddCheckConstraint(path_, "tblResult", "resComment <> ''refused''");
    std::string before = Dump();
    Type(0, 7, "fine");
    // Edits at both ends of the table: the good first row must not stay written when the last one
    // is refused.
    Type(table_->rowCount() - 1, 7, "refused");
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(message->startsWith("The results were not saved: ")) << message->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

}  // namespace
