/*
 * Checks how semicolon-separated parameter strings are read into a TFormParams through
 * TCamposParametro, and which names the error texts carry. A damaged string throws a DString whose
 * text the Failure helper hands back, so tests compare the whole message or search it for a part.
 * The GAP and PWC competition setters and the PWC task setter store fields as they read them and
 * keep those stored before a missing one, while the GAP task setter returns false instead of
 * throwing.
 */
#include "scoring/parametres.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The text a damaged string fails with; "" when nothing fails.
std::string Failure(const std::function<void()>& action) {
    // Only a DString is caught; any other exception leaves the test.
    try {
        action();
    } catch (const DString& text) {
        return text.Text();
    }
    return "";
}

// These names go verbatim into the failure text, between the fixed prefix and the quoted string.
const DString kGap = "the competition parameters of formula 1 (GAP)";
const DString kPwc = "the competition parameters of formula 2 (PWC)";
const DString kTask = "the parameters of task 4 for formula 5 (FAE)";

TEST(ParameterFields, SplitAtSemicolonsDroppingEmptyFields) {
    // The trailing semicolon adds no field, so seven values give Count 7; Real takes a zero-based
    // index, so 3 reads 2.5.
    TCamposParametro fields("10;70;30;2.5;1;2002;1;", kGap);
    EXPECT_EQ(fields.Count(), 7);
    EXPECT_EQ(fields.Real(3), 2.5);
    EXPECT_EQ(TCamposParametro("1;;2", kGap).Count(), 2);
    EXPECT_EQ(TCamposParametro("", kGap).Count(), 0);
    // TruncatedReal drops the fraction: 2.9 reads 2.
    EXPECT_EQ(TCamposParametro("2.9", kGap).TruncatedReal(0), 2);
    EXPECT_EQ(TCamposParametro("abc", kGap).Real(0), 0);  // a text reads 0
}

// A damaged string names the formula, the string and what is wrong with it.
TEST(ParameterFields, DamagedStringsSayWhereAndWhat) {
    // Field numbers in the text are one-based, so index 2 reports field 3; infinite, NaN and
    // overflowing values are refused as not a number, unlike a plain word, which reads 0.
    const struct {
        const char* text;
        std::function<void(const TCamposParametro&)> read;
        const char* failure;
    } cases[] = {
        {"1;2", [](const TCamposParametro& f) { f.Real(2); },
         "Error al establecer parametros de la formula: the competition parameters of formula 1 "
         "(GAP) \"1;2\": no field 3"},
        {"1;2", [](const TCamposParametro& f) { f.Integer(5); },
         "Error al establecer parametros de la formula: the competition parameters of formula 1 "
         "(GAP) \"1;2\": no field 6"},
        {"10;inf", [](const TCamposParametro& f) { f.Real(1); },
         "Error al establecer parametros de la formula: the competition parameters of formula 1 "
         "(GAP) \"10;inf\": field 2 is not a number"},
        {"nan", [](const TCamposParametro& f) { f.TruncatedReal(0); },
         "Error al establecer parametros de la formula: the competition parameters of formula 1 "
         "(GAP) \"nan\": field 1 is not a number"},
        {"1e999", [](const TCamposParametro& f) { f.Real(0); },
         "Error al establecer parametros de la formula: the competition parameters of formula 1 "
         "(GAP) \"1e999\": field 1 is not a number"},
    };
    for (const auto& c : cases) {
        TCamposParametro fields(c.text, kGap);
        EXPECT_EQ(Failure([&] { c.read(fields); }), c.failure) << c.text;
    }
}

TEST(ParameterFields, NamesOfTheStrings) {
    // Formula 1 gets (GAP) appended, while formula 77 gets nothing after its number.
    EXPECT_STREQ(CompetitionParametersName(1).Text(), kGap.Text());
    // The task number comes second in the call but first in the text: arguments (5, 4) give task 4
    // of formula 5.
    EXPECT_STREQ(TaskParametersName(5, 4).Text(), kTask.Text());
    EXPECT_STREQ(CompetitionParametersName(77).Text(), "the competition parameters of formula 77");
}

