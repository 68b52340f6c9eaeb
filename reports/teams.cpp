// Team tables: the task report's team table and the competition report's
// team standings.
#include <map>
#include <vector>

#include "base/exception.h"
#include "db/recordset.h"
#include "reports/htmlsystem.h"
#include "reports/pagetext.h"
#include "reports/reportquery.h"
#include "reports/textescape.h"

namespace {

constexpr const char* kEol = "\r\n";
constexpr const char* kEmptyCell = "<td>&nbsp;</td>\r\n";
// Pilots with equal totals and first names keep their rows together.
constexpr const char* kMembersOrder =
    " ORDER BY pilCompetitionScore DESC, tblPilot.pilFirstName, tblPilot.pilPk, tasPk ASC;";

// natPk -> one text column of the nation rows.
std::map<int32_t, DString> NationColumn(TRecordSet& nations, const char* column) {
    // Reads every nation record from First, leaving the set at Eof; when two records share a
    // natPk, emplace keeps the first one's text.
    std::map<int32_t, DString> texts;
    for (nations.First(); !nations.Eof(); nations.Next()) {
        texts.emplace(nations.AsInteger("natPk"), nations.AsString(column));
    }
    return texts;
}

// A key with no nation gives an empty string, which callers treat as "no nation".
DString Lookup(const std::map<int32_t, DString>& texts, int32_t key) {
    auto found = texts.find(key);
    return found == texts.end() ? DString("") : found->second;
}

// The names are joined before escaping, so a pilot with both names empty still gives a single
// space.
DString PilotName(const TRecordSet& row) {
    DString name;
    name << row.AsString("pilFirstName") << " " << row.AsString("pilLastName");
    return EscapeHtmlText(name);
}

DString GliderText(const TRecordSet& row) {
    DString glider;
    glider << row.AsString("manManufacturer") << " " << row.AsString("gliGlider");
    return EscapeHtmlText(glider);
}

// The value of a task cell of the standings: 0 for the unscored task, else
// the score when it rounds to something, else the result status.
DString TaskCellValue(const TRecordSet& row, bool allTasksScored, const DString& unscoredTaskKey) {
    // The unscored-task check comes first, so that task shows 0 even when the pilot has a score on
    // it. The key is compared as text, and a score whose RoundedInteger is 0 falls through to the
    // escaped status. The score itself is written unescaped.
    if (!allTasksScored && row.AsString("tasPk") == unscoredTaskKey) return "0";
    if (RoundedInteger(row, "resScore") != 0) return row.AsString("resScore");
    return EscapeHtmlText(row.AsString("resStatus"));
}

// The "Build by" entry (the last one), or null.
const TFiltre* BuildByEntry(const TFiltres& filters) {
    // The loop does not stop at a match, so the last "Build by" entry wins.
    const TFiltre* found = nullptr;
    for (int i = 0; i < filters.Count(); ++i) {
        if (filters[i].Name == "Build by") found = &filters[i];
    }
    return found;
}

void RequireAttributeSlot(int32_t slot) {
    // The slot becomes the column suffix avaPk1 to avaPk4 in the member queries, so it is checked
    // before any SQL is built.
    if (slot < 1 || slot > 4) {
        throw Exception(
            "Teams can only be built by one of the competition's four pilot attributes; "
            "the chosen attribute is not one of them");
    }
}

// The task keys of the standings' columns T1 to Tn, in the order of the
// task list; a column beyond the tasks of the file has key 0 (no task).
std::vector<int32_t> TaskColumns(int32_t taskCount) {
    std::vector<int32_t> keys;
    TRecordSet tasks;
    // The query has no ORDER BY, so the columns follow the order in which the query returns the
    // tasks.
    OpenQuery("SELECT * FROM tblTask;", tasks);
    for (tasks.First(); !tasks.Eof() && static_cast<int32_t>(keys.size()) < taskCount;
         tasks.Next()) {
        keys.push_back(tasks.AsInteger("tasPk"));
    }
    // Pads short lists with 0; taskCount 5 with 3 tasks gives {k1, k2, k3, 0, 0}. A taskCount of 0
    // or less leaves the vector empty, because the loop never adds a key.
    if (taskCount > 0) keys.resize(taskCount, 0);
    return keys;
}

// Writes one pilot's task cells: the pilot's records follow one another from
// the current one, and each goes under the column of its task; a task
// without a record gets an empty cell. Leaves the record set on the next
// pilot's first record.
void TaskCells(TRecordSet& members, DString& page, const std::vector<int32_t>& columns,
               const char* cellStart, bool allTasksScored, const DString& unscoredTaskKey) {
    // Cells are keyed by task, and emplace keeps the first record seen for a task.
    std::map<int32_t, DString> cells;
    int32_t pilot = members.AsInteger("pilPk");
    do {
        // A record with an empty tasPk adds no cell but is still consumed, so the pilot's row gets
        // empty task cells.
        if (!members.AsString("tasPk").IsEmpty()) {
            cells.emplace(members.AsInteger("tasPk"),
                          TaskCellValue(members, allTasksScored, unscoredTaskKey));
        }
        // The do-while always consumes at least one record, so callers must not call this at Eof.
        // It needs each pilot's records to be adjacent, which kMembersOrder gives by sorting on
        // pilPk after the total and first name.
        members.Next();
    } while (!members.Eof() && members.AsInteger("pilPk") == pilot);
    // Output follows the columns, so a record whose task is not among them is dropped.
    for (int32_t key : columns) {
        auto found = cells.find(key);
        page << cellStart << (found == cells.end() ? DString("&nbsp;") : found->second) << "</td>"
             << kEol;
    }
}

}  // namespace

