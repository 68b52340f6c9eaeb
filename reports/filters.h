// The "Filtered by" caption of a filter set.
//
// The condition text of a filter set is THTMLSystem::BuildFilter
// (reports/htmlsystem.h).
#pragma once

#include "base/dstring.h"
#include "reports/requests.h"

// The text shown after "Filtered by:" in a task report: "Nation " for a
// Nation entry, " Sex " for a Sex entry, " " name " " for an attribute entry,
// followed by "and Scored for all pilots" or "and Scored for filtered pilots"
// after `scoreAllPilots`. Empty when the set holds no pilot filter. The text
// is plain (attribute names come from the file): escape it for HTML.
DString FilterCaption(const TFiltres& filters, bool scoreAllPilots);