TEST(GapCompetitionParameters, StoredFieldsInOrder) {
    TFormParams p;
    ApplyGapCompetitionParameters("15;80;25;2;0;2000;0", p, kGap);
    EXPECT_EQ(p.MinDistance, 15);
    EXPECT_EQ(p.NominalDistance, 80);
    EXPECT_EQ(p.NominalGoal, 25);
    // Nominal time is entered in hours and stored as a day fraction: 2 becomes 2/24.
    EXPECT_DOUBLE_EQ(p.NominalTime, 2.0 / 24);
    EXPECT_EQ(p.ESNotGoalPenalty, 0);
    EXPECT_EQ(p.GapVersion, 2000);
    EXPECT_EQ(p.CompetitionFlag, 0);
}

TEST(GapCompetitionParameters, ShortStringKeepsTheFieldsBeforeTheMissingOne) {
    TFormParams p;
    p.GapVersion = 98;
    // The first five fields are stored before the sixth is found missing, so MinDistance and
    // ESNotGoalPenalty take the new values and GapVersion keeps the 98 set above.
    EXPECT_NE(Failure([&] {
                  ApplyGapCompetitionParameters("12;90;20;3;1", p, kGap);
              }).find("\"12;90;20;3;1\": no field 6"),
              std::string::npos);
    EXPECT_EQ(p.MinDistance, 12);
    EXPECT_EQ(p.ESNotGoalPenalty, 1);
    EXPECT_EQ(p.GapVersion, 98);
    EXPECT_NE(Failure([&] { ApplyGapCompetitionParameters("", p, kGap); }), "");
}

TEST(GapTaskParameters, FourFlagsOrNothing) {
    TFormParams p;
    // A fifth field is ignored; the four flags are distance, speed, departure and arrival in that
    // order.
    EXPECT_TRUE(ApplyGapTaskParameters("1;0;0;1;7", p));
    EXPECT_EQ(p.UseDistance, 1);
    EXPECT_EQ(p.UseSpeed, 0);
    EXPECT_EQ(p.UseDeparture, 0);
    EXPECT_EQ(p.UseArrival, 1);
    // With fewer than four fields it returns false instead of throwing, and UseDistance stays 1
    // although the string starts with 0, so nothing is stored.
    EXPECT_FALSE(ApplyGapTaskParameters("0;1;1", p));
    EXPECT_EQ(p.UseDistance, 1);
    EXPECT_FALSE(ApplyGapTaskParameters("", p));
}

TEST(PwcParameters, CompetitionAndTaskFields) {
    TFormParams p;
    // The PWC competition fields are minimum distance, flag and a third value kept in
    // FormulaParam3; a short string throws a text naming the formula.
    ApplyPwcCompetitionParameters("5.5;1;2003", p, kPwc);
    EXPECT_EQ(p.MinDistance, 5.5);
    EXPECT_EQ(p.CompetitionFlag, 1);
    EXPECT_EQ(p.FormulaParam3, 2003);
    EXPECT_NE(Failure([&] { ApplyPwcCompetitionParameters("5;1", p, kPwc); }).find(kPwc.Text()),
              std::string::npos);

    // TaskOption is preset to show that the third field is stored only when the flag argument is
    // true.
    p.TaskOption = 9;
    ApplyPwcTaskParameters("1;0;50", p, false, kTask);
    EXPECT_EQ(p.UseSpeed, 0);
    EXPECT_EQ(p.TaskOption, 9);
    ApplyPwcTaskParameters("1;1;50", p, true, kTask);
    EXPECT_EQ(p.TaskOption, 50);
    // A missing third field throws after the first two are stored; with the flag false a one-field
    // string still fails.
    EXPECT_NE(Failure([&] { ApplyPwcTaskParameters("0;0", p, true, kTask); }), "");
    EXPECT_EQ(p.UseDistance, 0);  // stored before the missing field
    EXPECT_NE(Failure([&] { ApplyPwcTaskParameters("1", p, false, kTask); }), "");
}

}  // namespace
