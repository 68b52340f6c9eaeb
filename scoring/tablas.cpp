// The numbers of loaded rows that the formulas compute with.
#include "scoring/tablas.h"

#include <cmath>
#include <cstdio>
#include <utility>

DString ResultRowName(const DString& first_name, const DString& last_name, int32_t pilot,
                      int32_t task) {
    DString row;
    row << "the result of " << first_name << " " << last_name << " (pilot " << pilot << ") in task "
        << task;
    return row;
}

void RefuseUnscorableNumber(const DString& row, const char* column, double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", value);
    DString text(row);
    text << " holds " << column << " = " << number
         << ", which is not a number a task can be scored with";
    throw text;
}

// The task's close time is checked before any result row. The first non-finite value, in row order
// and then column order, throws, and later rows are not looked at.
void CheckScorableNumbers(const TRegistroTablaTask& task, const TTablaResultRace& results) {
    // A close time of 0 means never; 0 is finite, so it passes.
    if (!std::isfinite(task.tasESClose)) {
        DString row;
        row << "task " << task.tasPk;
        RefuseUnscorableNumber(row, "tasESClose", task.tasESClose);
    }
    const int count = results.Count();
    for (int i = 0; i < count; ++i) {
        const TRegistroTablaResult& r = results[i];
        // Only these six result columns are checked; every other column passes as it was loaded.
        const std::pair<const char*, double> numbers[] = {
            {"resDistance", r.resDistance}, {"resSpeed", r.resSpeed},
            {"resSSTime", r.resSSTime},     {"resESTime", r.resESTime},
            {"resTime", r.resTime},         {"resLeadingCoeff", r.resLeadingCoeff},
        };
        for (const auto& [column, value] : numbers) {
            if (std::isfinite(value)) continue;
            // The row name is built only when a value fails, so rows that pass cost no text
            // building.
            RefuseUnscorableNumber(ResultRowName(r.pilFirstName, r.pilLastName, r.pilPk, r.tasPk),
                                   column, value);
        }
    }
}
