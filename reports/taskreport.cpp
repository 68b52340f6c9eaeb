/*
 * Scores one task and builds its HTML report page, then writes the page and the default
 * stylesheet. ReportTask runs inside a database transaction: it rescores the results, then appends
 * the title, task headings, turnpoint table, optional course map, result rows or team table,
 * penalties and statistics block. The transaction is committed only when the page was written and
 * every pilot was scored. TaskReportJob opens the competition database for ReportTask and closes
 * it on every exit. Page text builds up in a TPageText whose tail is flushed between sections. A
 * TPagination record carries line and page counts from AppendTurnpoints through AppendResultRows,
 * placing page breaks after kFirstPageLines lines on the first page and every rows_per_page lines
 * after that.
 */
#include "reports/taskreport.h"

#include <map>
#include <memory>
#include <set>

#include "base/exception.h"
#include "db/coursestore.h"
#include "db/database.h"
#include "db/tracklines.h"
#include "reports/coursemap.h"
#include "reports/filters.h"
#include "reports/pagetext.h"
#include "reports/pagewriter.h"
#include "reports/reportquery.h"
#include "reports/statistics.h"
#include "reports/stylesheet.h"
#include "scoring/calculgaptask.h"
#include "scoring/penalty.h"

namespace {

// Result rows on the first page, counted in lines together with the task
// headings and turnpoints.
constexpr int kFirstPageLines = 14;

// Written for empty text, zero distances, short gate text, zero penalties and hidden start times,
// so every column keeps its cell.
constexpr const char* kEmptyCell = "<td class=\"Contenido\">&nbsp;</td>";

// The rows of a rescoring or a results query, best first.
constexpr const char* kRescoreOrder =
    " ORDER BY tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal DESC ,"
    " tblResult.resStatus DESC;";

// These monitor helpers all accept a null monitor, so a run without a progress display just skips
// reporting.
void SetStatus(TMonitorProc* monitor, const char* text) {
    if (monitor != nullptr) monitor->SetDescription(text);
}

void StartSteps(TMonitorProc* monitor, int total) {
    if (monitor != nullptr) monitor->Start(total);
}

void Step(TMonitorProc* monitor) {
    if (monitor != nullptr) monitor->Step(1);
}

bool Cancelled(const TMonitorProc* monitor) { return monitor != nullptr && monitor->Cancelled(); }

// The last match wins, so a later entry with the same name overrides earlier ones; the pointer
// stays valid only while filters is unchanged.
const TFiltre* LastEntryNamed(const TFiltres& filters, const char* name) {
    const TFiltre* last = nullptr;
    for (int i = 0; i < filters.Count(); ++i) {
        if (filters[i].Name == name) last = &filters[i];
    }
    return last;
}

// The filter set with its pilot filters and `task` as its only task entry:
// the set whose condition selects exactly the rows the rescoring scores.
void PilotFiltersWithTask(const TFiltres& filters, const TFiltre& task, TFiltres& out) {
    // Every "per task" and "Build by" entry is dropped, and the chosen task is added back once at
    // the end.
    for (int i = 0; i < filters.Count(); ++i) {
        const TFiltre& entry = filters[i];
        if (entry.Name == "per task" || entry.Name == "Build by") continue;
        out.AddCopy(entry);
    }
    out.AddCopy(task);
}

// "<td class=\"Contenido\">" value "</td>", or the empty cell for an empty value.
void TextCell(DString& page, const DString& value) {
    // An empty value gets the placeholder cell, so the column does not collapse.
    if (value.IsEmpty()) {
        page << kEmptyCell << kCrLf;
        return;
    }
    page << "<td class=\"Contenido\">";
    AppendEscaped(page, value);
    page << "</td>" << kCrLf;
}

void AppendTitleTable(DString& page, const DString& name) {
    page << "<table width=\"96%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">" << kCrLf;
    page << "   <tr> " << kCrLf;
    page << "       <td width=\"46%\"><span class=\"Title\">";
    AppendEscaped(page, name);
    page << "</span></td> " << kCrLf;
    page << "       <td width=\"6%\">&nbsp;</td> " << kCrLf;
    page << "       <td width=\"48%\"><div align=\"right\"><img src=" << LogoUrl()
         << " width=\"250\" height=\"36\"></div></td> " << kCrLf;
    page << "   </tr> " << kCrLf;
    page << "</table> " << kCrLf;
}

void AppendTurnpoints(DString& page, TPCarpeta& carpeta, int task_key, TPagination& pages) {
    // Selects the turnpoints of every task, ordered by number; the loop below keeps only this
    // task's rows.
    DString sql(
        "SELECT tblTaskTurnpoint.ttpPk, tblTaskTurnpoint.tasPk, tblTurnpoint.trnPk,"
        " tblTaskTurnpoint.ttpNr, tblTaskTurnpoint.ttpNrText, tblTurnpoint.trnID,"
        " tblTurnpoint.trnName, tblTaskTurnpoint.ttpTimeGateType, "
        "tblTaskTurnpoint.ttpDistanceDiff,"
        " tblTaskTurnpoint.ttpDistanceTotal, tblTask.tasName"
        " FROM tblTask INNER JOIN (tblTurnpoint INNER JOIN tblTaskTurnpoint ON tblTurnpoint.trnPk "
        "= tblTaskTurnpoint.trnPk)"
        " ON tblTask.tasPk = tblTaskTurnpoint.tasPk ORDER BY tblTaskTurnpoint.ttpNr;");
    TRecordSet turnpoints;
    OpenRegisteredQuery(carpeta, "tblTaskTurnpoint", sql, turnpoints);

    page << "<table border=1 cellpadding=\"1\" cellspacing=\"0\">" << kCrLf;
    page << "<tr>" << kCrLf;
    page << "<th class=\"Cabezera\">TurnPoint</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Distance</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Name</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Vel.</th>" << kCrLf;
    page << "</tr>" << kCrLf;
    // The header row starts the first page's line count at 1; each turnpoint row and the closing
    // spacer each add one more.
    pages.lines = 1;
    for (turnpoints.First(); !turnpoints.Eof(); turnpoints.Next()) {
        if (turnpoints.AsInteger("tasPk") != task_key) continue;
        page << "<tr>" << kCrLf;
        TextCell(page, turnpoints.AsString("ttpNrText"));
        page.SetDecimals(1);
        double distance = turnpoints.AsFloat("ttpDistanceTotal");
        // A zero total distance is shown as an empty cell instead of "0.0 km".
        if (distance == 0) {
            page << kEmptyCell << kCrLf;
        } else {
            page << "<td class=\"Contenido\"><p align=right>" << distance << " km"
                 << "</td>" << kCrLf;
        }
        TextCell(page, turnpoints.AsString("trnName"));
        DString gate = turnpoints.AsString("ttpTimeGateType");
        // Gate text shorter than two characters is treated as having no gate.
        if (gate.Length() < 2) {
            page << kEmptyCell << kCrLf;
        } else {
            page << "<td class=\"Contenido\"><p align=right>";
            AppendEscaped(page, gate);
            page << "</td>" << kCrLf;
        }
        page << "</tr>" << kCrLf;
        ++pages.lines;
    }
    page << "</table>" << kCrLf;
    page << "<span class=\"Contenido\"><br>" << kCrLf;
    page << "</span>" << kCrLf;
    ++pages.lines;
}

// The map of the task's course as SVG, when the file holds its coordinates,
// radii and roles and the course can be flown, with the pilots' flights the
// file keeps; "" otherwise (a file without the course columns, a task whose
// turnpoints have no coordinates). `tracked` gets the pilots (pilPk) whose
// flights it draws, each as the element "track-PILPK".
std::string CourseMapOfTask(int task_key, std::set<int64_t>& tracked) {
    TConnectionBackend& db = ModuleDatabase().Connection().Backend();
    // When the file lacks the course columns, the map is skipped without reading anything.
    if (!MissingCourseColumns(db).empty()) return "";
    TStoredTask task;
    std::vector<TMapTrack> tracks;
    std::vector<int64_t> pilots;
    try {
        task = ReadStoredTask(db, task_key);
        for (TStoredTrackLine& stored : ReadTrackLines(db, task_key)) {
            pilots.push_back(stored.pilot);
            tracks.push_back({"track-" + std::to_string(stored.pilot),
                              std::to_string(stored.number) + " " + stored.name,
                              std::move(stored.line)});
        }
    } catch (const Exception&) {
        return "";
    }
    // A course with a fault is not drawn.
    if (!course::CourseFault(task.course).empty()) return "";
    std::string map = CourseMapSvg(task.course, course::OptimisedRoute(task.course),
                                   "Course of " + task.name, {}, tracks);
    // Pilots are added only when a map was produced, so names are linked only to tracks that are
    // drawn.
    if (!map.empty()) tracked.insert(pilots.begin(), pilots.end());
    return map;
}

// The place of each row in score order: equal integer scores share a place,
// the next different score takes the place after all of them (1, 2, 2, 4).
class TPlacing {
public:
    explicit TPlacing(int first_score) : previous_(first_score) {}
    // Scores 980, 950, 950, 900 after a first score of 980 give places 1, 2, 2, 4: a changed score
    // takes count_, which counts the rows placed so far plus one.
    int Place(int score) {
        if (score != previous_) {
            last_ = count_;
            previous_ = score;
        }
        ++count_;
        return last_;
    }

private:
    int previous_;
    int count_ = 1;
    int last_ = 1;
};

// A pilot whose flight the page's map draws (`tracked`) has his name
// linked to it.
void AppendResultRow(DString& page, const TRecordSet& row, int place,
                     const std::map<int, DString>& nation_codes, const TFormParams& params,
                     bool with_leading, const std::set<int64_t>& tracked, bool with_penalty) {
    DString name = row.AsString("pilFirstName");
    name << " " << row.AsString("pilLastName");
    DString code("");
    auto nation = nation_codes.find(row.AsInteger("natPk"));
    // A null natPk never gets a code, even when its integer reading matches a nation key.
    if (nation != nation_codes.end() && !row.IsNull("natPk")) code = nation->second;
    DString start = ReportTimeText(row.AsDateTime("resSSTime"));
    DString finish = ReportTimeText(row.AsDateTime("resESTime"));
    DString flight = ReportTimeText(row.AsDateTime("resTime"));
    float speed = static_cast<float>(row.AsFloat("resSpeed"));
    float distance = static_cast<float>(row.AsFloat("resDistance"));
    float distance_real = static_cast<float>(row.AsFloat("resDistanceReal"));
    DString status = row.AsString("resStatus");
    // ABS, DNF and NYP rows replace the finish, flight and speed cells with one three-column mark.
    const char* mark = nullptr;
    if (status == "ABS") {
        mark = "<td width=\"20%\" colspan=3 class=\"Contenido\">ABS</td>";
    } else if (status == "DNF") {
        mark = "<td width=\"20%\" colspan=3 class=\"Contenido\">DNF</td>";
    } else if (status == "NYP") {
        mark = "<td width=\"20%\" colspan=3 class=\"Contenido\">NYP</td>";
    }

    page << "<tr>" << kCrLf;
    page << "<td width=\"4%\" class=\"Contenido\">" << place << "</td>" << kCrLf;
    page << "<td width=\"30%\" class=\"ContenidoName\">";
    const int64_t pilot = row.AsInteger("pilPk");
    // The anchor "#track-PILPK" matches the element id that CourseMapOfTask gives the pilot's
    // drawn flight.
    const bool linked = !row.IsNull("pilPk") && tracked.count(pilot) > 0;
    if (linked) page << "<a href=\"#track-" << std::to_string(pilot).c_str() << "\">";
    AppendEscaped(page, name);
    if (linked) page << "</a>";
    page << "</td>" << kCrLf;
    page << "<td width=\"5%\" class=\"Contenido\"><div align=\"right\">"
         << row.AsInteger("pilNumber") << "</div></td>" << kCrLf;
    // Speed prints with two decimals; the distance cells switch to one.
    page.SetDecimals(2);
    if (code.IsEmpty()) {
        page << kEmptyCell << kCrLf;
    } else {
        page << "<td class=\"Contenido\"><div align=\"center\">";
        AppendEscaped(page, code);
        page << "</div></td>" << kCrLf;
    }
    // Marked rows hide the start time but keep the cell.
    if (mark == nullptr) {
        page << "<td width=\"8%\" class=\"Contenido\">" << start << "</td>" << kCrLf;
    } else {
        page << kEmptyCell << kCrLf;
    }

    // The timed layout needs a finish time, a flight time and a nonzero speed together; missing
    // any one falls through to the distance-only layout.
    if (!finish.IsEmpty() && !flight.IsEmpty() && speed != 0) {
        if (mark == nullptr) {
            page << "<td width=\"8%\" class=\"Contenido\">" << finish << "</td>" << kCrLf;
            page << "<td width=\"8%\" class=\"Contenido\">" << flight << "</td>" << kCrLf;
            page << "<td width=\"4%\" class=\"Contenido\">" << speed << "</td>" << kCrLf;
        } else {
            page << mark << kCrLf;
        }
        page.SetDecimals(1);
        page << "<td width=\"4%\" class=\"Contenido\">" << distance_real << "</td>" << kCrLf;
    } else {
        page.SetDecimals(1);
        if (mark != nullptr) {
            page << mark << kCrLf;
            page << "<td width=\"4%\" class=\"Contenido\">" << distance_real << "</td>" << kCrLf;
        } else {
            float minimum = static_cast<float>(params.MinDistance);
            // At or above the minimum, the scored distance is shown; below it, a note is shown
            // with the real distance. With a 5.0 km minimum and 3.2 km flown, this gives "Minimum
            // distance set to 5.0 km" and 3.2.
            if (!(minimum > distance_real)) {
                page << "<td width=\"20%\" colspan=3 class=\"Contenido\">&nbsp;</td>" << kCrLf;
                page << "<td width=\"4%\" class=\"Contenido\">" << distance << "</td>" << kCrLf;
            } else {
                page << "<td width=\"20%\" colspan=3 class=\"Comentari\">Minimum distance set to "
                     << minimum << " km</td>" << kCrLf;
                page << "<td width=\"4%\"class=\"Contenido\">" << distance_real << "</td>" << kCrLf;
            }
        }
    }

    page << "<td width=\"4%\" class=\"Contenido\">"
         << static_cast<float>(row.AsFloat("resDistanceScore")) << "</td>" << kCrLf;
    page << "<td width=\"5%\" class=\"Contenido\">"
         << static_cast<float>(row.AsFloat("resDepartureScore")) << "</td>" << kCrLf;
    // with_leading must match the flag given to ResultsTableHeader, or the cells shift against the
    // headings.
    if (with_leading) {
        page << "<td width=\"5%\" class=\"Contenido\">"
             << static_cast<float>(row.AsFloat("resLeadingScore")) << "</td>" << kCrLf;
    }
    page << "<td width=\"4%\" class=\"Contenido\">"
         << static_cast<float>(row.AsFloat("resSpeedScore")) << "</td>" << kCrLf;
    page << "<td width=\"4%\" class=\"Contenido\">"
         << static_cast<float>(row.AsFloat("resArrivalScore")) << "</td>" << kCrLf;
    if (with_penalty) {
        int penalty = row.AsInteger("resPenaltyValueAbsolute");
        if (penalty == 0) {
            page << kEmptyCell << kCrLf;
        } else {
            // A penalty is shown as a negative number of points, e.g. "-50".
            page << "<td width=\"4%\" class=\"Contenido\">-" << penalty << "</td>" << kCrLf;
        }
    }
    // The total is written as the stored text, so it takes no decimals setting.
    page << "<td width=\"4%\" class=\"Contenido\"><strong>" << row.AsString("resScore")
         << "</strong></td>" << kCrLf;
    page << "</tr>" << kCrLf;
}

// The penalties of the task: each with the points it took (and the percent
// it was given as) and its reason, the result's comment.
void AppendPenalties(DString& out, TPCarpeta& carpeta, int task_key) {
    DString sql = THTMLSystem::ResultsQuery();
    sql << " WHERE ((tblResult.tasPk)=" << task_key << ");";
    TRecordSet results;
    OpenRegisteredQuery(carpeta, "doResult", sql, results);
    bool any = false;
    // A first pass stops at the first nonzero penalty; when there is none, nothing is appended.
    for (results.First(); !results.Eof() && !any; results.Next()) {
        any = results.AsInteger("resPenaltyValueAbsolute") != 0;
    }
    if (!any) return;
    // The section starts with out's decimals setting, so its numbers format the same way as the
    // rest of the page.
    TPageText built(out.Decimals());
    DString& page = built.Tail();
    page << "     <H3 class=\"Contenido\">Penalties</H3>" << kCrLf;
    page << "     <table border=1 cellpadding=\"1\" cellspacing=\"0\">" << kCrLf;
    page << "       <tr>" << kCrLf;
    page << "         <th class=\"Cabezera\">Number</th>" << kCrLf;
    page << "         <th class=\"Cabezera\">Name</th>" << kCrLf;
    page << "         <th class=\"Cabezera\">Penalty</th>" << kCrLf;
    page << "         <th class=\"Cabezera\">Coment</th>" << kCrLf;
    page << "       </tr>" << kCrLf;
    for (results.First(); !results.Eof(); results.Next()) {
        int penalty = results.AsInteger("resPenaltyValueAbsolute");
        if (penalty == 0) continue;
        page << "<tr>" << kCrLf;
        int number = results.AsInteger("pilNumber");
        if (number == 0) {
            page << kEmptyCell << kCrLf;
        } else {
            page << "<td class=\"Contenido\">" << number << "</td>" << kCrLf;
        }
        DString name = results.AsString("pilLastName");
        name << ", " << results.AsString("pilFirstName");
        page << "<td class=\"Contenido\">";
        AppendEscaped(page, name);
        page << "</td>" << kCrLf;
        page << "<td class=\"Contenido\">" << penalty;
        // Percentage penalties also show the percent they were given as, after the points they
        // took.
        if (results.AsInteger("resPenaltyType") == kPenaltyPercent) {
            page << " (" << PercentText(results.AsFloat("resPenaltyValue")).c_str() << ")";
        }
        page << "</td>" << kCrLf;
        TextCell(page, results.AsString("resComment"));
        page << "</tr>" << kCrLf;
        built.Flush();
    }
    page << "     </table>" << kCrLf;
    built.AppendTo(out);
}

}  // namespace

