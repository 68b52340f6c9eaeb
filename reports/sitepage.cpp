#include "reports/sitepage.h"

#include <cstddef>
#include <string_view>

#include "base/exception.h"
#include "reports/textescape.h"

namespace {

constexpr std::string_view kEol = "\r\n";

// The results tables of the report builders: the task results and the
// standings (the statistics block is the one with border="2").
constexpr std::string_view kResultsTable =
    "<table width=\"975\" border=1 cellpadding=\"1\" cellspacing=\"0\">\r\n";
constexpr std::string_view kStatisticsTable = "<table width=\"975\" border=\"2\"";
constexpr std::string_view kTableEnd = "</table>\r\n";
constexpr std::string_view kPageBreakStart =
    "<p CLASS=page align=center> </p>\r\n<div align=left CLASS=Cabezera>\r\n    <p>Page ";
constexpr std::string_view kPageBreakEnd = "</p>\r\n</div>\r\n";
// The headings the report leaves empty to push its first table down a sheet.
constexpr std::string_view kEmptyHeading = "<H3>&nbsp;</H3>\r\n";

constexpr const char* kStylesheet[] = {
    "body.Site { margin: 0; background: #fff; }",
    ".SiteBar { position: sticky; top: 0; z-index: 5; display: flex; flex-wrap: wrap;",
    "  align-items: baseline; gap: 2px 14px; padding: 6px 10px; background: #1d5a9e;",
    "  font-family: Arial, Helvetica, sans-serif; font-size: 15px; }",
    ".SiteBar a { color: #fff; text-decoration: none; padding: 4px 0; }",
    ".SiteBar a[aria-current] { font-weight: bold; border-bottom: 2px solid #fff; }",
    ".SiteBar .SiteTasks { display: flex; flex-wrap: wrap; gap: 2px 10px; color: #cfe0f4; }",
    ".SiteStatus { margin: 8px 10px 4px; font-family: Arial, Helvetica, sans-serif;",
    "  font-size: 13px; color: #333; }",
    ".SiteStatus strong { color: #a04000; }",
    ".SiteStatus strong.Official { color: #17692c; }",
    ".SiteMain { padding: 4px 10px 16px; }",
    ".Site td p { margin: 0; }",
    ".Site img { max-width: 100%; height: auto; }",
    ".Site .Title { font-size: 26px; }",
    ".Site h3, .Site h4 { margin: 10px 0; }",
    ".Site .Contenido, .Site .ContenidoName { font-size: 14px; }",
    ".Site .Cabezera { font-size: 13px; }",
    ".Site .Con_statics, .Site .Cab_statics { font-size: 14px; }",
    ".Site .Comentari { font-size: 12px; }",
    // A results table scrolls sideways inside the page; its place, name and
    // nation stay at the left and its total at the right.
    ".Scroll { overflow-x: auto; max-width: 100%; margin: 8px 0; }",
    "table.Results { border-collapse: separate; border-spacing: 0; border: 1px solid #888; }",
    "table.Results th, table.Results td { border: 0; border-right: 1px solid #bbb;",
    "  border-bottom: 1px solid #bbb; padding: 4px 6px; background: #fff; white-space: nowrap;",
    "  box-sizing: border-box; }",
    "table.Results tr:first-child th { background: #e8eef6; }",
    "table.Results td:nth-child(-n+3), table.Results th:nth-child(-n+3),",
    "table.Results td:last-child, table.Results th:last-child { position: sticky; z-index: 1; }",
    "table.Results td:nth-child(1), table.Results th:nth-child(1) { left: 0; width: 2.8em;",
    "  min-width: 2.8em; max-width: 2.8em; }",
    "table.Results td:nth-child(2), table.Results th:nth-child(2) { left: 2.8em; width: 15em;",
    "  min-width: 15em; max-width: 15em; white-space: normal; }",
    "table.Results td:nth-child(3), table.Results th:nth-child(3) { left: 17.8em;",
    "  border-right: 2px solid #888; }",
    "table.Results td:last-child, table.Results th:last-child { right: 0;",
    "  border-left: 2px solid #888; }",
    "table.Results a { color: #1d5a9e; }",
    ".Stats { overflow-x: auto; max-width: 100%; }",
    ".Stats > table { width: auto; }",
    "@media (max-width: 700px) {",
    "  .SiteBar { font-size: 14px; }",
    "  .Site .Title { font-size: 22px; }",
    "  table.Results td:nth-child(2), table.Results th:nth-child(2) { width: 8.5em;",
    "    min-width: 8.5em; max-width: 8.5em; }",
    "  table.Results td:nth-child(3), table.Results th:nth-child(3) { left: 11.3em;",
    "    white-space: normal; max-width: 6em; }",
    "  .Stats > table > tbody > tr > td { display: block; width: auto; }",
    "}",
};

std::string Escaped(const std::string& text) {
    return EscapeHtmlText(DString(text.c_str())).Text();
}

std::string Line(std::string_view text) { return std::string(text) + std::string(kEol); }

// Removes every printed-page marker.
void RemovePageBreaks(std::string& body) {
    for (size_t at = body.find(kPageBreakStart); at != std::string::npos;
         at = body.find(kPageBreakStart, at)) {
        size_t end = body.find(kPageBreakEnd, at + kPageBreakStart.size());
        if (end == std::string::npos) break;
        body.erase(at, end + kPageBreakEnd.size() - at);
    }
}

void RemoveAll(std::string& body, std::string_view piece) {
    for (size_t at = body.find(piece); at != std::string::npos; at = body.find(piece, at))
        body.erase(at, piece.size());
}

// Where the element of `tag` ("table", "td", ...) that opens at `open` ends
// (just past its closing tag), counting elements of the same tag opened
// inside it; npos when it is never closed.
size_t ElementEnd(const std::string& text, size_t open, std::string_view tag) {
    const std::string opening = "<" + std::string(tag);
    const std::string closing = "</" + std::string(tag) + ">";
    int depth = 0;
    size_t at = open;
    while (at < text.size()) {
        size_t next_open = text.find(opening, at);
        size_t next_close = text.find(closing, at);
        if (next_close == std::string::npos) return std::string::npos;
        if (next_open != std::string::npos && next_open < next_close) {
            char after =
                next_open + opening.size() < text.size() ? text[next_open + opening.size()] : '\0';
            if (after == ' ' || after == '>' || after == '\t') ++depth;
            at = next_open + opening.size();
            continue;
        }
        --depth;
        at = next_close + closing.size();
        if (depth == 0) return at;
    }
    return std::string::npos;
}

using TRow = std::vector<std::string>;

// The cells of the row text (what lies between "<tr>" and "</tr>"), each
// whole with its tags.
TRow Cells(const std::string& row) {
    TRow cells;
    size_t at = 0;
    while (true) {
        size_t td = row.find("<td", at);
        size_t th = row.find("<th", at);
        size_t open = std::min(td, th);
        if (open == std::string::npos) break;
        std::string_view tag = open == td ? "td" : "th";
        size_t end = ElementEnd(row, open, tag);
        if (end == std::string::npos) end = row.size();
        cells.push_back(row.substr(open, end - open));
        at = end;
    }
    return cells;
}

// The rows of the table text, in order.
std::vector<TRow> Rows(const std::string& table) {
    std::vector<TRow> rows;
    size_t at = 0;
    while (true) {
        size_t open = table.find("<tr", at);
        if (open == std::string::npos) break;
        size_t close = table.find("</tr>", open);
        if (close == std::string::npos) close = table.size();
        rows.push_back(Cells(table.substr(open, close - open)));
        at = close;
    }
    return rows;
}

// The text of a cell with its tags left out.
std::string CellText(const std::string& cell) {
    std::string text;
    bool in_tag = false;
    for (char c : cell) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            text += c;
        }
    }
    return text;
}

