// ventalo report FILE [options]: writes a report page of a competition, as
// the report filter dialog's OK does: the request is built from the options
// with its filter entries in the dialog's order, checked against the file,
// and run as a slow job with the terminal progress display.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/message.h"
#include "base/paths.h"
#include "db/database.h"
#include "jobs/slow_process.h"
#include "reports/competitionreport.h"
#include "reports/pagewriter.h"
#include "reports/pdfexport.h"
#include "reports/requests.h"
#include "reports/stylesheet.h"
#include "reports/taskreport.h"
#include "tools/ventalo/commands.h"
#include "tools/ventalo/progress.h"

namespace {

// A refusal: the text goes to stderr, the tool exits with the code.
struct TRefusal {
    std::string text;
    int code;
};

struct TOptions {
    std::string file;
    std::vector<int> tasks;
    std::string nation;
    std::string sex;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string build_by;
    int best = 0;
    bool best_given = false;
    bool score_all = true;
    int rescore_mode = 1;
    std::string title;
    std::string comment;
    std::string out;
    bool pdf = false;
    std::string pdf_path;  // empty: the page's path with ".pdf"
};

bool ReadInteger(const std::string& text, int low, int& value) {
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < low || number > 2147483647L) return false;
    value = static_cast<int>(number);
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

TOptions ParseOptions(const TArgs& args) {
    TOptions options;
    auto usage = [](const std::string& text) { return TRefusal{"ventalo report: " + text, 2}; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] != '-') {
            if (!options.file.empty()) throw usage("unexpected argument \"" + arg + "\"");
            options.file = arg;
            continue;
        }
        if (arg == "--pdf") {
            // The PDF's path is optional: a following argument that is no option.
            options.pdf = true;
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                options.pdf_path = args[++i];
            continue;
        }
        if (i + 1 >= args.size()) throw usage(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--task") {
            int key = 0;
            if (!ReadInteger(value, 0, key))
                throw usage("--task takes a task key, not \"" + value + "\"");
            options.tasks.push_back(key);
        } else if (arg == "--nation") {
            options.nation = value;
        } else if (arg == "--sex") {
            if (value != "female" && value != "male") throw usage("--sex takes female or male");
            options.sex = value;
        } else if (arg == "--attribute") {
            size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                throw usage("--attribute takes NAME=VALUE, not \"" + value + "\"");
            options.attributes.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (arg == "--build-by") {
            options.build_by = value;
        } else if (arg == "--best") {
            if (!ReadInteger(value, 0, options.best))
                throw usage("--best takes a number of pilots, not \"" + value + "\"");
            options.best_given = true;
        } else if (arg == "--score") {
            if (value != "all" && value != "filtered") throw usage("--score takes all or filtered");
            options.score_all = value == "all";
        } else if (arg == "--rescore") {
            if (value != "formula" && value != "filtered-gap")
                throw usage("--rescore takes formula or filtered-gap");
            options.rescore_mode = value == "formula" ? 1 : 2;
        } else if (arg == "--title") {
            options.title = value;
        } else if (arg == "--comment") {
            options.comment = value;
        } else if (arg == "--out") {
            options.out = value;
        } else {
            throw usage("unknown option \"" + arg + "\" (see ventalo --help)");
        }
    }
    if (options.file.empty()) throw usage("give the competition file to report on");
    if (options.best_given && options.build_by.empty())
        throw usage("--best counts pilots per team and needs --build-by");
    return options;
}

std::unique_ptr<TRecordSet> Query(const char* sql) {
    auto record_set = std::make_unique<TRecordSet>();
    bool ok = false;
    DString error("");
    ModuleDatabase().creadata_query(ok, sql, error, record_set.get());
    if (!ok) throw TRefusal{std::string("ventalo report: ") + sql + ": " + error.Text(), 1};
    return record_set;
}

struct TTaskRow {
    int key;
    std::string name;
    std::string date;
};

// The competition's attribute held in slot 1 to 4, as the dialog captions
// its attribute boxes.
struct TAttributeSlot {
    int slot;
    int key;  // attPk
    std::string name;
};

std::vector<TTaskRow> ReadTasks() {
    std::vector<TTaskRow> tasks;
    auto rows = Query("SELECT * FROM tblTask;");
    for (rows->First(); !rows->Eof(); rows->Next()) {
        tasks.push_back({rows->AsInteger("tasPk"), rows->AsString("tasName").Text(),
                         ReportTimeText(rows->AsDateTime("tasDate")).Text()});
    }
    return tasks;
}

