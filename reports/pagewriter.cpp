/*
 * Shared helpers for report pages: HTML escaping, the page head and page-break blocks, date and
 * time texts, a logo data URL, finding a free file name, writing a page whole, and handing a
 * written page to a registered printer function. The only mutable module state is the printer
 * pointer, which is swapped and read atomically; the logo URL is built once, on first use.
 */
#include "reports/pagewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/message.h"
#include "base/paths.h"
#include "base/registra.h"
#include "base/wholefile.h"
#include "reports/textescape.h"

namespace {

// TDateTime counts days, so a fraction of a day times this gives seconds.
constexpr long long kSecondsPerDay = 86'400;

std::atomic<TReportPrinter> g_printer{nullptr};

// "HH:MM:SS" of a count of seconds within one day.
DString ClockText(long long seconds) {
    DString text;
    // Example: 3725 gives 01:02:05; callers keep seconds below 86,400.
    text.Format("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

DString DayText(long long day_count) {
    TTemps day;
    day.SetFromDateTime(static_cast<TDateTime>(day_count));
    return day.DateText();
}

// Percent-encodes everything but letters, digits and a few marks, so the URL
// holds no quote, blank, '=', '<' or '>' and can stand unquoted in a tag.
DString PercentEncoded(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    DString out;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == ':' || c == '/' ||
                     c == ',' || c == ';' || c == '(' || c == ')';
        if (plain) {
            out << static_cast<char>(c);
        } else {
            // Every other byte becomes % followed by two upper-case hex digits of its high and low
            // halves, so a blank (0x20) gives %20 and '=' gives %3D.
            out << '%' << kHex[c >> 4] << kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

void AppendEscaped(DString& out, const DString& text) {
    // Null or empty text appends nothing.
    if (text.IsNull() || text.IsEmpty()) return;
    out << EscapeHtmlText(text);
}

void AppendPageHead(DString& page, const DString& title) {
    page << "<html>" << kCrLf;
    page << "<head>" << kCrLf;
    page << "<meta charset=\"utf-8\">" << kCrLf;
    page << "<title>";
    AppendEscaped(page, title);
    page << "</title>" << kCrLf;
    page << "<link rel=\"stylesheet\" type=\"text/css\" href=\"estils.css\" />" << kCrLf;
    page << "</head>" << kCrLf;
    page << "<body>" << kCrLf;
}

void AppendPageBreak(DString& page_text, int page) {
    page_text << "<p CLASS=page align=center> </p>" << kCrLf;
    page_text << "<div align=left CLASS=Cabezera>" << kCrLf;
    page_text << "    <p>Page " << page << "</p>" << kCrLf;
    page_text << "</div>" << kCrLf;
}

DString ReportTimeText(TDateTime value) {
    if (!IsCalendarDateTime(value)) return "";
    if (value < 1) return TimeOfDayText(value);
    double whole = std::floor(value);
    // A whole value has no time part and shows the date alone.
    if (whole == value) return DayText(static_cast<long long>(whole));
    long long day_count = static_cast<long long>(whole);
    long long seconds = std::llround((value - whole) * kSecondsPerDay);
    // Rounding can reach a full day, which rolls into the next date: 2.9999999 gives day 3 at
    // 00:00:00. TimeOfDayText clamps to 23:59:59 instead.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++day_count;
    }
    DString text = DayText(day_count);
    text << " " << ClockText(seconds);
    return text;
}

DString TimeOfDayText(TDateTime value) {
    if (!IsCalendarDateTime(value)) return "";
    double fraction = value - std::floor(value);
    long long seconds = std::llround(fraction * kSecondsPerDay);
    // A time a fraction of a second before midnight stays on its own day.
    if (seconds >= kSecondsPerDay) seconds = kSecondsPerDay - 1;
    return ClockText(seconds);
}

const DString& LogoUrl() {
    // The function-local static is built by the lambda once, on the first call; later calls return
    // the same text.
    static const DString url = [] {
        const std::string svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='250' height='36' "
            "viewBox='0 0 250 36'>"
            "<path d='M3 27 Q20 3 46 8 Q31 14 25 30 Z' fill='#1d5a9e'/>"
            "<path d='M25 30 Q31 14 46 8 Q40 19 41 31 Z' fill='#e08a1e'/>"
            "<text x='54' y='25' font-family='Arial,Helvetica,sans-serif' font-size='17' "
            "font-weight='bold' fill='#1d5a9e'>Ventalo Competition</text></svg>";
        DString text("data:image/svg+xml,");
        text << PercentEncoded(svg);
        return text;
    }();
    return url;
}

bool WriteReportFile(const DString& path, const DString& text) {
    std::string error;
    if (WriteWholeFile(path.Text(), text.Text(), static_cast<size_t>(text.Length()), error))
        return true;
    LogWrite(error.c_str(), true);
    return false;
}

DString FreeReportFileName(const DString& directory, DString& error) {
    // Names are tried from a random start, wrapping modulo 1000: a start of 998 tries 998, 999, 0,
    // 1 and so on, so each of the 1,000 names is tried once.
    const int first = std::rand() % 1000;
    for (int i = 0; i < 1000; ++i) {
        DString name("Arxiu");
        name << (first + i) % 1000 << ".htm";
        DString path = Join(ToPosixPath(directory), name);
        std::error_code ignored;
        // symlink_status does not follow links, so a name held by a link, even a dangling one,
        // counts as taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path.Text(), ignored)))
            return path;
    }
    error = "";
    error << "Every report name from Arxiu0.htm to Arxiu999.htm is taken in " << directory
          << "; remove old report pages there (or name the page yourself).";
    return DString("");
}

DString OutputProblem(const DString& target, const DString& database_path) {
    return DString(OutputTargetProblem(target.Text(), database_path.Text()).c_str());
}

TReportPrinter SetReportPrinter(TReportPrinter printer) { return g_printer.exchange(printer); }

bool PrintReportFile(const DString& path) {
    // A single atomic load, paired with the exchange in SetReportPrinter, which hands back the
    // printer it replaced.
    TReportPrinter printer = g_printer.load();
    if (printer != nullptr) return printer(path);
    // Without a printer, the user is told where the page is and false is returned.
    ReportNoPrinter(path);
    return false;
}

void ReportNoPrinter(const DString& path) {
    DString text("No printer is available. The report was written to ");
    text << path;
    LogWrite(text.Text(), true);
    ShowMessage(text);
}
