/*
 * Opens and holds the connection to a RACE competition file, runs queries on it and saves the
 * competition record. TConexion picks a backend. On the first connection it tries method 0
 * (SQLite), then method 1 (ODBC), and stores the one that worked in connectionMethod for every
 * later connection. It refuses files that are not SQLite, are read-only, or hold triggers that the
 * backend would run. TBasedatos_RACE wraps it: Open checks that the file has every table in
 * kRaceTables and reads its version, and a different file replaces the open one only while holds_
 * is zero. Queries go through OpenQuery, which turns exceptions into the ok flag and an error
 * text.
 */
#include "db/database.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/exception.h"
#include "base/registra.h"
#include "db/backend.h"
#include "db/filecheck.h"

// -1 until a connection succeeds; after that 0 or 1, which every later Connect uses without trying
// the other method.
int32_t connectionMethod = -1;

namespace {

// Set by FailConnectionMethodForTesting; OpenWithMethod throws for this method. The default -1
// matches neither method Connect asks for.
int32_t g_failing_method = -1;
// Owned here: created by CreateModuleDatabase, deleted by DestroyModuleDatabase.
TBasedatos_RACE* g_module_database = nullptr;

constexpr const char* kNotConnected = "No s'ha realitzat la connexió";
// DatabaseFailureText strips this exact prefix again, so both must keep the same text.
constexpr const char* kQueryFailed = "Error en TBasedatos_RACE::creadata_query: ";
constexpr const char* kOpenFailed = "Error al abrir base de datos";

// The engine's message, a missing table or column said as the user knows
// the file: "no such table: tblGlider" (wherever the engine or its driver
// puts it in the message) reads "the competition file has no table
// tblGlider".
DString NamedMissingPart(const DString& message) {
    // The table pattern is tried before the column pattern, and only the first match is rewritten;
    // with no match the message is returned unchanged.
    static const struct {
        const char* engine;
        const char* named;
    } kMissing[] = {{"no such table: ", "the competition file has no table "},
                    {"no such column: ", "the competition file has no column "}};
    std::string text = message.Text();
    for (const auto& missing : kMissing) {
        auto at = text.find(missing.engine);
        if (at == std::string::npos) continue;
        // The name ends at a blank: a driver may add its own codes after it.
        std::string name = text.substr(at + std::strlen(missing.engine));
        // With no blank after the name, npos keeps the rest of the text. For example, "no such
        // column: ttpDistanceDiff (1)" becomes "the competition file has no column
        // ttpDistanceDiff".
        name = name.substr(0, name.find_first_of(" \t\r\n"));
        return DString((missing.named + name).c_str());
    }
    return message;
}

// place names the call that failed ("Open" or "Open2"), so the log shows which stage of connecting
// threw.
DString EngineFailure(const DString& message, const char* place) {
    DString text("Internal Error accesing RACE Database: ");
    text << " " << message << "(" << place << ")";
    return text;
}

// Equal text is the quick case. Otherwise filesystem::equivalent is called with an error code, so
// a missing path counts as a different file instead of throwing; a null text is compared as "".
bool SameFile(const DString& a, const DString& b) {
    if (a == b) return true;
    std::error_code error;
    bool same =
        std::filesystem::equivalent(a.Text() ? a.Text() : "", b.Text() ? b.Text() : "", error);
    return !error && same;
}

// The RACE tables the file lacks, as "a, b"; "" when it has them all.
DString MissingRaceTables(TConnectionBackend& db) {
    // Table names are joined in kRaceTables order; a table counts as missing when TableInfo
    // returns null.
    DString missing("");
    for (const char* table : kRaceTables) {
        if (db.TableInfo(table) != nullptr) continue;
        if (!missing.IsEmpty()) missing << ", ";
        missing << table;
    }
    return missing;
}

// Triggers stored in the file: code that the file would run on our writes.
bool HoldsTriggers(TConnectionBackend& db) {
    TDbRows rows;
    // The count comes back as an integer or as text depending on the backend, so both kinds are
    // read; no row counts as no triggers.
    db.Query("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'", rows);
    if (rows.rowCount == 0) return false;
    const TDbCell& count = rows.cells[0];
    return count.kind == TDbValue::Kind::kInteger ? count.integer != 0
                                                  : std::atoll(count.CText()) != 0;
}

}  // namespace