bool TaskHasPenalty(TRecordSet& results, int task_key) {
    for (results.First(); !results.Eof(); results.Next()) {
        // Rows of other tasks, and rows with an empty tasPk, are skipped. The cursor is left at
        // the match or at the end, so callers call First before reading again.
        if (results.AsString("tasPk").IsEmpty() || results.AsInteger("tasPk") != task_key) continue;
        if (results.AsInteger("resPenaltyValueAbsolute") != 0) return true;
    }
    return false;
}

void AppendResultRows(DString& out, TRecordSet& results, TRecordSet& nations, TRecordSet& tasks,
                      int task_key, const TFormParams& params, int rows_per_page, bool with_leading,
                      const std::set<int64_t>& tracked, TPagination& pages, TMonitorProc* monitor,
                      bool with_penalty) {
    TPageText built(out.Decimals());
    DString& page = built.Tail();
    bool task_found = false;
    // When the task key is not in tblTask, the row loop still steps the monitor but appends no
    // rows.
    for (tasks.First(); !tasks.Eof() && !task_found; tasks.Next()) {
        task_found = tasks.AsInteger("tasPk") == task_key;
    }
    std::map<int, DString> nation_codes;
    for (nations.First(); !nations.Eof(); nations.Next()) {
        // emplace keeps the first code when natPk repeats.
        nation_codes.emplace(nations.AsInteger("natPk"), nations.AsString("natCode2"));
    }

    SetStatus(monitor, "Searching in data base...");
    // Progress counts every record, including the rows that are skipped.
    StartSteps(monitor, results.RecordCount());
    results.First();
    // Places start from the first record's score, or 0 when there are no records.
    TPlacing placing(results.Eof() ? 0 : RoundedInteger(results, "resScore"));
    for (; !results.Eof(); results.Next()) {
        Step(monitor);
        if (!task_found) continue;
        DString task = results.AsString("tasPk");
        if (task.IsEmpty() || results.AsInteger("tasPk") != task_key) continue;
        int place = placing.Place(RoundedInteger(results, "resScore"));
        built.Flush();
        AppendResultRow(page, results, place, nation_codes, params, with_leading, tracked,
                        with_penalty);
        ++pages.lines;
        // Example with 5 turnpoints and no map: 1 + 5 + 1 + 2 = 9 lines before the rows, so the
        // first break comes after 5 rows. With rows_per_page 40, a break then comes after every 40
        // rows.
        if (pages.lines < kFirstPageLines) continue;
        if (pages.first_page || pages.lines == rows_per_page) {
            pages.first_page = false;
            ++pages.page;
            page << "</table>" << kCrLf;
            AppendPageBreak(page, pages.page);
            THTMLSystem::ResultsTableHeader(page, with_leading, with_penalty);
            pages.lines = 0;
        }
    }
    // Closes the results table that the last ResultsTableHeader opened.
    page << "</table>" << kCrLf;
    built.AppendTo(out);
}

