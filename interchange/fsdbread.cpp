// Reading a .fsdb file with expat: one pass over the elements, each known
// element read where it stands (its parent names it), the rest skipped.
#include <expat.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "base/utf8.h"
#include "interchange/fsdb.h"

namespace interchange {

namespace {

// The highest pilot number PilotId accepts; its refusal message spells out the same range.
constexpr int kMostPilotNumber = 999999;

std::optional<double> NumberOf(const std::string& text) { return ParseFsNumber(text); }

// A whole number that fits an int, else nullopt: "12" and "12.0" give 12, "12.5" gives nullopt,
// and anything beyond 2e9 either way is refused before the cast, so the conversion stays within
// int's range. Text ParseFsNumber does not read also gives nullopt.
std::optional<int> IntegerOf(const std::string& text) {
    std::optional<double> v = NumberOf(text);
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 2e9) return std::nullopt;
    return static_cast<int>(*v);
}

// The state of one parse, reached by every expat callback through the parser's user data. OnStart
// calls Start with the new element before pushing its name on path, so the helpers see only the
// enclosing elements. The first failure goes to error and stops expat, and out is the competition
// ReadFsdb returns.
struct Reader {
    const std::string* source = nullptr;
    XML_Parser parser = nullptr;
    std::string error;

    FsCompetition out;
    // The first element must be Fs, and nothing is read until FsCompetition has been opened; a
    // second FsCompetition is refused.
    bool sawRoot = false, sawCompetition = false;
    std::vector<std::string> path;  // the open elements, outermost first
    // The element being read and its attributes.
    const char* element = nullptr;
    // Set by Start for each element and read by the helpers it calls: expat's name-value pairs,
    // ended by a null name.
    const XML_Char** attributes = nullptr;

    // While set, OnText appends every piece of character data to the notes; OnEnd clears it at the
    // close of FsCompetitionNotes.
    bool inNotes = false;
    // Set only when an FsTaskScoreParams was kept. The FsTaskDistToTp of a result list whose
    // figures were passed over are therefore not added to the ones kept.
    bool paramsOpen = false;              // reading the FsTaskScoreParams the task keeps
    // Filled in file order. ReadFsdb checks every task participant against it after the parse, and
    // Participant uses the stored line to name the first listing of a duplicate.
    std::map<int, int> participantLines;  // id -> line of its FsParticipant
    // Cleared at each FsTask, so a pilot may be in several tasks but only once in each.
    std::set<int> taskIds;                // participants of the task being read

    int Line() const { return static_cast<int>(XML_GetCurrentLineNumber(parser)); }

    // Stops the parse with "SOURCE, line N: what" (the first failure wins).
    void Fail(const std::string& what) {
        // Only the first message is kept. XML_StopParser with XML_FALSE makes XML_Parse return an
        // error, and ReadFsdb throws this message before looking at expat's.
        if (error.empty()) error = *source + ", line " + std::to_string(Line()) + ": " + what;
        XML_StopParser(parser, XML_FALSE);
    }
    void FailAt(int line, const std::string& what) {
        if (error.empty()) error = *source + ", line " + std::to_string(line) + ": " + what;
        XML_StopParser(parser, XML_FALSE);
    }

    // The parent of the element being opened (its own name is not on the
    // path yet), and the one above it.
    const std::string& Parent(size_t up = 0) const {
        // A static empty name stands in above the root, so a test such as Parent(3) ==
        // "FsCompetition" is simply false when fewer elements are open. With Fs, FsCompetition and
        // FsParticipants open, Parent() is FsParticipants and Parent(1) is FsCompetition.
        static const std::string none;
        return path.size() > up ? path[path.size() - 1 - up] : none;
    }

    const char* Attribute(const char* name) const {
        // Pairs are read two at a time until the null name that ends expat's list; the first match
        // wins.
        for (int i = 0; attributes[i]; i += 2) {
            if (std::string(attributes[i]) == name) return attributes[i + 1];
        }
        return nullptr;
    }
    std::string Text(const char* name) const {
        const char* v = Attribute(name);
        // A missing attribute reads as empty text, so callers cannot tell it from one written
        // empty.
        return v ? v : "";
    }
    FsAttributes All() const {
        FsAttributes all;
        // Every attribute in the order written, for the elements that are kept whole.
        for (int i = 0; attributes[i]; i += 2) all.emplace_back(attributes[i], attributes[i + 1]);
        return all;
    }

