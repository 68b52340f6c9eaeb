/* The floor `ventalo fsdb import` is measured against: parsing the .fsdb
 * file with expat and inserting the rows the import inserts, straight on
 * the SQLite library with prepared statements in one transaction, into a
 * copy of the template made by the caller.
 *
 *   bench_fsdb_floor FILE.mdb COMP.fsdb
 *
 * One row a pilot (and his nation, origin and glider), a task, a turnpoint
 * and its task turnpoint, a formula parameter, and a result row for every
 * pilot in every task with the flight's values. No check of any value.
 * Exit 0 on success, 1 with a message otherwise. */
#include <expat.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* State shared by the expat callbacks: the database, one prepared statement per insert, and where
   the parser is in the document. */
typedef struct {
    sqlite3* db;
    sqlite3_stmt *nation, *origin, *glider, *pilot, *task, *turnpoint, *task_turnpoint, *result,
        *parameter;
    int depth;
    /* Set between the start and the end of an FsTask, so formula and participant elements know
       whether they belong to a task. */
    int in_task;
    /* Row id of the task row inserted last, used by turnpoint links, task formula rows and
       results. */
    long long task_key;
    /* Serves two uses: the order of the next turnpoint in the current task, and the id of the task
       participant whose flight comes next. */
    int number;
    /* Stays 1 once any insert fails; main checks it after the parse. */
    int failed;
} TFloor;

/* expat passes attributes as a NULL-terminated array of name and value pairs. A missing one gives
   "", which atof and atoi read as 0 and which binds as empty text. */
static const char* Attribute(const char** attributes, const char* name) {
    for (int i = 0; attributes[i]; i += 2) {
        if (strcmp(attributes[i], name) == 0) return attributes[i + 1];
    }
    return "";
}

/* Any step result but SQLITE_DONE marks the run failed. The reset lets the statement run again;
   its bindings stay until they are rebound. */
static void Run(TFloor* f, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) f->failed = 1;
    sqlite3_reset(st);
}

/* SQLITE_TRANSIENT makes SQLite copy the text, since the attribute strings belong to expat only
   during the callback. */
static void Text(sqlite3_stmt* st, int i, const char* text) {
    sqlite3_bind_text(st, i, text, -1, SQLITE_TRANSIENT);
}

static void XMLCALL Start(void* data, const char* name, const char** attributes) {
    TFloor* f = (TFloor*)data;
    f->depth++;
    /* Each attribute of a formula element becomes one parameter row, id included. It is tied to
       the current task inside a task and has a NULL task outside one. */
    if (strcmp(name, "FsScoreFormula") == 0) {
        for (int i = 0; attributes[i]; i += 2) {
            if (f->in_task)
                sqlite3_bind_int64(f->parameter, 1, f->task_key);
            else
                sqlite3_bind_null(f->parameter, 1);
            Text(f->parameter, 2, attributes[i]);
            Text(f->parameter, 3, attributes[i + 1]);
            Run(f, f->parameter);
        }
    } else if (strcmp(name, "FsTask") == 0) {
        f->in_task = 1;
        Text(f->task, 1, Attribute(attributes, "name"));
        Run(f, f->task);
        /* The task's row id is read right after its insert, before any other insert changes it. */
        f->task_key = sqlite3_last_insert_rowid(f->db);
        /* Turnpoint numbering starts again in each task. */
        f->number = 0;
    } else if (strcmp(name, "FsTurnpoint") == 0) {
        Text(f->turnpoint, 1, Attribute(attributes, "id"));
        sqlite3_bind_double(f->turnpoint, 2, atof(Attribute(attributes, "lat")));
        sqlite3_bind_double(f->turnpoint, 3, atof(Attribute(attributes, "lon")));
        sqlite3_bind_double(f->turnpoint, 4, atof(Attribute(attributes, "altitude")));
        Run(f, f->turnpoint);
        /* The link reads last_insert_rowid before its own insert, so it gets the turnpoint just
           added; ++number numbers the links 1, 2, 3 in document order. */
        sqlite3_bind_int64(f->task_turnpoint, 1, f->task_key);
        sqlite3_bind_int64(f->task_turnpoint, 2, sqlite3_last_insert_rowid(f->db));
        sqlite3_bind_int(f->task_turnpoint, 3, ++f->number);
        sqlite3_bind_double(f->task_turnpoint, 4, atof(Attribute(attributes, "radius")));
        Run(f, f->task_turnpoint);
    } else if (strcmp(name, "FsParticipant") == 0 && !f->in_task) {
        Text(f->nation, 1, Attribute(attributes, "nat_code_3166_a3"));
        Run(f, f->nation);
        sqlite3_bind_int64(f->origin, 1, sqlite3_last_insert_rowid(f->db));
        Run(f, f->origin);
        /* The origin key is saved because the glider insert that follows changes
           last_insert_rowid. */
        long long origin = sqlite3_last_insert_rowid(f->db);
        Text(f->glider, 1, Attribute(attributes, "glider"));
        Run(f, f->glider);
        sqlite3_bind_int(f->pilot, 1, atoi(Attribute(attributes, "id")));
        Text(f->pilot, 2, Attribute(attributes, "name"));
        /* pilSex is 0 when female is "1" and 1 otherwise, including when the attribute is missing. */
        sqlite3_bind_int(f->pilot, 3, strcmp(Attribute(attributes, "female"), "1") == 0 ? 0 : 1);
        Text(f->pilot, 4, Attribute(attributes, "CIVLID"));
        sqlite3_bind_int64(f->pilot, 5, origin);
        /* Still the glider's row id, since no insert has run since the glider's. */
        sqlite3_bind_int64(f->pilot, 6, sqlite3_last_insert_rowid(f->db));
        Run(f, f->pilot);
    } else if (strcmp(name, "FsParticipant") == 0) {
        /* Inside a task a participant only records its id for the flight element that follows. */
        f->number = atoi(Attribute(attributes, "id"));
    } else if (strcmp(name, "FsFlightData") == 0) {
        /* The result's pilot is found by the subquery on pilNumber, not by a key kept here. */
        sqlite3_bind_int64(f->result, 1, f->task_key);
        sqlite3_bind_int(f->result, 2, f->number);
        sqlite3_bind_double(f->result, 3, atof(Attribute(attributes, "distance")));
        /* Start and end times are stored as the text found in the file. */
        Text(f->result, 4, Attribute(attributes, "started_ss"));
        Text(f->result, 5, Attribute(attributes, "finished_ss"));
        sqlite3_bind_double(f->result, 6, atof(Attribute(attributes, "lc")));
        Run(f, f->result);
    }
}

