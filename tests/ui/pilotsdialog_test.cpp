// Competition → Pilots…: edits, imports and exports in the table, written
// only by Save and in one piece.
#include "tools/host/pilotsdialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

#include "api/module.h"
#include "tests/ui/hostdialog_support.h"
#include "tools/host/hostwindow.h"
#include "tools/host/modulebinding.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using ui_testing::CatchHostMessage;
using ui_testing::Child;

// Each test opens a pilots dialog on the demo competition with no parent window; Load must succeed
// before the table is looked up by its object name.
class PilotsDialogTest : public ui_testing::DemoCompetitionTest {
protected:
    void SetUp() override {
        DemoCompetitionTest::SetUp();
        dialog_ = std::make_unique<TPilotsDialog>(Path(), nullptr);
        QString error;
        ASSERT_TRUE(dialog_->Load(error)) << error.toStdString();
        table_ = Child<QTableWidget>(dialog_.get(), "TablePilots");
    }

    // Looks a column up by its header text; an unknown header records a failure and returns 0, so
    // the test goes on against the Number column.
    int Column(const char* header) const {
        for (int c = 0; c < table_->columnCount(); ++c) {
            if (table_->horizontalHeaderItem(c)->text() == header) return c;
        }
        ADD_FAILURE() << "no column " << header;
        return 0;
    }
    // Sets the cell text directly, the way an edit would; the cell must already exist.
    void Type(int row, const char* header, const QString& text) {
        table_->item(row, Column(header))->setText(text);
    }
    void Click(const char* button) { Child<QPushButton>(dialog_.get(), button)->click(); }

    std::unique_ptr<TPilotsDialog> dialog_;
    QTableWidget* table_ = nullptr;
};

// The demo holds 12 pilots. The table shows the list columns followed by the competition's three
// attribute columns, and an existing pilot's number cell cannot be edited.
TEST_F(PilotsDialogTest, ShowsEveryPilotWithTheCompetitionsAttributes) {
    EXPECT_EQ(table_->rowCount(), 12);
    EXPECT_EQ(table_->horizontalHeaderItem(0)->text(), "Number");
    EXPECT_EQ(table_->columnCount(), kListColumnCount + 3);  // Club, Team, Class
    EXPECT_EQ(table_->horizontalHeaderItem(kListColumnCount)->text(), "Club");
    std::string first = Sql("SELECT pilLastName FROM tblPilot ORDER BY pilNumber LIMIT 1");
    EXPECT_EQ(table_->item(0, Column("Last name"))->text().toStdString(), first);
    // The file knows a pilot by his number.
    EXPECT_FALSE(table_->item(0, 0)->flags() & Qt::ItemIsEditable);
}

// Edits and a new row reach the file only through Save, which also accepts the dialog. A lowercase
// nation is stored as "NZL" through the origin and nation tables, sex "F" as 0, the club as an
// attribute value, and the new pilot gets two result rows.
TEST_F(PilotsDialogTest, SaveWritesEditsAndNewPilotsWithTheirResultRows) {
    Type(0, "First name", "Zoë");
    Type(1, "Nation", "nzl");
    Click("ButtonAddPilot");
    ASSERT_EQ(table_->rowCount(), 13);
    EXPECT_TRUE(table_->item(12, 0)->flags() & Qt::ItemIsEditable);
    Type(12, "Number", "500");
    Type(12, "First name", "Nea");
    Type(12, "Last name", "Newcomer");
    Type(12, "Sex", "F");
    Type(12, "Club", "Falcons");
    std::string before = Dump();

    Child<QPushButton>(dialog_.get(), "ButtonSave")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(Dump() == before);
    EXPECT_EQ(Sql("SELECT pilFirstName FROM tblPilot ORDER BY pilNumber LIMIT 1"), "Zoë");
    EXPECT_EQ(Sql("SELECT n.natCode3 FROM tblPilot p JOIN tblOrigin o ON o.oriPk = p.oriPk "
                  "JOIN tblNation n ON n.natPk = o.natPk ORDER BY p.pilNumber LIMIT 1 OFFSET 1"),
              "NZL");
    EXPECT_EQ(Sql("SELECT pilLastName || ' ' || pilSex FROM tblPilot WHERE pilNumber = 500"),
              "Newcomer 0");
    EXPECT_EQ(
        Sql("SELECT v.avaValue FROM tblPilot p JOIN tblAttributeValue v ON v.avaPk = p.avaPk1 "
            "WHERE p.pilNumber = 500"),
        "Falcons");
    EXPECT_EQ(Sql("SELECT count(*) FROM tblResult r JOIN tblPilot p ON p.pilPk = r.pilPk WHERE "
                  "p.pilNumber = 500"),
              "2");
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPilot"), "13");
}

