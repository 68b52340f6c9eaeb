// Reading the stored parameter strings from the competition file.
#include "db/database.h"
#include "scoring/parametres.h"

namespace {

bool ReadFirstText(TBasedatos_RACE& db, const DString& sql, const char* column, DString& text) {
    bool ok = false;
    DString error;
    TRecordSet record_set;
    db.creadata_query(ok, sql, error, &record_set);
    if (!ok) throw "Error al abrir base de datos";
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
