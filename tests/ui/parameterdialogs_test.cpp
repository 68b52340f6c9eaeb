// The GAP, PWC and FAE parameter dialogs, made by their formula objects.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "db/database.h"
#include "scoring/formulainterface.h"
#include "scoring/parameterdialog.h"
#include "ui/parameterframe.h"
#include "wizard_support.h"

namespace {

using db_testing::Sql;
using ui_testing::Click;
using ui_testing::Find;
using ui_testing::Type;

// Each test gets its own copy of the built template as race.mdb inside a fresh program home,
// opened as the module database, so stored parameters and competition rows written by one test
// never reach another.
class ParameterDialogTest : public ::testing::Test {
protected:
    ParameterDialogTest() {
        InstallParameterDialogs();
        file_ = home_.Dir().File("race.mdb");
        // copy_file with default options throws if the target already exists, so this relies on
        // the home being new for each fixture; tests change only the copy, never the template.
        std::filesystem::copy_file(db_testing::BuiltTemplate(), file_);
        DString error;
        // A constructor cannot stop the test, so a failed open is only recorded with its error
        // text and the test body still runs.
        EXPECT_TRUE(ModuleDatabase().Open(TStringNomFitx(file_.c_str()), error)) << error.Text();
    }
    // Closed here so that the next fixture opens its own copy; the dialog test at the end of the
    // file also closes it early to provoke the failure message.
    ~ParameterDialogTest() override { ModuleDatabase().Close(); }

    // The competition dialog of formula identifier, created and filled by
    // the formula object.
    QWidget* CompetitionDialog(int identifier, bool read_stored) {
        TFormula& formula = ModuleFormulaInterface().Formula();
        formula.SelectFormula(identifier);
        TParameterDialog* dialog = formula.Formula()->CreateCompetitionDialog(
            read_stored, ModuleDatabase(), identifier, nullptr, nullptr);
        return dialog == nullptr ? nullptr : dialog->Form();
    }

    // Besides writing forParameter, saving records the formula on the competition: the design
    // example below sets comFormulaID to 5 first and finds 1 after Save(1).
    void Save(int identifier) {
        ModuleFormulaInterface().Formula().Formula()->SaveCompetitionParameters(identifier,
                                                                                ModuleDatabase());
    }

    // Joins every stored row as "key=string"; the tests call it where only one row is expected.
    std::string Stored() {
        return Sql(file_, "select forPk || '=' || forParameter from tblFormulaCompetition");
    }

    static QString Text(QWidget* dialog, const char* edit) {
        return Find<QLineEdit>(dialog, edit)->text();
    }
    static bool Checked(QWidget* dialog, const char* box) {
        return Find<QCheckBox>(dialog, box)->isChecked();
    }

