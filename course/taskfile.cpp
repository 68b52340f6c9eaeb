#include "course/taskfile.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/inputfile.h"
#include "course/geodesy.h"

namespace course {

namespace {

using Json = nlohmann::json;

constexpr const char* kQrPrefix = "XCTSK:";

[[noreturn]] void Fail(const std::string& source, const std::string& what) {
    throw TaskFileError(source + ": " + what);
}

// Field access that names the field in its messages.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    const Json& Member(const Json& object, const std::string& path, const char* key) const {
        auto it = object.find(key);
        if (it == object.end()) Fail(source_, "field " + Path(path, key) + " is missing");
        return *it;
    }
    const Json* Optional(const Json& object, const char* key) const {
        auto it = object.find(key);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }
    double Number(const Json& value, const std::string& path) const {
        if (!value.is_number()) Fail(source_, "field " + path + " must be a number");
        double v = value.get<double>();
        if (!std::isfinite(v)) Fail(source_, "field " + path + " must be a finite number");
        return v;
    }
    std::string Text(const Json& value, const std::string& path) const {
        if (!value.is_string()) Fail(source_, "field " + path + " must be a text");
        return value.get<std::string>();
    }
    const Json& Object(const Json& value, const std::string& path) const {
        if (!value.is_object()) Fail(source_, "field " + path + " must be an object");
        return value;
    }
    const Json& Array(const Json& value, const std::string& path) const {
        if (!value.is_array()) Fail(source_, "field " + path + " must be a list");
        return value;
    }
    // "HH:MM:SSZ" (UTC) as local seconds of the day.
    LocalSeconds Time(const Json& value, const std::string& path, int offset_minutes) const {
        std::string text = Text(value, path);
        int h = 0, m = 0, s = 0, used = 0;
        if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3 ||
            (text.size() != static_cast<size_t>(used) &&
             text.substr(static_cast<size_t>(used)) != "Z") ||
            h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) {
            Fail(source_, "field " + path + " must be a time HH:MM:SSZ, not \"" + text + "\"");
        }
        int local = h * 3600 + m * 60 + s + offset_minutes * 60;
        return ((local % 86400) + 86400) % 86400;
    }
    [[noreturn]] void Bad(const std::string& path, const std::string& what) const {
        Fail(source_, "field " + path + " " + what);
    }
    const std::string& Source() const { return source_; }

    static std::string Path(const std::string& path, const char* key) {
        return path.empty() ? key : path + "." + key;
    }

private:
    std::string source_;
};

std::string UtcText(LocalSeconds local, int offset_minutes) {
    int utc = (((local - offset_minutes * 60) % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02dZ", utc / 3600, utc / 60 % 60, utc % 60);
    return text;
}

// The start direction an instrument infers: leave the start cylinder when the
// take-off (or the turnpoint before it) lies inside it, enter it otherwise.
StartDirection InferredDirection(const Course& c) {
    int sss = IndexOfRole(c, Role::StartOfSpeedSection);
    if (sss <= 0) return StartDirection::Enter;
    const TaskTurnpoint& start = c.turnpoints[static_cast<size_t>(sss)];
    const TaskTurnpoint& before = c.turnpoints[static_cast<size_t>(sss) - 1];
    return Distance(before.turnpoint.position, start.turnpoint.position) < start.radius
               ? StartDirection::Exit
               : StartDirection::Enter;
}

// Gives the turnpoints their roles from the file's types: goal is the last
// turnpoint (an end of speed section there is goal too).
void AssignRoles(Course& c, const std::vector<std::string>& types, const Reader& r,
                 const std::string& list) {
    for (size_t i = 0; i < types.size(); ++i) {
        const std::string& type = types[i];
        std::string path = list + "[" + std::to_string(i) + "].type";
        Role role = Role::Turnpoint;
        if (type == "TAKEOFF")
            role = Role::Takeoff;
        else if (type == "SSS")
            role = Role::StartOfSpeedSection;
        else if (type == "ESS")
            role = Role::EndOfSpeedSection;
        else if (!type.empty())
            r.Bad(path, "must be TAKEOFF, SSS or ESS, not \"" + type + "\"");
        if (i + 1 == types.size()) {
            if (role == Role::Takeoff || role == Role::StartOfSpeedSection) {
                r.Bad(path, "is " + type + " on the last turnpoint, which is goal");
            }
            role = Role::Goal;
        }
        c.turnpoints[i].role = role;
    }
}

void Check(const Course& c, const Reader& r) {
    std::string fault = CourseFault(c);
    if (!fault.empty()) Fail(r.Source(), fault);
}

int Version(const Json& root, const Reader& r) {
    const Json& v = r.Member(root, "", "version");
    if (!v.is_number_integer()) r.Bad("version", "must be a whole number");
    return v.get<int>();
}

void ExpectClassic(const Json& root, const Reader& r) {
    std::string type = r.Text(r.Member(root, "", "taskType"), "taskType");
    if (type != "CLASSIC") r.Bad("taskType", "\"" + type + "\" is not supported (only CLASSIC)");
}

Json Parse(const std::string& text, const Reader& r) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        // The library's message gives the byte where the text went wrong
        // (or the number too large to read: 1e309).
        Fail(r.Source(), std::string("not a task file (JSON): ") + e.what());
    }
}

