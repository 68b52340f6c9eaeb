// The competition wizard, driven page by page through Create_Competition.
#include "ui/wizard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDateEdit>
#include <QFileDialog>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "api/entrypoints.h"
#include "db/database.h"
#include "scoring/formulainterface.h"
#include "ui/question.h"
#include "wizard_support.h"

namespace {

using db_testing::Sql;
using ui_testing::Choose;
using ui_testing::Click;
using ui_testing::Find;
using ui_testing::Type;

// Fixture for the wizard tests: home_ supplies the program directory, the loaded module and the
// recording message sink that MessageTexts reads.
class WizardTest : public ::testing::Test {
protected:
    // Clears what the module's wizard remembers, so nothing an earlier test left carries over;
    // within one test it does carry over between runs, which
    // CancelAfterAnEarlierFinishReturnsTheEarlierFile relies on.
    WizardTest() { ResetCompetitionWizardMemory(); }
    // The destructor body runs before home_ is destroyed, so the wizard goes while home_'s module
    // scope is still alive.
    ~WizardTest() override { DestroyCompetitionWizard(); }

    // Create_Competition with script run on the wizard inside its modal
    // loop. A script that leaves the wizard open fails the test.
    void RunWizard(DString& path, bool edit, DString& message,
                   std::function<void(QWidget*)> script) {
        // A zero timer fires only once an event loop runs, here the wizard's modal loop inside
        // Create_Competition below, so script sees the wizard already shown.
        QTimer::singleShot(0, [script] {
            QWidget* wizard = CompetitionWizard();
            script(wizard);
            // Closing ends the modal loop; without it Create_Competition would never return and
            // the test would hang.
            if (wizard->isVisible()) {
                ADD_FAILURE() << "the wizard is still open";
                wizard->close();
            }
        });
        // path is both input (the file to edit in edit mode) and output (the file made or edited);
        // message receives errors such as "no database found".
        Create_Competition(path, edit, message);
    }

    // The result is whatever Create_Competition leaves in path; after a cancel that can be an
    // earlier run's file.
    DString NewCompetition(std::function<void(QWidget*)> script) {
        DString path, message;
        RunWizard(path, false, message, script);
        return path;
    }

    // Zero-based, so step 1 is index 0 and the last step, 6, is index 5.
    static int Page(QWidget* wizard) {
        return Find<QTabWidget>(wizard, "PageControl1")->currentIndex();
    }

    // Step 1 with a formula, through to step 6 with a catalog name.
    static void FillToLastPage(QWidget* w, const char* formula = "GAP") {
        // Two Nexts pass steps 1 and 2; the catalog name is typed before leaving index 2, since
        // Next into step 4 is refused without one; three more Nexts reach index 5.
        Type(w, "EditName", "Cup");
        Choose(w, "ComboBoxformula", formula);
        Click(w, "ButtonNext");
        Click(w, "ButtonNext");
        Type(w, "EditFileNameCatalog", "catalog.mdb");
        for (int i = 0; i < 3; ++i) Click(w, "ButtonNext");
    }

    // Each recorded message as "caption: text", in the order reported, so a test can compare the
    // whole sequence at once.
    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : home_.Messages().Messages()) {
            texts.push_back(std::string(m.caption.Text()) + ": " + m.text.Text());
        }
        return texts;
    }

    // Sets VENTALO_HOME for the whole test, so files the wizard makes land under its Data folder.
    ui_testing::ProgramHome home_;
};

