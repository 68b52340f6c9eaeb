/*
 * Builds the competition's HTML standings page and, on the way, can rescore every task and rewrite
 * each pilot's competition total. ReportCompetition checks the output path, opens a transaction,
 * then writes the head and the task table (which also fills a TTaskList). It builds the filter
 * condition, may rescore the tasks, sums totals into pilCompetitionScore, then reads the standings
 * ordered by those totals and writes pilot rows or team rows. The TTaskList passes task keys and
 * the unscored task from AppendTaskList through MarkUnscoredTask to AppendTaskCell, so
 * MarkUnscoredTask must run before any row is written. The transaction is committed only after the
 * page is written, and only for an unfiltered rescore.
 */
#include "reports/competitionreport.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/exception.h"
#include "db/database.h"
#include "reports/pagetext.h"
#include "reports/pagewriter.h"
#include "reports/reportquery.h"
#include "scoring/calculgaptask.h"

namespace {

// Result rows joined with the pilot, origin and glider and the pilot's
// competition total: the rows of the standings and of the team standings.
constexpr const char* kStandingsQuery =
    "SELECT tblResult.tasPk, tblResult.resPlace, tblResult.resTime,"
    " tblResult.resDistanceReal, tblResult.resStatus, tblResult.resReachedES,"
    " tblResult.resTurnpointsReached, tblResult.resPlaceES, tblPilot.pilFirstName,"
    " tblPilot.pilLastName, tblPilot.pilSex, tblPilot.pilSponsor, tblPilot.pilIDGlobal,"
    " tblPilot.pilPk, tblOrigin.oriPk, tblOrigin.natPk, tblPilot.avaPk1, tblPilot.avaPk2,"
    " tblPilot.avaPk3, tblPilot.avaPk4, tblOrigin.oriRegion, tblOrigin.oriRegionShort,"
    " tblPilot.pilNumber, tblGlider.gliName AS gliGlider, tblManufacturer.manName AS"
    " manManufacturer, tblGlider.gliFAIClass, tblResult.resSpeed, tblResult.resDistance,"
    " tblResult.resSSTime, tblResult.resESTime, tblResult.resEstimated, "
    "tblResult.resArrivalScore,"
    " tblResult.resDepartureScore, tblResult.resSpeedScore, tblResult.resDistanceScore,"
    " tblResult.resScore, tblResult.resPenaltyValueAbsolute, tblResult.resComment,"
    " tblResult.resCommentCompute, tblPilot.pilCompetitionScore"
    " FROM (tblOrigin RIGHT JOIN (tblManufacturer RIGHT JOIN (tblGlider RIGHT JOIN"
    " tblPilot ON tblGlider.gliPk = tblPilot.gliPk) ON tblManufacturer.manPk = tblGlider.manPk)"
    " ON tblOrigin.oriPk = tblPilot.oriPk) RIGHT JOIN tblResult ON tblPilot.pilPk = "
    "tblResult.pilPk";

// Appended by RescoreQuery, so a task's results reach the formula ordered by stored place, then
// time, then real distance and status, both descending.
constexpr const char* kRescoreOrder =
    " ORDER BY tblResult.resPlace, tblResult.resTime, tblResult.resDistanceReal DESC ,"
    " tblResult.resStatus DESC;";

// Written for empty values and for every task a pilot has no result row for.
constexpr const char* kEmptyCell = "<td class=\"Contenido\">&nbsp;</td>";

// Compares each entry's Name exactly and stops at the first match; the caller uses it for "Build
// by", which switches the page to team standings.
bool HasEntryNamed(const TFiltres& filters, const char* name) {
    for (int i = 0; i < filters.Count(); ++i) {
        if (filters[i].Name == name) return true;
    }
    return false;
}

// True when the filter set holds no pilot filter: it is empty, it is a
// single "Build by" entry, or its second of three or more entries is one.
bool NoPilotFilter(const TFiltres& filters) {
    int n = filters.Count();
    if (n == 0) return true;
    if (n == 1) return filters[0].Name == "Build by";
    // With exactly two entries this is false even when the second is "Build by"; ["Nation", "Build
    // by"] counts as having a pilot filter.
    return n >= 3 && filters[1].Name == "Build by";
}

// An empty value gives kEmptyCell without the suffix, so a task with no distance shows no " km".
// The suffix itself is written unescaped.
void ValueCell(DString& page, const DString& value, const char* suffix = "") {
    if (value.IsEmpty()) {
        page << kEmptyCell << kCrLf;
        return;
    }
    page << "<td class=\"Contenido\">";
    AppendEscaped(page, value);
    page << suffix << "</td>" << kCrLf;
}

// Writes one row per tblTask record and, in the same pass, fills keys and top_score_zero in
// parallel. That query order is the order of the T1..Tn columns and of every pilot's task cells.
TTaskList AppendTaskList(DString& page, TPCarpeta& carpeta) {
    page << "<table border=1 cellpadding=\"1\" cellspacing=\"0\">" << kCrLf;
    page << "<tr>" << kCrLf;
    page << "<th class=\"Cabezera\">Task</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Name</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Distance</th>" << kCrLf;
    page << "</tr>" << kCrLf;
    TTaskList list;
    TRecordSet tasks;
    OpenRegisteredQuery(carpeta, "tblTask", "SELECT * FROM tblTask;", tasks);
    for (tasks.First(); !tasks.Eof(); tasks.Next()) {
        page << "<tr>" << kCrLf;
        ValueCell(page, tasks.AsString("tasPk"));
        ValueCell(page, tasks.AsString("tasName"));
        ValueCell(page, tasks.AsString("tasDistance"), " km");
        page << "</tr>" << kCrLf;
        list.keys.push_back(tasks.AsInteger("tasPk"));
        list.top_score_zero.push_back(tasks.AsInteger("tasTopScore") == 0);
    }
    page << "</table>" << kCrLf;
    page << "<br>" << kCrLf;
    return list;
}

// Task columns are numbered by position, not by tasPk. Each standings row must write 5 +
// task_count + 1 cells to line up with this header.
void AppendStandingsHeader(DString& page, bool teams, int task_count) {
    page << "<table width=\"975\" border=1 cellpadding=\"1\" cellspacing=\"0\">" << kCrLf;
    page << "<tr>" << kCrLf;
    page << "<th width=\"4%\" class=\"Cabezera\">Pos.</th>" << kCrLf;
    if (teams) {
        page << "<th width=\"34%\" class=\"Cabezera\">Team</th>" << kCrLf;
    } else {
        page << "<th width=\"34%\" class=\"Cabezera\">Name</th>" << kCrLf;
    }
    page << "<th width=\"5%\" class=\"Cabezera\">ID</th>" << kCrLf;
    page << "<th class=\"Cabezera\">Glider</th>" << kCrLf;
    page << "<th width=\"10%\" class=\"Cabezera\">Nation</th>" << kCrLf;
    for (int i = 1; i <= task_count; ++i) {
        page << "<th width=\"5%\" class=\"Cabezera\">T" << i << "</th>" << kCrLf;
    }
    page << "<th width=\"5%\" class=\"Cabezera\">Total</th>" << kCrLf;
    page << "</tr>" << kCrLf;
}

// Rescores the tasks one by one; false when the monitor asks to cancel
// (the caller's transaction then takes back what was written).
bool RescoreEveryTask(TPCarpeta& carpeta, const char* database_path, const DString& condition,
                      int formula_id, int rescore_mode, TMonitorProc* monitor, int task_count) {
    // task_count is the number of tblTask rows AppendTaskList read, and this loop reads the same
    // table, so Step(1) per task brings the monitor to its end.
    if (monitor != nullptr) monitor->Start(task_count);
    TRecordSet tasks;
    OpenRegisteredQuery(carpeta, "tblTask", "SELECT * FROM tblTask;", tasks);
    for (tasks.First(); !tasks.Eof(); tasks.Next()) {
        int task_key = tasks.AsInteger("tasPk");
        if (monitor != nullptr) {
            DString status("Realizando Calculos GAP de la task: ");
            status << tasks.AsString("tasName");
            monitor->SetDescription(status);
        }
        DString key;
        key << task_key;
        DString query = RescoreQuery(condition, key.Text());
        TFormParams params;
        // Mode 1 runs the stored formula over a query limited to this task. Any other mode runs
        // CalculGapTask with a fresh folder and the bare condition, so the built query is not used
        // there.
        if (rescore_mode == 1) {
            THTMLSystem::Calcul_formula_RACE(database_path, formula_id, task_key, query, params);
        } else {
            TPCarpeta gap_carpeta;
            CalculGapTask(gap_carpeta, task_key, params, condition);
        }
        if (monitor != nullptr) {
            monitor->Step(1);
            // Cancellation is seen only after the current task is fully rescored.
            if (monitor->Cancelled()) return false;
        }
    }
    return true;
}

// Three cases: the task MarkUnscoredTask chose shows 0; a score that RoundedInteger makes nonzero
// shows the stored resScore text; otherwise the result's status text is shown instead of a zero.
void AppendTaskCell(DString& page, const TRecordSet& row, const TTaskList& tasks) {
    if (!tasks.all_scored && row.AsString("tasPk") == tasks.unscored_key) {
        page << "<td align=center>0</td>" << kCrLf;
    } else if (RoundedInteger(row, "resScore") != 0) {
        page << "<td class=\"Contenido\">" << row.AsString("resScore") << "</td>" << kCrLf;
    } else {
        page << "<td class=\"Contenido\">";
        AppendEscaped(page, row.AsString("resStatus"));
        page << "</td>" << kCrLf;
    }
}

}  // namespace

