// Report requests, filter entries, the query register and the group lists.
//
// The report filter dialog describes the report the user wants in a request
// record (TDatosPrintTask for the results of one task, TDatosPrintCompeti for
// the competition standings) holding a filter set (TFiltres). The report job
// copies the request and hands it to a builder, which turns the filter set
// into an SQL condition (THTMLSystem::BuildFilter, reports/filters.h) and,
// when teams are asked for, into a group list (TGrup).
//
// Ownership: the vectors own their elements; a request owns its copy of the
// filter set; the three text pointers of a request point into texts that the
// dialog keeps alive until the job has returned.
//
// Thread rules: a request, a register and a group list belong to the report
// job's thread while the job runs. The module-wide settings are written by
// the filter dialog only while no job runs.
#pragma once

#include <cstdint>

#include "base/dstring.h"
#include "base/vector.h"

// One filter entry: one ticked filter box, the team grouping ("Build by") or
// one selected task ("per task"). Builders recognise entries by `Name` with
// the exact texts "Nation", "Sex", "Build by" and "per task"; attribute
// entries are recognised by `Slot` and the IsAttribute flags instead.
struct TFiltre {
    // The caption of the filter box ("Nation", "Sex", an attribute name,
    // "Build by"), or "per task".
    DString Name;
    // The chosen item's text; "per task": the task's text in the task grid;
    // "Build by": "Nation" or the name of an attribute.
    DString Text;
    // "Nation": the three-letter nation code; "Build by" by nation: "natPk".
    DString Code;
    // "per task": the task's date as text.
    DString Date;
    // "Nation": natPk; "Sex": 0 female, 1 any other choice; "Build by": the
    // attribute slot 1 to 4 (0 when the attribute is in no slot).
    int32_t Key = 0;
    // Attribute entries: the chosen avaPk; "per task": tasPk; "Build by":
    // the attribute's attPk.
    int32_t Item = 0;
    // Attribute entries: the slot 1 to 4 (pilot column avaPk1 .. avaPk4).
    int32_t Slot = 0;
    // On an attribute entry exactly the flag of its slot is set.
    bool IsAttribute1 = false;
    bool IsAttribute2 = false;
    bool IsAttribute3 = false;
    bool IsAttribute4 = false;

    // The IsAttribute flag of slot 1 to 4; false for any other slot.
    bool IsAttribute(int slot) const;
};

// The filter set, in the dialog's order: Nation, Region, Sex, FAI Class,
// attributes 1 to 4, Build by, then one "per task" entry per selected task.
// Copies are whole copies of every entry.
class TFiltres : public Vector<TFiltre> {
public:
    TFiltres() : Vector<TFiltre>(10, 10) {}
    TFiltres(const TFiltres& other) : Vector<TFiltre>(10, 10) { *this = other; }
    TFiltres& operator=(const TFiltres& other) {
        Vector<TFiltre>::operator=(other);
        return *this;
    }
};

// Request for the results page of one task.
struct TDatosPrintTask {
    const char* DatabasePath = nullptr;
    // The task's text from the task grid: the page's task heading.
    const char* TaskName = nullptr;
    const char* ReportFile = nullptr;
    TFiltres Filters;
    // Rows of tblTask.
    int32_t TaskCount = 0;
    // Best N pilots per team; 0: every pilot counts.
    int32_t BestPilots = 0;
    // Attribute slot 1 to 4 of the "Build by" entry, when it names an attribute.
    int32_t TeamSlot = 0;
    // No pilot filter box is ticked.
    bool NoPilotFilter = true;
    // 1: rescore with the competition's formula; other values: the filtered
    // GAP rescoring. The dialog always sends 1.
    int32_t RescoreMode = 1;
    // At least one attribute filter box is ticked.
    bool AttributeFilter = false;
    // A map of the task's course follows its turnpoints (the published
    // site's task pages).
    bool CourseMap = false;
};

// The rescore mode of standings whose tasks are scored already.
inline constexpr int32_t kKeepStoredScores = 0;

// Request for the competition standings.
struct TDatosPrintCompeti {
    const char* DatabasePath = nullptr;
    // Not read by the builder.
    const char* TaskName = nullptr;
    const char* ReportFile = nullptr;
    TFiltres Filters;
    int32_t BestPilots = 0;
    // As for a task report; kKeepStoredScores: every task was scored just
    // before (by its task page), so the standings sum and list the stored
    // scores without scoring any task again.
    int32_t RescoreMode = 1;
    // "Build by" is ticked and BestPilots is not 0: teams show their best N.
    bool TeamScore = false;
    // The report is restricted to selected tasks; the dialog always sends false.
    bool PerTask = false;
};

// Module-wide report settings, kept from one report to the next.
// "All Pilots" (true) or "Filtered Group" (false): whether a filtered report
// (a task page or the standings) scores its tasks over every pilot or over
// the filtered pilots only.
extern bool ScoreAllPilots;
// tblResult has the column resLeadingScore: the task report shows leading points.
extern bool HasLeadingScore;
// "Preview" (true) or "Print" (false).
extern bool PreviewMode;
// Result rows per printed page after the first page of a task report.
inline constexpr int32_t RowsPerPage = 25;

// One registered query: a label and the complete SQL text.
struct TRegCarpeta {
    DString Name;
    DString Sql;
};

// The query register of one report run. Every query a builder runs is first
// registered here and then opened from the entry's Sql. Nothing looks entries
// up by name; the register only keeps the run's SQL texts together.
class TPCarpeta : public VectorP<TRegCarpeta> {
public:
    TPCarpeta() : VectorP<TRegCarpeta>(10, 10, true) {}
    // Appends a new entry and returns it.
    TRegCarpeta& Register(const char* name, const DString& sql);
};

// One group: a team, a nation or one value of an attribute.
struct TSubgrup {
    // The attribute value text, the nation name, or (in the intermediate
    // nation list) the natPk in decimal.
    DString Name;
    // Sum of the counted pilots' competition scores.
    int32_t Points = 0;
    // Pilots whose scores were added into Points (at most N; all when N is 0).
    int32_t Counted = 0;
    // Pilots the group's query returned.
    int32_t Members = 0;
    // avaPk or natPk.
    int32_t Key = 0;
    // Never read.
    int32_t Work = 0;
};

// A list of groups; groups are added as whole copies.
class TGrup : public Vector<TSubgrup> {
public:
    TGrup() : Vector<TSubgrup>(10, 10) {}
    TGrup(const TGrup& other) : Vector<TSubgrup>(10, 10) { *this = other; }
    TGrup& operator=(const TGrup& other) {
        Vector<TSubgrup>::operator=(other);
        return *this;
    }
};
