// ventalo competition new FILE --name TEXT --location TEXT --from YYYY-MM-DD --to YYYY-MM-DD
//                            --utc-offset +HH:MM [--formula gap|pwc|fae] [--gap-version V]
//                            [--sponsor TEXT] [--comment TEXT]
// ventalo competition show FILE
// ventalo competition set FILE [the options of new]
//
// The competition record from the command line: what the wizard collects
// that a competition needs before pilots, waypoints and tasks go in.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/exception.h"
#include "base/isodate.h"
#include "base/textcheck.h"
#include "base/ttemps.h"
#include "base/utf8.h"
#include "db/backend.h"
#include "db/competitionstore.h"
#include "db/filecheck.h"
#include "tools/ventalo/commands.h"

namespace {

// Printed after the problem line for every TUsageProblem, so each refused command line ends with
// the full synopsis of all three subcommands.
constexpr const char* kUsage =
    "Usage: ventalo competition new FILE --name TEXT --location TEXT --from YYYY-MM-DD\n"
    "                                --to YYYY-MM-DD --utc-offset +HH:MM\n"
    "                                [--formula gap|pwc|fae] [--gap-version V]\n"
    "                                [--sponsor TEXT] [--comment TEXT]\n"
    "       ventalo competition show FILE\n"
    "       ventalo competition set FILE [the options of new]\n";

// Thrown for any command line that cannot be read. RunCompetition turns it into exit code 2 with
// kUsage, while every other exception gives exit code 1.
struct TUsageProblem {
    std::string text;
};

// Accepts exactly six characters: a sign, two digits, a colon and two digits. For example,
// "-05:30" gives -(5*60+30) = -330 minutes. Any other form, or minutes above 59, gives an empty
// optional, which the --utc-offset row turns into a usage problem.
std::optional<int> OffsetMinutes(const std::string& text) {
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return {};
    // Every position other than the sign and the colon must be a digit, so the two atoi calls
    // below only ever see two digits each.
    for (size_t i : {1, 2, 4, 5}) {
        if (text[i] < '0' || text[i] > '9') return {};
    }
    int hours = std::atoi(text.substr(1, 2).c_str());
    int minutes = std::atoi(text.substr(4, 2).c_str());
    if (minutes > 59) return {};
    return (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
}

// One option: its name, and how its value goes into the fields (throws
// TUsageProblem for a value it cannot read). A new option is one row.
struct TOption {
    const char* name;
    void (*take)(const std::string& value, TCompetitionFields& fields);
};

// Shared by --from and --to: a text that DateOfIsoText cannot read as a calendar day aborts the
// whole command as a usage problem.
TDateTime Day(const std::string& value) {
    std::optional<TDateTime> day = DateOfIsoText(value);
    if (!day) throw TUsageProblem{"bad date " + value + " (YYYY-MM-DD, a day of the calendar)"};
    return *day;
}

// ReadOptions looks names up here by exact match. Each take overwrites its field, so a repeated
// option keeps its last value, and a field not named keeps its TCompetitionFields default.
const TOption kOptions[] = {
    {"--name", [](const std::string& v, TCompetitionFields& f) { f.name = v; }},
    {"--location", [](const std::string& v, TCompetitionFields& f) { f.location = v; }},
    {"--sponsor", [](const std::string& v, TCompetitionFields& f) { f.sponsor = v; }},
    {"--comment", [](const std::string& v, TCompetitionFields& f) { f.comment = v; }},
    {"--from", [](const std::string& v, TCompetitionFields& f) { f.from = Day(v); }},
    {"--to", [](const std::string& v, TCompetitionFields& f) { f.to = Day(v); }},
    {"--utc-offset",
     [](const std::string& v, TCompetitionFields& f) {
         f.utcOffsetMinutes = OffsetMinutes(v);
         if (!f.utcOffsetMinutes) throw TUsageProblem{"bad UTC offset " + v + " (+HH:MM)"};
     }},
    {"--formula",
     [](const std::string& v, TCompetitionFields& f) {
         // Names are compared after AsciiUpper, so "gap", "Gap" and "GAP" all select kFormulaGap.
         std::string name = AsciiUpper(v);
         if (name == "GAP") {
             f.formulaId = kFormulaGap;
         } else if (name == "PWC") {
             f.formulaId = kFormulaPwc;
         } else if (name == "FAE") {
             f.formulaId = kFormulaFae;
         } else {
             throw TUsageProblem{"unknown formula " + v + " (gap, pwc or fae)"};
         }
     }},
    {"--gap-version",
     [](const std::string& v, TCompetitionFields& f) {
         char* end = nullptr;
         // The end pointer must reach the terminator, so "12x" fails. The 1..9999 range keeps the
         // cast to int below exact.
         long version = std::strtol(v.c_str(), &end, 10);
         if (v.empty() || *end != '\0' || version < 1 || version > 9999) {
             throw TUsageProblem{"bad GAP version " + v};
         }
         f.gapVersion = static_cast<int>(version);
     }},
};

// Every argument from index from must be an option name followed by its value. For "new F --name
// X", i=2 matches --name, takes args[3], and the loop then ends at 4. A value is taken by
// position, even if it starts with "--".
TCompetitionFields ReadOptions(const TArgs& args, size_t from) {
    TCompetitionFields fields;
    for (size_t i = from; i < args.size(); ++i) {
        const TOption* option = nullptr;
        for (const TOption& o : kOptions) {
            // No break: option names are unique, so at most one row matches.
            if (args[i] == o.name) option = &o;
        }
        if (option == nullptr) throw TUsageProblem{"unknown option " + args[i]};
        if (i + 1 >= args.size()) throw TUsageProblem{args[i] + " needs a value"};
        option->take(args[++i], fields);
    }
    return fields;
}

std::string DayText(TDateTime day) {
    // A zero TDateTime is read as a day never set.
    if (day == 0) return "(not set)";
    TTemps t;
    t.SetFromDateTime(day);
    return t.DateText().Text();
}

// Labels are padded to 12 columns, and every value goes through TerminalText before printing.
// Sponsor and comment lines appear only when not empty.
void Show(const TCompetitionRecord& r) {
    auto line = [](const char* label, const std::string& value) {
        std::printf("%-12s %s\n", label, TerminalText(value).c_str());
    };
    line("Name:", r.name);
    line("Location:", r.location);
    line("Days:", DayText(r.from) + " to " + DayText(r.to));
    std::string offset = "(not set)";
    if (r.utcOffsetMinutes) {
        char text[16];
        int m = *r.utcOffsetMinutes;
        // Rebuilds +HH:MM from minutes, using abs for the digits: -330 prints as "-05:30".
        std::snprintf(text, sizeof text, "%c%02d:%02d", m < 0 ? '-' : '+', std::abs(m) / 60,
                      std::abs(m) % 60);
        offset = text;
    }
    line("UTC offset:", offset);
    // A formula id of 0 means no formula chosen, and empty parameter text stands for the formula's
    // defaults.
    line("Formula:", r.formulaId == 0
                         ? "(not set)"
                         : FormulaName(r.formulaId) + ", parameters " +
                               (r.formulaParameters.empty() ? "(defaults)" : r.formulaParameters));
    if (!r.sponsor.empty()) line("Sponsor:", r.sponsor);
    if (!r.comment.empty()) line("Comment:", r.comment);
    line("Tasks:", std::to_string(r.tasks));
    line("Pilots:", std::to_string(r.pilots));
}

// args[0] is the subcommand and args[1] the file. Options start at index 2. After new and set, the
// record is read back from the file, so what prints is what was stored.
int Run(const TArgs& args) {
    if (args.size() < 2) throw TUsageProblem{"competition needs new, show or set and FILE"};
    const std::string& what = args[0];
    const std::string& file = args[1];
    if (file.empty()) throw TUsageProblem{"the competition file name is empty"};
    if (what == "new") {
        TCompetitionFields fields = ReadOptions(args, 2);
        CreateCompetitionFile(file, fields);
        auto db = OpenCompetitionForWriting(file);
        Show(ReadCompetitionRecord(*db));
        return 0;
    }
    if (what == "show") {
        // show takes no options, so any extra argument is a usage problem.
        if (args.size() != 2) throw TUsageProblem{"competition show takes FILE only"};
        auto db = OpenCompetitionForWriting(file);
        Show(ReadCompetitionRecord(*db));
        return 0;
    }
    if (what == "set") {
        TCompetitionFields fields = ReadOptions(args, 2);
        auto db = OpenCompetitionForWriting(file);
        WriteCompetitionFields(*db, fields);
        Show(ReadCompetitionRecord(*db));
        return 0;
    }
    throw TUsageProblem{"unknown competition command " + what};
}

}  // namespace

// Exit codes are 0 on success, 2 for a usage problem (message plus kUsage), and 1 for any other
// exception, reported through CurrentExceptionText and PrintFailure.
int RunCompetition(const TArgs& args) {
    try {
        return Run(args);
    } catch (const TUsageProblem& problem) {
        std::fprintf(stderr, "ventalo competition: %s\n%s", problem.text.c_str(), kUsage);
        return 2;
    } catch (...) {
        DString text;
        CurrentExceptionText(text);
        PrintFailure("competition", text.Text());
        return 1;
    }
}
