// Reading the stored parameter strings from the competition file.
#include "db/database.h"
#include "scoring/parametres.h"

namespace {

// Runs sql into record_set. When the engine reports failure, it throws the DString that
// DatabaseFailureText builds from the engine's message, so callers never go on with a record set
// that did not open.
void OpenOrThrow(TBasedatos_RACE& db, const DString& sql, TRecordSet& record_set) {
    bool ok = false;
    DString error;
    db.creadata_query(ok, sql, error, &record_set);
    if (!ok) throw DatabaseFailureText(error);
}

// Only the first row is read. With no row it returns false and leaves text untouched.
bool ReadFirstText(TBasedatos_RACE& db, const DString& sql, const char* column, DString& text) {
    TRecordSet record_set;
    OpenOrThrow(db, sql, record_set);
    if (record_set.Eof()) return false;
    text = record_set.AsString(column);
    return true;
}

}  // namespace

bool ReadCompetitionParameterText(TBasedatos_RACE& db, int formula_id, DString& text) {
    DString sql;
    sql << "select * from tblFormulaCompetition where forPk=" << formula_id;
    return ReadFirstText(db, sql, "forParameter", text);
}

bool ReadTaskParameterText(TBasedatos_RACE& db, int formula_id, int task_key, DString& text) {
    DString sql;
    sql << "select * from tblFormulaTask where fotFormulaID=" << formula_id
        << " and tasPk=" << task_key;
    return ReadFirstText(db, sql, "fotParameter", text);
}

// The formula choice is posted first, in its own scope, so that record set is destroyed before the
// parameter query opens. If the later query throws, comFormulaID is already changed. A file with
// no tblCompetition row gets no formula choice.
void SaveCompetitionParameterText(TBasedatos_RACE& db, int formula_id, const DString& text) {
    {
        TRecordSet competition;
        OpenOrThrow(db, "select * from tblCompetition", competition);
        if (!competition.Eof()) {
            competition.Edit();
            competition.SetInteger("comFormulaID", formula_id);
            competition.Post();
        }
    }
    DString sql;
    sql << "select * from tblFormulaCompetition where forPk=" << formula_id;
    TRecordSet parameters;
    OpenOrThrow(db, sql, parameters);
    // The key is set only on an appended row; an existing row keeps its key and only forParameter
    // changes.
    if (parameters.Eof()) {
        parameters.Append();
        parameters.SetInteger("forPk", formula_id);
    } else {
        parameters.Edit();
    }
    parameters.SetString("forParameter", text);
    parameters.Post();
}

void SaveTaskParameterText(TBasedatos_RACE& db, int formula_id, int task_key, const DString& text) {
    DString sql;
    sql << "select * from tblFormulaTask where fotFormulaID=" << formula_id
        << " and tasPk=" << task_key;
    TRecordSet parameters;
    OpenOrThrow(db, sql, parameters);
    // A new row needs both key columns, or it would not match the query on the next read.
    if (parameters.Eof()) {
        parameters.Append();
        parameters.SetInteger("fotFormulaID", formula_id);
        parameters.SetInteger("tasPk", task_key);
    } else {
        parameters.Edit();
    }
    parameters.SetString("fotParameter", text);
    parameters.Post();
}
