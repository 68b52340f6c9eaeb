// ventalo score FILE TASK [--formula ID] [--json]
//
// Scores one task of a competition file and stores the points in it, then
// shows the task's results and statistics (or, with --json, the run's
// parameter and statistics record as one JSON object).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/formparams.h"
#include "base/exception.h"
#include "base/message.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "db/database.h"
#include "reports/htmlsystem.h"
#include "scoring/formulainterface.h"
#include "tools/ventalo/commands.h"

namespace {

// Parses a base-10 integer with strtol. Empty text and trailing characters are refused, and so is
// a value outside the 32-bit range. Because strtol skips leading blanks and takes a sign, " +7"
// reads as 7 and "7x" is refused.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

// The scoring run shows a failure of its computation as the desktop's
// message box does, with the step in Catalan (caption ":("); the tool says
// it in English instead, from the reason the run throws. Every other
// message reaches stderr as before.
class TScoringMessages : public TMessageSink {
public:
    // Drops each message whose caption is ":(" and passes every other message on to the stderr
    // sink unchanged.
    void Show(const DString& text, const DString& caption) override {
        if (std::string(caption.Text()) != ":(") stderr_.Show(text, caption);
    }

private:
    TStderrMessageSink stderr_;
};

// Exit code 2 marks a faulty command line; failures while running return 1.
int Usage() {
    std::fprintf(stderr, "Usage: ventalo score FILE TASK [--formula ID] [--json]\n");
    return 2;
}

// Whether the competition file holds the task: the run itself would only
// fail with an index error.
bool HasTask(TBasedatos_RACE& db, int task_key, DString& error) {
    // Looks the task up by key. A failed query throws, which RunScore turns into exit code 1. The
    // result is true when at least one row came back.
    bool ok = false;
    TRecordSet rs;
    DString sql("select tasPk from tblTask where tasPk=");
    sql << task_key;
    db.creadata_query(ok, sql, error, &rs);
    if (!ok) throw Exception(DatabaseFailureText(error));
    return !rs.Eof();
}

// The competition's formula: comFormulaID of its first row.
bool CompetitionFormula(TBasedatos_RACE& db, int& formula_id, DString& error) {
    // Rows are ordered by comPk, so "first" means the lowest key. Both a query failure and an
    // empty table leave their reason in error and return false.
    bool ok = false;
    TRecordSet rs;
    db.creadata_query(ok, "select * from tblCompetition order by comPk", error, &rs);
    if (!ok) {
        error = DatabaseFailureText(error);
        return false;
    }
    if (rs.Eof()) {
        error = "The competition file holds no competition record";
        return false;
    }
    formula_id = rs.AsInteger("comFormulaID");
    return true;
}

// A JSON number at full round-trip precision; JSON has no NaN or infinity.
std::string JsonNumber(double v) {
    // NaN and infinities become null. "%.17g" writes enough digits to read back the same double,
    // for example 0.1 as 0.10000000000000001.
    if (!std::isfinite(v)) return "null";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A JSON string of text, made valid UTF-8 first: JSON is UTF-8 text.
std::string JsonString(const DString& text) {
    std::string out = "\"";
    for (char byte : ValidUtf8(text.Text())) {
        auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += byte;
                }
        }
    }
    return out + "\"";
}

