/*
 * Reads waypoint files into turnpoint lists. ReadWaypoints chooses the GPX reader when the first
 * significant byte is '<' and the .cup reader otherwise. ReadCup goes through the text line by
 * line: it checks each line is UTF-8, maps header names to column positions, and parses every row
 * with SplitCsv, CupAngle and CupElevation. ReadGpx passes the whole text to one Expat parse,
 * whose callbacks fill a GpxState. Both readers refuse a repeated name through the same
 * case-insensitive map and report only the first problem.
 */
#include "course/waypointfile.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "base/inputfile.h"
#include "base/textcheck.h"

namespace course {

namespace {

// Every .cup error is raised here, so each message has the form "source, line N: what"; the GPX
// code builds the same form itself.
[[noreturn]] void Fail(const std::string& source, int line, const std::string& what) {
    throw WaypointFileError(source + ", line " + std::to_string(line) + ": " + what);
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Works byte by byte; the cast to unsigned char keeps bytes above 0x7F, as found in UTF-8 names,
// from reaching std::tolower as negative values.
std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A whole text as a decimal number (base/textcheck.h: no exponent, no
// hexadecimal), or NaN.
double Number(const std::string& text) { return DecimalNumber(Trim(text)).value_or(NAN); }

// One line of comma-separated values; quotes ("...") keep commas, and a
// doubled quote inside them is one quote. False when a quote is not closed.
bool SplitCsv(const std::string& line, std::vector<std::string>& fields) {
    // Example: the line MTX,"Monte, X",4549.800N gives the three fields MTX, Monte, X with its
    // comma kept, and 4549.800N. Each field is trimmed, so blanks at the ends of a quoted value
    // are dropped too.
    fields.clear();
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char ch = line[i];
        if (quoted) {
            // Inside quotes a doubled quote is consumed whole and stored as one character, so
            // "a""b" reads as a"b.
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            fields.push_back(Trim(field));
            field.clear();
        } else {
            field += ch;
        }
    }
    // The last field is pushed after the loop, so k commas outside quotes always give k+1 fields,
    // and an empty line gives one empty field.
    fields.push_back(Trim(field));
    return !quoted;
}

// "4549.800N" or "01146.200E": degrees, minutes with decimals, hemisphere.
double CupAngle(const std::string& text, bool latitude, const std::string& source, int line) {
    // The last character must be the hemisphere letter. Before it come 2 (latitude) or 3
    // (longitude) degree digits and at least two more characters for the minutes.
    std::string t = Trim(text);
    const char* what = latitude ? "latitude" : "longitude";
    size_t degree_digits = latitude ? 2 : 3;
    char hemisphere = t.empty() ? '\0' : static_cast<char>(std::toupper(t.back()));
    bool positive = latitude ? hemisphere == 'N' : hemisphere == 'E';
    bool negative = latitude ? hemisphere == 'S' : hemisphere == 'W';
    std::string digits = t.empty() ? "" : t.substr(0, t.size() - 1);
    if ((!positive && !negative) || digits.size() < degree_digits + 2 ||
        !std::all_of(digits.begin(), digits.begin() + static_cast<long>(degree_digits),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        Fail(source, line,
             std::string(what) + " \"" + t + "\" is not " +
                 (latitude ? "DDMM.mmmN/S" : "DDDMM.mmmE/W"));
    }
    // Example: "4549.800N" gives 45 + 49.8/60 = 45.83; "01146.200W" gives -(11 + 46.2/60) =
    // -11.77.
    double degrees = std::atoi(digits.substr(0, degree_digits).c_str());
    double minutes = Number(digits.substr(degree_digits));
    if (std::isnan(minutes) || minutes < 0 || minutes >= 60) {
        Fail(source, line, std::string(what) + " \"" + t + "\" has minutes out of 0..60");
    }
    double value = degrees + minutes / 60;
    // The bound is checked before the sign is applied, so "9000.000S" (-90) passes and "9000.001N"
    // fails.
    if (value > (latitude ? 90 : 180)) {
        Fail(source, line,
             std::string(what) + " \"" + t + "\" is beyond " + (latitude ? "90" : "180") +
                 " degrees");
    }
    return negative ? -value : value;
}

// "123.4m", "1200ft", "1200 ft" or a plain number of metres.
double CupElevation(const std::string& text, const std::string& source, int line) {
    std::string t = Lower(Trim(text));
    // An empty elevation column reads as 0 m rather than as an error.
    if (t.empty()) return 0;
    double factor = 1;
    // The unit is cut off before parsing, and Number trims the blank left by "1200 ft". The result
    // is 1200 × 0.3048 = 365.76 m.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "ft") == 0) {
        factor = 0.3048;
        t.resize(t.size() - 2);
    } else if (t.back() == 'm') {
        t.pop_back();
    }
    double v = Number(t);
    // The bound applies to the number as written, before conversion, so in feet it allows up to
    // 3048 m.
    if (std::isnan(v) || v < -1000 || v > 10000) {
        Fail(source, line, "elevation \"" + Trim(text) + "\" is not a height in m or ft");
    }
    return v * factor;
}

// Only the GPX reader calls this, because its lat and lon are free decimals; .cup angles are
// range-checked in CupAngle.
void CheckCoordinates(const Turnpoint& tp, const std::string& source, int line) {
    const LatLon& p = tp.position;
    if (!std::isfinite(p.lat) || p.lat < -90 || p.lat > 90) {
        Fail(source, line, "latitude of " + tp.name + " must be between -90 and 90");
    }
    if (!std::isfinite(p.lon) || p.lon < -180 || p.lon > 180) {
        Fail(source, line, "longitude of " + tp.name + " must be between -180 and 180");
    }
}

// Names are matched as the user types them: without regard to case.
void CheckUnique(std::map<std::string, int>& seen, const Turnpoint& tp, const std::string& source,
                 int line) {
    auto [it, fresh] = seen.emplace(Lower(tp.name), line);
    if (!fresh) {
        Fail(source, line,
             "the name " + tp.name + " is already used on line " + std::to_string(it->second));
    }
}

}  // namespace

std::string ReadWaypointFileText(const std::string& path) {
    return ReadInputFile(path, {"waypoint file", "a waypoint file", kMaxWaypointFileBytes});
}

bool IsUtf8(const std::string& text) {
    // The lead byte gives the number of continuation bytes: 0 below 0x80, 1 for 110xxxxx, 2 for
    // 1110xxxx, 3 for 11110xxx. Any other lead, such as a stray continuation byte, is marked 4 and
    // refused.
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = c < 0x80           ? 0
                       : (c >> 5) == 0x6  ? 1
                       : (c >> 4) == 0xE  ? 2
                       : (c >> 3) == 0x1E ? 3
                                          : 4;
        // Leads 0xC0 and 0xC1 are refused. The size test fails when the continuation bytes would
        // run past the end. Example: C3 A9 has extra 1, C3 ≥ C2, and A9 & 0xC0 is 0x80, so it
        // passes.
        if (extra == 4 || (extra == 1 && c < 0xC2) || i + extra >= text.size() + (extra ? 0 : 1)) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::vector<Turnpoint> ReadCup(const std::string& text, const std::string& source) {
    std::vector<Turnpoint> out;
    std::map<std::string, int> seen;
    std::map<std::string, size_t> column;
    // The byte order mark is skipped so that it does not become part of the first header name.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line_number = 0;
    bool header = true;
    std::vector<std::string> fields;
    // The <= lets a last line without a line end be read; after that line, start becomes size+1
    // and the loop stops. A text that ends in a line end yields one extra empty line, which is
    // skipped.
    while (start <= text.size()) {
        // Lines end in LF, CR LF or a lone CR (as old Mac programs write).
        size_t end = text.find_first_of("\r\n", start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // CR LF counts as one line end, so line numbers match those an editor shows.
        start = end == std::string::npos            ? text.size() + 1
                : text.compare(end, 2, "\r\n") == 0 ? end + 2
                                                    : end + 1;
        ++line_number;
        if (!IsUtf8(line)) {
            Fail(source, line_number, "the text is not UTF-8 (save the file as UTF-8)");
        }
        // Blank lines still count toward line_number. The header is the first non-blank line.
        if (Trim(line).empty()) continue;
        // Tasks follow the waypoints; they are not waypoints.
        if (Trim(line).rfind("-----Related Tasks-----", 0) == 0) break;
        if (!SplitCsv(line, fields)) Fail(source, line_number, "a quote is not closed");
        if (header) {
            // Header names are matched lower-cased; if a name is repeated, its last column wins.
            for (size_t i = 0; i < fields.size(); ++i) column[Lower(fields[i])] = i;
            for (const char* needed : {"name", "lat", "lon"}) {
                if (!column.count(needed)) {
                    Fail(source, line_number,
                         std::string("the header has no column \"") + needed + "\"");
                }
            }
            header = false;
            continue;
        }
        // An optional column that the header lacks reads as "". A column the header has, but that
        // this row is too short to reach, is an error.
        auto field = [&](const char* name) -> std::string {
            auto it = column.find(name);
            if (it == column.end()) return "";
            if (it->second >= fields.size()) {
                Fail(source, line_number, std::string("the column \"") + name + "\" is missing");
            }
            return fields[it->second];
        };
        Turnpoint tp;
        std::string code = field("code"), name = field("name");
        // Example: code "MTX" with name "Monte X" gives name MTX and description Monte X. Without
        // a code, the name is used and the description stays empty, as it also does when the two
        // are equal.
        tp.name = code.empty() ? name : code;
        tp.description = code.empty() || name == code ? "" : name;
        if (tp.name.empty()) Fail(source, line_number, "the waypoint has no name");
        tp.position.lat = CupAngle(field("lat"), true, source, line_number);
        tp.position.lon = CupAngle(field("lon"), false, source, line_number);
        tp.altitude = CupElevation(field("elev"), source, line_number);
        CheckUnique(seen, tp, source, line_number);
        out.push_back(tp);
    }
    // If header is still true, no non-blank line came before the end of the text or the task
    // section.
    if (header) Fail(source, line_number, "the file is empty (no header line)");
    if (out.empty()) throw WaypointFileError(source + ": no waypoint in the file, only its header");
    return out;
}

namespace {

// Expat callbacks gather <wpt> elements with their <name>, <ele> and <desc>.
struct GpxState {
    // Points at the caller's source string, so it is valid only during ReadGpx.
    const std::string* source = nullptr;
    XML_Parser parser = nullptr;
    bool rooted = false;       // the root element was seen
    bool otherPoints = false;  // a route or track point was seen
    std::vector<Turnpoint> out;
    std::map<std::string, int> seen;
    bool inWaypoint = false;
    // The line of the <wpt> start tag. Errors found at the end tag name this line, so they point
    // at the waypoint itself.
    int waypointLine = 0;
    std::string element;  // the child of <wpt> being read
    // Expat may deliver one text in several pieces, so the pieces are appended until the element
    // ends.
    std::string text;
    Turnpoint current;
    bool hasLat = false, hasLon = false;
    std::string error;
};

// The parser runs without namespace processing, so a prefixed tag such as gpx:wpt arrives as
// written; only the part after the last colon is compared.
std::string LocalName(const char* name) {
    std::string n(name);
    size_t colon = n.rfind(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

// Only the first message is kept, with the line the parser is on at that moment.
void Stop(GpxState& s, const std::string& message) {
    if (s.error.empty()) {
        s.error = *s.source + ", line " + std::to_string(XML_GetCurrentLineNumber(s.parser)) +
                  ": " + message;
    }
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL GpxStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<GpxState*>(data);
    std::string local = LocalName(name);
    // The first start tag is the root, so any root other than gpx stops the parse before any
    // waypoint is read.
    if (!s.rooted) {
        s.rooted = true;
        if (local != "gpx")
            return Stop(s, "not a GPX file: it starts with <" + local + ">, not <gpx>");
    }
    if (local == "rtept" || local == "trkpt") s.otherPoints = true;
    if (local == "wpt" && !s.inWaypoint) {
        s.inWaypoint = true;
        s.waypointLine = static_cast<int>(XML_GetCurrentLineNumber(s.parser));
        s.current = Turnpoint();
        s.hasLat = s.hasLon = false;
        // Expat passes the attributes as a null-terminated array of name and value pairs.
        for (int i = 0; attributes[i]; i += 2) {
            std::string key = attributes[i];
            double v = Number(attributes[i + 1]);
            if (key == "lat" || key == "lon") {
                if (std::isnan(v)) {
                    Stop(s, "the " + key + " \"" + std::string(attributes[i + 1]) +
                                "\" is not a number");
                    return;
                }
                (key == "lat" ? s.current.position.lat : s.current.position.lon) = v;
                (key == "lat" ? s.hasLat : s.hasLon) = true;
            }
        }
        if (!s.hasLat || !s.hasLon) Stop(s, "a <wpt> needs the attributes lat and lon");
    } else if (s.inWaypoint) {
        s.element = local;
        s.text.clear();
    }
}

void XMLCALL GpxText(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<GpxState*>(data);
    if (s.inWaypoint && !s.element.empty()) s.text.append(text, static_cast<size_t>(length));
}

void XMLCALL GpxEnd(void* data, const XML_Char* name) {
    auto& s = *static_cast<GpxState*>(data);
    std::string local = LocalName(name);
    if (!s.inWaypoint) return;
    if (local == "wpt") {
        s.inWaypoint = false;
        s.current.name = Trim(s.current.name);
        if (s.current.name.empty())
            return Stop(s, "the <wpt> that starts on line " + std::to_string(s.waypointLine) +
                               " has no <name>");
        // These checks report by throwing. The exception is caught here and turned into the stored
        // error with a stop, so it does not travel through Expat's C code.
        try {
            CheckCoordinates(s.current, *s.source, s.waypointLine);
            CheckUnique(s.seen, s.current, *s.source, s.waypointLine);
        } catch (const WaypointFileError& e) {
            s.error = e.what();
            XML_StopParser(s.parser, XML_FALSE);
            return;
        }
        s.out.push_back(s.current);
    } else if (local == s.element) {
        if (local == "name") s.current.name = s.text;
        if (local == "desc") s.current.description = Trim(s.text);
        if (local == "ele") {
            double v = Number(s.text);
            if (std::isnan(v) || v < -1000 || v > 10000) {
                // GPX elevations have no unit and are taken as metres, with the same bound as in
                // .cup files.
                return Stop(s, "the elevation \"" + Trim(s.text) + "\" is not a height in m");
            }
            s.current.altitude = v;
        }
        s.element.clear();
    }
}

}  // namespace

std::vector<Turnpoint> ReadGpx(const std::string& text, const std::string& source) {
    // The unique_ptr frees the parser on every path, including the throws below.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate("UTF-8"), &XML_ParserFree);
    if (!parser) throw WaypointFileError(source + ": out of memory");
    GpxState state;
    state.source = &source;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), GpxStart, GpxEnd);
    XML_SetCharacterDataHandler(parser.get(), GpxText);
    // The whole text is parsed in one call marked final, so a truncated document is reported by
    // this call.
    XML_Status status =
        XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    // The callback's message is checked first. A stop also makes XML_Parse return an error status,
    // and the callback's message is more precise.
    if (!state.error.empty()) throw WaypointFileError(state.error);
    if (status != XML_STATUS_OK) {
        throw WaypointFileError(
            source + ", line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
            ": not a GPX file: " + XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    if (state.out.empty()) {
        throw WaypointFileError(
            source + ": no waypoint (<wpt>) in the file" +
            (state.otherPoints ? "; its route and track points are no waypoints" : ""));
    }
    return state.out;
}

std::vector<Turnpoint> ReadWaypoints(const std::string& text, const std::string& source) {
    // Blanks and the three byte-order-mark bytes are skipped one by one before looking for '<'. An
    // empty or all-blank text goes to ReadCup, which reports that it is empty.
    size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && text[first] == '<') return ReadGpx(text, source);
    return ReadCup(text, source);
}

}  // namespace course
