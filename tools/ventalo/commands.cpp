#include "tools/ventalo/commands.h"

#include <cstdio>

#include "base/utf8.h"

int RunDemo(const TArgs& args);
int RunScore(const TArgs& args);
int RunReport(const TArgs& args);
int RunPublish(const TArgs& args);

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"demo", "FILE [--force] [--pilots N] [--tasks N] [--seed N]",
         "Writes a demo competition (about 90 pilots, five tasks) to FILE.", RunDemo},
        {"score", "FILE TASK [--formula ID] [--json]",
         "Scores a task with the competition's formula (or ID) and stores the points.", RunScore},
        {"report",
         "FILE [--task KEY]... [--nation CODE3] [--sex female|male] [--attribute NAME=VALUE]...\n"
         "        [--build-by Nation|NAME] [--best N] [--score all|filtered]\n"
         "        [--rescore formula|filtered-gap] [--title TEXT] [--comment TEXT] [--out PATH]\n"
         "        [--pdf [PATH]]",
         "Rescores and writes a report page with its stylesheet (the task report of the\n"
         "      last --task, else the competition standings); prints the page's path.\n"
         "      --pdf also writes the page as a PDF (A4 landscape; default PATH: the page's\n"
         "      path with .pdf) and prints its path; it needs no display.",
         RunReport},
        {"publish", "FILE DIR [--pdf] [--best N] [--force]",
         "Scores every task and writes the whole competition as a results site in DIR:\n"
         "      index.html, every task page, the overall, nation and team standings\n"
         "      (teams count their best N pilots); prints the index's path. DIR is\n"
         "      replaced only once the site is complete; a DIR that publish did not\n"
         "      write is replaced only with --force. --pdf also writes a PDF beside\n"
         "      every page (no display needed).",
         RunPublish},
    };
    return commands;
}

void PrintFailure(const char* command, const char* text) {
    std::fprintf(stderr, "ventalo %s: %s\n", command, TerminalText(text).c_str());
}