std::vector<TAttributeSlot> ReadAttributeSlots() {
    std::vector<TAttributeSlot> slots;
    auto competition = Query("SELECT * FROM tblCompetition;");
    if (competition->Eof())
        throw TRefusal{"ventalo report: the file holds no competition record", 1};
    auto attributes = Query("SELECT * FROM tblAttribute;");
    for (int k = 1; k <= 4; ++k) {
        std::string column = "attPk" + std::to_string(k);
        if (competition->IsNull(column.c_str())) continue;
        int key = competition->AsInteger(column.c_str());
        for (attributes->First(); !attributes->Eof(); attributes->Next()) {
            if (attributes->AsInteger("attPk") == key) {
                slots.push_back({k, key, attributes->AsString("attName").Text()});
                break;
            }
        }
    }
    return slots;
}

const TAttributeSlot* FindSlot(const std::vector<TAttributeSlot>& slots, const std::string& name) {
    for (const TAttributeSlot& slot : slots) {
        if (slot.name == name) return &slot;
    }
    return nullptr;
}

std::string SlotNames(const std::vector<TAttributeSlot>& slots) {
    std::string names;
    for (const TAttributeSlot& slot : slots) names += (names.empty() ? "" : ", ") + slot.name;
    return names.empty() ? "none" : names;
}

// The filter entries of the options, in the dialog's order: Nation, Sex,
// attributes 1 to 4, Build by, then one "per task" entry per task.
struct TRequestParts {
    TFiltres filters;
    bool no_pilot_filter = true;
    bool attribute_filter = false;
    int team_slot = 0;
};

void AddNation(const TOptions& options, TRequestParts& parts) {
    if (options.nation.empty()) return;
    auto nations = Query("SELECT * FROM tblNation;");
    for (nations->First(); !nations->Eof(); nations->Next()) {
        std::string code = nations->AsString("natCode3").Text();
        if (code.empty() || Upper(code) != Upper(options.nation)) continue;
        TFiltre entry;
        entry.Name = "Nation";
        DString text(code.c_str());
        text << " " << nations->AsString("natName");
        entry.Text = text;
        entry.Code = code.substr(0, 3).c_str();
        entry.Key = nations->AsInteger("natPk");
        parts.filters.AddCopy(entry);
        parts.no_pilot_filter = false;
        return;
    }
    throw TRefusal{
        "ventalo report: the file holds no nation with the code \"" + options.nation + "\"", 1};
}

void AddSex(const TOptions& options, TRequestParts& parts) {
    if (options.sex.empty()) return;
    TFiltre entry;
    entry.Name = "Sex";
    entry.Text = options.sex == "female" ? "Female" : "Male";
    entry.Key = options.sex == "female" ? 0 : 1;
    parts.filters.AddCopy(entry);
    parts.no_pilot_filter = false;
}

void AddAttributes(const TOptions& options, const std::vector<TAttributeSlot>& slots,
                   TRequestParts& parts) {
    std::vector<std::pair<const TAttributeSlot*, std::string>> chosen;
    for (const auto& [name, value] : options.attributes) {
        const TAttributeSlot* slot = FindSlot(slots, name);
        if (slot == nullptr) {
            throw TRefusal{"ventalo report: the competition has no attribute \"" + name +
                               "\" (its attributes: " + SlotNames(slots) + ")",
                           1};
        }
        for (const auto& earlier : chosen) {
            if (earlier.first == slot)
                throw TRefusal{"ventalo report: the attribute \"" + name + "\" is given twice", 2};
        }
        chosen.emplace_back(slot, value);
    }
    if (chosen.empty()) return;
    auto values = Query("SELECT * FROM tblAttributeValue;");
    for (int k = 1; k <= 4; ++k) {
        for (const auto& [slot, value] : chosen) {
            if (slot->slot != k) continue;
            int value_key = -1;
            for (values->First(); !values->Eof() && value_key < 0; values->Next()) {
                if (values->AsInteger("attPk") == slot->key &&
                    value == values->AsString("avaValue").Text())
                    value_key = values->AsInteger("avaPk");
            }
            if (value_key < 0) {
                throw TRefusal{"ventalo report: the attribute \"" + slot->name +
                                   "\" has no value \"" + value + "\"",
                               1};
            }
            TFiltre entry;
            entry.Name = slot->name.c_str();
            entry.Text = value.c_str();
            entry.Item = value_key;
            entry.Slot = k;
            entry.IsAttribute1 = k == 1;
            entry.IsAttribute2 = k == 2;
            entry.IsAttribute3 = k == 3;
            entry.IsAttribute4 = k == 4;
            entry.Key = parts.filters.Count();
            parts.filters.AddCopy(entry);
            parts.no_pilot_filter = false;
            parts.attribute_filter = true;
        }
    }
}