static void XMLCALL End(void* data, const char* name) {
    TFloor* f = (TFloor*)data;
    f->depth--;
    /* Leaving a task makes later formula and participant elements count as competition-level
       again. */
    if (strcmp(name, "FsTask") == 0) f->in_task = 0;
}

/* Returns 1 on failure, so the prepares below can be chained with || and stop at the first error. */
static int Prepare(TFloor* f, sqlite3_stmt** st, const char* sql) {
    return sqlite3_prepare_v2(f->db, sql, -1, st, NULL) != SQLITE_OK;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bench_fsdb_floor FILE.mdb COMP.fsdb\n");
        return 1;
    }
    FILE* in = fopen(argv[2], "rb");
    if (!in) return 1;
    fseek(in, 0, SEEK_END);
    long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    /* No terminating byte is needed because XML_Parse is given the length. */
    char* text = malloc((size_t)size);
    if (!text || fread(text, 1, (size_t)size, in) != (size_t)size) return 1;
    fclose(in);

    TFloor f;
    memset(&f, 0, sizeof f);
    if (sqlite3_open(argv[1], &f.db) != SQLITE_OK) return 1;
    /* All inserts run in one transaction that is committed only at the end; an early return leaves
       it uncommitted. */
    sqlite3_exec(f.db, "BEGIN IMMEDIATE", NULL, NULL, NULL);
    /* ?1 is used twice, so natName gets the same text as the code. */
    if (Prepare(&f, &f.nation, "INSERT INTO tblNation (natCode3, natName) VALUES (?1, ?1)") ||
        Prepare(&f, &f.origin, "INSERT INTO tblOrigin (natPk, oriRegion) VALUES (?, '')") ||
        Prepare(&f, &f.glider, "INSERT INTO tblGlider (gliName, gliFAIClass) VALUES (?, 3)") ||
        Prepare(&f, &f.pilot,
                "INSERT INTO tblPilot (pilNumber, pilLastName, pilSex, pilIDGlobal, oriPk, gliPk) "
                "VALUES (?, ?, ?, ?, ?, ?)") ||
        Prepare(&f, &f.task,
                "INSERT INTO tblTask (tasName, tasResultsType, tasPositionType) VALUES (?, 'GOAL', "
                "'CIR')") ||
        Prepare(&f, &f.turnpoint,
                "INSERT INTO tblTurnpoint (trnID, trnLatitude, trnLongitude, trnAltitude) VALUES "
                "(?, ?, ?, ?)") ||
        Prepare(
            &f, &f.task_turnpoint,
            "INSERT INTO tblTaskTurnpoint (tasPk, trnPk, ttpNr, ttpRadius) VALUES (?, ?, ?, ?)") ||
        Prepare(&f, &f.result,
                "INSERT INTO tblResult (tasPk, pilPk, resStatus, resDistance, resSSTime, "
                "resESTime, resLeadingCoeff) VALUES (?, (SELECT pilPk FROM tblPilot WHERE "
                "pilNumber = ?), 'LO', ?, ?, ?, ?)") ||
        Prepare(&f, &f.parameter,
                "INSERT INTO tblFormulaParameter (tasPk, fpaName, fpaValue) VALUES (?, ?, ?)")) {
        fprintf(stderr, "%s\n", sqlite3_errmsg(f.db));
        return 1;
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &f);
    XML_SetElementHandler(parser, Start, End);
    /* The whole buffer is parsed in one call marked final. An insert failure seen in any callback
       fails the run just as a parse error does. */
    if (XML_Parse(parser, text, (int)size, 1) != XML_STATUS_OK || f.failed) {
        fprintf(stderr, "parse or insert failed: %s\n", sqlite3_errmsg(f.db));
        return 1;
    }
    XML_ParserFree(parser);
    sqlite3_stmt* all[] = {f.nation,    f.origin,         f.glider, f.pilot,    f.task,
                           f.turnpoint, f.task_turnpoint, f.result, f.parameter};
    /* The statements are finalized before the commit. */
    for (size_t i = 0; i < sizeof all / sizeof all[0]; ++i) sqlite3_finalize(all[i]);
    if (sqlite3_exec(f.db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK) return 1;
    sqlite3_close(f.db);
    free(text);
    return 0;
}
