// Writing a .fsdb file: the elements the reader reads, in the order the
// official program writes them.
#include <cmath>

#include "interchange/fsdb.h"

namespace interchange {

namespace {

// An attribute value: markup characters and the white space a parser would
// fold (line breaks, tabs) as references, so the text reads back as it was.
void Escape(std::string& out, const std::string& text) {
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            // UTF-8 bytes are 0x80 or above after the unsigned cast, so they pass through
            // unchanged. Control characters below 0x20 that have no reference above are dropped.
            default:
                // Other control characters have no place in XML 1.0.
                if (static_cast<unsigned char>(ch) >= 0x20) out += ch;
        }
    }
}

// Builds one start tag in the shared output. The constructor writes the indent and "<name", and
// each attribute call appends to it. The caller must then call Close for an empty element, or Open
// and later End at the same depth. Nothing is written on destruction.
class Element {
public:
    Element(std::string& out, int depth, const char* name) : out_(out) {
        // Two spaces are written per level of depth.
        out_.append(static_cast<size_t>(depth) * 2, ' ');
        out_ += '<';
        out_ += name;
    }
    Element& Text(const char* name, const std::string& value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        Escape(out_, value);
        out_ += '"';
        return *this;
    }
    Element& Number(const char* name, double value) { return Text(name, FsNumber(value)); }
    Element& Number(const char* name, const std::optional<double>& value) {
        // An absent number writes no attribute at all.
        return value ? Number(name, *value) : *this;
    }
    Element& Time(const char* name, const std::optional<FsTime>& time) {
        // An absent time is still written, as an empty attribute.
        return Text(name, time ? FsTimeText(time->local, time->offsetMinutes) : "");
    }
    Element& All(const FsAttributes& attributes) {
        // Attributes are written in the container's order; only the values are escaped, not the
        // names.
        for (const auto& [name, value] : attributes) Text(name.c_str(), value);
        return *this;
    }
    void Close() { out_ += " />\n"; }
    void Open() { out_ += ">\n"; }

private:
    std::string& out_;
};

// Closes an element begun with Open; the depth must match the depth of that Open.
void End(std::string& out, int depth, const char* name) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += "</";
    out += name;
    out += ">\n";
}

void Participants(std::string& out, const std::vector<FsParticipant>& participants) {
    Element(out, 2, "FsParticipants").Open();
    for (const FsParticipant& p : participants) {
        Element e(out, 3, "FsParticipant");
        e.Number("id", p.id)
            .Text("name", p.name)
            .Text("birthday", p.birthday ? FsDateText(*p.birthday) : "")
            .Text("glider", p.glider)
            .Text("fai_licence", p.faiLicence)
            .Text("female", p.female ? "1" : "0")
            .Text("nat_code_3166_a3", p.nation)
            .Text("sponsor", p.sponsor)
            .Text("CIVLID", p.civlId);
        // A participant without custom attributes stays a single empty element. Otherwise it is
        // opened to hold an FsCustomAttributes list.
        if (p.custom.empty()) {
            e.Close();
            continue;
        }
        e.Open();
        Element(out, 4, "FsCustomAttributes").Open();
        for (const auto& [name, value] : p.custom)
            Element(out, 5, "FsCustomAttribute").Text("name", name).Text("value", value).Close();
        End(out, 4, "FsCustomAttributes");
        End(out, 3, "FsParticipant");
    }
    End(out, 2, "FsParticipants");
}

void Result(std::string& out, const FsResult& r) {
    Element e(out, 5, "FsResult");
    // The rank is written only when present.
    if (r.rank) e.Number("rank", *r.rank);
    e.Number("points", r.points)
        .Number("distance", r.distance)
        .Number("distance_points", r.distancePoints)
        .Number("time_points", r.timePoints)
        .Number("arrival_points", r.arrivalPoints)
        .Number("departure_points", r.departurePoints)
        .Number("leading_points", r.leadingPoints)
        .Number("penalty", r.penalty)
        .Number("penalty_points", r.penaltyPoints)
        .Text("penalty_reason", r.penaltyReason);
    // ss_time is omitted when empty, unlike penalty_reason, which is always written.
    if (!r.ssTime.empty()) e.Text("ss_time", r.ssTime);
    e.Close();
}

