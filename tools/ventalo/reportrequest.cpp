/*
 * Turns command-line report options into report job requests, checking every name against the open
 * competition database. ToolQuery runs each read and turns a failed query into a TToolRefusal.
 * ReadCompetitionOutline reads the tasks and attribute slots once. PrepareReport then checks the
 * options against that outline and appends filter entries in a fixed order: nation, sex,
 * attributes, build by, then one per task. It fills either the task or the competition request of
 * a shared TPreparedReport. SetReportSettings sets the module-wide flags before the runs, and
 * RunPreparedReport picks the job by task_report.
 */
#include "tools/ventalo/reportrequest.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "db/database.h"
#include "reports/competitionreport.h"
#include "reports/pagewriter.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"
#include "tools/ventalo/commands.h"

namespace {

// Uppercases byte by byte, casting to unsigned char first because std::toupper is undefined for
// negative values; this is what lets "fra" match "FRA".
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::unique_ptr<TRecordSet> ToolQuery(const char* sql) {
    auto record_set = std::make_unique<TRecordSet>();
    bool ok = false;
    DString error("");
    // The query reports failure through ok and error rather than by throwing, and it fills
    // record_set in place.
    ModuleDatabase().creadata_query(ok, sql, error, record_set.get());
    if (!ok) throw TToolRefusal{DatabaseFailureText(error).Text(), 1};
    return record_set;
}

namespace {

std::vector<TTaskRow> ReadTasks() {
    std::vector<TTaskRow> tasks;
    auto rows = ToolQuery("SELECT * FROM tblTask;");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        tasks.push_back({rows->AsInteger("tasPk"), rows->AsString("tasName").Text(),
                         ReportTimeText(rows->AsDateTime("tasDate")).Text()});
    }
    return tasks;
}

std::vector<TAttributeSlot> ReadAttributeSlots() {
    std::vector<TAttributeSlot> slots;
    auto competition = ToolQuery("SELECT * FROM tblCompetition;");
    // Only the first competition row is read; Eof right after the query means the table has no
    // rows.
    if (competition->Eof()) throw TToolRefusal{"the file holds no competition record", 1};
    auto attributes = ToolQuery("SELECT * FROM tblAttribute;");
    // Columns attPk1 to attPk4 name the slots, and a null column is skipped, so the result can
    // have gaps. For example, attPk1 and attPk3 set give slots 1 and 3. A key with no matching
    // attribute row is dropped silently.
    for (int k = 1; k <= 4; ++k) {
        std::string column = "attPk" + std::to_string(k);
        if (competition->IsNull(column.c_str())) continue;
        int key = competition->AsInteger(column.c_str());
        // The same attribute record set is rewound with First for each slot.
        for (attributes->First(); !attributes->Eof(); attributes->Next()) {
            if (attributes->AsInteger("attPk") == key) {
                slots.push_back({k, key, attributes->AsString("attName").Text()});
                break;
            }
        }
    }
    return slots;
}

// Case-sensitive exact match; the pointer stays valid only while slots is not changed.
const TAttributeSlot* FindSlot(const std::vector<TAttributeSlot>& slots, const std::string& name) {
    for (const TAttributeSlot& slot : slots) {
        if (slot.name == name) return &slot;
    }
    return nullptr;
}

std::string SlotNames(const std::vector<TAttributeSlot>& slots) {
    std::string names;
    // For example, slots "Club" and "Glider" give "Club, Glider"; no slots give "none" for the
    // refusal message.
    for (const TAttributeSlot& slot : slots) names += (names.empty() ? "" : ", ") + slot.name;
    return names.empty() ? "none" : names;
}

// The filter entries of the options, in the dialog's order: Nation, Sex,
// attributes 1 to 4, Build by, then one "per task" entry per task.
struct TRequestParts {
    TFiltres filters;
    // Stays true until a nation, sex or attribute entry is added; a Build by entry does not clear
    // it.
    bool no_pilot_filter = true;
    bool attribute_filter = false;
    // 0 means no grouping by attribute; otherwise the grouped attribute's slot, 1 to 4.
    int team_slot = 0;
};

void AddNation(const TReportOptions& options, TRequestParts& parts) {
    if (options.nation.empty()) return;
    auto nations = ToolQuery("SELECT * FROM tblNation;");
    for (nations->First(); !nations->Eof(); nations->Next()) {
        std::string code = nations->AsString("natCode3").Text();
        // Codes compare case-insensitively and the first matching row wins; rows with an empty
        // code never match.
        if (code.empty() || Upper(code) != Upper(options.nation)) continue;
        TFiltre entry;
        entry.Name = "Nation";
        DString text(code.c_str());
        text << " " << nations->AsString("natName");
        entry.Text = text;
        // The entry's code keeps at most the first three characters.
        entry.Code = code.substr(0, 3).c_str();
        entry.Key = nations->AsInteger("natPk");
        parts.filters.AddCopy(entry);
        parts.no_pilot_filter = false;
        return;
    }
    throw TToolRefusal{"the file holds no nation with the code \"" + options.nation + "\"", 1};
}

void AddSex(const TReportOptions& options, TRequestParts& parts) {
    if (options.sex.empty()) return;
    TFiltre entry;
    entry.Name = "Sex";
    // Any value other than "female" gives Male with key 1.
    entry.Text = options.sex == "female" ? "Female" : "Male";
    entry.Key = options.sex == "female" ? 0 : 1;
    parts.filters.AddCopy(entry);
    parts.no_pilot_filter = false;
}

void AddAttributes(const TReportOptions& options, const std::vector<TAttributeSlot>& slots,
                   TRequestParts& parts) {
    std::vector<std::pair<const TAttributeSlot*, std::string>> chosen;
    for (const auto& [name, value] : options.attributes) {
        const TAttributeSlot* slot = FindSlot(slots, name);
        if (slot == nullptr) {
            throw TToolRefusal{"the competition has no attribute \"" + name +
                                   "\" (its attributes: " + SlotNames(slots) + ")",
                               1};
        }
        // Duplicates are found by slot pointer, so the same name given twice is refused with code
        // 2 (the arguments themselves are wrong).
        for (const auto& earlier : chosen) {
            if (earlier.first == slot)
                throw TToolRefusal{"the attribute \"" + name + "\" is given twice", 2};
        }
        chosen.emplace_back(slot, value);
    }
    // With no attribute options, tblAttributeValue is never read.
    if (chosen.empty()) return;
    auto values = ToolQuery("SELECT * FROM tblAttributeValue;");
    // Looping over k adds entries in slot order, whatever the command-line order. For example, a
    // slot 3 option given before a slot 1 option still adds slot 1 first. Each slot is in chosen
    // at most once, so each k adds at most one entry.
    for (int k = 1; k <= 4; ++k) {
        for (const auto& [slot, value] : chosen) {
            if (slot->slot != k) continue;
            int value_key = -1;
            // The first row matching both the attribute key and the exact value text ends the
            // scan.
            for (values->First(); !values->Eof() && value_key < 0; values->Next()) {
                if (values->AsInteger("attPk") == slot->key &&
                    value == values->AsString("avaValue").Text())
                    value_key = values->AsInteger("avaPk");
            }
            if (value_key < 0) {
                throw TToolRefusal{
                    "the attribute \"" + slot->name + "\" has no value \"" + value + "\"", 1};
            }
            TFiltre entry;
            entry.Name = slot->name.c_str();
            entry.Text = value.c_str();
            entry.Item = value_key;
            entry.Slot = k;
            entry.IsAttribute1 = k == 1;
            entry.IsAttribute2 = k == 2;
            entry.IsAttribute3 = k == 3;
            entry.IsAttribute4 = k == 4;
            // The key is the entry's index among the filters. For example, after a Nation and a
            // Sex entry, the first attribute gets key 2.
            entry.Key = parts.filters.Count();
            parts.filters.AddCopy(entry);
            parts.no_pilot_filter = false;
            parts.attribute_filter = true;
        }
    }
}

void AddBuildBy(const TReportOptions& options, const std::vector<TAttributeSlot>& slots,
                TRequestParts& parts) {
    if (options.build_by.empty()) return;
    TFiltre entry;
    entry.Name = "Build by";
    // Case-sensitive: only the exact text "Nation" selects grouping by nation; anything else must
    // be an attribute name.
    if (options.build_by == "Nation") {
        if (!options.nation.empty())
            throw TToolRefusal{"pilots cannot be filtered and grouped by nation at once", 2};
        entry.Text = "Nation";
        entry.Code = "natPk";
    } else {
        const TAttributeSlot* slot = FindSlot(slots, options.build_by);
        if (slot == nullptr) {
            throw TToolRefusal{
                "--build-by takes Nation or an attribute of the "
                "competition (" +
                    SlotNames(slots) + "), not \"" + options.build_by + "\"",
                1};
        }
        // Grouping by an attribute that is also filtered on is refused, as it is for nation.
        for (const auto& attribute : options.attributes) {
            if (attribute.first == slot->name) {
                throw TToolRefusal{
                    "pilots cannot be filtered and grouped by \"" + slot->name + "\" at once", 2};
            }
        }
        entry.Text = slot->name.c_str();
        // Key holds the slot number and Item the attribute's attPk.
        entry.Key = slot->slot;
        entry.Item = slot->key;
        parts.team_slot = slot->slot;
    }
    // Added after the attribute entries, keeping the dialog's order.
    parts.filters.AddCopy(entry);
}

bool ResultsHaveLeadingScore() {
    // Only the column list is wanted, not the rows.
    auto results = ToolQuery("select * from tblResult where 0 = 1");
    for (int i = 0; i < results->FieldCount(); ++i) {
        if (results->FieldName(i) == "resLeadingScore") return true;
    }
    return false;
}

}  // namespace

