// The competition database: the one gateway to a RACE competition file.
//
// TBasedatos_RACE owns the connection to one competition file. Open checks
// the file, connects (trying the in-process SQLite library first and ODBC
// second, remembering for the rest of the process which one worked), refuses
// read-only files, and reads the database version. creadata_query runs one
// SQL text into a record set for any caller. Open and Connect never throw:
// they return false and an error text.
//
// Thread rules: one thread at a time (the main thread, or the report worker
// while the main thread only runs the wait window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/dstring.h"
#include "base/paths.h"
#include "base/ttemps.h"
#include "db/backend.h"
#include "db/recordset.h"

class TConnectionBackend;
struct TDbValue;

// Which connection method worked first in this process: -1 not yet known,
// 0 the SQLite library in-process, 1 ODBC. Never reset by the module.
extern int32_t connectionMethod;

// For tests: every attempt to open with `method` (0 or 1) fails as if the
// engine had thrown; -1 lets both work again.
void FailConnectionMethodForTesting(int32_t method);

class TConexion {
public:
    TConexion();
    ~TConexion();
    TConexion(const TConexion&) = delete;
    TConexion& operator=(const TConexion&) = delete;

    // Never throws. Refuses files that are not competition files (an Access
    // file, an empty file, anything that is not an SQLite database) with a
    // text that says so.
    bool Connect(const TStringNomFitx& path, DString& error);
    void Disconnect();
    bool Connected() const;
    // REQUIRES: Connected().
    TConnectionBackend& Backend();

private:
    bool OpenWithMethod(int32_t method, const TStringNomFitx& path, DString& error);

    std::unique_ptr<TConnectionBackend> connection_;
};

// The competition record the wizard collects.
struct TDadesCompeticio {
    DString name, location, range, sponsor;
    TTemps dateFrom, dateTo;
    int32_t faiClass = 0;
    int32_t formulaId = 0;
    DString comment, meetDirName, meetDirAddress1, meetDirAddress2, meetDirZipCity, meetDirCountry,
        meetDirPhone, meetDirMobile, meetDirEMail, catalogFile;
    bool pilotFields[8] = {};
    DString attributeNames[5];
};

class TBasedatos_RACE {
public:
    TBasedatos_RACE();
    ~TBasedatos_RACE();
    TBasedatos_RACE(const TBasedatos_RACE&) = delete;
    TBasedatos_RACE& operator=(const TBasedatos_RACE&) = delete;

    // Never throws. Opening another file than the open one closes the open
    // one first; opening the same file again keeps the connection and reads
    // the version again.
    bool Open(const TStringNomFitx& path, DString& error);
    // Closes the connection, unless a TDatabaseHold keeps it open.
    void Close();
    bool IsOpen() const;
    int32_t Version() const { return version_; }
    // The path given to the last successful Open.
    const DString& Path() const { return path_; }

    // Runs sql into record_set (created by the caller, not yet open). ok is
    // false, with the error text set, when there is no connection or the
    // engine refuses the text; the engine's "no such table: X" ("no such
    // column: X") reads "the competition file has no table X" ("... no
    // column X") there.
    void creadata_query(bool& ok, DString sql, DString& error, TRecordSet* record_set);
    // The same with the '?' parameters of sql bound to params in order, for
    // SQL that carries a text from outside.
    void creadata_query(bool& ok, DString sql, const std::vector<TDbValue>& params, DString& error,
                        TRecordSet* record_set);
    // The same for a single pass over a large result (TRecordSet::OpenForward).
    void creadata_forward_query(bool& ok, DString sql, DString& error, TRecordSet* record_set);

    // Writes the wizard's record into the first tblCompetition row, in one
    // transaction. Throws Exception on engine failure (the file is left as it
    // was) and when the database is not open.
    void SaveCompetition(const TDadesCompeticio& record);

