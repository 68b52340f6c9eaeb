// The front page of a published results site: what the competition is, its
// tasks, and a link to every page of the site.
//
// The page links the site's own stylesheet and files only (relative links,
// the logo inline), so the folder can be copied anywhere or opened offline,
// and it narrows to a phone's width.
#pragma once

#include <string>
#include <vector>

#include "base/dstring.h"

// A page of the site and the text of its link.
struct TSiteLink {
    std::string file;  // a file name in the site's folder
    std::string text;
};

struct TSiteTask {
    TSiteLink page;  // text: the task's name
    std::string date;
    std::string type;
    double distance_km = 0;
    int launched = 0;       // pilots whose result is LO or GOAL
    int in_goal = 0;        // GOAL
    int not_processed = 0;  // NYP (or no status): no result entered yet
};

struct TSiteIndex {
    std::string name;
    std::string location;
    std::string first_day;  // "YYYY-MM-DD"; empty when unknown
    std::string last_day;
    std::string sponsor;
    std::vector<TSiteTask> tasks;
    TSiteLink standings;
    std::vector<TSiteLink> nations;
    std::vector<TSiteLink> teams;
    std::string written;    // when the site was written, as shown
    bool with_pdf = false;  // every page has a PDF beside it (".pdf" for ".html")
};

// The index page: UTF-8, lines ended by "\r\n"; texts from the file escaped.
DString SiteIndexPage(const TSiteIndex& index);

// The PDF beside a page: its name with ".html" replaced by ".pdf".
std::string PdfName(const std::string& page);
