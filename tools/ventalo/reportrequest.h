// Report requests built from command-line options the way the report filter
// dialog's OK builds them: the filter entries in the dialog's order, every
// name checked against the open competition file first. `ventalo report`
// runs one request; `ventalo publish` runs one per page of its site, so a
// published page is the page `ventalo report` writes for the same options.
//
// Thread rules: the reading and preparing functions use the module's
// database on the calling thread; RunPreparedReport is a slow job and runs
// on the runner's worker thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/dstring.h"
#include "db/recordset.h"
#include "jobs/monitor.h"
#include "reports/requests.h"
#include "tools/ventalo/commands.h"

// A refusal: the text goes to stderr after the command's name, and the
// command exits with the code (2: the arguments themselves are wrong; 1: they
// do not fit the file, or the work failed).
struct TToolRefusal {
    std::string text;
    int code;
    // The command's usage, shown on a line of its own after the text; ""
    // for none.
    std::string usage = "";
};

// Runs a command's body: a TToolRefusal or an Exception it throws closes the
// module's database and goes to stderr as "ventalo NAME: text"; returns the
// exit code.
int RunRefusing(const char* name, int (*body)(const TArgs& args), const TArgs& args);

// What the page should show, as the report filter dialog's boxes say it.
struct TReportOptions {
    std::vector<int> tasks;  // task keys; the last one is the page's task
    std::string nation;      // a three-letter code
    std::string sex;         // "female" or "male"
    std::vector<std::pair<std::string, std::string>> attributes;  // name, value
    std::string build_by;                                         // "Nation" or an attribute
    int best = 0;
    bool score_all = true;
    int rescore_mode = 1;
};

// One task of the open competition file.
struct TTaskRow {
    int key;
    std::string name;
    std::string date;
};

// The competition's attribute held in slot 1 to 4, as the dialog captions
// its attribute boxes.
struct TAttributeSlot {
    int slot;
    int key;  // attPk
    std::string name;
};

// What the report options are checked against: read once from the open file.
struct TCompetitionOutline {
    std::vector<TTaskRow> tasks;
    std::vector<TAttributeSlot> slots;
};

// Runs sql on the module's open database; throws TToolRefusal with
// DatabaseFailureText of the database's message when it fails.
std::unique_ptr<TRecordSet> ToolQuery(const char* sql);

// Reads the tasks and the attribute slots of the module's open database.
// Throws TToolRefusal when a table cannot be read or the file holds no
// competition record.
TCompetitionOutline ReadCompetitionOutline();

// A request ready for its report job, with the texts its pointers point
// into. Shared with the job, so it lives as long as the job even when the
// runner gives up on it.
struct TPreparedReport {
    bool task_report = false;
    std::string database;
    std::string report_file;
    std::string task_name;
    TDatosPrintTask task;
    TDatosPrintCompeti competition;
};

// Builds the request that options describe for the page report_file of the
// competition database (both absolute paths); the outline comes from the
// same file. A request without tasks becomes the competition standings,
// except in a competition of one task, which gets that task's page. A task
// page shows the map of the task's course when the file holds one.
// Throws TToolRefusal for a name the file does not know or a combination the
// dialog does not allow; nothing is written.
std::shared_ptr<TPreparedReport> PrepareReport(const TReportOptions& options,
                                               const std::string& database,
                                               const std::string& report_file,
                                               const TCompetitionOutline& outline);

// Sets the module-wide report settings for the runs to come: score over all
// pilots or over the filtered ones, preview (never print), and the leading
// points column only when tblResult has it. Uses the open database.
void SetReportSettings(bool score_all);

// The slow job of a prepared report (request: a TPreparedReport): the task
// report job or the competition report job.
bool RunPreparedReport(void* request, DString& message, TMonitorProc* monitor);

// The description the progress display shows for a prepared report.
const char* ReportDescription(const TPreparedReport& report);
