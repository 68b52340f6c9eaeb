/* The floor the tool is measured against: the database work a scoring run
 * or a standings report cannot avoid, done straight on the SQLite library
 * with prepared statements in one transaction.
 *
 *   bench_floor --version
 *   bench_floor score FILE TASK RESULTS
 *   bench_floor standings FILE RESULTS TOTALS STANDINGS
 *   bench_floor course FILE COURSE
 *
 * RESULTS is the results query as the engine runs it, with one parameter
 * for the task key; TOTALS the per-task scores of every pilot ordered by
 * pilot; STANDINGS the standings rows. A score run reads the task and its
 * result rows and writes each row's score columns; a standings run does that
 * for every task, then sums each pilot's total, writes it and reads the
 * standings. A course run adds a task with the turnpoints COURSE lists (one
 * a line: name, latitude, longitude, altitude, radius, role, leg and total
 * in km, separated by spaces), finding each turnpoint by name or adding it,
 * writes the task's distances and times, and adds a result row for every
 * pilot. Exit 0 on success, 1 with the library's message otherwise. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Column of resDistance in the results query. */
#define kFloorDistanceColumn 42

static int Fail(sqlite3* db) {
    fprintf(stderr, "bench_floor: %s\n", sqlite3_errmsg(db));
    return 1;
}

/* Every column of every row is read, as a load does. */
static void TouchRow(sqlite3_stmt* st, volatile double* sink) {
    int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                *sink += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                *sink += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
        }
    }
}

static int ReadAll(sqlite3* db, const char* sql, volatile double* sink) {
    sqlite3_stmt* st = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &st, NULL) != SQLITE_OK) return 1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) TouchRow(st, sink);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? 0 : 1;
}

typedef struct {
    sqlite3_stmt* task;
    sqlite3_stmt* results;
    sqlite3_stmt* write;
} TFloorTaskStatements;

static void FinalizeTask(TFloorTaskStatements* s) {
    sqlite3_finalize(s->task);
    sqlite3_finalize(s->results);
    sqlite3_finalize(s->write);
}

/* The caller finalizes the statements, prepared or not. */
static int PrepareTask(sqlite3* db, const char* results, TFloorTaskStatements* s) {
    return sqlite3_prepare_v2(db, "SELECT * FROM tblTask WHERE tasPk=?", -1, &s->task, NULL) ||
           sqlite3_prepare_v2(db, results, -1, &s->results, NULL) ||
           sqlite3_prepare_v2(db,
                              "UPDATE tblResult SET resDistance=?, resArrivalScore=?, "
                              "resDepartureScore=?, resSpeedScore=?, resDistanceScore=?, "
                              "resScore=?, resPlaceES=?, resLeadingScore=? WHERE resPk=? AND "
                              "pilPk=? AND tasPk=?",
                              -1, &s->write, NULL);
}

typedef struct {
    int resPk, pilPk, tasPk;
    double distance;
} TFloorRow;

/* Reads the task and its result rows, then writes every row's score
 * columns: a share of the best distance, so the values depend on the rows. */
