/* The floor `ventalo pilots import` is measured against: the database work
 * importing a registration list cannot avoid, done straight on the SQLite
 * library with prepared statements in one transaction.
 *
 *   bench_pilots_floor FILE LIST
 *
 * LIST is the list bench_tool writes: a header line, then one pilot a line,
 * the fields Number, First name, Last name, Sex, Nation, CIVL ID, Glider,
 * Manufacturer, FAI class, Sponsor, Club, Team separated by commas and never
 * quoted; Club and Team are the competition's attributes 1 and 2. The floor
 * reads the nations, origins, manufacturers, gliders, attribute values and
 * pilots the file holds, adds the ones the list needs, adds or updates every
 * pilot, then adds a result row for every pilot and task without one.
 * Exit 0 on success, 1 with the library's message otherwise. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* Number of comma-separated fields read from each list line. */
#define kFields 12
/* Size of each key table; AddKey adds nothing once a table holds this many keys. */
#define kMaxKeys 4096

/* Keys by name: a name (and up to two numbers) maps to a key. Lists are
 * short, so a plain search will do. */
typedef struct {
    /* Copies made by strdup, owned by the table and released by FreeKeys. */
    char* name[kMaxKeys];
    /* Numbers that must match as well as the name, such as a glider's maker and class. */
    long long a[kMaxKeys], b[kMaxKeys];
    /* Row id of the table row the entry stands for. */
    long long key[kMaxKeys];
    int count;
} TFloorKeys;

/* Searches from the first entry, comparing names without regard to case and numbers exactly; the
   first match wins, and -1 means absent. */
static long long FindKey(const TFloorKeys* keys, const char* name, long long a, long long b) {
    for (int i = 0; i < keys->count; ++i) {
        if (keys->a[i] == a && keys->b[i] == b && strcasecmp(keys->name[i], name) == 0) {
            return keys->key[i];
        }
    }
    return -1;
}

/* Keeps its own copy of name, so the caller's buffer may change afterwards. */
static void AddKey(TFloorKeys* keys, const char* name, long long a, long long b, long long key) {
    if (keys->count == kMaxKeys) return;
    keys->name[keys->count] = strdup(name);
    keys->a[keys->count] = a;
    keys->b[keys->count] = b;
    keys->key[keys->count] = key;
    keys->count++;
}

/* Frees the copied names and empties the table. */
static void FreeKeys(TFloorKeys* keys) {
    for (int i = 0; i < keys->count; ++i) free(keys->name[i]);
    keys->count = 0;
}

/* Reads (key, name, a, b) rows of sql into keys. */
static int LoadKeys(sqlite3* db, const char* sql, TFloorKeys* keys) {
    /* Column 0 is the key, column 1 the name, columns 2 and 3 the numbers; a NULL name is stored
       as "". Returns nonzero when the prepare fails or the rows end on an error. */
    sqlite3_stmt* st = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &st, NULL) != SQLITE_OK) return 1;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* name = (const char*)sqlite3_column_text(st, 1);
        AddKey(keys, name ? name : "", sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
               sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    return rc != SQLITE_DONE;
}

typedef struct {
    sqlite3* db;
    sqlite3_stmt *nation, *origin, *maker, *glider, *value, *insert, *update;
    /* Pilots are kept with an empty name and their number in a, so FindKey finds them by number
       alone. */
    TFloorKeys nations, origins, makers, gliders, values, pilots;
} TFloor;

/* The key of name in keys, inserted with st (its parameters bound by the
 * caller) when missing; -1 on failure. */
static long long KeyOf(TFloor* f, TFloorKeys* keys, sqlite3_stmt* st, const char* name, long long a,
                       long long b) {
    /* On a hit the statement is reset and its bindings cleared, so values the caller bound are not
       left for the next use. */
    long long key = FindKey(keys, name, a, b);
    if (key >= 0) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return key;
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    /* A failed insert leaves the table as it was, and the caller receives -1. */
    if (rc != SQLITE_DONE) return -1;
    key = sqlite3_last_insert_rowid(f->db);
    AddKey(keys, name, a, b, key);
    return key;
}

