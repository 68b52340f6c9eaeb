/*
 * Maps an FsScoreFormula attribute list to the competition file's formula tables and back again.
 * On write, WriteCompetitionFormula packs four numbers, the ES-not-goal flag and the version year
 * into one semicolon string under formula key kGap, and keeps every other attribute as a
 * name/value row with a null task. WriteTaskFormula adds a four-flag task string, plus the task's
 * own attributes where they differ from the competition's. On read, ReadCompetitionFormula
 * rebuilds the list from the string first and then from the kept rows. ReadTaskFormula lays a
 * task's kept rows and flag string over the competition's list, so the competition's list must be
 * read first.
 */
#include "db/fsdbformula.h"

#include <cmath>
#include <set>
#include <sstream>

#include "db/queryrows.h"

namespace {

using interchange::FindAttribute;
using interchange::FsAttributes;
using interchange::FsNumber;
using interchange::ParseFsNumber;

TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }

// The formula key under which all four public functions write and read both the competition string
// and the task strings.
constexpr int kGap = 1;
// The attributes the competition string holds as they are.
const std::set<std::string> kInString = {"min_dist", "nom_dist", "nom_goal", "nom_time"};
// The design's defaults when the file gives none.
constexpr double kMinDistance = 10, kNominalDistance = 70, kNominalGoal = 0.3, kNominalTime = 2.5;
// Used as the version when neither the id nor the stored string gives a usable year.
constexpr int kVersion = 2002;

// A missing attribute and text that ParseFsNumber rejects both give the fallback.
double NumberOr(const FsAttributes& formula, const char* name, double fallback) {
    const std::string* text = FindAttribute(formula, name);
    std::optional<double> v = text ? ParseFsNumber(*text) : std::nullopt;
    return v.value_or(fallback);
}

// The year in an id such as GAP2020 or PWC2016.
int VersionOf(const FsAttributes& formula) {
    const std::string* id = FindAttribute(formula, "id");
    if (!id) return kVersion;
    // Keeps only the trailing digits: in "GAP2020" the last non-digit is at index 2, so the year
    // is "2020". An id made only of digits is taken whole. No trailing digits, or more than four
    // of them, gives kVersion.
    size_t digits = id->find_last_not_of("0123456789");
    std::string year = id->substr(digits == std::string::npos ? 0 : digits + 1);
    if (year.empty() || year.size() > 4) return kVersion;
    return std::stoi(year);
}

// Exact to a billionth: the percent of a share reads as 30, not
// 30.000000000000004.
std::string Clean(double v) { return FsNumber(std::round(v * 1e9) / 1e9); }

// Any nonzero number counts as on; unparsable text counts as the fallback.
bool Flag(const FsAttributes& formula, const char* name, bool fallback) {
    return NumberOr(formula, name, fallback ? 1 : 0) != 0;
}

struct TFlags {
    bool distance, time, departure, arrival;
};

TFlags FlagsOf(const FsAttributes& formula, bool free_flight) {
    bool arrival_default = !free_flight;
    // When either arrival attribute is present, arrival is on if either one is nonzero, and the
    // default is ignored. Only when both are absent does it follow the free-flight default.
    bool arrival = FindAttribute(formula, "use_arrival_position_points") ||
                           FindAttribute(formula, "use_arrival_time_points")
                       ? Flag(formula, "use_arrival_position_points", false) ||
                             Flag(formula, "use_arrival_time_points", false)
                       : arrival_default;
    // Distance points default to on; time and departure points default to on unless the task is
    // free flight.
    return {Flag(formula, "use_distance_points", true),
            Flag(formula, "use_time_points", !free_flight),
            Flag(formula, "use_departure_points", !free_flight), arrival};
}

// The task string is written only when at least one of these five attributes is present.
bool HasFlags(const FsAttributes& formula) {
    for (const char* name : {"use_distance_points", "use_time_points", "use_departure_points",
                             "use_arrival_position_points", "use_arrival_time_points"}) {
        if (FindAttribute(formula, name)) return true;
    }
    return false;
}

// A null tasPk marks a competition-wide attribute; a task key marks a task's own.
void Keep(TConnectionBackend& db, std::optional<int64_t> task, const std::string& name,
          const std::string& value) {
    db.Execute("INSERT INTO tblFormulaParameter (tasPk, fpaName, fpaValue) VALUES (?, ?, ?)",
               {task ? I(*task) : TDbValue::Null(), T(name), T(value)});
}