    ui_testing::ProgramHome home_;
    std::string file_;
};

// Under a comma locale the default nominal time still shows with a point. The stored string maps
// by position: distance, nominal distance, nominal goal, nominal time, task flag, version,
// competition flag; so "15;80;25;1.75;0;98;0;" gives 1.75, both boxes unchecked and version "98".
TEST_F(ParameterDialogTest, GapFillsFromTheDefaultsAndFromAStoredString) {
    testing_support::CommaLocale comma;
    QWidget* d = CompetitionDialog(1, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "GAP Competition parameters");
    EXPECT_EQ(Text(d, "Ed_distance"), "10");
    EXPECT_EQ(Text(d, "Ed_nominaldistance"), "70");
    EXPECT_EQ(Text(d, "Ed_nominalgol"), "30");
    EXPECT_EQ(Text(d, "Ed_nominaltime"), "2.5");
    EXPECT_TRUE(Checked(d, "CheckTask"));
    EXPECT_TRUE(Checked(d, "CheckCompetition"));
    EXPECT_EQ(Find<QComboBox>(d, "ComboVersion")->currentText(), "2002");
    // The nominal time edit holds at most four characters, enough for values such as "2.5" or
    // "1.75".
    EXPECT_EQ(Find<QLineEdit>(d, "Ed_nominaltime")->maxLength(), 4);

    Sql(file_, "INSERT INTO tblFormulaCompetition VALUES (1, '15;80;25;1.75;0;98;0;')");
    d = CompetitionDialog(1, true);
    EXPECT_EQ(Text(d, "Ed_distance"), "15");
    EXPECT_EQ(Text(d, "Ed_nominaldistance"), "80");
    EXPECT_EQ(Text(d, "Ed_nominalgol"), "25");
    EXPECT_EQ(Text(d, "Ed_nominaltime"), "1.75");
    EXPECT_FALSE(Checked(d, "CheckTask"));
    EXPECT_FALSE(Checked(d, "CheckCompetition"));
    EXPECT_EQ(Find<QComboBox>(d, "ComboVersion")->currentText(), "98");
}

// Writes the dialog's values in the same positional order, and a second save of the same
// identifier updates its row rather than adding one.
TEST_F(ParameterDialogTest, GapSavesTheDesignExampleAndReadsItBack) {
    QWidget* d = CompetitionDialog(1, false);
    Type(d, "Ed_distance", "15");
    Type(d, "Ed_nominaldistance", "80");
    Type(d, "Ed_nominalgol", "25");
    Type(d, "Ed_nominaltime", "2");
    Find<QCheckBox>(d, "CheckTask")->setChecked(false);
    Find<QComboBox>(d, "ComboVersion")->setCurrentText("2000");
    Find<QCheckBox>(d, "CheckCompetition")->setChecked(true);
    Sql(file_, "UPDATE tblCompetition SET comFormulaID = 5");
    Save(1);
    EXPECT_EQ(Stored(), "1=15;80;25;2;0;2000;1;");
    EXPECT_EQ(Sql(file_, "select comFormulaID from tblCompetition"), "1");
    // Saving again changes the one row.
    Save(1);
    EXPECT_EQ(Stored(), "1=15;80;25;2;0;2000;1;");

    QWidget* again = CompetitionDialog(1, true);
    EXPECT_EQ(Text(again, "Ed_distance"), "15");
    EXPECT_EQ(Text(again, "Ed_nominaltime"), "2");
    EXPECT_FALSE(Checked(again, "CheckTask"));
    EXPECT_EQ(Find<QComboBox>(again, "ComboVersion")->currentText(), "2000");
    EXPECT_TRUE(Checked(again, "CheckCompetition"));
}

// Blank GAP edits fall back to their defaults 10, 70 and 30, and "1,5" is stored as "1.5". The
// record keeps nominal time in days: 1.5 hours read back as 1.5 / 24 = 0.0625. A PWC minimum
// distance of only a space is stored as 0, giving "0;0;2000;".
TEST_F(ParameterDialogTest, EmptyFieldsAreStoredAsTheirDefaultsAndCommasAsPoints) {
    QWidget* d = CompetitionDialog(1, false);
    for (const char* edit : {"Ed_distance", "Ed_nominaldistance", "Ed_nominalgol"}) {
        Type(d, edit, "");
    }
    Type(d, "Ed_nominaltime", "1,5");
    Save(1);
    EXPECT_EQ(Stored(), "1=10;70;30;1.5;1;2002;1;");
    TFormParams& record = ModuleFormulaInterface().Formula().Params();
    ModuleFormulaInterface().Formula().ReadCompetitionParameters(ModuleDatabase(), 1);
    EXPECT_DOUBLE_EQ(record.NominalTime, 1.5 / 24);

    QWidget* pwc = CompetitionDialog(2, false);
    Type(pwc, "Ed_distanciamin", " ");
    Save(2);
    EXPECT_EQ(Sql(file_, "select forParameter from tblFormulaCompetition where forPk = 2"),
              "0;0;2000;");
}

// One row of the PWC/FAE table: formula identifier, expected window title, the save button's text
// and whether a cancel button exists.
struct PwcCase {
    int identifier;
    const char* caption;
    const char* save_text;
    bool has_cancel;
};

// Lets gtest name each case by its caption in test output instead of dumping the struct's bytes.
void PrintTo(const PwcCase& c, std::ostream* os) { *os << c.caption; }

class PwcDialogTest : public ParameterDialogTest, public ::testing::WithParamInterface<PwcCase> {};

// PWC and FAE share one layout: minimum distance, the order flag and the fixed version label
// "2000", stored as e.g. "5;1;2000;" under the formula's own identifier.
TEST_P(PwcDialogTest, FillsDefaultsAndSavesUnderItsIdentifier) {
    const PwcCase& c = GetParam();
    QWidget* d = CompetitionDialog(c.identifier, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), c.caption);
    EXPECT_EQ(Text(d, "Ed_distanciamin"), "0");
    EXPECT_FALSE(Checked(d, "Checkorden"));
    EXPECT_EQ(Find<QLabel>(d, "Memo_08")->text(), "2000");
    EXPECT_EQ(Find<QPushButton>(d, "Button2")->text(), c.save_text);
    EXPECT_EQ(d->findChild<QPushButton*>("ButtonCancel") != nullptr, c.has_cancel);