// Collects the tasks with any nonzero rounded score in the standings. A task whose tasTopScore is
// zero and that nobody scored on becomes the unscored task. When several qualify, the last in keys
// order is kept, because unscored_key is cleared each time. Rows with an empty tasPk are ignored.
void MarkUnscoredTask(TTaskList& tasks, TRecordSet& standings) {
    std::set<int> with_points;
    for (standings.First(); !standings.Eof(); standings.Next()) {
        if (standings.AsString("tasPk").IsEmpty()) continue;
        if (RoundedInteger(standings, "resScore") != 0)
            with_points.insert(standings.AsInteger("tasPk"));
    }
    // Rewinds the record set so callers read the standings from the first row.
    standings.First();
    tasks.all_scored = true;
    tasks.unscored_key = "";
    for (size_t i = 0; i < tasks.keys.size(); ++i) {
        if (!tasks.top_score_zero[i] || with_points.count(tasks.keys[i]) > 0) continue;
        tasks.all_scored = false;
        tasks.unscored_key = "";
        tasks.unscored_key << tasks.keys[i];
    }
}

// With condition "X" and key "7" this gives "... WHERE X AND ((tblResult.tasPk)=7) ORDER BY ...".
// An empty condition leaves only the task test after WHERE.
DString RescoreQuery(const DString& condition, const char* task_key) {
    DString query = THTMLSystem::ResultsQuery();
    query << " WHERE ";
    if (!condition.IsEmpty()) query << condition << " AND";
    query << " ((tblResult.tasPk)=" << task_key << ")" << kRescoreOrder;
    return query;
}