/* Keys of 0 or below bind as NULL instead of a row id. */
static void BindKeyOrNull(sqlite3_stmt* st, int at, long long key) {
    if (key > 0) {
        sqlite3_bind_int64(st, at, key);
    } else {
        sqlite3_bind_null(st, at);
    }
}

static int ImportRow(TFloor* f, char** v) {
    /* The nation code goes into both natCode3 and natName, and nations are found by code alone. */
    sqlite3_bind_text(f->nation, 1, v[4], -1, SQLITE_STATIC);
    sqlite3_bind_text(f->nation, 2, v[4], -1, SQLITE_STATIC);
    long long nation = KeyOf(f, &f->nations, f->nation, v[4], 0, 0);
    sqlite3_bind_int64(f->origin, 1, nation);
    /* The origin is found by an empty region and its nation's key, so each nation shares a single
       origin. */
    long long origin = KeyOf(f, &f->origins, f->origin, "", nation, 0);
    sqlite3_bind_text(f->maker, 1, v[7], -1, SQLITE_STATIC);
    long long maker = KeyOf(f, &f->makers, f->maker, v[7], 0, 0);
    int fai_class = atoi(v[8]);
    sqlite3_bind_int64(f->glider, 1, maker);
    sqlite3_bind_text(f->glider, 2, v[6], -1, SQLITE_STATIC);
    sqlite3_bind_int(f->glider, 3, fai_class);
    /* A glider matches only with the same name, maker and class; the same name under another maker
       adds a new row. */
    long long glider = KeyOf(f, &f->gliders, f->glider, v[6], maker, fai_class);
    long long values[2];
    /* Club (field 10) and Team (field 11) become values of attributes 1 and 2, found by their text
       together with the attribute number. */
    for (int a = 0; a < 2; ++a) {
        sqlite3_bind_int(f->value, 1, a + 1);
        sqlite3_bind_text(f->value, 2, v[10 + a], -1, SQLITE_STATIC);
        values[a] = KeyOf(f, &f->values, f->value, v[10 + a], a + 1, 0);
    }
    /* Any failed lookup stops the import; rows already inserted stay in the transaction, which
       main then does not commit. */
    if (nation < 0 || origin < 0 || maker < 0 || glider < 0 || values[0] < 0 || values[1] < 0) {
        return 1;
    }
    long long number = atoll(v[0]);
    long long pilot = FindKey(&f->pilots, "", number, 0);
    /* A number already in the file updates that pilot, found by pilPk; a new number inserts one.
       Both statements take their first nine values in the same order. */
    sqlite3_stmt* st = pilot >= 0 ? f->update : f->insert;
    sqlite3_bind_text(st, 1, v[1], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, v[2], -1, SQLITE_STATIC);
    /* Sex is 0 only when the field starts with 'F'; anything else, empty included, gives 1. */
    sqlite3_bind_int(st, 3, v[3][0] == 'F' ? 0 : 1);
    BindKeyOrNull(st, 4, origin);
    BindKeyOrNull(st, 5, glider);
    sqlite3_bind_text(st, 6, v[9], -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 7, v[5], -1, SQLITE_STATIC);
    BindKeyOrNull(st, 8, values[0]);
    BindKeyOrNull(st, 9, values[1]);
    /* Parameter 10 is pilPk for the update and pilNumber for the insert. */
    sqlite3_bind_int64(st, 10, pilot >= 0 ? pilot : number);
    int failed = sqlite3_step(st) != SQLITE_DONE;
    /* Bindings are not cleared here because every parameter is bound again for the next line. */
    sqlite3_reset(st);
    /* A new pilot is remembered, so a later line with the same number updates it instead of adding
       a second pilot. */
    if (!failed && pilot < 0) AddKey(&f->pilots, "", number, 0, sqlite3_last_insert_rowid(f->db));
    return failed;
}

