// The dialog operations every formula shares, with a factory that makes no
// windows, and the parameter strings the dialogs store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "db/database.h"
#include "db/db_support.h"
#include "scoring/formulagap.h"
#include "scoring/formulapwc.h"
#include "scoring/parameterdialog.h"
#include "scoring/parametres.h"

namespace {

using db_testing::Sql;

// Records what the formula asks of its dialogs.
struct TDialogLog {
    // Each factory creation and each dialog call appends one line here, in call order, so a test
    // can compare the whole sequence at once.
    std::vector<std::string> calls;
    // Dialogs constructed minus dialogs destroyed. A test reads it to see that a replaced dialog
    // was freed and that none outlives its formula.
    int alive = 0;
};

class TFakeDialog : public TParameterDialog {
public:
    TFakeDialog(TDialogLog& log, TParameterDialogKind kind) : log_(log), kind_(kind) {
        ++log_.alive;
    }
    ~TFakeDialog() override { --log_.alive; }
    // Logs which dialog was filled, whether from stored parameters or defaults, and the formula,
    // task key and task type. The database argument is never touched, which is why the fixture's
    // database can stay unopened.
    void Fill(bool read_stored, TBasedatos_RACE&, int formula_id, int task_key,
              const DString& task_type) override {
        log_.calls.push_back(Name() + " fill " + (read_stored ? "stored " : "defaults ") +
                             std::to_string(formula_id) + " " + std::to_string(task_key) + " " +
                             task_type.Text());
    }
    void Save(int formula_id, TBasedatos_RACE&) override {
        log_.calls.push_back(Name() + " save " + std::to_string(formula_id));
    }
    // Returns the public edited flag, so a test can pretend the user changed the dialog.
    bool Edited() const override { return edited; }
    void Show() override { log_.calls.push_back(Name() + " show"); }
    // Returns a non-null form pointer without creating any window.
    Forms::TForm* Form() const override { return reinterpret_cast<Forms::TForm*>(1); }

    bool edited = false;

private:
    // Prefix of every logged line: "task" for the task kind and "competition" for any other kind.
    std::string Name() const {
        return kind_ == TParameterDialogKind::kTask ? "task" : "competition";
    }
    TDialogLog& log_;
    TParameterDialogKind kind_;
};

class TFakeFactory : public TParameterDialogFactory {
public:
    explicit TFakeFactory(TDialogLog& log) : log_(log) {}
    // Logs the identifier of the formula asking before building the fake, so each creation shows
    // in the log. Both form arguments are ignored.
    std::unique_ptr<TParameterDialog> Create(TDataFormula& formula, TParameterDialogKind kind,
                                             Forms::TForm*, Forms::TForm*) override {
        log_.calls.push_back("create for " + std::to_string(formula.Identifier()));
        return std::make_unique<TFakeDialog>(log_, kind);
    }

private:
    TDialogLog& log_;
};

class FormulaDialogs : public ::testing::Test {
protected:
    // Installs the fake factory for this test and keeps the factory it replaces; the destructor
    // puts that one back so later tests see the global setting unchanged.
    FormulaDialogs() : previous_(SetParameterDialogFactory(&factory_)) {}
    ~FormulaDialogs() override { SetParameterDialogFactory(previous_); }

    TDialogLog log_;
    // Declared after log_, so the reference it binds points at a log that is already constructed.
    TFakeFactory factory_{log_};
    TParameterDialogFactory* previous_;
    TBasedatos_RACE db_;  // never opened: the fake dialogs do not read it
    TFormParams record_{};
};

// Traces three calls on one dialog: the first creates it and fills it with defaults, the second
// refills it from the stored parameters, and the third, once the dialog reports edits, only shows
// it so the user's changes are kept.
TEST_F(FormulaDialogs, TheCompetitionDialogIsCreatedOnceAndFilledUntilEdited) {
    TFormulaGAP gap(record_);
    int id = 1;
    // A competition dialog is filled with task key 0 and an empty task type, hence the trailing
    // space in the logged lines.
    gap.ShowCompetitionDialog(false, db_, id, false);
    gap.ShowCompetitionDialog(true, db_, id, true);
    static_cast<TFakeDialog*>(gap.CompetitionDialog())->edited = true;
    gap.ShowCompetitionDialog(true, db_, id, true);
    EXPECT_EQ(log_.calls,
              (std::vector<std::string>{"create for 1", "competition fill defaults 1 0 ",
                                        "competition show", "competition fill stored 1 0 ",
                                        "competition show", "competition show"}));
    // All three calls reused the single dialog created by the first.
    EXPECT_EQ(log_.alive, 1);
}

TEST_F(FormulaDialogs, DialogsDieWithTheFormulaAndAreReplacedWhenNotKnownToExist) {
    {
        TFormulaFAE fae(record_);
        int id = 5, task = 9;
        // Reading stored values for formula 5 gives the task dialog "fill stored 5 9 FREE".
        fae.ShowTaskDialog(true, db_, id, task, "FREE", false);
        fae.ShowCompetitionDialog(false, db_, id, false);
        // Calling again with the last argument false replaces the competition dialog rather than
        // adding one, so the live count stays at 2.
        fae.ShowCompetitionDialog(false, db_, id, false);
        EXPECT_EQ(log_.alive, 2);
        EXPECT_EQ(log_.calls.front(), "create for 5");
        EXPECT_EQ(log_.calls[1], "task fill stored 5 9 FREE");
    }
    // Leaving the scope destroyed the formula and both of its dialogs.
    EXPECT_EQ(log_.alive, 0);
}

// With no dialog yet, the first save creates one, fills it from the stored parameters and saves
// it. The second save reuses it, with no second create or fill.
TEST_F(FormulaDialogs, SavingWithoutADialogStoresWhatAFreshOneShowsFromTheFile) {
    TFormulaPWC pwc(record_);
    pwc.SaveCompetitionParameters(2, db_);
    pwc.SaveCompetitionParameters(2, db_);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"create for 2", "competition fill stored 2 0 ",
                                                    "competition save 2", "competition save 2"}));
}