Course ReadVersion1(const Json& root, const Reader& r, int offset) {
    Course c;
    c.utcOffsetMinutes = offset;
    const Json& list = r.Array(r.Member(root, "", "turnpoints"), "turnpoints");
    std::vector<std::string> types;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = "turnpoints[" + std::to_string(i) + "]";
        const Json& tp = r.Object(list[i], path);
        TaskTurnpoint t;
        t.radius = r.Number(r.Member(tp, path, "radius"), path + ".radius");
        std::string wpath = path + ".waypoint";
        const Json& wp = r.Object(r.Member(tp, path, "waypoint"), wpath);
        t.turnpoint.name = r.Text(r.Member(wp, wpath, "name"), wpath + ".name");
        if (const Json* d = r.Optional(wp, "description")) {
            t.turnpoint.description = r.Text(*d, wpath + ".description");
        }
        t.turnpoint.position.lat = r.Number(r.Member(wp, wpath, "lat"), wpath + ".lat");
        t.turnpoint.position.lon = r.Number(r.Member(wp, wpath, "lon"), wpath + ".lon");
        if (const Json* a = r.Optional(wp, "altSmoothed")) {
            t.turnpoint.altitude = r.Number(*a, wpath + ".altSmoothed");
        }
        const Json* type = r.Optional(tp, "type");
        types.push_back(type ? r.Text(*type, path + ".type") : "");
        c.turnpoints.push_back(t);
    }
    if (c.turnpoints.empty()) r.Bad("turnpoints", "is empty");
    AssignRoles(c, types, r, "turnpoints");

    if (const Json* takeoff = r.Optional(root, "takeoff")) {
        r.Object(*takeoff, "takeoff");
        if (const Json* t = r.Optional(*takeoff, "timeOpen"))
            c.takeoffOpen = r.Time(*t, "takeoff.timeOpen", offset);
        if (const Json* t = r.Optional(*takeoff, "timeClose"))
            c.takeoffClose = r.Time(*t, "takeoff.timeClose", offset);
    }
    c.startDirection = InferredDirection(c);
    if (const Json* sss = r.Optional(root, "sss")) {
        r.Object(*sss, "sss");
        std::string type = r.Text(r.Member(*sss, "sss", "type"), "sss.type");
        if (type == "RACE")
            c.type = SpeedSectionType::Race;
        else if (type == "ELAPSED-TIME")
            c.type = SpeedSectionType::ElapsedTime;
        else
            r.Bad("sss.type", "must be RACE or ELAPSED-TIME, not \"" + type + "\"");
        if (const Json* d = r.Optional(*sss, "direction")) {
            std::string dir = r.Text(*d, "sss.direction");
            if (dir == "EXIT")
                c.startDirection = StartDirection::Exit;
            else if (dir == "ENTER")
                c.startDirection = StartDirection::Enter;
            else
                r.Bad("sss.direction", "must be ENTER or EXIT, not \"" + dir + "\"");
        }
        const Json& gates = r.Array(r.Member(*sss, "sss", "timeGates"), "sss.timeGates");
        for (size_t i = 0; i < gates.size(); ++i) {
            c.startGates.push_back(
                r.Time(gates[i], "sss.timeGates[" + std::to_string(i) + "]", offset));
        }
        if (const Json* t = r.Optional(*sss, "timeClose"))
            c.startClose = r.Time(*t, "sss.timeClose", offset);
    }
    if (const Json* goal = r.Optional(root, "goal")) {
        r.Object(*goal, "goal");
        if (const Json* t = r.Optional(*goal, "type")) {
            std::string type = r.Text(*t, "goal.type");
            if (type == "LINE")
                c.goalType = GoalType::Line;
            else if (type != "CYLINDER")
                r.Bad("goal.type", "must be CYLINDER or LINE, not \"" + type + "\"");
        }
        if (const Json* t = r.Optional(*goal, "deadline"))
            c.deadline = r.Time(*t, "goal.deadline", offset);
    }
    if (c.goalType == GoalType::Line) c.goalLineLength = 2 * c.turnpoints.back().radius;
    return c;
}

