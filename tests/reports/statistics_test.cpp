// The statistics and formula summary block of a task report, line by line.
#include "reports/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

using testing_support::CommaLocale;

// Splits on CRLF only, so a bare LF stays inside a line and shows up in the comparison. Text
// ending in CRLF gives no empty last line. A tail without CRLF gets the <no CRLF> marker, which no
// expected line carries, so a missing final terminator fails as a mismatch. A null Text() counts
// as empty and gives no lines.
std::vector<std::string> Lines(const DString& text) {
    std::vector<std::string> lines;
    std::string all = text.Text() == nullptr ? "" : text.Text();
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start) + "<no CRLF>");
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Splits the raw literal on LF. The literal ends with '    </table>' and no newline, so that is
// its last line, and the block must end in CRLF for Lines to return the same line unmarked.
std::vector<std::string> Expected(const std::string& block) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos) end = block.size();
        lines.push_back(block.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Times are fractions of a day: 1:23:45.6 is 5025.6 s, and 5025.6 / 86400 is about 0.05817.
TDateTime Clock(int h, int m, double s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// Each value is chosen to show one format. The counts give Not Yet Processed 30 − 2 − 3 − 20 = 5.
// Distances round to one decimal, 1234.56 to 1234.6 and 87.26 to 87.3.
TFormParams GapDay() {
    TFormParams p;
    p.NumResults = 30;
    p.NumABS = 2;
    p.NumPresent = 20;
    p.NumFlying = 25;
    p.NumDNF = 3;
    // Each count shows without decimals on its own row: 12 on the end-of-speed-section row, 10 on
    // the goal row, and 4 on the minimum-distance-assigned row.
    p.NumES = 12;
    p.NumGoal = 10;
    p.NumLOMarked = 4;
    p.SumDistance = 1234.56;
    p.MeanDistance = 49.38;
    p.BestDistance = 87.26;
    p.BestSpeed = 38.04;
    // The block shows 01:23:46, rounded to the second, while 13:05:07.2 below shows as 13:05:07.
    p.BestTime = Clock(1, 23, 45.6);
    // A whole day count plus 12:30. The block shows 12:30:00, so only the time of day is printed.
    p.FirstStartTime = 38000 + Clock(12, 30, 0);
    p.FirstESTime = Clock(13, 5, 7.2);
    // Markup characters that must come out as &lt;, &gt;, &amp; and &quot;, next to non-ASCII
    // bytes that must pass through unchanged.
    p.FirstESPilot = "Zo\xC3\xAB <Ace> & \"Co\"";
    p.MinDistance = 5;
    p.NominalDistance = 35;
    // 0.0625 of a day times 24 is 1.5, shown as 1.5 h.
    p.NominalTime = 0.0625;
    p.NominalGoal = 30;
    p.LaunchValidity = 0.875;
    // Validities and weights print with three decimals: 0.91234 as 0.912 and 1 as 1.000.
    p.DistanceValidity = 0.91234;
    p.TimeValidity = 1;
    p.DayQuality = 0.8;
    p.DistanceWeight = 0.6543;
    p.AvailDistance = 523.44;
    p.AvailSpeed = 200;
    // Point values print with one decimal: 60.06 becomes 60.1.
    p.AvailDeparture = 60.06;
    p.AvailArrival = 16.5;
    p.AvailTotal = 800;
    // A non-zero version adds the formula column headed with it. Version 0 leaves that column out.
    p.GapVersion = 2002;
    return p;
}

// The whole block for GapDay(), as a reader of the page source sees it.
const char* const kGapDayBlock =
    R"(<p class="Contenido">&nbsp;</p>
<table width="975" border="2" cellspacing="0" cellpadding="0">
 <tr align="center" valign="middle">
   <td width="37%" class="Contenido">
<table width="97%" border="0" align="center" cellspacing="0" cellpadding="0">
<tr class="Con_statics">
<td width="189" class="Cab_statics">General Task Statics</td>
<td width="102" align="center">&nbsp;</td>
</tr>
<tr class="Con_statics">
<td width="189">&nbsp;</td>
<td align="center">&nbsp;</td>
</tr>
<tr class="Con_statics">
<td width="189" class="Cab_statics">Pilots</td>
   <td align="center">&nbsp;</td>
  </tr>
   <tr class="Con_statics"><td>Total:</td>
   <td align="center"><span class="Con_statics">30</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Absent:</td>
   <td align="center"><span class="Con_statics">2</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Present:</td>
   <td align="center"><span class="Con_statics">20</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Launched:</td>
   <td align="center"><span class="Con_statics">25</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Not Yet Processed </td>
   <td align="center" bgcolor="#FFFFFF"><span class="Con_statics">5</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Reached End of Speed Section: </td>
   <td align="center"><span class="Con_statics">12</td>
  </tr>
 <tr class="Con_statics">
   <tr class="Con_statics"><td>Reached Distance Goal: </td>
   <td align="center"><span class="Con_statics">10</td>
  </tr>
 <tr class="Con_statics">
  <tr class="Con_statics"><td>Minimum Distance Assigned </td>
   <td align="center"><span class="Con_statics">4</td>
  </tr>
<tr class="Con_statics">
   <tr class="Con_statics"><td>Did Not Fly </td>
   <td align="center"><span class="Con_statics">3</td>
      </tr>
     <tr class="Con_statics">
       <td>&nbsp;</td>
       <td align="center"><span class="Con_statics">&nbsp;</td>
      </tr>
     <tr class="Con_statics">
       <td width="189" class="Cab_statics">Tops</td>
       <td align="center">&nbsp;</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Sum of Flown Distances:</td>
       <td align="center"><span class="Con_statics">1234.6 Km </td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Average Distance of Launched Pilots: </td>
       <td align="center"><span class="Con_statics">49.4 Km </td>
      </tr>        
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Maximum Distance: </td>
       <td align="center"><span class="Con_statics">87.3 Km </td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Maximum Speed: </td>
       <td align="center"><span class="Con_statics">38.0Km/h </td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Fastest Time: </td>
       <td align="center"><span class="Con_statics">01:23:46</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Earliest Start Time With Goal Reached: </td>
       <td align="center"><span class="Con_statics">12:30:00</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>First in Goal </td>
       <td align="center"><span class="Con_statics">13:05:07</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td></td>
       <td align="center"><span class="Con_statics">Zo)"
    "\xC3\xAB"
    R"( &lt;Ace&gt; &amp; &quot;Co&quot;</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>&nbsp;</td>
       <td align="center">&nbsp;</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>&nbsp;</td>
       <td align="center">&nbsp;</td>
      </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>&nbsp;</td>
       <td align="center">&nbsp;</td>
      </tr>
    </table>
    </td>
        <td >&nbsp;</td>
   <td width="37%" class="Contenido">
    <table width="97%" border="0" align="center" cellspacing="0" cellpadding="0">
    <tr>
    <td width="189" class="Cab_statics">Scoring formula: </td>
    <td width="189" class="Cab_statics">GAP version 2002</td>
    </tr>
    <tr class="Con_statics">
    <td class="Cab_statics">&nbsp;</td>
    <td><div align="center"><span class="Con_statics"></div></td>
    </tr>
    <tr class="Con_statics">
    <td width="189" class="Cab_statics">Formula Parameter </td>
       <td><div align="center"><span class="Con_statics"></div></td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Minimum Distance: </td>
       <td align="center"><span class="Con_statics">5.0 Km </td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Nominal Distance: </td>
       <td align="center"><span class="Con_statics">35.0 Km </td>
     </tr>
     <tr class="Con_statics">
     <tr class="Con_statics"><td>Nominal Time: </td>
       <td align="center"><span class="Con_statics">1.5 h </td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Nominal Goal: </td>
       <td align="center"><span class="Con_statics">30.0 % </td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>&nbsp;</td>
       <td align="center"><span class="Con_statics"></td>
     </tr>
     <tr class="Con_statics">
       <td class="Cab_statics">Day Quality </td>
       <td align="center"><span class="Con_statics"></td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>C Launch: </td>
       <td align="center"><span class="Con_statics">0.875</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>C Distance:</td>
       <td align="center"><span class="Con_statics">0.912</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>C Time: </td>
       <td align="center"><span class="Con_statics">1.000</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Day Quality: </td>
       <td align="center"><span class="Con_statics">0.800</td>
     </tr>         
     <tr class="Con_statics">
       <tr class="Con_statics"><td>&nbsp;</td>
       <td align="center"><span class="Con_statics"></td>
     </tr>
     <tr class="Con_statics">
       <td class="Cab_statics"><strong>Scoring</strong></td>
       <td align="center"><span class="Con_statics"></td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Distance Weight:</td>
       <td align="center"><span class="Con_statics">0.654</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Available Distance Points: </td>
       <td align="center"><span class="Con_statics">523.4</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Available Time Points: </td>
       <td align="center"><span class="Con_statics">200.0</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Available Departure Points: </td>
       <td align="center"><span class="Con_statics">60.1</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Available Arrival Points: </td>
       <td align="center"><span class="Con_statics">16.5</td>
     </tr>
     <tr class="Con_statics">
       <tr class="Con_statics"><td>Total Available Points: </td>
       <td align="center"><span class="Con_statics">800.0</td>
     </tr>
    </table>
    </td>
      </tr>
    </table>)";

