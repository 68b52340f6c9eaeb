/*
 * Exercises the task-and-filter print dialog TForm_Filtres against a demo competition file that is
 * rewritten for each test. The fixture installs a report template into a temporary folder and
 * points VENTALO_HOME there. It writes a 24-pilot demo file, sends messages to a recording sink
 * and printing to a recorder, and resets the shared filter settings and global flags. Most tests
 * get their dialog from Dialog(), which fills it the way Executa does but skips the modal run.
 * Tests that need the modal run act on the window through WhenShown. SQLite is opened directly,
 * either to change the demo file before the dialog reads it or to read the values the dialog
 * should show.
 */
#include "ui/filtres.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/module.h"
#include "base/message.h"
#include "db/database.h"
#include "demo/democompetition.h"
#include "reports/pagewriter.h"
#include "reports/requests.h"
#include "support/support.h"
#include "tests/ui/preview_support.h"
#include "tests/ui/ui_support.h"
#include "ui/browser.h"
#include "ui/qtext.h"

namespace {

using ui_testing::Child;
using ui_testing::WhenShown;

// Runs one statement on the file at path and fails the test if it does not succeed; SQLite's error
// text is attached to the failure message and then released with sqlite3_free.
void Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Returns the first column of the first row as text. It yields an empty string when the statement
// fails, returns no row, or the value is NULL, so a comparison against it fails rather than
// crashing.
std::string SqlText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(st, 0);
        text = value ? reinterpret_cast<const char*>(value) : "";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

// Reads the whole file as raw bytes; a file that cannot be read yields an empty string, so a later
// find() returns npos.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Printing hands the page to this recorder instead of a printer.
std::vector<std::string> g_printed;
// Installed as the report printer, so every printed page path is recorded in g_printed. It always
// returns true.
bool RecordPrint(const DString& path) {
    g_printed.push_back(path.Text());
    return true;
}

// Collects a combo box's item texts in order, so tests can compare whole lists at once.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

// Members are built in declaration order. The module scope, temp folder, home variable and file
// path come first, then the message sink and printer hook, and reset_ comes last. SetUp then
// writes into the folder those members set up.
class FilterDialog : public testing::Test {
protected:
    void SetUp() override {
        ui_testing::InstallBuiltTemplate(dir_.Path());
        MakeCompetition(5);
    }

    // Undoes the fixture's global changes: the preview window, the module's open database and the
    // printer hook are all restored before the next test.
    void TearDown() override {
        DestroyPreviewWindow();
        ModuleDatabase().Close();
        SetReportPrinter(previous_printer_);
    }

    // The module's database is closed before the file is removed, so that a later dialog opens the
    // rewritten file. Tests call this again to change the task count or to restore a column they
    // dropped.
    void MakeCompetition(int tasks) {
        ModuleDatabase().Close();
        std::filesystem::remove(path_);
        TDemoOptions options;
        options.pilots = 24;
        options.tasks = tasks;
        WriteDemoCompetition(path_.c_str(), options);
    }

    // A dialog as Executa fills it, without its modal run.
    std::unique_ptr<TForm_Filtres> Dialog(int task_key) {
        // Executa with a show flag other than 1 returns without showing the dialog and leaves the
        // grid empty (see ShowFlagOtherThanOneReturnsWithoutTheDialog). The grid and the attribute
        // captions are therefore filled here. The last argument becomes RescoreMode.
        auto dialog = std::make_unique<TForm_Filtres>(nullptr);
        dialog->Executa(path_.c_str(), task_key, 0, 1);
        dialog->OmpleGrid(path_.c_str(), task_key);
        dialog->OmpleAtributs();
        return dialog;
    }

    // Presses OK on a shown dialog, printing instead of previewing.
    void PrintWithOk(TForm_Filtres& dialog) {
        // Index 1 is "Print" in the design's list, so OK prints through RecordPrint instead of
        // opening the preview, and PreviewMode ends up false.
        dialog.ComboBoxVisualitzacio->setCurrentIndex(1);
        dialog.show();
        dialog.ButtonOK->click();
    }

    TModuleScope module_;
    testing_support::TempDir dir_;
    // Held for the whole test, so the dialog looks for its template in the temporary folder.
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string path_ = dir_.File("Demo.mdb");
    TRecordingMessageSink messages_;
    TScopedMessageSink sink_{&messages_};
    // SetReportPrinter returns the hook it replaces, and TearDown puts that hook back.
    TReportPrinter previous_printer_ = SetReportPrinter(&RecordPrint);
    // Runs during fixture construction and resets the globals that earlier tests change.
    // HasLeadingScore in particular stays off once a file without leading scores is printed, so it
    // must be set back to true here.
    struct TResetState {
        TResetState() {
            FiltresSettings() = TFiltresSettings{};
            PreviewMode = true;
            ScoreAllPilots = true;
            HasLeadingScore = true;
            SetOwnerWindow(nullptr);
            g_printed.clear();
        }
    } reset_;
};

// Checks the design state of an unshown dialog: captions, sizes, grid column widths and which
// controls start enabled.
TEST_F(FilterDialog, HasEveryControlWithItsDesignCaptionAndState) {
    TForm_Filtres d(nullptr);
    EXPECT_EQ(d.windowTitle(), "Ventalo Printting");
    EXPECT_EQ(d.size(), QSize(466, 602));
    EXPECT_EQ(Child<QGroupBox>(&d, "GroupBoxTasks")->title(), "Tasks ");
    auto* grid = Child<QTableWidget>(&d, "StringGrid1");
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->columnWidth(0), 147);
    EXPECT_EQ(grid->columnWidth(1), 82);
    EXPECT_EQ(grid->columnWidth(2), 78);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

