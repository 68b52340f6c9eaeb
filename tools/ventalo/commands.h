// The command-line tool's commands. Each takes the arguments after its name
// and returns the process exit code.
#pragma once

#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TCommand {
    const char* name;
    const char* usage;    // arguments, shown by --help
    const char* summary;  // one line, shown by --help
    int (*run)(const TArgs& args);
};

// Every command of the tool, in the order --help lists them.
const std::vector<TCommand>& Commands();

// Prints "ventalo COMMAND: TEXT" on stderr, the text as a terminal may show
// it (base/utf8.h): failure messages quote names from the competition file.
void PrintFailure(const char* command, const char* text);
