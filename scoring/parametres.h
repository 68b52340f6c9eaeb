// Formula parameter strings.
//
// A formula's competition parameters are stored in
// tblFormulaCompetition.forParameter (row forPk = formula identifier), its
// task parameters in tblFormulaTask.fotParameter (row fotFormulaID =
// identifier, tasPk = task). Both are values separated by ";" with empty
// fields dropped; the point is the decimal separator. Integer fields of the
// competition string are read as reals and truncated; those of the task
// string as integers.
#pragma once

#include "api/formparams.h"
#include "base/dstring.h"
#include "base/vector.h"

class TBasedatos_RACE;

// The failure of a parameter string that cannot be read.
inline constexpr const char* kParameterFailure = "Error al establecer parametros de la formula";

// A damaged parameter string fails with the DString kParameterFailure, ": ",
// the string's name (`what`), the text in quotes and what is wrong with it:
// "...: the competition parameters of formula 1 (GAP) "10;70": no field 3".
class TCamposParametro : public Vector<DString> {
public:
    TCamposParametro(const DString& text, const DString& what);
    // Field i. A missing field fails, and so does a real that is an
    // infinity or NaN (a text that is no number at all reads 0).
    double Real(int i) const;
    int32_t TruncatedReal(int i) const;
    int32_t Integer(int i) const { return Field(i).AsInt(); }

private:
    const DString& Field(int i) const;
    // Fails with the problem before, the field's number (from 1) and after.
    [[noreturn]] void Fail(const char* before, int i, const char* after) const;

    DString text_;
    DString what_;
};

// "the competition parameters of formula 1 (GAP)".
DString CompetitionParametersName(int formula_id);
// "the parameters of task 3 for formula 2 (PWC)".
DString TaskParametersName(int formula_id, int task_key);

// The Apply functions store the fields in order; a damaged string fails as
// TCamposParametro says, after storing the fields before the damaged one.
// what names the string in that failure.
//
// GAP competition string: minimum distance, nominal distance, nominal goal
// (percent), nominal time (hours, stored in days), ES-not-goal penalty, GAP
// version, ranking flag.
void ApplyGapCompetitionParameters(const DString& text, TFormParams& record, const DString& what);
// GAP task string: distance, speed, departure and arrival flags. Returns
// false, storing nothing, when it has fewer than four fields.
bool ApplyGapTaskParameters(const DString& text, TFormParams& record);
// PWC and FAE competition string: minimum distance, ranking flag, version.
void ApplyPwcCompetitionParameters(const DString& text, TFormParams& record, const DString& what);
// PWC and FAE task string: distance flag, speed flag and, when
// read_reference, the reference distance into TaskOption.
void ApplyPwcTaskParameters(const DString& text, TFormParams& record, bool read_reference,
                            const DString& what);

// Reads the stored competition (task) parameter text of a formula into
// text. Returns false when no row is stored. Throws "Error al abrir base de
// datos" when the query cannot be opened.
bool ReadCompetitionParameterText(TBasedatos_RACE& db, int formula_id, DString& text);
bool ReadTaskParameterText(TBasedatos_RACE& db, int formula_id, int task_key, DString& text);

// One field of a parameter string from what the user typed: without the
// blanks around it, a decimal comma written as a point, and fallback when
// nothing is left (an empty field would vanish in the split and shift the
// fields after it).
DString ParameterField(const DString& typed, const char* fallback);

// Stores text as the competition parameters of formula_id (the
// tblFormulaCompetition row forPk = formula_id, appended when there is none)
// and makes formula_id the competition's formula (comFormulaID of the first
// tblCompetition row). Throws "Error al abrir base de datos" when a query
// cannot be opened.
void SaveCompetitionParameterText(TBasedatos_RACE& db, int formula_id, const DString& text);
// Stores text as the task parameters of formula_id for task task_key (the
// tblFormulaTask row of both, appended when there is none). Throws as above.
void SaveTaskParameterText(TBasedatos_RACE& db, int formula_id, int task_key, const DString& text);