// out is both the input (the filter condition) and the output (the finished table).
void THTMLSystem::TeamTable(DString& out, const TFiltres& filters, int32_t /*taskCount*/,
                            TPCarpeta& queries, bool& attributeFilter, const TGrup& groups,
                            int32_t teamSlot) {
    // Sets the caller's attributeFilter only for a valid slot; the flag is never cleared here.
    if (teamSlot >= 1 && teamSlot <= 4) attributeFilter = true;
    bool byNation = false;
    // Looks at each entry's Text, not its Name, so any filter reading "Nation" groups teams by
    // nation.
    for (int i = 0; i < filters.Count(); ++i) {
        if (filters[i].Text == "Nation") byNation = true;
    }
    // The condition is copied because out is emptied before the table is stored in it.
    const DString condition = out;
    const char* order = " ORDER BY resScore DESC, tblPilot.pilFirstName, tblResult.tasPk ASC;";

    DString resultsSql = ResultsQuery();
    if (!condition.IsEmpty()) resultsSql << " WHERE " << condition;
    resultsSql << order;
    TRecordSet results;
    // These results serve only the RecordCount check that decides whether any team rows are
    // written.
    OpenRegisteredQuery(queries, "rptResult", resultsSql, results);

    TPageText built(out.Decimals());
    DString& text = built.Tail();
    text << "<span class=\"Contenido\"><br>" << kEol << "</span>" << kEol << "<br>" << kEol
         << "<table border=1 cellpadding=\"1\" cellspacing=\"0\">" << kEol << "<tr>" << kEol
         << "<td align=\"center\" class=\"Cabezera\">Pos.</td>" << kEol
         << "<td align=\"center\" class=\"Cabezera\">Team</td>" << kEol
         << "<td align=\"center\" class=\"Cabezera\">Nr.</td>" << kEol
         << "<td align=\"center\" class=\"Cabezera\">Nation</td>" << kEol;
    // Adds one header cell per "per task" filter entry, after the Pos., Team, Nr. and Nation
    // headers.
    for (int i = 0; i < filters.Count(); ++i) {
        if (filters[i].Name != "per task") continue;
        text << "<td align=\"center\" class=\"Cabezera\">" << EscapeHtmlText(filters[i].Text)
             << "</td>" << kEol;
    }
    text << "</tr>" << kEol;

    TGrup nationKeys;
    NationList(condition, nationKeys);
    DString nationsSql = "SELECT * FROM tblNation ";
    // Each nation key adds an OR term. An empty key list leaves no WHERE, so every nation is read.
    for (int i = 0; i < nationKeys.Count(); ++i) {
        nationsSql << (i == 0 ? "WHERE tblNation.natPk=" : " OR  tblNation.natPk=")
                   << nationKeys[i].Key;
    }
    TRecordSet nations;
    OpenRegisteredQuery(queries, "Nation", nationsSql, nations);
    std::map<int32_t, DString> nationNames = NationColumn(nations, "natName");

    // The table must exist; none of its columns is used.
    TRecordSet teamScoring;
    OpenRegisteredQuery(queries, "Equips", "Select * from tblTeamScoring", teamScoring);

    // With no results only the header row, the closing table tag and the footnote are written.
    if (results.RecordCount() > 0) {
        for (int g = 0; g < groups.Count(); ++g) {
            const TSubgrup& team = groups[g];
            text << "<tr>" << kEol << "<th><span class=\"Grup\">" << g + 1 << "</span></th>" << kEol
                 << "<th><span class=\"Grup\">" << EscapeHtmlText(team.Name) << "</span></th>"
                 << kEol;

            // Grouping by nation takes precedence over the attribute. With neither, the team adds
            // no condition and lists every result that matches the filter.
            DString teamCondition;
            if (byNation) {
                teamCondition << "natPk=" << team.Key;
            } else if (attributeFilter) {
                teamCondition << " tblPilot.avaPk" << teamSlot << "=" << team.Key;
            }
            // Joins the filter and team conditions with AND; a missing part drops its keyword.
            DString membersSql = ResultsQuery();
            if (!condition.IsEmpty()) {
                membersSql << " WHERE " << condition;
                if (!teamCondition.IsEmpty()) membersSql << " AND " << teamCondition;
            } else if (!teamCondition.IsEmpty()) {
                membersSql << " WHERE " << teamCondition;
            }
            membersSql << order;
            TRecordSet members;
            OpenRegisteredQuery(queries, "MembresGrup", membersSql, members);

            // Two blank cells put the team's points under the table's fifth column.
            text << kEmptyCell << kEmptyCell;
            int32_t taskPoints = 0;
            int32_t row = 0;
            // Sums the first team.Counted rows in score order; with Counted 3 and scores 90, 80,
            // 70, 60 the team gets 240.
            for (members.First(); !members.Eof() && row < team.Counted; members.Next(), ++row) {
                taskPoints += RoundedInteger(members, "resScore");
            }
            text << "<th><span class=\"Grup\">" << taskPoints << "</span></th>" << kEol << "</tr>";

            int32_t i = 0;
            // Lists up to team.Members pilots. The first team.Counted are starred, which matches
            // the "Points for team" footnote.
            for (members.First(); !members.Eof() && i < team.Members; members.Next(), ++i) {
                text << "<tr>"
                     << "<td>&nbsp;</td>";
                text << "<td align=\"left\" class=\"Contenido\">" << PilotName(members) << "</td>"
                     << kEol;
                DString number = members.AsString("pilNumber");
                if (number.IsEmpty()) {
                    text << kEmptyCell;
                } else {
                    text << "<td align=\"center\" class=\"Contenido\">" << EscapeHtmlText(number)
                         << "</td>" << kEol;
                }
                DString nation = Lookup(nationNames, members.AsInteger("natPk"));
                if (nation.IsEmpty()) {
                    text << "<td align=\"left\" class=\"Contenido\"><td class=\"Grup\">&nbsp;</td> "
                            "</td>"
                         << kEol;
                } else {
                    text << "<td align=\"center\" class=\"Contenido\">" << EscapeHtmlText(nation)
                         << "</td>" << kEol;
                }
                // A score that rounds to nonzero is shown as stored; otherwise the escaped result
                // status is shown.
                if (RoundedInteger(members, "resScore") != 0) {
                    text << "<td align=\"center\" class=\"Contenido\">"
                         << (i < team.Counted ? "*" : "") << members.AsString("resScore") << "</td>"
                         << kEol;
                } else {
                    text << "<td align=\"center\" class=\"Contenido\">"
                         << EscapeHtmlText(members.AsString("resStatus")) << "</td>" << kEol;
                }
                text << "</tr>";
                built.Flush();
            }
        }
    }
    text << "</table>" << kEol << "<br>" << kEol << "<p class=\"Contenido\">* Points for team "
         << "</p>" << kEol;
    // Replaces the condition text in out with the built table.
    out = "";
    built.AppendTo(out);
}

