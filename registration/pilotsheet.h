// The competition's pilots as a sheet of texts that a person edits: one row
// per pilot, one column per list column (registration/pilotlist.h) and per
// attribute of the competition.
//
// A sheet goes back to a list through the same checks a registration list
// file goes through (ParsePilotList), so a typed cell is refused for what a
// cell of an imported file would be; problems name the sheet's row (1 for
// the first pilot).
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <string>
#include <vector>

#include "registration/pilotlist.h"

struct TPilotSheet {
    // The list's columns in TListColumn order, then the attributes' names.
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;  // each as long as headers
};

// Every pilot of list as a row, every column filled (columns the list does
// not have stay empty). attribute_names are the competition's attributes;
// list.attributes index into them.
TPilotSheet SheetOfList(const TPilotList& list, const std::vector<std::string>& attribute_names);

// The sheet as a list with every column. Throws TListError whose line is
// the row (1 for the first) that is wrong.
TPilotList ListOfSheet(const TPilotSheet& sheet, const std::vector<std::string>& attribute_names);

struct TSheetMerge {
    int added = 0;
    int updated = 0;
};

// Puts an imported list into the sheet as `ventalo pilots import` puts it
// into the file: a row with a listed number takes the values of the columns
// the list has (the others stay), a number the sheet lacks gets a new row at
// the end. Rows the list does not name stay as they are.
TSheetMerge MergeIntoSheet(TPilotSheet& sheet, const TPilotList& imported,
                           const std::vector<std::string>& attribute_names);