void FailConnectionMethodForTesting(int32_t method) { g_failing_method = method; }

// ---------------------------------------------------------------------------
// TConexion

TConexion::TConexion() = default;

TConexion::~TConexion() { Disconnect(); }

bool TConexion::Connect(const TStringNomFitx& path, DString& error) {
    // An existing connection is kept whatever path is asked for; TBasedatos_RACE::Open must close
    // it first to switch files.
    if (connection_) return true;
    if (!FileExists(path.Path())) {
        error = "Archivo RACE no encontrado";
        return false;
    }
    // A FIFO or a device would make the engine wait or read garbage.
    std::error_code status_error;
    if (!std::filesystem::is_regular_file(path.Path().Text(), status_error)) {
        error = "";
        error << "The file " << path.Path()
              << " is not a regular file: it cannot be a RACE competition file.";
        LogWrite(error.Text(), true);
        return false;
    }
    try {
        TFileKind kind = CompetitionFileKind(path.Path());
        if (kind != TFileKind::kSqlite) {
            error = FileKindMessage(kind, path.Path());
            LogWrite(error.Text(), true);
            return false;
        }
        bool opened = false;
        // With the method still unknown, SQLite is tried before ODBC. If both fail, error holds
        // the ODBC attempt's message, because the second call overwrites it.
        if (connectionMethod == -1) {
            opened = OpenWithMethod(0, path, error);
            if (opened) {
                connectionMethod = 0;
            } else {
                opened = OpenWithMethod(1, path, error);
                if (opened) connectionMethod = 1;
            }
        } else {
            opened = OpenWithMethod(connectionMethod, path, error);
        }
        if (!opened) {
            connection_.reset();
            return false;
        }
        // These checks run on an open connection, so each refusal drops it; Connected() then stays
        // false.
        if (connection_->IsReadOnly()) {
            connection_.reset();
            error = "Ventalo cannot connect to the RACE database, because the file is read-only.";
            return false;
        }
        // The trigger count is queried only when the backend reports that it runs stored triggers.
        if (connection_->RunsStoredTriggers() && HoldsTriggers(*connection_)) {
            connection_.reset();
            error = "";
            error << "The competition file " << path.Path()
                  << " holds triggers, which would run on Ventalo's writes, and they cannot "
                     "be switched off over ODBC. Remove the triggers from the file.";
            LogWrite(error.Text(), true);
            return false;
        }
        return true;
    } catch (...) {
        DString message;
        CurrentExceptionText(message);
        connection_.reset();
        error = EngineFailure(message, "Open2");
        LogWrite(error.Text(), true);
        return false;
    }
}

// Any method other than 0 opens over ODBC. Success is logged with the method number, and failures
// leave connection_ empty.
bool TConexion::OpenWithMethod(int32_t method, const TStringNomFitx& path, DString& error) {
    try {
        if (method == g_failing_method) {
            throw Exception(DString("Connection method ") << method << " made to fail for a test");
        }
        connection_ = method == 0 ? OpenSqliteBackend(path.Path()) : OpenOdbcBackend(path.Path());
        DString line("Connected to ");
        line << path.Path() << " mode=" << method;
        LogWrite(line.Text(), true);
        return true;
    } catch (...) {
        DString message;
        CurrentExceptionText(message);
        connection_.reset();
        error = EngineFailure(message, "Open");
        LogWrite(error.Text(), true);
        return false;
    }
}

void TConexion::Disconnect() { connection_.reset(); }

bool TConexion::Connected() const { return connection_ != nullptr; }

// Every use of the backend goes through here, so calls on a closed connection throw kNotConnected.
TConnectionBackend& TConexion::Backend() {
    if (!connection_) throw Exception(kNotConnected);
    return *connection_;
}

// ---------------------------------------------------------------------------
// TBasedatos_RACE

TBasedatos_RACE::TBasedatos_RACE() = default;

TBasedatos_RACE::~TBasedatos_RACE() { Close(); }