TEST(TaskStatisticsTest, GapDayBlockLineByLine) {
    CommaLocale comma;  // decimals must keep their point whatever the locale
    // Starts empty, so the produced lines begin with the block itself.
    DString text("");
    AppendTaskStatistics(text, GapDay());
    std::vector<std::string> got = Lines(text);
    std::vector<std::string> want = Expected(kGapDayBlock);
    // The line counts are compared first so the loop below never reads past got, and each mismatch
    // then reports its 1-based line.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    // The call leaves the DString's own decimals setting at 1.
    EXPECT_EQ(text.Decimals(), 1);
}

TEST(TaskStatisticsTest, AppendsAfterExistingTextWithItsOwnDecimals) {
    // Existing text plus a preset of four decimals. The block must be appended after the text, and
    // the preset must not show in the Total count, which still reads 30.
    DString text("<p>before</p>\r\n");
    text.SetDecimals(4);
    AppendTaskStatistics(text, GapDay());
    std::vector<std::string> got = Lines(text);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "<p>before</p>");
    // Lines are matched whole, leading blanks included, so the block's indentation is checked too.
    auto total = std::find(got.begin(), got.end(), "   <tr class=\"Con_statics\"><td>Total:</td>");
    ASSERT_NE(total, got.end());
    EXPECT_EQ(*(total + 1), "   <td align=\"center\"><span class=\"Con_statics\">30</td>");
}

