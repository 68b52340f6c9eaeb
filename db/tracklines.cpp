#include "db/tracklines.h"

#include <charconv>
#include <cmath>

#include "db/queryrows.h"

namespace {

constexpr double kUnitsPerDegree = 100'000;
constexpr int64_t kMostLatitude = 90 * 100'000;
constexpr int64_t kMostLongitude = 180 * 100'000;

TDbValue I(int64_t v) { return TDbValue::Integer(v); }

int64_t Units(double degrees) { return std::llround(degrees * kUnitsPerDegree); }

// Reads a whole number up to `end` of text; false when there is none.
bool ReadNumber(std::string_view& text, char end, int64_t& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop == first) return false;
    if (stop != last && *stop != end) return false;
    text.remove_prefix(static_cast<size_t>(stop - first) + (stop != last ? 1 : 0));
    return true;
}

}  // namespace

bool HasTrackLineTable(TConnectionBackend& db) {
    db.ForgetTableInfo();
    return db.TableInfo("tblTrackLine") != nullptr;
}

bool AddTrackLineTable(TConnectionBackend& db) {
    if (HasTrackLineTable(db)) return false;
    db.Execute(
        "CREATE TABLE tblTrackLine (tasPk INTEGER NOT NULL, pilPk INTEGER NOT NULL, "
        "tlnPoints TEXT, PRIMARY KEY (tasPk, pilPk))",
        {});
    db.ForgetTableInfo();
    return true;
}

void WriteTrackLine(TConnectionBackend& db, int64_t task, int64_t pilot,
                    const std::vector<course::LatLon>& line) {
    db.Execute("DELETE FROM tblTrackLine WHERE tasPk = ? AND pilPk = ?", {I(task), I(pilot)});
    if (line.empty()) return;
    db.Execute("INSERT INTO tblTrackLine (tasPk, pilPk, tlnPoints) VALUES (?, ?, ?)",
               {I(task), I(pilot), TDbValue::Text(TrackLineText(line))});
}

std::vector<TStoredTrackLine> ReadTrackLines(TConnectionBackend& db, int64_t task) {
    std::vector<TStoredTrackLine> lines;
    if (!HasTrackLineTable(db)) return lines;
    TQueryRows rows(db,
                    "SELECT p.pilPk, p.pilNumber, p.pilFirstName, p.pilLastName, l.tlnPoints "
                    "FROM tblTrackLine l JOIN tblPilot p ON p.pilPk = l.pilPk "
                    "WHERE l.tasPk = ? ORDER BY p.pilNumber, p.pilPk",
                    {I(task)});
    for (int r = 0; r < rows.Count(); ++r) {
        std::optional<std::vector<course::LatLon>> line = ParseTrackLineText(rows.Text(r, 4));
        if (!line || line->empty()) continue;
        TStoredTrackLine stored;
        stored.pilot = rows.Integer(r, 0).value_or(0);
        stored.number = static_cast<int>(rows.Integer(r, 1).value_or(0));
        std::string first = rows.Text(r, 2), last = rows.Text(r, 3);
        stored.name = first.empty() || last.empty() ? first + last : first + " " + last;
        stored.line = std::move(*line);
        lines.push_back(std::move(stored));
    }
    return lines;
}

std::string TrackLineText(const std::vector<course::LatLon>& line) {
    std::string text;
    int64_t lat = 0, lon = 0;
    for (const course::LatLon& p : line) {
        const int64_t plat = Units(p.lat), plon = Units(p.lon);
        if (!text.empty()) text += ' ';
        text += std::to_string(plat - lat) + ',' + std::to_string(plon - lon);
        lat = plat;
        lon = plon;
    }
    return text;
}

std::optional<std::vector<course::LatLon>> ParseTrackLineText(std::string_view text) {
    std::vector<course::LatLon> line;
    int64_t lat = 0, lon = 0;
    while (!text.empty()) {
        int64_t dlat = 0, dlon = 0;
        if (!ReadNumber(text, ',', dlat) || text.empty() || !ReadNumber(text, ' ', dlon)) {
            return std::nullopt;
        }
        // Each step is checked before it is added, so that no sum overflows.
        if (dlat < -2 * kMostLatitude || dlat > 2 * kMostLatitude || dlon < -2 * kMostLongitude ||
            dlon > 2 * kMostLongitude) {
            return std::nullopt;
        }
        lat += dlat;
        lon += dlon;
        if (lat < -kMostLatitude || lat > kMostLatitude || lon < -kMostLongitude ||
            lon > kMostLongitude) {
            return std::nullopt;
        }
        line.push_back({lat / kUnitsPerDegree, lon / kUnitsPerDegree});
    }
    return line;
}
