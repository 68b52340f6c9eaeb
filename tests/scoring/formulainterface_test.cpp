/*
 * Checks the formula chooser and the compute step that drives one formula over a task. TFormula
 * lists the seven known formulas, of which three are implemented, and builds the one an identifier
 * selects. TFormulaInterface wraps a TFormula and computes one task row with its results. It then
 * copies the task statistics into that row, and on failure shows a single message naming the step
 * it had reached. The compute fixture sends messages to a recording sink for its lifetime, so
 * tests read what would have been shown.
 */
#include "scoring/formulainterface.h"

#include <gtest/gtest.h>

#include "base/message.h"
#include "db/database.h"
#include "scoring/formulagap.h"
#include "scoring/formulapwc.h"
#include "scoring_fixture.h"
#include "support/support.h"

namespace {

using scoring_test::kHour;
using scoring_test::Task;

TEST(FormulaList, AlwaysTheSevenFormulasInOrder) {
    TFormula formula;
    TFormulaLista list;
    formula.FillFormulaList(list);
    // Filling the list a second time must replace its seven entries, not append seven more.
    formula.FillFormulaList(list);  // refilling replaces, never appends
    struct Entry {
        const char* name;
        int identifier;
        bool implemented;
    };
    const Entry expected[] = {{"GAP/DHV", 3, false}, {"OzGAP", 13, false}, {"SSFF", 4, false},
                              {"SAHPA", 6, false},   {"GAP", 1, true},     {"PWC", 2, true},
                              {"FAE", 5, true}};
    ASSERT_EQ(list.Count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(list[i].name.Text(), expected[i].name);
        EXPECT_EQ(list[i].identifier, expected[i].identifier);
        EXPECT_EQ(list[i].implemented, expected[i].implemented);
    }
}

TEST(SelectFormula, CreatesTheFormulaOfTheIdentifierOrNone) {
    TFormula formula;
    EXPECT_FALSE(formula.Selected());
    formula.SelectFormula(1);
    EXPECT_NE(dynamic_cast<TFormulaGAP*>(formula.Formula()), nullptr);
    formula.SelectFormula(2);
    EXPECT_NE(dynamic_cast<TFormulaPWC*>(formula.Formula()), nullptr);
    EXPECT_EQ(dynamic_cast<TFormulaFAE*>(formula.Formula()), nullptr);
    formula.SelectFormula(5);
    EXPECT_NE(dynamic_cast<TFormulaFAE*>(formula.Formula()), nullptr);
    // Identifiers that are listed but not implemented, and unknown ones, leave no formula
    // selected.
    for (int id : {3, 4, 6, 13, 0, -1}) {
        formula.SelectFormula(id);
        EXPECT_FALSE(formula.Selected()) << id;
    }
}

// The compute step on in-memory tables, its failures caught and shown.
class ComputeStepTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the sink exists before the guard that routes
    // messages to it, and db exists before the interface that takes it.
    ComputeStepTest() : messages_guard(&messages), formula_interface(db) {}

    // The formula is selected first, because the defaults are set on whichever formula is
    // selected.
    void Run(int formula_id, int task_row = 0) {
        formula_interface.Formula().SelectFormula(formula_id);
        formula_interface.Formula().SetDefaults();
        formula_interface.Formula().SetTaskDefaults("RACE");
        formula_interface.IRCFormulaTaskResult_ComputeTask(task_row, task.tasks, task.results,
                                                           formula_id);
    }
    DString OnlyMessage() {
        auto shown = messages.Messages();
        EXPECT_EQ(shown.size(), 1u);
        if (shown.empty()) return "";
        // Every failure message of the compute step carries this caption.
        EXPECT_STREQ(shown[0].caption.Text(), ":(");
        return shown[0].text;
    }

    TRecordingMessageSink messages;
    TScopedMessageSink messages_guard;
    TBasedatos_RACE db;
    TFormulaInterface formula_interface;
    Task task;
};

TEST_F(ComputeStepTest, CopiesTheStatisticsIntoTheTaskRow) {
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + kHour});
    task.Add({"LO", 50.5});
    task.Add({"ABS", 0});
    Run(1);
    EXPECT_TRUE(messages.Messages().empty());
    const TRegistroTablaTask& row = task.tasks[0];
    EXPECT_EQ(row.tasTopDistance, 100);
    EXPECT_EQ(row.tasPilotsLaunched, 2);
    // Pilots launched counts the two who flew; the total also counts the absent pilot.
    EXPECT_EQ(row.tasPilotsTotal, 3);
    EXPECT_EQ(row.tasPilotsGoal, 1);
    EXPECT_EQ(row.tasPilotsES, 1);
    EXPECT_EQ(row.tasPilotsLO, 1);
    // The winner's unrounded total is 527.995 (248.09 distance, 237.495 speed
    // and 42.41 arrival points): the top score is the total the table shows.
    EXPECT_EQ(row.TopScore, 528);
    EXPECT_EQ(task[0].resScore, 528);
    EXPECT_EQ(row.TopSpeed, 50);  // the fastest pilot's 50 km in 1 h
}

struct FailureCase {
    int formula_id;
    int task_row;
    double best_distance;
    const char* step;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.formula_id, c.task_row, c.best_distance, c.step);
}

class ComputeStepFailures : public ComputeStepTest,
                            public ::testing::WithParamInterface<FailureCase> {};

// Each failure case breaks one step and expects the message to name the step number that was
// reached.
TEST_P(ComputeStepFailures, ShowTheStepNumberAndReturn) {
    const FailureCase& c = GetParam();
    task.Add({"GOAL", c.best_distance, true, 1.0 * kHour, 0.5, 0.5 + kHour});
    task.Add({"LO", 20});
    Run(c.formula_id, c.task_row);
    DString expected;
    expected << "Error dins de la funció IRCFormulaTaskResult_ComputeTask en la funció: " << c.step;
    EXPECT_STREQ(OnlyMessage().Text(), expected.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeStepFailures,
    ::testing::Values(FailureCase{1, 3, 100, "4"},    // GAP: no such task row
                      FailureCase{1, 0, 1e9, "5"},    // GAP: distance beyond the table
                      FailureCase{2, 3, 100, "1"},    // PWC never advances the step
                      FailureCase{5, 3, 100, "1"}));  // FAE: its ComputeTask is step 1

TEST_F(ComputeStepTest, UnknownFormulaComputesNothing) {
    task.Add({"GOAL", 100, true, 1.0 * kHour, 0.5, 0.5 + kHour});
    task[0].resScore = 12;
    // Identifier 3 is listed but not implemented, so nothing is computed, the old score stays and
    // no error is shown.
    formula_interface.IRCFormulaTaskResult_ComputeTask(0, task.tasks, task.results, 3);
    EXPECT_EQ(task[0].resScore, 12);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
