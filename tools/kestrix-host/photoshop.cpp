// kestrix-host photoshop open FILE.dpx: opens a file through Kestrix.8bi in
// the simulated Photoshop.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "command.h"
#include "hosts/common/host_error.h"
#include "hosts/photoshop/open_report_json.h"
#include "hosts/photoshop/photoshop_host.h"

namespace kestrix::host_cli {

namespace {

namespace ps = kestrix::host::photoshop;

// Filled by the command line options and read by runOpen(). An empty string means that the option
// was not given: that file is then not written, and an empty `plugin` selects the default one.
struct OpenArguments {
    std::string file;
    std::string out;
    std::string xmp;
    std::string keys;
    std::string revert;
    int32_t tileHeight = 0;
    bool json = false;
    std::string plugin;
};

// An empty file is a success and leaves `bytes` empty; a file that cannot be opened or read gives
// false.
bool readBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {  // a read error (a folder, say) throws from the stream buffer
        return false;
    }
    return !in.bad();
}

// Replaces the file's content. One test after close() is enough, because a failed open, write or
// flush sets an error state that the later calls do not clear.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Options are settled before the plug-in is loaded, then the file is opened and the outputs are
// written one by one. An output that cannot be written turns the exit code to failed but does not
// keep the later ones from being tried.
int runOpen(const OpenArguments& args) {
    ps::OpenOptions options;
    std::stringstream keys(args.keys);
    // Empty parts are skipped, so "shift,,ctrl" holds both keys and an empty --keys holds none.
    for (std::string key; std::getline(keys, key, ',');) {
        if (key.empty()) continue;
        if (key == "shift") options.shift = true;
        else if (key == "ctrl") options.ctrl = true;
        else usageError("--keys: unknown key '" + key + "' (shift, ctrl)");
    }
    options.tileHeight = args.tileHeight;
    if (!args.revert.empty()) {
        std::vector<uint8_t> stored;
        std::error_code ec;
        // On a first run the file is not there yet: the document is then opened without
        // revertInfo, and the file is created further down. With an error_code, exists() does not
        // throw but returns false on an error.
        if (std::filesystem::exists(args.revert, ec)) {
            if (!readBytes(args.revert, stored)) {
                std::cerr << "kestrix-host: cannot read " << args.revert << "\n";
                return kExitFailed;
            }
            options.revertInfo = stored;
        }
    }

    try {
        ps::PhotoshopHost host(pluginPath(args.plugin, "Kestrix.8bi"));
        const ps::OpenReport report = host.open(args.file, options);
        int rc = report.opened ? kExitDone : kExitFailed;
        std::string error;
        if (report.opened && !args.out.empty() && !ps::writeDocumentPng(report.document, args.out, error)) {
            std::cerr << "kestrix-host: " << error << "\n";
            rc = kExitFailed;
        }
        if (report.opened && !args.xmp.empty() && !ps::writeDocumentXmp(report.document, args.xmp, error)) {
            std::cerr << "kestrix-host: " << error << "\n";
            rc = kExitFailed;
        }
        // Depends on the document having revertInfo and not on `opened`. What is stored here is
        // read back by the next run with the same --revert path.
        if (!args.revert.empty() && report.document.hasRevertInfo &&
            !writeBytes(args.revert, report.document.revertInfo)) {
            std::cerr << "kestrix-host: cannot write " << args.revert << "\n";
            rc = kExitFailed;
        }
        // Messages about output files go to the error stream, so standard output holds just the
        // JSON object and can be parsed as it is.
        if (args.json) {
            std::cout << ps::openReportJson(report).dump(2) << "\n";
        } else if (!report.opened) {
            for (const ps::SelectorResult& s : report.selectors)
                if (s.result != 0) std::cerr << "kestrix-host: " << s.name << " returned " << s.result << "\n";
            for (const std::string& p : report.problems) std::cerr << "kestrix-host: " << p << "\n";
        }
        return rc;
    } catch (const kestrix::host::HostError& e) {
        std::cerr << "kestrix-host: " << e.what() << "\n";
        return kExitFailed;
    }
}

// An object at namespace scope: its constructor receives this function during static
// initialisation, so main() does not have to name the subcommand.
const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    CLI::App* photoshop = app.add_subcommand("photoshop", "run Kestrix.8bi in the simulated Photoshop");
    photoshop->require_subcommand(1);
    // The options keep references to these fields and fill them during parsing, after this
    // function has returned. The copy of the shared pointer in the callback keeps them alive until
    // then.
    auto args = std::make_shared<OpenArguments>();
    CLI::App* open = photoshop->add_subcommand("open", "open a DPX file into a document");
    open->add_option("FILE", args->file, "the DPX file")->required();
    open->add_option("--out", args->out, "write the document as PNG");
    open->add_option("--xmp", args->xmp, "write the document's XMP property");
    open->add_option("--keys", args->keys, "keys held while opening, separated by commas: shift, ctrl");
    open->add_option("--revert", args->revert,
                     "file holding the document's revertInfo; read when it exists, written afterwards");
    open->add_option("--tile-height", args->tileHeight, "the host's tile height (0: none)")
        ->check(CLI::NonNegativeNumber);
    open->add_flag("--json", args->json, "print the report as one JSON object");
    open->add_option("--plugin", args->plugin, "the plug-in to load (default: Kestrix.8bi beside this program)");
    open->callback([args, &exitCode] { exitCode = runOpen(*args); });
});

}  // namespace

}  // namespace kestrix::host_cli
