#include "base/ttemps.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Day 0 of the date-time scale.
constexpr sys_days kEpoch = sys_days{std::chrono::year{1899} / 12 / 30};
constexpr int64_t kMillisecondsPerDay = 86'400'000;
// The first and the last day of the calendar, as day counts.
constexpr double kFirstDay = -693'593;  // 0001-01-01
constexpr double kLastDay = 2'958'465;  // 9999-12-31

void SetFromClock(TTemps& t, const std::tm& parts, int milliseconds) {
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.seconds = static_cast<float>(parts.tm_sec + milliseconds * 0.001);
}

// Seconds since 1970 and the millisecond part of "now".
std::time_t NowSeconds(int& milliseconds) {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    milliseconds = static_cast<int>(ms % 1000);
    return static_cast<std::time_t>(ms / 1000);
}

}  // namespace

TDateTime DateTimeFromDate(int year, int month, int day) {
    sys_days date{std::chrono::year{year} / month / day};
    return static_cast<TDateTime>((date - kEpoch).count());
}

void TTemps::SetNow() {
    int milliseconds;
    std::time_t seconds_now = NowSeconds(milliseconds);
    std::tm parts{};
    localtime_r(&seconds_now, &parts);
    SetFromClock(*this, parts, milliseconds);
}

void TTempsUTC::SetNow() {
    int milliseconds;
    std::time_t seconds_now = NowSeconds(milliseconds);
    std::tm parts{};
    gmtime_r(&seconds_now, &parts);
    SetFromClock(*this, parts, milliseconds);
}

bool IsCalendarDateTime(TDateTime dt) { return dt >= kFirstDay && dt < kLastDay + 1; }

void TTemps::SetFromDateTime(TDateTime dt) {
    if (!IsCalendarDateTime(dt)) {
        *this = TTemps();
        return;
    }
    // The whole part counts days; the fraction is the time of day whatever the
    // sign of the value (so -1.25 is 29 December 1899, 06:00).
    double whole = std::trunc(dt);
    int64_t ms = std::llround(std::fabs(dt - whole) * kMillisecondsPerDay);
    int64_t day_count = static_cast<int64_t>(whole);
    if (ms >= kMillisecondsPerDay) {
        ms -= kMillisecondsPerDay;
        day_count += dt < 0 ? -1 : 1;
    }
    year_month_day date{kEpoch + days{day_count}};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
    hour = static_cast<int>(ms / 3'600'000);
    minute = static_cast<int>(ms / 60'000 % 60);
    int whole_seconds = static_cast<int>(ms / 1000 % 60);
    seconds = static_cast<float>(whole_seconds + (ms % 1000) * 0.001);
}

TDateTime TTemps::ToDateTime() const {
    double time_of_day = (hour * 3600.0 + minute * 60.0 + std::trunc(seconds)) / 86400.0;
    if (year <= 0) return time_of_day;
    return DateTimeFromDate(year, month, day) + time_of_day;
}

double TTemps::SecondsSince1970() const {
    double day_seconds = 0;
    if (year > 0) {
        sys_days date{std::chrono::year{year} / month / day};
        day_seconds = static_cast<double>(date.time_since_epoch().count()) * 86400.0;
    }
    double milliseconds = std::round(static_cast<double>(seconds) * 1000.0);
    return day_seconds + hour * 3600.0 + minute * 60.0 + milliseconds / 1000.0;
}

double TTemps::Difference(const TTemps& a, const TTemps& b) {
    return a.SecondsSince1970() - b.SecondsSince1970();
}

DString TTemps::DateText() const {
    DString text;
    text.Format("%d-%02d-%02d", year, month, day);
    return text;
}

DString TTemps::TimeText() const {
    DString text;
    text.Format("%02d:%02d:%02d", hour, minute, static_cast<int>(seconds));
    return text;
}

DString TTemps::DateTimeText() const {
    DString text = DateText();
    text << " " << TimeText();
    return text;
}