TEST_F(WizardTest, NewModeCreatesTheCompetitionFileAndItScores) {
    DString path = NewCompetition([](QWidget* w) {
        Type(w, "EditName", QString::fromUtf8("Copa Pirineos"));
        Type(w, "EditLocation", "Ager");
        Type(w, "EditRange", "12");
        Type(w, "EditSponsor", "Acme");
        // The end first: a start after the end would be put back.
        Find<QDateEdit>(w, "DateTimePickerTo")->setDate(QDate(2003, 7, 19));
        Find<QDateEdit>(w, "DateTimePickerFrom")->setDate(QDate(2003, 7, 12));
        Choose(w, "ComboBoxFAI", "Paraglider");
        Choose(w, "ComboBoxformula", "GAP");
        Type(w, "EditComent", "Open");
        Click(w, "ButtonNext");
        // The first Next of the module's life opens the formula's dialog.
        QWidget* parameters = ui_testing::TopLevel("GAPFrameCompetitionParameters");
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(parameters->isVisible());
        // Becomes the first field of the stored GAP parameters, the 15 checked in
        // tblFormulaCompetition below.
        Type(parameters, "Ed_distance", "15");
        // Button1 closes the dialog and leaves the wizard on step 2 (index 1).
        Click(parameters, "Button1");
        EXPECT_FALSE(parameters->isVisible());
        EXPECT_EQ(Page(w), 1);
        Type(w, "EditNameDirector", "Ann Lee");
        Type(w, "EditeMail", "ann@example.org");
        Click(w, "ButtonNext");
        Type(w, "EditFileNameCatalog", "catalog.mdb");
        Click(w, "ButtonNext");
        // Item 1 of the pilot fields; it becomes the second flag of the 01010000 check below.
        Find<QListWidget>(w, "CheckListBoxFields")->item(1)->setCheckState(Qt::Checked);
        Click(w, "ButtonNext");
        // Typed rather than picked, so the wizard has to add Club to the new file's tblAttribute.
        Find<QComboBox>(w, "ComboBoxAttribute1")->setEditText("Club");
        Click(w, "ButtonNext");
        Type(w, "EditFileName", "Cup2003");
        Click(w, "ButtonFinish");
    });
    // A bare name in EditFileName puts the file in $VENTALO_HOME/Data with .mdb added.
    std::string file = home_.DataFile("Cup2003.mdb");
    EXPECT_STREQ(path.Text(), file.c_str());
    ASSERT_TRUE(std::filesystem::exists(file));
    // Create_Competition leaves the module's database closed once the file is written.
    EXPECT_FALSE(ModuleDatabase().IsOpen());
    EXPECT_TRUE(home_.Messages().Messages().empty());
    // Paraglider is stored as FAI class 3 and GAP as formula 1; the edit-mode test reads 3 back as
    // Paraglider.
    EXPECT_EQ(Sql(file,
                  "select comName || '|' || comLocation || '|' || comRange || '|' || "
                  "comSponsor || '|' || comFAIClass || '|' || comFormulaID || '|' || "
                  "comComment || '|' || comMeetDirName || '|' || comMeetDirEMail || '|' || "
                  "comCatalogDatabase from tblCompetition"),
              "Copa Pirineos|Ager|12|Acme|3|1|Open|Ann Lee|ann@example.org|catalog.mdb");
    // Dates are day counts with day zero 30 December 1899 (the day a cleared picker shows), so 12
    // July 2003 is 37814 and 19 July is 7 days later.
    EXPECT_EQ(Sql(file, "select comDateFrom from tblCompetition"), "37814.0");
    EXPECT_EQ(Sql(file, "select comDateTo - comDateFrom from tblCompetition"), "7.0");
    // One flag per pilot field in list order: Nation is the item checked above and Glider is
    // forced on when step 4 shows, giving 1 in the second and fourth places.
    EXPECT_EQ(Sql(file,
                  "select comPilotBirthdate || comPilotNation || comPilotSign || "
                  "comPilotGlider || comPilotSponsor || comPilotRank || comPilotID || "
                  "comPilotRegion from tblCompetition"),
              "01010000");
    // Key 1 is GAP's formula id and 15 is the distance typed into its dialog.
    EXPECT_EQ(Sql(file, "select forPk || '=' || forParameter from tblFormulaCompetition"),
              "1=15;70;30;2.5;1;2002;1;");
    EXPECT_EQ(Sql(file,
                  "select attName from tblAttribute a join tblCompetition c "
                  "on c.attPk1 = a.attPk"),
              "Club");
    // Only slot 1 was filled; the other slots stay null in a new file, unlike edit mode, where an
    // emptied slot becomes 0.
    EXPECT_EQ(Sql(file,
                  "select count(*) from tblCompetition where attPk2 is null and "
                  "attPk3 is null and attPk4 is null"),
              "1");

    // Results arrive from the race program; the new file then scores.
    Sql(file,
        "INSERT INTO tblTask (tasPk, tasName, tasTaskType) VALUES (1, 'Race', 'RACE');"
        "INSERT INTO tblPilot (pilPk, pilFirstName, pilLastName) VALUES (1, 'Jo', 'Ruiz'), "
        "(2, 'Ann', 'Lee');"
        "INSERT INTO tblResult (resPk, pilPk, tasPk, resStatus, resDistance, resReachedES, "
        "resTime, resSSTime, resESTime) VALUES (1, 1, 1, 'GOAL', 80, 1, 0.05, 0.5, 0.55), "
        "(2, 2, 1, 'LO', 40, 0, 0, 0, 0);");
    // Runs the built command-line program on task 1 of the new file; its output is discarded and
    // only the exit status counts.
    std::string command =
        std::string(VENTALO_BUILD_DIR) + "/ventalo score " + file + " 1 >/dev/null 2>&1";
    int status = std::system(command.c_str());
    // std::system returns a wait status, so the child must have exited normally and with code 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    // Both pilots, the one in goal and the one landed out at 40, get a positive score from the
    // formula and parameters the wizard wrote.
    EXPECT_EQ(Sql(file, "select count(*) from tblResult where resScore > 0"), "2");
}