DString StandingsQuery(const DString& condition) {
    DString sql(kStandingsQuery);
    if (!condition.IsEmpty()) sql << " WHERE " << condition;
    // Pilots with equal totals and first names keep their rows together.
    sql << " ORDER BY pilCompetitionScore DESC, tblPilot.pilFirstName, tblPilot.pilPk,"
           " tasPk ASC;";
    return sql;
}

// Equal totals share the place of the first pilot holding them, and the next different total takes
// the running pilot count. Totals 900, 900, 850 give places 1, 1, 3. The count rises once per
// pilot, not per result row.
void AppendPilotStandings(DString& out, TRecordSet& standings, TRecordSet& nations,
                          const TTaskList& tasks) {
    // Rows are built in the helper's tail and added to out only at the end.
    TPageText built(out.Decimals());
    DString& page = built.Tail();
    std::map<int, DString> nation_names;
    for (nations.First(); !nations.Eof(); nations.Next()) {
        nation_names.emplace(nations.AsInteger("natPk"), nations.AsString("natName"));
    }
    standings.First();
    // Seeding previous with the first row's total gives the first pilot place 1 without a
    // comparison.
    int previous = standings.Eof() ? 0 : standings.AsInteger("pilCompetitionScore");
    int count = 1;
    int last_place = 1;
    while (!standings.Eof()) {
        // Result rows without a task give no pilot row.
        if (standings.AsString("tasPk").IsEmpty()) {
            standings.Next();
            continue;
        }
        int pilot = standings.AsInteger("pilPk");
        DString name = standings.AsString("pilFirstName");
        name << " " << standings.AsString("pilLastName");
        DString identity = standings.AsString("pilIDGlobal");
        DString glider = standings.AsString("manManufacturer");
        glider << " " << standings.AsString("gliGlider");
        DString nation("");
        if (!standings.IsNull("natPk")) {
            auto found = nation_names.find(standings.AsInteger("natPk"));
            if (found != nation_names.end()) nation = found->second;
        }
        // The total is printed as stored text, while the integer form decides the place.
        DString total = standings.AsString("pilCompetitionScore");
        int score = standings.AsInteger("pilCompetitionScore");
        if (score != previous) {
            last_place = count;
            previous = score;
        }
        ++count;

        page << "<tr>" << kCrLf;
        page << "<th width=\"4%\" class=\"Cabezera\">" << last_place << "</th>" << kCrLf;
        page << "<td class=\"Contenido\">";
        AppendEscaped(page, name);
        page << "</td>" << kCrLf;
        if (identity.IsEmpty()) {
            page << "<td>&nbsp;</td>" << kCrLf;
        } else {
            page << "<td class=\"Contenido\">";
            AppendEscaped(page, identity);
            page << "</td>" << kCrLf;
        }
        page << "<td class=\"Contenido\">";
        AppendEscaped(page, glider);
        page << "</td>" << kCrLf;
        page << "<td class=\"Contenido\">";
        AppendEscaped(page, nation);
        page << "</td>" << kCrLf;

        // The pilot's rows follow one another (the query orders by pilot
        // within equal totals); each goes under the column of its task.
        std::map<int, DString> cells;
        // Consumes every consecutive row of this pilot, so the outer loop resumes at the next
        // pilot. If a task appears twice for one pilot, emplace keeps the first cell.
        while (!standings.Eof() && standings.AsInteger("pilPk") == pilot &&
               !standings.AsString("tasPk").IsEmpty()) {
            DString cell("");
            AppendTaskCell(cell, standings, tasks);
            cells.emplace(standings.AsInteger("tasPk"), cell);
            standings.Next();
        }
        // Cells go out in tasks.keys order to match the header. A missing task gets an empty cell,
        // and a task outside keys is dropped.
        for (int key : tasks.keys) {
            auto found = cells.find(key);
            if (found == cells.end()) {
                page << kEmptyCell << kCrLf;
            } else {
                page << found->second;
            }
        }
        page << "<th width=\"4%\" class=\"Cabezera\">" << total << "</th>" << kCrLf;
        page << "</tr>" << kCrLf;
        built.Flush();
    }
    built.AppendTo(out);
}

