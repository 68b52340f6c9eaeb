/*
 * Reads, checks and writes the competition record of a competition file, held as the first
 * tblCompetition row in comPk order, together with its formula's competition parameter string in
 * tblFormulaCompetition. ReadCompetitionRecord turns that row into a TCompetitionRecord.
 * CompetitionFieldsProblem checks a TCompetitionFields against such a record, so that a field left
 * unset is checked as the file holds it. WriteCompetitionFields does the read, the check and the
 * writes in one transaction. CreateCompetitionFile makes a new file through WriteNewCompetition
 * and stores its first fields with WriteCompetitionFields.
 */
#include "db/competitionstore.h"

#include <cmath>
#include <filesystem>

#include "base/exception.h"
#include "base/textcheck.h"
#include "db/backend.h"
#include "db/newcompetition.h"
#include "db/queryrows.h"

namespace {

// The formulas' default competition parameters, as their SetDefaults hold
// them: GAP minimum, nominal distance, nominal goal, nominal time (hours),
// ES-not-goal penalty, version, ranking flag; PWC and FAE minimum distance,
// ranking flag, version.
constexpr const char* kGapDefaults = "10;70;30;2.5;1;2002;1;";
constexpr const char* kPwcDefaults = "0;0;2000;";

// Short makers for the bound query values, so the parameter lists below stay on one line each.
TDbValue I(int64_t v) { return TDbValue::Integer(v); }
TDbValue R(double v) { return TDbValue::Real(v); }
TDbValue T(const std::string& v) { return TDbValue::Text(v); }

// The parameter string's fields (";" between, empty fields dropped).
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t at = 0;
    // Running while at <= size also takes the field after the last ";" when the text does not end
    // with one. A trailing ";" moves at to size + 1, which ends the loop. Example: "a;;b" gives
    // {"a", "b"}.
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// Pads parameters with the GAP defaults from the first missing field onward, then puts version
// into the sixth field. Example: "10;70;30" becomes "10;70;30;2.5;1;<version>;1;". Every field is
// written back with a trailing ";".
std::string WithGapVersion(const std::string& parameters, int version) {
    std::vector<std::string> fields = Fields(parameters);
    std::vector<std::string> defaults = Fields(kGapDefaults);
    // The defaults hold seven fields, so fields[5] exists after this padding even when parameters
    // is empty.
    for (size_t i = fields.size(); i < defaults.size(); ++i) fields.push_back(defaults[i]);
    fields[5] = std::to_string(version);
    std::string text;
    for (const std::string& field : fields) text += field + ";";
    return text;
}

// Returns the first problem of text as a sentence, or "" when text is unset or passes. Length is
// counted in characters, not bytes, and is checked before control characters.
std::string TooLong(const char* what, const std::optional<std::string>& text, int most) {
    if (!text) return "";
    if (CharacterCount(*text) > most) {
        return std::string("the ") + what + " is longer than " + std::to_string(most) +
               " characters";
    }
    if (HoldsControlCharacter(*text)) {
        return std::string("the ") + what + " holds a line break or another control character";
    }
    return "";
}

}  // namespace

std::string FormulaName(int formula_id) {
    switch (formula_id) {
        case kFormulaGap:
            return "GAP";
        case kFormulaPwc:
            return "PWC";
        case kFormulaFae:
            return "FAE";
        default:
            return "formula " + std::to_string(formula_id);
    }
}

// The length checks run first, in the order name, location, sponsor, comment, and only the first
// problem found is returned.
std::string CompetitionFieldsProblem(const TCompetitionFields& f,
                                     const TCompetitionRecord& stored) {
    for (std::string problem :
         {TooLong("name", f.name, 50), TooLong("location", f.location, 50),
          TooLong("sponsor text", f.sponsor, 255), TooLong("comment", f.comment, 255)}) {
        if (!problem.empty()) return problem;
    }
    // A name of spaces only counts as empty. Example: "   " is refused, while " A " passes.
    if (f.name && f.name->find_first_not_of(' ') == std::string::npos) return "the name is empty";
    TDateTime from = f.from ? *f.from : stored.from;
    TDateTime to = f.to ? *f.to : stored.to;
    // A date of 0 stands for unset, so the order is checked only when both days, given or stored,
    // are set.
    if (from != 0 && to != 0 && to < from) return "the last day is before the first";
    // The limit is 840 minutes either way. The same range is checked by WriteUtcOffset in the
    // course store.
    if (f.utcOffsetMinutes && std::abs(*f.utcOffsetMinutes) > 14 * 60) {
        return "the UTC offset must be between -14:00 and +14:00";
    }
    if (f.formulaId && *f.formulaId != kFormulaGap && *f.formulaId != kFormulaPwc &&
        *f.formulaId != kFormulaFae) {
        return "unknown formula " + std::to_string(*f.formulaId);
    }
    // The GAP-version check uses the formula as it will be after the write: the given one, else
    // the stored one.
    int formula = f.formulaId ? *f.formulaId : stored.formulaId;
    if (f.gapVersion) {
        if (formula != kFormulaGap) return "a GAP version needs the GAP formula";
        bool known = false;
        for (int version : kGapVersions) known |= version == *f.gapVersion;
        if (!known) return "unknown GAP version " + std::to_string(*f.gapVersion);
    }
    return "";
}

