// The competition record as `ventalo competition` writes it: a formula
// chosen gets the formula's own default parameters.
#include "db/competitionstore.h"

#include <gtest/gtest.h>

#include "db/backend.h"
#include "db/db_support.h"
#include "scoring/formulagap.h"
#include "scoring/formulapwc.h"
#include "scoring/parametres.h"
#include "support/support.h"

namespace {

// Each test gets its own copy of the template competition file inside a fresh temporary directory.
class CompetitionStoreTest : public ::testing::Test {
protected:
    // Writes competition fields in which only formulaId is set, then reads the stored parameter
    // string back. Whatever parameters appear were chosen by the write from the formula alone.
    std::string StoredParameters(int formula_id) {
        auto db = OpenSqliteBackend(path_.c_str());
        TCompetitionFields fields;
        fields.formulaId = formula_id;
        WriteCompetitionFields(*db, fields);
        return ReadCompetitionRecord(*db).formulaParameters;
    }

    testing_support::TempDir dir_;
    // Members are built in declaration order, so dir_ exists before the copy is made in it.
    std::string path_ = db_testing::CopyTemplate(dir_, "c.mdb");
};

// The stored string is parsed into a fresh TFormParams. It is compared field by field with the
// values that TFormulaGAP::SetDefaults writes into another fresh TFormParams.
TEST_F(CompetitionStoreTest, GapGetsTheDefaultsOfTheGapFormula) {
    TFormParams stored;
    ApplyGapCompetitionParameters(StoredParameters(kFormulaGap).c_str(), stored, "GAP");
    TFormParams defaults;
    TFormulaGAP gap(defaults);
    gap.SetDefaults();
    EXPECT_EQ(stored.MinDistance, defaults.MinDistance);
    EXPECT_EQ(stored.NominalDistance, defaults.NominalDistance);
    EXPECT_EQ(stored.NominalGoal, defaults.NominalGoal);
    EXPECT_DOUBLE_EQ(stored.NominalTime, defaults.NominalTime);
    EXPECT_EQ(stored.ESNotGoalPenalty, defaults.ESNotGoalPenalty);
    EXPECT_EQ(stored.GapVersion, defaults.GapVersion);
    EXPECT_EQ(stored.CompetitionFlag, defaults.CompetitionFlag);
}

// For PWC only MinDistance, CompetitionFlag and FormulaParam3 are compared.
TEST_F(CompetitionStoreTest, PwcGetsTheDefaultsOfThePwcFormula) {
    TFormParams stored;
    ApplyPwcCompetitionParameters(StoredParameters(kFormulaPwc).c_str(), stored, "PWC");
    TFormParams defaults;
    TFormulaPWC pwc(defaults);
    pwc.SetDefaults();
    EXPECT_EQ(stored.MinDistance, defaults.MinDistance);
    EXPECT_EQ(stored.CompetitionFlag, defaults.CompetitionFlag);
    EXPECT_EQ(stored.FormulaParam3, defaults.FormulaParam3);
}

}  // namespace