int RunRefusing(const char* name, int (*body)(const TArgs& args), const TArgs& args) {
    try {
        // A refusal exits with its own code; any other exception exits with 1. Both paths close
        // the module's database before printing.
        return body(args);
    } catch (const TToolRefusal& refusal) {
        ModuleDatabase().Close();
        PrintFailure(name, refusal.text.c_str());
        if (!refusal.usage.empty())
            std::fprintf(stderr, "Usage: ventalo %s\n", refusal.usage.c_str());
        return refusal.code;
    } catch (...) {
        // Every failure ends in its message and exit code 1; none leaves the
        // tool.
        ModuleDatabase().Close();
        DString text;
        // Fills text with the message of the exception being handled by this catch.
        CurrentExceptionText(text);
        PrintFailure(name, text.Text());
        return 1;
    }
}

TCompetitionOutline ReadCompetitionOutline() {
    TCompetitionOutline outline;
    outline.tasks = ReadTasks();
    outline.slots = ReadAttributeSlots();
    return outline;
}

std::shared_ptr<TPreparedReport> PrepareReport(const TReportOptions& options,
                                               const std::string& database,
                                               const std::string& report_file,
                                               const TCompetitionOutline& outline) {
    const std::vector<TTaskRow>& tasks = outline.tasks;
    std::vector<const TTaskRow*> selected;
    // Each requested key must name a task in the file. A key given twice selects the same task
    // twice.
    for (int key : options.tasks) {
        const TTaskRow* found = nullptr;
        for (const TTaskRow& task : tasks) {
            if (task.key == key) found = &task;
        }
        if (found == nullptr)
            throw TToolRefusal{"the competition has no task " + std::to_string(key), 1};
        selected.push_back(found);
    }
    // With no task requested, a competition of one task gets that task's page; several tasks give
    // the competition standings.
    if (selected.empty() && tasks.empty())
        throw TToolRefusal{"the competition has no task to report on", 1};
    if (selected.empty() && tasks.size() == 1) selected.push_back(&tasks.front());

    TRequestParts parts;
    AddNation(options, parts);
    AddSex(options, parts);
    AddAttributes(options, outline.slots, parts);
    AddBuildBy(options, outline.slots, parts);
    // Per-task entries come last, in command-line order.
    for (const TTaskRow* task : selected) {
        TFiltre entry;
        entry.Name = "per task";
        entry.Text = task->name.c_str();
        entry.Item = task->key;
        entry.Date = task->date.c_str();
        parts.filters.AddCopy(entry);
    }

    // Shared so the request outlives this call while the job still uses it.
    auto report = std::make_shared<TPreparedReport>();
    report->task_report = !selected.empty();
    report->database = database;
    report->report_file = report_file;
    if (report->task_report) {
        // The last selected task names the page.
        report->task_name = selected.back()->name;
        TDatosPrintTask& request = report->task;
        // These pointers point into the report's own strings, so they stay valid while the report
        // lives, provided the strings are not changed afterwards.
        request.DatabasePath = report->database.c_str();
        request.TaskName = report->task_name.c_str();
        request.ReportFile = report->report_file.c_str();
        request.Filters = parts.filters;
        // Counts every task in the file, not just the selected ones.
        request.TaskCount = static_cast<int>(tasks.size());
        request.BestPilots = options.best;
        request.TeamSlot = parts.team_slot;
        request.NoPilotFilter = parts.no_pilot_filter;
        request.RescoreMode = options.rescore_mode;
        request.AttributeFilter = parts.attribute_filter;
        // The tool's task pages, alone or in the published site, show the
        // task's course as a map.
        request.CourseMap = true;
    } else {
        TDatosPrintCompeti& request = report->competition;
        request.DatabasePath = report->database.c_str();
        request.TaskName = "";
        request.ReportFile = report->report_file.c_str();
        request.Filters = parts.filters;
        request.BestPilots = options.best;
        request.RescoreMode = options.rescore_mode;
        // Team scoring needs both a grouping and a nonzero best count.
        request.TeamScore = !options.build_by.empty() && options.best != 0;
        request.PerTask = false;
    }
    return report;
}

void SetReportSettings(bool score_all) {
    // Once false, HasLeadingScore stays false for later calls; the short-circuit skips the column
    // query when it is already false.
    HasLeadingScore = HasLeadingScore && ResultsHaveLeadingScore();
    ScoreAllPilots = score_all;
    PreviewMode = true;
}

// request must point to a TPreparedReport; the job is chosen by its task_report flag.
bool RunPreparedReport(void* request, DString& message, TMonitorProc* monitor) {
    auto& report = *static_cast<TPreparedReport*>(request);
    if (report.task_report) return TaskReportJob(&report.task, message, monitor);
    return CompetitionReportJob(&report.competition, message, monitor);
}

// The same task_report flag picks the text shown beside the progress bar.
const char* ReportDescription(const TPreparedReport& report) {
    return report.task_report ? "Printing Task" : "Printing Competition";
}
