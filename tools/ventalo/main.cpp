// ventalo: the scoring module for batch and headless use.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/module.h"
#include "base/exception.h"
#include "base/message.h"
#include "reports/pdfexport.h"
#include "tools/ventalo/commands.h"

namespace {

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "Usage: ventalo COMMAND [ARGUMENTS]\n"
                 "       ventalo --help | --version\n\n"
                 "Scores paragliding and hang-gliding competitions kept in a RACE\n"
                 "competition file and writes their result pages.\n\n"
                 "Commands:\n");
    for (const TCommand& command : Commands()) {
        std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
    }
    std::fprintf(out,
                 "\nThe log \"ventalo.log\" is written in the program directory\n"
                 "($VENTALO_HOME when set, else the directory of this program).\n");
}

// Runs one command with the module loaded, and unloads it again.
int RunCommand(const TCommand& command, int argc, char** argv) {
    TStderrMessageSink stderr_sink;
    TScopedMessageSink messages(&stderr_sink);
    TModuleScope module;
    // No exception leaves the tool: whatever a command lets through ends in
    // its message and exit code 1.
    try {
        return command.run(TArgs(argv + 2, argv + argc));
    } catch (...) {
        DString text;
        CurrentExceptionText(text);
        PrintFailure(command.name, text.Text());
        return 1;
    }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Qt WebEngine's Chromium frees some objects through a base of another size,
// which AddressSanitizer reports as a new-delete type mismatch inside the
// engine; everything else stays checked.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("ventalo %s\n", VENTALO_VERSION);
        return 0;
    }
    for (const TCommand& command : Commands()) {
        if (std::strcmp(argv[1], command.name) == 0) {
            int code = RunCommand(command, argc, argv);
            if (PdfRendererLoaded()) EndProcess(code);
            return code;
        }
    }
    std::fprintf(stderr, "ventalo: unknown command \"%s\" (see ventalo --help)\n", argv[1]);
    return 2;
}
