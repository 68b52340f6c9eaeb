// The competition record of a file (the first tblCompetition row in comPk
// order) and its formula, as `ventalo competition new|show|set` reads and
// writes them: what the competition wizard collects that a competition
// needs to be scored, without a window.
//
// Thread rules: as the connection's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ttemps.h"

class TConnectionBackend;

// The formulas a competition can be scored with (the design's identifiers)
// and the GAP versions the GAP formula computes.
inline constexpr int kFormulaGap = 1;
inline constexpr int kFormulaPwc = 2;
inline constexpr int kFormulaFae = 5;
inline constexpr int kGapVersions[] = {98, 2000, 2002};

// What a command sets; a field not given stays as the file holds it.
struct TCompetitionFields {
    std::optional<std::string> name, location, sponsor, comment;  // at most 50 characters each,
                                                                  // the sponsor 255
    std::optional<TDateTime> from, to;                            // whole days
    std::optional<int> utcOffsetMinutes;
    std::optional<int> formulaId;   // kFormulaGap, kFormulaPwc or kFormulaFae
    std::optional<int> gapVersion;  // one of kGapVersions
};

// The record as stored.
struct TCompetitionRecord {
    std::string name, location, sponsor, comment;
    TDateTime from = 0, to = 0;
    std::optional<int> utcOffsetMinutes;
    int formulaId = 0;
    std::string formulaParameters;  // the formula's competition parameter string, "" when none
    int tasks = 0, pilots = 0;
};

// Why fields cannot be stored over stored (the dates in order, lengths, the
// GAP version only with GAP, values in range); "" when they can.
std::string CompetitionFieldsProblem(const TCompetitionFields& fields,
                                     const TCompetitionRecord& stored);

TCompetitionRecord ReadCompetitionRecord(TConnectionBackend& db);

// Stores fields (checked first: throws Exception with the problem, nothing
// written), with the formula's default competition parameters when the file
// has none for it (the GAP version set in them when given), in one
// transaction.
void WriteCompetitionFields(TConnectionBackend& db, const TCompetitionFields& fields);

// A new competition file at path (refused when something is there already)
// holding fields, which must name the competition, its place, its days and
// its UTC offset. Throws Exception.
void CreateCompetitionFile(const std::string& path, const TCompetitionFields& fields);

// "GAP", "PWC", "FAE", or "formula N".
std::string FormulaName(int formula_id);