    std::string Named(const char* name) const {
        // The start of each refusal message, for instance "<FsTurnpoint> attribute lat".
        return std::string("<") + element + "> attribute " + name;
    }
    // A required number within [low, high]; false (and the parse stopped)
    // when it is missing or outside.
    bool Number(const char* name, double low, double high, double& value, const char* what) {
        // Each refusal quotes the text as written: "95" for a latitude reads "<FsTurnpoint>
        // attribute lat \"95\" is not a latitude (-90 to 90)".
        const char* text = Attribute(name);
        if (!text) {
            Fail(Named(name) + " is missing");
            return false;
        }
        std::optional<double> v = NumberOf(text);
        if (!v || *v < low || *v > high) {
            Fail(Named(name) + " \"" + text + "\" is not " + what);
            return false;
        }
        value = *v;
        return true;
    }
    // The same when present; absent (or empty) leaves value as it was.
    bool OptionalNumber(const char* name, double low, double high, double& value,
                        const char* what) {
        const char* text = Attribute(name);
        // Empty text counts as absent, so callers keep their default (0 for an altitude, -1 for a
        // flight's distance).
        if (!text || !*text) return true;
        return Number(name, low, high, value, what);
    }
    // A time when present and not empty.
    bool Time(const char* name, std::optional<FsTime>& value) {
        const char* text = Attribute(name);
        if (!text || !*text) return true;
        // Empty text leaves value absent and returns true; unreadable text resets value, stops the
        // parse and returns false.
        value = ParseFsTime(text);
        if (!value)
            Fail(Named(name) + " \"" + text + "\" is not a time (2020-09-10T13:30:00+02:00)");
        return value.has_value();
    }
    // A result number: absent when the file gives none or no number.
    std::optional<double> Lenient(const char* name) const {
        const char* text = Attribute(name);
        // Never refuses: a missing attribute or text such as "NaN" is simply absent.
        return text ? NumberOf(text) : std::nullopt;
    }

    std::optional<int> Rank() const {
        const char* text = Attribute("rank");
        // The rank must be a whole number too: "3.5" reads as no rank.
        return text ? IntegerOf(text) : std::nullopt;
    }

    bool PilotId(int& id) {
        double v = 0;
        // The range test lets fractions through, so the whole-number test follows: "12.5" passes 1
        // to 999999 and is refused here.
        if (!Number("id", 1, kMostPilotNumber, v, "a pilot number (1 to 999999)")) return false;
        if (v != std::floor(v)) {
            Fail(Named("id") + " \"" + Text("id") + "\" is not a pilot number (1 to 999999)");
            return false;
        }
        id = static_cast<int>(v);
        return true;
    }

    // The last FsTask pushed; the task's elements are read into it.
    FsTask& Task() { return out.tasks.back(); }

