#include <unistd.h>

#include <filesystem>

#include "command.h"

namespace kestrix_host_tool {

std::vector<CommandSetup>& commandRegistry() {
    static std::vector<CommandSetup> commands;
    return commands;
}

std::string pluginPath(const std::string& given, const std::string& fileName) {
    if (!given.empty()) return given;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fileName;
    return (self.parent_path() / fileName).string();
}

}  // namespace kestrix_host_tool

int main(int argc, char** argv) {
    CLI::App app{"kestrix-host: the Kestrix plug-ins in simulated hosts"};
    app.require_subcommand(1);
    int exitCode = 0;
    for (auto& setup : kestrix_host_tool::commandRegistry()) setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    return exitCode;
}
