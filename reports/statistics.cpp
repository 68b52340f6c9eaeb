/*
 * Builds the HTML statistics block that closes a task report: a table whose left column lists
 * pilot counts and tops, and whose right column lists formula parameters, validities, weights and
 * available points. The right column is added only when GapVersion is nonzero. Small row helpers
 * each append a fixed run of lines, every one ended by kCrLf, to the same DString. Numbers are not
 * formatted here: they take the text's decimals setting, which the two column builders change
 * before each group of rows. The column builders rely on running in order, because the left column
 * leaves the outer row open for the right one.
 */
#include "reports/statistics.h"

#include <cmath>

#include "reports/pagewriter.h"
#include "reports/textescape.h"

namespace {

// The value cell of the pilot-count rows and of every later row.
constexpr const char* kCountCell = "   <td align=\"center\"><span class=\"Con_statics\">";
constexpr const char* kValueCell = "       <td align=\"center\"><span class=\"Con_statics\">";

// Every line of the block passes through here, so each one ends with the same kCrLf terminator.
void Line(DString& text, const char* line) { text << line << kCrLf; }

// Pilot-count row: opening line, label line, value cell, closing line.
void CountRow(DString& text, const char* open, const char* label_line, double value,
              const char* close = "  </tr>") {
    // The count arrives as a double and is printed with the text's current decimals; PilotsColumn
    // sets 0 first, so a count of 12 appears as "12".
    Line(text, open);
    Line(text, label_line);
    text << kCountCell << value << "</td>" << kCrLf;
    Line(text, close);
}

// A later row whose label is written as "<td>" label "</td>" after the row
// tag; unit is the piece that closes the value cell.
template <class Value>
void LabelledRow(DString& text, const char* open, const char* label, const Value& value,
                 const char* unit, const char* close) {
    Line(text, open);
    // The label is streamed as given, with no escaping; every caller passes a literal, and the
    // pilot-name row passes "" and puts its escaped text in the value cell.
    text << "       <tr class=\"Con_statics\"><td>" << label << "</td>" << kCrLf;
    // unit closes the value cell, so a caller passing " Km </td>" gets "12.5 Km </td>" with the
    // unit inside the cell.
    text << kValueCell << value << unit << kCrLf;
    Line(text, close);
}

void TopsRow(DString& text, const char* label, double value, const char* unit,
             const char* close = "      </tr>") {
    // One caller passes a close with trailing blanks; every other tops row uses the default close.
    LabelledRow(text, "     <tr class=\"Con_statics\">", label, value, unit, close);
}

void TimeRow(DString& text, const char* label, TDateTime value) {
    // The time is turned into text by TimeOfDayText before it reaches the row, and "</td>" is
    // passed as the unit, so no unit follows it.
    LabelledRow(text, "     <tr class=\"Con_statics\">", label, TimeOfDayText(value), "</td>",
                "      </tr>");
}

// The value cell is closed by a plain "</td>"; the decimals are whatever the caller last set.
void FormulaRow(DString& text, const char* label, double value, const char* close = "     </tr>") {
    LabelledRow(text, "     <tr class=\"Con_statics\">", label, value, "</td>", close);
}

// A parameter row whose label line is given whole (one of them is indented
// differently from the others).
void ParameterRow(DString& text, const char* label_line, double value, const char* unit) {
    Line(text, "     <tr class=\"Con_statics\">");
    Line(text, label_line);
    // FormulaColumn sets no decimals before its parameter rows, so they keep the one decimal that
    // PilotsColumn leaves set.
    text << kValueCell << value << unit << kCrLf;
    Line(text, "     </tr>");
}

// Spacer or heading row: first_cell is either a whole row-and-cell line or a heading cell, and the
// value cell is left empty.
void EmptyFormulaRow(DString& text, const char* first_cell) {
    Line(text, "     <tr class=\"Con_statics\">");
    Line(text, first_cell);
    Line(text, "       <td align=\"center\"><span class=\"Con_statics\"></td>");
    Line(text, "     </tr>");
}

// Opens the outer table, its row and the left cell's inner table; at the end it closes only the
// inner table and the left cell, so the outer row stays open for FormulaColumn.
void PilotsColumn(DString& text, const TFormParams& p) {
    Line(text, "<p class=\"Contenido\">&nbsp;</p>");
    Line(text, "<table width=\"975\" border=\"2\" cellspacing=\"0\" cellpadding=\"0\">");
    Line(text, " <tr align=\"center\" valign=\"middle\">");
    Line(text, "   <td width=\"37%\" class=\"Contenido\">");
    Line(text,
         "<table width=\"97%\" border=\"0\" align=\"center\" cellspacing=\"0\" cellpadding=\"0\">");

    Line(text, "<tr class=\"Con_statics\">");
    Line(text, "<td width=\"189\" class=\"Cab_statics\">General Task Statics</td>");
    Line(text, "<td width=\"102\" align=\"center\">&nbsp;</td>");
    Line(text, "</tr>");

    Line(text, "<tr class=\"Con_statics\">");
    Line(text, "<td width=\"189\">&nbsp;</td>");
    Line(text, "<td align=\"center\">&nbsp;</td>");
    Line(text, "</tr>");

    Line(text, "<tr class=\"Con_statics\">");
    Line(text, "<td width=\"189\" class=\"Cab_statics\">Pilots</td>");
    Line(text, "   <td align=\"center\">&nbsp;</td>");
    Line(text, "  </tr>");

    // From here on counts print with no decimals, until the Tops heading switches to one.
    text.SetDecimals(0);
    Line(text, "   <tr class=\"Con_statics\"><td>Total:</td>");
    // The Total row is written inline because, unlike CountRow, it has no separate opening line
    // before its label line.
    text << kCountCell << p.NumResults << "</td>" << kCrLf;
    Line(text, "  </tr>");

    const char* open = " <tr class=\"Con_statics\">";
    CountRow(text, open, "   <tr class=\"Con_statics\"><td>Absent:</td>", p.NumABS);
    CountRow(text, open, "   <tr class=\"Con_statics\"><td>Present:</td>", p.NumPresent);
    CountRow(text, open, "   <tr class=\"Con_statics\"><td>Launched:</td>", p.NumFlying);

    // Example: 40 results, 5 absent, 3 did not fly and 30 present give 2, so the row appears; a
    // result of 0 leaves the row out.
    int not_processed = NotYetProcessed(p);
    if (not_processed > 0) {
        Line(text, open);
        Line(text, "   <tr class=\"Con_statics\"><td>Not Yet Processed </td>");
        text << "   <td align=\"center\" bgcolor=\"#FFFFFF\"><span class=\"Con_statics\">"
             << not_processed << "</td>" << kCrLf;
        Line(text, "  </tr>");
    }

    CountRow(text, open, "   <tr class=\"Con_statics\"><td>Reached End of Speed Section: </td>",
             p.NumES);
    CountRow(text, open, "   <tr class=\"Con_statics\"><td>Reached Distance Goal: </td>",
             p.NumGoal);
    CountRow(text, open, "  <tr class=\"Con_statics\"><td>Minimum Distance Assigned </td>",
             p.NumLOMarked);
    // This is the last count row, and it uses its own opening and closing lines instead of `open`
    // and the default close.
    CountRow(text, "<tr class=\"Con_statics\">",
             "   <tr class=\"Con_statics\"><td>Did Not Fly </td>", p.NumDNF, "      </tr>");

    Line(text, "     <tr class=\"Con_statics\">");
    Line(text, "       <td>&nbsp;</td>");
    Line(text, "       <td align=\"center\"><span class=\"Con_statics\">&nbsp;</td>");
    Line(text, "      </tr>");

    Line(text, "     <tr class=\"Con_statics\">");
    Line(text, "       <td width=\"189\" class=\"Cab_statics\">Tops</td>");
    Line(text, "       <td align=\"center\">&nbsp;</td>");
    Line(text, "      </tr>");

    // Distances and speed print with one decimal; the time rows are text and are not affected.
    text.SetDecimals(1);
    TopsRow(text, "Sum of Flown Distances:", p.SumDistance, " Km </td>");
    TopsRow(text, "Average Distance of Launched Pilots: ", p.MeanDistance, " Km </td>",
            "      </tr>        ");
    TopsRow(text, "Maximum Distance: ", p.BestDistance, " Km </td>");
    TopsRow(text, "Maximum Speed: ", p.BestSpeed, "Km/h </td>");
    TimeRow(text, "Fastest Time: ", p.BestTime);
    TimeRow(text, "Earliest Start Time With Goal Reached: ", p.FirstStartTime);
    TimeRow(text, "First in Goal ", p.FirstESTime);
    // The first pilot in goal comes from data, so the name is HTML-escaped before it goes into the
    // value cell under an empty label.
    LabelledRow(text, "     <tr class=\"Con_statics\">", "", EscapeHtmlText(p.FirstESPilot),
                "</td>", "      </tr>");

    // Three blank spacer rows pad the left column.
    for (int i = 0; i < 3; ++i) {
        Line(text, "     <tr class=\"Con_statics\">");
        Line(text, "       <tr class=\"Con_statics\"><td>&nbsp;</td>");
        Line(text, "       <td align=\"center\">&nbsp;</td>");
        Line(text, "      </tr>");
    }

    Line(text, "    </table>");
    Line(text, "    </td>");
}

// Appended only when GapVersion is nonzero; it adds a spacer cell and the right column, then
// closes the outer row that PilotsColumn left open.
void FormulaColumn(DString& text, const TFormParams& p) {
    Line(text, "        <td >&nbsp;</td>");
    Line(text, "   <td width=\"37%\" class=\"Contenido\">");
    Line(text,
         "    <table width=\"97%\" border=\"0\" align=\"center\" cellspacing=\"0\" "
         "cellpadding=\"0\">");
    Line(text, "    <tr>");
    Line(text, "    <td width=\"189\" class=\"Cab_statics\">Scoring formula: </td>");
    // The heading shows the same GapVersion field that AppendTaskStatistics tests to decide
    // whether this column appears.
    text << "    <td width=\"189\" class=\"Cab_statics\">GAP version " << p.GapVersion << "</td>"
         << kCrLf;
    Line(text, "    </tr>");

    Line(text, "    <tr class=\"Con_statics\">");
    Line(text, "    <td class=\"Cab_statics\">&nbsp;</td>");
    Line(text, "    <td><div align=\"center\"><span class=\"Con_statics\"></div></td>");
    Line(text, "    </tr>");

    Line(text, "    <tr class=\"Con_statics\">");
    Line(text, "    <td width=\"189\" class=\"Cab_statics\">Formula Parameter </td>");
    Line(text, "       <td><div align=\"center\"><span class=\"Con_statics\"></div></td>");
    Line(text, "     </tr>");

    ParameterRow(text, "       <tr class=\"Con_statics\"><td>Minimum Distance: </td>",
                 p.MinDistance, " Km </td>");
    ParameterRow(text, "       <tr class=\"Con_statics\"><td>Nominal Distance: </td>",
                 p.NominalDistance, " Km </td>");
    // NominalTime is multiplied by 24 and labelled in hours: 0.0625 becomes 1.5, printed as "1.5
    // h" at one decimal.
    ParameterRow(text, "     <tr class=\"Con_statics\"><td>Nominal Time: </td>", p.NominalTime * 24,
                 " h </td>");
    ParameterRow(text, "       <tr class=\"Con_statics\"><td>Nominal Goal: </td>", p.NominalGoal,
                 " % </td>");

    EmptyFormulaRow(text, "       <tr class=\"Con_statics\"><td>&nbsp;</td>");
    EmptyFormulaRow(text, "       <td class=\"Cab_statics\">Day Quality </td>");

    // Validities and day quality print with three decimals.
    text.SetDecimals(3);
    FormulaRow(text, "C Launch: ", p.LaunchValidity);
    FormulaRow(text, "C Distance:", p.DistanceValidity);
    FormulaRow(text, "C Time: ", p.TimeValidity);
    FormulaRow(text, "Day Quality: ", p.DayQuality, "     </tr>         ");

    EmptyFormulaRow(text, "       <tr class=\"Con_statics\"><td>&nbsp;</td>");
    EmptyFormulaRow(text, "       <td class=\"Cab_statics\"><strong>Scoring</strong></td>");

    // The distance weight still prints with three decimals; the points that follow switch back to
    // one.
    FormulaRow(text, "Distance Weight:", p.DistanceWeight);
    // Points print with one decimal, and the text is left at this setting when the block ends.
    text.SetDecimals(1);
    FormulaRow(text, "Available Distance Points: ", p.AvailDistance);
    FormulaRow(text, "Available Time Points: ", p.AvailSpeed);
    FormulaRow(text, "Available Departure Points: ", p.AvailDeparture);
    FormulaRow(text, "Available Arrival Points: ", p.AvailArrival);
    FormulaRow(text, "Total Available Points: ", p.AvailTotal);

    Line(text, "    </table>");
    Line(text, "    </td>");
    // Closes the outer row that PilotsColumn opened.
    Line(text, "      </tr>");
}

}  // namespace

int NotYetProcessed(const TFormParams& p) {
    // The difference is truncated toward zero and clamped at 0, so 40 − 5 − 3 − 35 = −3 yields 0
    // instead of a negative count.
    double difference = std::trunc(p.NumResults - p.NumABS - p.NumDNF - p.NumPresent);
    return difference > 0 ? static_cast<int>(difference) : 0;
}

void AppendTaskStatistics(DString& text, const TFormParams& params) {
    PilotsColumn(text, params);
    // The left column always comes first, because the right column depends on the outer row it
    // leaves open.
    if (params.GapVersion != 0) FormulaColumn(text, params);
    // Closes the outer table whether or not the formula column was added.
    Line(text, "    </table>");
}