// A competition file made from the template, as the race program keeps it.
std::string EditableCompetition(const ui_testing::ProgramHome& home) {
    // Kept in the temporary directory, outside Data, so edit mode is shown working on a file
    // wherever it lies.
    std::string file = home.Dir().File("race.mdb");
    std::filesystem::copy_file(db_testing::BuiltTemplate(), file);
    // Team (7) and Club (4) fill slots 1 and 2, formula 2 is PWC with its three-field parameters
    // and two pilot fields are on; keys 4 and 7 leave gaps, so a new attribute shows how the
    // wizard numbers rows.
    Sql(file,
        "INSERT INTO tblAttribute (attPk, attName) VALUES (4, 'Club'), (7, 'Team');"
        "UPDATE tblCompetition SET comName = 'Old Cup', comLocation = 'Ager', comRange = 25, "
        "comDateFrom = 37814, comDateTo = 37821, comFAIClass = 3, comFormulaID = 2, "
        "comMeetDirName = 'Ann', comCatalogDatabase = 'cat.mdb', comPilotNation = 1, "
        "comPilotGlider = 1, attPk1 = 7, attPk2 = 4;"
        "INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (2, '5;1;2000;');");
    return file;
}

TEST_F(WizardTest, EditModeLoadsTheRecordAndWritesOnlyTheChanges) {
    std::string file = EditableCompetition(home_);
    DString path(file.c_str()), message;
    RunWizard(path, true, message, [](QWidget* w) {
        // Before any change every field shows the record: day 37814 as 12 July 2003, class 3 as
        // Paraglider, formula 2 as PWC, attPk1 7 and attPk2 4 as Team and Club.
        EXPECT_EQ(Find<QLineEdit>(w, "EditName")->text(), "Old Cup");
        EXPECT_EQ(Find<QLineEdit>(w, "EditRange")->text(), "25");
        EXPECT_EQ(Find<QDateEdit>(w, "DateTimePickerFrom")->date(), QDate(2003, 7, 12));
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxFAI")->currentText(), "Paraglider");
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxformula")->currentText(), "PWC");
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxAttribute1")->currentText(), "Team");
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxAttribute2")->currentText(), "Club");
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxAttribute3")->currentText(), "");
        // comPilotNation = 1 shows as item 1 checked.
        EXPECT_EQ(Find<QListWidget>(w, "CheckListBoxFields")->item(1)->checkState(), Qt::Checked);
        Type(w, "EditName", "New Cup");
        Click(w, "ButtonNext");
        // The dialog shows the stored parameters of the file.
        QWidget* parameters = ui_testing::TopLevel("PWCFrameCompetitionParameters");
        ASSERT_NE(parameters, nullptr);
        // The first field of the stored '5;1;2000;' fills the PWC dialog's minimum distance.
        EXPECT_EQ(Find<QLineEdit>(parameters, "Ed_distanciamin")->text(), "5");
        Click(parameters, "Button1");
        // The catalog name loaded from the file lets Next pass step 3, so four clicks go from
        // index 1 to index 5.
        for (int i = 0; i < 4; ++i) Click(w, "ButtonNext");
        // An emptied slot is written as 0, not null, as the check below expects.
        Find<QComboBox>(w, "ComboBoxAttribute2")->setEditText("");
        Click(w, "ButtonNext");
        // Edit mode ignores the typed name: the record is updated in place and no Data/ignored.mdb
        // appears.
        Type(w, "EditFileName", "ignored");
        Click(w, "ButtonFinish");
    });
    EXPECT_STREQ(path.Text(), file.c_str());
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_FALSE(ModuleDatabase().IsOpen());
    EXPECT_FALSE(std::filesystem::exists(home_.DataFile("ignored.mdb")));
    // Only the name and the emptied slot change; every other column keeps the value
    // EditableCompetition gave it.
    EXPECT_EQ(Sql(file,
                  "select comName || '|' || comLocation || '|' || comRange || '|' || "
                  "comFormulaID || '|' || comMeetDirName || '|' || comCatalogDatabase || "
                  "'|' || comPilotNation || comPilotGlider || '|' || attPk1 || '|' || "
                  "attPk2 || '|' || ifnull(attPk3, 'null') from tblCompetition"),
              "New Cup|Ager|25|2|Ann|cat.mdb|11|7|0|null");
    EXPECT_EQ(Sql(file, "select comDateFrom || '-' || comDateTo from tblCompetition"),
              "37814.0-37821.0");
    // Parameters only shown in the dialog and accepted stay as stored.
    EXPECT_EQ(Sql(file, "select forPk || '=' || forParameter from tblFormulaCompetition"),
              "2=5;1;2000;");
    // Club and Team already exist, so no attribute row is added.
    EXPECT_EQ(Sql(file, "select count(*) from tblAttribute"), "2");
}