Course ReadVersion2(const Json& root, const Reader& r, int offset) {
    Course c;
    c.utcOffsetMinutes = offset;
    const Json& list = r.Array(r.Member(root, "", "t"), "t");
    std::vector<std::string> types;
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path = "t[" + std::to_string(i) + "]";
        const Json& tp = r.Object(list[i], path);
        TaskTurnpoint t;
        t.turnpoint.name = r.Text(r.Member(tp, path, "n"), path + ".n");
        if (const Json* d = r.Optional(tp, "d")) t.turnpoint.description = r.Text(*d, path + ".d");
        std::string z = r.Text(r.Member(tp, path, "z"), path + ".z");
        std::vector<long long> numbers;
        try {
            numbers = DecodePolylineNumbers(z);
        } catch (const std::invalid_argument& e) {
            r.Bad(path + ".z", e.what());
        }
        if (numbers.size() != 4)
            r.Bad(path + ".z", "must hold longitude, latitude, altitude and radius");
        t.turnpoint.position = {numbers[1] / 1e5, numbers[0] / 1e5};
        t.turnpoint.altitude = static_cast<double>(numbers[2]);
        t.radius = static_cast<double>(numbers[3]);
        // The QR form marks only the start (2) and the end (3) of the speed
        // section; it has no take-off.
        std::string type;
        if (const Json* k = r.Optional(tp, "t")) {
            double code = r.Number(*k, path + ".t");
            if (code == 2)
                type = "SSS";
            else if (code == 3)
                type = "ESS";
            else
                r.Bad(path + ".t", "must be 2 (SSS) or 3 (ESS)");
        }
        types.push_back(type);
        c.turnpoints.push_back(t);
    }
    if (c.turnpoints.empty()) r.Bad("t", "is empty");
    AssignRoles(c, types, r, "t");
    c.startDirection = InferredDirection(c);
    if (const Json* sss = r.Optional(root, "s")) {
        r.Object(*sss, "s");
        double type = r.Number(r.Member(*sss, "s", "t"), "s.t");
        if (type == 1)
            c.type = SpeedSectionType::Race;
        else if (type == 2)
            c.type = SpeedSectionType::ElapsedTime;
        else
            r.Bad("s.t", "must be 1 (race) or 2 (elapsed time)");
        // Instruments no longer read the direction, but a task written for
        // scoring still says which way its start is made.
        if (const Json* d = r.Optional(*sss, "d")) {
            double dir = r.Number(*d, "s.d");
            if (dir == 1)
                c.startDirection = StartDirection::Enter;
            else if (dir == 2)
                c.startDirection = StartDirection::Exit;
            else
                r.Bad("s.d", "must be 1 (enter) or 2 (exit)");
        }
        const Json& gates = r.Array(r.Member(*sss, "s", "g"), "s.g");
        for (size_t i = 0; i < gates.size(); ++i) {
            c.startGates.push_back(r.Time(gates[i], "s.g[" + std::to_string(i) + "]", offset));
        }
    }
    if (const Json* goal = r.Optional(root, "g")) {
        r.Object(*goal, "g");
        if (const Json* t = r.Optional(*goal, "t")) {
            double type = r.Number(*t, "g.t");
            if (type == 1)
                c.goalType = GoalType::Line;
            else if (type != 2)
                r.Bad("g.t", "must be 1 (line) or 2 (cylinder)");
        }
        if (const Json* t = r.Optional(*goal, "d")) c.deadline = r.Time(*t, "g.d", offset);
    }
    if (c.goalType == GoalType::Line) c.goalLineLength = 2 * c.turnpoints.back().radius;
    return c;
}