// Empty fields are dropped, so "10;;70" yields {"10", "70"}.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ';');) {
        if (!field.empty()) fields.push_back(field);
    }
    return fields;
}

// Replaces the first entry with this name in place, keeping its position; otherwise appends at the
// end.
void Set(FsAttributes& formula, const std::string& name, const std::string& value) {
    for (auto& [key, v] : formula) {
        if (key == name) {
            v = value;
            return;
        }
    }
    formula.emplace_back(name, value);
}

}  // namespace

void WriteCompetitionFormula(TConnectionBackend& db, const FsAttributes& formula,
                             const std::string* ftv_factor) {
    const std::string* not_in_goal = FindAttribute(formula, "time_points_if_not_in_goal");
    // The flag is on when the attribute is absent or below 1, with unparsable text read as 0.8.
    // For example, 0.8 writes "1" and 1 writes "0".
    bool es_not_goal = !not_in_goal || ParseFsNumber(*not_in_goal).value_or(0.8) < 1;
    // Field order: min_dist, nom_dist, nom_goal as a percent (0.3 becomes 30), nom_time, the flag,
    // the year, then a constant 1.
    std::string text = Clean(NumberOr(formula, "min_dist", kMinDistance)) + ";" +
                       Clean(NumberOr(formula, "nom_dist", kNominalDistance)) + ";" +
                       Clean(NumberOr(formula, "nom_goal", kNominalGoal) * 100) + ";" +
                       Clean(NumberOr(formula, "nom_time", kNominalTime)) + ";" +
                       (es_not_goal ? "1" : "0") + ";" + std::to_string(VersionOf(formula)) + ";1";
    // Deleting first makes a repeated write replace the formula-1 row instead of adding a second
    // one.
    db.Execute("DELETE FROM tblFormulaCompetition WHERE forPk = ?", {I(kGap)});
    db.Execute("INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (?, ?)",
               {I(kGap), T(text)});
    // Attributes such as id and time_points_if_not_in_goal are kept as rows, in the file's order.
    for (const auto& [name, value] : formula) {
        if (!kInString.count(name)) Keep(db, std::nullopt, name, value);
    }
    if (ftv_factor) Keep(db, std::nullopt, "ftv_factor", *ftv_factor);
}

void WriteTaskFormula(TConnectionBackend& db, int64_t task, const FsAttributes& competition,
                      const std::optional<FsAttributes>& own, bool free_flight) {
    // A task without its own formula takes its flags from the competition's formula.
    const FsAttributes& formula = own ? *own : competition;
    if (HasFlags(formula)) {
        TFlags f = FlagsOf(formula, free_flight);
        db.Execute(
            "INSERT INTO tblFormulaTask (fotFormulaID, tasPk, fotParameter) VALUES (?, ?, ?)",
            {I(kGap), I(task),
             T(std::string(f.distance ? "1" : "0") + ";" + (f.time ? "1" : "0") + ";" +
               (f.departure ? "1" : "0") + ";" + (f.arrival ? "1" : "0"))});
    }
    // Only a task's own formula produces parameter rows.
    if (!own) return;
    for (const auto& [name, value] : *own) {
        const std::string* general = FindAttribute(competition, name);
        // The comparison is on text, so "0.8" and "0.80" count as different and get kept. Equal
        // values are left out and are inherited again on read.
        if (!general || *general != value) Keep(db, task, name, value);
    }
}