// Walks two record sets that are both ordered by pilPk ascending, in step, like a merge; both
// queries must keep that order. Per task, the filtered standings query is summed only over the
// keys in task_keys. Otherwise every row of rptPilotCompetitionResultPerTask counts.
void THTMLSystem::SumCompetitionScores(TPCarpeta& carpeta, int task_count,
                                       const std::vector<int>& task_keys, bool per_task,
                                       const DString& condition_query) {
    (void)task_count;
    TRecordSet pilots;
    OpenRegisteredQuery(carpeta, "ResultTotal", "SELECT * FROM tblPilot ORDER BY pilPk ASC;",
                        pilots);
    DString per_task_sql("SELECT * FROM rptPilotCompetitionResultPerTask ORDER BY pilPk ASC;");
    if (per_task) {
        per_task_sql = condition_query;
        per_task_sql << " ORDER BY tblPilot.pilPk ASC;";
    }
    TRecordSet scores;
    OpenRegisteredQuery(carpeta, "ResultTask", per_task_sql, scores);
    scores.First();
    for (pilots.First(); !pilots.Eof(); pilots.Next()) {
        int pilot = pilots.AsInteger("pilPk");
        // Rows of pilots before this one (results without a pilot row) add
        // to nobody; the rows of this pilot make its total.
        while (!scores.Eof() && scores.AsInteger("pilPk") < pilot) scores.Next();
        int sum = 0;
        for (; !scores.Eof() && scores.AsInteger("pilPk") == pilot; scores.Next()) {
            int score = RoundedInteger(scores, "resScore");
            if (!per_task) {
                sum += score;
                continue;
            }
            int task = scores.AsInteger("tasPk");
            // A row whose task is not in task_keys adds nothing.
            for (int key : task_keys) {
                if (key == task) sum += score;
            }
        }
        // Only a null or changed total is edited, so unchanged pilots are not written.
        if (pilots.IsNull("pilCompetitionScore") ||
            pilots.AsInteger("pilCompetitionScore") != sum) {
            pilots.Edit();
            pilots.SetInteger("pilCompetitionScore", sum);
            pilots.Post();
        }
    }
}

