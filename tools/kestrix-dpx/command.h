// Subcommands of kestrix-dpx register themselves here, one file each.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace kestrix_dpx {

// Adds a subcommand to `app`; the callback it installs returns the exit code
// through `exitCode`.
using CommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

std::vector<CommandSetup>& commandRegistry();

struct RegisterCommand {
    explicit RegisterCommand(CommandSetup setup) { commandRegistry().push_back(std::move(setup)); }
};

}  // namespace kestrix_dpx