    void Start(const char* name, const XML_Char** attrs);
    void Competition();
    void Participant();
    void Turnpoint();
    void TaskDefinition();
    void TaskState();
    void TaskParticipant();
    void Flight();
    void Penalty();
    FsResult Points() const;
    void Result();
    void ListedResult();
    void EndTaskDefinition();
};

// Dates left empty are skipped, and the first unreadable one stops the parse before utc_offset is
// read. The offset is given in hours and kept in minutes, rounded: 5.5 gives 330, -3 gives -180,
// and a missing offset leaves 0.
void Reader::Competition() {
    sawCompetition = true;
    out.attributes = All();
    out.name = Text("name");
    out.location = Text("location");
    for (const char* which : {"from", "to"}) {
        std::string text = Text(which);
        if (text.empty()) continue;
        std::optional<DateTime> day = ParseFsDate(text);
        if (!day) return Fail(Named(which) + " \"" + text + "\" is not a date (2020-09-10)");
        (std::string(which) == "from" ? out.from : out.to) = day;
    }
    double hours = 0;
    if (!OptionalNumber("utc_offset", -14, 14, hours, "a UTC offset in hours (-14 to 14)")) return;
    out.utcOffsetMinutes = static_cast<int>(std::lround(hours * 60));
    out.discipline = Text("discipline");
}

void Reader::Participant() {
    FsParticipant p;
    p.line = Line();
    if (!PilotId(p.id)) return;
    if (participantLines.count(p.id)) {
        return Fail("pilot " + std::to_string(p.id) + " is listed twice (first on line " +
                    std::to_string(participantLines[p.id]) + ")");
    }
    participantLines[p.id] = p.line;
    p.name = Text("name");
    // A birthday the registration left unreadable is no birthday: it is
    // kept for the record, not for scoring.
    p.birthday = ParseFsDate(Text("birthday"));
    p.glider = Text("glider");
    p.faiLicence = Text("fai_licence");
    std::string female = Text("female");
    // Empty, 0 and 1 are the only values taken; empty reads as not female.
    if (female != "" && female != "0" && female != "1")
        return Fail(Named("female") + " \"" + female + "\" is not 0 or 1");
    p.female = female == "1";
    p.nation = Text("nat_code_3166_a3");
    p.sponsor = Text("sponsor");
    p.civlId = Text("CIVLID");
    out.participants.push_back(std::move(p));
}

void Reader::Turnpoint() {
    FsTurnpoint tp;
    tp.line = Line();
    tp.id = Text("id");
    // The tests run in order and stop at the first refusal, so a turnpoint is pushed only when
    // every value passed. A missing altitude stays 0, and an empty open or close stays absent.
    if (!Number("lat", -90, 90, tp.lat, "a latitude (-90 to 90)") ||
        !Number("lon", -180, 180, tp.lon, "a longitude (-180 to 180)") ||
        !Number("radius", 0, 1e6, tp.radius, "a radius in metres (0 to 1000000)") ||
        !OptionalNumber("altitude", -1000, 10000, tp.altitude, "an altitude in metres") ||
        !Time("open", tp.open) || !Time("close", tp.close))
        return;
    Task().turnpoints.push_back(tp);
}

void Reader::TaskDefinition() {
    FsTask& task = Task();
    // Absent or empty ss and es stay 0 (none), and present ones must be 1 to 1000. Whether they
    // name real turnpoints waits for EndTaskDefinition, when the turnpoints have been read.
    for (const char* which : {"ss", "es"}) {
        double v = 0;
        if (!OptionalNumber(which, 1, 1000, v, "a turnpoint number")) return;
        (std::string(which) == "ss" ? task.ss : task.es) = static_cast<int>(v);
    }
    std::string goal = Text("goal");
    // An empty goal is taken as a cylinder; only LINE sets goalLine.
    if (goal != "" && goal != "CIRCLE" && goal != "LINE")
        return Fail(Named("goal") + " \"" + goal + "\" is not CIRCLE or LINE");
    task.goalLine = goal == "LINE";
    task.groundStart = Text("groundstart") == "1";
}

// At the end of the definition the turnpoints are known: the speed section
// must lie among them.
void Reader::EndTaskDefinition() {
    FsTask& task = Task();
    const int count = static_cast<int>(task.turnpoints.size());
    // With 5 turnpoints, ss 2 and es 6 is refused, as is ss 4 and es 3. ss 0 and es 3 passes, and
    // so does es 0 with any ss up to 5. The message carries the line where the definition closes.
    if (task.ss > count || task.es > count || (task.es > 0 && task.es < task.ss)) {
        Fail("<FsTaskDefinition> ss " + std::to_string(task.ss) + " and es " +
             std::to_string(task.es) + " are not turnpoints of its " + std::to_string(count) +
             " in order");
    }
}

void Reader::TaskState() {
    FsTask& task = Task();
    std::string state = Text("task_state");
    // An empty or missing state keeps Regular.
    if (state == "STOPPED")
        task.state = FsTaskState::Stopped;
    else if (state == "CANCELLED")
        task.state = FsTaskState::Cancelled;
    else if (state != "" && state != "REGULAR")
        return Fail(Named("task_state") + " \"" + state +
                    "\" is not REGULAR, STOPPED or CANCELLED");
    double back = 0;
    // A missing back time must stay absent rather than become 0 minutes, hence this test before
    // Number; a value given is rounded to whole minutes.
    if (Attribute("score_back_time") && *Attribute("score_back_time")) {
        if (!Number("score_back_time", 0, 1440, back, "a number of minutes (0 to 1440)")) return;
        task.scoreBackMinutes = static_cast<int>(std::lround(back));
    }
    task.cancelReason = Text("cancel_reason");
    // Its result is not needed: a bad stop time has already stopped the parse.
    Time("stop_time", task.stopTime);
}

void Reader::TaskParticipant() {
    FsTaskParticipant p;
    p.line = Line();
    if (!PilotId(p.id)) return;
    // Refused as "listed twice in task N", with N counting tasks from 1 in file order. Whether the
    // pilot is a participant of the competition is checked only after the parse, since the
    // participants may stand after the tasks.
    if (!taskIds.insert(p.id).second) {
        return Fail("pilot " + std::to_string(p.id) + " is listed twice in task " +
                    std::to_string(out.tasks.size()));
    }
    Task().participants.push_back(p);
}

void Reader::Flight() {
    FsFlight f;
    // -1 marks a missing or empty distance, a value the range 0 to 100000 never yields.
    double distance = -1;
    if (!OptionalNumber("distance", 0, 100000, distance, "a distance in km (0 to 100000)") ||
        !Time("started_ss", f.startedSs) || !Time("finished_ss", f.finishedSs) ||
        !Time("finished_task", f.finishedTask))
        return;
    if (distance >= 0) f.distance = distance;
    f.leadingCoefficient = Lenient("lc");
    // A negative leading coefficient reads as absent, like one that is not a number.
    if (f.leadingCoefficient && *f.leadingCoefficient < 0) f.leadingCoefficient.reset();
    f.reachedGoal = Text("reachedGoal") == "1";
    f.tracklog = Text("tracklog_filename");
    // The flight belongs to the task participant pushed last, whose FsParticipant encloses this
    // element.
    FsTaskParticipant& p = Task().participants.back();
    p.flight = f;
    // No distance at all: a tracklog named but not measured yet.
    if (distance < 0) p.flight->distance = -1;
}

void Reader::Penalty() {
    FsPenalty penalty;
    // Both values are optional and default to 0; a penalty given only as points keeps fraction 0.
    if (!OptionalNumber("penalty", -1, 1, penalty.fraction, "a share of the score (-1 to 1)") ||
        !OptionalNumber("penalty_points", -10000, 10000, penalty.points,
                        "a number of points (-10000 to 10000)"))
        return;
    penalty.reason = Text("penalty_reason");
    Task().participants.back().penalty = penalty;
}

// The rank and points an FsResult and a line of the result list both give.
FsResult Reader::Points() const {
    FsResult r;
    r.rank = Rank();
    r.points = Lenient("points");
    r.distancePoints = Lenient("distance_points");
    r.timePoints = Lenient("time_points");
    r.arrivalPoints = Lenient("arrival_points");
    r.departurePoints = Lenient("departure_points");
    r.leadingPoints = Lenient("leading_points");
    return r;
}

void Reader::Result() {
    // Adds what only an FsResult gives to the shared rank and points.
    FsResult r = Points();
    r.distance = Lenient("distance");
    r.penalty = Lenient("penalty");
    r.penaltyPoints = Lenient("penalty_points");
    r.penaltyReason = Text("penalty_reason");
    r.ssTime = Text("ss_time");
    Task().participants.back().result = r;
}

// A line of the task's result list: the absent and the pilots the file
// gives no FsResult for get theirs from it.
void Reader::ListedResult() {
    // A line whose id is not a whole number, or that names no participant of the task read so far,
    // is skipped.
    std::optional<int> id = IntegerOf(Text("id"));
    if (!id) return;
    for (FsTaskParticipant& p : Task().participants) {
        if (p.id != *id) continue;
        p.noDistance = Text("no_distance");
        // An FsResult wins wherever it stands: read first, the list does not replace it, and read
        // after, Result overwrites what the list gave. A line with neither rank nor points gives
        // no result.
        if (!p.result && (Attribute("rank") || Attribute("points"))) p.result = Points();
        return;
    }
}

// Dispatches on the element's name and its enclosing elements, and each branch reads the
// attributes at once. Elements that no branch names are skipped, along with everything below them.
void Reader::Start(const char* name, const XML_Char** attrs) {
    element = name;
    attributes = attrs;
    const std::string n = name;
    const std::string& parent = Parent();
    // The root alone is checked here: it must be Fs.
    if (!sawRoot) {
        sawRoot = true;
        if (n != "Fs") return Fail("not a .fsdb file: the first element is <" + n + ">, not <Fs>");
        return;
    }
    if (n == "FsCompetition" && parent == "Fs") {
        if (sawCompetition) return Fail("a second <FsCompetition>: a .fsdb file holds one");
        return Competition();
    }
    // Before FsCompetition opens, nothing is read.
    if (!sawCompetition) return;
    if (n == "FsScoreFormula" && parent == "FsCompetition") {
        out.formula = All();
    } else if (n == "FsCompetitionNotes" && parent == "FsCompetition") {
        inNotes = true;
    } else if (n == "FsParticipant" && parent == "FsParticipants" && Parent(1) == "FsCompetition") {
        Participant();
    } else if (n == "FsCustomAttribute" && parent == "FsCustomAttributes" &&
               Parent(1) == "FsParticipant" && Parent(3) == "FsCompetition") {
        // The path is FsCompetition, FsParticipants, FsParticipant, FsCustomAttributes. The
        // attribute joins the participant pushed last, and a missing value reads as empty.
        const char* key = Attribute("name");
        if (!key) return Fail(Named("name") + " is missing");
        out.participants.back().custom.emplace_back(key, Text("value"));
    } else if (n == "FsTask" && parent == "FsTasks") {
        // A task starts its own set of pilot ids; its id and name are kept as written, empty when
        // missing.
        FsTask task;
        task.line = Line();
        task.id = Text("id");
        task.name = Text("name");
        out.tasks.push_back(std::move(task));
        taskIds.clear();
    } else if (path.size() < 4 || path[3] != "FsTask") {
        // path[3] is the fourth open element, so past here only elements inside an FsTask opened
        // directly under FsTasks are read.
        return;  // below here only the task's elements
    } else if (n == "FsScoreFormula" && parent == "FsTask") {
        Task().formula = All();
    } else if (n == "FsTaskDefinition" && parent == "FsTask") {
        TaskDefinition();
    } else if (n == "FsTurnpoint" && parent == "FsTaskDefinition") {
        Turnpoint();
    } else if (n == "FsStartGate" && parent == "FsTaskDefinition") {
        // A missing open attribute is refused; one that is present but empty adds no gate and is
        // not refused.
        std::optional<FsTime> open;
        if (!Attribute("open")) return Fail(Named("open") + " is missing");
        if (Time("open", open) && open) Task().startGates.push_back(*open);
    } else if (n == "FsHeadingpoint" && parent == "FsTaskDefinition") {
        Task().headingPoint = true;
    } else if (n == "FsTaskState" && parent == "FsTask") {
        TaskState();
    } else if (n == "FsParticipant" && parent == "FsParticipants" && Parent(1) == "FsTask") {
        TaskParticipant();
    } else if (parent == "FsParticipant" && Parent(2) == "FsTask") {
        if (n == "FsFlightData") Flight();
        if (n == "FsResultPenalty") Penalty();
        if (n == "FsResult") Result();
    } else if (n == "FsTaskScoreParams" &&
               (parent == "FsTask" || (parent == "FsTaskResult" && !Task().scoreParams))) {
        // The task's own figures, else those of its first result list.
        FsScoreParams params;
        // An FsTaskScoreParams directly under FsTask always replaces what is kept, even figures
        // taken earlier from a result list; under FsTaskResult only the first is kept.
        params.attributes = All();
        Task().scoreParams = params;
        paramsOpen = true;
    } else if (n == "FsTaskDistToTp" && parent == "FsTaskScoreParams" && paramsOpen) {
        // Distances are added in the order they stand. One that is missing or not a number is kept
        // as 0, so the places still match.
        Task().scoreParams->distanceToTurnpoint.push_back(Lenient("distance").value_or(0));
    } else if (n == "FsTaskParticipantResult" && parent == "FsTaskResultParticipants") {
        // Lines of the list are matched to the task's participants by id.
        ListedResult();
    }
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& r = *static_cast<Reader*>(data);
    // Start runs before the name is pushed, so Parent() there is the enclosing element. The name
    // is pushed even after a failure, keeping path in step with OnEnd.
    r.Start(name, attributes);
    r.path.emplace_back(name);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto& r = *static_cast<Reader*>(data);
    // Popped first: for a definition directly inside a task, the open elements are then Fs,
    // FsCompetition, FsTasks and FsTask, which is what the size 4 test expects.
    r.path.pop_back();
    const std::string n = name;
    if (n == "FsCompetitionNotes") r.inNotes = false;
    if (n == "FsTaskScoreParams") r.paramsOpen = false;
    if (n == "FsTaskDefinition" && r.path.size() == 4 && !r.out.tasks.empty())
        r.EndTaskDefinition();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto& r = *static_cast<Reader*>(data);
    // Expat may hand one stretch of text over in several pieces, so each piece is appended.
    if (r.inNotes) r.out.notes.append(text, static_cast<size_t>(length));
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Any DOCTYPE refuses the file.
    static_cast<Reader*>(data)->Fail(
        "a document type declaration (<!DOCTYPE>) is not read in a .fsdb file");
}

void XMLCALL OnEntity(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*) {
    // Entity declarations are refused by name.
    static_cast<Reader*>(data)->Fail(std::string("the entity declaration ") + name +
                                     " is not read in a .fsdb file");
}

int XMLCALL OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                             const XML_Char*) {
    // Returning an error makes any reference to an external entity stop the parse.
    return XML_STATUS_ERROR;
}