// The name cell linked to `file`: a link the report wrote (to the pilot's
// flight on the map) leads there instead.
std::string LinkedNameCell(const std::string& cell, const std::string& file) {
    size_t content = cell.find('>');
    size_t close = cell.rfind("</");
    if (content == std::string::npos || close == std::string::npos || close <= content) return cell;
    std::string inner = cell.substr(content + 1, close - content - 1);
    size_t link = inner.find("<a ");
    if (link != std::string::npos) {
        size_t text = inner.find('>', link);
        size_t end = inner.find("</a>", text);
        if (text != std::string::npos && end != std::string::npos)
            inner = inner.substr(0, link) + inner.substr(text + 1, end - text - 1) +
                    inner.substr(end + 4);
    }
    return cell.substr(0, content + 1) + "<a href=\"" + Escaped(file) + "\">" + inner + "</a>" +
           cell.substr(close);
}

// One results table, with the tables the report's printed pages cut it into
// joined again, as a table that scrolls.
class TResultsTable {
public:
    // Takes the rows of the table text; false when its header is not the
    // header of the table before (a different table).
    bool Take(const std::string& table) {
        std::vector<TRow> rows = Rows(table);
        if (rows.empty()) return header_.empty();
        if (header_.empty()) {
            header_ = rows.front();
        } else if (rows.front() != header_) {
            return false;
        }
        rows_.insert(rows_.end(), rows.begin() + 1, rows.end());
        return true;
    }

