// ventalo fsdb import NEW.mdb COMP.fsdb [--force] | export FILE OUT.fsdb
//
// The competition file of the official scoring program in and out: the
// reading and writing live in interchange/, the mapping in db/fsdbstore.h.
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "base/wholefile.h"
#include "db/filecheck.h"
#include "db/fsdbfile.h"
#include "tools/ventalo/commands.h"

namespace {

constexpr const char* kUsage = "fsdb import NEW.mdb COMP.fsdb [--force] | export FILE OUT.fsdb";

// Prints why and the usage line to stderr and returns 2, the exit code for a wrong command line.
int Usage(const char* why) {
    std::fprintf(stderr, "ventalo fsdb: %s\nUsage: ventalo %s\n", why, kUsage);
    return 2;
}

// Joins names with ", ", so {"A", "B"} gives "A, B" and an empty list gives an empty string.
std::string List(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

int Import(const TArgs& args) {
    bool force = false;
    std::vector<std::string> files;
    // Starts at 1 because args[0] is the word import; --force may stand anywhere, and every other
    // argument is positional.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--force")
            force = true;
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2) return Usage("import needs NEW.mdb COMP.fsdb");
    // The first positional argument is the file written and the second the one read, matching the
    // NEW.mdb COMP.fsdb order of the usage.
    const std::string& target = files[0];
    const std::string& source = files[1];
    // Only the target is checked for existence; an existing one is refused with exit code 1 unless
    // --force was given.
    if (FileExists(target.c_str()) && !force) {
        PrintFailure("fsdb", (target + " exists; give --force to replace it").c_str());
        return 1;
    }
    // Failures of the import are thrown and reach the catch in RunFsdb, which prints them and
    // returns 1.
    TFsdbImport done = ImportFsdbFile(source, target);
    std::printf("Imported %s into %s: %d pilots, %d tasks, %d flights, %d penalties\n",
                source.c_str(), target.c_str(), done.pilots, done.tasks, done.flights,
                done.penalties);
    if (!done.attributes.empty()) std::printf("Attributes: %s\n", List(done.attributes).c_str());
    if (!done.attributesLeftOut.empty()) {
        std::printf("Custom attributes left out (a competition has four): %s\n",
                    List(done.attributesLeftOut).c_str());
    }
    std::printf("Every task needs scoring: ventalo score %s TASK, or ventalo publish.\n",
                target.c_str());
    return 0;
}

int Export(const TArgs& args) {
    if (args.size() != 3) return Usage("export needs FILE OUT.fsdb");
    const std::string& file = args[1];
    const std::string& out = args[2];
    // The output is checked against the competition file before anything is read; a non-empty
    // problem stops the export.
    std::string problem = OutputTargetProblem(out, file);
    if (!problem.empty()) {
        PrintFailure("fsdb", problem.c_str());
        return 1;
    }
    TFsdbExport done = ExportFsdbFile(file, out);
    std::printf("Wrote %s: %d pilots, %d tasks, %d of them scored\n", out.c_str(), done.pilots,
                done.tasks, done.scoredTasks);
    return 0;
}

}  // namespace

int RunFsdb(const TArgs& args) {
    if (args.empty()) return Usage("fsdb needs import or export");
    try {
        if (args[0] == "import") return Import(args);
        if (args[0] == "export") return Export(args);
        return Usage(("unknown fsdb command " + args[0]).c_str());
    } catch (const std::exception& e) {
        PrintFailure("fsdb", e.what());
        return 1;
    }
}
