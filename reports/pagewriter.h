// Pieces every report page shares: HTML escaping, the page head, the
// page-break block, the time texts of the results tables, the logo, the one
// write of a finished page and the hand-over of a page to the printer.
//
// Every line a report writes ends in "\r\n" (kCrLf). Texts that come from the
// competition file or from the user go through AppendEscaped; numbers and the
// system's own HTML are written as they stand.
//
// Thread rules: the functions keep no state except the registered printer,
// which is set from the main thread before any report job runs.
#pragma once

#include "base/dstring.h"
#include "base/ttemps.h"

inline constexpr const char* kCrLf = "\r\n";

// Appends text with &, <, > and " replaced by their character references.
void AppendEscaped(DString& out, const DString& text);

// "<html>", "<head>", the charset declaration, "<title>" title "</title>",
// the stylesheet link, "</head>", "<body>"; title is escaped.
void AppendPageHead(DString& page, const DString& title);

// The block that opens printed page `page`: "<p CLASS=page align=center> </p>",
// "<div align=left CLASS=Cabezera>", "    <p>Page " page "</p>", "</div>".
void AppendPageBreak(DString& page_text, int page);

// Text of a date-time value in a results table: a value below one day as a
// time of day "HH:MM:SS", a whole number of days as "YYYY-MM-DD", anything
// else as "YYYY-MM-DD HH:MM:SS"; seconds rounded to the nearest second. A
// value outside the calendar (IsCalendarDateTime) is the empty text.
DString ReportTimeText(TDateTime value);
// The time of day of a date-time value, "HH:MM:SS", the date part ignored;
// the empty text for a value outside the calendar.
DString TimeOfDayText(TDateTime value);

// The maker's logo: a data: URL of a small picture, written without quotes,
// blanks or '=' so that it stands unquoted in an img tag and shows offline.
const DString& LogoUrl();

// Writes text as the whole of path (base/wholefile.h: a failed write leaves
// an existing file as it was). False, with the reason in the log, when the
// file cannot be written whole or is not a regular file (a FIFO or a device
// is never written to, and never waited on).
bool WriteReportFile(const DString& path, const DString& text);

// A report page name that no file in directory has: "Arxiu", a number from
// 0 to 999 and ".htm", the number drawn at random (the runtime's generator)
// and, when that name is taken, the next free one. "" with a message in
// error when all 1,000 names are taken: an earlier page is never
// overwritten silently.
DString FreeReportFileName(const DString& directory, DString& error);

// Why a report page or stylesheet must not be written to target: it is the
// competition file at database_path or a file SQLite keeps beside it (under
// any name), it exists but is not a regular file, or it cannot be looked
// at (OutputTargetProblem). "" when target may be written. Never throws.
DString OutputProblem(const DString& target, const DString& database_path);

// Sends a written report file to the printer. The user interface registers
// the function that renders and prints a page; without one nothing is
// printed and the user is told so. Returns whether the page was handed on.
using TReportPrinter = bool (*)(const DString& path);
TReportPrinter SetReportPrinter(TReportPrinter printer);
bool PrintReportFile(const DString& path);
// Tells the user (and the log) that no printer is available and where the
// page was written: "No printer is available. The report was written to "
// path. For printers that find no printer.
void ReportNoPrinter(const DString& path);