    struct Box {
        const char* check;
        const char* list;
        const char* caption;
        bool check_enabled;
        bool visible;
    };
    // Each row is a filter box and its list. Region and FAI Class start with the box disabled, FAI
    // Class is also hidden, and every list starts disabled and not editable.
    for (const Box& b : {Box{"CheckBoxNation", "ComboBoxNation", "Nation", true, true},
                         Box{"CheckBoxRegion", "ComboBoxRegion", "Region", false, true},
                         Box{"CheckBoxSex", "ComboBoxSex", "Sex", true, true},
                         Box{"CheckBoxFAIClass", "ComboBoxFAIClass", "FAI Class", false, false},
                         Box{"CheckBoxattPk1", "ComboBoxattPk1", "Class", true, true},
                         Box{"CheckBoxattPk2", "ComboBoxattPk2", "Club", true, true},
                         Box{"CheckBoxattPk3", "ComboBoxattPk3", "FAI", true, true},
                         Box{"CheckBoxattPk4", "ComboBoxattPk4", "Team", true, true}}) {
        auto* check = Child<QCheckBox>(&d, b.check);
        auto* list = Child<QComboBox>(&d, b.list);
        EXPECT_EQ(check->text(), b.caption) << b.check;
        EXPECT_EQ(check->isEnabled(), b.check_enabled) << b.check;
        EXPECT_FALSE(check->isChecked()) << b.check;
        EXPECT_FALSE(list->isEnabled()) << b.list;
        EXPECT_FALSE(list->isEditable()) << b.list;
        // isHidden is used rather than isVisible because the dialog is never shown, and isVisible
        // would be false for every child.
        EXPECT_EQ(!check->isHidden(), b.visible) << b.check;
        EXPECT_EQ(!list->isHidden(), b.visible) << b.list;
    }
    EXPECT_EQ(Child<QGroupBox>(&d, "GroupBoxTeams")->title(), "Teams ");
    EXPECT_EQ(Child<QCheckBox>(&d, "CheckBoxBuild")->text(), "Build by");
    EXPECT_FALSE(Child<QComboBox>(&d, "ComboBoxBuild")->isEnabled());
    auto* pilots = Child<QLineEdit>(&d, "EditPilots");
    EXPECT_EQ(pilots->text(), "0");
    EXPECT_FALSE(pilots->isEnabled());
    EXPECT_EQ(Child<QGroupBox>(&d, "GroupBoxScore")->title(), "Score");
    for (const char* name : {"RadioButtonAllPilots", "RadioButtonFiltered"}) {
        EXPECT_FALSE(Child<QRadioButton>(&d, name)->isEnabled()) << name;
    }
    EXPECT_EQ(d.RadioButtonAllPilots->text(), "All Pilots");
    EXPECT_EQ(d.RadioButtonFiltered->text(), "Filtered Group");
    EXPECT_EQ(Child<QGroupBox>(&d, "GroupBoxReports")->title(), "Reports ");
    for (const char* name : {"ComboBoxTitle", "ComboBoxComment"}) {
        auto* box = Child<QComboBox>(&d, name);
        EXPECT_TRUE(box->isEditable()) << name;
        EXPECT_EQ(box->count(), 0) << name;
    }
    EXPECT_TRUE(Child<QComboBox>(&d, "ComboBoxStatus")->isHidden());
    EXPECT_EQ(Items(Child<QComboBox>(&d, "ComboBoxVisualitzacio")),
              QStringList({"Preview", "Print"}));
    EXPECT_EQ(Child<QPushButton>(&d, "ButtonOK")->text(), "OK");
    EXPECT_EQ(Child<QPushButton>(&d, "ButtonCancel")->text(), "Cancel");
    EXPECT_EQ(Child<QPushButton>(&d, "ButtonGAP")->text(), "Formula");
    EXPECT_TRUE(Child<QGroupBox>(&d, "GroupBoxGAP")->isHidden());
}

// A task key passed to Dialog and the 1-based row range it should select.
struct SelectCase {
    int task_key;
    int top;  // 0: no row selected
    int bottom;
};

// Lets gtest print the case's fields in failure messages and test names.
void PrintTo(const SelectCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.task_key, c.top, c.bottom);
}

class GridSelection : public FilterDialog, public testing::WithParamInterface<SelectCase> {};

// Dialog's task key picks the grid selection. SelectedTaskRows reports whether any rows are
// selected and, if so, fills their 1-based bounds.
TEST_P(GridSelection, SelectsTheRowsOfTheTaskKey) {
    auto d = Dialog(GetParam().task_key);
    ASSERT_EQ(d->StringGrid1->rowCount(), 5);
    EXPECT_EQ(FiltresSettings().TaskCount, 5);
    int top = 0;
    int bottom = 0;
    // Traced cases: key 3 selects row 3 only, key -1 selects rows 1 to 5, and key 999 matches no
    // task, so nothing is selected and top stays 0.
    bool selected = d->SelectedTaskRows(top, bottom);
    EXPECT_EQ(selected, GetParam().top != 0);
    if (selected) {
        EXPECT_EQ(top, GetParam().top);
        EXPECT_EQ(bottom, GetParam().bottom);
    }
}