void PrintJson(const TFormParams& p) {
    // The fields are written in this fixed order. Floating values go through JsonNumber, integers
    // through std::to_string, the one flag as true or false, and texts through JsonString.
    std::vector<std::pair<const char*, std::string>> fields = {
        {"NumResults", JsonNumber(p.NumResults)},
        {"NumFlying", JsonNumber(p.NumFlying)},
        {"NumGoal", JsonNumber(p.NumGoal)},
        {"NumES", JsonNumber(p.NumES)},
        {"NumLO", JsonNumber(p.NumLO)},
        {"NumABS", JsonNumber(p.NumABS)},
        {"NumDNF", JsonNumber(p.NumDNF)},
        {"NumPresent", JsonNumber(p.NumPresent)},
        {"NumLOMarked", JsonNumber(p.NumLOMarked)},
        {"NumESInTime", JsonNumber(p.NumESInTime)},
        {"BestSpeed", JsonNumber(p.BestSpeed)},
        {"BestDistance", JsonNumber(p.BestDistance)},
        {"BestTime", JsonNumber(p.BestTime)},
        {"FirstESTime", JsonNumber(p.FirstESTime)},
        {"FirstStartTime", JsonNumber(p.FirstStartTime)},
        {"FormulaStat", JsonNumber(p.FormulaStat)},
        {"SumDistance", JsonNumber(p.SumDistance)},
        {"SumDistanceOverMin", JsonNumber(p.SumDistanceOverMin)},
        {"MeanDistance", JsonNumber(p.MeanDistance)},
        {"FastestPilot", JsonString(p.FastestPilot)},
        {"FirstESPilot", JsonString(p.FirstESPilot)},
        {"FirstStartPilot", JsonString(p.FirstStartPilot)},
        {"BestScoreText", JsonString(p.BestScoreText)},
        {"ReservedTime", JsonNumber(p.ReservedTime)},
        {"TaskOption", std::to_string(p.TaskOption)},
        {"SumDistanceOverNominal", JsonNumber(p.SumDistanceOverNominal)},
        {"DistanceValidity", JsonNumber(p.DistanceValidity)},
        {"LaunchValidity", JsonNumber(p.LaunchValidity)},
        {"TimeValidity", JsonNumber(p.TimeValidity)},
        {"DayQuality", JsonNumber(p.DayQuality)},
        {"LeadingMin", JsonNumber(p.LeadingMin)},
        {"LeadingValid", p.LeadingValid ? "true" : "false"},
        {"DistanceWeight", JsonNumber(p.DistanceWeight)},
        {"ScoreStdDev", JsonNumber(p.ScoreStdDev)},
        {"AvailDistance", JsonNumber(p.AvailDistance)},
        {"AvailSpeed", JsonNumber(p.AvailSpeed)},
        {"AvailDeparture", JsonNumber(p.AvailDeparture)},
        {"AvailArrival", JsonNumber(p.AvailArrival)},
        {"AvailTotal", JsonNumber(p.AvailTotal)},
        {"MinDistance", JsonNumber(p.MinDistance)},
        {"CompetitionFlag", std::to_string(p.CompetitionFlag)},
        {"FormulaParam3", std::to_string(p.FormulaParam3)},
        {"TaskDefault1", std::to_string(p.TaskDefault1)},
        {"TaskDefault2", std::to_string(p.TaskDefault2)},
        {"TaskDefault3", std::to_string(p.TaskDefault3)},
        {"NominalDistance", JsonNumber(p.NominalDistance)},
        {"NominalGoal", JsonNumber(p.NominalGoal)},
        {"NominalTime", JsonNumber(p.NominalTime)},
        {"UseDistance", std::to_string(p.UseDistance)},
        {"UseSpeed", std::to_string(p.UseSpeed)},
        {"UseDeparture", std::to_string(p.UseDeparture)},
        {"UseArrival", std::to_string(p.UseArrival)},
        {"GapVersion", std::to_string(p.GapVersion)},
        {"ESNotGoalPenalty", std::to_string(p.ESNotGoalPenalty)},
        {"Reserved1", std::to_string(p.Reserved1)},
        {"Reserved2", std::to_string(p.Reserved2)},
    };
    // Each field goes on its own line, indented by two spaces. Only the first field lacks the
    // leading comma.
    std::string out = "{";
    for (size_t i = 0; i < fields.size(); ++i) {
        out += i == 0 ? "\n  \"" : ",\n  \"";
        out += fields[i].first;
        out += "\": ";
        out += fields[i].second;
    }
    out += "\n}\n";
    std::fputs(out.c_str(), stdout);
}

