#include "scoring/parametres.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

int IndexError(const std::function<void()>& action) {
    try {
        action();
    } catch (const TXErrorVectoresDG& e) {
        return e.Code();
    }
    return 0;
}

TEST(ParameterFields, SplitAtSemicolonsDroppingEmptyFields) {
    TCamposParametro fields("10;70;30;2.5;1;2002;1;");
    EXPECT_EQ(fields.Count(), 7);
    EXPECT_EQ(fields.Real(3), 2.5);
    EXPECT_EQ(TCamposParametro("1;;2").Count(), 2);
    EXPECT_EQ(TCamposParametro("").Count(), 0);
    EXPECT_EQ(TCamposParametro("2.9").TruncatedReal(0), 2);
    EXPECT_EQ(IndexError([] { TCamposParametro("1;2").Real(2); }), 7);
}

TEST(GapCompetitionParameters, StoredFieldsInOrder) {
    TFormParams p;
    ApplyGapCompetitionParameters("15;80;25;2;0;2000;0", p);
    EXPECT_EQ(p.MinDistance, 15);
    EXPECT_EQ(p.NominalDistance, 80);
    EXPECT_EQ(p.NominalGoal, 25);
    EXPECT_DOUBLE_EQ(p.NominalTime, 2.0 / 24);
    EXPECT_EQ(p.ESNotGoalPenalty, 0);
    EXPECT_EQ(p.GapVersion, 2000);
    EXPECT_EQ(p.CompetitionFlag, 0);
}

TEST(GapCompetitionParameters, ShortStringKeepsTheFieldsBeforeTheMissingOne) {
    TFormParams p;
    p.GapVersion = 98;
    EXPECT_EQ(IndexError([&] { ApplyGapCompetitionParameters("12;90;20;3;1", p); }), 7);
    EXPECT_EQ(p.MinDistance, 12);
    EXPECT_EQ(p.ESNotGoalPenalty, 1);
    EXPECT_EQ(p.GapVersion, 98);
    EXPECT_EQ(IndexError([&] { ApplyGapCompetitionParameters("", p); }), 7);
}

TEST(GapTaskParameters, FourFlagsOrNothing) {
    TFormParams p;
    EXPECT_TRUE(ApplyGapTaskParameters("1;0;0;1;7", p));
    EXPECT_EQ(p.UseDistance, 1);
    EXPECT_EQ(p.UseSpeed, 0);
    EXPECT_EQ(p.UseDeparture, 0);
    EXPECT_EQ(p.UseArrival, 1);
    EXPECT_FALSE(ApplyGapTaskParameters("0;1;1", p));
    EXPECT_EQ(p.UseDistance, 1);
    EXPECT_FALSE(ApplyGapTaskParameters("", p));
}

TEST(PwcParameters, CompetitionAndTaskFields) {
    TFormParams p;
    ApplyPwcCompetitionParameters("5.5;1;2003", p);
    EXPECT_EQ(p.MinDistance, 5.5);
    EXPECT_EQ(p.CompetitionFlag, 1);
    EXPECT_EQ(p.FormulaParam3, 2003);
    EXPECT_EQ(IndexError([&] { ApplyPwcCompetitionParameters("5;1", p); }), 7);

    p.TaskOption = 9;
    ApplyPwcTaskParameters("1;0;50", p, false);
    EXPECT_EQ(p.UseSpeed, 0);
    EXPECT_EQ(p.TaskOption, 9);
    ApplyPwcTaskParameters("1;1;50", p, true);
    EXPECT_EQ(p.TaskOption, 50);
    EXPECT_EQ(IndexError([&] { ApplyPwcTaskParameters("0;0", p, true); }), 7);
    EXPECT_EQ(p.UseDistance, 0);  // stored before the missing field
    EXPECT_EQ(IndexError([&] { ApplyPwcTaskParameters("1", p, false); }), 7);
}

}  // namespace
