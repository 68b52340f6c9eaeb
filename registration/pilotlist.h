// A registration list: the competition's pilots as a spreadsheet holds them.
//
// Columns are found by their header, whatever their order, case, blanks,
// dots, hyphens and underscores ("First name", "FIRST_NAME", "firstname").
// Number, first name, last name and sex must be there; the others may be
// left out, and a pilot already in the competition keeps what a left-out
// column would have said. The competition's own attributes (a club, a team)
// are columns named after the attribute. Any other column is refused, so
// that a misspelt header never drops its values unnoticed.
//
// ParsePilotList checks every row before anything is written: a list with a
// bad row is refused whole, with the line and what is wrong.
//
// Thread rules: none; the functions keep no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registration/csv.h"

enum class TListColumn {
    kNumber,
    kFirstName,
    kLastName,
    kSex,
    kNation,
    kRegion,
    kCivlId,
    kGlider,
    kManufacturer,
    kFaiClass,
    kSponsor,
};
inline constexpr int kListColumnCount = 11;

// The header the column is written with, and the spellings it is read from
// (in the compared form: lower case without blanks, dots, hyphens and
// underscores).
const char* ColumnHeader(TListColumn column);
const std::vector<const char*>& ColumnSpellings(TListColumn column);

// pilSex values, and a sex the competition file does not give.
inline constexpr int kFemale = 0;
inline constexpr int kMale = 1;
inline constexpr int kSexUnknown = -1;

// Longest names and sponsor texts, in characters (the competition file's
// text(50) columns).
inline constexpr int kMaxNameLength = 50;
inline constexpr int kMaxNumber = 999999;

struct TListPilot {
    int line = 0;  // where the pilot stands in the list; 0 when not read from one
    int number = 0;
    std::string firstName, lastName;
    int sex = kSexUnknown;
    std::string nation;  // the three-letter code (registration/nations.h), or "" for none
    std::string region;
    std::string civlId;
    std::string glider, manufacturer;
    int faiClass = 0;  // 1 hang glider, 2 rigid, 3 paraglider; 0 not given
    std::string sponsor;
    // The values of the list's attribute columns, in the order of
    // TPilotList::attributes ("" for none).
    std::vector<std::string> attributes;
};

struct TPilotList {
    // The columns the list has, by TListColumn.
    bool has[kListColumnCount] = {};
    // The list's attribute columns: indexes into the attribute names given to
    // ParsePilotList.
    std::vector<int> attributes;
    std::vector<TListPilot> pilots;

    bool Has(TListColumn column) const { return has[static_cast<int>(column)]; }
};

// Reads a list from the bytes of a CSV file. attribute_names are the
// competition's attributes, whose columns the list may have. Throws
// TListError naming the line and the problem.
TPilotList ParsePilotList(std::string_view bytes, const std::vector<std::string>& attribute_names);

// The list as CSV text (UTF-8 with a byte-order mark, so that spreadsheets
// read the names right; commas; CR LF): every column the list has, then its
// attribute columns headed by attribute_names. ParsePilotList reads it back.
std::string WritePilotList(const TPilotList& list, const std::vector<std::string>& attribute_names);

// The pilot's values of the list's own columns as a list writes them, in
// TListColumn order.
std::vector<std::string> PilotListCells(const TListPilot& pilot);

// FAI class and sex as written in a list.
const char* FaiClassText(int fai_class);  // "1", "2", "3"; "" for 0
const char* SexText(int sex);             // "F", "M"; "" when unknown
