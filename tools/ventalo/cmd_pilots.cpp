// ventalo pilots import FILE PILOTS.csv
// ventalo pilots export FILE OUT.csv
//
// Puts a registration list into a competition file, or writes the file's
// pilots as one.
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "base/wholefile.h"
#include "db/backend.h"
#include "db/database.h"
#include "db/filecheck.h"
#include "db/pilotstore.h"
#include "registration/listfile.h"
#include "registration/pilotlist.h"
#include "tools/ventalo/commands.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "Usage: ventalo pilots import FILE PILOTS.csv\n"
                 "       ventalo pilots export FILE OUT.csv\n");
    return 2;
}

// Prints the action and the text through TerminalText and returns 1, the exit code for a failed
// command as opposed to 2 for usage.
int Fail(const char* action, const std::string& text) {
    std::fprintf(stderr, "ventalo pilots %s: %s\n", action, TerminalText(text).c_str());
    return 1;
}

int Import(TBasedatos_RACE& db, const std::string& file, const std::string& list_path) {
    // The list file is read before the transaction starts, so a read failure throws out to
    // RunPilots before any writing begins.
    std::string bytes = ReadListFile(list_path);
    TConnectionBackend& backend = db.Connection().Backend();
    // The list is read against the attributes it is written with.
    TTransactionOf<TConnectionBackend> writing(backend);
    std::vector<TCompetitionAttribute> attributes = CompetitionAttributes(backend);
    TPilotImportSummary s;
    try {
        // Parsing and importing both run inside the try, and Commit is reached only when both
        // succeed; a TListError leaves writing uncommitted, which the message's "Nothing was
        // imported" relies on. Other exceptions pass to the catch in RunPilots.
        TPilotList list = ParsePilotList(bytes, AttributeNames(attributes));
        s = ImportPilotList(backend, list, attributes);
        writing.Commit();
    } catch (const TListError& e) {
        return Fail("import", list_path + ", line " + std::to_string(e.Line()) + ": " + e.what() +
                                  ". Nothing was imported.");
    }
    // The first count is the sum, so 3 new and 2 updated report 5 imported.
    std::printf("Imported %d pilots from %s into %s: %d new, %d updated.\n", s.added + s.updated,
                TerminalText(list_path).c_str(), TerminalText(file).c_str(), s.added, s.updated);
    std::printf(
        "Added %d nations, %d origins, %d manufacturers, %d gliders, %d attribute values and %d "
        "result rows.\n",
        s.nations, s.origins, s.manufacturers, s.gliders, s.attributeValues, s.results);
    return 0;
}

int Export(const std::string& file, const std::string& out) {
    // Only read: a competition file that may not be changed is exported too.
    std::unique_ptr<TConnectionBackend> db = OpenCompetitionForReading(file);
    TConnectionBackend& backend = *db;
    std::vector<TCompetitionAttribute> attributes = CompetitionAttributes(backend);
    TPilotList list = ReadPilotList(backend, attributes);
    std::string text = WritePilotList(list, AttributeNames(attributes));
    std::string error;
    // WriteWholeFile fills error on failure, and that text becomes the export's message.
    if (!WriteWholeFile(out, text.data(), text.size(), error)) return Fail("export", error);
    std::printf("Wrote %zu pilots to %s\n", list.pilots.size(), TerminalText(out).c_str());
    return 0;
}

}  // namespace

int RunPilots(const TArgs& args) {
    // Exactly three arguments with import or export first; empty file names are also refused as
    // usage errors.
    if (args.size() != 3 || (args[0] != "import" && args[0] != "export")) return Usage();
    const std::string& action = args[0];
    const std::string& file = args[1];
    const std::string& other = args[2];
    if (file.empty() || other.empty()) return Usage();
    try {
        if (action == "export") {
            // Export checks its output target and then opens the file itself, without the
            // TBasedatos_RACE that the import opens below.
            std::string problem = OutputTargetProblem(other, file);
            if (!problem.empty()) return Fail("export", problem);
            return Export(file, other);
        }
        // Import opens the competition through TBasedatos_RACE; a failed open is reported with the
        // error text Open fills.
        TBasedatos_RACE db;
        DString error;
        if (!db.Open(TStringNomFitx(file.c_str()), error))
            return Fail(action.c_str(), error.Text());
        return Import(db, file, other);
    } catch (...) {
        DString text;
        CurrentExceptionText(text);
        return Fail(action.c_str(), text.Text());
    }
}
