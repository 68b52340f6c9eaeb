// The pages of a published results site: a report page, as the report
// builders write it for the printer, made readable on any screen.
//
// A report page is laid out for a sheet of A4: tables 975 px wide, printed
// pages marked inside them, no viewport. Its site page keeps every cell the
// report wrote, as written, and changes only how they stand: a bar of links
// (the index, every task, the standings) and the results' status on top; the
// results table whole instead of cut into printed pages; its place, name and
// nation at the left and its total at the right kept in view while the other
// columns scroll sideways on a narrow screen; the statistics' two columns one
// under the other on a phone. The numbers of a site page are therefore the
// report's own, and a report page changes in nothing.
//
//   std::string site = SitePage(report_text, frame);
//
// Thread rules: plain functions on values; safe from any thread.
#pragma once

#include <string>
#include <vector>

// A page of the site and the text of its link.
struct TSiteLink {
    std::string file;  // a file name in the site's folder
    std::string text;
};

// What surrounds every page of a site.
struct TSiteFrame {
    std::vector<TSiteLink> tasks;  // every task page, in the index's order
    TSiteLink standings;
    std::string current;    // the file of the page itself, marked in the bar
    bool official = false;  // the results are official (else provisional)
    std::string written;    // when the site was written, as shown
};

// The name of the site's own stylesheet, written beside the report one.
inline constexpr const char* kSiteStylesheetFile = "site.css";

// The text of the site's stylesheet: lines ended by "\r\n".
std::string SiteStylesheet();

// The head lines every site page begins with, up to and including its
// "<body>" line: a document type, the charset and viewport, the title
// (escaped), both stylesheets.
std::string SiteHead(const std::string& title);

// The bar of links and the line that says whether the results are
// provisional or official and when they were written; title escaped, lines
// ended by "\r\n".
std::string SiteBar(const TSiteFrame& frame);

// The site page of report page `report` (as THTMLSystem::ReportTask or
// ReportCompetition write it). row_links: for the rows of the results table
// in the page's order, the file the pilot's name leads to ("" keeps the name
// as written). Throws Exception when `report` is not a report page (it has
// no head ending in "<body>").
std::string SitePage(const std::string& report, const TSiteFrame& frame,
                     const std::vector<std::string>& row_links = {});