// Keys 1 to 5 are the demo's tasks in row order.
INSTANTIATE_TEST_SUITE_P(Cases, GridSelection,
                         testing::Values(SelectCase{3, 3, 3}, SelectCase{1, 1, 1},
                                         SelectCase{-1, 1, 5}, SelectCase{999, 0, 0}));

// Expected cell texts come straight from tblTask, so the test follows whatever the demo writer
// stores. The date is the fixed demo date.
TEST_F(FilterDialog, TheGridListsEveryTaskUnderItsHeaders) {
    auto d = Dialog(1);
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << d->StringGrid1->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Name", "Date", "Type", "Distance(Km)"}));
    // Converts a 1-based row, as used by the dialog's own selection API, to the table widget's
    // 0-based row.
    auto cell = [&](int row, int column) { return d->StringGrid1->item(row - 1, column); };
    EXPECT_EQ(cell(1, 0)->text().toStdString(),
              SqlText(path_, "SELECT tasName FROM tblTask WHERE tasPk = 1"));
    EXPECT_EQ(cell(1, 1)->text(), "2003-07-12");
    EXPECT_EQ(cell(1, 2)->text().toStdString(),
              SqlText(path_, "SELECT tasTaskType FROM tblTask WHERE tasPk = 1"));
    EXPECT_EQ(cell(1, 3)->text().toDouble(),
              std::stod(SqlText(path_, "SELECT tasDistance FROM tblTask WHERE tasPk = 1")));
    // Each row carries its task key in Qt::UserRole, so row 4 holds key 4.
    EXPECT_EQ(cell(4, 0)->data(Qt::UserRole).toInt(), 4);
    EXPECT_TRUE(messages_.Messages().empty());
}

// WhenShown runs the callback once the window named Form_Filtres appears inside Executa's modal
// run. Clicking Cancel there ends the run, so Executa returns and the state captured at show time
// can be checked.
TEST_F(FilterDialog, ExecutaRunsModallyAndCancelClosesTheDatabase) {
    int rows = -1;
    bool preview = false;
    bool all_pilots = false;
    WhenShown("Form_Filtres", [&](QWidget* w) {
        auto* d = static_cast<TForm_Filtres*>(w);
        rows = d->StringGrid1->rowCount();
        preview = d->ComboBoxVisualitzacio->currentText() == "Preview";
        all_pilots = d->RadioButtonAllPilots->isChecked();
        d->ButtonCancel->click();
    });
    TForm_Filtres dialog(nullptr);
    dialog.Executa(path_.c_str(), -1, 1, 7);
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(preview);
    EXPECT_TRUE(all_pilots);
    EXPECT_FALSE(ModuleDatabase().IsOpen());
    EXPECT_EQ(FiltresSettings().RescoreMode, 7);
    // DatabaseDir is the file's folder with a trailing slash.
    EXPECT_EQ(FiltresSettings().DatabaseDir.Text(), dir_.Path().string() + "/");
}

// A missing file produces three messages: one captioned with the Executa error, then two identical
// open errors. The dialog still opens, with an empty grid.
TEST_F(FilterDialog, AFileThatCannotBeOpenedIsReportedAndTheDialogShowsEmpty) {
    int rows = -1;
    WhenShown("Form_Filtres", [&](QWidget* w) {
        auto* d = static_cast<TForm_Filtres*>(w);
        rows = d->StringGrid1->rowCount();
        d->ButtonCancel->click();
    });
    std::string missing = dir_.File("Missing.mdb");
    TForm_Filtres dialog(nullptr);
    dialog.Executa(missing.c_str(), -1, 1, 1);
    EXPECT_EQ(rows, 0);
    auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_STREQ(shown[0].caption.Text(), "Error en TForm_Filtres::Executa");
    for (int i : {1, 2}) {
        EXPECT_STREQ(shown[i].text.Text(), "Error al abrir base de datos");
        EXPECT_STREQ(shown[i].caption.Text(), "Ventalo Competition");
    }
}

// A show flag of 0 fills nothing, which is why Dialog() fills the grid itself.
TEST_F(FilterDialog, ShowFlagOtherThanOneReturnsWithoutTheDialog) {
    TForm_Filtres dialog(nullptr);
    dialog.Executa(path_.c_str(), -1, 0, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.StringGrid1->rowCount(), 0);
}

// change is run on the demo file before the dialog opens it. captions and enabled give the
// expected state of the four attribute boxes in order.
struct AttributeCase {
    const char* name;
    const char* change;  // SQL run on the demo first
    const char* captions[4];
    bool enabled[4];
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class AttributeCaptions : public FilterDialog, public testing::WithParamInterface<AttributeCase> {};

// The SQL runs before Dialog so that OmpleAtributs reads the changed file.
TEST_P(AttributeCaptions, FollowTheCompetitionsSlots) {
    Sql(path_, GetParam().change);
    auto d = Dialog(1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d->CheckBoxattPk[k]->text(), GetParam().captions[k]) << k + 1;
        EXPECT_EQ(d->CheckBoxattPk[k]->isEnabled(), GetParam().enabled[k]) << k + 1;
    }
}

