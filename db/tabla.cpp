// The table wrappers: one record set over a whole table.
#include "base/exception.h"
#include "db/database.h"

TTabla::TTabla(TBasedatos_RACE& conexion, const char* table, const char* order_column)
    : conexion_(conexion),
      record_set_(std::make_unique<TRecordSet>()),
      table_(table),
      order_(order_column) {
    DString sql("SELECT * FROM ");
    sql << table_;
    if (!order_.IsEmpty()) sql << " ORDER BY " << order_;
    record_set_->Open(conexion_.Connection().Backend(), sql);
}

TTabla::~TTabla() { record_set_->Close(); }

bool TTabla::IsEmpty() const {
    try {
        return record_set_->RecordCount() == 0;
    } catch (const Exception&) {
        return true;
    }
}

void TTabla::First() { record_set_->First(); }

void TTabla::Next() { record_set_->Next(); }

bool TTabla::Eof() const { return record_set_->Eof(); }

int32_t TTabla::ReadInteger(const char* column) const { return record_set_->AsInteger(column); }

DString TTabla::ReadText(const char* column) const { return record_set_->AsString(column); }

void TTabla::Append() { record_set_->Append(); }

void TTabla::WriteInteger(const char* column, int32_t value) {
    record_set_->SetInteger(column, value);
}

void TTabla::WriteText(const char* column, const DString& value) {
    record_set_->SetString(column, value);
}

void TTabla::WriteBoolean(const char* column, bool value) {
    record_set_->SetBoolean(column, value);
}

void TTabla::WriteDate(const char* column, TDateTime value) {
    record_set_->SetDateTime(column, value);
}

void TTabla::Post() { record_set_->Post(); }

TTablaCompeticion::TTablaCompeticion(TBasedatos_RACE& conexion)
    : TTabla(conexion, "tblCompetition", "comPk") {}

TTablaAttribute::TTablaAttribute(TBasedatos_RACE& conexion)
    : TTabla(conexion, "tblAttribute", "attPk") {}

int32_t TTablaAttribute::FindOrAdd(const DString& name) {
    if (!IsEmpty()) {
        for (First(); !Eof(); Next()) {
            if (ReadText("attName") == name) return ReadInteger("attPk");
        }
    }
    Append();
    WriteText("attName", name);
    Post();
    return ReadInteger("attPk");
}

TTablaDatabaseInfo::TTablaDatabaseInfo(TBasedatos_RACE& conexion)
    : TTabla(conexion, "tblDatabaseInfo", "dbiType") {}

int32_t TTablaDatabaseInfo::ReadVersion() {
    First();
    if (Eof()) return 0;
    return ReadInteger("dbiVersion");
}

TTablaFormulaCompetition::TTablaFormulaCompetition(TBasedatos_RACE& conexion)
    : TTabla(conexion, "tblFormulaCompetition", "forPk") {}