    Type(d, "Ed_distanciamin", "5");
    Find<QCheckBox>(d, "Checkorden")->setChecked(true);
    Save(c.identifier);
    EXPECT_EQ(Stored(), std::to_string(c.identifier) + "=5;1;2000;");
    EXPECT_EQ(Sql(file_, "select comFormulaID from tblCompetition"), std::to_string(c.identifier));

    QWidget* again = CompetitionDialog(c.identifier, true);
    EXPECT_EQ(Text(again, "Ed_distanciamin"), "5");
    EXPECT_TRUE(Checked(again, "Checkorden"));
}

INSTANTIATE_TEST_SUITE_P(PwcAndFae, PwcDialogTest,
                         ::testing::Values(PwcCase{2, "PWC Competition parameters", "Save", true},
                                           PwcCase{5, "FAE Competition parameters", "guardar",
                                                   false}));

// ShowCompetitionDialog reuses the formula's one dialog object. While the user has typed nothing
// it is filled again from the database on each show; keyClicks sends real key events, which is
// what marks the dialog edited, after which a show keeps the typed text instead of the stored
// value.
TEST_F(ParameterDialogTest, OnlyTheUsersChangesKeepTheDialogFromBeingFilledAgain) {
    TFormula& formula = ModuleFormulaInterface().Formula();
    formula.SelectFormula(1);
    int identifier = 1;
    formula.Formula()->ShowCompetitionDialog(false, ModuleDatabase(), identifier, false);
    TParameterDialog* dialog = formula.Formula()->CompetitionDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget* d = dialog->Form();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(dialog->Edited());

    // Filled again while unedited: the stored value shows.
    Sql(file_, "INSERT INTO tblFormulaCompetition VALUES (1, '12;70;30;2.5;1;2002;1;')");
    // Button1 hides the dialog without destroying it, so the next show finds the same object.
    Click(d, "Button1");
    EXPECT_FALSE(d->isVisible());
    formula.Formula()->ShowCompetitionDialog(true, ModuleDatabase(), identifier, true);
    EXPECT_EQ(formula.Formula()->CompetitionDialog(), dialog);
    EXPECT_EQ(Text(d, "Ed_distance"), "12");

    // Typed by the user: shown as typed from then on.
    Find<QLineEdit>(d, "Ed_distance")->selectAll();
    QTest::keyClicks(Find<QLineEdit>(d, "Ed_distance"), "14");
    EXPECT_TRUE(dialog->Edited());
    d->close();
    EXPECT_FALSE(d->isVisible());
    formula.Formula()->ShowCompetitionDialog(true, ModuleDatabase(), identifier, true);
    EXPECT_EQ(Text(d, "Ed_distance"), "14");
    EXPECT_TRUE(d->isVisible());
    d->hide();
}

