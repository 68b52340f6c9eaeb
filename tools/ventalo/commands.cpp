#include "tools/ventalo/commands.h"

int RunDemo(const TArgs& args);
int RunScore(const TArgs& args);

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"demo", "FILE [--force] [--pilots N] [--tasks N] [--seed N]",
         "Writes a demo competition (about 90 pilots, five tasks) to FILE.", RunDemo},
        {"score", "FILE TASK [--formula ID] [--json]",
         "Scores a task with the competition's formula (or ID) and stores the points.", RunScore},
    };
    return commands;
}
