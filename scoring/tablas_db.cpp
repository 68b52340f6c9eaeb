// Loading the task and its results from the competition file and writing
// the scored results back.
#include <map>
#include <set>
#include <tuple>

#include "db/database.h"
#include "scoring/rounding.h"
#include "scoring/tablas.h"

// Reads one task and its result rows from the competition database into in-memory tables, and
// writes the computed results back to tblResult. LoadTasks and LoadResults open a query and read
// each row into a new record that they hand to the table. If reading throws, that record is
// deleted. SaveResults learns which optional leading columns tblResult has, indexes the in-memory
// rows by their (resPk, pilPk, tasPk) triple, and then works task by task inside one transaction:
// it reads the stored records, writes each matching one and posts it. The right joins here keep
// every result row, even one with no matching pilot, glider, origin, place or task.
const char* const kResultsQuery =
    "SELECT tblResult.resPk, tblPilot.pilPk, tblTask.tasPk, tblOrigin.oriPk, tblOrigin.natPk, "
    "tblPilot.pilFirstName, tblPilot.pilLastName, tblPilot.pilNumber, tblPilot.pilSex, "
    "tblPilot.avaPk1, tblPilot.avaPk2, tblPilot.avaPk3, tblPilot.avaPk4, tblGlider.gliFAIClass, "
    "tblResult.resStatus, tblResult.resTurnpointsReached, tblResult.resPositionType, "
    "tblResult.resPositionLatitudeDecimal, tblResult.resPositionLatitudeDirection, "
    "tblResult.resPositionLatitudeDegree, tblResult.resPositionLatitudeMinute, "
    "tblResult.resPositionLatitudeSecond, tblResult.resPositionLongitudeDecimal, "
    "tblResult.resPositionLongitudeDirection, tblResult.resPositionLongitudeDegree, "
    "tblResult.resPositionLongitudeMinute, tblResult.resPositionLongitudeSecond, "
    "tblResult.resPositionEastings, tblResult.resPositionNorthings, "
    "tblResult.resPositionCirceled, tblResult.resPositionAbsolute, "
    "tblResult.resPositionMapZone, tblResult.resSSTime, tblResult.resESTime, "
    "tblResult.resEstimated, tblResult.resPenaltyValue, tblResult.resPenaltyType, "
    "tblResult.resPenaltyValueAbsolute, tblResult.resComment, tblResult.resDirectScore, "
    "tblResult.resTime, tblResult.resSpeed,tblResult.resDistance, tblResult.resDistanceReal, "
    "tblResult.resReachedES, tblResult.resArrivalScore, tblResult.resDepartureScore, "
    "tblResult.resSpeedScore, tblResult.resDistanceScore, tblResult.resScore, "
    "tblResult.resCommentCompute, tblResult.resPlaceES, tblResult.resPlace, tblGeoDate.gedName, "
    "tblResult.resDirectPlace, tblResult.resLeadingCoeff, tblResult.resLeadingScore FROM tblTask "
    "RIGHT JOIN ((tblOrigin RIGHT JOIN (tblGlider RIGHT JOIN tblPilot ON tblGlider.gliPk = "
    "tblPilot.gliPk) ON tblOrigin.oriPk = tblPilot.oriPk) RIGHT JOIN (tblGeoDate RIGHT JOIN "
    "tblResult ON tblGeoDate.gedPk = tblResult.geoPk) ON tblPilot.pilPk = tblResult.pilPk) ON "
    "tblTask.tasPk = tblResult.tasPk";