// QPointer turns null once its widget is destroyed, which is how selecting formula 2 is seen to
// delete the GAP dialog.
TEST_F(ParameterDialogTest, DialogsDieWithTheirFormulaObject) {
    QPointer<QWidget> gap = CompetitionDialog(1, false);
    ASSERT_FALSE(gap.isNull());
    ModuleFormulaInterface().Formula().SelectFormula(2);
    EXPECT_TRUE(gap.isNull());

    // One placed inside a window that goes first is not destroyed twice.
    auto* parent = new QWidget;
    TFormula& formula = ModuleFormulaInterface().Formula();
    int identifier = 2;
    TParameterDialog* dialog = formula.Formula()->CreateCompetitionDialog(
        false, ModuleDatabase(), identifier, parent, nullptr);
    // Deleting the parent destroys the form with it; Form() then reports nullptr, and selecting
    // formula 1 afterwards must dispose of the dialog object without deleting the form a second
    // time.
    EXPECT_EQ(dialog->Form()->parentWidget(), parent);
    delete parent;
    EXPECT_EQ(dialog->Form(), nullptr);
    formula.SelectFormula(1);
}

// Button2 saves through the module's database. With that database closed, the failure reaches the
// program home's message log as one message with exactly this text and caption.
TEST_F(ParameterDialogTest, TheSaveButtonStoresIntoTheModulesDatabase) {
    QWidget* d = CompetitionDialog(5, false);
    Type(d, "Ed_distanciamin", "3");
    Click(d, "Button2");
    EXPECT_EQ(Stored(), "5=3;0;2000;");
    // Without an open database the failure is shown, not thrown.
    ModuleDatabase().Close();
    Click(d, "Button2");
    auto messages = home_.Messages().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_STREQ(messages[0].text.Text(),
                 "Error al abrir base de datos: No s'ha realitzat la connexió");
    EXPECT_STREQ(messages[0].caption.Text(), ":(");
}

// Task dialogs are filled by task type: a FREE task opens GAP with only CheckBox1 set, and
// checking CheckBox4 stores "1;0;0;1;" under formula 1 and task 3. An FAE RACE task starts with
// both boxes set and 30; after saving 45, Fill with read_stored true reads "1;1;45;" back.
TEST_F(ParameterDialogTest, TaskDialogsFillByTaskTypeAndSaveTheTaskString) {
    Sql(file_, "INSERT INTO tblTask (tasPk, tasName, tasTaskType) VALUES (3, 'Free', 'FREE')");
    TFormula& formula = ModuleFormulaInterface().Formula();
    formula.SelectFormula(1);
    int identifier = 1, task = 3;
    TParameterDialog* gap = formula.Formula()->CreateTaskDialog(false, ModuleDatabase(), identifier,
                                                                task, nullptr, "FREE");
    QWidget* d = gap->Form();
    EXPECT_EQ(d->windowTitle(), "GAP task parameters");
    EXPECT_TRUE(Checked(d, "CheckBox1"));
    EXPECT_FALSE(Checked(d, "CheckBox2"));
    EXPECT_FALSE(Checked(d, "CheckBox3"));
    EXPECT_FALSE(Checked(d, "CheckBox4"));
    EXPECT_FALSE(Checked(d, "CheckBox5"));
    Find<QCheckBox>(d, "CheckBox4")->setChecked(true);
    gap->Save(1, ModuleDatabase());
    EXPECT_EQ(Sql(file_,
                  "select fotFormulaID || ',' || tasPk || '=' || fotParameter "
                  "from tblFormulaTask"),
              "1,3=1;0;0;1;");

    formula.SelectFormula(5);
    identifier = 5;
    TParameterDialog* fae = formula.Formula()->CreateTaskDialog(false, ModuleDatabase(), identifier,
                                                                task, nullptr, "RACE");
    d = fae->Form();
    EXPECT_EQ(d->windowTitle(), "FAE Task Parameters");
    EXPECT_TRUE(Checked(d, "Checkpuntsdist"));
    EXPECT_TRUE(Checked(d, "Checkpuntveloz"));
    EXPECT_EQ(Text(d, "Ed_task"), "30");
    Type(d, "Ed_task", "45");
    fae->Save(5, ModuleDatabase());
    fae->Fill(true, ModuleDatabase(), 5, 3, "RACE");
    EXPECT_EQ(Text(d, "Ed_task"), "45");
    EXPECT_EQ(Sql(file_, "select fotParameter from tblFormulaTask where fotFormulaID = 5"),
              "1;1;45;");
}

}  // namespace
