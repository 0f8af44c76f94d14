// kestrix-host aftereffects import FILE.dpx | export IN.png OUT.dpx: runs
// Kestrix.aex in the simulated After Effects.
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/aftereffects/frame_names.h"
#include "hosts/aftereffects/report_json.h"
#include "hosts/common/host_error.h"
#include "hosts/common/user_input.h"
#include "sdk/win32/kestrix_user.h"

namespace kestrix::host_cli {

namespace {

namespace ae = kestrix::host::aftereffects;

// The options dialog's controls.
constexpr int kFirstDepthButton = 3;  // 8, 10, 12, 16 bits: 3, 4, 5, 6
// The number is the control's identifier in the dialog script; the entry chosen is the packing
// code 0, 1 or 2.
constexpr int kPackingList = 7;
constexpr int kBigEndianBox = 8;

// Filled in by the option parser. An empty `size` keeps the default drawing size, and an empty
// `out` means no picture is written.
struct ImportArguments {
    std::string file;
    int world = 8;
    std::string size;
    std::string out;
    bool json = false;
    std::string plugin;
};

// An unset `fps` or empty `par` leaves the host's output settings at their defaults. `cancel` only
// shapes the scripted dialog, so the options exclude it together with `interactive`.
struct ExportArguments {
    std::string in;
    std::string out;
    int bits = 10;
    std::string packing = "packed";
    bool bigEndian = false;
    int world = 0;  // 0: the PNG's depth
    bool alpha = false;
    std::optional<double> fps;
    std::string par;
    bool interlaced = false;
    int frames = 1;
    bool cancel = false;
    bool interactive = false;
    bool json = false;
    std::string plugin;
};

// Returns the exit code for a usage error, so that a caller can print and leave in one statement.
int usage(const std::string& text) {
    std::cerr << "kestrix-host: " << text << "\n";
    return 2;
}

// Any value other than 16 or 32 falls to 8 bits; the check on --world lets only 8, 16 and 32
// through.
ae::WorldDepth worldDepth(int bits) {
    return bits == 32 ? ae::WorldDepth::Float32 : bits == 16 ? ae::WorldDepth::Bits16 : ae::WorldDepth::Bits8;
}

// "A" and "B" of "AxB" (or "A/B") as positive numbers no larger than `limit`.
bool parsePair(const std::string& text, char separator, long limit, long& a, long& b) {
    // A missing separator, or one at either end, is refused here, so both parts hold at least one
    // character: "x540" and "960x" fail.
    const size_t at = text.find(separator);
    if (at == std::string::npos || at == 0 || at + 1 == text.size()) return false;
    try {
        size_t used = 0;
        // stol stops at the first character that is not part of the number, so the count it used
        // is compared with the length of the part. In "96ax540" it uses 2 of 3 characters and the
        // text is refused.
        a = std::stol(text.substr(0, at), &used);
        if (used != at) return false;
        b = std::stol(text.substr(at + 1), &used);
        if (used != text.size() - at - 1) return false;
    } catch (const std::exception&) {
        // stol throws both for text without a number and for a number too large for long; either
        // just means a bad pair.
        return false;
    }
    // Zero and negative numbers parse but are refused here. `a` and `b` may have been changed even
    // when the result is false, so callers use them only on true.
    return a > 0 && b > 0 && a <= limit && b <= limit;
}

// Problems of the run, the plug-in's failed calls, and the end of the run's checks.
void reportFailures(const std::vector<ae::CallRecord>& calls, const std::vector<std::string>& problems,
                    const ae::ShutdownReport& shutdown) {
    for (const ae::CallRecord& c : calls)
        if (c.result != A_Err_NONE) std::cerr << "kestrix-host: " << c.entry << " returned " << c.result << "\n";
    for (const std::string& p : problems) std::cerr << "kestrix-host: " << p << "\n";
    for (const std::string& p : shutdown.problems) std::cerr << "kestrix-host: " << p << "\n";
}

// Prints the reason itself on failure, so the caller only has to fold the result into its own.
bool writePng(const ae::WorldImage& frame, const std::string& path) {
    std::string error;
    if (kestrix::png::write(path, ae::pngFromWorldImage(frame), &error)) return true;
    std::cerr << "kestrix-host: " << error << "\n";
    return false;
}

int runImport(const ImportArguments& args) {
    ae::ImportOptions options;
    options.draw.depth = worldDepth(args.world);
    if (!args.size.empty()) {
        long w = 0, h = 0;
        // Each side may be at most 1048576, which keeps the casts to A_long below within range.
        if (!parsePair(args.size, 'x', 1L << 20, w, h)) return usage("--size takes WIDTHxHEIGHT, for example 960x540");
        options.draw.width = A_long(w);
        options.draw.height = A_long(h);
    }
    try {
        // Built inside the try block, so that a HostError thrown while loading the plug-in ends as
        // a message and exit code 1, like one thrown during the run.
        ae::AfterEffectsHost host(pluginPath(args.plugin, "Kestrix.aex"));
        const ae::ImportReport report = host.importFile(args.file, options);
        // Shut down before the result is judged, because problems found at the end of the run
        // count as failures too.
        const ae::ShutdownReport shutdown = host.shutdown();
        bool ok = report.ok() && report.drawn && shutdown.clean();
        // writePng stands on the left of && so that a drawn frame is saved even when the run has
        // already failed; the other way round it would be skipped.
        if (report.drawn && !args.out.empty()) ok = writePng(report.frame, args.out) && ok;
        if (args.json) {
            // With --json the failures are left to the report and are not repeated on standard
            // error; the exit code is the same either way.
            host::Json j = ae::importReportJson(report);
            j["accounting"] = ae::shutdownJson(shutdown, host.memory(), host.suites());
            std::cout << j.dump(2) << "\n";
        } else if (!ok) {
            if (!report.importable) std::cerr << "kestrix-host: " << args.file << " is not importable\n";
            reportFailures(report.calls, report.problems, shutdown);
        }
        return ok ? 0 : 1;
    } catch (const kestrix::host::HostError& e) {
        std::cerr << "kestrix-host: " << e.what() << "\n";
        return 1;
    }
}

// Gives nothing for an unknown name, which runExport turns into a usage error.
std::optional<uint8_t> packingCode(const std::string& name) {
    if (name == "packed") return 0;
    if (name == "a") return 1;
    if (name == "b") return 2;
    return std::nullopt;
}

// The user of the options dialog choosing the arguments' options, then OK or Cancel.
std::string dialogScript(const ExportArguments& args, uint8_t packing) {
    // The four depth buttons are numbered in a row, so 12 bits gives 3 + 2 = 5. Any depth other
    // than 8, 10 and 12 lands on the 16-bit button.
    const int button = kFirstDepthButton + (args.bits == 8 ? 0 : args.bits == 10 ? 1 : args.bits == 12 ? 2 : 3);
    // Steps are separated by "; ". With 10 bits, packed and little-endian the finished script is
    // "click 4; choose 7 0; check 8 off; ok".
    std::string script = "click " + std::to_string(button) + "; ";
    // The packing list is enabled for 10 and 12 bits only.
    if (args.bits == 10 || args.bits == 12)
        script += "choose " + std::to_string(kPackingList) + " " + std::to_string(packing) + "; ";
    // The box is set either way, so the result does not depend on the state it opens in.
    script += "check " + std::to_string(kBigEndianBox) + (args.bigEndian ? " on; " : " off; ");
    return script + (args.cancel ? "cancel" : "ok");
}

// The arguments and the picture are checked before the host is started, so a usage error returns 2
// without the plug-in being loaded.
int runExport(const ExportArguments& args) {
    const std::optional<uint8_t> packing = packingCode(args.packing);
    if (!packing) return usage("--packing takes packed, a or b");
    // Without a '#' the frames of a sequence would all have the same file name.
    if (args.frames > 1 && !ae::namesEachFrame(args.out))
        return usage("an output of several frames needs '#' in its file name for the frame number: " + args.out);
    ae::ExportOptions options;
    ae::OutputSettings& output = options.output;
    output.pathPattern = args.out;
    if (args.fps) {
        // The negated form also refuses NaN, for which both comparisons are false. The rate is
        // then stored in 16.16 fixed point: 23.976 becomes 23.976 * 65536, rounded to 1571291.
        if (!(*args.fps > 0.0 && *args.fps < 32768.0)) return usage("--fps takes a rate above 0 and below 32768");
        output.fps = A_Fixed(std::lround(*args.fps * 65536.0));
    }
    if (!args.par.empty()) {
        long num = 0, den = 0;
        // The limit is the largest signed 32-bit number, so both parts fit the types they are cast
        // to.
        if (!parsePair(args.par, '/', 0x7FFFFFFF, num, den)) return usage("--par takes N/D, for example 10/11");
        output.hsf = {A_long(num), A_u_long(den)};
    }
    if (args.interlaced) output.interlace.type = FIEL_Type_INTERLACED;

    kestrix::png::Image png;
    std::string error;
    if (!kestrix::png::read(args.in, png, &error)) return usage(error);
    const int world = args.world ? args.world : png.bitDepth;
    // The AEIO depths count bits per pixel over all channels: 3 x 8 = 24 and 4 x 8 = 32, or 3 x 16
    // = 48 and 4 x 16 = 64 with the 16-bit world.
    output.depth = world == 8 ? (args.alpha ? AEIO_Depth_32 : AEIO_Depth_24) : (args.alpha ? AEIO_Depth_64 : AEIO_Depth_48);
    // Every frame shows the same picture. --frames is at least 1, so the list is not empty.
    options.pngFrames.assign(size_t(args.frames), png);
    if (args.interactive) {
        // The dialog opens on the options given, as an earlier output's.
        std::vector<uint8_t> earlier(64, 0);
        // Bytes 1 to 3 carry the depth, the packing code and the byte order, and the bytes from 4
        // on stay zero. For 12 bits, method b and little-endian the block begins 1, 12, 2, 0.
        earlier[0] = 1;
        earlier[1] = uint8_t(args.bits);
        earlier[2] = *packing;
        earlier[3] = args.bigEndian ? 1 : 0;
        output.earlierOptions = earlier;
        options.dialogScript = "";
    } else {
        options.dialogScript = dialogScript(args, *packing);
    }

    try {
        ae::AfterEffectsHost host(pluginPath(args.plugin, "Kestrix.aex"));
        kestrix::host::useTerminalForDialogs(args.interactive);
        KestrixUser_SetTerminal(0, args.json ? 2 : 1);  // the report alone on standard output
        const ae::ExportReport report = host.exportFrames(options);
        // The terminal setting is not tied to the host object, so it has to be switched back by
        // hand once the export is over.
        kestrix::host::useTerminalForDialogs(false);
        const ae::ShutdownReport shutdown = host.shutdown();
        // A run without a failed call still counts as failed if it produced no file.
        const bool ok = report.ok() && !report.files.empty() && shutdown.clean();
        if (args.json) {
            host::Json j = ae::exportReportJson(report);
            ae::WorldDepth depth;
            // `depth` is set only when the code is known, and it is read only in that case; an
            // unknown code is reported as null. Both branches are spelled as Json because the
            // conditional needs one common type.
            j["world"] = ae::worldDepthOfCode(report.depth, depth) ? host::Json(ae::worldDepthName(depth)) : host::Json(nullptr);
            j["dialogTranscript"] = report.dialogTranscript;
            j["accounting"] = ae::shutdownJson(shutdown, host.memory(), host.suites());
            std::cout << j.dump(2) << "\n";
        } else if (!ok) {
            reportFailures(report.calls, report.problems, shutdown);
        }
        return ok ? 0 : 1;
    } catch (const kestrix::host::HostError& e) {
        // An exception from exportFrames jumps over the reset above, so it is repeated here.
        kestrix::host::useTerminalForDialogs(false);
        std::cerr << "kestrix-host: " << e.what() << "\n";
        return 1;
    }
}

// A namespace-scope object whose constructor hands over the lambda, so the command is added
// without being named elsewhere. `exitCode` is captured by reference in the callbacks and must
// outlive the parse.
const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    CLI::App* aftereffects =
        app.add_subcommand("aftereffects", "run Kestrix.aex in the simulated After Effects");
    // Exactly one of import and export has to follow; "aftereffects" alone is a usage error.
    aftereffects->require_subcommand(1);

