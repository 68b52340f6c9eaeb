// Days typed as ISO dates ("YYYY-MM-DD"), as the command line takes them.
#pragma once

#include <optional>
#include <string>

#include "base/ttemps.h"

// The day of a "YYYY-MM-DD" text as a date-time (whole days); nullopt for a
// text of another form or a day no calendar has (2025-02-31, a year before
// 1900 or after 2999).
std::optional<TDateTime> DateOfIsoText(const std::string& text);