// text as the terminal may show it (base/utf8.h), cut or padded with blanks
// to width characters.
std::string Padded(const char* text, int width) {
    // Counts characters rather than bytes: a byte starts a character unless its top two bits are
    // 10. The loop stops at the first byte of the character after width, so a multi-byte character
    // is never cut. Because shown never exceeds width, the padding is width - shown blanks, for
    // example two blanks for "Zoë" at width 5.
    std::string out;
    int shown = 0;
    for (char c : TerminalText(text)) {
        bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts_character && shown == width) break;
        if (starts_character) ++shown;
        out += c;
    }
    out.append(static_cast<size_t>(width - shown), ' ');
    return out;
}

// Only formula ids 1, 2 and 5 have names; any other id prints as "?".
const char* FormulaName(int formula_id) {
    switch (formula_id) {
        case 1:
            return "GAP";
        case 2:
            return "PWC";
        case 5:
            return "FAE";
        default:
            return "?";
    }
}

void PrintTable(const TFormParams& p, int formula_id, int task_key) {
    // Reads the rows and task held by the module's formula interface, which Score calls only after
    // the scoring run.
    TFormulaInterface& fi = ModuleFormulaInterface();
    TTablaResultRace& results = fi.Results();
    std::vector<const TRegistroTablaResult*> rows;
    for (int i = 0; i < results.Count(); ++i) rows.push_back(&results[i]);
    // Sorts by score, highest first. Being stable, the sort keeps tied rows in their stored order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](auto* a, auto* b) { return a->resScore > b->resScore; });
    // Every text from the file goes out through TerminalText (or Padded).
    DString name = fi.Tasks().Count() > 0 ? fi.Tasks()[0].tasName : DString("");
    DString type = fi.Tasks().Count() > 0 ? fi.Tasks()[0].tasTaskType : DString("");
    std::printf("Task %d %s (%s), formula %s\n\n", task_key, TerminalText(name.Text()).c_str(),
                TerminalText(type.Text()).c_str(), FormulaName(formula_id));
    std::printf("%5s %5s  %s %-5s %8s %9s %9s %9s %9s %9s %5s %6s\n", "Place", "Nr",
                Padded("Pilot", 28).c_str(), "Stat", "Dist km", "Distance", "Speed", "Departure",
                "Leading", "Arrival", "Pen.", "Total");
    int place = 0;
    double previous = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRegistroTablaResult& r = *rows[i];
        // Tied scores share a place, and the next score takes its row position. Scores 900, 850,
        // 850 and 800 get places 1, 2, 2 and 4.
        if (i == 0 || r.resScore != previous) place = static_cast<int>(i) + 1;
        previous = r.resScore;
        DString pilot;
        pilot << r.pilFirstName << " " << r.pilLastName;
        // Only GAP computes leading points; the other formulas leave the
        // stored value alone.
        double leading = formula_id == 1 ? r.resLeadingScore : 0;
        // A penalty prints with a minus sign, and a zero penalty leaves the column blank.
        std::string penalty =
            r.resPenaltyValueAbsolute == 0 ? "" : "-" + std::to_string(r.resPenaltyValueAbsolute);
        std::printf("%5d %5d  %s %s %8.2f %9.3f %9.3f %9.3f %9.3f %9.3f %5s %6.0f\n", place,
                    r.pilNumber, Padded(pilot.Text(), 28).c_str(),
                    Padded(r.resStatus.Text(), 5).c_str(), r.resDistance, r.resDistanceScore,
                    r.resSpeedScore, r.resDepartureScore, leading, r.resArrivalScore,
                    penalty.c_str(), r.resScore);
    }
    if (formula_id == 1) {
        std::printf("(GAP totals count departure + leading, the pilot's leading points.)\n");
    }
    std::printf("\nStatistics\n");
    std::printf(
        "  Results %.0f, flying %.0f, in goal %.0f, at ES %.0f, landed out %.0f, "
        "absent %.0f, DNF %.0f\n",
        p.NumResults, p.NumFlying, p.NumGoal, p.NumES, p.NumLO, p.NumABS, p.NumDNF);
    // BestTime is multiplied by 24 to print hours, so a value of 0.05 shows as 1.2000 h.
    std::printf("  Best distance %.3f km, mean %.3f km, best time %.4f h by %s\n", p.BestDistance,
                p.MeanDistance, p.BestTime * 24, TerminalText(p.FastestPilot.Text()).c_str());
    std::printf("  Validity: launch %.4f, distance %.4f, time %.4f, day quality %.4f\n",
                p.LaunchValidity, p.DistanceValidity, p.TimeValidity, p.DayQuality);
    std::printf(
        "  Available: distance %.3f, speed %.3f, departure %.3f, arrival %.3f, "
        "total %.3f\n",
        p.AvailDistance, p.AvailSpeed, p.AvailDeparture, p.AvailArrival, p.AvailTotal);
    std::printf("  Distance weight %.4f, day factor %.4f, best score %s, score deviation %.3f\n",
                p.DistanceWeight, p.FormulaStat, p.BestScoreText.Text(), p.ScoreStdDev);
}