void AddBuildBy(const TOptions& options, const std::vector<TAttributeSlot>& slots,
                TRequestParts& parts) {
    if (options.build_by.empty()) return;
    TFiltre entry;
    entry.Name = "Build by";
    if (options.build_by == "Nation") {
        if (!options.nation.empty())
            throw TRefusal{
                "ventalo report: pilots cannot be filtered and grouped by nation at once", 2};
        entry.Text = "Nation";
        entry.Code = "natPk";
    } else {
        const TAttributeSlot* slot = FindSlot(slots, options.build_by);
        if (slot == nullptr) {
            throw TRefusal{
                "ventalo report: --build-by takes Nation or an attribute of the "
                "competition (" +
                    SlotNames(slots) + "), not \"" + options.build_by + "\"",
                1};
        }
        for (const auto& attribute : options.attributes) {
            if (attribute.first == slot->name) {
                throw TRefusal{"ventalo report: pilots cannot be filtered and grouped by \"" +
                                   slot->name + "\" at once",
                               2};
            }
        }
        entry.Text = slot->name.c_str();
        entry.Key = slot->slot;
        entry.Item = slot->key;
        parts.team_slot = slot->slot;
    }
    parts.filters.AddCopy(entry);
}

struct TTaskJob {
    std::string database;
    std::string report_file;
    std::string task_name;
    TDatosPrintTask request;
};

struct TCompetitionJob {
    std::string database;
    std::string report_file;
    TDatosPrintCompeti request;
};

bool ResultsHaveLeadingScore() {
    auto results = Query("select * from tblResult");
    for (int i = 0; i < results->FieldCount(); ++i) {
        if (results->FieldName(i) == "resLeadingScore") return true;
    }
    return false;
}

void WriteTitleAndComment(const TOptions& options) {
    if (options.title.empty() && options.comment.empty()) return;
    auto competition = Query("SELECT * FROM tblCompetition");
    competition->Edit();
    if (!options.title.empty()) competition->SetString("comName", options.title.c_str());
    if (!options.comment.empty()) competition->SetString("comComment", options.comment.c_str());
    competition->Post();
}

std::string DefaultReportFile(const std::string& database) {
    std::random_device device;
    unsigned number = device() % 1000;
    return (std::filesystem::path(database).parent_path() /
            ("Arxiu" + std::to_string(number) + ".htm"))
        .string();
}

// Every page links "estils.css" in its own folder. The task report writes
// it; the standings do not, so a folder without one gets the stylesheet (the
// tool's current one is the default text). One that exists, perhaps edited,
// is kept.
void ProvideStylesheet(const std::string& report_directory) {
    if (std::filesystem::exists(std::filesystem::path(report_directory) / "estils.css")) return;
    WriteDefaultStylesheet();
}

