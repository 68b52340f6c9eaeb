#include "reports/pagewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/message.h"
#include "base/registra.h"
#include "reports/textescape.h"

namespace {

constexpr long long kSecondsPerDay = 86'400;

std::atomic<TReportPrinter> g_printer{nullptr};

// "HH:MM:SS" of a count of seconds within one day.
DString ClockText(long long seconds) {
    DString text;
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
            out << '%' << kHex[c >> 4] << kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

void AppendEscaped(DString& out, const DString& text) {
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
    if (whole == value) return DayText(static_cast<long long>(whole));
    long long day_count = static_cast<long long>(whole);
    long long seconds = std::llround((value - whole) * kSecondsPerDay);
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
    // Opening without blocking: a FIFO without a reader fails at once
    // instead of waiting for ever, and one with a reader is refused below.
    int fd = ::open(path.Text(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const char* at = text.Text();
    size_t left = static_cast<size_t>(text.Length());
    while (ok && left > 0) {
        ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

DString OutputProblem(const DString& target, const DString& database_path) {
    namespace fs = std::filesystem;
    DString problem("");
    std::error_code error;
    fs::file_status status = fs::status(target.Text(), error);
    if (error && status.type() != fs::file_type::not_found) {
        problem << "The output file " << target
                << " cannot be checked: " << error.message().c_str();
        return problem;
    }
    if (!fs::exists(status)) return problem;
    if (!fs::is_regular_file(status)) {
        problem << "The output file " << target
                << " exists and is not a regular file; report pages and stylesheets are written "
                   "to regular files only.";
        return problem;
    }
    if (fs::equivalent(target.Text(), database_path.Text(), error) && !error) {
        problem << "The output file " << target << " is the competition file " << database_path
                << "; writing a page or stylesheet there would destroy the competition. Choose "
                   "another output file.";
    }
    return problem;
}

TReportPrinter SetReportPrinter(TReportPrinter printer) { return g_printer.exchange(printer); }

bool PrintReportFile(const DString& path) {
    TReportPrinter printer = g_printer.load();
    if (printer != nullptr) return printer(path);
    ReportNoPrinter(path);
    return false;
}

void ReportNoPrinter(const DString& path) {
    DString text("No printer is available. The report was written to ");
    text << path;
    LogWrite(text.Text(), true);
    ShowMessage(text);
}
