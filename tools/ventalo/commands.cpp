/*
 * Holds the tool's command table. Each entry pairs a command name with its usage and summary text
 * for --help and the function that runs it. Commands() builds the vector once, as a function-local
 * static, on its first call and returns that same vector on every later call. PrintFailure formats
 * a failed command's message for stderr.
 */
#include "tools/ventalo/commands.h"

#include <cstdio>

#include "base/utf8.h"

// Declared here so the table below can hold their addresses. RunTracks is the one defined at the
// end of cmd_tracks.cpp.
int RunCompetition(const TArgs& args);
int RunDemo(const TArgs& args);
int RunScore(const TArgs& args);
int RunReport(const TArgs& args);
int RunPublish(const TArgs& args);
int RunUpgrade(const TArgs& args);
int RunTask(const TArgs& args);
int RunWaypoints(const TArgs& args);
int RunPilots(const TArgs& args);
int RunResult(const TArgs& args);
int RunTracks(const TArgs& args);
int RunFsdb(const TArgs& args);

// The table is built the first time it is called. C++ makes the initialisation of a function-local
// static run once, even when the first callers are on several threads.
const std::vector<TCommand>& Commands() {
    // Adjacent string literals are joined into one text by the compiler. PrintHelp prints each
    // entry as "  name usage", then a newline, six blanks and the summary. Continuation lines
    // therefore carry their own indent: eight or ten blanks in a usage so the line sits under the
    // arguments, and six in a summary so it lines up with its first line. The tracks usage repeats
    // kUsage of cmd_tracks.cpp, so a change to one needs the same change to the other. The
    // summaries are user-facing promises: changing what a command does means changing its summary
    // here too.
    static const std::vector<TCommand> commands = {
        {"competition",
         "new FILE --name TEXT --location TEXT --from YYYY-MM-DD --to YYYY-MM-DD\n"
         "          --utc-offset +HH:MM [--formula gap|pwc|fae] [--gap-version V]\n"
         "          [--sponsor TEXT] [--comment TEXT]\n"
         "        | show FILE | set FILE [the options of new]",
         "Makes a new competition file from the template (never over a file), shows the\n"
         "      competition's name, place, days, UTC offset and formula, or changes them.",
         RunCompetition},
        {"demo", "FILE [--force] [--pilots N] [--tasks N] [--seed N] [--tracks DIR]",
         "Writes a demo competition (about 90 pilots, five tasks) to FILE, and with --tracks "
         "its pilots' IGC tracklogs into DIR.",
         RunDemo},
        {"score", "FILE TASK [--formula ID] [--json]",
         "Scores a task with the competition's formula (or ID) and stores the points.", RunScore},
        {"report",
         "FILE [--task KEY]... [--nation CODE3] [--sex female|male] [--attribute NAME=VALUE]...\n"
         "        [--build-by Nation|NAME] [--best N] [--score all|filtered]\n"
         "        [--rescore formula|filtered-gap] [--title TEXT] [--comment TEXT] [--out PATH]\n"
         "        [--pdf [PATH]]",
         "Rescores and writes a report page with its stylesheet (the task report of the\n"
         "      last --task, else the competition standings); prints the page's path.\n"
         "      --pdf also writes the page as a PDF (A4 landscape; default PATH: the page's\n"
         "      path with .pdf) and prints its path; it needs no display.",
         RunReport},
        {"publish", "FILE DIR [--pdf] [--best N] [--force]",
         "Scores every task and writes the whole competition as a results site in DIR:\n"
         "      index.html, every task page, the overall, nation and team standings\n"
         "      (teams count their best N pilots); prints the index's path. DIR is\n"
         "      replaced only once the site is complete; a DIR that publish did not\n"
         "      write is replaced only with --force. --pdf also writes a PDF beside\n"
         "      every page (no display needed).",
         RunPublish},
        {"upgrade", "FILE [--utc-offset +HH:MM] [--tolerance PERCENT]",
         "Adds the course columns, and those of later features (discipline, formula\n"
         "      parameters, stopped tasks, ...), a competition file lacks (one\n"
         "      transaction) and says which; --utc-offset sets the competition's local time minus "
         "UTC,\n"
         "      --tolerance the share of a cylinder's radius within which a tracklog\n"
         "      makes it (default 0.1 %).",
         RunUpgrade},
        {"task",
         "import FILE TASKFILE [--task KEY] [--date YYYY-MM-DD] [--name TEXT] [--utc-offset "
         "+HH:MM]\n"
         "          [--move-waypoints]\n"
         "        | export FILE KEY OUT.xctsk [--qr] | show FILE KEY\n"
         "        | set FILE KEY|new --turnpoint NAME:RADIUS[:ROLE]... --start HH:MM[:SS]\n"
         "          [--gates N --gate-interval MIN] [--start-enter] [--elapsed]\n"
         "          [--start-close HH:MM] [--takeoff-open HH:MM] [--takeoff-close HH:MM]\n"
         "          [--es-close HH:MM] [--deadline HH:MM] [--goal-line METRES] [--name TEXT]\n"
         "          [--date YYYY-MM-DD] [--utc-offset +HH:MM]",
         "Courses: import reads an XCTrack task file (.xctsk or its XCTSK: QR text) into\n"
         "      a new task (or task KEY) with a result row for every pilot; export writes\n"
         "      one (--qr: the QR text); show prints the course; set builds it from\n"
         "      turnpoint names (roles TAKEOFF, SSS, TP, ESS, GOAL; by default the first\n"
         "      is the take-off, the last goal). Times are the task day's local times.\n"
         "      Prints the task's key, optimised legs and length.",
         RunTask},
        {"tracks", "FILE TASK PATH... [--pilot NUMBER=IGCFILE]... [--json]",
         "Checks the task's IGC tracklogs (files, or folders of them) against its course\n"
         "      and writes each pilot's status, distance, times, turnpoints, leading\n"
         "      coefficient and landing (one transaction, once all are checked). Files\n"
         "      are matched by pilot number or CIVL ID in their name, else by the pilot\n"
         "      named in them; --pilot gives a file to a pilot. Prints a line per pilot\n"
         "      and the files left out; then score the task with ventalo score.",
         RunTracks},
        {"waypoints", "import FILE WAYPOINTS",
         "Adds the turnpoints of a SeeYou .cup or GPX file (a known name is moved to\n"
         "      the file's position and the tasks using it measured again).",
         RunWaypoints},
        {"pilots", "import FILE PILOTS.csv | export FILE OUT.csv",
         "import: puts a registration list (CSV, comma or semicolon, UTF-8) into FILE:\n"
         "      new pilots are added, a number FILE holds already updates that pilot, and\n"
         "      every pilot gets a result row in every task; a list with a bad row is\n"
         "      refused whole. export: writes FILE's pilots as such a list to OUT.csv.",
         RunPilots},
        {"result",
         "FILE TASK PILOT [--status ABS|DNF|LO|GOAL] [--distance KM] [--start HH:MM:SS]\n"
         "        [--es HH:MM:SS] [--penalty POINTS|PERCENT%] [--comment TEXT]",
         "Enters the result of pilot number PILOT in task TASK by hand (no tracklog, a\n"
         "      protest, a penalty); what is not given stays. Times are the task day's\n"
         "      local times; a pilot in goal flew the task's distance. A penalty is whole\n"
         "      points (50) or a percent of the task score (20%); 0 clears it.",
         RunResult},
        {"fsdb", "import NEW.mdb COMP.fsdb [--force] | export FILE OUT.fsdb",
         "The official scoring program's competition file (.fsdb): import makes the new\n"
         "      competition file NEW.mdb from it (pilots, tasks, courses with the file's\n"
         "      distances, flights, penalties; --force replaces an existing NEW.mdb);\n"
         "      export writes FILE as one (with the results of every scored task).",
         RunFsdb},
    };
    // Returns a reference to the static vector, which stays valid until the program ends, so
    // callers may keep the TCommand pointers they take from it.
    return commands;
}

void PrintFailure(const char* command, const char* text) {
    // The text goes through TerminalText before printing because failure messages can quote names
    // taken from the competition file.
    std::fprintf(stderr, "ventalo %s: %s\n", command, TerminalText(text).c_str());
}
