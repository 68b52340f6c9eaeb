#include "registration/pilotsheet.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "registration/csv.h"

namespace {

// The cells of one pilot: the list's columns, then one per attribute name
// (empty where the pilot has no value or the list lacks the column).
std::vector<std::string> CellsOf(const TListPilot& pilot, const TPilotList& list,
                                 size_t attribute_count) {
    std::vector<std::string> cells = PilotListCells(pilot);
    for (int c = 0; c < kListColumnCount; ++c) {
        if (!list.has[c]) cells[static_cast<size_t>(c)].clear();
    }
    cells.resize(kListColumnCount + attribute_count);
    for (size_t a = 0; a < list.attributes.size() && a < pilot.attributes.size(); ++a) {
        cells[kListColumnCount + static_cast<size_t>(list.attributes[a])] = pilot.attributes[a];
    }
    return cells;
}

// The number a cell holds when it is a plain whole number, else 0.
int NumberOf(const std::string& cell) {
    if (cell.empty() || cell.size() > 9 ||
        !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::atoi(cell.c_str());
}

}  // namespace

TPilotSheet SheetOfList(const TPilotList& list, const std::vector<std::string>& attribute_names) {
    TPilotSheet sheet;
    for (int c = 0; c < kListColumnCount; ++c) {
        sheet.headers.push_back(ColumnHeader(static_cast<TListColumn>(c)));
    }
    sheet.headers.insert(sheet.headers.end(), attribute_names.begin(), attribute_names.end());
    for (const TListPilot& pilot : list.pilots) {
        sheet.rows.push_back(CellsOf(pilot, list, attribute_names.size()));
    }
    return sheet;
}

TPilotList ListOfSheet(const TPilotSheet& sheet, const std::vector<std::string>& attribute_names) {
    // The sheet is written as a list file and read back, so that a cell
    // passes exactly the checks a file's field does. A line break in a cell
    // spans lines of the text: each record's first line is kept to name its
    // row.
    std::string text;
    AppendCsvRecord(text, sheet.headers, ',');
    std::map<int, int> row_of_line;
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        int line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        row_of_line[line] = static_cast<int>(r) + 1;
        std::vector<std::string> cells = sheet.rows[r];
        cells.resize(sheet.headers.size());
        AppendCsvRecord(text, cells, ',');
    }
    try {
        return ParsePilotList(text, attribute_names);
    } catch (const TListError& e) {
        auto at = row_of_line.upper_bound(e.Line());
        int row = at == row_of_line.begin() ? 0 : std::prev(at)->second;
        std::string what = e.what();
        // Lines named in the message ("already on line 3") are rows too.
        const std::string on_line = "on line ";
        size_t found = what.find(on_line);
        if (found != std::string::npos) {
            int other = std::atoi(what.c_str() + found + on_line.size());
            auto other_at = row_of_line.find(other);
            if (other_at != row_of_line.end()) {
                what = what.substr(0, found) + "in row " + std::to_string(other_at->second);
            }
        }
        throw TListError(row, what);
    }
}

TSheetMerge MergeIntoSheet(TPilotSheet& sheet, const TPilotList& imported,
                           const std::vector<std::string>& attribute_names) {
    TSheetMerge merge;
    std::map<int, size_t> row_of_number;
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        if (int number = NumberOf(sheet.rows[r][0]); number > 0) row_of_number.emplace(number, r);
    }
    std::vector<bool> replaces(kListColumnCount + attribute_names.size(), false);
    for (int c = 0; c < kListColumnCount; ++c) replaces[static_cast<size_t>(c)] = imported.has[c];
    for (int a : imported.attributes) replaces[kListColumnCount + static_cast<size_t>(a)] = true;
    for (const TListPilot& pilot : imported.pilots) {
        std::vector<std::string> cells = CellsOf(pilot, imported, attribute_names.size());
        auto at = row_of_number.find(pilot.number);
        if (at == row_of_number.end()) {
            row_of_number.emplace(pilot.number, sheet.rows.size());
            sheet.rows.push_back(std::move(cells));
            ++merge.added;
            continue;
        }
        std::vector<std::string>& row = sheet.rows[at->second];
        row.resize(cells.size());
        for (size_t c = 0; c < cells.size(); ++c) {
            if (replaces[c]) row[c] = cells[c];
        }
        ++merge.updated;
    }
    return merge;
}
