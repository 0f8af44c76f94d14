// Subcommands of the Kestrix command-line programs register themselves here,
// one file each; main() hands them the command line.
#pragma once

#include <CLI/CLI.hpp>

#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace kestrix::tools {

// Exit codes of both programs: done; refused or failed (a file that cannot be
// read or written, an input the command does not take); a usage error (the
// command line alone is wrong).
enum ExitCode : int { kExitDone = 0, kExitFailed = 1, kExitUsage = 2 };

// A usage error found by a subcommand's callback, before it does anything:
// reported like a parse error, with exit code kExitUsage.
[[noreturn]] inline void usageError(const std::string& message) { throw CLI::ValidationError(message); }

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
// error exits kExitUsage; help and --version exit 0; anything a subcommand
// throws (exhausted memory, say) is a failure with its message.
inline int runSubcommands(CLI::App& app, int argc, char** argv) {
    app.set_version_flag("--version", app.get_name() + " " + KESTRIX_VERSION);
    app.require_subcommand(1);
    int exitCode = 0;
    for (auto& setup : commandRegistry()) setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? kExitDone : kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << app.get_name() << ": " << e.what() << "\n";
        return kExitFailed;
    }
    return exitCode;
}

}  // namespace kestrix::tools
