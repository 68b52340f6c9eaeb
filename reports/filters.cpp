#include "reports/filters.h"

#include <optional>
#include <vector>

#include "reports/htmlsystem.h"

namespace {

// What the walk over a filter set noted.
struct TNotedFilters {
    std::optional<int32_t> nation;
    std::optional<int32_t> sex;
    std::optional<int32_t> attributes[5];  // by slot 1 to 4
    int buildBy = -1;                      // position of the last "Build by"
    std::vector<int32_t> tasks;
    int32_t clauses = 0;
};

TNotedFilters NoteFilters(const TFiltres& filters, bool withTasks) {
    TNotedFilters noted;
    for (int i = 0; i < filters.Count(); ++i) {
        const TFiltre& entry = filters[i];
        if (entry.Name == "Nation") {
            noted.nation = entry.Key;
            ++noted.clauses;
        }
        if (entry.Name == "Sex") {
            noted.sex = entry.Text == "Female" ? 0 : 1;
            ++noted.clauses;
        }
        for (int slot = 1; slot <= 4; ++slot) {
            // The first entry of a slot wins; later ones are not taken.
            if (entry.IsAttribute(slot) && entry.Slot == slot && !noted.attributes[slot]) {
                noted.attributes[slot] = entry.Item;
                ++noted.clauses;
            }
        }
        if (entry.Name == "Build by") noted.buildBy = i;
        if (withTasks && entry.Name == "per task") {
            noted.tasks.push_back(entry.Item);
            ++noted.clauses;
        }
    }
    return noted;
}

// Appends one pilot condition; every condition after the first is joined
// with " AND", and only the first is written without a leading blank when it
// is the nation's.
void AppendPilotCondition(DString& condition, bool& first, const char* column, int32_t value) {
    condition << (first ? " ((" : " AND ((") << column << ")=" << value << ")";
    first = false;
}

}  // namespace

int32_t THTMLSystem::BuildFilter(const TFiltres& filters, DString& condition, int32_t /*taskCount*/,
                                 int32_t bestPilots, TGrup& groups, bool withTasks,
                                 int32_t& taskKey) {
    TNotedFilters noted = NoteFilters(filters, withTasks);

    bool first = true;
    if (noted.nation) {
        condition << "((natPk)=" << *noted.nation << ")";
        first = false;
    }
    if (noted.sex) AppendPilotCondition(condition, first, "pilSex", *noted.sex);
    for (int slot = 1; slot <= 4; ++slot) {
        if (!noted.attributes[slot]) continue;
        DString column;
        column << "avaPk" << slot;
        AppendPilotCondition(condition, first, column.Text(), *noted.attributes[slot]);
    }

    if (!noted.tasks.empty()) {
        // Pilot conditions must hold for every selected task, so several task
        // alternatives after them are grouped.
        bool pilotConditions = !first;
        bool grouped = pilotConditions && noted.tasks.size() > 1;
        if (pilotConditions) condition << " AND";
        if (grouped) condition << " (";
        for (size_t i = 0; i < noted.tasks.size(); ++i) {
            const char* piece = i > 0     ? " Or ((tblResult.tasPk)="
                                : grouped ? "((tblResult.tasPk)="
                                          : " ((tblResult.tasPk)=";
            condition << piece << noted.tasks[i] << ")";
        }
        if (grouped) condition << ")";
        taskKey = noted.tasks.back();
    }

    if (noted.buildBy != -1) {
        const TFiltre& buildBy = filters[noted.buildBy];
        if (buildBy.Text == "Nation") {
            NationGroups(groups, bestPilots, condition);
        } else {
            AttributeGroups(buildBy.Item, buildBy.Key, groups, bestPilots, filters, noted.clauses,
                            condition);
        }
    }
    return noted.clauses;
}

DString FilterCaption(const TFiltres& filters, bool scoreAllPilots) {
    DString caption = "";
    for (int i = 0; i < filters.Count(); ++i) {
        const TFiltre& entry = filters[i];
        if (entry.Name == "Nation") caption << "Nation ";
        if (entry.Name == "Sex") caption << " Sex ";
        if (entry.Slot >= 1 && entry.Slot <= 4 && entry.Name != "Sex") {
            caption << " " << entry.Name << " ";
        }
    }
    if (!caption.IsEmpty()) {
        caption << (scoreAllPilots ? "and Scored for all pilots"
                                   : "and Scored for filtered pilots");
    }
    return caption;
}