TEST(TaskStatisticsTest, WithoutGapRunOnlyTheLeftColumnAndTheOuterTableEnd) {
    TFormParams p = GapDay();
    p.GapVersion = 0;
    DString text("");
    AppendTaskStatistics(text, p);
    std::vector<std::string> got = Lines(text);
    std::vector<std::string> full = Expected(kGapDayBlock);
    // The left column is the same; after its "    </td>" only the closing table.
    auto left_end = std::find(full.begin(), full.end(), "        <td >&nbsp;</td>");
    ASSERT_NE(left_end, full.end());
    // want keeps every line up to, but not including, the spacer cell between the columns, then
    // the outer table's closing line.
    std::vector<std::string> want(full.begin(), left_end);
    want.push_back("    </table>");
    EXPECT_EQ(got, want);
}

struct NotProcessedCase {
    // Doubles, like the fields they set, so a fractional total such as 30.9 can be tried.
    double results, absent, dnf, present;
    int expected;  // 0: the row is left out
};

// gtest finds this overload by argument-dependent lookup and prints a failing case's fields
// instead of its raw bytes.
void PrintTo(const NotProcessedCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.results, c.absent, c.dnf, c.present, c.expected);
}

class NotYetProcessedTest : public testing::TestWithParam<NotProcessedCase> {};

TEST_P(NotYetProcessedTest, RowShownOnlyForAPositiveCount) {
    const NotProcessedCase& c = GetParam();
    // GapDay is the base; the cases change only the four counts below.
    TFormParams p = GapDay();
    p.NumResults = c.results;
    p.NumABS = c.absent;
    p.NumDNF = c.dnf;
    p.NumPresent = c.present;
    // The count and the row must agree: a zero count means no row at all, not a row showing 0.
    EXPECT_EQ(NotYetProcessed(p), c.expected);
    DString text("");
    AppendTaskStatistics(text, p);
    std::vector<std::string> got = Lines(text);
    auto row = std::find(got.begin(), got.end(),
                         "   <tr class=\"Con_statics\"><td>Not Yet Processed </td>");
    if (c.expected == 0) {
        EXPECT_EQ(row, got.end());
    } else {
        ASSERT_NE(row, got.end());
        // Unlike the other value cells, this one carries a white bgcolor attribute.
        EXPECT_EQ(*(row + 1),
                  "   <td align=\"center\" bgcolor=\"#FFFFFF\"><span class=\"Con_statics\">" +
                      std::to_string(c.expected) + "</td>");
    }
}