TEST_F(FormulaDialogs, WithoutAFactoryNothingIsCreatedAndSavingRefuses) {
    // Overrides the fake set by the fixture; the fixture destructor still restores the factory
    // saved before it.
    SetParameterDialogFactory(nullptr);
    TFormulaGAP gap(record_);
    int id = 1, task = 1;
    gap.ShowCompetitionDialog(false, db_, id, false);
    EXPECT_EQ(gap.CreateCompetitionDialog(false, db_, id, nullptr, nullptr), nullptr);
    EXPECT_EQ(gap.CreateTaskDialog(false, db_, id, task, nullptr, "RACE"), nullptr);
    // With no dialog able to exist, saving throws instead of storing nothing.
    EXPECT_THROW(gap.SaveCompetitionParameters(1, db_), Exception);
    EXPECT_TRUE(log_.calls.empty());
}

// Typed text is trimmed of spaces and tabs, and a decimal comma becomes a point ("  2,5 " gives
// "2.5"). Blank text stores the default given as the second argument, and non-numeric text is kept
// as typed.
TEST(ParameterField, TypedTextBecomesAReadableField) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"15", "15"},   {"", "70"},     {"  ", "70"},  {" 2,5 ", "2.5"},
                 {"2.5", "2.5"}, {"abc", "abc"}, {"\t8\t", "8"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(ParameterField(c.typed, "70").Text(), c.stored) << '"' << c.typed << '"';
    }
    // A default-constructed DString is treated like blank text.
    EXPECT_STREQ(ParameterField(DString(), "0").Text(), "0");
}

class SavedParameters : public ::testing::Test {
protected:
    SavedParameters() {
        // Each test works on its own copy of the template database inside the temporary directory.
        path_ = db_testing::CopyTemplate(dir_, "race.mdb");
        DString error;
        EXPECT_TRUE(db_.Open(TStringNomFitx(path_.c_str()), error)) << error.Text();
    }

    testing_support::TempDir dir_;
    testing_support::ScopedEnv home_{"VENTALO_HOME", dir_.Path().string()};
    std::string path_;
    // Declared last, so it is destroyed before dir_ and the file it opened.
    TBasedatos_RACE db_;
};

// The first save for formula 5 appends a row to tblFormulaCompetition; a later save for 5 changes
// that row. A save for 1 adds another row. tblCompetition always names the formula saved last. The
// Sql helper joins rows with '|'.
TEST_F(SavedParameters, CompetitionTextIsAppendedThenChangedAndNamesTheFormula) {
    SaveCompetitionParameterText(db_, 5, "5;1;2000;");
    EXPECT_EQ(Sql(path_, "select comFormulaID from tblCompetition"), "5");
    SaveCompetitionParameterText(db_, 5, "7;0;2000;");
    SaveCompetitionParameterText(db_, 1, "10;70;30;2.5;1;2002;1;");
    EXPECT_EQ(Sql(path_,
                  "select forPk || '=' || forParameter from tblFormulaCompetition "
                  "order by forPk"),
              "1=10;70;30;2.5;1;2002;1;|5=7;0;2000;");
    EXPECT_EQ(Sql(path_, "select comFormulaID from tblCompetition"), "1");
}

// Rows are keyed by formula and task together: the second save for (1, 3) overwrites the first,
// while (2, 3) stays a separate row.
TEST_F(SavedParameters, TaskTextIsKeptPerFormulaAndTask) {
    SaveTaskParameterText(db_, 1, 3, "1;0;0;1;");
    SaveTaskParameterText(db_, 2, 3, "1;1;30;");
    SaveTaskParameterText(db_, 1, 3, "1;1;1;1;");
    EXPECT_EQ(Sql(path_,
                  "select fotFormulaID || ',' || tasPk || '=' || fotParameter "
                  "from tblFormulaTask order by fotFormulaID"),
              "1,3=1;1;1;1;|2,3=1;1;30;");
}

// On a closed database the save throws a DString holding the open error, not an Exception.
TEST_F(SavedParameters, AClosedDatabaseThrowsTheOpenError) {
    db_.Close();
    try {
        SaveCompetitionParameterText(db_, 1, "x");
        ADD_FAILURE() << "no error";
    } catch (const DString& text) {
        EXPECT_STREQ(text.Text(), "Error al abrir base de datos: No s'ha realitzat la connexió");
    }
}

}  // namespace
