/*
 * Gathers the commands that static objects registered before main ran, lets each add its options
 * to one parser, then parses once and calls the runner filed under the chosen name.
 */
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <vector>

#include "commands.h"

namespace kelvara::tool {
namespace {
// Built on first use, because registrations in other source files may run before this file's own
// statics exist.
std::vector<std::pair<std::string, CommandAdder>>& Registry() {
    static std::vector<std::pair<std::string, CommandAdder>> registry;
    return registry;
}
}  // namespace

CommandRegistration::CommandRegistration(std::string name, CommandAdder add) {
    Registry().emplace_back(std::move(name), std::move(add));
}
}  // namespace kelvara::tool

int main(int argc, char** argv) {
    CLI::App app{"kelvara-tool: command lines for running and debugging a challenge"};
    app.require_subcommand(1);
    std::map<std::string, kelvara::tool::CommandRunner> runners;
    for (auto& [name, add] : kelvara::tool::Registry()) runners[name] = add(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives here, with exit code 0; other parse errors become 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    for (auto* sub : app.get_subcommands()) {
        auto it = runners.find(sub->get_name());
        if (it != runners.end()) return it->second();
    }
    std::cerr << "kelvara-tool: no command given\n";
    return 2;
}