bool THTMLSystem::ReportCompetition(TPCarpeta& carpeta, const char* database_path,
                                    TFiltres& filters, const char* report_file, bool team_score,
                                    int best_pilots, bool per_task, int rescore_mode,
                                    TMonitorProc* monitor, DString& error, bool score_all_pilots) {
    const bool no_pilot_filter = NoPilotFilter(filters);
    const bool build_by = HasEntryNamed(filters, "Build by");

    // The page never goes over the competition file or into a FIFO or
    // device; checked before anything is scored.
    error = OutputProblem(DString(report_file), DString(database_path));
    // Returning here happens before the transaction exists, so nothing is opened or locked.
    if (!error.IsEmpty()) return false;

    // The scores and totals the run writes are kept only when the page is
    // written, and only when every pilot was rescored (or nobody was): the
    // figures of a filtered group stand on its page alone. The write lock
    // is taken before the first read.
    TTransaction transaction(ModuleDatabase());

    TPageText built;
    DString& page = built.Tail();
    TRecordSet competition;
    OpenRegisteredQuery(carpeta, "tblCompetition", "SELECT * FROM tblCompetition;", competition);
    DString name = competition.AsString("comName");
    // A competition without a stored formula is scored with GAP.
    const int formula_id =
        competition.IsNull("comFormulaID") ? 1 : competition.AsInteger("comFormulaID");
    AppendPageHead(page, name);
    page << "<H1 class=\"Title\">";
    AppendEscaped(page, name);
    page << "</H1>" << kCrLf;
    page << "<H5 class=\"Sponsor\">";
    AppendEscaped(page, competition.AsString("comSponsor"));
    page << "</H5>" << kCrLf;
    page << "<H3>&nbsp;</H3>" << kCrLf;
    page << "<H3>&nbsp;</H3>" << kCrLf;

    TTaskList tasks = AppendTaskList(page, carpeta);
    const int task_count = static_cast<int>(tasks.keys.size());
    AppendStandingsHeader(page, build_by, task_count);

    DString condition("");
    TGrup groups;
    int32_t last_task = -1;
    // Fills condition and groups from the filters; groups is used only by the team standings.
    BuildFilter(filters, condition, task_count, best_pilots, groups, false, last_task);
    // Left without an ORDER BY because SumCompetitionScores appends its own pilPk ordering.
    DString condition_query(kStandingsQuery);
    if (!condition.IsEmpty()) condition_query << " WHERE " << condition;
    DString standings_sql = StandingsQuery(condition);

    // With score_all_pilots the rescore ignores the filter, so rescore_condition is empty and the
    // commit below can happen.
    const DString rescore_condition = score_all_pilots ? DString("") : condition;
    if (rescore_mode != kKeepStoredScores &&
        !RescoreEveryTask(carpeta, database_path, rescore_condition, formula_id, rescore_mode,
                          monitor, task_count))
        return false;
    // Totals are summed even when scores are kept as stored, so the ordering below uses current
    // sums.
    SumCompetitionScores(carpeta, task_count, tasks.keys, per_task, condition_query);

    TRecordSet nations;
    OpenRegisteredQuery(carpeta, "Nation", "Select * from tblNation", nations);
    TRecordSet standings;
    // Opened after the totals are written, so pilCompetitionScore orders the page by the new
    // figures.
    OpenRegisteredQuery(carpeta, "ResultTotal", standings_sql, standings);
    MarkUnscoredTask(tasks, standings);
    built.Flush();
    if (build_by) {
        // The records drive the team standings from the first one with a task.
        for (standings.First(); !standings.Eof(); standings.Next()) {
            // TeamStandings is called once, at the first row with a task; if no row has one, no
            // team rows are written.
            if (standings.AsString("tasPk").IsEmpty()) continue;
            TeamStandings(carpeta, groups, filters, DString(kStandingsQuery), condition, page,
                          task_count, team_score, tasks.all_scored, tasks.unscored_key,
                          no_pilot_filter, nations);
            break;
        }
    } else {
        AppendPilotStandings(page, standings, nations, tasks);
    }
    built.Flush();
    page << "</table>" << kCrLf;
    page << "<br>" << kCrLf;
    page << "</body>" << kCrLf;
    page << "</html>" << kCrLf;

    // A failed write returns before the commit, so this run's scores and totals are not kept.
    if (!WriteReportFile(report_file, built.Take())) {
        error = "No se pudo escribir en ";
        error << report_file;
        return false;
    }
    // A filtered rescore is never committed; its figures exist only on the written page.
    if (rescore_condition.IsEmpty()) transaction.Commit();
    if (!PreviewMode) PrintReportFile(report_file);
    return true;
}

// request must point to a TDatosPrintCompeti. The database closes on every exit, thrown ones
// included, through TCloseAtEnd. Because ReportCompetition's transaction is local to that call, it
// ends before the close.
bool CompetitionReportJob(void* request, DString& message, TMonitorProc* monitor) {
    auto& print = *static_cast<TDatosPrintCompeti*>(request);
    TPCarpeta carpeta;
    TBasedatos_RACE& database = ModuleDatabase();
    if (!database.Open(TStringNomFitx(print.DatabasePath), message)) return false;
    struct TCloseAtEnd {
        TBasedatos_RACE& database;
        ~TCloseAtEnd() { database.Close(); }
    } close_at_end{database};
    return THTMLSystem::ReportCompetition(
        carpeta, print.DatabasePath, print.Filters, print.ReportFile, print.TeamScore,
        print.BestPilots, print.PerTask, print.RescoreMode, monitor, message, ScoreAllPilots);
}
