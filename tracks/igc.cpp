#include "tracks/igc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/inputfile.h"

namespace tracks {
namespace {

constexpr size_t kMaxLineLength = 4096;
// The header scan reads no further than this many lines before the first
// fix.
constexpr int kMaxHeaderLines = 1000;
constexpr size_t kFixLength = 35;  // a B record without extensions
constexpr int32_t kSecondsPerDay = 86'400;
// A time of day that falls back by this much or more is the next day's.
constexpr int32_t kMidnightJump = kSecondsPerDay / 2;
constexpr int32_t kUnitsPerMilliminute = 100;
constexpr char kDosEndOfFile = '\x1a';
// Lines are read from a buffer this large; a line that does not fit in it
// is longer than kMaxLineLength anyway.
constexpr size_t kBufferSize = 256 * 1024;

// Control characters other than the tab: no IGC text holds them.
constexpr bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

// Whether the text holds a control character, eight bytes at a time: a
// word with a byte below 0x20 or equal to 0x7F (and, rarely, one next to
// such a byte) is looked at byte by byte.
bool HasControl(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101'0101'0101'0101, kHighs = 0x8080'8080'8080'8080;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
        const uint64_t del = word ^ (kOnes * 0x7f);
        if ((below | ((del - kOnes) & ~del & kHighs)) == 0) continue;
        for (size_t j = i; j < i + 8; ++j) {
            if (IsControl(static_cast<unsigned char>(text[j]))) return true;
        }
    }
    for (; i < text.size(); ++i) {
        if (IsControl(static_cast<unsigned char>(text[i]))) return true;
    }
    return false;
}

// The value of `count` decimal digits at `pos` of `text`, or -1 when the text
// is too short or one of them is not a digit.
int32_t Digits(std::string_view text, size_t pos, size_t count) {
    if (pos + count > text.size()) return -1;
    int32_t value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string TimeText(int32_t seconds) {
    seconds %= kSecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

// "HFPLTPILOTINCHARGE: Name": the text after the colon, or after the code
// when an old file writes none.
std::string HeaderValue(std::string_view line) {
    const size_t colon = line.find(':');
    return std::string(
        Trim(colon == std::string_view::npos ? line.substr(5) : line.substr(colon + 1)));
}

// Where a B record extension sits: the first byte's index and its width.
struct Extension {
    size_t pos = 0;
    size_t width = 0;
};

// Reads the text a line at a time and keeps what the track needs.
class IgcParser {
public:
    explicit IgcParser(const std::string& name, Track spare = {}) : name_(name) {
        track_.fixes = std::move(spare.fixes);
        track_.fixes.clear();
    }

    void Line(std::string_view line) {
        ++lineNumber_;
        if (ended_) return;
        if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        // CR LF, and the CR CR LF of a file whose line ends were converted
        // twice.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return;
        // Files from DOS-era tools may end in a Ctrl-Z.
        if (line.front() == kDosEndOfFile) {
            ended_ = true;
            return;
        }
        // A cut-off fix is only the file's end when nothing follows it.
        if (cutOffLine_ > 0) FailCutOff();
        if (HasControl(line)) {
            const auto c =
                static_cast<unsigned char>(*std::find_if(line.begin(), line.end(), [](char c) {
                    return IsControl(static_cast<unsigned char>(c));
                }));
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            Fail(std::string("binary data (byte ") + code + "), not IGC text");
        }
        switch (line.front()) {
            case 'B':
                // B records all have the first one's length (the I record
                // fixes it), so the file's size says how many can follow.
                if (bytes_ > 0 && track_.fixes.empty()) {
                    track_.fixes.reserve(bytes_ / (line.size() + 1));
                }
                ReadFix(line);
                break;
            case 'H':
                ReadHeader(line);
                break;
            case 'I':
                ReadExtensions(line);
                break;
            default:
                if (line.front() < 'A' || line.front() > 'Z') Fail("not an IGC record");
                break;  // records the check does not use
        }
    }

    // Reports a line longer than any IGC record, before it is held whole.
    [[noreturn]] void FailLongLine() {
        ++lineNumber_;
        Fail("line longer than " + std::to_string(kMaxLineLength) + " characters, not IGC text");
    }

    // The file's size, for the room its fixes take, reserved at the first.
    void ExpectBytes(uintmax_t bytes) { bytes_ = static_cast<size_t>(bytes); }

    Track Finish() {
        if (cutOffLine_ > 0 && track_.fixes.empty()) FailCutOff();
        if (track_.fixes.empty()) throw TrackError(name_ + ": no fix (B record) in the file");
        track_.lastFixCutOff = cutOffLine_ > 0;
        return std::move(track_);
    }

private:
    [[noreturn]] void FailCutOff() const {
        throw TrackError(name_ + ", line " + std::to_string(cutOffLine_) + ": truncated fix (" +
                         std::to_string(cutOffLength_) + " characters, " +
                         std::to_string(fixLength_) + " expected)");
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw TrackError(name_ + ", line " + std::to_string(lineNumber_) + ": " + what);
    }

    void ReadFix(std::string_view line) {
        if (line.size() < fixLength_) {
            // A file cut off inside its last fix (a download or copy that
            // stopped) keeps the fixes before it; anywhere else the file is
            // damaged.
            cutOffLine_ = lineNumber_;
            cutOffLength_ = line.size();
            return;
        }
        const int32_t hours = Digits(line, 1, 2), minutes = Digits(line, 3, 2),
                      seconds = Digits(line, 5, 2);
        if (hours < 0 || minutes < 0 || seconds < 0 || hours > 23 || minutes > 59 || seconds > 59) {
            Fail("bad fix time \"" + std::string(line.substr(1, 6)) + "\"");
        }
        Fix fix;
        fix.latitude = Coordinate(line, 7, 2, 'N', 'S', 90, latitudeDigits_, "latitude");
        fix.longitude = Coordinate(line, 15, 3, 'E', 'W', 180, longitudeDigits_, "longitude");
        if (line[24] != 'A' && line[24] != 'V') {
            Fail(std::string("bad fix validity '") + line[24] + "' (A or V expected)");
        }
        fix.valid = line[24] == 'A';
        fix.pressureAltitude = Altitude(line, 25, "pressure altitude");
        fix.gnssAltitude = Altitude(line, 30, "GNSS altitude");

        int32_t time = hours * 3600 + minutes * 60 + seconds + dayOffset_;
        if (!track_.fixes.empty()) {
            const int32_t previous = track_.fixes.back().time;
            if (time < previous && previous - time >= kMidnightJump) {
                dayOffset_ += kSecondsPerDay;
                time += kSecondsPerDay;
            }
            if (time == previous) return;
            if (time < previous) {
                Fail("fixes out of time order (" + TimeText(time) + " after " + TimeText(previous) +
                     ")");
            }
        }
        fix.time = time;
        track_.fixes.push_back(fix);
    }

    // A latitude (DDMMmmmN) or longitude (DDDMMmmmE) at `pos`, with the
    // extra minute digits of `extra` when the file declares them.
    int32_t Coordinate(std::string_view line, size_t pos, size_t degreeDigits, char positive,
                       char negative, int32_t maxDegrees, const std::optional<Extension>& extra,
                       const char* what) const {
        const int32_t degrees = Digits(line, pos, degreeDigits);
        const int32_t milliminutes = Digits(line, pos + degreeDigits, 5);
        const char hemisphere = line[pos + degreeDigits + 5];
        int32_t fraction = 0;
        if (extra) {
            // Digits below the thousandth of a minute; two of them reach
            // 1/100,000 of a minute (2 cm), further ones are dropped.
            const size_t used = std::min<size_t>(extra->width, 2);
            fraction = Digits(line, extra->pos, used);
            if (used == 1 && fraction > 0) fraction *= 10;
        }
        if (degrees < 0 || milliminutes < 0 || fraction < 0 || milliminutes >= 60'000 ||
            (hemisphere != positive && hemisphere != negative)) {
            Fail(std::string("bad ") + what);
        }
        const int64_t units =
            (int64_t{degrees} * 60'000 + milliminutes) * kUnitsPerMilliminute + fraction;
        if (units > int64_t{maxDegrees} * static_cast<int64_t>(kUnitsPerDegree)) {
            Fail(std::string(what) + " out of range");
        }
        return static_cast<int32_t>(hemisphere == positive ? units : -units);
    }

    // Five characters of metres, the first of them a minus sign for heights
    // below the reference.
    int32_t Altitude(std::string_view line, size_t pos, const char* what) const {
        const int32_t value = line[pos] == '-' ? Digits(line, pos + 1, 4) : Digits(line, pos, 5);
        if (value < 0) Fail(std::string("bad ") + what);
        return line[pos] == '-' ? -value : value;
    }

    // "I" NN then NN times SS FF CCC: the 1-based first and last byte of
    // each B record extension and its three-letter code.
    void ReadExtensions(std::string_view line) {
        const int32_t count = Digits(line, 1, 2);
        if (count < 0) Fail("bad extension list (I record)");
        if (line.size() < 3 + 7 * static_cast<size_t>(count)) {
            Fail("truncated extension list (I record)");
        }
        fixLength_ = kFixLength;
        latitudeDigits_.reset();
        longitudeDigits_.reset();
        for (int32_t i = 0; i < count; ++i) {
            const size_t at = 3 + 7 * static_cast<size_t>(i);
            const int32_t first = Digits(line, at, 2), last = Digits(line, at + 2, 2);
            if (first < static_cast<int32_t>(kFixLength) + 1 || last < first) {
                Fail("bad extension bytes in the extension list (I record)");
            }
            const Extension extension{static_cast<size_t>(first - 1),
                                      static_cast<size_t>(last - first + 1)};
            fixLength_ = std::max(fixLength_, static_cast<size_t>(last));
            const std::string_view code = line.substr(at + 4, 3);
            if (code == "LAD") latitudeDigits_ = extension;
            if (code == "LOD") longitudeDigits_ = extension;
        }
    }

    void ReadHeader(std::string_view line) {
        if (line.size() < 5) return;
        const std::string_view code = line.substr(2, 3);
        if (code == "DTE") {
            ReadDate(line.substr(5));
        } else if (code == "PLT") {
            track_.pilot = HeaderValue(line);
        } else if (code == "GTY") {
            track_.glider = HeaderValue(line);
        } else if (code == "CID") {
            track_.competitionId = HeaderValue(line);
        }
    }

    // "DDMMYY" or "DATE:DDMMYY,NN" (NN: the flight of the day).
    void ReadDate(std::string_view text) {
        if (text.starts_with("DATE")) text.remove_prefix(4);
        if (text.starts_with(":")) text.remove_prefix(1);
        text = Trim(text);
        const int32_t day = Digits(text, 0, 2), month = Digits(text, 2, 2),
                      year = Digits(text, 4, 2);
        // Month 0 never makes a date: a text without digits stays bad.
        std::chrono::year_month_day date{std::chrono::year{0}, std::chrono::month{0},
                                         std::chrono::day{0}};
        if (day >= 0 && month >= 0 && year >= 0) {
            date = std::chrono::year{year < 80 ? 2000 + year : 1900 + year} /
                   std::chrono::month{static_cast<unsigned>(month)} /
                   std::chrono::day{static_cast<unsigned>(day)};
        }
        if (!date.ok()) {
            Fail("bad date \"" + std::string(text.substr(0, 6)) + "\" (HFDTE, DDMMYY expected)");
        }
        if (!track_.date) track_.date = date;
    }

    std::string name_;
    long lineNumber_ = 0;
    long cutOffLine_ = 0;  // the line of a truncated fix; 0: none
    size_t cutOffLength_ = 0;
    bool ended_ = false;
    size_t bytes_ = 0;  // the file's size; 0 when unknown
    size_t fixLength_ = kFixLength;
    std::optional<Extension> latitudeDigits_, longitudeDigits_;
    int32_t dayOffset_ = 0;
    Track track_;
};

// Reads the text a buffer at a time and hands the parser each line where
// it lies; only a line cut by the buffer's end is moved, to its start.
// `read(into, room)` puts up to room bytes at into and returns how many;
// 0 at the end.
template <class Read>
Track ReadLines(Read read, IgcParser& parser) {
    // One buffer per thread, kept from file to file.
    thread_local std::vector<char> buffer(kBufferSize);
    size_t kept = 0;
    for (;;) {
        const size_t got = read(buffer.data() + kept, buffer.size() - kept);
        if (got == 0) break;
        const char* next = buffer.data();
        const char* const end = next + kept + got;
        while (const auto* newline =
                   static_cast<const char*>(std::memchr(next, '\n', end - next))) {
            if (static_cast<size_t>(newline - next) > kMaxLineLength) parser.FailLongLine();
            parser.Line(std::string_view(next, newline - next));
            next = newline + 1;
        }
        kept = end - next;
        if (kept > kMaxLineLength) parser.FailLongLine();
        std::memmove(buffer.data(), next, kept);
    }
    if (kept > 0) parser.Line(std::string_view(buffer.data(), kept));
    return parser.Finish();
}

// The file at path opened for reading: a regular file, never waited on.
class TrackFile {
public:
    explicit TrackFile(const std::string& path) {
        std::string problem;
        fd_ = OpenRegularFile(path, problem);
        if (fd_ < 0) throw TrackError(path + ": " + problem);
    }
    ~TrackFile() { ::close(fd_); }
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;

    // Up to room bytes; 0 at the end. Throws TrackError naming the file.
    size_t Read(char* into, size_t room, const std::string& name) const {
        for (;;) {
            const ssize_t got = ::read(fd_, into, room);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR)
                throw TrackError(name + ": cannot be read (" + std::strerror(errno) + ")");
        }
    }
    // The file's size; 0 when unknown.
    uintmax_t Size() const {
        struct stat status {};
        return ::fstat(fd_, &status) == 0 ? static_cast<uintmax_t>(status.st_size) : 0;
    }

private:
    int fd_ = -1;
};

}  // namespace

Track ReadIgc(std::istream& in, const std::string& name) {
    IgcParser parser(name);
    return ReadLines(
        [&](char* into, size_t room) {
            in.read(into, static_cast<std::streamsize>(room));
            if (in.bad()) throw TrackError(name + ": cannot be read");
            return static_cast<size_t>(in.gcount());
        },
        parser);
}

Track ReadIgcFile(const std::filesystem::path& path, Track spare) {
    const std::string name = path.string();
    const TrackFile file(name);
    IgcParser parser(name, std::move(spare));
    // Room for as many fixes as the file can hold, taken once.
    parser.ExpectBytes(file.Size());
    return ReadLines([&](char* into, size_t room) { return file.Read(into, room, name); }, parser);
}

std::string ReadIgcPilot(const std::filesystem::path& path) {
    // The header comes before the first fix; the scan stops there, at the
    // IGC reader's own line length, or after kMaxHeaderLines lines.
    try {
        const std::string name = path.string();
        const TrackFile file(name);
        std::string text;
        char chunk[4096];
        for (int lines = 0; lines < kMaxHeaderLines;) {
            const size_t newline = text.find('\n');
            if (newline == std::string::npos) {
                if (text.size() > kMaxLineLength) return "";
                const size_t got = file.Read(chunk, sizeof chunk, name);
                if (got == 0 && text.empty()) return "";
                if (got == 0) text += '\n';
                text.append(chunk, got);
                continue;
            }
            if (newline > kMaxLineLength) return "";
            std::string_view line(text.data(), newline);
            while (line.ends_with('\r')) line.remove_suffix(1);
            if (line.starts_with("B")) return "";
            if (line.size() >= 5 && line[0] == 'H' && line.substr(2, 3) == "PLT") {
                return HeaderValue(line);
            }
            text.erase(0, newline + 1);
            ++lines;
        }
    } catch (const TrackError&) {
        // Unreadable: the file is read again, and reported, when checked.
    }
    return "";
}

}  // namespace tracks