// The demo holds Club (1), Team (2) and Class (3) in slots 1 to 3 and
// nothing in slot 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeCaptions,
    testing::Values(
        AttributeCase{"Demo", "SELECT 1", {"Club", "Team", "Class", "Attrib 4"}, {1, 1, 1, 0}},
        AttributeCase{"SlotNamingNoAttribute",
                      "UPDATE tblCompetition SET attPk2 = 0",
                      {"Club", "Club", "Class", "Attrib 4"},
                      {1, 1, 1, 0}},
        AttributeCase{"NoAttributes",
                      "DELETE FROM tblAttribute",
                      {"Class", "Club", "FAI", "Team"},
                      {1, 1, 1, 1}}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// Checking a filter box fills its list ("code3 name" for nations), enables the list and enables
// both score buttons.
TEST_F(FilterDialog, AFilterBoxEnablesItsListAndTheScoreChoiceAndRemembersItsIndex) {
    auto d = Dialog(1);
    d->CheckBoxNation->setChecked(true);
    ASSERT_GT(d->ComboBoxNation->count(), 3);
    EXPECT_EQ(d->ComboBoxNation->itemText(0).toStdString(),
              SqlText(path_, "SELECT natCode3 || ' ' || natName FROM tblNation LIMIT 1"));
    EXPECT_TRUE(d->ComboBoxNation->isEnabled());
    EXPECT_TRUE(d->RadioButtonAllPilots->isEnabled());
    EXPECT_TRUE(d->RadioButtonFiltered->isEnabled());
    d->ComboBoxNation->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which Qt sends only on user choice, so the
    // signal is emitted by hand to reach the handler that remembers the index.
    emit d->ComboBoxNation->activated(2);

    // Unchecking any filter box disables both score buttons, even with
    // another box still checked.
    d->CheckBoxSex->setChecked(true);
    // The sex list always holds Female then Male, so index 0 is Female in the filter test below.
    EXPECT_EQ(Items(d->ComboBoxSex), QStringList({"Female", "Male"}));
    d->CheckBoxNation->setChecked(false);
    EXPECT_FALSE(d->ComboBoxNation->isEnabled());
    EXPECT_FALSE(d->RadioButtonAllPilots->isEnabled());
    EXPECT_TRUE(d->CheckBoxSex->isChecked());

    d->CheckBoxNation->setChecked(true);
    EXPECT_EQ(d->ComboBoxNation->currentIndex(), 2);
    // A second dialog in the same test starts its nation list at the remembered index 2, so the
    // index outlives the dialog object.
    auto later = Dialog(1);
    later->CheckBoxNation->setChecked(true);
    EXPECT_EQ(later->ComboBoxNation->currentIndex(), 2);
}

// Box index 1 is slot 2, which the demo fills with Team. Its list must match tblAttributeValue's
// values for attPk 2, in the order the query returns them.
TEST_F(FilterDialog, AnAttributeBoxListsTheValuesOfItsAttribute) {
    auto d = Dialog(1);
    d->CheckBoxattPk[1]->setChecked(true);  // "Team"
    QStringList expected;
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT avaValue FROM tblAttributeValue WHERE attPk = 2", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        expected << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Items(d->ComboBoxattPk[1]), expected);
}

// The Build by list holds the filled slots' captions in slot order, then Nation; empty slot 4 is
// left out. EditPilots is enabled and disabled together with the box.
TEST_F(FilterDialog, BuildByListsTheSlotsInOrderThenNation) {
    auto d = Dialog(-1);
    d->CheckBoxBuild->setChecked(true);
    EXPECT_EQ(Items(d->ComboBoxBuild), QStringList({"Club", "Team", "Class", "Nation"}));
    EXPECT_TRUE(d->ComboBoxBuild->isEnabled());
    EXPECT_TRUE(d->EditPilots->isEnabled());
    d->CheckBoxBuild->setChecked(false);
    EXPECT_FALSE(d->ComboBoxBuild->isEnabled());
    EXPECT_FALSE(d->EditPilots->isEnabled());
}

// filter 0 is the Nation box; k from 1 to 4 is attribute box k-1 in CheckBoxattPk. criterion is
// the Build by text that filter duplicates.
struct SameCriterionCase {
    const char* name;
    int filter;  // 0 Nation, k attribute box k
    const char* criterion;
};

void PrintTo(const SameCriterionCase& c, std::ostream* os) { *os << c.name; }

class SameCriterion : public FilterDialog, public testing::WithParamInterface<SameCriterionCase> {
protected:
    // Maps the case's filter number to its checkbox; Team is box index 1, slot 2.
    QCheckBox* Filter(TForm_Filtres& d) {
        return GetParam().filter == 0 ? d.CheckBoxNation : d.CheckBoxattPk[GetParam().filter - 1];
    }
};

// Choosing a criterion and then checking the filter on that same criterion unchecks and disables
// Build by. Checking Build by again lists only 3 of the 4 criteria, because the checked filter
// removes its own.
TEST_P(SameCriterion, CheckingTheFilterTakesItOutOfBuildBy) {
    auto d = Dialog(-1);
    d->CheckBoxBuild->setChecked(true);
    int at = d->ComboBoxBuild->findText(GetParam().criterion);
    ASSERT_GE(at, 0);
    d->ComboBoxBuild->setCurrentIndex(at);
    emit d->ComboBoxBuild->activated(at);
    Filter(*d)->setChecked(true);
    EXPECT_FALSE(d->CheckBoxBuild->isChecked());
    EXPECT_FALSE(d->ComboBoxBuild->isEnabled());
    // Checked again, "Build by" comes back at the remembered criterion,
    // which the filter now takes out.
    d->CheckBoxBuild->setChecked(true);
    EXPECT_EQ(d->ComboBoxBuild->findText(GetParam().criterion), -1);
    EXPECT_EQ(d->ComboBoxBuild->count(), 3);
}

// Same rule in the other order: a filter checked while Build by is off keeps its criterion out of
// the list when Build by is checked.
TEST_P(SameCriterion, CheckingBuildByLeavesOutTheCriterionOfACheckedFilter) {
    auto d = Dialog(-1);
    d->CheckBoxBuild->setChecked(true);
    int at = d->ComboBoxBuild->findText(GetParam().criterion);
    emit d->ComboBoxBuild->activated(at);
    d->CheckBoxBuild->setChecked(false);
    Filter(*d)->setChecked(true);
    d->CheckBoxBuild->setChecked(true);
    EXPECT_TRUE(d->CheckBoxBuild->isChecked());
    EXPECT_EQ(d->ComboBoxBuild->findText(GetParam().criterion), -1);
    EXPECT_EQ(d->ComboBoxBuild->count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameCriterion,
                         testing::Values(SameCriterionCase{"Nation", 0, "Nation"},
                                         SameCriterionCase{"Team", 2, "Team"}),
                         [](const testing::TestParamInfo<SameCriterionCase>& info) {
                             return info.param.name;
                         });

// Build by is disabled by hand first so the test shows that only a full selection turns it on.
// Rows 1 to 4 of 5 leave it off; rows 1 to 5 enable the box, its list and the pilot count.
TEST_F(FilterDialog, SelectingEveryTaskEnablesTheTeamControls) {
    auto d = Dialog(1);
    d->CheckBoxBuild->setEnabled(false);
    d->SelectTaskRows(1, 4);
    EXPECT_FALSE(d->CheckBoxBuild->isEnabled());
    d->SelectTaskRows(1, 5);
    EXPECT_TRUE(d->CheckBoxBuild->isEnabled());
    EXPECT_TRUE(d->ComboBoxBuild->isEnabled());
    EXPECT_TRUE(d->EditPilots->isEnabled());
}

// tasks is the demo's task count; top and bottom are the 1-based rows to select; task_report is
// whether per-task report entries are expected.
struct ChoiceCase {
    const char* name;
    int tasks;
    int top;
    int bottom;
    bool task_report;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class TaskChoice : public FilterDialog, public testing::WithParamInterface<ChoiceCase> {};

// ReportChoice turns a selected range into a TReportChoice. A subset adds one "per task" entry per
// row, carrying the row's name, row number and date; all tasks add none. For SomeOfFive (rows 2 to
// 4) that gives 3 entries. TheOnlyTask shows that selecting 1 of 1 still counts as a task report.
TEST_P(TaskChoice, SubsetsGiveTaskReportsAndEveryTaskTheStandings) {
    MakeCompetition(GetParam().tasks);
    auto d = Dialog(-1);
    d->SelectTaskRows(GetParam().top, GetParam().bottom);
    int trace = -1;
    // For every case here, ReportChoice leaves 2 in trace.
    TReportChoice choice = d->ReportChoice(GetParam().top, GetParam().bottom, trace);
    EXPECT_EQ(trace, 2);
    EXPECT_EQ(choice.TaskReport, GetParam().task_report);
    int per_task = 0;
    for (int i = 0; i < choice.Filters.Count(); ++i) {
        const TFiltre& entry = choice.Filters[i];
        ASSERT_EQ(entry.Name, "per task");
        int row = GetParam().top + per_task++;
        EXPECT_EQ(ToQString(entry.Text), d->StringGrid1->item(row - 1, 0)->text());
        EXPECT_EQ(entry.Item, row);
        EXPECT_EQ(ToQString(entry.Date), d->StringGrid1->item(row - 1, 1)->text());
    }
    EXPECT_EQ(per_task, GetParam().task_report ? GetParam().bottom - GetParam().top + 1 : 0);
    // TaskName is always the bottom row's task name, whether or not a task report is chosen.
    EXPECT_EQ(ToQString(choice.TaskName), d->StringGrid1->item(GetParam().bottom - 1, 0)->text());
    EXPECT_TRUE(choice.NoPilotFilter);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskChoice,
                         testing::Values(ChoiceCase{"OneOfFive", 5, 3, 3, true},
                                         ChoiceCase{"SomeOfFive", 5, 2, 4, true},
                                         ChoiceCase{"AllOfFive", 5, 1, 5, false},
                                         ChoiceCase{"TheOnlyTask", 1, 1, 1, true}),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                             return info.param.name;
                         });

// The boxes are checked in a different order from the one expected, so the test shows that the
// entries follow the dialog's fixed order (Nation, Sex, attributes, Build by) and not the order of
// checking.
TEST_F(FilterDialog, CheckedBoxesBecomeFilterEntriesInTheDialogsOrder) {
    auto d = Dialog(-1);
    d->CheckBoxBuild->setChecked(true);
    int team = d->ComboBoxBuild->findText("Team");
    d->ComboBoxBuild->setCurrentIndex(team);
    d->EditPilots->setText("3");
    d->CheckBoxattPk[2]->setChecked(true);  // Class
    d->ComboBoxattPk[2]->setCurrentIndex(1);
    d->CheckBoxSex->setChecked(true);
    d->ComboBoxSex->setCurrentIndex(0);
    d->CheckBoxNation->setChecked(true);
    d->ComboBoxNation->setCurrentIndex(1);
    int trace = -1;
    TReportChoice choice = d->ReportChoice(1, 5, trace);
    ASSERT_EQ(choice.Filters.Count(), 4);
    const TFiltre& nation = choice.Filters[0];
    EXPECT_EQ(nation.Name, "Nation");
    // A nation entry keeps the first three characters of its list text as Code and the list item's
    // data as Key.
    EXPECT_EQ(ToQString(nation.Code), d->ComboBoxNation->currentText().left(3));
    EXPECT_EQ(nation.Key, d->ComboBoxNation->currentData().toInt());
    const TFiltre& sex = choice.Filters[1];
    EXPECT_EQ(sex.Name, "Sex");
    EXPECT_EQ(sex.Text, "Female");
    EXPECT_EQ(sex.Key, 0);
    const TFiltre& attribute = choice.Filters[2];
    EXPECT_EQ(attribute.Name, "Class");
    EXPECT_EQ(ToQString(attribute.Text), d->ComboBoxattPk[2]->currentText());
    EXPECT_EQ(attribute.Item, d->ComboBoxattPk[2]->currentData().toInt());
    // Class is box index 2, so Slot is 3 and only IsAttribute3 is set.
    EXPECT_EQ(attribute.Slot, 3);
    EXPECT_TRUE(attribute.IsAttribute3);
    EXPECT_FALSE(attribute.IsAttribute1 || attribute.IsAttribute2 || attribute.IsAttribute4);
    EXPECT_EQ(attribute.Key, 2);
    const TFiltre& build = choice.Filters[3];
    EXPECT_EQ(build.Name, "Build by");
    EXPECT_EQ(build.Text, "Team");
    EXPECT_EQ(build.Key, 2);
    EXPECT_EQ(build.Item, 2);
    EXPECT_FALSE(choice.NoPilotFilter);
    EXPECT_TRUE(choice.AttributeFilter);
    // Team is slot 2, so the Build by entry, TeamSlot and BestPilots (3, from EditPilots) all
    // follow from it.
    EXPECT_EQ(choice.TeamSlot, 2);
    EXPECT_TRUE(choice.TeamScore);
    EXPECT_FALSE(choice.TaskReport);
    EXPECT_EQ(FiltresSettings().BestPilots, 3);
}

// Building by Nation gives an entry whose Code is the column name natPk, with Key 0 and TeamSlot
// 0, since Nation is not an attribute slot.
TEST_F(FilterDialog, BuildByNationCarriesTheNationKeyColumn) {
    auto d = Dialog(-1);
    d->CheckBoxBuild->setChecked(true);
    d->ComboBoxBuild->setCurrentIndex(d->ComboBoxBuild->findText("Nation"));
    int trace = -1;
    TReportChoice choice = d->ReportChoice(1, 5, trace);
    ASSERT_EQ(choice.Filters.Count(), 1);
    EXPECT_EQ(choice.Filters[0].Code, "natPk");
    EXPECT_EQ(choice.Filters[0].Key, 0);
    EXPECT_EQ(choice.TeamSlot, 0);
}

// Text that is not a number counts 0 pilots; a report without "Build by"
// sends the last number again.
TEST_F(FilterDialog, BestPilotsAreReadOnlyWithBuildBy) {
    struct Step {
        bool build;
        const char* text;
        int best;
        bool team_score;
    };
    // Traced steps: "4" gives 4 with a team score; "abc" gives 0 and no team score; "2" gives 2.
    // With Build by off, "7" is ignored and BestPilots stays at 2, because the settings persist
    // across dialogs within one test.
    for (const Step& step : {Step{true, "4", 4, true}, Step{true, "abc", 0, false},
                             Step{true, "2", 2, true}, Step{false, "7", 2, false}}) {
        auto d = Dialog(-1);
        d->CheckBoxBuild->setChecked(step.build);
        d->EditPilots->setText(step.text);
        int trace = -1;
        TReportChoice choice = d->ReportChoice(1, 5, trace);
        EXPECT_EQ(FiltresSettings().BestPilots, step.best) << step.text;
        EXPECT_EQ(choice.TeamScore, step.team_score) << step.text;
    }
}

// ScoreAllPilots is a global that ReportChoice sets from the radio buttons. A fresh dialog still
// starts at All Pilots, and its report sets the global back to true.
TEST_F(FilterDialog, TheScoreChoiceHoldsUntilTheNextReport) {
    auto filtered = Dialog(-1);
    filtered->CheckBoxSex->setChecked(true);
    filtered->RadioButtonFiltered->setChecked(true);
    int trace = -1;
    filtered->ReportChoice(1, 5, trace);
    EXPECT_FALSE(ScoreAllPilots);
    auto all = Dialog(-1);
    EXPECT_TRUE(all->RadioButtonAllPilots->isChecked());
    all->ReportChoice(1, 5, trace);
    EXPECT_TRUE(ScoreAllPilots);
}

// Key 999 selects no row, so OK only shows a message and leaves the dialog open, with nothing
// printed.
TEST_F(FilterDialog, OkWithoutASelectedTaskAsksForOneAndStaysOpen) {
    auto d = Dialog(999);
    d->show();
    d->ButtonOK->click();
    auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_STREQ(shown[0].text.Text(), "You have to select a Task");
    EXPECT_STREQ(shown[0].caption.Text(), "Ventalo Competition");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(g_printed.empty());
}

struct OkCase {
    const char* name;
    int top;
    int bottom;
    // The marker identifies the kind of page: TurnPoint for a single-task report, Total for the
    // standings.
    const char* marker;  // a text only that kind of page holds
};

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class OkPrints : public FilterDialog, public testing::WithParamInterface<OkCase> {};

// A printed report is named Arxiu plus one to three digits with .htm, written into the database
// folder, and passed to the printer exactly once. No preview window is left open.
TEST_P(OkPrints, WritesTheReportBesideTheDatabaseAndPrintsIt) {
    auto d = Dialog(-1);
    d->SelectTaskRows(GetParam().top, GetParam().bottom);
    PrintWithOk(*d);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(messages_.Messages().empty()) << messages_.Messages().front().text.Text();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(PreviewMode);
    EXPECT_EQ(FiltresSettings().RescoreMode, 1);
    std::string file = FiltresSettings().ReportFile.Text();
    EXPECT_TRUE(QRegularExpression("^Arxiu\\d{1,3}\\.htm$")
                    .match(QString::fromStdString(std::filesystem::path(file).filename().string()))
                    .hasMatch())
        << file;
    EXPECT_EQ(std::filesystem::path(file).parent_path(), dir_.Path());
    EXPECT_EQ(FiltresSettings().ReportDir, FiltresSettings().DatabaseDir);
    ASSERT_EQ(g_printed, std::vector<std::string>{file});
    EXPECT_NE(FileText(file).find(GetParam().marker), std::string::npos);
    EXPECT_EQ(ExistingPreviewWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, OkPrints,
                         testing::Values(OkCase{"TaskReport", 2, 2, ">TurnPoint<"},
                                         OkCase{"Standings", 1, 5, ">Total<"}),
                         [](const testing::TestParamInfo<OkCase>& info) {
                             return info.param.name;
                         });

// Text typed into the editable title and comment boxes is written to tblCompetition when OK is
// pressed, and the title appears in the printed page.
TEST_F(FilterDialog, ATypedTitleIsStoredAndShownInTheReport) {
    auto d = Dialog(2);
    d->ComboBoxTitle->setEditText("Coupe des Alpes 2003");
    d->ComboBoxComment->setEditText("Provisional");
    PrintWithOk(*d);
    EXPECT_EQ(SqlText(path_, "SELECT comName FROM tblCompetition"), "Coupe des Alpes 2003");
    EXPECT_EQ(SqlText(path_, "SELECT comComment FROM tblCompetition"), "Provisional");
    std::string page = FileText(FiltresSettings().ReportFile.Text());
    EXPECT_NE(page.find("Coupe des Alpes 2003"), std::string::npos);
}

// Dropping resLeadingScore makes the print turn HasLeadingScore off. A rebuilt file that has the
// column again still prints without the "P Lead." header and reports nothing, because the flag is
// reset only by the fixture.
TEST_F(FilterDialog, ResultsWithoutLeadingPointsTurnTheColumnOffForGood) {
    Sql(path_, "ALTER TABLE tblResult DROP COLUMN resLeadingScore");
    auto d = Dialog(1);
    PrintWithOk(*d);
    EXPECT_FALSE(HasLeadingScore);
    // A file with the column, later: the column stays off.
    MakeCompetition(5);
    messages_.Clear();
    auto later = Dialog(1);
    PrintWithOk(*later);
    EXPECT_FALSE(HasLeadingScore);
    EXPECT_TRUE(messages_.Messages().empty());
    ASSERT_FALSE(g_printed.empty());
    EXPECT_EQ(FileText(g_printed.back()).find("P Lead."), std::string::npos);
}

// The table is dropped after Dialog has filled the grid, so the dialog opens normally and only the
// report job fails. The failure message names the missing table.
TEST_F(FilterDialog, AFailedJobShowsTheRunnersMessage) {
    // The task's turnpoints cannot be read: the job fails.
    auto d = Dialog(1);
    Sql(path_, "DROP TABLE tblTaskTurnpoint");
    PrintWithOk(*d);
    auto shown = messages_.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::string(shown.back().text.Text()).find("tblTaskTurnpoint"), std::string::npos)
        << shown.back().text.Text();
    EXPECT_TRUE(g_printed.empty());
}

// The page takes a free name: an earlier page is never written over, and
// when every name is taken the dialog says so and runs nothing.
TEST_F(FilterDialog, ThePageNeverTakesAnEarlierPagesName) {
    // Seeding with 7, drawing once, and then re-seeding with 7 tells the test which number the
    // next draw yields and restores the sequence for the dialog. With that name taken, the
    // expected page is the next number, wrapping from 999 to 0.
    std::srand(7);
    int number = std::rand() % 1000;
    std::srand(7);
    std::string taken = dir_.File("Arxiu" + std::to_string(number) + ".htm");
    testing_support::WriteFile(taken, "an earlier page");
    auto d = Dialog(1);
    PrintWithOk(*d);
    EXPECT_TRUE(messages_.Messages().empty());
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed.back(), dir_.File("Arxiu" + std::to_string((number + 1) % 1000) + ".htm"));
    EXPECT_EQ(testing_support::ReadFile(taken), "an earlier page");

    // Fills every name from 0 to 999 that is still free, without touching the two pages already
    // there, so no free name remains.
    for (int n = 0; n < 1000; ++n) {
        std::string name = dir_.File("Arxiu" + std::to_string(n) + ".htm");
        if (!std::filesystem::exists(name)) testing_support::WriteFile(name, "taken");
    }
    g_printed.clear();
    auto again = Dialog(1);
    PrintWithOk(*again);
    auto shown = messages_.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(std::string(shown.back().text.Text()).find("Every report name"), std::string::npos)
        << shown.back().text.Text();
    EXPECT_TRUE(g_printed.empty());
}

// The fixture leaves PreviewMode on and the list at Preview, so OK opens Form_browser on the
// report file instead of printing.
TEST_F(FilterDialog, OkPreviewsThePageInThePreviewWindow) {
    auto d = Dialog(3);
    QString shown_file;
    WhenShown("Form_browser", [&](QWidget* w) {
        auto* preview = static_cast<TForm_browser*>(w);
        shown_file = ToQString(preview->ShownFile());
        preview->close();
    });
    d->show();
    d->ButtonOK->click();
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_EQ(shown_file, ToQString(FiltresSettings().ReportFile));
    EXPECT_TRUE(std::filesystem::exists(FiltresSettings().ReportFile.Text()));
    EXPECT_TRUE(g_printed.empty());
    EXPECT_FALSE(d->isVisible());
}

TEST_F(FilterDialog, TabLeavesTheTaskGridWithoutMovingTheSelection) {
    auto d = Dialog(2);
    d->show();
    d->StringGrid1->setFocus();
    // Focus arrives through the event loop, so the test spins until the grid actually has it
    // before sending keys.
    ASSERT_TRUE(ui_testing::SpinUntil([&] { return d->StringGrid1->hasFocus(); }));
    // Across the row's four cells and beyond, as a user tabbing through.
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    int top = 0;
    int bottom = 0;
    ASSERT_TRUE(d->SelectedTaskRows(top, bottom));
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 2);
    EXPECT_FALSE(d->StringGrid1->hasFocus());
    d->hide();
}