DString& ReportText() {
    // Holds the text of the last page written, which stays in place until the next run replaces
    // it.
    static DString text("");
    return text;
}

bool THTMLSystem::ReportTask(TPCarpeta& carpeta, const char* database_path, const char* task_name,
                             TFormParams& params, const char* report_file, TFiltres& filters,
                             int task_count, int best_pilots, bool no_pilot_filter,
                             bool attribute_filter, int team_slot, int rescore_mode,
                             TMonitorProc* monitor, DString& error, bool score_all_pilots,
                             int rows_per_page, bool has_leading_score, bool course_map) {
    (void)no_pilot_filter;
    const TFiltre* task = LastEntryNamed(filters, "per task");
    if (task == nullptr) throw Exception("A task report needs a selected task");
    const int task_key = task->Item;
    // With "Build by", a team table replaces the result rows and the penalty column.
    const bool build_by = LastEntryNamed(filters, "Build by") != nullptr;

    // The page and its stylesheet never go over the competition file or
    // into a FIFO or device; checked before anything is scored.
    for (const DString& target : {DString(report_file), DefaultStylesheetPath()}) {
        // A problem with either the page or the stylesheet ends the run with error set, before any
        // scoring is done.
        error = OutputProblem(target, DString(database_path));
        if (!error.IsEmpty()) return false;
    }

    // The scores the run writes are kept only when the page is written, and
    // only when they are official: a rescoring of a filtered group shows its
    // figures on the page and is then taken back. The write lock is taken
    // before the first read.
    TTransaction transaction(ModuleDatabase());

    DString condition("");
    TGrup groups;
    int32_t last_task = -1;
    // condition selects the rows listed on the page, and groups feeds TeamTable.
    BuildFilter(filters, condition, task_count, best_pilots, groups, true, last_task);
    DString caption = FilterCaption(filters, score_all_pilots);
    // Decides the commit: either no filter is in force, or a RACE rescoring was asked to score all
    // pilots.
    const bool scores_every_pilot = caption.IsEmpty() || (rescore_mode == 1 && score_all_pilots);
    DString task_clause("((tblResult.tasPk)=");
    task_clause << task_key << ")";

    TRecordSet competition;
    // Only the first competition record's fields are read.
    OpenRegisteredQuery(carpeta, "tblCompetition", "SELECT * FROM tblCompetition;", competition);
    int formula_id = competition.AsInteger("comFormulaID");
    DString name = competition.AsString("comName");
    DString sponsor = competition.AsString("comSponsor");
    DString comment = competition.AsString("comComment");

    TPageText built;
    DString& page = built.Tail();
    AppendPageHead(page, name);
    AppendTitleTable(page, name);
    page << "<H5>";
    AppendEscaped(page, sponsor);
    page << "</H5>" << kCrLf;

    DString rescore = ResultsQuery();
    rescore << " WHERE ";
    // A filtered page that scores all pilots rescores the whole task; otherwise only the pilots
    // the filters select are rescored, for this task.
    if (!caption.IsEmpty() && score_all_pilots) {
        rescore << task_clause;
    } else {
        TFiltres scored;
        PilotFiltersWithTask(filters, *task, scored);
        DString scored_condition("");
        TGrup unused_groups;
        int32_t unused_task = -1;
        BuildFilter(scored, scored_condition, task_count, best_pilots, unused_groups, true,
                    unused_task);
        rescore << scored_condition;
    }
    rescore << kRescoreOrder;
    StartSteps(monitor, 1);
    // Mode 1 rescores with the RACE formula and the rescore query; any other mode runs the GAP
    // calculation with condition. Both fill params for the statistics block.
    if (rescore_mode == 1) {
        SetStatus(monitor, "Processing...");
        Calcul_formula_RACE(database_path, formula_id, task_key, rescore, params);
    } else {
        CalculGapTask(carpeta, task_key, params, condition);
    }
    Step(monitor);
    // A cancel after scoring returns before anything is written, so the transaction is not
    // committed.
    if (Cancelled(monitor)) return false;

    page << "<H3>&nbsp;</H3>" << kCrLf;
    page << "<H3>&nbsp;</H3>" << kCrLf;
    page << "<H3>";
    AppendEscaped(page, DString(task_name));
    page << "</H3>" << kCrLf;
    page << "<H3> Task " << task_key << "</H3>" << kCrLf;
    page << "<H4>";
    AppendEscaped(page, task->Date);
    page << "</H4>" << kCrLf;
    if (!caption.IsEmpty()) {
        page << "<H4> Filtered by: ";
        AppendEscaped(page, caption);
        page << "</H4>" << kCrLf;
    }
    page << "<H4>";
    AppendEscaped(page, comment);
    page << "</H4>" << kCrLf;

    TPagination pages;
    // With a map, the turnpoints and the map stand side by side where the
    // page is wide enough (one under the other on a phone) and fill the
    // first printed page: the results start on the next.
    std::set<int64_t> tracked;
    // The map is built only when asked for, and may still come back empty.
    const std::string map = course_map ? CourseMapOfTask(task_key, tracked) : "";
    if (!map.empty()) {
        page << "<style>svg.CourseMap { max-height: 150mm } @media print { svg.CourseMap { "
                "max-height: 90mm } }</style>"
             << kCrLf;
        page << "<div style=\"display:flex;flex-wrap:wrap;align-items:flex-start;"
                "column-gap:24px\">"
             << kCrLf;
    }
    AppendTurnpoints(page, carpeta, task_key, pages);
    if (!map.empty()) {
        page << "<div style=\"flex:1 1 300px;max-width:560px\">" << kCrLf << map.c_str() << "</div>"
             << kCrLf << "</div>" << kCrLf;
        // The map fills the first page, so the count restarts and the results begin on a new page
        // after two header lines.
        pages.first_page = false;
        pages.lines = 0;
        AppendPageBreak(page, ++pages.page);
    }

    DString results_sql = ResultsQuery();
    results_sql << " WHERE " << condition
                << " ORDER BY resScore DESC, resDistanceReal DESC, resStatus ASC;";
    TRecordSet results;
    OpenRegisteredQuery(carpeta, "ResultTask", results_sql, results);
    // The penalty column appears only in the results layout, and only when some result of the task
    // has a penalty.
    const bool with_penalty = !build_by && TaskHasPenalty(results, task_key);
    // Two lines are counted for the heading around the results table header, whether or not the
    // header is written.
    ++pages.lines;
    if (!build_by) ResultsTableHeader(page, has_leading_score, with_penalty);
    ++pages.lines;
    TRecordSet nations;
    OpenRegisteredQuery(carpeta, "Nation", "Select * from tblNation", nations);
    TRecordSet tasks;
    OpenRegisteredQuery(carpeta, "Task", "SELECT * from tblTask", tasks);
    built.Flush();
    if (build_by) {
        // TeamTable appends to a copy of the filter condition, and that text then goes onto the
        // page.
        DString teams = condition;
        TeamTable(teams, filters, task_count, carpeta, attribute_filter, groups, team_slot);
        page << teams;
    } else {
        AppendResultRows(page, results, nations, tasks, task_key, params, rows_per_page,
                         has_leading_score, tracked, pages, monitor, with_penalty);
    }
    built.Flush();

    // Penalties are listed after the results or the team table in both layouts.
    AppendPenalties(page, carpeta, task_key);
    built.Flush();

    // The statistics block always starts on a page of its own.
    ++pages.page;
    page << "<p class=\"Contenido\">&nbsp;</p>" << kCrLf;
    AppendPageBreak(page, pages.page);
    AppendTaskStatistics(page, params);

    page << "<span class=\"Contenido\"><br>" << kCrLf;
    page << "</span></body>" << kCrLf;
    page << "</html>" << kCrLf;

    // A second cancel check comes after the page is built and before anything reaches disk.
    if (Cancelled(monitor)) return false;
    // The finished page is moved into ReportText, which is also what gets written.
    ReportText() = built.Take();
    if (!WriteReportFile(report_file, ReportText())) {
        error = "No se pudo escribir en ";
        error << report_file;
        return false;
    }
    // Written only once its page is.
    WriteDefaultStylesheet();
    // Scores of a filtered rescoring stay uncommitted, so they appear on the page only.
    if (scores_every_pilot) transaction.Commit();
    // The written file is printed only outside preview mode.
    if (!PreviewMode) PrintReportFile(report_file);
    return true;
}

bool TaskReportJob(void* request, DString& message, TMonitorProc* monitor) {
    // request must point to a TDatosPrintTask.
    auto& print = *static_cast<TDatosPrintTask*>(request);
    TPCarpeta carpeta;
    TFormParams params;
    TBasedatos_RACE& database = ModuleDatabase();
    if (!database.Open(TStringNomFitx(print.DatabasePath), message)) return false;
    // The database is closed on every way out of this function, including an exception thrown by
    // ReportTask.
    struct TCloseAtEnd {
        TBasedatos_RACE& database;
        ~TCloseAtEnd() { database.Close(); }
    } close_at_end{database};
    // The module-wide ScoreAllPilots, RowsPerPage and HasLeadingScore settings complete the
    // request's own fields.
    return THTMLSystem::ReportTask(carpeta, print.DatabasePath, print.TaskName, params,
                                   print.ReportFile, print.Filters, print.TaskCount,
                                   print.BestPilots, print.NoPilotFilter, print.AttributeFilter,
                                   print.TeamSlot, print.RescoreMode, monitor, message,
                                   ScoreAllPilots, RowsPerPage, HasLeadingScore, print.CourseMap);
}
