#include "tools/ventalo/commands.h"

const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {};
    return commands;
}
