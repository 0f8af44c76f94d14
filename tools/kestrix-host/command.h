// Subcommands of kestrix-host register themselves here, one file per host.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace kestrix_host_tool {

// Adds a subcommand to `app`; the callback it installs returns the exit code
// through `exitCode`: 0 success, 1 the plug-in refused, 2 a usage error.
using CommandSetup = std::function<void(CLI::App& app, int& exitCode)>;

std::vector<CommandSetup>& commandRegistry();

struct RegisterCommand {
    explicit RegisterCommand(CommandSetup setup) { commandRegistry().push_back(std::move(setup)); }
};

// The plug-in named `fileName` in the folder of this program, unless `given`
// names one.
std::string pluginPath(const std::string& given, const std::string& fileName);

}  // namespace kestrix_host_tool