// A date column may hold any real: one no calendar holds shows no date of
// its own, and the rest of the record loads.
TEST_F(WizardTest, EditModeShowsNoStoredDayOutsideTheCalendar) {
    std::string file = EditableCompetition(home_);
    // 1e19 days from day zero lies past QDate's range, and SQLite reads -1e999 as negative
    // infinity.
    Sql(file, "UPDATE tblCompetition SET comDateFrom = 1e19, comDateTo = -1e999");
    DString path(file.c_str()), message;
    RunWizard(path, true, message, [](QWidget* w) {
        EXPECT_EQ(Find<QLineEdit>(w, "EditName")->text(), "Old Cup");
        for (const char* picker : {"DateTimePickerFrom", "DateTimePickerTo"}) {
            QDate shown = Find<QDateEdit>(w, picker)->date();
            // The test fixes no particular date, only that a valid one with a year of at most four
            // digits is shown.
            EXPECT_TRUE(shown.isValid()) << picker;
            EXPECT_LT(shown.year(), 10000) << picker;
        }
        // Cancel writes nothing, so the stored value survives, in SQLite's text form for a real.
        Click(w, "ButtonCancel");
    });
    EXPECT_EQ(Sql(file, "select comDateFrom from tblCompetition"), "1.0e+19");
}

