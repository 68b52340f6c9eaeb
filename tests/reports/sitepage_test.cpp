// The site page of a report page: the same cells, the frame of the site,
// the results table whole and shaped for a narrow screen.
#include "reports/sitepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "reports/htmlsystem.h"
#include "reports/pagewriter.h"
#include "reports/report_fixture.h"

namespace {

using report_testing::Count;
using report_testing::Rows;

// One result row as the task report writes it (short: place, name, number,
// nation, total).
std::string ResultRow(int place, const std::string& name, const std::string& code, int total) {
    // The number cell is 100 plus the place, so place 3 gives 103. The expected rows put that
    // number fourth and the nation third, which is how the tests see the nation moved beside the
    // name.
    return "<tr>\r\n<td width=\"4%\" class=\"Contenido\">" + std::to_string(place) +
           "</td>\r\n<td width=\"30%\" class=\"ContenidoName\">" + name +
           "</td>\r\n<td width=\"5%\" class=\"Contenido\"><div align=\"right\">" +
           std::to_string(100 + place) +
           "</div></td>\r\n<td class=\"Contenido\"><div align=\"center\">" + code +
           "</div></td>\r\n<td width=\"4%\" class=\"Contenido\"><strong>" + std::to_string(total) +
           "</strong></td>\r\n</tr>\r\n";
}

// A task report page whose results run over two printed pages, then the
// statistics block on a page of its own.
std::string TwoPageReport() {
    // The title holds angle brackets so the head's escaping can be checked, and the empty H3 is
    // there to be dropped. Two results tables, each with its own header, are split by a page
    // break, and SitePage must merge them into one table with one header row.
    DString page;
    AppendPageHead(page, "Open <2>");
    page << "<H3>&nbsp;</H3>\r\n<H3>Task 1</H3>\r\n";
    THTMLSystem::ResultsTableHeader(page, false);
    page << ResultRow(1, "Ann Lee", "IT", 900).c_str();
    // This name already links to a track anchor. When a pilot page is given for its row, that link
    // is replaced, not nested.
    page << ResultRow(2, "<a href=\"#track-7\">Bo Ek</a>", "SE", 800).c_str();
    page << "</table>\r\n";
    AppendPageBreak(page, 2);
    THTMLSystem::ResultsTableHeader(page, false);
    page << ResultRow(3, "Cy Roe", "FR", 700).c_str();
    page << "</table>\r\n<p class=\"Contenido\">&nbsp;</p>\r\n";
    // The statistics table after this second break must come out wrapped in the Stats div, with
    // its width and border attributes kept.
    AppendPageBreak(page, 3);
    page << "<table width=\"975\" border=\"2\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
            "<tr><td><table width=\"97%\"><tr><td>Total:</td><td>3</td></tr></table></td></tr>\r\n"
            "    </table>\r\n";
    page << "<span class=\"Contenido\"><br>\r\n</span></body>\r\n</html>\r\n";
    return page.Text();
}

TSiteFrame Frame() {
    TSiteFrame frame;
    // The ampersand in the first title checks attribute escaping in the bar. The current value
    // names the first task, so its link gets aria-current.
    frame.tasks = {{"task-1.html", "Day 1 & ridge"}, {"task-2.html", "Day 2"}};
    frame.standings = {"standings.html", "Standings"};
    frame.current = "task-1.html";
    frame.written = "2025-07-03 18:40 UTC";
    return frame;
}

// The text of each cell of a row, tags left out.
std::vector<std::string> Texts(const std::vector<std::string>& row) {
    // Tags are stripped with a flag: '<' sets it before the append and '>' clears it after, so
    // both brackets are dropped. For a cell like <td><b>9</b></td> the text is 9, and entities
    // stay as written.
    std::vector<std::string> texts;
    for (const std::string& cell : row) {
        std::string text;
        bool in_tag = false;
        for (char c : cell) {
            if (c == '<') in_tag = true;
            if (!in_tag) text += c;
            if (c == '>') in_tag = false;
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(SitePageTest, JoinsThePrintedPagesIntoOneTableWithTheNationBesideTheName) {
    std::string site = SitePage(TwoPageReport(), Frame());
    // No trace of the print page break may remain: neither its page label nor its CLASS=page
    // marker.
    EXPECT_EQ(site.find("Page 2"), std::string::npos);
    EXPECT_EQ(site.find("CLASS=page"), std::string::npos);
    EXPECT_EQ(Count(site, "<table class=\"Results\""), 1u);
    EXPECT_EQ(Count(site, ">Pos.</th>"), 1u);
    auto rows = Rows(site);
    // One header row plus the three results, the third of them from the second printed page.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Texts(rows[0])[2], "Nat");
    using Cells = std::vector<std::string>;
    EXPECT_EQ(Texts(rows[1]), (Cells{"1", "Ann Lee", "IT", "101", "900"}));
    EXPECT_EQ(Texts(rows[2]), (Cells{"2", "Bo Ek", "SE", "102", "800"}));
    EXPECT_EQ(Texts(rows[3]), (Cells{"3", "Cy Roe", "FR", "103", "700"}));
    // Every cell as the report wrote it.
    EXPECT_EQ(rows[1][4], "<td width=\"4%\" class=\"Contenido\"><strong>900</strong></td>");
    // The results table sits in a Scroll div, the wrapper for narrow screens, and the statistics
    // sit in a Stats div.
    EXPECT_NE(site.find("<div class=\"Scroll\">\r\n<table class=\"Results\""), std::string::npos);
    EXPECT_NE(site.find("<div class=\"Stats\">\r\n<table width=\"975\" border=\"2\""),
              std::string::npos);
    EXPECT_EQ(site.find("<H3>&nbsp;</H3>"), std::string::npos);
}

TEST(SitePageTest, HasTheSiteHeadBarAndStatusAroundTheReportBody) {
    std::string site = SitePage(TwoPageReport(), Frame());
    // rfind with start 0 can only match at position 0, so this checks that the page begins with
    // the doctype.
    EXPECT_EQ(site.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    EXPECT_NE(site.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
              std::string::npos);
    // The report's title, as it escaped it, once.
    EXPECT_EQ(Count(site, "<title>Open &lt;2&gt;</title>"), 1u);
    EXPECT_NE(site.find("href=\"site.css\""), std::string::npos);
    EXPECT_LT(site.find("<nav class=\"SiteBar\">"), site.find("<main class=\"SiteMain\">"));
    EXPECT_NE(site.find("<a href=\"task-1.html\" title=\"Day 1 &amp; ridge\" "
                        "aria-current=\"page\">1</a>"),
              std::string::npos);
    EXPECT_NE(site.find("<a href=\"task-2.html\" title=\"Day 2\">2</a>"), std::string::npos);
    EXPECT_NE(site.find("<a href=\"standings.html\">Standings</a>"), std::string::npos);
    EXPECT_NE(site.find("<a href=\"index.html\">Index</a>"), std::string::npos);
    EXPECT_NE(site.find("Provisional results</strong>, published 2025-07-03 18:40 UTC"),
              std::string::npos);
    EXPECT_NE(site.find("</main></body>\r\n</html>\r\n"), std::string::npos);

    // The official variant is checked on SiteBar alone, with standings as the current page, so the
    // standings link is the one that must carry aria-current.
    TSiteFrame official = Frame();
    official.official = true;
    official.current = "standings.html";
    std::string bar = SiteBar(official);
    EXPECT_NE(bar.find(">Official results</strong>"), std::string::npos);
    EXPECT_EQ(bar.find("Provisional"), std::string::npos);
    EXPECT_NE(bar.find("<a href=\"standings.html\" aria-current=\"page\">"), std::string::npos);
}

TEST(SitePageTest, NamesLeadToTheirRowsPagesInTheTablesOrder) {
    // Pages are given in table row order. The empty third entry leaves that name without a link.
    std::string site = SitePage(TwoPageReport(), Frame(), {"p-1.html", "p-2.html", ""});
    auto rows = Rows(site);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1],
              "<td width=\"30%\" class=\"ContenidoName\"><a href=\"p-1.html\">Ann Lee</a></td>");
    // The link to the flight on the map gives way to the pilot's page.
    EXPECT_EQ(rows[2][1],
              "<td width=\"30%\" class=\"ContenidoName\"><a href=\"p-2.html\">Bo Ek</a></td>");
    EXPECT_EQ(rows[3][1], "<td width=\"30%\" class=\"ContenidoName\">Cy Roe</td>");
}

TEST(SitePageTest, RefusesAPageThatIsNoReport) {
    // Both markup without a results table and an empty string throw rather than give a page.
    EXPECT_THROW(SitePage("<p>hello</p>", Frame()), Exception);
    EXPECT_THROW(SitePage("", Frame()), Exception);
}

}  // namespace