void TaskParticipant(std::string& out, const FsTaskParticipant& p) {
    Element e(out, 4, "FsParticipant");
    e.Number("id", p.id);
    // A participant with no flight, penalty or result is written with its id only, as an empty
    // element.
    if (!p.flight && !p.penalty && !p.result) return e.Close();
    e.Open();
    if (p.flight) {
        const FsFlight& f = *p.flight;
        Element d(out, 5, "FsFlightData");
        // A negative distance leaves the attribute out.
        if (f.distance >= 0) d.Number("distance", f.distance);
        d.Time("started_ss", f.startedSs)
            .Time("finished_ss", f.finishedSs)
            .Time("finished_task", f.finishedTask)
            .Text("tracklog_filename", f.tracklog);
        if (f.leadingCoefficient) d.Number("lc", *f.leadingCoefficient);
        d.Text("reachedGoal", f.reachedGoal ? "1" : "0").Close();
    }
    if (p.penalty) {
        Element(out, 5, "FsResultPenalty")
            .Number("penalty", p.penalty->fraction)
            .Number("penalty_points", p.penalty->points)
            .Text("penalty_reason", p.penalty->reason)
            .Close();
    }
    // The children go in a fixed order inside the participant: flight data, then penalty, then
    // result.
    if (p.result) Result(out, *p.result);
    End(out, 4, "FsParticipant");
}

// The task's result list: the absent and those who did not fly are marked
// there (no_distance), beside the points of the scored.
void ResultList(std::string& out, const FsTask& task) {
    // When no participant has a result or a no-distance mark, the task gets no FsTaskResults
    // element at all.
    bool any = false;
    for (const FsTaskParticipant& p : task.participants)
        any = any || p.result || !p.noDistance.empty();
    if (!any) return;
    Element(out, 4, "FsTaskResults").Open();
    // The list is a single result named "overall", titled with the task's name.
    Element(out, 5, "FsTaskResult").Text("id", "overall").Text("title", task.name).Open();
    Element(out, 6, "FsTaskResultParticipants").Open();
    for (const FsTaskParticipant& p : task.participants) {
        if (!p.result && p.noDistance.empty()) continue;
        Element e(out, 7, "FsTaskParticipantResult");
        e.Number("id", p.id);
        if (p.result) {
            // These attributes are a subset of FsResult, in a different order.
            if (p.result->rank) e.Number("rank", *p.result->rank);
            e.Number("distance_points", p.result->distancePoints)
                .Number("departure_points", p.result->departurePoints)
                .Number("arrival_points", p.result->arrivalPoints)
                .Number("leading_points", p.result->leadingPoints)
                .Number("time_points", p.result->timePoints)
                .Number("points", p.result->points);
        }
        if (!p.noDistance.empty()) e.Text("no_distance", p.noDistance);
        e.Close();
    }
    End(out, 6, "FsTaskResultParticipants");
    End(out, 5, "FsTaskResult");
    End(out, 4, "FsTaskResults");
}

// Regular, and any value outside the three named cases, is written as "REGULAR".
const char* StateText(FsTaskState state) {
    switch (state) {
        case FsTaskState::Stopped:
            return "STOPPED";
        case FsTaskState::Cancelled:
            return "CANCELLED";
        case FsTaskState::Regular:
            break;
    }
    return "REGULAR";
}

