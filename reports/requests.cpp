/*
 * Defines the module-wide report settings, the slot lookup of attribute flags, and appending to
 * the query register.
 */
#include "reports/requests.h"

#include <memory>

bool ScoreAllPilots = true;
bool HasLeadingScore = true;
bool PreviewMode = true;

bool TFiltre::IsAttribute(int slot) const {
    switch (slot) {
        case 1:
            return IsAttribute1;
        case 2:
            return IsAttribute2;
        case 3:
            return IsAttribute3;
        case 4:
            return IsAttribute4;
        default:
            return false;
    }
}

TRegCarpeta& TPCarpeta::Register(const char* name, const DString& sql) {
    // Held by unique_ptr until Add has run, so a throwing Add frees it; afterwards the owning
    // register keeps it.
    auto entry = std::make_unique<TRegCarpeta>(TRegCarpeta{name, sql});
    Add(entry.get());
    return *entry.release();
}