int Run(const TArgs& args) {
    TOptions options = ParseOptions(args);
    std::string database = std::filesystem::absolute(options.file).lexically_normal().string();
    if (!FileExists(database.c_str())) throw TRefusal{"ventalo report: no file " + database, 1};
    std::string report_file =
        options.out.empty() ? DefaultReportFile(database)
                            : std::filesystem::absolute(options.out).lexically_normal().string();
    std::string report_directory = std::filesystem::path(report_file).parent_path().string();
    if (!std::filesystem::is_directory(report_directory))
        throw TRefusal{"ventalo report: no directory " + report_directory + " for the page", 1};

    TBasedatos_RACE& db = ModuleDatabase();
    DString error("");
    if (!db.Open(TStringNomFitx(database.c_str()), error))
        throw TRefusal{std::string("ventalo report: ") + error.Text(), 1};

    // Everything the options name is checked before anything is written.
    std::vector<TTaskRow> tasks = ReadTasks();
    std::vector<TAttributeSlot> slots = ReadAttributeSlots();
    std::vector<const TTaskRow*> selected;
    for (int key : options.tasks) {
        const TTaskRow* found = nullptr;
        for (const TTaskRow& task : tasks) {
            if (task.key == key) found = &task;
        }
        if (found == nullptr)
            throw TRefusal{"ventalo report: the competition has no task " + std::to_string(key), 1};
        selected.push_back(found);
    }
    if (selected.empty() && tasks.empty())
        throw TRefusal{"ventalo report: the competition has no task to report on", 1};
    if (selected.empty() && tasks.size() == 1) selected.push_back(&tasks.front());
    const bool task_report = !selected.empty();

    TRequestParts parts;
    AddNation(options, parts);
    AddSex(options, parts);
    AddAttributes(options, slots, parts);
    AddBuildBy(options, slots, parts);
    for (const TTaskRow* task : selected) {
        TFiltre entry;
        entry.Name = "per task";
        entry.Text = task->name.c_str();
        entry.Item = task->key;
        entry.Date = task->date.c_str();
        parts.filters.AddCopy(entry);
    }
    HasLeadingScore = HasLeadingScore && ResultsHaveLeadingScore();

    WriteTitleAndComment(options);
    ScoreAllPilots = options.score_all;
    PreviewMode = true;
    SetReportDirectory(report_directory.c_str());

    TTerminalProgress display(stderr);
    DString message("");
    bool ok = false;
    // The request and the texts it points into live as long as the job, even
    // one the runner gives up on.
    if (task_report) {
        auto job = std::make_shared<TTaskJob>();
        job->database = database;
        job->report_file = report_file;
        job->task_name = selected.back()->name;
        TDatosPrintTask& request = job->request;
        request.DatabasePath = job->database.c_str();
        request.TaskName = job->task_name.c_str();
        request.ReportFile = job->report_file.c_str();
        request.Filters = parts.filters;
        request.TaskCount = static_cast<int>(tasks.size());
        request.BestPilots = options.best;
        request.TeamSlot = parts.team_slot;
        request.NoPilotFilter = parts.no_pilot_filter;
        request.RescoreMode = options.rescore_mode;
        request.AttributeFilter = parts.attribute_filter;
        ok = RunSlowProcess(TaskReportJob, &request, message, "Printing Task", kCaption, true,
                            display, job);
    } else {
        auto job = std::make_shared<TCompetitionJob>();
        job->database = database;
        job->report_file = report_file;
        TDatosPrintCompeti& request = job->request;
        request.DatabasePath = job->database.c_str();
        request.TaskName = "";
        request.ReportFile = job->report_file.c_str();
        request.Filters = parts.filters;
        request.BestPilots = options.best;
        request.RescoreMode = options.rescore_mode;
        request.TeamScore = !options.build_by.empty() && options.best != 0;
        request.PerTask = false;
        ok = RunSlowProcess(CompetitionReportJob, &request, message, "Printing Competition",
                            kCaption, true, display, job);
    }
    if (!ok) {
        std::fprintf(stderr, "ventalo report: %s\n", message.Text());
        return 1;
    }
    ProvideStylesheet(report_directory);
    std::printf("%s\n", report_file.c_str());
    if (options.pdf) {
        std::string pdf_file = options.pdf_path.empty()
                                   ? ChangeExtension(report_file.c_str(), ".pdf").Text()
                                   : options.pdf_path;
        DString pdf_message("");
        if (!WritePagePdf(report_file.c_str(), pdf_file.c_str(), pdf_message)) {
            std::fprintf(stderr, "ventalo report: %s\n", pdf_message.Text());
            return 1;
        }
        std::printf("%s\n", pdf_file.c_str());
    }
    return 0;
}

}  // namespace

int RunReport(const TArgs& args) {
    try {
        return Run(args);
    } catch (const TRefusal& refusal) {
        ModuleDatabase().Close();
        std::fprintf(stderr, "%s\n", refusal.text.c_str());
        return refusal.code;
    } catch (const Exception& e) {
        ModuleDatabase().Close();
        std::fprintf(stderr, "ventalo report: %s\n", e.Message().Text());
        return 1;
    }
}