static int ScoreTask(TFloorTaskStatements* s, int task, volatile double* sink) {
    sqlite3_bind_int(s->task, 1, task);
    while (sqlite3_step(s->task) == SQLITE_ROW) TouchRow(s->task, sink);
    if (sqlite3_reset(s->task) != SQLITE_OK) return 1;

    size_t count = 0, capacity = 256;
    TFloorRow* rows = malloc(capacity * sizeof *rows);
    if (rows == NULL) return 1;
    double best = 0;
    sqlite3_bind_int(s->results, 1, task);
    while (sqlite3_step(s->results) == SQLITE_ROW) {
        TouchRow(s->results, sink);
        if (count == capacity) {
            capacity *= 2;
            TFloorRow* grown = realloc(rows, capacity * sizeof *rows);
            if (grown == NULL) {
                free(rows);
                return 1;
            }
            rows = grown;
        }
        TFloorRow* r = &rows[count++];
        r->resPk = sqlite3_column_int(s->results, 0);
        r->pilPk = sqlite3_column_int(s->results, 1);
        r->tasPk = sqlite3_column_int(s->results, 2);
        r->distance = sqlite3_column_double(s->results, kFloorDistanceColumn);
        if (r->distance > best) best = r->distance;
    }
    int failed = sqlite3_reset(s->results) != SQLITE_OK;
    for (size_t i = 0; i < count && !failed; ++i) {
        const TFloorRow* r = &rows[i];
        double share = best > 0 ? r->distance / best : 0;
        for (int c = 1; c <= 6; ++c) sqlite3_bind_double(s->write, c, share * 1000 / c);
        sqlite3_bind_int(s->write, 7, 0);
        sqlite3_bind_double(s->write, 8, -1);
        sqlite3_bind_int(s->write, 9, r->resPk);
        sqlite3_bind_int(s->write, 10, r->pilPk);
        sqlite3_bind_int(s->write, 11, r->tasPk);
        failed = sqlite3_step(s->write) != SQLITE_DONE;
        sqlite3_reset(s->write);
    }
    free(rows);
    return failed;
}

static int FloorScore(sqlite3* db, int task, const char* results) {
    volatile double sink = 0;
    TFloorTaskStatements s = {NULL, NULL, NULL};
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", NULL, NULL, NULL) != SQLITE_OK) return 1;
    int failed = PrepareTask(db, results, &s) ||
                 ReadAll(db, "SELECT * FROM tblCompetition ORDER BY comPk", &sink) ||
                 ScoreTask(&s, task, &sink);
    FinalizeTask(&s);
    /* A failed run leaves its transaction to the close, which takes it
     * back; the library's message stays for the caller. */
    if (failed) return 1;
    return sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK;
}

/* Sums the per-task scores of each pilot (rows ordered by pilot: pilPk in
 * column 0, the score in the column named resScore) and writes the totals. */