TEST_F(WizardTest, EditModeWithoutAPathSaysSoAndShowsNothing) {
    // Closes the wizard should it show after all (a local timer never
    // fires in a later test).
    QTimer guard;
    // Fires in the first event loop; if the wizard shows, that is its modal loop, and closing it
    // lets Create_Competition return.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the wizard was shown";
        CompetitionWizard()->close();
    });
    guard.start(0);
    DString path, message;
    // Edit mode with an empty path must fail before the wizard shows.
    Create_Competition(path, true, message);
    EXPECT_STREQ(message.Text(), "no database found");
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(WizardTest, PageRulesKeepTheUserOnTheRightPage) {
    NewCompetition([this](QWidget* w) {
        EXPECT_EQ(Page(w), 0);
        EXPECT_FALSE(Find<QWidget>(w, "ButtonBack")->isEnabled());
        EXPECT_TRUE(Find<QWidget>(w, "ButtonNext")->isEnabled());
        EXPECT_FALSE(Find<QWidget>(w, "ButtonFinish")->isEnabled());
        // No formula: Next comes back to step 1.
        Click(w, "ButtonNext");
        EXPECT_EQ(Page(w), 0);
        // A click on a later tab does too.
        Find<QTabWidget>(w, "PageControl1")->setCurrentIndex(4);
        EXPECT_EQ(Page(w), 0);
        Choose(w, "ComboBoxformula", "FAE");
        Click(w, "ButtonNext");
        EXPECT_EQ(Page(w), 1);
        EXPECT_TRUE(Find<QWidget>(w, "ButtonBack")->isEnabled());
        // Index 1 to index 2; step 2 has no check.
        Click(w, "ButtonNext");
        // Step 4 needs a catalog name.
        Click(w, "ButtonNext");
        EXPECT_EQ(Page(w), 2);
        Type(w, "EditFileNameCatalog", "c.mdb");
        Click(w, "ButtonNext");
        EXPECT_EQ(Page(w), 3);
        // Back moves one step without checks and keeps the typed catalog name.
        Click(w, "ButtonBack");
        EXPECT_EQ(Page(w), 2);
        // Index 2 to index 5; the catalog name still set lets step 3 pass.
        for (int i = 0; i < 3; ++i) Click(w, "ButtonNext");
        EXPECT_EQ(Page(w), 5);
        EXPECT_FALSE(Find<QWidget>(w, "ButtonNext")->isEnabled());
        EXPECT_TRUE(Find<QWidget>(w, "ButtonFinish")->isEnabled());
        // Finish with an empty file name is refused, leaving the wizard on index 5.
        Click(w, "ButtonFinish");
        EXPECT_EQ(Page(w), 5);
        EXPECT_TRUE(w->isVisible());
        Click(w, "ButtonCancel");
    });
    // One message per refusal, in order: the Next at index 0 and the tab click each give the
    // formula error, the catalogless Next the catalog error and the empty Finish the filename
    // error; Back and Cancel add none.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                  "Error: No formula selected.", "Error: No formula selected.",
                                  "Error: No catalog name enter", "Error: Enter a filename"}));
}

TEST_F(WizardTest, GliderNumberIsCheckedAndDisabledOnceStep4IsShown) {
    NewCompetition([](QWidget* w) {
        // Checked by its text, so a reordered list fails here rather than testing the wrong item.
        QListWidgetItem* glider = Find<QListWidget>(w, "CheckListBoxFields")->item(3);
        EXPECT_EQ(glider->text(), "Glider Number");
        EXPECT_EQ(glider->checkState(), Qt::Unchecked);
        Choose(w, "ComboBoxformula", "GAP");
        Click(w, "ButtonNext");
        Click(w, "ButtonNext");
        Type(w, "EditFileNameCatalog", "c.mdb");
        // This Next shows step 4 (index 3); only then is the glider item checked and disabled.
        Click(w, "ButtonNext");
        EXPECT_EQ(glider->checkState(), Qt::Checked);
        EXPECT_FALSE(glider->flags() & Qt::ItemIsEnabled);
        w->close();
    });
}

