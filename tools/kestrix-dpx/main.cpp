#include "command.h"

namespace kestrix_dpx {

std::vector<CommandSetup>& commandRegistry() {
    static std::vector<CommandSetup> commands;
    return commands;
}

}  // namespace kestrix_dpx

int main(int argc, char** argv) {
    CLI::App app{"kestrix-dpx: read, write and inspect DPX files"};
    app.require_subcommand(1);
    int exitCode = 0;
    for (auto& setup : kestrix_dpx::commandRegistry()) setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    return exitCode;
}
