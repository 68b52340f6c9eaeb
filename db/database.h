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
#include <memory>

#include "base/dstring.h"
#include "base/paths.h"
#include "base/ttemps.h"
#include "db/recordset.h"

class TConnectionBackend;

// Which connection method worked first in this process: -1 not yet known,
// 0 the SQLite library in-process, 1 ODBC. Never reset by the module.
extern int32_t connectionMethod;

class TConexion {
public:
    TConexion();
    ~TConexion();
    TConexion(const TConexion&) = delete;
    TConexion& operator=(const TConexion&) = delete;

    bool Connect(const TStringNomFitx& path, DString& error);
    void Disconnect();
    bool Connected() const;
    // REQUIRES: Connected().
    TConnectionBackend& Backend();

private:
    std::unique_ptr<TConnectionBackend> connection_;
};

// The competition record the wizard collects.
struct TDadesCompeticio {
    DString name, location, range, sponsor;
    TTemps dateFrom, dateTo;
    int32_t faiClass = 0;
    int32_t formulaId = 0;
    DString comment, meetDirName, meetDirAddress1, meetDirAddress2, meetDirZipCity,
        meetDirCountry, meetDirPhone, meetDirMobile, meetDirEMail, catalogFile;
    bool pilotFields[8] = {};
    DString attributeNames[5];
};

class TBasedatos_RACE {
public:
    TBasedatos_RACE();
    ~TBasedatos_RACE();
    TBasedatos_RACE(const TBasedatos_RACE&) = delete;
    TBasedatos_RACE& operator=(const TBasedatos_RACE&) = delete;

    bool Open(const TStringNomFitx& path, DString& error);
    void Close();
    bool IsOpen() const;
    int32_t Version() const { return version_; }
    // The path given to the last successful Open.
    const DString& Path() const { return path_; }

    // Runs sql into record_set (created by the caller, not yet open). ok is
    // false, with the error text set, when there is no connection or the
    // engine refuses the text.
    void creadata_query(bool& ok, DString sql, DString& error, TRecordSet* record_set);

    // Writes the wizard's record into the first tblCompetition row.
    void SaveCompetition(const TDadesCompeticio& record);

    // One transaction around a batch of writes (a scoring write-back, a
    // report's score updates). Throw Exception on engine failure.
    void BeginTransaction();
    void Commit();
    void Rollback();

    TConexion& Connection() { return connection_; }

private:
    TConexion connection_;
    int32_t version_ = 0;
    DString path_;
};

// Commits at Commit(); rolls back when destroyed without it (an exception
// left the block), so a failed batch leaves the file as it was.
class TTransaction {
public:
    explicit TTransaction(TBasedatos_RACE& db) : db_(db) { db_.BeginTransaction(); }
    ~TTransaction() {
        if (!done_) {
            try {
                db_.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit() {
        db_.Commit();
        done_ = true;
    }
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

private:
    TBasedatos_RACE& db_;
    bool done_ = false;
};
