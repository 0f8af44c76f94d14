/*
 * Runs the chosen subcommand and tells it which plug-in file to load: the path given, else the one
 * beside this executable.
 */
#include <unistd.h>

#include <filesystem>

#include "command.h"

namespace kestrix::host_cli {

std::string pluginPath(const std::string& given, const std::string& fileName) {
    if (!given.empty()) return given;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the bare file name is returned.
    if (ec) return fileName;
    return (self.parent_path() / fileName).string();
}

}  // namespace kestrix::host_cli

int main(int argc, char** argv) {
    CLI::App app{"kestrix-host: the Kestrix plug-ins in simulated hosts", "kestrix-host"};
    return kestrix::tools::runSubcommands(app, argc, argv);
}