// The line of the first byte that is not UTF-8; 0 when all are.
int FirstLineNotUtf8(const std::string& text) {
    // Lines are counted on the ASCII bytes. From each lead byte, Utf8SequenceLength gives the
    // length of the sequence to skip, with 0 meaning not UTF-8. For "a\n\xFF" the answer is 2.
    int line = 1;
    for (size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '\n') ++line;
            ++i;
            continue;
        }
        size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return line;
        i += length;
    }
    return 0;
}

}  // namespace

std::optional<double> FsScoreParams::Number(const std::string& name) const {
    // A missing attribute and text that is no number both give nullopt.
    const std::string* text = FindAttribute(attributes, name);
    return text ? NumberOf(*text) : std::nullopt;
}

FsCompetition ReadFsdb(const std::string& text, const std::string& source) {
    // The UTF-8 check runs before expat sees the text, so a wrong byte is reported with its line
    // rather than as an XML error.
    if (int line = FirstLineNotUtf8(text)) {
        throw FsdbError(source + ", line " + std::to_string(line) +
                        ": not UTF-8 text (a .fsdb file is UTF-8)");
    }
    // The parser is freed on every path out, the throws included.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreate("UTF-8"), &XML_ParserFree);
    // XML_ParserCreate returns null when it cannot allocate.
    if (!parser) throw FsdbError(source + ": out of memory");
    Reader reader;
    reader.source = &source;
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    XML_SetEntityDeclHandler(parser.get(), OnEntity);
    XML_SetExternalEntityRefHandler(parser.get(), OnExternalEntity);
    // Parameter entities are never parsed.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Expat takes an int length.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw FsdbError(source + ": too large for a .fsdb file (over 2 GB)");
    // The whole text goes in one call, marked final.
    XML_Status status =
        XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    // The reader's own message comes first: when it stopped the parser the status is an error too,
    // and expat's text would not say why.
    if (!reader.error.empty()) throw FsdbError(reader.error);
    if (status != XML_STATUS_OK) {
        throw FsdbError(source + ", line " +
                        std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                        ": not a well-formed .fsdb file (damaged or cut off?): " +
                        XML_ErrorString(XML_GetErrorCode(parser.get())));
    }
    // An Fs root that holds no FsCompetition is refused.
    if (!reader.sawCompetition) throw FsdbError(source + ": not a .fsdb file: no <FsCompetition>");
    // Participants may be listed after the tasks: every task's pilots must
    // be among them.
    for (size_t t = 0; t < reader.out.tasks.size(); ++t) {
        for (const FsTaskParticipant& p : reader.out.tasks[t].participants) {
            // Reported with the line of the task's FsParticipant and the task's number, counted
            // from 1.
            if (!reader.participantLines.count(p.id)) {
                throw FsdbError(source + ", line " + std::to_string(p.line) + ": pilot " +
                                std::to_string(p.id) + " of task " + std::to_string(t + 1) +
                                " is not a participant of the competition");
            }
        }
    }
    return std::move(reader.out);
}

}  // namespace interchange