FsAttributes ReadCompetitionFormula(TConnectionBackend& db, std::string& ftv_factor) {
    FsAttributes formula;
    TQueryRows kept(db,
                    "SELECT fpaName, fpaValue FROM tblFormulaParameter WHERE tasPk IS NULL "
                    "ORDER BY fpaPk");
    TQueryRows string(db, "SELECT forParameter FROM tblFormulaCompetition WHERE forPk = ?",
                      {I(kGap)});
    // With no string row there are no fields, so every field below falls back to its default.
    std::vector<std::string> fields = Split(string.Count() ? string.Text(0, 0) : "");
    auto field = [&](size_t i, double fallback) {
        std::optional<double> v = i < fields.size() ? ParseFsNumber(fields[i]) : std::nullopt;
        return v.value_or(fallback);
    };
    // The file's string may hold any text: a version is a year or 98.
    const double stored = field(5, kVersion);
    // A stored version outside 1..9999 becomes kVersion; 98 stays 98.
    const int version = stored >= 1 && stored <= 9999 ? static_cast<int>(stored) : kVersion;
    ftv_factor.clear();
    std::string kept_id;
    // When several id rows are kept, the last one supplies the prefix.
    for (int r = 0; r < kept.Count(); ++r) {
        if (kept.Text(r, 0) == "id") kept_id = kept.Text(r, 1);
    }
    // The id's year follows the string, which the parameter dialogs edit.
    std::string prefix = "GAP";
    if (!kept_id.empty()) {
        // The prefix is the kept id without its trailing digits: with "PWC2016" kept and a stored
        // year of 2019, the id becomes "PWC2019". An id made only of digits gives an empty prefix.
        size_t digits = kept_id.find_last_not_of("0123456789");
        prefix = kept_id.substr(0, digits == std::string::npos ? 0 : digits + 1);
    }
    formula.emplace_back("id", prefix + std::to_string(version));
    formula.emplace_back("min_dist", Clean(field(0, kMinDistance)));
    formula.emplace_back("nom_dist", Clean(field(1, kNominalDistance)));
    formula.emplace_back("nom_time", Clean(field(3, kNominalTime)));
    // nom_goal is stored as a percent, so a stored 30 is read back as 0.3.
    formula.emplace_back("nom_goal", Clean(field(2, kNominalGoal * 100) / 100));
    // Kept rows follow the string's five entries in insert order. id was already rebuilt, and
    // ftv_factor goes out through the parameter instead of the list.
    for (int r = 0; r < kept.Count(); ++r) {
        std::string name = kept.Text(r, 0);
        if (name == "id") continue;
        if (name == "ftv_factor") {
            ftv_factor = kept.Text(r, 1);
            continue;
        }
        formula.emplace_back(name, kept.Text(r, 1));
    }
    // The flag of the string wins over a kept share that says otherwise.
    const bool es_not_goal = field(4, 1) != 0;
    const std::string* not_in_goal = FindAttribute(formula, "time_points_if_not_in_goal");
    bool kept_says = not_in_goal && ParseFsNumber(*not_in_goal).value_or(0.8) < 1;
    // The attribute is rewritten only when it is absent or disagrees with the flag. A kept 0.5
    // with the flag on therefore survives, while a kept 0.8 with the flag at 0 becomes "1".
    if (!not_in_goal || kept_says != es_not_goal)
        Set(formula, "time_points_if_not_in_goal", es_not_goal ? "0.8" : "1");
    return formula;
}

FsAttributes ReadTaskFormula(TConnectionBackend& db, int64_t task,
                             const FsAttributes& competition) {
    // Starting from a copy of the competition's list lets Set replace the task's rows by name
    // while keeping the competition's attribute order.
    FsAttributes formula = competition;
    TQueryRows kept(db,
                    "SELECT fpaName, fpaValue FROM tblFormulaParameter WHERE tasPk = ? ORDER BY "
                    "fpaPk",
                    {I(task)});
    for (int r = 0; r < kept.Count(); ++r) Set(formula, kept.Text(r, 0), kept.Text(r, 1));
    TQueryRows string(
        db, "SELECT fotParameter FROM tblFormulaTask WHERE fotFormulaID = ? AND tasPk = ?",
        {I(kGap), I(task)});
    std::vector<std::string> fields = Split(string.Count() ? string.Text(0, 0) : "");
    // Without at least four fields, the flags stay as inherited or as kept by the task.
    if (fields.size() >= 4) {
        // An unparsable flag reads as off.
        auto on = [&](size_t i) { return ParseFsNumber(fields[i]).value_or(0) != 0; };
        Set(formula, "use_distance_points", on(0) ? "1" : "0");
        Set(formula, "use_time_points", on(1) ? "1" : "0");
        Set(formula, "use_departure_points", on(2) ? "1" : "0");
        // Arrival points by place or by time: the string says whether.
        bool arrival = Flag(formula, "use_arrival_position_points", false) ||
                       Flag(formula, "use_arrival_time_points", false);
        // Arrival is rewritten only on disagreement. Turning it on selects position points and
        // clears time points, so an existing time-based choice survives only while the string
        // agrees with it.
        if (arrival != on(3)) {
            Set(formula, "use_arrival_position_points", on(3) ? "1" : "0");
            Set(formula, "use_arrival_time_points", "0");
        }
    }
    return formula;
}
