// kestrix-dpx info FILE.dpx: the header as one JSON object.
#include <cstdio>
#include <iostream>
#include <string>

#include "command.h"
#include "dpx/reader.h"
#include "dpx/stream.h"
#include "dpx_json.h"

namespace kestrix::dpx_cli {

namespace {

// Prints to standard output only once the header has loaded; an error goes to standard error, so a
// consumer of the JSON never gets a partial object.
int runInfo(const std::string& path) {
    InStream stream;
    if (!stream.open(path.c_str())) {
        std::cerr << "kestrix-dpx info: cannot open " << path << "\n";
        return kExitFailed;
    }
    dpx::Reader reader;
    reader.attachStream(&stream);
    const bool ok = reader.loadHeader();
    // Detached before the stream is closed, so the reader keeps no pointer to a closed stream. The
    // header is printed from the reader's own member.
    reader.attachStream(nullptr);
    stream.close();
    if (!ok) {
        std::cerr << "kestrix-dpx info: " << path << ": " << dpx::readErrorText(reader.lastError()) << "\n";
        return kExitFailed;
    }
    std::cout << dumpJson(headerJson(reader.header)) << "\n";
    return kExitDone;
}

const RegisterCommand registerInfo([](CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand("info", "print the header of a DPX file as JSON");
    // Shared with the callback, because the option writes into this string after this function has
    // returned.
    auto path = std::make_shared<std::string>();
    cmd->add_option("FILE", *path, "DPX file")->required();
    cmd->callback([path, &exitCode] { exitCode = runInfo(*path); });
});

}  // namespace

}  // namespace kestrix::dpx_cli