void Task(std::string& out, const FsTask& task) {
    Element(out, 3, "FsTask").Text("id", task.id).Text("name", task.name).Open();
    if (task.formula) Element(out, 4, "FsScoreFormula").All(*task.formula).Close();
    Element definition(out, 4, "FsTaskDefinition");
    // ss and es are written only when greater than zero.
    if (task.ss > 0) definition.Number("ss", task.ss);
    if (task.es > 0) definition.Number("es", task.es);
    definition.Text("goal", task.goalLine ? "LINE" : "CIRCLE")
        .Text("groundstart", task.groundStart ? "1" : "0")
        .Open();
    for (const FsTurnpoint& tp : task.turnpoints) {
        Element(out, 5, "FsTurnpoint")
            .Text("id", tp.id)
            .Number("lat", tp.lat)
            .Number("lon", tp.lon)
            .Number("altitude", tp.altitude)
            .Number("radius", tp.radius)
            .Time("open", tp.open)
            .Time("close", tp.close)
            .Close();
    }
    for (const FsTime& gate : task.startGates)
        Element(out, 5, "FsStartGate").Time("open", gate).Close();
    End(out, 4, "FsTaskDefinition");
    Element state(out, 4, "FsTaskState");
    state.Text("task_state", StateText(task.state));
    // score_back_time and stop_time appear only when set; cancel_reason is always written,
    // possibly empty.
    if (task.scoreBackMinutes) state.Number("score_back_time", *task.scoreBackMinutes);
    state.Text("cancel_reason", task.cancelReason);
    if (task.stopTime) state.Time("stop_time", task.stopTime);
    state.Close();
    Element(out, 4, "FsParticipants").Open();
    for (const FsTaskParticipant& p : task.participants) TaskParticipant(out, p);
    End(out, 4, "FsParticipants");
    if (task.scoreParams) {
        Element(out, 4, "FsTaskScoreParams").All(task.scoreParams->attributes).Open();
        // The distances are numbered from 1 in tp_no, in vector order.
        for (size_t i = 0; i < task.scoreParams->distanceToTurnpoint.size(); ++i) {
            Element(out, 5, "FsTaskDistToTp")
                .Number("tp_no", static_cast<double>(i + 1))
                .Text("distance",
                      FsNumber(std::round(task.scoreParams->distanceToTurnpoint[i] * 1000) / 1000))
                .Close();
        }
        End(out, 4, "FsTaskScoreParams");
    }
    // The result list comes last in the task, after participants and score parameters.
    ResultList(out, task);
    End(out, 3, "FsTask");
}

}  // namespace

std::string WriteFsdb(const FsCompetition& c) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    Element(out, 0, "Fs").Text("version", "3.5").Open();
    Element competition(out, 1, "FsCompetition");
    competition.Text("name", c.name)
        .Text("location", c.location)
        .Text("from", c.from ? FsDateText(*c.from) : "")
        .Text("to", c.to ? FsDateText(*c.to) : "")
        .Number("utc_offset", c.utcOffsetMinutes / 60.0)
        .Text("discipline", c.discipline);
    // The six attributes already written above are skipped, so none appears twice on the element.
    for (const auto& [name, value] : c.attributes) {
        if (name != "name" && name != "location" && name != "from" && name != "to" &&
            name != "utc_offset" && name != "discipline")
            competition.Text(name.c_str(), value);
    }
    competition.Open();
    Element(out, 2, "FsScoreFormula").All(c.formula).Close();
    // The notes as character data; a "]]>" in them splits the section.
    std::string notes;
    // Each "]]>" is cut after its "]]", and a new section is started. For example, "a]]>b" becomes
    // "a]]" + "]]><![CDATA[" + ">b", and a reader joins the two sections back into "a]]>b".
    for (size_t at = 0;;) {
        size_t end = c.notes.find("]]>", at);
        if (end == std::string::npos) {
            notes += c.notes.substr(at);
            break;
        }
        notes += c.notes.substr(at, end + 2 - at) + "]]><![CDATA[";
        at = end + 2;
    }
    // The four spaces match depth 2, since this line does not go through Element.
    out += "    <FsCompetitionNotes><![CDATA[" + notes + "]]></FsCompetitionNotes>\n";
    Participants(out, c.participants);
    Element(out, 2, "FsTasks").Open();
    for (const FsTask& task : c.tasks) Task(out, task);
    End(out, 2, "FsTasks");
    End(out, 1, "FsCompetition");
    End(out, 0, "Fs");
    return out;
}

}  // namespace interchange