namespace {

// Runs sql into record_set and turns the driver's failure flag into a DatabaseFailureText
// exception carrying error, so callers never go on with a set that failed to open.
void OpenQuery(TBasedatos_RACE& db, const DString& sql, DString& error, TRecordSet& record_set) {
    bool ok = false;
    db.creadata_query(ok, sql, error, &record_set);
    if (!ok) throw DatabaseFailureText(error);
}

// The same for one pass over the rows, which are then not kept whole.
void OpenForwardQuery(TBasedatos_RACE& db, const DString& sql, DString& error,
                      TRecordSet& record_set) {
    bool ok = false;
    db.creadata_forward_query(ok, sql, error, &record_set);
    if (!ok) throw DatabaseFailureText(error);
}

// Copies one tblTask row into t field by field; how a NULL or mismatched column converts is left
// to the record set's accessors.
void ReadTask(const TRecordSet& rs, TRegistroTablaTask& t) {
    t.tasPk = rs.AsInteger("tasPk");
    t.tasDate = rs.AsDateTime("tasDate");
    t.tasName = rs.AsString("tasName");
    t.tasResultsType = rs.AsString("tasResultsType");
    t.tasStartType = rs.AsString("tasStartType");
    t.tasTaskType = rs.AsString("tasTaskType");
    t.tasPositionType = rs.AsString("tasPositionType");
    t.tasDistance = rs.AsInteger("tasDistance");
    t.tasSSDistance = rs.AsFloat("tasSSDistance");
    t.tasSSOpen = rs.AsDateTime("tasSSOpen");
    t.tasSSClose = rs.AsDateTime("tasSSClose");
    t.tasESClose = rs.AsDateTime("tasESClose");
    t.tasNeedsComputing = rs.AsBoolean("tasNeedsComputing");
    t.tasLastPilotFilter = rs.AsString("tasLastPilotFilter");
    t.tasTopDistance = rs.AsFloat("tasTopDistance");
    t.tasPilotsLaunched = rs.AsInteger("tasPilotsLaunched");
    t.tasPilotsTotal = rs.AsInteger("tasPilotsTotal");
    t.tasPilotsGoal = rs.AsInteger("tasPilotsGoal");
    t.tasPilotsES = rs.AsInteger("tasPilotsES");
    t.tasPilotsLO = rs.AsInteger("tasPilotsLO");
}

// has_coeff and has_score say whether the query returned the leading columns; when a column is
// absent or NULL the field becomes -1, the same sentinel PutLeading compares against on
// write-back.
void ReadResult(const TRecordSet& rs, bool has_coeff, bool has_score, TRegistroTablaResult& r) {
    r.resPk = rs.AsInteger("resPk");
    r.pilPk = rs.AsInteger("pilPk");
    r.tasPk = rs.AsInteger("tasPk");
    r.oriPk = rs.AsInteger("oriPk");
    r.natPk = rs.AsInteger("natPk");
    r.pilFirstName = rs.AsString("pilFirstName");
    r.pilNumber = rs.AsInteger("pilNumber");
    r.pilLastName = rs.AsString("pilLastName");
    r.pilSex = rs.AsInteger("pilSex");
    r.avaPk1 = rs.AsInteger("avaPk1");
    r.avaPk2 = rs.AsInteger("avaPk2");
    r.avaPk3 = rs.AsInteger("avaPk3");
    r.avaPk4 = rs.AsInteger("avaPk4");
    r.gliFAIClass = rs.AsInteger("gliFAIClass");
    r.gedName = rs.AsString("gedName");
    r.resStatus = rs.AsString("resStatus");
    r.resTurnpointsReached = rs.AsInteger("resTurnpointsReached");
    r.resPositionType = rs.AsString("resPositionType");
    r.resPositionLatitudeDecimal = rs.AsFloat("resPositionLatitudeDecimal");
    r.resPositionLongitudeDecimal = rs.AsFloat("resPositionLongitudeDecimal");
    r.resPositionCirceled = rs.AsFloat("resPositionCirceled");
    r.resPositionAbsolute = rs.AsFloat("resPositionAbsolute");
    r.resSSTime = rs.AsDateTime("resSSTime");
    r.resESTime = rs.AsDateTime("resESTime");
    r.resEstimated = rs.AsBoolean("resEstimated");
    r.resPenaltyValue = rs.AsFloat("resPenaltyValue");
    r.resPenaltyType = rs.AsInteger("resPenaltyType");
    r.resPenaltyValueAbsolute = rs.AsInteger("resPenaltyValueAbsolute");
    r.resComment = rs.AsString("resComment");
    r.resDirectScore = rs.AsFloat("resDirectScore");
    r.resDirectPlace = rs.AsInteger("resDirectPlace");
    r.resTime = rs.AsDateTime("resTime");
    r.resSpeed = rs.AsFloat("resSpeed");
    r.resDistance = rs.AsFloat("resDistance");
    r.resDistanceReal = rs.AsFloat("resDistanceReal");
    r.resReachedES = rs.AsBoolean("resReachedES");
    r.resArrivalScore = rs.AsFloat("resArrivalScore");
    r.resDepartureScore = rs.AsFloat("resDepartureScore");
    r.resSpeedScore = rs.AsFloat("resSpeedScore");
    r.resDistanceScore = rs.AsFloat("resDistanceScore");
    r.resScore = rs.AsFloat("resScore");
    r.resCommentCompute = rs.AsInteger("resCommentCompute");
    r.resPlaceES = rs.AsInteger("resPlaceES");
    r.resPlace = rs.AsInteger("resPlace");
    r.resLeadingCoeff =
        has_coeff && !rs.IsNull("resLeadingCoeff") ? rs.AsFloat("resLeadingCoeff") : -1;
    r.resLeadingScore =
        has_score && !rs.IsNull("resLeadingScore") ? rs.AsFloat("resLeadingScore") : -1;
    r.resPositionLatitudeDirection = rs.AsString("resPositionLatitudeDirection");
    r.resPositionLatitudeDegree = rs.AsFloat("resPositionLatitudeDegree");
    r.resPositionLatitudeMinute = rs.AsFloat("resPositionLatitudeMinute");
    r.resPositionLatitudeSecond = rs.AsFloat("resPositionLatitudeSecond");
    r.resPositionLongitudeDirection = rs.AsString("resPositionLongitudeDirection");
    r.resPositionLongitudeDegree = rs.AsFloat("resPositionLongitudeDegree");
    r.resPositionLongitudeMinute = rs.AsFloat("resPositionLongitudeMinute");
    r.resPositionLongitudeSecond = rs.AsFloat("resPositionLongitudeSecond");
    r.resPositionEastings = rs.AsFloat("resPositionEastings");
    r.resPositionNorthings = rs.AsFloat("resPositionNorthings");
    // The zone is stored as a real but held as an int truncated toward zero, so 32.9 loads as 32
    // and -1.5 as -1; WriteResult repeats this truncation so an unchanged zone is not rewritten.
    r.resPositionMapZone = TruncateToInt(rs.AsFloat("resPositionMapZone"));
}

// The key triple and every column the write-back sets (the leading columns
// are added when the table has them).
constexpr const char* kWrittenColumns =
    "resPk, pilPk, tasPk, resStatus, resTurnpointsReached, resPositionType, "
    "resPositionLatitudeDecimal, resPositionLatitudeDegree, "
    "resPositionLatitudeMinute, resPositionLatitudeSecond, "
    "resPositionLongitudeDecimal, resPositionLongitudeDegree, "
    "resPositionLongitudeMinute, resPositionLongitudeSecond, resPositionEastings, "
    "resPositionNorthings, resPositionCirceled, resPositionAbsolute, "
    "resPositionMapZone, resSSTime, resESTime, resEstimated, resPenaltyValue, "
    "resPenaltyType, resPenaltyValueAbsolute, resDirectScore, resTime, resSpeed, "
    "resDistance, resDistanceReal, resReachedES, resArrivalScore, resDepartureScore, "
    "resSpeedScore, resDistanceScore, resScore, resCommentCompute, resPlaceES, "
    "resPlace, resDirectPlace";

// The columns the formulas compute (the distance, the five scores and the
// arrival place) are written as computed. Every other column is set only
// when the run changed its value: a value equal to what loading read from
// the record (after loading's conversion: NULL as 0 or "", a real read as an
// integer rounded, "12.5km" as 12.5) keeps exactly what the file holds.
void PutText(TRecordSet& rs, const char* column, const DString& value) {
    if (rs.AsString(column) != value) rs.SetString(column, value);
}

void PutInteger(TRecordSet& rs, const char* column, int value) {
    if (rs.AsInteger(column) != value) rs.SetInteger(column, value);
}

// The comparison is exact, so a recomputed real that differs from the stored one in any bit is
// written, while one equal to it leaves the column as the file holds it.
void PutReal(TRecordSet& rs, const char* column, double value) {
    if (rs.AsFloat(column) != value) rs.SetFloat(column, value);
}

void PutDateTime(TRecordSet& rs, const char* column, TDateTime value) {
    if (rs.AsDateTime(column) != value) rs.SetDateTime(column, value);
}

void PutBoolean(TRecordSet& rs, const char* column, bool value) {
    if (rs.AsBoolean(column) != value) rs.SetBoolean(column, value);
}

// The leading columns load as -1 when NULL.
void PutLeading(TRecordSet& rs, const char* column, double value) {
    // Mirrors ReadResult's sentinel: a NULL column with value -1 stays NULL, but -1 against a
    // stored number overwrites that number.
    double loaded = rs.IsNull(column) ? -1 : rs.AsFloat(column);
    if (loaded != value) rs.SetFloat(column, value);
}

// rs must already be positioned on the record whose key matches r, and the caller posts it; only
// the columns selected in SaveResults may be set here.
void WriteResult(TRecordSet& rs, const TRegistroTablaResult& r, bool has_coeff, bool has_score) {
    PutText(rs, "resStatus", r.resStatus);
    PutInteger(rs, "resTurnpointsReached", r.resTurnpointsReached);
    // The position type is always written as "CIR", whatever r.resPositionType holds, so a record
    // holding another type is changed.
    PutText(rs, "resPositionType", "CIR");
    PutReal(rs, "resPositionLatitudeDecimal", r.resPositionLatitudeDecimal);
    PutReal(rs, "resPositionLatitudeDegree", r.resPositionLatitudeDegree);
    PutReal(rs, "resPositionLatitudeMinute", r.resPositionLatitudeMinute);
    PutReal(rs, "resPositionLatitudeSecond", r.resPositionLatitudeSecond);
    PutReal(rs, "resPositionLongitudeDecimal", r.resPositionLongitudeDecimal);
    PutReal(rs, "resPositionLongitudeDegree", r.resPositionLongitudeDegree);
    PutReal(rs, "resPositionLongitudeMinute", r.resPositionLongitudeMinute);
    PutReal(rs, "resPositionLongitudeSecond", r.resPositionLongitudeSecond);
    PutReal(rs, "resPositionEastings", r.resPositionEastings);
    PutReal(rs, "resPositionNorthings", r.resPositionNorthings);
    PutReal(rs, "resPositionCirceled", r.resPositionCirceled);
    PutReal(rs, "resPositionAbsolute", r.resPositionAbsolute);
    // Loaded as a real truncated toward zero, written as a real.
    if (TruncateToInt(rs.AsFloat("resPositionMapZone")) != r.resPositionMapZone)
        rs.SetFloat("resPositionMapZone", r.resPositionMapZone);
    PutDateTime(rs, "resSSTime", r.resSSTime);
    PutDateTime(rs, "resESTime", r.resESTime);
    PutBoolean(rs, "resEstimated", r.resEstimated);
    PutReal(rs, "resPenaltyValue", r.resPenaltyValue);
    PutInteger(rs, "resPenaltyType", r.resPenaltyType);
    PutInteger(rs, "resPenaltyValueAbsolute", r.resPenaltyValueAbsolute);
    PutReal(rs, "resDirectScore", r.resDirectScore);
    PutDateTime(rs, "resTime", r.resTime);
    PutReal(rs, "resSpeed", r.resSpeed);
    rs.SetFloat("resDistance", r.resDistance);
    PutReal(rs, "resDistanceReal", r.resDistanceReal);
    PutBoolean(rs, "resReachedES", r.resReachedES);
    rs.SetFloat("resArrivalScore", r.resArrivalScore);
    rs.SetFloat("resDepartureScore", r.resDepartureScore);
    rs.SetFloat("resSpeedScore", r.resSpeedScore);
    rs.SetFloat("resDistanceScore", r.resDistanceScore);
    rs.SetFloat("resScore", r.resScore);
    PutInteger(rs, "resCommentCompute", r.resCommentCompute);
    rs.SetInteger("resPlaceES", r.resPlaceES);
    PutInteger(rs, "resPlace", r.resPlace);
    PutInteger(rs, "resDirectPlace", r.resDirectPlace);
    // The leading columns are touched only when tblResult has them, since otherwise SaveResults
    // did not select them.
    if (has_coeff) PutLeading(rs, "resLeadingCoeff", r.resLeadingCoeff);
    if (has_score) PutLeading(rs, "resLeadingScore", r.resLeadingScore);
}

}  // namespace