// The cases agree with results minus absent, DNF and present, where a negative or zero result
// hides the row. 30−2−3−26 = −1 and 30−2−3−25 = 0 give no row. 30.9−2−3−20 = 5.9 shows 5, cut
// rather than rounded.
INSTANTIATE_TEST_SUITE_P(Counts, NotYetProcessedTest,
                         testing::Values(NotProcessedCase{30, 2, 3, 20, 5},
                                         NotProcessedCase{30, 2, 3, 26, 0},
                                         NotProcessedCase{30, 2, 3, 25, 0},
                                         NotProcessedCase{30.9, 2, 3, 20, 5},
                                         NotProcessedCase{0, 0, 0, 0, 0}));

struct ValueCase {
    // set changes one field of GapDay(). The captureless lambdas below convert to this plain
    // function pointer.
    const char* name;
    void (*set)(TFormParams&);
    const char* label;  // the label cell of the value's row, once in the block
    const char* line;   // the value cell, on the line after its label
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class StatisticsValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(StatisticsValueTest, ValueCellCarriesItsDecimalsAndUnit) {
    TFormParams p = GapDay();
    // Every other GapDay value stays, so only the changed row may differ from the full block.
    GetParam().set(p);
    DString text("");
    AppendTaskStatistics(text, p);
    std::vector<std::string> got = Lines(text);
    // The label must occur on exactly one line so that the value line after it is unambiguous.
    auto is_label = [](const std::string& line) {
        return line.find(GetParam().label) != std::string::npos;
    };
    ASSERT_EQ(std::count_if(got.begin(), got.end(), is_label), 1) << GetParam().label;
    auto label = std::find_if(got.begin(), got.end(), is_label);
    // Guards the dereference below in case the label is the last line.
    ASSERT_NE(label + 1, got.end());
    // Value lines are compared whole with their leading blanks. Count rows indent their value line
    // by three blanks, and the later rows by seven.
    EXPECT_EQ(*(label + 1), GetParam().line);
}

// Worked values: 0.125 of a day is 3.0 h, and 812.96 rounds to 813.0. A zero time prints 00:00:00.
// 0.99999999 of a day is 86399.999 s, which must show 23:59:59 rather than roll over to the next
// day, although 01:23:45.6 elsewhere rounds up to 01:23:46.
INSTANTIATE_TEST_SUITE_P(
    Values, StatisticsValueTest,
    testing::Values(
        ValueCase{"NominalTimeInHours", [](TFormParams& p) { p.NominalTime = 0.125; },
                  "<td>Nominal Time: </td>",
                  "       <td align=\"center\"><span class=\"Con_statics\">3.0 h </td>"},
        ValueCase{"DayQualityThreeDecimals", [](TFormParams& p) { p.DayQuality = 0.8; },
                  "<td>Day Quality: </td>",
                  "       <td align=\"center\"><span class=\"Con_statics\">0.800</td>"},
        ValueCase{"TotalPointsOneDecimal", [](TFormParams& p) { p.AvailTotal = 812.96; },
                  "<td>Total Available Points: </td>",
                  "       <td align=\"center\"><span class=\"Con_statics\">813.0</td>"},
        ValueCase{"CountWithoutDecimals", [](TFormParams& p) { p.NumFlying = 27; },
                  "<td>Launched:</td>",
                  "   <td align=\"center\"><span class=\"Con_statics\">27</td>"},
        ValueCase{"NobodyInGoalShowsMidnight", [](TFormParams& p) { p.FirstESTime = 0; },
                  "<td>First in Goal </td>",
                  "       <td align=\"center\"><span class=\"Con_statics\">00:00:00</td>"},
        ValueCase{"EmptyFirstPilot", [](TFormParams& p) { p.FirstESPilot = ""; },
                  // The pilot's row, below "First in Goal", has an empty label.
                  "<tr class=\"Con_statics\"><td></td>",
                  "       <td align=\"center\"><span class=\"Con_statics\"></td>"},
        ValueCase{"TimeJustBeforeMidnightStaysOnItsDay",
                  [](TFormParams& p) { p.BestTime = 0.99999999; }, "<td>Fastest Time: </td>",
                  "       <td align=\"center\"><span class=\"Con_statics\">23:59:59</td>"}),
    testing_support::CaseName());

}  // namespace