bool TBasedatos_RACE::Open(const TStringNomFitx& path, DString& error) {
    if (!FileExists(path.Path())) {
        error.Format("Error: File %s not found.", path.Text() ? path.Text() : "");
        return false;
    }
    // Staying on the open file when another one is asked for would read and
    // write the wrong competition.
    if (IsOpen() && !SameFile(path_, path.Path())) {
        // While something holds the database, the open file stays and the new one is refused.
        if (holds_ > 0) {
            error = "";
            error << "The competition file " << path_ << " is in use; " << path.Path()
                  << " cannot be opened meanwhile.";
            return false;
        }
        Close();
    }
    // With the same file already open, Connect returns at once; the tables are checked again and
    // the version is read again.
    if (!connection_.Connect(path, error)) return false;
    try {
        // A file missing any RACE table is closed again, and its missing tables are named in the
        // error.
        DString missing = MissingRaceTables(connection_.Backend());
        if (!missing.IsEmpty()) {
            error = "";
            error << "The file " << path.Path()
                  << " is an SQLite database but not a RACE competition file: it has no " << missing
                  << ".";
            LogWrite(error.Text(), true);
            Close();
            return false;
        }
        TTablaDatabaseInfo info(*this);
        version_ = info.ReadVersion();
    } catch (...) {
        DString message;
        CurrentExceptionText(message);
        error = "";
        error << "Error reading the RACE database " << path.Path() << ": " << message;
        LogWrite(error.Text(), true);
        Close();
        return false;
    }
    // path_ changes only on success, so SameFile compares later requests with the last file
    // opened.
    path_ = path.Path();
    return true;
}

void TBasedatos_RACE::Close() {
    // While holds_ is above zero, Close leaves the connection open.
    if (holds_ == 0) connection_.Disconnect();
}

bool TBasedatos_RACE::IsOpen() const { return connection_.Connected(); }

void TBasedatos_RACE::creadata_query(bool& ok, DString sql, DString& error,
                                     TRecordSet* record_set) {
    // The query without parameters is the same query with an empty parameter list.
    creadata_query(ok, sql, {}, error, record_set);
}

void TBasedatos_RACE::creadata_query(bool& ok, DString sql, const std::vector<TDbValue>& params,
                                     DString& error, TRecordSet* record_set) {
    OpenQuery(ok, error, record_set,
              [&](TConnectionBackend& backend) { record_set->Open(backend, sql, params); });
}

void TBasedatos_RACE::creadata_forward_query(bool& ok, DString sql, DString& error,
                                             TRecordSet* record_set) {
    OpenQuery(ok, error, record_set,
              [&](TConnectionBackend& backend) { record_set->OpenForward(backend, sql); });
}

void TBasedatos_RACE::OpenQuery(bool& ok, DString& error, TRecordSet* record_set,
                                const std::function<void(TConnectionBackend&)>& open) {
    // ok starts true and is cleared by each failure path, which also sets error.
    ok = true;
    if (!connection_.Connected()) {
        ok = false;
        error = kNotConnected;
        return;
    }
    try {
        // A null record set throws an int, so it reaches the generic catch and its "Undef."
        // message.
        if (record_set == nullptr) throw 0;
        open(connection_.Backend());
    } catch (const Exception& e) {
        ok = false;
        error = kQueryFailed;
        // An engine message about a missing table or column is reworded to name the part of the
        // competition file.
        error << NamedMissingPart(e.Message());
    } catch (...) {
        error = "Undef. Error en TBasedatos_RACE::creadata_query";
        ok = false;
    }
}

namespace {

// Range is a whole number in the file; the wizard's text gives its leading
// digits ("12 km" is 12). No digits, or a number the 32-bit column cannot
// hold, store nothing.
void WriteRange(TTabla& table, const DString& range) {
    // For example, "  12 km" skips the blanks, strtoll reads 12 and stops at " km", and 12 is
    // written. "km" leaves end at text, and "99999999999" exceeds INT32_MAX; both store NULL.
    const char* text = range.Text() ? range.Text() : "";
    while (*text == ' ') ++text;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    bool fits = errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
    if (end == text || !fits) {
        table.RecordSet().SetNull("comRange");
    } else {
        table.WriteInteger("comRange", static_cast<int32_t>(value));
    }
}

TDateTime DayOf(const TTemps& t) {
    // A year of 0 or below gives 0 instead of building a date.
    if (t.year <= 0) return 0;
    return DateTimeFromDate(t.year, t.month, t.day);
}

}  // namespace

