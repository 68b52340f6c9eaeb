/*
 * Splits a formula parameter string on ";" and copies its fields, by position, into a TFormParams
 * record for the GAP and PWC formulas. TCamposParametro is the split string. Its Real,
 * TruncatedReal and Integer readers all go through Field, which checks the index. Every failure
 * goes through Fail, which throws a DString naming the string and the field. ParameterField
 * prepares one typed field before the fields are joined into a string.
 */
#include "scoring/parametres.h"

#include <cmath>

#include "scoring/formulainterface.h"
#include "scoring/rounding.h"

TCamposParametro::TCamposParametro(const DString& text, const DString& what)
    : Vector<DString>(10, 10), text_(text), what_(what) {
    // The object's own vector receives the fields; text_ and what_ keep the originals only so that
    // Fail can quote them.
    text.Split(";", *this);
}

const DString& TCamposParametro::Field(int i) const {
    if (i < 0 || i >= Count()) Fail("no field ", i, "");
    return *Get(i);
}

double TCamposParametro::Real(int i) const {
    double value = Field(i).AsDouble();
    if (!std::isfinite(value)) Fail("field ", i, " is not a number");
    return value;
}

int32_t TCamposParametro::TruncatedReal(int i) const { return TruncateToInt(Real(i)); }

void TCamposParametro::Fail(const char* before, int i, const char* after) const {
    DString text(kParameterFailure);
    // The index is shown plus one, so index 0 is reported as field 1.
    text << ": " << what_ << " \"" << text_ << "\": " << before << i + 1 << after;
    throw text;
}

DString CompetitionParametersName(int formula_id) {
    DString name("the competition parameters of ");
    name << FormulaLabel(formula_id);
    return name;
}

DString TaskParametersName(int formula_id, int task_key) {
    DString name;
    name << "the parameters of task " << task_key << " for " << FormulaLabel(formula_id);
    return name;
}

void ApplyGapCompetitionParameters(const DString& text, TFormParams& record, const DString& what) {
    TCamposParametro fields(text, what);
    record.MinDistance = fields.Real(0);
    record.NominalDistance = fields.Real(1);
    record.NominalGoal = fields.Real(2);
    // Hours become days, the unit of TDateTime durations: 2 hours is stored as 2/24, about 0.0833.
    record.NominalTime = fields.Real(3) * (1.0 / 24.0);
    record.ESNotGoalPenalty = fields.TruncatedReal(4);
    record.GapVersion = fields.TruncatedReal(5);
    record.CompetitionFlag = fields.TruncatedReal(6);
}

bool ApplyGapTaskParameters(const DString& text, TFormParams& record) {
    TCamposParametro fields(text, "the GAP task parameters");
    // The count is checked before any field is read, so a short string returns false instead of
    // throwing. Integer fields are not checked for being finite.
    if (fields.Count() < 4) return false;
    record.UseDistance = fields.Integer(0);
    record.UseSpeed = fields.Integer(1);
    record.UseDeparture = fields.Integer(2);
    record.UseArrival = fields.Integer(3);
    return true;
}

void ApplyPwcCompetitionParameters(const DString& text, TFormParams& record, const DString& what) {
    TCamposParametro fields(text, what);
    record.MinDistance = fields.Real(0);
    record.CompetitionFlag = fields.TruncatedReal(1);
    record.FormulaParam3 = fields.TruncatedReal(2);
}

void ApplyPwcTaskParameters(const DString& text, TFormParams& record, bool read_reference,
                            const DString& what) {
    TCamposParametro fields(text, what);
    record.UseDistance = fields.Integer(0);
    record.UseSpeed = fields.Integer(1);
    // Field 2 is read only when read_reference is set, so a two-field string fails only when the
    // reference is asked for.
    if (read_reference) record.TaskOption = fields.Integer(2);
}

DString ParameterField(const DString& typed, const char* fallback) {
    // A null text is treated as an empty one and so yields fallback.
    const char* text = typed.Text() != nullptr ? typed.Text() : "";
    while (*text == ' ' || *text == '\t') ++text;
    DString field(text);
    int length = field.Length();
    while (length > 0 && (field.CharAt(length - 1) == ' ' || field.CharAt(length - 1) == '\t')) {
        --length;
    }
    // Writing a terminator at the trimmed length cuts off the trailing blanks: " 3,5 " becomes
    // "3,5", and then "3.5".
    field.At(length) = '\0';
    if (field.IsEmpty()) return DString(fallback);
    field.ReplaceChar(',', '.');
    return field;
}