    // The options keep references to these fields and are filled in after this lambda has
    // returned. The callback's copy of the shared pointer keeps the struct alive until then, so it
    // must be captured by value.
    auto in = std::make_shared<ImportArguments>();
    CLI::App* import = aftereffects->add_subcommand("import", "import a DPX file as footage and draw its frame");
    import->add_option("FILE", in->file, "the DPX file")->required();
    import->add_option("--world", in->world, "bits per channel of the world drawn into: 8, 16 or 32 (float)")
        ->check(CLI::IsMember({8, 16, 32}));
    import->add_option("--size", in->size, "the world's size, WIDTHxHEIGHT (default: the footage's)");
    import->add_option("--out", in->out, "write the drawn world as an RGBA PNG");
    import->add_flag("--json", in->json, "print the report as one JSON object");
    import->add_option("--plugin", in->plugin, "the plug-in to load (default: Kestrix.aex beside this program)");
    import->callback([in, &exitCode] { exitCode = runImport(*in); });

    auto ex = std::make_shared<ExportArguments>();
    CLI::App* exp = aftereffects->add_subcommand("export", "render a PNG picture as DPX output");
    exp->add_option("IN", ex->in, "the PNG picture each frame shows")->required();
    exp->add_option("OUT", ex->out, "the DPX file; '#' characters number the frames of a sequence")->required();
    exp->add_option("--bits", ex->bits, "bits per sample chosen in the options dialog: 8, 10, 12 or 16")
        ->check(CLI::IsMember({8, 10, 12, 16}));
    exp->add_option("--packing", ex->packing, "packing chosen for 10 and 12 bits: packed, a or b")
        ->check(CLI::IsMember({"packed", "a", "b"}));
    exp->add_flag("--big-endian", ex->bigEndian, "check Big Endian in the options dialog");
    // The check applies to values given on the command line, so the default 0 gets past it and
    // stands for the PNG's own depth.
    exp->add_option("--world", ex->world, "bits per channel of the rendered world: 8 or 16 (default: the PNG's)")
        ->check(CLI::IsMember({8, 16}));
    exp->add_flag("--alpha", ex->alpha, "render with an alpha channel (RGBA output)");
    exp->add_option("--fps", ex->fps, "the output's frame rate (default 24)");
    exp->add_option("--par", ex->par, "the pixel aspect ratio, N/D (default 1/1)");
    exp->add_flag("--interlaced", ex->interlaced, "label the output interlaced");
    // The lower limit matters to runExport, which builds one picture per frame and needs at least
    // one.
    exp->add_option("--frames", ex->frames, "frames to render as a sequence (default 1)")->check(CLI::Range(1, 100000));
    CLI::Option* cancel = exp->add_flag("--cancel", ex->cancel, "press Cancel in the options dialog instead of OK");
    // Cancel is pressed by the script, and no script is made when a person uses the dialog, so the
    // two cannot be combined.
    exp->add_flag("--interactive", ex->interactive, "let a person at the terminal use the options dialog")
        ->excludes(cancel);
    exp->add_flag("--json", ex->json, "print the report as one JSON object");
    exp->add_option("--plugin", ex->plugin, "the plug-in to load (default: Kestrix.aex beside this program)");
    exp->callback([ex, &exitCode] { exitCode = runExport(*ex); });
});

}  // namespace

}  // namespace kestrix::host_cli
