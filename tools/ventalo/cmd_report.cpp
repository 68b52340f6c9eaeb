// ventalo report FILE [options]: writes a report page of a competition, as
// the report filter dialog's OK does: the request is built from the options
// with its filter entries in the dialog's order, checked against the file,
// and run as a slow job with the terminal progress display.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/message.h"
#include "base/paths.h"
#include "base/wholefile.h"
#include "db/database.h"
#include "jobs/slow_process.h"
#include "reports/pagewriter.h"
#include "reports/pdfexport.h"
#include "reports/stylesheet.h"
#include "tools/ventalo/commands.h"
#include "tools/ventalo/progress.h"
#include "tools/ventalo/reportrequest.h"

namespace {

struct TOptions {
    std::string file;
    bool file_given = false;
    TReportOptions report;
    bool best_given = false;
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

TOptions ParseOptions(const TArgs& args) {
    TOptions options;
    auto usage = [](const std::string& text) { return TToolRefusal{text, 2}; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-') {
            if (options.file_given) throw usage("unexpected argument \"" + arg + "\"");
            options.file = arg;
            options.file_given = true;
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
            options.report.tasks.push_back(key);
        } else if (arg == "--nation") {
            options.report.nation = value;
        } else if (arg == "--sex") {
            if (value != "female" && value != "male") throw usage("--sex takes female or male");
            options.report.sex = value;
        } else if (arg == "--attribute") {
            size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                throw usage("--attribute takes NAME=VALUE, not \"" + value + "\"");
            options.report.attributes.emplace_back(value.substr(0, equals),
                                                   value.substr(equals + 1));
        } else if (arg == "--build-by") {
            options.report.build_by = value;
        } else if (arg == "--best") {
            if (!ReadInteger(value, 0, options.report.best))
                throw usage("--best takes a number of pilots, not \"" + value + "\"");
            options.best_given = true;
        } else if (arg == "--score") {
            if (value != "all" && value != "filtered") throw usage("--score takes all or filtered");
            options.report.score_all = value == "all";
        } else if (arg == "--rescore") {
            if (value != "formula" && value != "filtered-gap")
                throw usage("--rescore takes formula or filtered-gap");
            options.report.rescore_mode = value == "formula" ? 1 : 2;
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
    if (!options.file_given) throw usage("give the competition file to report on");
    if (options.file.empty()) throw usage("the competition file name is empty");
    if (options.best_given && options.report.build_by.empty())
        throw usage("--best counts pilots per team and needs --build-by");
    return options;
}

void WriteTitleAndComment(const TOptions& options) {
    if (options.title.empty() && options.comment.empty()) return;
    auto competition = ToolQuery("SELECT * FROM tblCompetition");
    competition->Edit();
    if (!options.title.empty()) competition->SetString("comName", options.title.c_str());
    if (!options.comment.empty()) competition->SetString("comComment", options.comment.c_str());
    competition->Post();
}

std::string DefaultReportFile(const std::string& database) {
    DString error("");
    DString path =
        FreeReportFileName(std::filesystem::path(database).parent_path().string().c_str(), error);
    if (path.IsEmpty()) throw TToolRefusal{error.Text(), 1};
    return path.Text();
}

// path made absolute; a refusal when that cannot be done (the current
// folder has been deleted, or the path is too long).
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) throw TToolRefusal{"cannot find " + path + ": " + error.message(), 1};
    return absolute.lexically_normal().string();
}

// The page, the stylesheet beside it (a task report writes it; the others
// write it when the folder has none) and the PDF may be written: none is
// the competition file, a file SQLite keeps beside it or anything but a
// regular file, and no two are the same file.
void CheckOutputs(const std::string& database, const std::string& report_file,
                  const std::string& pdf_file) {
    const std::string stylesheet = DefaultStylesheetPath().Text();
    std::vector<std::string> problems = {
        OutputTargetProblem(report_file, database), OutputTargetProblem(stylesheet, database),
        SameOutputProblem(stylesheet, "the stylesheet", report_file, "the page")};
    if (!pdf_file.empty()) {
        const std::string pdf_directory = std::filesystem::path(pdf_file).parent_path().string();
        std::error_code error;
        if (!std::filesystem::is_directory(pdf_directory, error)) {
            problems.push_back("no directory " + pdf_directory + " for the PDF" +
                               (error ? ": " + error.message() : ""));
        }
        problems.push_back(OutputTargetProblem(pdf_file, database));
        problems.push_back(SameOutputProblem(report_file, "the page", pdf_file, "the PDF"));
        problems.push_back(SameOutputProblem(stylesheet, "the stylesheet", pdf_file, "the PDF"));
    }
    for (const std::string& problem : problems) {
        if (!problem.empty()) throw TToolRefusal{problem, 1};
    }
}

int Run(const TArgs& args) {
    TOptions options = ParseOptions(args);
    std::string database = AbsolutePath(options.file);
    if (!FileExists(database.c_str())) throw TToolRefusal{"no file " + database, 1};
    std::string report_file =
        options.out.empty() ? DefaultReportFile(database) : AbsolutePath(options.out);
    std::string report_directory = std::filesystem::path(report_file).parent_path().string();
    std::error_code directory_error;
    if (!std::filesystem::is_directory(report_directory, directory_error)) {
        std::string reason = directory_error ? ": " + directory_error.message() : "";
        throw TToolRefusal{"no directory " + report_directory + " for the page" + reason, 1};
    }
    SetReportDirectory(report_directory.c_str());

    TBasedatos_RACE& db = ModuleDatabase();
    DString error("");
    if (!db.Open(TStringNomFitx(database.c_str()), error)) throw TToolRefusal{error.Text(), 1};

    // Everything the options name is checked before anything is written.
    std::shared_ptr<TPreparedReport> report =
        PrepareReport(options.report, database, report_file, ReadCompetitionOutline());
    SetReportSettings(options.report.score_all);
    std::string pdf_file;
    if (options.pdf) {
        pdf_file = options.pdf_path.empty() ? ChangeExtension(report_file.c_str(), ".pdf").Text()
                                            : AbsolutePath(options.pdf_path);
    }
    CheckOutputs(database, report_file, pdf_file);

    // The typed title and comment are stored before the report runs, as the
    // dialog's OK does; a report that fails afterwards leaves them stored.
    WriteTitleAndComment(options);

    TTerminalProgress display(stderr);
    DString message("");
    // The request and the texts it points into live as long as the job, even
    // one the runner gives up on.
    if (!RunSlowProcess(RunPreparedReport, report.get(), message, ReportDescription(*report),
                        kCaption, true, display, report)) {
        PrintFailure("report", message.Text());
        return 1;
    }
    ProvideStylesheet(report_directory.c_str());
    std::printf("%s\n", report_file.c_str());
    if (options.pdf) {
        DString pdf_message("");
        if (!WritePagePdf(report_file.c_str(), pdf_file.c_str(), pdf_message)) {
            PrintFailure("report", pdf_message.Text());
            return 1;
        }
        std::printf("%s\n", pdf_file.c_str());
    }
    return 0;
}

}  // namespace

int RunReport(const TArgs& args) { return RunRefusing("report", Run, args); }