void THTMLSystem::TeamStandings(TPCarpeta& queries, const TGrup& groups, const TFiltres& filters,
                                const DString& standingsQuery, const DString& condition,
                                DString& out, int32_t taskCount, bool teamScore,
                                bool allTasksScored, const DString& unscoredTaskKey,
                                bool noPilotFilter, TRecordSet& nations) {
    const TFiltre* buildBy = BuildByEntry(filters);
    // With no "Build by" entry the standings add nothing and out is left as it was.
    if (buildBy == nullptr) return;
    bool byNation = buildBy->Text == "Nation";
    int32_t slot = buildBy->Key;
    // An attribute slot outside 1 to 4 throws, so nothing is written.
    if (!byNation) RequireAttributeSlot(slot);
    // A pilot filter only narrows the members when it produced a condition.
    bool pilotFilter = !noPilotFilter && !condition.IsEmpty();

    if (teamScore) {
        DString base = standingsQuery;
        // When the filter applies, the base query already ends in WHERE, so GroupMemberRows
        // appends its team test with AND; that is why it receives !pilotFilter.
        if (pilotFilter) base << " WHERE " << condition;
        GroupMemberRows(queries, groups, base, out, byNation, taskCount, slot, allTasksScored,
                        unscoredTaskKey, !pilotFilter);
        return;
    }

    TPageText built(out.Decimals());
    DString& page = built.Tail();
    std::map<int32_t, DString> nationNames = NationColumn(nations, "natName");
    const std::vector<int32_t> columns = TaskColumns(taskCount);
    for (int g = 0; g < groups.Count(); ++g) {
        const TSubgrup& team = groups[g];
        page << "<tr>" << kEol << "<th  class=\"Cabezera\">" << g + 1 << "</th>" << kEol
             << "<th  class=\"Cabezera\">" << EscapeHtmlText(team.Name) << "</th>" << kEol;
        // taskCount + 3 blank cells line the team row up with the member rows. For example, with 4
        // tasks both rows have 10 cells: position, name, 7 blanks and points against blank, name,
        // ID, glider, nation, 4 tasks and total.
        for (int32_t c = 0; c < taskCount + 3; ++c) page << kEmptyCell;
        page << "<th width=\"6%\" class=\"Cabezera\">" << team.Points << "</th>" << kEol << "</tr>"
             << kEol;

        DString sql = standingsQuery;
        if (byNation) {
            sql << " WHERE tblOrigin.natPk=" << team.Key;
        } else {
            sql << " WHERE  tblPilot.avaPk" << slot << "=" << team.Key;
        }
        // The filter is ANDed after the team test, which already opened the WHERE.
        if (pilotFilter) sql << " AND " << condition;
        sql << kMembersOrder;
        TRecordSet members;
        OpenRegisteredQuery(queries, "MembresGrup", sql, members);

        members.First();
        // Unlike GroupMemberRows, every member is listed. Each pass handles one pilot, because
        // TaskCells moves past all of that pilot's records.
        while (!members.Eof()) {
            page << "<tr>" << kEol << kEmptyCell << "<td width=\"34%\" class=\"Contenido\">"
                 << PilotName(members) << "</td>" << kEol;
            DString id = members.AsString("pilIDGlobal");
            if (id.IsEmpty()) {
                page << kEmptyCell;
            } else {
                page << "<td width=\"4%\" class=\"Contenido\">" << EscapeHtmlText(id) << "</td>"
                     << kEol;
            }
            page << "<td class=\"Contenido\">" << GliderText(members) << "</td>" << kEol
                 << "<td class=\"Contenido\">"
                 << EscapeHtmlText(Lookup(nationNames, members.AsInteger("natPk"))) << "</td>"
                 << kEol;
            // The total is read before TaskCells moves the record set on to the next pilot.
            DString total = members.AsString("pilCompetitionScore");
            TaskCells(members, page, columns, "<td class=\"Contenido\">", allTasksScored,
                      unscoredTaskKey);
            page << "<td class=\"Contenido\">" << total << "</td>" << kEol << "</tr>" << kEol;
            built.Flush();
        }
    }
    built.AppendTo(out);
}