static int WriteTotals(sqlite3* db, const char* totals) {
    sqlite3_stmt* read = NULL;
    sqlite3_stmt* write = NULL;
    if (sqlite3_prepare_v2(db, totals, -1, &read, NULL) ||
        sqlite3_prepare_v2(db, "UPDATE tblPilot SET pilCompetitionScore=? WHERE pilPk=?", -1,
                           &write, NULL)) {
        sqlite3_finalize(read);
        return 1;
    }
    int score_column = -1;
    for (int c = 0; c < sqlite3_column_count(read); ++c) {
        if (strcmp(sqlite3_column_name(read, c), "resScore") == 0) score_column = c;
    }
    int failed = score_column < 0;
    int pilot = 0, sum = 0, have = 0, rc;
    while (!failed && (rc = sqlite3_step(read)) == SQLITE_ROW) {
        int key = sqlite3_column_int(read, 0);
        if (have && key != pilot) {
            sqlite3_bind_int(write, 1, sum);
            sqlite3_bind_int(write, 2, pilot);
            failed = sqlite3_step(write) != SQLITE_DONE;
            sqlite3_reset(write);
            sum = 0;
        }
        pilot = key;
        have = 1;
        sum += (int)(sqlite3_column_double(read, score_column) + 0.5);
    }
    if (!failed && have) {
        sqlite3_bind_int(write, 1, sum);
        sqlite3_bind_int(write, 2, pilot);
        failed = sqlite3_step(write) != SQLITE_DONE;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    return failed;
}

static int FloorStandings(sqlite3* db, const char* results, const char* totals, const char* standings) {
    volatile double sink = 0;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", NULL, NULL, NULL) != SQLITE_OK) return 1;
    TFloorTaskStatements s = {NULL, NULL, NULL};
    sqlite3_stmt* tasks = NULL;
    int failed = PrepareTask(db, results, &s) ||
                 ReadAll(db, "SELECT * FROM tblCompetition", &sink) ||
                 sqlite3_prepare_v2(db, "SELECT tasPk FROM tblTask", -1, &tasks, NULL);
    while (!failed && sqlite3_step(tasks) == SQLITE_ROW) {
        failed = ScoreTask(&s, sqlite3_column_int(tasks, 0), &sink);
    }
    sqlite3_finalize(tasks);
    FinalizeTask(&s);
    failed = failed || WriteTotals(db, totals) ||
             ReadAll(db, "SELECT * FROM tblNation", &sink) || ReadAll(db, standings, &sink);
    /* A failed run leaves its transaction to the close, which takes it
     * back; the library's message stays for the caller. */
    if (failed) return 1;
    return sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK;
}

/* One turnpoint of a course list. */
typedef struct {
    char name[64], role[16];
    double lat, lon, alt, radius, leg, total;
} TFloorTurnpoint;

/* The key of the turnpoint named tp->name at its place, added when missing;
 * -1 on failure. */
static long long FloorTurnpointKey(sqlite3* db, sqlite3_stmt* find, sqlite3_stmt* add,
                                   const TFloorTurnpoint* tp) {
    long long key = -1;
    sqlite3_bind_text(find, 1, tp->name, -1, SQLITE_STATIC);
    while (key < 0 && sqlite3_step(find) == SQLITE_ROW) {
        if (sqlite3_column_double(find, 1) == tp->lat && sqlite3_column_double(find, 2) == tp->lon)
            key = sqlite3_column_int64(find, 0);
    }
    sqlite3_reset(find);
    if (key >= 0) return key;
    sqlite3_bind_text(add, 1, tp->name, -1, SQLITE_STATIC);
    sqlite3_bind_text(add, 2, tp->name, -1, SQLITE_STATIC);
    sqlite3_bind_double(add, 3, tp->lat);
    sqlite3_bind_double(add, 4, tp->lon);
    sqlite3_bind_double(add, 5, tp->alt);
    int rc = sqlite3_step(add);
    sqlite3_reset(add);
    return rc == SQLITE_DONE ? sqlite3_last_insert_rowid(db) : -1;
}

/* Runs sql with the given doubles bound in order; 0 on success. */
static int ExecDoubles(sqlite3* db, const char* sql, const double* values, int count) {
    sqlite3_stmt* st = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &st, NULL) != SQLITE_OK) return 1;
    for (int i = 0; i < count; ++i) sqlite3_bind_double(st, i + 1, values[i]);
    int failed = sqlite3_step(st) != SQLITE_DONE;
    sqlite3_finalize(st);
    return failed;
}

