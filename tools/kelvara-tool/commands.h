#pragma once
// Sub-commands of kelvara-tool. Each *_command.cpp registers itself with a static
// CommandRegistration; they are compiled into the executable, so the registration is kept.
#include <functional>
#include <string>

namespace CLI { class App; }

namespace kelvara::tool {
using CommandRunner = std::function<int()>;                 // runs the parsed command, returns the exit code
using CommandAdder = std::function<CommandRunner(CLI::App&)>;  // adds the sub-command to the parser

struct CommandRegistration {
    CommandRegistration(std::string name, CommandAdder add);
};
}  // namespace kelvara::tool