TEST_F(WizardTest, EndDateBeforeStartDateRestoresTheRememberedStart) {
    NewCompetition([](QWidget* w) {
        auto* from = Find<QDateEdit>(w, "DateTimePickerFrom");
        auto* to = Find<QDateEdit>(w, "DateTimePickerTo");
        // Cleared for a new competition: both at day zero.
        EXPECT_EQ(from->date(), QDate(1899, 12, 30));
        to->setDate(QDate(2003, 7, 15));
        from->setDate(QDate(2003, 7, 10));
        QTest::mouseClick(from, Qt::LeftButton);
        from->setDate(QDate(2003, 7, 20));
        // 20 July lies after the end, 15 July, so the start goes back to 10 July, the date it had
        // when clicked.
        EXPECT_EQ(from->date(), QDate(2003, 7, 10));
        to->setDate(QDate(2003, 7, 1));
        // An end before the start is kept as set; only the start is put back.
        EXPECT_EQ(to->date(), QDate(2003, 7, 1));
        EXPECT_EQ(from->date(), QDate(2003, 7, 10));
        to->setDate(QDate(2003, 7, 18));
        from->setDate(QDate(2003, 7, 14));
        // With the end at 18 July, 14 July is a valid start and stays.
        EXPECT_EQ(from->date(), QDate(2003, 7, 14));
        w->close();
    });
}

TEST_F(WizardTest, BrowseOffersCompetitionFilesAndTakesTheChosenOne) {
    std::string catalog = home_.Dir().File("Catalog.mdb");
    // The file must exist, even empty, for the dialog to select it.
    testing_support::WriteFile(catalog, "");
    QStringList filters;
    NewCompetition([&](QWidget* w) {
        // Queued before the click, it fires inside the modal loop of the file dialog that
        // ButtonBrowse2 opens and finds that dialog as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // filters outlives this lambda's run, since both timers fire before NewCompetition
            // returns.
            filters = dialog->nameFilters();
            dialog->selectFile(QString::fromStdString(catalog));
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
        });
        Click(w, "ButtonBrowse2");
        // The field takes the chosen file's whole path, not only its name.
        EXPECT_EQ(Find<QLineEdit>(w, "EditFileNameCatalog")->text().toStdString(), catalog);
        w->close();
    });
    EXPECT_EQ(filters, QStringList{"VentaloRace Database (MDB) (*.mdb)"});
}

TEST_F(WizardTest, TypedAttributesAreFoundWithoutTheirSpecialCharactersOrAdded) {
    std::string file = EditableCompetition(home_);
    DString path(file.c_str()), message;
    RunWizard(path, true, message, [](QWidget* w) {
        Find<QComboBox>(w, "ComboBoxAttribute1")->setEditText("Cl'u$b");
        Find<QComboBox>(w, "ComboBoxAttribute2")->setEditText("Sch%ool");
        Find<QComboBox>(w, "ComboBoxAttribute3")->setEditText("x' OR '1'='1");
        Choose(w, "ComboBoxAttribute4", "Team");
        // The loaded record already names a formula and catalog, so this jump to index 5 is kept,
        // unlike the jump to index 4 without a formula.
        Find<QTabWidget>(w, "PageControl1")->setCurrentIndex(5);
        // Typed only because Finish refuses an empty name; edit mode does not use it.
        Type(w, "EditFileName", "x");
        Click(w, "ButtonFinish");
    });
    // "Cl'u$b" resolves to the existing 4 (Club); the two others become new rows numbered on from
    // the highest key 7, stored as typed.
    EXPECT_EQ(Sql(file, "select attPk || '=' || attName from tblAttribute order by attPk"),
              "4=Club|7=Team|8=Sch%ool|9=x' OR '1'='1");
    // Slot 4 takes Team (7), picked from the list.
    EXPECT_EQ(Sql(file,
                  "select attPk1 || ',' || attPk2 || ',' || attPk3 || ',' || attPk4 "
                  "from tblCompetition"),
              "4,8,9,7");
}

TEST_F(WizardTest, SlotsKeepTheirAttributesWhenTheFileHasMoreThanFour) {
    std::string file = EditableCompetition(home_);
    // Five attribute rows now; slot 3 points at 10 and slot 4 stays empty.
    Sql(file,
        "INSERT INTO tblAttribute (attPk, attName) VALUES (8, 'Class'), (9, 'Region'), "
        "(10, 'Age'); UPDATE tblCompetition SET attPk3 = 10");
    DString path(file.c_str()), message;
    RunWizard(path, true, message, [](QWidget* w) {
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxAttribute3")->currentText(), "Age");
        // Each slot offers one entry per attribute row, all five.
        EXPECT_EQ(Find<QComboBox>(w, "ComboBoxAttribute4")->count(), 5);
        Find<QTabWidget>(w, "PageControl1")->setCurrentIndex(5);
        Type(w, "EditFileName", "x");
        Click(w, "ButtonFinish");
    });
    // Nothing changed, so the slots keep 7, 4 and 10 and the never-set slot 4 stays null.
    EXPECT_EQ(Sql(file,
                  "select attPk1 || ',' || attPk2 || ',' || attPk3 || ',' || "
                  "ifnull(attPk4, 'null') from tblCompetition"),
              "7,4,10,null");
}