void TBasedatos_RACE::SaveCompetition(const TDadesCompeticio& record) {
    // All writes happen inside one transaction; a throw before Commit leaves it uncommitted. Only
    // the first row of tblCompetition is edited.
    if (!IsOpen()) throw Exception(kNotConnected);
    TTransaction transaction(*this);
    TTablaCompeticion competition(*this);
    competition.First();
    if (competition.Eof())
        throw Exception("The competition file has no competition record (tblCompetition is empty)");
    competition.RecordSet().Edit();
    competition.WriteText("comName", record.name);
    competition.WriteText("comLocation", record.location);
    WriteRange(competition, record.range);
    competition.WriteText("comSponsor", record.sponsor);
    // The day alone: the wizard's dates carry no meaningful time of day.
    competition.WriteDate("comDateFrom", DayOf(record.dateFrom));
    competition.WriteDate("comDateTo", DayOf(record.dateTo));
    competition.WriteInteger("comFAIClass", record.faiClass);
    competition.WriteInteger("comFormulaID", record.formulaId);
    competition.WriteText("comComment", record.comment);
    competition.WriteText("comMeetDirName", record.meetDirName);
    competition.WriteText("comMeetDirAddress1", record.meetDirAddress1);
    competition.WriteText("comMeetDirAddress2", record.meetDirAddress2);
    competition.WriteText("comMeetDirZipCity", record.meetDirZipCity);
    competition.WriteText("comMeetDirCountry", record.meetDirCountry);
    competition.WriteText("comMeetDirPhone", record.meetDirPhone);
    competition.WriteText("comMeetDirMobile", record.meetDirMobile);
    competition.WriteText("comMeetDirEMail", record.meetDirEMail);
    competition.WriteText("comCatalogDatabase", record.catalogFile);
    static const char* const kPilotFields[8] = {
        "comPilotBirthdate", "comPilotNation", "comPilotSign", "comPilotGlider",
        "comPilotSponsor",   "comPilotRank",   "comPilotID",   "comPilotRegion"};
    // The eight flags of record.pilotFields must follow the column order of kPilotFields.
    for (int i = 0; i < 8; ++i) competition.WriteBoolean(kPilotFields[i], record.pilotFields[i]);
    // Only the first attribute name is stored; when it is empty, attPk1 keeps its value. FindOrAdd
    // supplies the key, adding the attribute when it is not known.
    if (!record.attributeNames[0].IsEmpty()) {
        TTablaAttribute attributes(*this);
        competition.WriteInteger("attPk1", attributes.FindOrAdd(record.attributeNames[0]));
    }
    competition.Post();
    transaction.Commit();
}

// These go through Backend, so they throw kNotConnected when no file is open.
void TBasedatos_RACE::BeginTransaction() { connection_.Backend().BeginTransaction(); }

void TBasedatos_RACE::Commit() { connection_.Backend().Commit(); }

void TBasedatos_RACE::Rollback() { connection_.Backend().Rollback(); }

// ---------------------------------------------------------------------------
// The module-wide database

TBasedatos_RACE& ModuleDatabase() {
    // Valid only between CreateModuleDatabase and DestroyModuleDatabase.
    if (g_module_database == nullptr) throw Exception("The module is not loaded");
    return *g_module_database;
}

void CreateModuleDatabase() {
    // A second call keeps the existing database.
    if (g_module_database == nullptr) g_module_database = new TBasedatos_RACE();
}

void DestroyModuleDatabase() {
    // The destructor calls Close, which disconnects only when holds_ is zero.
    delete g_module_database;
    g_module_database = nullptr;
}

DString DatabaseFailureText(const DString& error) {
    DString text(kOpenFailed);
    std::string detail = error.Text();
    // For example, "Error en TBasedatos_RACE::creadata_query: the competition file has no table
    // tblGlider" becomes "Error al abrir base de datos: the competition file has no table
    // tblGlider". An empty error gives the prefix alone.
    if (detail.rfind(kQueryFailed, 0) == 0) detail.erase(0, std::strlen(kQueryFailed));
    if (!detail.empty()) text << ": " << detail.c_str();
    return text;
}