void THTMLSystem::GroupMemberRows(TPCarpeta& queries, const TGrup& groups, const DString& baseQuery,
                                  DString& out, bool byNation, int32_t taskCount, int32_t slot,
                                  bool allTasksScored, const DString& unscoredTaskKey,
                                  bool noPilotFilter) {
    if (!byNation) RequireAttributeSlot(slot);
    TPageText built(out.Decimals());
    DString& page = built.Tail();
    // True means baseQuery already holds a WHERE, so the team test is joined with AND.
    bool pilotFilter = !noPilotFilter;
    const std::vector<int32_t> columns = TaskColumns(taskCount);
    for (int g = 0; g < groups.Count(); ++g) {
        const TSubgrup& team = groups[g];
        page << "<tr>" << kEol << "<td><b>" << g + 1 << "</b></td>" << kEol << "<td><b>"
             << EscapeHtmlText(team.Name) << "</b></td>" << kEol;
        // The blank cells match the member rows: blank, name, number, glider, nation code, the
        // task cells and the total.
        for (int32_t c = 0; c < taskCount + 3; ++c) page << kEmptyCell;
        // The team total (the sum of its best members' totals) ranks the teams.
        page << "<td><b>" << team.Points << "</b></td>" << kEol << "</tr>" << kEol;

        DString sql = baseQuery;
        if (byNation) {
            sql << (pilotFilter ? " AND tblOrigin.natPk=" : " WHERE tblOrigin.natPk=");
        } else {
            sql << (pilotFilter ? " AND  tblPilot.avaPk" : " WHERE tblPilot.avaPk") << slot << "=";
        }
        sql << team.Key << kMembersOrder;
        TRecordSet members;
        OpenRegisteredQuery(queries, "MembresGrup", sql, members);

        members.First();
        // Only the first team.Counted pilots, in kMembersOrder, are listed. The loop does not call
        // Next, because TaskCells advances past each pilot.
        for (int32_t pilot = 0; pilot < team.Counted && !members.Eof(); ++pilot) {
            page << "<tr>" << kEol << kEmptyCell << "<td>" << PilotName(members) << "</td>" << kEol;
            DString number = members.AsString("pilNumber");
            if (number.IsEmpty()) {
                page << kEmptyCell;
            } else {
                page << "<td>" << EscapeHtmlText(number) << "</td>" << kEol;
            }
            page << "<td>" << GliderText(members) << "</td>" << kEol;

            // Each pilot's three-letter nation code comes from its own query; an unknown natPk
            // gives an empty cell.
            DString codeSql;
            codeSql << "SELECT * FROM tblNation "
                    << " WHERE natPk=" << members.AsInteger("natPk");
            TRecordSet code;
            OpenQuery(codeSql, code);
            code.First();
            page << "<td>" << (code.Eof() ? DString("") : EscapeHtmlText(code.AsString("natCode3")))
                 << "</td>" << kEol;
            code.Close();

            // The total is taken before TaskCells moves the record set on to the next pilot.
            DString total = members.AsString("pilCompetitionScore");
            TaskCells(members, page, columns, "<td>", allTasksScored, unscoredTaskKey);
            page << "<td>" << total << "</td>" << kEol << "</tr>" << kEol;
            built.Flush();
        }
    }
    built.AppendTo(out);
}