    // The nation's column moves to the third place (beside the name), the
    // names of the first rows lead to their row_links.
    std::string Html(const std::vector<std::string>& row_links) const {
        size_t nation = 0;
        for (size_t i = 2; i < header_.size(); ++i) {
            std::string text = CellText(header_[i]);
            if (text == "Nat" || text == "Nation") nation = i;
        }
        std::string html = Line("<div class=\"Scroll\">") +
                           Line("<table class=\"Results\" cellpadding=\"1\" cellspacing=\"0\">");
        auto append_row = [&](TRow row, const std::string& link) {
            if (nation > 2 && row.size() > nation) {
                std::string moved = row[nation];
                row.erase(row.begin() + static_cast<std::ptrdiff_t>(nation));
                row.insert(row.begin() + 2, moved);
            }
            if (!link.empty() && row.size() > 1) row[1] = LinkedNameCell(row[1], link);
            html += Line("<tr>");
            for (const std::string& cell : row) html += Line(cell);
            html += Line("</tr>");
        };
        append_row(header_, "");
        for (size_t i = 0; i < rows_.size(); ++i)
            append_row(rows_[i], i < row_links.size() ? row_links[i] : "");
        return html + Line("</table>") + Line("</div>");
    }

private:
    TRow header_;
    std::vector<TRow> rows_;
};

// The body with its results tables made scrolling tables (one per table the
// report meant, joined across printed pages) and its statistics block in a
// box of its own.
std::string ReshapeTables(const std::string& body, const std::vector<std::string>& row_links) {
    std::string out;
    size_t at = 0;
    bool first_results = true;
    while (at < body.size()) {
        size_t results = body.find(kResultsTable, at);
        size_t statistics = body.find(kStatisticsTable, at);
        size_t open = std::min(results, statistics);
        if (open == std::string::npos) break;
        size_t end = ElementEnd(body, open, "table");
        if (end == std::string::npos) break;
        if (body.compare(end, kEol.size(), kEol) == 0) end += kEol.size();
        out += body.substr(at, open - at);
        if (open == statistics) {
            out += Line("<div class=\"Stats\">") + body.substr(open, end - open) + Line("</div>");
            at = end;
            continue;
        }
        TResultsTable table;
        table.Take(body.substr(open, end - open));
        // The next table right after this one, with the same header, is its
        // next printed page.
        while (body.compare(end, kResultsTable.size(), kResultsTable) == 0) {
            size_t next_end = ElementEnd(body, end, "table");
            if (next_end == std::string::npos || !table.Take(body.substr(end, next_end - end)))
                break;
            end = next_end;
            if (body.compare(end, kEol.size(), kEol) == 0) end += kEol.size();
        }
        // Only the task's results table (the page's first) has the pilots'
        // own pages.
        out += table.Html(first_results ? row_links : std::vector<std::string>{});
        first_results = false;
        at = end;
    }
    out += body.substr(at);
    return out;
}

