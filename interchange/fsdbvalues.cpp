// Times, dates and numbers as the .fsdb format writes them.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "interchange/fsdb.h"

namespace interchange {

namespace {

// Converts the minute difference between two UTC offsets into a fraction of a day, because
// date-times here count days.
constexpr double kMinutesPerDay = 1440;
// 30 December 1899, day 0 of the competition file's date-times.
constexpr std::chrono::sys_days kEpoch = std::chrono::year_month_day{
    std::chrono::year{1899}, std::chrono::December, std::chrono::day{30}};

// Exactly `count` digits at text[at]; -1 when they are not there.
int Digits(const std::string& text, size_t at, size_t count) {
    // Checks the length first, so the loop never reads past the end of a short text such as
    // "2024-1".
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        // Digits is only called with counts of 2 and 4, so the value stays below 10000 and cannot
        // overflow.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The day of a calendar date; nullopt when there is no such day.
std::optional<DateTime> Day(int year, int month, int day) {
    // The date is built before the range check, and ok() then rejects dates that do not exist,
    // such as 2023-02-29 or month 13.
    std::chrono::year_month_day date{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    if (year < 1900 || year > 9999 || !date.ok()) return std::nullopt;
    // Counts days from kEpoch. For example, 1900-01-01 is two days after 30 December 1899, so it
    // gives 2.
    return static_cast<DateTime>((std::chrono::sys_days{date} - kEpoch).count());
}

// A date-time of the calendar (years 1 to 9999), or day 0: a competition
// file may hold any real in a date-time column.
DateTime OnCalendar(DateTime value) {
    return std::isfinite(value) && value > -693593 && value < 2958466 ? value : 0;
}

}  // namespace

DateTime AtOffset(const FsTime& time, int offset_minutes) {
    // time.local is the wall clock at time.offsetMinutes. Adding the difference moves it to
    // another offset. For example, 10:00 at +120 moved to offset 0 adds (0 - 120) / 1440 = -1/12
    // day, which gives 08:00.
    return time.local + (offset_minutes - time.offsetMinutes) / kMinutesPerDay;
}

std::optional<DateTime> ParseFsDate(const std::string& text) {
    // Only the exact shape YYYY-MM-DD is accepted, with no shorter fields and no trailing text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    return Day(year, month, day);
}

std::optional<FsTime> ParseFsTime(const std::string& text) {
    // Twenty characters is the shortest valid text: 19 for the date and time, plus at least a 'Z'.
    if (text.size() < 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    std::optional<DateTime> day = ParseFsDate(text.substr(0, 10));
    int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    // Only seconds 0 to 59 are accepted, so a leap second of 60 is rejected.
    if (!day || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    size_t at = 19;
    double fraction = 0;
    // The length check above guarantees that index 19 exists.
    if (text[at] == '.') {
        size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        // A '.' with no digits after it is rejected.
        if (at == first) return std::nullopt;
        // The digits are read as a decimal fraction. For example, ".25" gives 0.25 of a second.
        fraction = std::stod("0." + text.substr(first, at - first));
    }
    FsTime out;
    // After the optional fraction, the text must end in exactly "Z" or in a six-character "+hh:mm"
    // or "-hh:mm".
    if (at + 1 == text.size() && text[at] == 'Z') {
        out.offsetMinutes = 0;
    } else {
        if (at + 6 != text.size() || (text[at] != '+' && text[at] != '-') || text[at + 3] != ':')
            return std::nullopt;
        int oh = Digits(text, at + 1, 2), om = Digits(text, at + 4, 2);
        if (oh < 0 || oh > 14 || om < 0 || om > 59) return std::nullopt;
        // For example, "-05:30" gives -(5 * 60 + 30) = -330 minutes.
        out.offsetMinutes = (text[at] == '-' ? -1 : 1) * (oh * 60 + om);
    }
    // Only the local time is stored; the offset is kept beside it and not applied. For example,
    // 12:00:00 adds 43200 / 86400 = 0.5 day.
    out.local = *day + (hour * 3600 + minute * 60 + second + fraction) / 86400.0;
    return out;
}

std::string FsDateText(DateTime day) {
    // Values off the calendar are written as day 0, which is 1899-12-30.
    day = OnCalendar(day);
    auto date =
        std::chrono::year_month_day{kEpoch + std::chrono::days{static_cast<int>(std::floor(day))}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string FsTimeText(DateTime local, int offset_minutes) {
    local = OnCalendar(local);
    // To the second: a date-time that is a whole second short of one (the
    // reals of the competition file) still writes that second.
    long long seconds = std::llround(local * 86400.0);
    // This is floored division. For example, seconds = -1 gives day -1 and of_day 86399, where
    // plain division would give day 0 and a negative time.
    long long day = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    long long of_day = seconds - day * 86400;
    // The sign is written separately and the magnitude is split into hours and minutes. For
    // example, -330 is written as "-05:30". Offset 0 is written "+00:00", never "Z".
    int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char text[48];
    std::snprintf(text, sizeof text, "%sT%02lld:%02lld:%02lld%c%02d:%02d",
                  FsDateText(static_cast<DateTime>(day)).c_str(), of_day / 3600, of_day / 60 % 60,
                  of_day % 60, offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::optional<double> ParseFsNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars does not accept a leading '+', so it is skipped here.
    if (*first == '+') ++first;
    double value = 0;
    auto [stop, error] = std::from_chars(first, last, value);
    // The whole text must be consumed, so "1.5m" and " 1" are rejected. Values out of double's
    // range, "inf" and "nan" are also rejected.
    if (error != std::errc() || stop != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FsNumber(double value) {
    // Infinities and NaN are written as "0".
    if (!std::isfinite(value)) return "0";
    char text[400];
    // Fixed notation writes the shortest digits that read back to the same double, with no
    // exponent. For example, 1e-5 is written as "0.00001".
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(text, end);
}

const std::string* FindAttribute(const FsAttributes& attributes, const std::string& name) {
    // The search is linear and returns the first matching name. With duplicate names, only the
    // first counts; null means the name is absent.
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::vector<FsOfficialTask> OfficialResults(const FsCompetition& competition) {
    std::vector<FsOfficialTask> tasks;
    for (const FsTask& task : competition.tasks) {
        FsOfficialTask official;
        official.id = task.id;
        official.name = task.name;
        official.params = task.scoreParams;
        for (const FsTaskParticipant& p : task.participants) {
            // Only participants that have a result or a no-distance mark are entered. Because
            // entries are keyed by id, a repeated id keeps the later entry.
            if (p.result) official.byPilot[p.id] = *p.result;
            if (!p.noDistance.empty()) official.noDistance[p.id] = p.noDistance;
        }
        tasks.push_back(std::move(official));
    }
    return tasks;
}

}  // namespace interchange