// Answers true when the database is closed or the probe query fails, so callers keep the column in
// those cases; only a successful probe without the column gives false. "where 0 = 1" returns no
// rows.
bool ResultTableHas(TBasedatos_RACE& db, const char* column) {
    if (!db.IsOpen()) return true;
    // Only the column list is wanted, not the rows.
    TRecordSet rs;
    bool ok = false;
    DString error;
    db.creadata_query(ok, "select * from tblResult where 0 = 1", error, &rs);
    return !ok || rs.HasField(column);
}

// The leading comma is part of the removed text, so dropping ", tblResult.resLeadingScore" leaves
// "... tblResult.resLeadingCoeff FROM tblTask ..." still well formed.
DString StandardResultsQuery(TBasedatos_RACE& db) {
    DString sql(kResultsQuery);
    if (!ResultTableHas(db, "resLeadingCoeff")) sql.Replace(", tblResult.resLeadingCoeff", "");
    if (!ResultTableHas(db, "resLeadingScore")) sql.Replace(", tblResult.resLeadingScore", "");
    return sql;
}

void LoadTasks(TTablaTasksRace& tasks, DString& error, TBasedatos_RACE& db, int task_key) {
    DString sql;
    // tasks is not cleared here, so matching rows are appended after any records already in it.
    sql << "select * from tblTask where taspk=" << task_key << " order by taspk";
    TRecordSet rs;
    OpenQuery(db, sql, error, rs);
    for (rs.First(); !rs.Eof(); rs.Next()) {
        // Add happens only after the row has been read; if ReadTask or Add throws, the row is
        // deleted and the exception passes on, while rows added earlier stay in tasks.
        TRegistroTablaTask* row = new TRegistroTablaTask();
        try {
            ReadTask(rs, *row);
            tasks.Add(row);
        } catch (...) {
            delete row;
            throw;
        }
    }
}