    // One transaction around a batch of writes (a scoring write-back, a
    // report's score updates). Throw Exception on engine failure.
    void BeginTransaction();
    void Commit();
    void Rollback();

    TConexion& Connection() { return connection_; }

private:
    // Opens record_set through open on the connection, as creadata_query.
    void OpenQuery(bool& ok, DString& error, TRecordSet* record_set,
                   const std::function<void(TConnectionBackend&)>& open);

    friend class TDatabaseHold;

    TConexion connection_;
    int32_t version_ = 0;
    DString path_;
    int holds_ = 0;
};

// Keeps the open file's connection open while it lives: the Close calls of
// the jobs run meanwhile leave it open, so that a run spanning several jobs
// (publishing a whole site) holds one connection and one transaction across
// them. Opening another file meanwhile fails. Closes the connection when
// the last hold ends.
class TDatabaseHold {
public:
    explicit TDatabaseHold(TBasedatos_RACE& db) : db_(db) { ++db_.holds_; }
    ~TDatabaseHold() {
        if (--db_.holds_ == 0) db_.Close();
    }
    TDatabaseHold(const TDatabaseHold&) = delete;
    TDatabaseHold& operator=(const TDatabaseHold&) = delete;

private:
    TBasedatos_RACE& db_;
};

// The text the scoring, parameter and report code fails with when a query
// cannot be opened: "Error al abrir base de datos", then ": " and what went
// wrong, as error (from creadata_query) tells it without the place it was
// caught in: "Error al abrir base de datos: the competition file has no
// table tblGlider".
DString DatabaseFailureText(const DString& error);

using TTransaction = TTransactionOf<TBasedatos_RACE>;

// The module-wide competition database: created at module load, destroyed
// at unload. Throws Exception when the module is not loaded.
TBasedatos_RACE& ModuleDatabase();
// Called by ModuleLoad and ModuleUnload only.
void CreateModuleDatabase();
void DestroyModuleDatabase();

// A record set over one whole table ("SELECT * FROM " + table, ordered by
// the order column when there is one), for the few places that edit a
// table directly. The constructor throws Exception when the database is not
// open or the engine refuses the query.
class TTabla {
public:
    TTabla(TBasedatos_RACE& conexion, const char* table, const char* order_column);
    ~TTabla();
    TTabla(const TTabla&) = delete;
    TTabla& operator=(const TTabla&) = delete;

    // True when the table has no rows (or asking fails).
    bool IsEmpty() const;
    void First();
    void Next();
    bool Eof() const;
    int32_t ReadInteger(const char* column) const;
    DString ReadText(const char* column) const;
    void Append();
    // Each write puts the current row in edit mode unless it already is
    // (or a new row is being appended).
    void WriteInteger(const char* column, int32_t value);
    void WriteText(const char* column, const DString& value);
    void WriteBoolean(const char* column, bool value);
    void WriteDate(const char* column, TDateTime value);
    void Post();
    TRecordSet& RecordSet() { return *record_set_; }

protected:
    TBasedatos_RACE& conexion_;
    std::unique_ptr<TRecordSet> record_set_;
    DString table_;
    DString order_;
};

class TTablaCompeticion : public TTabla {
public:
    explicit TTablaCompeticion(TBasedatos_RACE& conexion);
};

class TTablaAttribute : public TTabla {
public:
    explicit TTablaAttribute(TBasedatos_RACE& conexion);
    // The key of the first attribute named exactly `name` (case-sensitive);
    // appends one when there is none and returns its new key.
    int32_t FindOrAdd(const DString& name);
};

class TTablaDatabaseInfo : public TTabla {
public:
    explicit TTablaDatabaseInfo(TBasedatos_RACE& conexion);
    // dbiVersion of the first row; 0 when the table is empty.
    int32_t ReadVersion();
};

class TTablaFormulaCompetition : public TTabla {
public:
    explicit TTablaFormulaCompetition(TBasedatos_RACE& conexion);
};