// A second report's preview shows its own page once loaded, and never the
// first report's page meanwhile.
TEST_F(FilterDialog, ThePreviewOfANewReportNeverShowsTheLastOnesPage) {
    QUrl first_page;
    WhenShown("Form_browser", [&](QWidget* w) {
        auto* preview = static_cast<TForm_browser*>(w);
        ui_testing::SpinUntil([&] { return preview->PageShown(); });
        first_page = preview->CppWebBrowser1->url();
        preview->close();
    });
    auto first = Dialog(1);
    first->show();
    first->ButtonOK->click();
    ASSERT_FALSE(first_page.isEmpty());

    bool old_page_on_screen = true;
    bool new_page_shown = false;
    WhenShown("Form_browser", [&](QWidget* w) {
        auto* preview = static_cast<TForm_browser*>(w);
        // At show time the old page counts as on screen only if a page is already loaded and it is
        // the first report's URL.
        old_page_on_screen = preview->PageShown() && preview->CppWebBrowser1->url() == first_page;
        new_page_shown = ui_testing::SpinUntil([&] { return preview->PageShown(); });
        old_page_on_screen |= preview->CppWebBrowser1->url() == first_page;
        preview->close();
    });
    auto second = Dialog(2);
    second->show();
    second->ButtonOK->click();
    EXPECT_FALSE(old_page_on_screen);
    EXPECT_TRUE(new_page_shown);
}

// The standings write no stylesheet of their own: the one they link is
// written beside them when the folder has none, so the preview shows them
// styled.
TEST_F(FilterDialog, TheStandingsShowWithTheirStylesheet) {
    std::string stylesheet = dir_.File("estils.css");
    ASSERT_FALSE(std::filesystem::exists(stylesheet));
    bool stylesheet_there = false;
    QString rules;
    WhenShown("Form_browser", [&](QWidget* w) {
        auto* preview = static_cast<TForm_browser*>(w);
        stylesheet_there = std::filesystem::exists(stylesheet);
        ui_testing::SpinUntil([&] { return preview->PageShown(); });
        // The script returns the string "true" only if the page has a stylesheet and its first
        // sheet has rules.
        rules = preview_testing::RunScript(preview->CppWebBrowser1,
                                           "String(document.styleSheets.length > 0 && "
                                           "document.styleSheets[0].cssRules.length > 0)");
        preview->close();
    });
    auto d = Dialog(-1);
    d->show();
    d->ButtonOK->click();
    EXPECT_TRUE(messages_.Messages().empty());
    EXPECT_TRUE(stylesheet_there);
    EXPECT_EQ(rules, "true");
}

}  // namespace