std::string BarLink(const TSiteLink& link, const std::string& current, const std::string& title) {
    std::string html = "<a href=\"" + Escaped(link.file) + "\"";
    if (!title.empty()) html += " title=\"" + Escaped(title) + "\"";
    if (link.file == current) html += " aria-current=\"page\"";
    return html + ">" + Escaped(link.text) + "</a>";
}

}  // namespace

std::string SiteStylesheet() {
    std::string text;
    for (const char* line : kStylesheet) text += Line(line);
    return text;
}

std::string SiteHead(const std::string& title) {
    return Line("<!DOCTYPE html>") + Line("<html lang=\"en\">") + Line("<head>") +
           Line("<meta charset=\"utf-8\">") +
           Line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") +
           Line("<title>" + Escaped(title) + "</title>") +
           Line("<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />") +
           Line(std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
                kSiteStylesheetFile + "\" />") +
           Line("</head>") + Line("<body class=\"Site\">");
}

std::string SiteBar(const TSiteFrame& frame) {
    std::string bar = Line("<nav class=\"SiteBar\">");
    bar += Line(BarLink({"index.html", "Index"}, frame.current, ""));
    if (!frame.tasks.empty()) {
        std::string tasks = "<span class=\"SiteTasks\">Tasks";
        for (size_t i = 0; i < frame.tasks.size(); ++i) {
            tasks += " " + BarLink({frame.tasks[i].file, std::to_string(i + 1)}, frame.current,
                                   frame.tasks[i].text);
        }
        bar += Line(tasks + "</span>");
    }
    if (!frame.standings.file.empty()) bar += Line(BarLink(frame.standings, frame.current, ""));
    bar += Line("</nav>");
    std::string status = frame.official ? "<strong class=\"Official\">Official results</strong>"
                                        : "<strong>Provisional results</strong>";
    if (!frame.written.empty()) status += ", published " + Escaped(frame.written);
    return bar + Line("<p class=\"SiteStatus\">" + status + "</p>");
}

std::string SitePage(const std::string& report, const TSiteFrame& frame,
                     const std::vector<std::string>& row_links) {
    const std::string body_start = "<body>\r\n";
    size_t body = report.find(body_start);
    size_t title_open = report.find("<title>");
    size_t title_close = report.find("</title>");
    if (body == std::string::npos || title_open == std::string::npos ||
        title_close == std::string::npos || title_close > body || title_open > title_close)
        throw Exception("Not a report page: it has no head and body");
    // The title as the report escaped it: written back as it stands.
    std::string title = report.substr(title_open + 7, title_close - title_open - 7);
    std::string rest = report.substr(body + body_start.size());
    RemovePageBreaks(rest);
    RemoveAll(rest, kEmptyHeading);
    rest = ReshapeTables(rest, row_links);

    std::string head = SiteHead("");
    const std::string empty_title = "<title></title>";
    head.replace(head.find(empty_title), empty_title.size(), "<title>" + title + "</title>");
    // The report's closing "</body>" and "</html>" close the main part too.
    const std::string body_end = "</body>";
    size_t end = rest.rfind(body_end);
    if (end != std::string::npos) rest.insert(end, "</main>");
    return head + SiteBar(frame) + Line("<main class=\"SiteMain\">") + rest;
}
