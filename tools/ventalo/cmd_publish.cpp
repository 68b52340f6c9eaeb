// ventalo publish FILE DIR [--pdf] [--best N] [--force] [--status S]: writes
// the whole competition as a static results site: an index page, every task
// page, the overall standings, each nation's standings and the team
// standings. Each page is the one `ventalo report` writes for the same
// request, made readable on any screen (reports/sitepage.h); its PDF is the
// report page's. The site is built beside DIR and replaces it only once
// complete.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/message.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "db/database.h"
#include "jobs/slow_process.h"
#include "reports/pagewriter.h"
#include "reports/pdfexport.h"
#include "reports/sitepage.h"
#include "reports/stylesheet.h"
#include "tools/ventalo/commands.h"
#include "tools/ventalo/progress.h"
#include "tools/ventalo/reportrequest.h"
#include "tools/ventalo/sitefolder.h"
#include "tools/ventalo/siteindex.h"

namespace fs = std::filesystem;

namespace {

// What the runner says of a job that was cancelled.
constexpr const char* kCancelled = "cancelled: nothing was published or stored";

// The report builders and the runner say a failed page write and a cancel
// in the desktop's words; the tool says them in English.
std::string ToolText(const std::string& text) {
    static const std::string kCouldNotWrite = "No se pudo escribir en ";
    if (text.rfind(kCouldNotWrite, 0) == 0) {
        return "could not write " + text.substr(kCouldNotWrite.size());
    }
    if (text == kOperationCancelled) return kCancelled;
    return text;
}

struct TOptions {
    std::string file;
    std::string dir;
    bool pdf = false;
    int best = 0;
    bool force = false;
    bool official = false;
};

// The report page is written first, under a hidden name beside the site's
// page: the site page is made from it, and so is its PDF.
struct TSitePage {
    std::string file;        // name in the site's folder
    std::string print_file;  // the report page's name there, until the site is complete
    std::shared_ptr<TPreparedReport> report;
};

// Everything the publishing job needs; shared with the job, so it lives as
// long as the job even when the runner gives up on it.
struct TSite {
    std::string database;
    fs::path folder;  // where the site is built
    std::vector<TSitePage> pages;
    std::vector<int> task_keys;  // of index.tasks, in the same order
    TSiteIndex index;
    TSiteFrame frame;  // the bar of links every page shows
    // Steps of the run after the job: one per PDF.
    int later_steps = 0;
};

TOptions ParseOptions(const TArgs& args) {
    TOptions options;
    auto usage = [](const std::string& text) { return TToolRefusal{text, 2}; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--pdf") {
            options.pdf = true;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--status") {
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            if (value != "provisional" && value != "official")
                throw usage("--status takes provisional or official, not \"" + value + "\"");
            options.official = value == "official";
        } else if (arg == "--best") {
            char* end = nullptr;
            const std::string value = i + 1 < args.size() ? args[++i] : "";
            long number = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || number < 0 || number > 2147483647L)
                throw usage("--best takes a number of pilots, not \"" + value + "\"");
            options.best = static_cast<int>(number);
        } else if (!arg.empty() && arg[0] == '-') {
            throw usage("unknown option \"" + arg + "\" (see ventalo --help)");
        } else if (options.file.empty()) {
            options.file = arg;
        } else if (options.dir.empty()) {
            options.dir = arg;
        } else {
            throw usage("unexpected argument \"" + arg + "\"");
        }
    }
    if (options.file.empty() || options.dir.empty())
        throw usage("give the competition file and the folder to publish into");
    return options;
}