void LoadResults(TTablaResultRace& results, int task_key, DString query, DString& error,
                 TBasedatos_RACE& db) {
    DString sql;
    // An empty query means the standard joined query filtered to task_key; a non-empty one runs as
    // given, so task_key is then unused and the caller decides which rows and columns come back.
    if (query.IsEmpty()) {
        sql << StandardResultsQuery(db) << " where tblResult.tasPk=" << task_key;
    } else {
        sql = query;
    }
    TRecordSet rs;
    OpenForwardQuery(db, sql, error, rs);
    // The check is on the columns the query actually returned, so a caller's query without the
    // leading columns loads them as -1 even when the table has them.
    bool has_coeff = rs.HasField("resLeadingCoeff");
    bool has_score = rs.HasField("resLeadingScore");
    for (rs.First(); !rs.Eof(); rs.Next()) {
        TRegistroTablaResult* row = new TRegistroTablaResult();
        try {
            ReadResult(rs, has_coeff, has_score, *row);
            results.Add(row);
        } catch (...) {
            delete row;
            throw;
        }
    }
    rs.Close();
}

void SaveResults(TTablaResultRace& results, DString& error, TBasedatos_RACE& db) {
    bool has_coeff;
    bool has_score;
    {
        // Only the column list is wanted, not the rows.
        TRecordSet rs;
        // Unlike ResultTableHas, a failure here throws rather than assuming the columns exist.
        OpenQuery(db, "select * from tblResult where 0 = 1", error, rs);
        has_coeff = rs.HasField("resLeadingCoeff");
        has_score = rs.HasField("resLeadingScore");
        rs.Close();
    }
    // Each row is written to the record of its key triple. The records of a
    // task are read once and matched by key, which writes exactly what one
    // query per row would; when two rows share a triple the later one wins,
    // as it would by writing last.
    std::map<std::tuple<int, int, int>, const TRegistroTablaResult*> row_of_key;
    std::set<int> task_keys;
    int count = results.Count();
    for (int i = 0; i < count; ++i) {
        const TRegistroTablaResult& r = results[i];
        // The map holds pointers into results, so results must not be changed or resized until the
        // writes below finish.
        row_of_key[{r.resPk, r.pilPk, r.tasPk}] = &r;
        // A set yields each task key once, in ascending order, so each task's records are queried
        // a single time.
        task_keys.insert(r.tasPk);
    }
    // Commit is reached only when every task was read and written without an exception.
    TTransaction transaction(db);
    for (int task_key : task_keys) {
        DString sql;
        sql << "select " << kWrittenColumns;
        if (has_coeff) sql << ", resLeadingCoeff";
        if (has_score) sql << ", resLeadingScore";
        // The select carries the key columns and exactly the columns WriteResult sets, so every
        // Set call finds its field.
        sql << " from tblResult where tasPk=" << task_key;
        TRecordSet rs;
        OpenQuery(db, sql, error, rs);
        for (rs.First(); !rs.Eof(); rs.Next()) {
            // A row whose record has gone (deleted by the race-management
            // program meanwhile) finds no record here and is not written.
            auto found = row_of_key.find({rs.AsInteger("resPk"), rs.AsInteger("pilPk"), task_key});
            if (found == row_of_key.end()) continue;
            WriteResult(rs, *found->second, has_coeff, has_score);
            // Post runs only for records matched to a row; records with no row are left without
            // any change.
            rs.Post();
        }
        rs.Close();
    }
    transaction.Commit();
}