/* Prepares the statements and then loads the keys the file already holds; || stops at the first
   failure, and sqlite3_prepare_v2 returns nonzero on error. */
static int Prepare(TFloor* f) {
    sqlite3* db = f->db;
    return sqlite3_prepare_v2(db, "INSERT INTO tblNation (natCode3, natName) VALUES (?, ?)", -1,
                              &f->nation, NULL) ||
           sqlite3_prepare_v2(db,
                              "INSERT INTO tblOrigin (natPk, oriRegion, oriRegionShort) VALUES "
                              "(?, '', '')",
                              -1, &f->origin, NULL) ||
           sqlite3_prepare_v2(db, "INSERT INTO tblManufacturer (manName) VALUES (?)", -1, &f->maker,
                              NULL) ||
           sqlite3_prepare_v2(db,
                              "INSERT INTO tblGlider (manPk, gliName, gliFAIClass) VALUES (?, ?, "
                              "?)",
                              -1, &f->glider, NULL) ||
           sqlite3_prepare_v2(db, "INSERT INTO tblAttributeValue (attPk, avaValue) VALUES (?, ?)",
                              -1, &f->value, NULL) ||
           sqlite3_prepare_v2(db,
                              "INSERT INTO tblPilot (pilFirstName, pilLastName, pilSex, oriPk, "
                              "gliPk, pilSponsor, pilIDGlobal, avaPk1, avaPk2, pilNumber) VALUES "
                              "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              -1, &f->insert, NULL) ||
           sqlite3_prepare_v2(db,
                              "UPDATE tblPilot SET pilFirstName = ?, pilLastName = ?, pilSex = ?, "
                              "oriPk = ?, gliPk = ?, pilSponsor = ?, pilIDGlobal = ?, avaPk1 = ?, "
                              "avaPk2 = ? WHERE pilPk = ?",
                              -1, &f->update, NULL) ||
           LoadKeys(db, "SELECT natPk, natCode3, 0, 0 FROM tblNation ORDER BY natPk",
                    &f->nations) ||
           LoadKeys(db, "SELECT oriPk, oriRegion, natPk, 0 FROM tblOrigin ORDER BY oriPk",
                    &f->origins) ||
           LoadKeys(db, "SELECT manPk, manName, 0, 0 FROM tblManufacturer ORDER BY manPk",
                    &f->makers) ||
           LoadKeys(db, "SELECT gliPk, gliName, manPk, gliFAIClass FROM tblGlider ORDER BY gliPk",
                    &f->gliders) ||
           LoadKeys(db, "SELECT avaPk, avaValue, attPk, 0 FROM tblAttributeValue ORDER BY avaPk",
                    &f->values) ||
           LoadKeys(db, "SELECT pilPk, '', pilNumber, 0 FROM tblPilot ORDER BY pilPk", &f->pilots);
}

/* Statements never prepared are still NULL from main's memset, and finalizing NULL does nothing. */
static void Finish(TFloor* f) {
    sqlite3_stmt* statements[] = {f->nation, f->origin, f->maker, f->glider,
                                  f->value,  f->insert, f->update};
    for (size_t i = 0; i < sizeof statements / sizeof *statements; ++i) {
        sqlite3_finalize(statements[i]);
    }
    FreeKeys(&f->nations);
    FreeKeys(&f->origins);
    FreeKeys(&f->makers);
    FreeKeys(&f->gliders);
    FreeKeys(&f->values);
    FreeKeys(&f->pilots);
}

/* The extra byte holds a terminator, so the string functions in ImportList stop at the end of the
   text. */
static char* ReadWhole(const char* path) {
    FILE* in = fopen(path, "rb");
    if (in == NULL) return NULL;
    fseek(in, 0, SEEK_END);
    long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    char* text = malloc((size_t)size + 1);
    /* A short read gives NULL, just as a missing file does. */
    if (text != NULL && fread(text, 1, (size_t)size, in) != (size_t)size) {
        free(text);
        text = NULL;
    }
    if (text != NULL) text[size] = '\0';
    fclose(in);
    return text;
}

/* text is changed in place: newlines and commas become terminators. The loop starts after the
   header and stops at the end of the text, so a final newline adds no empty row. */
static int ImportList(TFloor* f, char* text) {
    char* line = strchr(text, '\n'); /* the header */
    while (line != NULL && *++line != '\0') {
        char* end = strchr(line, '\n');
        if (end != NULL) *end = '\0';
        /* A carriage return before the newline is removed, so lines ending in CRLF give the same
           last field. */
        if (end != NULL && end > line && end[-1] == '\r') end[-1] = '\0';
        char* v[kFields];
        char* field = line;
        /* Fields missing from a line become ""; "7,Ann,Lee" gives three values and nine empty
           ones. Anything past the twelfth comma is cut off. */
        for (int i = 0; i < kFields; ++i) {
            v[i] = field;
            char* comma = field != NULL ? strchr(field, ',') : NULL;
            if (comma != NULL) *comma = '\0';
            field = comma != NULL ? comma + 1 : NULL;
            if (v[i] == NULL) v[i] = "";
        }
        if (ImportRow(f, v)) return 1;
        /* When this line had no newline, end is NULL and the loop stops after it. */
        line = end;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "Usage: bench_pilots_floor FILE LIST\n");
        /* A wrong argument count exits with 2, other failures with 1. */
        return 2;
    }
    char* text = ReadWhole(argv[2]);
    if (text == NULL) {
        fprintf(stderr, "bench_pilots_floor: cannot read %s\n", argv[2]);
        return 1;
    }
    TFloor f;
    memset(&f, 0, sizeof f);
    /* The file is opened read-write without create, so it must already exist. */
    if (sqlite3_open_v2(argv[1], &f.db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) {
        fprintf(stderr, "bench_pilots_floor: %s\n", sqlite3_errmsg(f.db));
        return 1;
    }
    /* Waits up to 5 seconds for a lock held by another connection before failing. */
    sqlite3_busy_timeout(f.db, 5000);
    /* Steps run in order and stop at the first failure. The last step adds an NYP row with zero
       values for each pilot and task pair that has no result row, in task then pilot order, and
       leaves existing rows as they are. */
    int failed = sqlite3_exec(f.db, "BEGIN IMMEDIATE", NULL, NULL, NULL) != SQLITE_OK ||
                 Prepare(&f) || ImportList(&f, text) ||
                 sqlite3_exec(f.db,
                              "INSERT INTO tblResult (pilPk, tasPk, resStatus, "
                              "resTurnpointsReached, resSSTime, resESTime, resTime, resEstimated, "
                              "resPenaltyValue, resPenaltyType, resPenaltyValueAbsolute, "
                              "resComment, resDirectScore, resDirectPlace, resSpeed, resDistance, "
                              "resDistanceReal, resReachedES, resArrivalScore, resDepartureScore, "
                              "resSpeedScore, resDistanceScore, resScore, resCommentCompute, "
                              "resPlace, resPlaceES) SELECT p.pilPk, t.tasPk, 'NYP', 0, 0, 0, 0, "
                              "0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 FROM "
                              "tblPilot AS p CROSS JOIN tblTask AS t WHERE NOT EXISTS (SELECT 1 "
                              "FROM tblResult AS r WHERE r.pilPk = p.pilPk AND r.tasPk = "
                              "t.tasPk) ORDER BY t.tasPk, p.pilPk",
                              NULL, NULL, NULL) != SQLITE_OK;
    /* Statements are finalized and keys freed whether or not the run failed. */
    Finish(&f);
    free(text);
    /* A failed run leaves its transaction to the close, which takes it back. */
    if (failed || sqlite3_exec(f.db, "COMMIT", NULL, NULL, NULL) != SQLITE_OK) {
        fprintf(stderr, "bench_pilots_floor: %s\n", sqlite3_errmsg(f.db));
        sqlite3_close(f.db);
        return 1;
    }
    sqlite3_close(f.db);
    return 0;
}