// A name made safe for a file name: ASCII letters and digits stay, every run
// of other characters becomes one '_'.
std::string SafeName(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) {
            name += static_cast<char>(c);
        } else if (name.empty() || name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

// File names compared as a file system that ignores case would.
std::string Folded(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

class TSiteBuilder {
public:
    TSiteBuilder(TSite& site, const TCompetitionOutline& outline, bool pdf)
        : site_(site), outline_(outline) {
        site_.index.with_pdf = pdf;
    }

    // Adds the page that options describe under a free file name made from
    // stem (stem-2.html and so on when another page has it) and returns its
    // link.
    TSiteLink Add(const std::string& stem, const TReportOptions& options, const std::string& text) {
        std::string file = stem + ".html";
        for (int n = 2; !used_.insert(Folded(file)).second; ++n)
            file = stem + "-" + std::to_string(n) + ".html";
        std::string print_file = ".print-" + file;
        std::string path = (site_.folder / print_file).string();
        site_.pages.push_back(
            {file, print_file, PrepareReport(options, site_.database, path, outline_)});
        return {file, text};
    }

private:
    TSite& site_;
    const TCompetitionOutline& outline_;
    std::set<std::string> used_{"index.html", "estils.css", kSiteStylesheetFile};
};

// Nations with at least one pilot: code, name; by name.
std::vector<std::pair<std::string, std::string>> NationsWithPilots() {
    std::vector<std::pair<std::string, std::string>> nations;
    std::set<std::string> codes;
    auto rows = ToolQuery(
        "SELECT tblNation.natCode3, tblNation.natName FROM (tblNation INNER JOIN tblOrigin ON"
        " tblNation.natPk = tblOrigin.natPk) INNER JOIN tblPilot ON tblOrigin.oriPk ="
        " tblPilot.oriPk GROUP BY tblNation.natPk, tblNation.natCode3, tblNation.natName"
        " ORDER BY tblNation.natName, tblNation.natCode3;");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        std::string code = rows->AsString("natCode3").Text();
        // A nation is asked for by its code: a second nation of the same code
        // would only repeat the first one's page.
        if (code.empty() || !codes.insert(Folded(code)).second) continue;
        nations.emplace_back(code, rows->AsString("natName").Text());
    }
    return nations;
}

// The pages of the site, in the order they are written. Each task page
// scores its task over all pilots with the competition's formula; the
// standings that follow keep those scores and store the competition totals,
// which the team standings then rank by.
void PlanPages(TSite& site, const TCompetitionOutline& outline, const TOptions& options) {
    TSiteBuilder builder(site, outline, options.pdf);
    for (const TTaskRow& task : outline.tasks) {
        TReportOptions request;
        request.tasks = {task.key};
        TSiteTask row;
        row.page = builder.Add("task-" + std::to_string(task.key), request, task.name);
        site.index.tasks.push_back(row);
        site.task_keys.push_back(task.key);
    }
    TReportOptions standings;
    standings.rescore_mode = kKeepStoredScores;
    site.index.standings = builder.Add("standings", standings, "Overall standings");
    for (const auto& [code, name] : NationsWithPilots()) {
        TReportOptions request = standings;
        request.nation = code;
        site.index.nations.push_back(
            builder.Add("nation-" + SafeName(code), request, name + " (" + code + ")"));
    }
    TReportOptions by_nation = standings;
    by_nation.build_by = "Nation";
    by_nation.best = options.best;
    site.index.teams.push_back(builder.Add("teams-nation", by_nation, "Teams by nation"));
    for (const TAttributeSlot& slot : outline.slots) {
        if (slot.name.empty()) continue;
        TReportOptions by_attribute = by_nation;
        by_attribute.build_by = slot.name;
        site.index.teams.push_back(
            builder.Add("teams-" + SafeName(slot.name), by_attribute, "Teams by " + slot.name));
    }
    for (const TSiteTask& task : site.index.tasks) site.frame.tasks.push_back(task.page);
    site.frame.standings = {site.index.standings.file, "Standings"};
    site.frame.official = options.official;
}

std::string DayText(const TRecordSet& row, const char* field) {
    if (row.IsNull(field) || row.AsDateTime(field) < 1) return "";
    // The day alone; a value outside the calendar shows as no day.
    return ReportTimeText(std::floor(row.AsDateTime(field))).Text();
}

std::string NowText() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// The competition's facts and each task's pilots launched, in goal and not
// yet processed, from its results.
void ReadIndexFacts(TSite& site) {
    TBasedatos_RACE& db = ModuleDatabase();
    DString error("");
    if (!db.Open(TStringNomFitx(site.database.c_str()), error)) throw TToolRefusal{error.Text(), 1};
    struct TCloseAtEnd {
        TBasedatos_RACE& db;
        ~TCloseAtEnd() { db.Close(); }
    } close_at_end{db};
    auto competition = ToolQuery("SELECT * FROM tblCompetition;");
    TSiteIndex& index = site.index;
    index.name = competition->AsString("comName").Text();
    index.location = competition->AsString("comLocation").Text();
    index.sponsor = competition->AsString("comSponsor").Text();
    index.first_day = DayText(*competition, "comDateFrom");
    index.last_day = DayText(*competition, "comDateTo");
    auto tasks = ToolQuery("SELECT * FROM tblTask;");
    for (tasks->First(); !tasks->Eof(); tasks->Next()) {
        for (size_t i = 0; i < site.task_keys.size(); ++i) {
            if (site.task_keys[i] != tasks->AsInteger("tasPk")) continue;
            TSiteTask& task = index.tasks[i];
            task.date = DayText(*tasks, "tasDate");
            task.type = tasks->AsString("tasTaskType").Text();
            task.distance_km = tasks->AsFloat("tasDistance");
        }
    }
    // Counted from the results: the scoring keeps its counts in memory only.
    auto counts = ToolQuery(
        "SELECT tasPk, sum(resStatus IN ('LO', 'GOAL')) AS launched, "
        "sum(resStatus = 'GOAL') AS in_goal, "
        "sum(resStatus IS NULL OR resStatus IN ('', 'NYP')) AS not_processed "
        "FROM tblResult GROUP BY tasPk;");
    for (counts->First(); !counts->Eof(); counts->Next()) {
        for (size_t i = 0; i < site.task_keys.size(); ++i) {
            if (site.task_keys[i] != counts->AsInteger("tasPk")) continue;
            TSiteTask& task = index.tasks[i];
            task.launched = counts->AsInteger("launched");
            task.in_goal = counts->AsInteger("in_goal");
            task.not_processed = counts->AsInteger("not_processed");
        }
    }
}

bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The site page of a report page the job has just written.
bool WriteSitePage(const TSite& site, const TSitePage& page, DString& message) {
    std::string report;
    std::string print_path = (site.folder / page.print_file).string();
    if (!ReadWholeFile(print_path, report)) {
        message = "could not read ";
        message << print_path.c_str();
        return false;
    }
    TSiteFrame frame = site.frame;
    frame.current = page.file;
    std::string path = (site.folder / page.file).string();
    if (!WriteReportFile(path.c_str(), SitePage(report, frame).c_str())) {
        message = "could not write ";
        message << path.c_str();
        return false;
    }
    return true;
}

// Removes the report pages the site pages were made from.
void RemovePrintPages(const TSite& site) {
    std::error_code ignored;
    for (const TSitePage& page : site.pages) fs::remove(site.folder / page.print_file, ignored);
}

// The slow job: every page in turn, each one step of the progress bar (and
// its own progress within the step), then the index.
bool PublishJob(void* request, DString& message, TMonitorProc* monitor) {
    TSite& site = *static_cast<TSite*>(request);
    const int page_count = static_cast<int>(site.pages.size());
    TMonitorProc page_monitor;
    page_monitor.SetWeight(1);
    if (monitor != nullptr) {
        monitor->Start(page_count + 1 + site.later_steps);
        monitor->SetChild(&page_monitor);
    }
    struct TDetachAtEnd {
        TMonitorProc* monitor;
        ~TDetachAtEnd() {
            if (monitor != nullptr) monitor->SetChild(nullptr);
        }
    } detach_at_end{monitor};

    SetReportDirectory(site.folder.string().c_str());
    WriteDefaultStylesheet();
    for (int i = 0; i < page_count; ++i) {
        const TSitePage& page = site.pages[i];
        if (monitor != nullptr) {
            DString status("Writing ");
            status << page.file.c_str() << " (" << i + 1 << " of " << page_count << ")";
            monitor->SetDescription(status);
            page_monitor.Start(1);
        }
        DString page_message("");
        bool written = false;
        try {
            written = RunPreparedReport(page.report.get(), page_message,
                                        monitor != nullptr ? &page_monitor : nullptr) &&
                      WriteSitePage(site, page, page_message);
        } catch (...) {
            CurrentExceptionText(page_message);
        }
        if (!written) {
            // An empty message: the page stopped because of a cancel.
            if (!page_message.IsEmpty()) {
                message = page.file.c_str();
                message << ": " << ToolText(page_message.Text()).c_str();
            }
            return false;
        }
        if (monitor != nullptr) {
            monitor->Step(1);
            if (monitor->Cancelled()) return false;
        }
    }

    if (monitor != nullptr) monitor->SetDescription("Writing index.html");
    try {
        ReadIndexFacts(site);
    } catch (const TToolRefusal& refusal) {
        message = refusal.text.c_str();
        return false;
    }
    std::string index_path = (site.folder / "index.html").string();
    TSiteFrame frame = site.frame;
    frame.current = "index.html";
    site.index.bar = SiteBar(frame);
    std::string style_path = (site.folder / kSiteStylesheetFile).string();
    if (!WriteReportFile(style_path.c_str(), SiteStylesheet().c_str())) {
        message = "could not write the stylesheet ";
        message << style_path.c_str();
        return false;
    }
    if (!WriteReportFile(index_path.c_str(), SiteIndexPage(site.index))) {
        message = "could not write ";
        message << index_path.c_str();
        return false;
    }
    if (!fs::exists(site.folder / "estils.css")) {
        message = "could not write the stylesheet ";
        message << (site.folder / "estils.css").string().c_str();
        return false;
    }
    if (monitor != nullptr) monitor->Step(1);
    return true;
}

// Writes a PDF beside every page, on this (the main) thread as the renderer
// requires, continuing the job's progress line from where it stopped.
bool WritePdfs(const TSite& site, TTerminalProgress& display, const TInterruptScope& interrupt,
               DString& message) {
    const int count = static_cast<int>(site.pages.size());
    const int total = count + 1 + site.later_steps;
    const int done_before = total - site.later_steps;
    for (int i = 0; i < count; ++i) {
        const std::string pdf = PdfName(site.pages[i].file);
        DString status("Writing ");
        status << pdf.c_str() << " (" << i + 1 << " of " << count << ")";
        display.ShowStep("Publishing the results site", (done_before + i) * 100 / total, status);
        DString pdf_message("");
        if (!WritePagePdf((site.folder / site.pages[i].print_file).string().c_str(),
                          (site.folder / pdf).string().c_str(), pdf_message)) {
            message = pdf.c_str();
            message << ": " << pdf_message;
            return false;
        }
        if (interrupt.Interrupted()) {
            message = kCancelled;
            return false;
        }
    }
    display.ShowStep("Publishing the results site", 100, "");
    display.EndSteps();
    return true;
}

fs::path FolderPath(const std::string& text) {
    fs::path path = fs::absolute(text).lexically_normal();
    // "site/" and "site/." name the folder site.
    while (!path.empty() && path.filename().empty() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// Ends the process at once after a job the runner gave up on: it still
// runs on the one connection, so neither the connection nor the building
// folder's removal may wait for it. The transaction was never committed,
// so the engine takes it back when the file is next opened.
[[noreturn]] void AbandonRun(const DString& message, const fs::path& building) {
    std::fprintf(stderr, "ventalo publish: %s\n", message.Text());
    std::error_code ignored;
    fs::remove_all(building, ignored);
    std::fflush(nullptr);
    _exit(1);
}

int Run(const TArgs& args) {
    TOptions options = ParseOptions(args);
    std::string database = fs::absolute(options.file).lexically_normal().string();
    if (!FileExists(database.c_str())) throw TToolRefusal{"no file " + database, 1};
    fs::path target = FolderPath(options.dir);
    if (target == target.root_path())
        throw TToolRefusal{"cannot publish into " + target.string(), 1};
    CheckSiteTarget(target, database, options.force);

    // Ctrl-C, SIGTERM and SIGHUP from here on cancel the run (the progress
    // display passes them to the job), so that no half-built folder stays
    // behind and nothing is stored.
    TInterruptScope interrupt;
    TBasedatos_RACE& db = ModuleDatabase();
    DString error("");
    if (!db.Open(TStringNomFitx(database.c_str()), error)) throw TToolRefusal{error.Text(), 1};
    // One connection and one transaction for the whole run: every task's
    // scores and the competition totals are stored only once the site is in
    // place; a run that fails or is cancelled stores nothing.
    TDatabaseHold hold(db);
    TTransaction everything(db);
    TCompetitionOutline outline = ReadCompetitionOutline();
    if (outline.tasks.empty()) throw TToolRefusal{"the competition has no task to publish", 1};

    // Every page is planned (and every name it uses checked) before anything
    // is scored or written.
    TSiteFolder folder(target);
    auto site = std::make_shared<TSite>();
    site->database = database;
    site->folder = folder.Path();
    PlanPages(*site, outline, options);
    site->index.written = NowText();
    site->frame.written = site->index.written;
    if (options.pdf) site->later_steps = static_cast<int>(site->pages.size());
    SetReportSettings(true);

    TTerminalProgress display(stderr);
    DString message("");
    bool ok = !interrupt.Interrupted() &&
              RunSlowProcess(PublishJob, site.get(), message, "Publishing the results site",
                             kCaption, true, display, site);
    if (SlowJobsRunning() > 0) AbandonRun(message, folder.Path());
    if (interrupt.Interrupted() && message.IsEmpty()) message = kCancelled;
    if (ok && !interrupt.Interrupted() && options.pdf)
        ok = WritePdfs(*site, display, interrupt, message);
    if (!ok || interrupt.Interrupted()) {
        if (message.IsEmpty()) message = kCancelled;
        PrintFailure("publish", ToolText(message.Text()).c_str());
        return 1;
    }
    RemovePrintPages(*site);
    folder.Replace();
    try {
        everything.Commit();
    } catch (...) {
        if (!folder.Undo()) {
            std::fprintf(stderr, "ventalo publish: the old site could not be put back in %s\n",
                         target.string().c_str());
        }
        throw;
    }
    std::string left = folder.RemoveOldSite();
    if (!left.empty()) {
        std::fprintf(stderr, "ventalo publish: the site is published, but %s\n", left.c_str());
        return 1;
    }
    // The site counts them on its index; the meet director hears it here.
    for (const TSiteTask& task : site->index.tasks) {
        if (task.not_processed == 0) continue;
        std::fprintf(stderr, "ventalo publish: %s: %d pilot%s not yet processed (NYP)\n",
                     TerminalText(task.page.text.c_str()).c_str(), task.not_processed,
                     task.not_processed == 1 ? "" : "s");
    }
    std::printf("%s\n", (target / "index.html").string().c_str());
    return 0;
}

}  // namespace

int RunPublish(const TArgs& args) { return RunRefusing("publish", Run, args); }
