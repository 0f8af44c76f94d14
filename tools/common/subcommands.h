// Subcommands of the Kestrix command-line programs register themselves here,
// one file each; main() hands them the command line.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace kestrix::tools {

// Adds a subcommand to `app`; the callback it installs returns the exit code
// through `exitCode`.
using CommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

inline std::vector<CommandSetup>& commandRegistry() {
    static std::vector<CommandSetup> commands;
    return commands;
}

struct RegisterCommand {
    explicit RegisterCommand(CommandSetup setup) { commandRegistry().push_back(std::move(setup)); }
};

// Parses the command line into the one subcommand given and runs it. A usage
// error exits 2; help and --version exit 0.
inline int runSubcommands(CLI::App& app, int argc, char** argv) {
    app.set_version_flag("--version", app.get_name() + " " + KESTRIX_VERSION);
    app.require_subcommand(1);
    int exitCode = 0;
    for (auto& setup : commandRegistry()) setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    return exitCode;
}

}  // namespace kestrix::tools