TEST_F(WizardTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    // Exactly where Finish with the name Cup writes.
    std::string file = home_.DataFile("Cup.mdb");
    testing_support::WriteFile(file, "the competition of last year");
    // Every question asked while this object lives is recorded and gets the answer set, first no.
    TScopedQuestionAnswer answer(false);
    DString path = NewCompetition([&](QWidget* w) {
        FillToLastPage(w);
        Type(w, "EditFileName", "Cup");
        // Declined: the wizard stays on the last step and the old file is untouched.
        Click(w, "ButtonFinish");
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(Page(w), 5);
        EXPECT_EQ(testing_support::ReadFile(file), "the competition of last year");
        answer.SetAnswer(true);
        // Accepted now, so this Finish replaces the file and closes the wizard.
        Click(w, "ButtonFinish");
    });
    // One question per Finish.
    ASSERT_EQ(answer.Questions().size(), 2u);
    std::string asked = "The file " + file + " already exists. Replace it?";
    EXPECT_STREQ(answer.Questions()[0].text.Text(), asked.c_str());
    EXPECT_STREQ(answer.Questions()[0].caption.Text(), "Ventalo Competition");
    EXPECT_STREQ(path.Text(), file.c_str());
    // The replaced file is a competition database named "Cup" by FillToLastPage.
    EXPECT_EQ(Sql(file, "select comName from tblCompetition"), "Cup");
}

TEST_F(WizardTest, FileNamesOutsideTheDataFolderAreRefused) {
    // A parent step, a backslash, the two dot names and blanks only.
    const char* names[] = {"../Cup", "a\\b", ".", "..", "   "};
    NewCompetition([&](QWidget* w) {
        FillToLastPage(w);
        for (const char* name : names) {
            Type(w, "EditFileName", name);
            Click(w, "ButtonFinish");
            // Each refusal keeps the wizard open on the last step.
            EXPECT_TRUE(w->isVisible()) << name;
            EXPECT_EQ(Page(w), 5) << name;
        }
        w->close();
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(5, "Error: Enter a valid file name"));
    EXPECT_FALSE(std::filesystem::exists(home_.Dir().Path() / "Cup.mdb"));
    // Data holds only its Templates folder, so no refused name left a file there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.Dir().Path() / "Data"),
                            std::filesystem::directory_iterator()),
              1);  // only Templates
}

TEST_F(WizardTest, ANameEndingInMdbGetsTheExtensionTwice) {
    DString path = NewCompetition([](QWidget* w) {
        FillToLastPage(w);
        // .mdb is added without looking at the typed name's own ending.
        Type(w, "EditFileName", "Cup.mdb");
        Click(w, "ButtonFinish");
    });
    EXPECT_STREQ(path.Text(), home_.DataFile("Cup.mdb.mdb").c_str());
    EXPECT_TRUE(std::filesystem::exists(home_.DataFile("Cup.mdb.mdb")));
}

TEST_F(WizardTest, CancelAfterAnEarlierFinishReturnsTheEarlierFile) {
    DString first = NewCompetition([](QWidget* w) {
        FillToLastPage(w);
        Type(w, "EditFileName", "First");
        Click(w, "ButtonFinish");
    });
    // This run made nothing; path still gets the first run's file from the wizard's memory, which
    // the fixture clears only once per test.
    DString second = NewCompetition([](QWidget* w) { Click(w, "ButtonCancel"); });
    EXPECT_STREQ(first.Text(), home_.DataFile("First.mdb").c_str());
    EXPECT_STREQ(second.Text(), first.Text());
}

