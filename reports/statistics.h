// The statistics and formula summary block that closes a task report.
//
// Left column: the task's pilot counts and tops ("General Task Statics");
// right column, only when a GAP run has set GapVersion: the formula's
// parameters, validities, weights and available points. Every number comes
// from the TFormParams record the report's rescoring has just filled; the
// block only selects, converts and formats.
#pragma once

#include "api/formparams.h"
#include "base/dstring.h"

// Appends the block to text, line by line, each line ended by "\r\n". Counts
// are appended with no decimals, distances, speeds, times and points with
// one, validities and the distance weight with three: the text's decimals
// setting is changed as the block goes and is left at one decimal.
void AppendTaskStatistics(DString& text, const TFormParams& params);

// Pilots neither absent, nor did-not-fly, nor present: results still to be
// processed; truncated toward zero and never negative.
int NotYetProcessed(const TFormParams& params);