// Each turnpoint's type in the file: the goal that also ends the speed
// section is marked ESS when no other turnpoint is.
std::string FileType(const Course& c, size_t i) {
    switch (c.turnpoints[i].role) {
        case Role::Takeoff:
            return "TAKEOFF";
        case Role::StartOfSpeedSection:
            return "SSS";
        case Role::EndOfSpeedSection:
            return "ESS";
        case Role::Goal:
            return IndexOfRole(c, Role::EndOfSpeedSection) < 0 &&
                           IndexOfRole(c, Role::StartOfSpeedSection) >= 0
                       ? "ESS"
                       : "";
        case Role::Turnpoint:
            return "";
    }
    return "";
}

double FileRadius(const Course& c, size_t i) {
    return i + 1 == c.turnpoints.size() && c.goalType == GoalType::Line ? c.goalLineLength / 2
                                                                        : c.turnpoints[i].radius;
}

long long Rounded(double v) { return static_cast<long long>(std::floor(v + 0.5)); }

}  // namespace

std::string EncodePolylineNumbers(const std::vector<long long>& numbers) {
    std::string out;
    for (long long n : numbers) {
        unsigned long long v = static_cast<unsigned long long>(n) << 1;
        if (n < 0) v = ~v;
        while (v >= 0x20) {
            out += static_cast<char>((0x20 | (v & 0x1f)) + 63);
            v >>= 5;
        }
        out += static_cast<char>(v + 63);
    }
    return out;
}

std::vector<long long> DecodePolylineNumbers(const std::string& text) {
    std::vector<long long> numbers;
    size_t i = 0;
    while (i < text.size()) {
        unsigned long long v = 0;
        int shift = 0;
        int chunk = 0;
        do {
            if (i >= text.size()) throw std::invalid_argument("ends inside a number");
            chunk = static_cast<unsigned char>(text[i++]) - 63;
            if (chunk < 0 || chunk > 63 || shift > 60) {
                throw std::invalid_argument("is not polyline-encoded");
            }
            v |= static_cast<unsigned long long>(chunk & 0x1f) << shift;
            shift += 5;
        } while (chunk >= 0x20);
        numbers.push_back((v & 1) ? ~static_cast<long long>(v >> 1)
                                  : static_cast<long long>(v >> 1));
    }
    return numbers;
}

std::string ReadTaskFileText(const std::string& path) {
    return ReadInputFile(path, {"task file", "an XCTrack task", kMaxTaskFileBytes});
}