TEST_F(WizardTest, ATemplateThatCannotBeOpenedIsReportedAndTheWizardStaysOpen) {
    // The template exists but is not a database.
    testing_support::WriteFile(home_.TemplatePath(), "not a database at all");
    NewCompetition([](QWidget* w) {
        FillToLastPage(w);
        Type(w, "EditFileName", "Broken");
        Click(w, "ButtonFinish");
        // The failure leaves the wizard open on the last step.
        EXPECT_TRUE(w->isVisible());
        Click(w, "ButtonCancel");
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{":(: Error al abrir base de datos"});
}

TEST_F(WizardTest, AMissingTemplateIsReportedAndItsTargetBecomesTheResult) {
    std::filesystem::remove(home_.TemplatePath());
    DString path = NewCompetition([](QWidget* w) {
        FillToLastPage(w);
        Type(w, "EditFileName", "Lost");
        Click(w, "ButtonFinish");
        EXPECT_TRUE(w->isVisible());
        Click(w, "ButtonCancel");
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Error: NO S'ha copiat"});
    // path names the intended target although the copy failed and Cancel followed.
    EXPECT_STREQ(path.Text(), home_.DataFile("Lost.mdb").c_str());
    EXPECT_FALSE(std::filesystem::exists(home_.DataFile("Lost.mdb")));
}

TEST_F(WizardTest, EditingAFileThatCannotBeOpenedIsReportedAndTheWizardStillShows) {
    // Edit mode on a path with no file behind it.
    DString path(home_.Dir().File("missing.mdb").c_str()), message;
    RunWizard(path, true, message, [](QWidget* w) {
        EXPECT_TRUE(w->isVisible());
        // The fields stay empty when the record cannot be read.
        EXPECT_EQ(Find<QLineEdit>(w, "EditName")->text(), "");
        Click(w, "ButtonCancel");
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{":(: Error al abrir base de datos"});
}

TEST_F(WizardTest, AFormulaAScoringRunMadeCurrentGivesWayToTheChosenOne) {
    NewCompetition([](QWidget* w) {
        Choose(w, "ComboBoxformula", "GAP");
        Click(w, "ButtonCancel");
    });
    // As a scoring run with PWC between two runs of the wizard does.
    ModuleFormulaInterface().Formula().SelectFormula(2);
    DString path = NewCompetition([](QWidget* w) {
        // The formula is chosen again by name, so it wins over the one the scoring run left
        // current.
        FillToLastPage(w, "GAP");
        Type(w, "EditFileName", "Gap");
        Click(w, "ButtonFinish");
    });
    // GAP's key 1 and its seven-field parameter string, not the PWC made current above.
    EXPECT_EQ(Sql(path.Text(), "select forPk || '=' || forParameter from tblFormulaCompetition"),
              "1=10;70;30;2.5;1;2002;1;");
}

TEST_F(WizardTest, AFormulaChosenAfterAnotherOnesDialogStoresItsOwnParameters) {
    DString path = NewCompetition([](QWidget* w) {
        Choose(w, "ComboBoxformula", "GAP");
        Click(w, "ButtonNext");
        // Back from step 2 after GAP's dialog has been shown.
        Click(w, "ButtonBack");
        // PWC replaces GAP before anything is written.
        Choose(w, "ComboBoxformula", "PWC");
        Click(w, "ButtonNext");
        // The field exists whichever page shows, so typing it now lets the later Next from index 2
        // pass.
        Type(w, "EditFileNameCatalog", "c.mdb");
        // From index 1, four Nexts reach index 5.
        for (int i = 0; i < 4; ++i) Click(w, "ButtonNext");
        Type(w, "EditFileName", "Pwc");
        Click(w, "ButtonFinish");
    });
    // Key 2 and PWC's three-field string, nothing of the GAP dialog shown earlier.
    EXPECT_EQ(Sql(path.Text(), "select forPk || '=' || forParameter from tblFormulaCompetition"),
              "2=0;0;2000;");
    EXPECT_EQ(Sql(path.Text(), "select comFormulaID from tblCompetition"), "2");
}

}  // namespace
