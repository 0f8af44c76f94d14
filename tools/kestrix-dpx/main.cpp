/*
 * Hands the kestrix-dpx command line to runSubcommands and returns its result.
 */
#include "command.h"

int main(int argc, char** argv) {
    CLI::App app{"kestrix-dpx: read, write and inspect DPX files", "kestrix-dpx"};
    return kestrix::tools::runSubcommands(app, argc, argv);
}
