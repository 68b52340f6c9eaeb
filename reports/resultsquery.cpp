// The base query of the report pages (the scoring run's standard results
// query: every result row with its pilot, the pilot's origin and glider, the
// task and the place, without WHERE or ORDER BY) and the header of the task
// report's results table.
#include "api/module.h"
#include "db/database.h"
#include "reports/htmlsystem.h"
#include "reports/pagewriter.h"
#include "scoring/tablas.h"

DString THTMLSystem::ResultsQuery() {
    if (!ModuleLoaded()) return kResultsQuery;
    return StandardResultsQuery(ModuleDatabase());
}

void THTMLSystem::ResultsTableHeader(DString& text, bool with_leading, bool with_penalty) {
    text << "<table width=\"975\" border=1 cellpadding=\"1\" cellspacing=\"0\">" << kCrLf;
    text << "<tr>" << kCrLf;
    text << "<th width=\"4%\" class=\"Cabezera\">Pos.</th>" << kCrLf;
    text << "<th width=\"30%\" class=\"Cabezera\">Name</th>" << kCrLf;
    text << "<th width=\"5%\" class=\"Cabezera\">Nr.</th>" << kCrLf;
    text << "<th width=\"5%\" class=\"Cabezera\">Nat</th>" << kCrLf;
    text << "<th width=\"8%\" class=\"Cabezera\">Start</th>" << kCrLf;
    text << "<th width=\"8%\" class=\"Cabezera\">Finish</th>" << kCrLf;
    text << "<th width=\"8%\" class=\"Cabezera\">Time</th>" << kCrLf;
    text << "<th width=\"4%\" class=\"Cabezera\">km/h</th>" << kCrLf;
    text << "<th width=\"4%\" class=\"Cabezera\">km</th>" << kCrLf;
    text << "<th width=\"5%\" class=\"Cabezera\">P km</th>" << kCrLf;
    text << "<th width=\"6%\" class=\"Cabezera\">P Dec.</th>" << kCrLf;
    if (with_leading) text << "<th width=\"6%\" class=\"Cabezera\">P Lead.</th>" << kCrLf;
    text << "<th width=\"6%\" class=\"Cabezera\">P km/h</th>" << kCrLf;
    text << "<th width=\"5%\" class=\"Cabezera\">P Arr.</th>" << kCrLf;
    if (with_penalty) text << "<th width=\"4%\" class=\"Cabezera\">Pen.</th>" << kCrLf;
    text << "<th width=\"4%\" class=\"Cabezera\">Total</th>" << kCrLf;
    text << "</tr>" << kCrLf;
}