Course ReadXctsk(const std::string& text, const std::string& source, int utc_offset_minutes) {
    Reader r(source);
    std::string body = text;
    if (body.size() >= 3 && body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    size_t first = body.find_first_not_of(" \t\r\n");
    bool qr = first != std::string::npos && body.compare(first, 6, kQrPrefix) == 0;
    Json root = Parse(qr ? body.substr(first + 6) : body, r);
    if (!root.is_object()) Fail(source, "not a task file: the text is not a JSON object");
    int version = Version(root, r);
    ExpectClassic(root, r);
    Course c;
    if (qr) {
        if (version != 2)
            r.Bad("version",
                  std::to_string(version) + " is not supported (QR tasks are version 2)");
        c = ReadVersion2(root, r, utc_offset_minutes);
    } else {
        if (version != 1)
            r.Bad("version",
                  std::to_string(version) + " is not supported (task files are version 1)");
        c = ReadVersion1(root, r, utc_offset_minutes);
    }
    Check(c, r);
    return c;
}

std::string WriteXctsk(const Course& c) {
    int offset = c.utcOffsetMinutes;
    Json root = Json::object();
    root["taskType"] = "CLASSIC";
    root["version"] = 1;
    root["earthModel"] = "WGS84";
    Json list = Json::array();
    for (size_t i = 0; i < c.turnpoints.size(); ++i) {
        const TaskTurnpoint& t = c.turnpoints[i];
        Json tp = Json::object();
        std::string type = FileType(c, i);
        if (!type.empty()) tp["type"] = type;
        tp["radius"] = FileRadius(c, i);
        Json wp = Json::object();
        wp["name"] = t.turnpoint.name;
        if (!t.turnpoint.description.empty()) wp["description"] = t.turnpoint.description;
        wp["lat"] = t.turnpoint.position.lat;
        wp["lon"] = t.turnpoint.position.lon;
        wp["altSmoothed"] = t.turnpoint.altitude;
        tp["waypoint"] = wp;
        list.push_back(tp);
    }
    root["turnpoints"] = list;
    if (c.takeoffOpen || c.takeoffClose) {
        Json takeoff = Json::object();
        if (c.takeoffOpen) takeoff["timeOpen"] = UtcText(*c.takeoffOpen, offset);
        if (c.takeoffClose) takeoff["timeClose"] = UtcText(*c.takeoffClose, offset);
        root["takeoff"] = takeoff;
    }
    if (!c.startGates.empty()) {
        Json sss = Json::object();
        sss["type"] = c.type == SpeedSectionType::Race ? "RACE" : "ELAPSED-TIME";
        sss["direction"] = c.startDirection == StartDirection::Exit ? "EXIT" : "ENTER";
        Json gates = Json::array();
        for (LocalSeconds g : c.startGates) gates.push_back(UtcText(g, offset));
        sss["timeGates"] = gates;
        if (c.startClose) sss["timeClose"] = UtcText(*c.startClose, offset);
        root["sss"] = sss;
    }
    Json goal = Json::object();
    goal["type"] = c.goalType == GoalType::Line ? "LINE" : "CYLINDER";
    if (c.deadline) goal["deadline"] = UtcText(*c.deadline, offset);
    root["goal"] = goal;
    return root.dump(2) + "\n";
}

std::string WriteXctskQr(const Course& c) {
    int offset = c.utcOffsetMinutes;
    Json root = Json::object();
    root["taskType"] = "CLASSIC";
    root["version"] = 2;
    Json list = Json::array();
    for (size_t i = 0; i < c.turnpoints.size(); ++i) {
        const TaskTurnpoint& t = c.turnpoints[i];
        // The QR form has no take-off: an instrument would navigate to it. A
        // course of take-off and goal alone keeps it as its first cylinder.
        if (t.role == Role::Takeoff && c.turnpoints.size() > 2) continue;
        Json tp = Json::object();
        tp["z"] = EncodePolylineNumbers({Rounded(t.turnpoint.position.lon * 1e5),
                                         Rounded(t.turnpoint.position.lat * 1e5),
                                         Rounded(t.turnpoint.altitude), Rounded(FileRadius(c, i))});
        tp["n"] = t.turnpoint.name;
        if (!t.turnpoint.description.empty()) tp["d"] = t.turnpoint.description;
        std::string type = FileType(c, i);
        if (type == "SSS") tp["t"] = 2;
        if (type == "ESS") tp["t"] = 3;
        list.push_back(tp);
    }
    root["t"] = list;
    if (!c.startGates.empty()) {
        Json sss = Json::object();
        Json gates = Json::array();
        for (LocalSeconds g : c.startGates) gates.push_back(UtcText(g, offset));
        sss["g"] = gates;
        sss["d"] = c.startDirection == StartDirection::Exit ? 2 : 1;
        sss["t"] = c.type == SpeedSectionType::Race ? 1 : 2;
        root["s"] = sss;
    }
    Json goal = Json::object();
    goal["t"] = c.goalType == GoalType::Line ? 1 : 2;
    if (c.deadline) goal["d"] = UtcText(*c.deadline, offset);
    root["g"] = goal;
    root["e"] = 0;
    return kQrPrefix + root.dump();
}

bool IsXctskQr(const std::string& text) { return text.rfind("XCTSK:", 0) == 0; }

Course KeepWhatTheFileCannotHold(Course read, const Course& stored, bool qr_form) {
    if (!read.esClose) read.esClose = stored.esClose;
    if (!qr_form) return read;
    if (!read.takeoffOpen) read.takeoffOpen = stored.takeoffOpen;
    if (!read.takeoffClose) read.takeoffClose = stored.takeoffClose;
    if (!read.startClose) read.startClose = stored.startClose;
    bool stored_takeoff =
        !stored.turnpoints.empty() && stored.turnpoints.front().role == Role::Takeoff;
    bool read_takeoff = !read.turnpoints.empty() && read.turnpoints.front().role == Role::Takeoff;
    // A QR text of take-off and goal alone keeps the take-off as its first
    // cylinder.
    bool read_starts_there =
        !read.turnpoints.empty() && stored_takeoff &&
        read.turnpoints.front().turnpoint.name == stored.turnpoints.front().turnpoint.name;
    if (stored_takeoff && !read_takeoff && !read_starts_there) {
        read.turnpoints.insert(read.turnpoints.begin(), stored.turnpoints.front());
    }
    return read;
}

}  // namespace course