// Throws Exception when tblCompetition has no row. A missing formula id reads as 0, and a missing
// parameter row leaves formulaParameters as "".
TCompetitionRecord ReadCompetitionRecord(TConnectionBackend& db) {
    TQueryRows c(db,
                 "SELECT comName, comLocation, comSponsor, comComment, comDateFrom, comDateTo, "
                 "comUTCOffset, comFormulaID FROM tblCompetition ORDER BY comPk LIMIT 1");
    if (c.Count() == 0) {
        throw Exception("The competition file has no competition record (tblCompetition is empty)");
    }
    TCompetitionRecord record;
    record.name = c.Text(0, 0);
    record.location = c.Text(0, 1);
    record.sponsor = c.Text(0, 2);
    record.comment = c.Text(0, 3);
    record.from = c.Real(0, 4);
    record.to = c.Real(0, 5);
    std::optional<int64_t> offset = c.Integer(0, 6);
    if (offset) record.utcOffsetMinutes = static_cast<int>(*offset);
    record.formulaId = static_cast<int>(c.Integer(0, 7).value_or(0));
    // The parameter row is keyed by the formula id in forPk. Only the first such row by rowid is
    // read.
    TQueryRows parameters(db,
                          "SELECT forParameter FROM tblFormulaCompetition WHERE forPk = ? "
                          "ORDER BY rowid LIMIT 1",
                          {I(record.formulaId)});
    if (parameters.Count() > 0) record.formulaParameters = parameters.Text(0, 0);
    // Both counts come from one query returning a single row.
    TQueryRows counts(db, "SELECT (SELECT count(*) FROM tblTask), (SELECT count(*) FROM tblPilot)");
    record.tasks = static_cast<int>(counts.Integer(0, 0).value_or(0));
    record.pilots = static_cast<int>(counts.Integer(0, 1).value_or(0));
    return record;
}

void WriteCompetitionFields(TConnectionBackend& db, const TCompetitionFields& f) {
    // The record is read and checked inside the transaction, so the check sees the state the
    // writes apply to.
    TTransactionOf<TConnectionBackend> writing(db);
    TCompetitionRecord stored = ReadCompetitionRecord(db);
    std::string problem = CompetitionFieldsProblem(f, stored);
    // The throw comes before any UPDATE, so a refused set of fields writes nothing.
    if (!problem.empty()) throw Exception(("Nothing was changed: " + problem).c_str());
    // Every UPDATE targets the row that ReadCompetitionRecord reads, the one with the smallest
    // comPk.
    const char* const kFirstRow = " WHERE comPk = (SELECT min(comPk) FROM tblCompetition)";
    auto set = [&](const char* column, const TDbValue& value) {
        db.Execute(std::string("UPDATE tblCompetition SET ") + column + " = ?" + kFirstRow,
                   {value});
    };
    if (f.name) set("comName", T(*f.name));
    if (f.location) set("comLocation", T(*f.location));
    if (f.sponsor) set("comSponsor", T(*f.sponsor));
    if (f.comment) set("comComment", T(*f.comment));
    // Dates are stored as whole days. Example: 45000.75 is written as 45000.
    if (f.from) set("comDateFrom", R(std::floor(*f.from)));
    if (f.to) set("comDateTo", R(std::floor(*f.to)));
    if (f.utcOffsetMinutes) set("comUTCOffset", I(*f.utcOffsetMinutes));
    int formula = f.formulaId ? *f.formulaId : stored.formulaId;
    if (f.formulaId) set("comFormulaID", I(formula));
    // The parameter row is touched only when the formula or the GAP version is given, and it is
    // always the row of the effective formula.
    if (f.formulaId || f.gapVersion) {
        TQueryRows row(db, "SELECT forParameter FROM tblFormulaCompetition WHERE forPk = ?",
                       {I(formula)});
        std::string parameters = row.Count() > 0 ? row.Text(0, 0) : "";
        if (row.Count() == 0) {
            // Without a row, GAP gets the GAP defaults and any other formula (PWC or FAE) gets
            // kPwcDefaults.
            parameters = formula == kFormulaGap ? kGapDefaults : kPwcDefaults;
        }
        // The check above only lets gapVersion through with the GAP formula, so the version is
        // written into a GAP parameter string.
        if (f.gapVersion) parameters = WithGapVersion(parameters, *f.gapVersion);
        if (row.Count() == 0) {
            db.Execute("INSERT INTO tblFormulaCompetition (forPk, forParameter) VALUES (?, ?)",
                       {I(formula), T(parameters)});
        } else {
            db.Execute("UPDATE tblFormulaCompetition SET forParameter = ? WHERE forPk = ?",
                       {T(parameters), I(formula)});
        }
    }
    writing.Commit();
}

void CreateCompetitionFile(const std::string& path, const TCompetitionFields& fields) {
    // These five fields are required before anything touches the disk. The formula may be left
    // out.
    if (!fields.name || !fields.location || !fields.from || !fields.to ||
        !fields.utcOffsetMinutes) {
        throw Exception(
            "A new competition needs its name, location, first and last day and UTC offset");
    }
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link at path counts as "a file
    // there". The error_code overload reports a failed check by returning no status instead of
    // throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        throw Exception(
            ("There is a file " + path + " already: a new competition is never written over one")
                .c_str());
    }
    TCompetitionFields complete = fields;
    // A new competition is scored with GAP unless a formula is given. Its parameter row is then
    // created from the defaults inside WriteCompetitionFields.
    if (!complete.formulaId) complete.formulaId = kFormulaGap;
    WriteNewCompetition(path.c_str(), "the competition",
                        [&](TConnectionBackend& db) { WriteCompetitionFields(db, complete); });
}