// Removing deletes only rows added in the dialog; a file pilot's row stays, and Cancel rejects the
// dialog with the file unchanged.
TEST_F(PilotsDialogTest, CancelAndRemovedNewRowsWriteNothing) {
    std::string before = Dump();
    Type(0, "Last name", "Changed");
    Click("ButtonAddPilot");
    table_->selectRow(12);
    Click("ButtonRemovePilot");
    EXPECT_EQ(table_->rowCount(), 12);
    // A pilot of the file is not removed.
    table_->selectRow(0);
    Click("ButtonRemovePilot");
    EXPECT_EQ(table_->rowCount(), 12);
    Child<QPushButton>(dialog_.get(), "ButtonCancel")->click();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

// Messages count rows from 1, so table row 3 is reported as "Row 4", and the table's current row
// moves to it.
TEST_F(PilotsDialogTest, AWrongCellNamesItsRowAndNothingIsWritten) {
    std::string before = Dump();
    Type(3, "Sex", "X");
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(message->startsWith("Row 4: unknown sex \"X\"")) << message->toStdString();
    EXPECT_EQ(table_->currentRow(), 3);
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

// The file refuses the write half way (a pilot's new name breaks a rule the
// file holds): the pilots written before it are taken back.
TEST_F(PilotsDialogTest, AFailedWriteLeavesTheFileAsItWas) {
    // Row 0 is written before row 11 breaks the rule, so the name already written for row 0 must
    // be undone for the file to compare equal.
    testing_support::AddCheckConstraint(path_, "tblPilot", "pilFirstName <> ''Forbidden''");
    std::string before = Dump();
    Type(0, "First name", "Allowed");
    Type(11, "First name", "Forbidden");
    auto message = CatchHostMessage();
    EXPECT_FALSE(dialog_->Save());
    EXPECT_TRUE(message->startsWith("The pilots were not saved: ")) << message->toStdString();
    EXPECT_TRUE(message->endsWith("The competition file is as it was.")) << message->toStdString();
    EXPECT_TRUE(Dump() == before) << "the file changed";
    // The dialog keeps the edits for another try.
    EXPECT_EQ(table_->item(0, Column("First name"))->text(), "Allowed");
}

// An imported list matches its columns by header name and its pilots by number: the first pilot's
// number updates row 0 and 900 becomes new row 12. Columns absent from the list keep their values,
// and nothing is written until Save.
TEST_F(PilotsDialogTest, AnImportFillsTheTableAndOnlySaveWritesIt) {
    std::string number = Sql("SELECT pilNumber FROM tblPilot ORDER BY pilNumber LIMIT 1");
    std::string csv = dir_.File("pilots.csv");
    WriteFile(csv, "Number;First name;Last name;Sex;Glider\n" + number +
                       ";Ann;Imported;F;Rush 6\n900;Ben;Brandnew;M;\n");
    std::string before = Dump();
    ASSERT_TRUE(dialog_->ImportCsv(QString::fromStdString(csv)));
    EXPECT_EQ(table_->rowCount(), 13);
    EXPECT_EQ(table_->item(0, Column("Last name"))->text(), "Imported");
    EXPECT_EQ(table_->item(0, Column("Glider"))->text(), "Rush 6");
    // A column the list lacks stays as it was.
    EXPECT_FALSE(table_->item(0, Column("Nation"))->text().isEmpty());
    EXPECT_FALSE(table_->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(table_->item(12, Column("Last name"))->text(), "Brandnew");
    EXPECT_TRUE(Dump() == before) << "the file changed";

    ASSERT_TRUE(dialog_->Save());
    EXPECT_EQ(Sql("SELECT pilLastName FROM tblPilot WHERE pilNumber = " + number), "Imported");
    EXPECT_EQ(Sql("SELECT count(*) FROM tblPilot WHERE pilNumber = 900"), "1");
}

TEST_F(PilotsDialogTest, ABadListIsRefusedWithItsLineAndChangesNothing) {
    struct TCase {
        std::string content, expected;
    };
    const TCase cases[] = {
        {"Number,First name,Last name,Sex\n1,Ann,Lee,F\n2,Bob,Roe,Q\n",
         "line 3: unknown sex \"Q\""},
        {"Number,First name,Sex\n1,Ann,F\n", "line 1: the list has no last name column"},
        {"Number,First name,Last name,Sex\n1,Ann,Lee,F\n1,Bob,Roe,M\n",
         "line 3: pilot number 1 is already on line 2"},
        {std::string("Number,First name,Last name,Sex\n1,J\xE9r\xF4me,Lee,M\n"), "line 2: "},
    };
    for (const TCase& c : cases) {
        std::string csv = dir_.File("bad.csv");
        WriteFile(csv, c.content);
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->ImportCsv(QString::fromStdString(csv)));
        EXPECT_TRUE(message->contains(QString::fromStdString(c.expected)))
            << message->toStdString();
        EXPECT_TRUE(message->endsWith("Nothing was imported.")) << message->toStdString();
        EXPECT_EQ(table_->rowCount(), 12);
    }
    auto missing = CatchHostMessage();
    EXPECT_FALSE(dialog_->ImportCsv(QString::fromStdString(dir_.File("none.csv"))));
    EXPECT_TRUE(missing->contains("none.csv")) << missing->toStdString();
}

// The export begins with the UTF-8 byte order mark and comma-separated headers and imports back to
// identical rows. Exporting onto the competition file or its journal is refused with a message and
// leaves the file unchanged.
TEST_F(PilotsDialogTest, ExportWritesTheTableAndNeverTheCompetitionFile) {
    Type(2, "Sponsor", "Café Alpin");
    std::string out = dir_.File("out.csv");
    ASSERT_TRUE(dialog_->ExportCsv(QString::fromStdString(out)));
    std::string text = ReadFile(out);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFNumber,First name,Last name", 0), 0u);
    EXPECT_NE(text.find("Café Alpin"), std::string::npos);
    // What was exported imports back to the same table.
    TPilotSheet shown = dialog_->Sheet();
    ASSERT_TRUE(dialog_->ImportCsv(QString::fromStdString(out)));
    EXPECT_EQ(dialog_->Sheet().rows, shown.rows);

    std::string before = Dump();
    for (const std::string& target : {path_, path_ + "-journal"}) {
        auto message = CatchHostMessage();
        EXPECT_FALSE(dialog_->ExportCsv(QString::fromStdString(target)));
        EXPECT_NE(message->toStdString(), "(no message)");
    }
    EXPECT_TRUE(Dump() == before) << "the file changed";
}

// The Pilots action stays disabled until a competition is open; WhenShown reads the modal dialog's
// row count and cancels it so that trigger() returns.
TEST_F(PilotsDialogTest, TheHostsMenuOpensTheDialogOnTheOpenFile) {
    TModuleScope module;
    TModuleBinding binding;
    ASSERT_TRUE(binding.Load(std::string(VENTALO_BUILD_DIR) + "/libventalo.so")) << binding.Error();
    THostWindow window(binding);
    auto* action = window.findChild<QAction*>("ActionPilots");
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(window.OpenCompetition(Path()));
    ASSERT_TRUE(action->isEnabled());
    int rows = -1;
    ui_testing::WhenShown("PilotsDialog", [&](QWidget* w) {
        rows = Child<QTableWidget>(w, "TablePilots")->rowCount();
        Child<QPushButton>(w, "ButtonCancel")->click();
    });
    action->trigger();
    EXPECT_EQ(rows, 12);
}

}  // namespace