// Pilots of the scored task whose result is not in yet: status NYP, or none.
int NotYetProcessed() {
    // Counts rows whose status is empty or "NYP".
    TTablaResultRace& results = ModuleFormulaInterface().Results();
    int count = 0;
    for (int i = 0; i < results.Count(); ++i) {
        const DString& status = results[i].resStatus;
        count += status.IsEmpty() || status == "NYP" ? 1 : 0;
    }
    return count;
}

// Options may come before, between or after the two positional arguments. --formula consumes the
// next argument, which must be an integer.
int Score(const TArgs& args) {
    std::vector<std::string> positional;
    bool json = false;
    int formula_id = 0;
    bool formula_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--formula") {
            if (i + 1 >= args.size() || !ParseInt(args[i + 1], formula_id)) return Usage();
            formula_given = true;
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    int task_key = 0;
    if (positional.size() != 2 || !ParseInt(positional[1], task_key)) return Usage();
    const std::string& file = positional[0];
    // An empty name is a command-line fault, so it exits with 2 as Usage does.
    if (file.empty()) {
        std::fprintf(stderr, "ventalo score: the competition file name is empty\n");
        return 2;
    }

    // Opens the file in the database object of the module's formula interface, so the task and
    // formula checks read through that object.
    TBasedatos_RACE& db = ModuleFormulaInterface().Database();
    DString error;
    if (!db.Open(TStringNomFitx(file.c_str()), error)) {
        PrintFailure("score", error.Text());
        return 1;
    }
    // Checking the task first turns a missing task into a plain message. HasTask throws only when
    // the query itself fails.
    if (!HasTask(db, task_key, error)) {
        std::fprintf(stderr, "Task %d is not in the competition file %s\n", task_key, file.c_str());
        return 1;
    }
    // A given --formula overrides the stored one, so the file is read for comFormulaID only
    // without it.
    if (!formula_given && !CompetitionFormula(db, formula_id, error)) {
        PrintFailure("score", error.Text());
        return 1;
    }
    TFormParams params;
    {
        // The message filter is installed only inside this block, so just the scoring run's
        // messages pass through it.
        TScoringMessages messages;
        TScopedMessageSink sink(&messages);
        THTMLSystem::Calcul_formula_RACE(file.c_str(), formula_id, task_key, DString(""), params);
    }
    if (json) {
        PrintJson(params);
    } else {
        PrintTable(params, formula_id, task_key);
    }
    // Told on stderr beside the JSON, which stays the statistics record.
    if (int waiting = NotYetProcessed(); waiting > 0) {
        // With --json the note goes to stderr with the tool's prefix; otherwise it goes to stdout,
        // indented under the statistics. Any count other than 1 takes the plural.
        std::fprintf(json ? stderr : stdout,
                     "%s%d pilot%s not yet processed (NYP): enter their results (ventalo tracks, "
                     "ventalo result) and score again\n",
                     json ? "ventalo score: " : "  ", waiting, waiting == 1 ? "" : "s");
    }
    return 0;
}

}  // namespace

int RunScore(const TArgs& args) {
    // Every failure ends in its message and exit code 1; none leaves the tool.
    try {
        return Score(args);
    } catch (...) {
        // The caught exception's text is fetched through CurrentExceptionText, whatever type was
        // thrown.
        DString text;
        CurrentExceptionText(text);
        PrintFailure("score", text.Text());
        return 1;
    }
}