static int FloorCourseRows(sqlite3* db, const TFloorTurnpoint* tps, int count) {
    volatile double sink = 0;
    if (ReadAll(db, "SELECT comUTCOffset, comDateFrom FROM tblCompetition", &sink) ||
        ReadAll(db, "SELECT max(tasDate) + 1 FROM tblTask", &sink))
        return 1;
    double day = 46000;
    if (ExecDoubles(db,
                    "INSERT INTO tblTask (tasName, tasDate, tasResultsType, tasPositionType) "
                    "VALUES ('Task', ?, 'GOAL', 'CIR')",
                    &day, 1))
        return 1;
    double task = (double)sqlite3_last_insert_rowid(db);
    sqlite3_stmt *find = NULL, *add = NULL, *ttp = NULL;
    int failed =
        sqlite3_prepare_v2(db,
                           "SELECT trnPk, trnLatitude, trnLongitude FROM tblTurnpoint WHERE "
                           "trnID = ? ORDER BY trnPk",
                           -1, &find, NULL) ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO tblTurnpoint (trnID, trnName, trnLatitude, trnLongitude, "
                           "trnAltitude) VALUES (?, ?, ?, ?, ?)",
                           -1, &add, NULL) ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpNrText, "
                           "ttpTimeGateType, ttpRadius, ttpRole, ttpDistanceDiff, "
                           "ttpDistanceTotal) VALUES (?, ?, ?, ?, '', ?, ?, ?, ?)",
                           -1, &ttp, NULL);
    for (int i = 0; i < count && !failed; ++i) {
        long long key = FloorTurnpointKey(db, find, add, &tps[i]);
        failed = key < 0;
        if (failed) break;
        sqlite3_bind_double(ttp, 1, task);
        sqlite3_bind_int64(ttp, 2, key);
        sqlite3_bind_int(ttp, 3, i + 1);
        sqlite3_bind_text(ttp, 4, tps[i].role, -1, SQLITE_STATIC);
        sqlite3_bind_double(ttp, 5, tps[i].radius);
        sqlite3_bind_text(ttp, 6, tps[i].role, -1, SQLITE_STATIC);
        sqlite3_bind_double(ttp, 7, tps[i].leg);
        sqlite3_bind_double(ttp, 8, tps[i].total);
        failed = sqlite3_step(ttp) != SQLITE_DONE;
        sqlite3_reset(ttp);
    }
    sqlite3_finalize(find);
    sqlite3_finalize(add);
    sqlite3_finalize(ttp);
    double total = count > 0 ? tps[count - 1].total : 0;
    double times[] = {total, total, day + 0.5, day + 0.7, day + 0.75, task};
    double results[] = {task, task, task, task};
    return failed ||
           ExecDoubles(db,
                       "UPDATE tblTask SET tasDistance = ?, tasSSDistance = ?, tasSSOpen = ?, "
                       "tasESClose = ?, tasDeadline = ?, tasStartDirection = 'EXIT', "
                       "tasGoalType = 'CYLINDER', tasTaskType = 'RACE', tasStartType = 'RACE', "
                       "tasNeedsComputing = 1 WHERE tasPk = ?",
                       times, 6) ||
           ExecDoubles(db,
                       "INSERT INTO tblResult (pilPk, tasPk, resStatus) SELECT pilPk, ?, 'NYP' "
                       "FROM tblPilot WHERE pilPk NOT IN (SELECT pilPk FROM tblResult WHERE "
                       "tasPk = ? AND pilPk IS NOT NULL) ORDER BY pilPk",
                       results, 2) ||
           ExecDoubles(db,
                       "UPDATE tblTask SET tasPilotsTotal = (SELECT count(*) FROM tblResult "
                       "WHERE tasPk = ?) WHERE tasPk = ?",
                       results + 2, 2);
}

static int FloorCourse(sqlite3* db, const char* list) {
    TFloorTurnpoint tps[64];
    int count = 0;
    FILE* in = fopen(list, "r");
    if (in == NULL) {
        fprintf(stderr, "bench_floor: cannot read %s\n", list);
        return 1;
    }
    while (count < 64 &&
           fscanf(in, "%63s %lf %lf %lf %lf %15s %lf %lf", tps[count].name, &tps[count].lat,
                  &tps[count].lon, &tps[count].alt, &tps[count].radius, tps[count].role,
                  &tps[count].leg, &tps[count].total) == 8)
        ++count;
    fclose(in);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", NULL, NULL, NULL) != SQLITE_OK) return 1;
    if (FloorCourseRows(db, tps, count)) return 1;
    return sqlite3_exec(db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printf("%s\n", sqlite3_libversion());
        return 0;
    }
    int score = argc == 5 && strcmp(argv[1], "score") == 0;
    int standings = argc == 6 && strcmp(argv[1], "standings") == 0;
    int course = argc == 4 && strcmp(argv[1], "course") == 0;
    if (!score && !standings && !course) {
        fprintf(stderr,
                "Usage: bench_floor score FILE TASK RESULTS\n"
                "       bench_floor standings FILE RESULTS TOTALS STANDINGS\n"
                "       bench_floor course FILE COURSE\n");
        return 2;
    }
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) return Fail(db);
    sqlite3_busy_timeout(db, 5000);
    int failed = score    ? FloorScore(db, atoi(argv[3]), argv[4])
                 : course ? FloorCourse(db, argv[3])
                          : FloorStandings(db, argv[3], argv[4], argv[5]);
    if (failed) {
        Fail(db);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    return 0;
}
