#include "tools/ventalo/siteindex.h"

#include <cstdio>

#include "reports/pagewriter.h"
#include "reports/textescape.h"

namespace {

// The index's own layout on top of the report stylesheet: readable type, and
// tables that scroll sideways on a narrow screen instead of widening the page.
constexpr const char* kIndexStyle[] = {
    "<style>",
    "body { margin: 12px; }",
    ".Site { max-width: 975px; font-family: Arial, Helvetica, sans-serif; font-size: 15px; }",
    ".Site .Title { margin: 8px 0; }",
    ".Site .Contenido { font-size: 14px; }",
    ".Site h2 { font-size: 18px; margin: 22px 0 8px; }",
    ".Site p { margin: 4px 0; }",
    ".Site img { max-width: 100%; height: auto; }",
    ".Site table { border-collapse: collapse; }",
    ".Site th, .Site td { font-size: 14px; padding: 5px 8px; text-align: left; }",
    ".Site td.Number { text-align: right; }",
    ".Site td.Day { white-space: nowrap; }",
    ".Site ul { margin: 0; padding-left: 20px; }",
    ".Site li { margin: 0 0 6px; }",
    ".Site .Links { columns: 14em; }",
    ".Site .Comentari { font-size: 12px; margin-top: 24px; }",
    // On a phone each task becomes a card: its name, then its figures.
    "@media (max-width: 600px) {",
    "  .Tasks table, .Tasks tbody, .Tasks tr, .Tasks td { display: block; }",
    "  .Tasks tr:first-child { display: none; }",
    "  .Tasks tr { border: 1px solid #999; margin-bottom: 8px; padding: 4px 0; }",
    "  .Tasks td { border: none; padding: 2px 8px; }",
    "  .Site .Tasks td.Number { text-align: left; }",
    "  .Tasks td:first-child { font-weight: bold; }",
    "  .Tasks td[data-label]::before { content: attr(data-label) \": \"; color: #555; }",
    "}",
    "</style>",
};

std::string Escaped(const std::string& text) {
    return EscapeHtmlText(DString(text.c_str())).Text();
}

std::string Link(const TSiteLink& link, bool with_pdf) {
    std::string html = "<a href=\"" + link.file + "\">" + Escaped(link.text) + "</a>";
    if (with_pdf) html += " <a href=\"" + PdfName(link.file) + "\">(PDF)</a>";
    return html;
}

std::string Kilometres(double distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f km", distance);
    return text;
}

void AppendLine(DString& page, const std::string& line) { page << line.c_str() << kCrLf; }

void AppendLinkList(DString& page, const char* heading, const std::vector<TSiteLink>& links,
                    bool with_pdf, const char* list_class = nullptr) {
    if (links.empty()) return;
    AppendLine(page, std::string("<h2 class=\"Cabezera\">") + heading + "</h2>");
    AppendLine(page,
               list_class == nullptr ? "<ul>" : std::string("<ul class=\"") + list_class + "\">");
    for (const TSiteLink& link : links) AppendLine(page, "<li>" + Link(link, with_pdf) + "</li>");
    AppendLine(page, "</ul>");
}

void AppendTaskTable(DString& page, const TSiteIndex& index) {
    AppendLine(page, "<h2 class=\"Cabezera\">Tasks</h2>");
    if (index.tasks.empty()) {
        AppendLine(page, "<p class=\"Contenido\">The competition has no task yet.</p>");
        return;
    }
    // Pilots whose result is not in yet are shown only while there are any.
    bool any_not_processed = false;
    for (const TSiteTask& task : index.tasks) any_not_processed |= task.not_processed > 0;
    AppendLine(page, "<div class=\"Tasks\">");
    AppendLine(page, "<table border=1 cellpadding=\"1\" cellspacing=\"0\">");
    AppendLine(
        page,
        std::string("<tr><th class=\"Cabezera\">Task</th><th class=\"Cabezera\">Date</th>"
                    "<th class=\"Cabezera\">Type</th><th class=\"Cabezera\">Distance</th>"
                    "<th class=\"Cabezera\">Launched</th><th class=\"Cabezera\">In goal</th>") +
            (any_not_processed ? "<th class=\"Cabezera\">Not yet processed</th>" : "") + "</tr>");
    for (const TSiteTask& task : index.tasks) {
        std::string row = "<tr><td class=\"Contenido\">" + Link(task.page, index.with_pdf) +
                          "</td><td class=\"Contenido Day\" data-label=\"Date\">" +
                          Escaped(task.date) + "</td><td class=\"Contenido\" data-label=\"Type\">" +
                          Escaped(task.type) +
                          "</td><td class=\"Contenido Number\" data-label=\"Distance\">" +
                          Kilometres(task.distance_km) +
                          "</td><td class=\"Contenido Number\" data-label=\"Launched\">" +
                          std::to_string(task.launched) +
                          "</td><td class=\"Contenido Number\" data-label=\"In goal\">" +
                          std::to_string(task.in_goal) + "</td>";
        if (any_not_processed) {
            row += "<td class=\"Contenido Number\" data-label=\"Not yet processed\">" +
                   std::to_string(task.not_processed) + "</td>";
        }
        AppendLine(page, row + "</tr>");
    }
    AppendLine(page, "</table>");
    AppendLine(page, "</div>");
}

}  // namespace

std::string PdfName(const std::string& page) {
    const std::string html = ".html";
    if (page.size() >= html.size() &&
        page.compare(page.size() - html.size(), html.size(), html) == 0)
        return page.substr(0, page.size() - html.size()) + ".pdf";
    return page + ".pdf";
}

DString SiteIndexPage(const TSiteIndex& index) {
    DString page("");
    AppendLine(page, "<!DOCTYPE html>");
    AppendLine(page, "<html lang=\"en\">");
    AppendLine(page, "<head>");
    AppendLine(page, "<meta charset=\"utf-8\">");
    AppendLine(page, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    AppendLine(page, "<title>" + Escaped(index.name) + " - results</title>");
    AppendLine(page, "<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />");
    for (const char* line : kIndexStyle) AppendLine(page, line);
    AppendLine(page, "</head>");
    AppendLine(page, "<body>");
    AppendLine(page, "<div class=\"Site\">");
    page << "<div><img src=" << LogoUrl() << " width=\"250\" height=\"36\" alt=\"\"></div>"
         << kCrLf;
    AppendLine(page, "<h1 class=\"Title\">" + Escaped(index.name) + "</h1>");
    std::string where = Escaped(index.location);
    std::string when = Escaped(index.first_day);
    if (!index.last_day.empty() && index.last_day != index.first_day)
        when += (when.empty() ? "" : " to ") + Escaped(index.last_day);
    if (!where.empty() && !when.empty()) where += ", ";
    if (!where.empty() || !when.empty())
        AppendLine(page, "<p class=\"Contenido\">" + where + when + "</p>");
    if (!index.sponsor.empty())
        AppendLine(page, "<p class=\"Contenido\">Sponsor: " + Escaped(index.sponsor) + "</p>");

    AppendTaskTable(page, index);
    AppendLinkList(page, "Standings", {index.standings}, index.with_pdf);
    AppendLinkList(page, "Nations", index.nations, index.with_pdf, "Links");
    AppendLinkList(page, "Teams", index.teams, index.with_pdf);
    AppendLine(page, "<p class=\"Comentari\">Written " + Escaped(index.written) + ".</p>");
    AppendLine(page, "</div>");
    AppendLine(page, "</body>");
    AppendLine(page, "</html>");
    return page;
}
