// kestrix-host premiere import FILE.dpx and export IN.png OUT.dpx: Kestrix.prm
// in the simulated Premiere Pro, its importer and its exporter.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "hosts/common/host_error.h"
#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/report_json.h"

namespace kestrix::host_cli {

namespace {

namespace pr = kestrix::host::premiere;
using kestrix::host::Json;

// Used by import and export alike, as the same plug-in holds the importer and the exporter.
constexpr const char* kPluginName = "Kestrix.prm";

// ---- import ----

struct ImportArguments {
    std::string file;
    std::string format;  // "bgra", "Bgra"; empty: the importer's first
    std::string out;
    bool json = false;
    std::string plugin;
};

// The result of the import's imGetSourceVideo; none when it was not called.
std::optional<prMALError> sourceVideoResult(const pr::ImportReport& report) {
    // The loop runs to the end of the calls, so if the selector was called more than once, the
    // last result counts.
    std::optional<prMALError> result;
    for (const pr::SelectorCall& c : report.calls)
        if (c.name == "imGetSourceVideo") result = c.result;
    return result;
}

void printProblems(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) std::cerr << "kestrix-host: " << p << "\n";
}

// Returns 1 when the import failed, when the requested PNG could not be written or when the host
// threw. With --json the report is printed for a failed import too, so a caller can read the
// reasons from it.
int runImport(const ImportArguments& args) {
    try {
        pr::PremiereHost host(pluginPath(args.plugin, kPluginName));
        pr::ImportOptions options;
        // The two names differ just in the case of the first letter: "bgra" asks for 8 bits per
        // channel, "Bgra" for 16. With an empty format neither line applies and the options keep
        // their default.
        if (args.format == "bgra") options.pixelFormat = PrPixelFormat_BGRA_4444_8u;
        if (args.format == "Bgra") options.pixelFormat = PrPixelFormat_BGRA_4444_16u;
        const pr::ImportReport report = host.importFile(args.file, options);
        int rc = report.imported ? 0 : 1;
        std::string error;
        if (report.imported && !args.out.empty() && !pr::writeFramePng(report.frame, args.out, error)) {
            std::cerr << "kestrix-host: " << error << "\n";
            rc = 1;
        }
        if (args.json) {
            Json j = pr::importReportJson(report);
            const std::optional<prMALError> source = sourceVideoResult(report);
            // Null means that the selector was not called, while {"result": 0} means that it was
            // called and returned 0.
            j["sourceVideo"] = source ? Json{{"result", *source}} : Json(nullptr);
            std::cout << j.dump(2) << "\n";
        } else if (!report.imported) {
            printProblems(report.problems);
        }
        return rc;
    } catch (const kestrix::host::HostError& e) {
        std::cerr << "kestrix-host: " << e.what() << "\n";
        return 1;
    }
}

// ---- export ----

struct ExportArguments {
    std::string picture;
    std::string output;
    int bits = 0;        // 0: the exporter's default
    // 0 is a real choice here (packed), so an option left out needs -1. The same goes for
    // `fieldType`, where 0 means none.
    int packing = -1;    // -1: the exporter's default
    bool bigEndian = false;
    bool alpha = false;
    std::string fps;     // frames per second; empty: the source's rate
    // Kept as text so that ticksOfSeconds() can convert it with integers and lose nothing to
    // floating point.
    std::string time = "0";
    int32_t frames = 1;
    int fieldType = -1;  // -1: the source's
    std::string par;     // "N/D"; empty: the source's
    bool stillSequence = false;
    int64_t ticksPerSecond = 0;  // 0: the host's own
    bool json = false;
    std::string plugin;
};

// Thrown while the job is being put together. runExport() catches it, prints the text and returns
// 2, in contrast to the 1 of a failed export.
struct UsageError {
    std::string text;
};

// Seconds written in decimal as ticks, exactly when the fraction divides the
// second's ticks, else rounded to the nearest tick.
PrTime ticksOfSeconds(const std::string& text, PrTime ticksPerSecond) {
    const UsageError bad{"--time " + text + ": a number of seconds (0 or more) is expected"};
    // Without a point, `whole` is the entire text, since substr() accepts npos as a length. "5.",
    // ".5" and "5" all pass the test below; a lone "." does not, nor does a sign.
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // At most 18 decimals: 10^18 times the largest 64-bit tick count, doubled, still fits the
    // 128-bit product below.
    if ((whole.empty() && fraction.empty()) || whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos || fraction.size() > 18)
        throw bad;
    // The last whole second is held back as room for the fraction, which can round up to a full
    // second's ticks. With seconds <= limit, (seconds + 1) * ticksPerSecond does not exceed the
    // largest PrTime.
    const PrTime limit = std::numeric_limits<PrTime>::max() / ticksPerSecond - 1;
    PrTime seconds = 0;
    for (char c : whole) {
        seconds = seconds * 10 + (c - '0');
        if (seconds > limit) throw UsageError{"--time " + text + ": too far into the sequence"};
    }
    // The fraction is held as digits / scale, so leading zeros count: "05" is 5 / 100.
    __int128 scale = 1, digits = 0;
    for (char c : fraction) {
        digits = digits * 10 + (c - '0');
        scale *= 10;
    }
    // Numerator and denominator are doubled so that adding `scale` adds one half before the
    // division truncates. With 1000 ticks per second, "1.2345" gives (2345 * 1000 * 2 + 10000) /
    // 20000 = 235, and 1235 ticks in all.
    const __int128 part = (digits * ticksPerSecond * 2 + scale) / (scale * 2);
    return seconds * ticksPerSecond + static_cast<PrTime>(part);
}

// The label's leading number ("29.97" of "29.97 (NTSC)"); NaN without one.
double leadingNumber(const std::string& label) {
    // strtod() leaves `end` at the start when it finds no number. The NaN returned then compares
    // unequal to every rate, so such a label cannot be chosen in chooseRate().
    const char* start = label.c_str();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? std::nan("") : v;
}

// The frame rate the user chooses: a rate the settings list (by its label's
// number) or any other number of frames per second, as ticks per frame.
struct RateChoice {
    exOneParamValueRec value{};
    // Decides the route in exportJob(): a listed rate is set like a user's choice, any other is
    // passed as a stored setting.
    bool listed = false;
};

// The settings as the exporter first shows them, for the values they list.
std::vector<pr::Param> shownSettings(pr::PremiereHost& host) {
    // Starts an exporter instance just to read its settings and ends it again before the export
    // proper. An empty result is no error for the caller: chooseRate() then finds no listed rate
    // and computes the ticks itself.
    if (host.startupExporter() != 0 || host.beginInstance() != 0) return {};
    std::vector<pr::Param> params;
    // The defaults have to exist before postProcessParams() can work on them, and the chain stops
    // at the first call that fails. The settings are copied out here, ahead of endInstance(), so
    // the result does not depend on the instance.
    if (host.generateDefaultParams() == 0 && host.postProcessParams() == 0 && !host.params().multiGroups().empty())
        params = host.params().multiGroups().front().params;
    host.endInstance();
    return params;
}

RateChoice chooseRate(const std::string& text, const std::vector<pr::Param>& shown, PrTime ticksPerSecond) {
    char* end = nullptr;
    const double fps = std::strtod(text.c_str(), &end);
    // `*end` rejects trailing text such as "24fps", and isfinite() rejects "inf" and "nan", which
    // strtod() accepts. At the upper bound a frame lasts exactly one tick.
    if (text.empty() || *end || !std::isfinite(fps) || fps < 1.0 || fps > double(ticksPerSecond))
        throw UsageError{"--fps " + text + ": a number of frames per second from 1 to the ticks per second is expected"};
    RateChoice choice;
    for (const pr::Param& p : shown) {
        if (p.identifier != ADBEVideoFPS) continue;
        for (const pr::ConstrainedValue& c : p.constrained) {
            // Exact comparison works because both numbers come from decimal text through strtod():
            // "29.97" equals the 29.97 of a label, and "30.00" equals 30. A nearby value such as
            // 29.970 03 is not matched and counts as unlisted.
            if (leadingNumber(c.label) == fps) {
                choice.value = c.value;
                choice.listed = true;
                return choice;
            }
        }
    }
    // Rounded to whole ticks per frame: with 240000 ticks per second, 12.5 frames per second give
    // 19200.
    choice.value = pr::paramTicks(std::llround(double(ticksPerSecond) / fps));
    return choice;
}

// Turns the arguments into a job without running it. An option left at its "not given" value adds
// no entry, so the exporter's own default stays in force. Bad --frames, --time and --fps values
// leave as UsageError.
pr::ExportJob exportJob(const ExportArguments& args, pr::PremiereHost& host) {
    // Without a place for the number, several frames would share one file name.
    if (args.frames > 1 && args.output.find('#') == std::string::npos)
        throw UsageError{"--frames " + std::to_string(args.frames) + ": OUT needs '#' characters for the frame number"};
    const PrTime ticks = host.settings().ticksPerSecond;
    pr::ExportJob job;
    job.pictures = {args.picture};
    job.output = args.output;
    job.frameCount = args.frames;
    job.startTime = ticksOfSeconds(args.time, ticks);
    if (args.bits) job.settings.emplace_back("DPXBitDepth", pr::paramInt(args.bits));
    if (args.packing >= 0) job.settings.emplace_back("DPXPacking", pr::paramInt(args.packing));
    if (args.bigEndian) job.settings.emplace_back("DPXBigEndian", pr::paramBool(true));
    if (args.fieldType >= 0) job.settings.emplace_back(ADBEVideoFieldType, pr::paramInt(args.fieldType));
    if (!args.par.empty()) job.settingTexts.emplace_back(ADBEVideoAspect, args.par);
    if (args.alpha) job.settings.emplace_back(ADBEVideoAlpha, pr::paramBool(true));
    // The settings are asked for just when --fps is given; otherwise no extra exporter instance is
    // started, and `listed` stays false.
    const RateChoice rate = args.fps.empty() ? RateChoice{} : chooseRate(args.fps, shownSettings(host), ticks);
    if (rate.listed) {
        // The list of rates is disabled unless still sequence is on.
        job.settings.emplace_back(ADBEStillSequence, pr::paramBool(true));
        job.settings.emplace_back(ADBEVideoFPS, rate.value);
        // Turned off again after the rate is set, so the switch serves to enable the list and does
        // not change what is exported. The three entries rely on their order.
        if (!args.stillSequence) job.settings.emplace_back(ADBEStillSequence, pr::paramBool(false));
    } else {
        // A rate the list lacks comes as settings saved earlier would bring it.
        if (!args.fps.empty()) job.storedSettings.emplace_back(ADBEVideoFPS, rate.value);
        if (args.stillSequence) job.settings.emplace_back(ADBEStillSequence, pr::paramBool(true));
    }
    return job;
}

// What a written file says of its time: the time code and the frame rate,
// null when undefined or unreadable.
void addWrittenTime(Json& file) {
    // Reads the file back from disk, so the report shows what was really written. Both keys are
    // set in every case, which lets a reader of the report rely on their presence.
    Json timeCode = nullptr, frameRate = nullptr;
    InStream stream;
    dpx::HeaderRecord header;
    if (stream.open(file["path"].get<std::string>().c_str()) && header.readFrom(stream)) {
        const std::string code = header.timeCodeText();
        if (code != "FF:FF:FF:FF") timeCode = code;
        // An undefined field has all its bits set, which read as a float is NaN, and JSON has no
        // number for that; it stays null.
        if (std::isfinite(header.frameRate)) frameRate = header.frameRate;
    }
    file["timeCode"] = timeCode;
    file["frameRate"] = frameRate;
}

// Three results: 0 when exported, 1 when the export or the host failed, 2 when the request itself
// was at fault.
int runExport(const ExportArguments& args) {
    try {
        pr::HostSettings settings;
        // Set before the host is built, since exportJob() reads the tick count back from the host
        // to convert --time and --fps.
        if (args.ticksPerSecond > 0) settings.ticksPerSecond = args.ticksPerSecond;
        pr::PremiereHost host(pluginPath(args.plugin, kPluginName), settings);
        pr::ExportJob job;
        // The job is built inside the outer try because it needs the live host, and a HostError
        // raised on the way still reaches the handler below.
        try {
            job = exportJob(args, host);
        } catch (const UsageError& e) {
            std::cerr << "kestrix-host: " << e.text << "\n";
            return 2;
        }
        const pr::ExportReport report = host.exportFrames(job);
        if (args.json) {
            Json j = pr::exportReportJson(report);
            for (Json& file : j["files"]) addWrittenTime(file);
            if (!report.refusedSetting.empty()) j["refusedSetting"] = report.refusedSetting;
            std::cout << j.dump(2) << "\n";
        } else if (!report.exported) {
            printProblems(report.problems);
            for (const pr::ExportedFile& f : report.files)
                if (f.result != 0) std::cerr << "kestrix-host: exSelExport of " << f.path << " returned " << f.result << "\n";
        }
        // Tested before `exported`, so a setting the exporter refused counts as a wrong request
        // (2) and not as a failed export (1).
        if (!report.refusedSetting.empty()) return 2;
        return report.exported ? 0 : 1;
    } catch (const kestrix::host::HostError& e) {
        std::cerr << "kestrix-host: " << e.what() << "\n";
        return 1;
    }
}

const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    CLI::App* premiere = app.add_subcommand("premiere", "run Kestrix.prm in the simulated Premiere Pro");
    premiere->require_subcommand(1);

    // Separate argument objects for import and export, each kept alive by its own callback until
    // parsing has filled and used it.
    auto in = std::make_shared<ImportArguments>();
    CLI::App* import = premiere->add_subcommand("import", "import a DPX file as a still and deliver its frame");
    import->add_option("FILE", in->file, "the DPX file")->required();
    import->add_option("--format", in->format, "the pixel format asked for (default: the importer's first)")
        ->check(CLI::IsMember({"bgra", "Bgra"}));
    import->add_option("--out", in->out, "write the frame as RGBA PNG, 8-bit for bgra, 16-bit for Bgra");
    import->add_flag("--json", in->json, "print the report as one JSON object");
    import->add_option("--plugin", in->plugin, "the plug-in to load (default: Kestrix.prm beside this program)");
    import->callback([in, &exitCode] { exitCode = runImport(*in); });

    auto out = std::make_shared<ExportArguments>();
    // Named `exp` because `export` is a C++ keyword.
    CLI::App* exp = premiere->add_subcommand("export", "export a picture as DPX frames through the exporter's settings");
    exp->add_option("IN", out->picture, "the PNG picture the sequence shows")->required();
    exp->add_option("OUT", out->output, "the DPX file; '#' characters stand for the frame number")->required();
    exp->add_option("--bits", out->bits, "bit depth")->check(CLI::IsMember({8, 10, 12, 16}));
    // The transformer replaces the word with its number before the text is converted to int, so
    // "b" stores 2.
    exp->add_option("--packing", out->packing, "packing of 10 and 12 bits: packed, a (fill method A), b (method B)")
        ->transform(CLI::Transformer(std::map<std::string, int>{{"packed", 0}, {"a", 1}, {"b", 2}}));
    exp->add_flag("--big-endian", out->bigEndian, "write big-endian files");
    exp->add_flag("--alpha", out->alpha, "include the alpha channel");
    exp->add_option("--fps", out->fps,
                    "frame rate: 10, 15, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 or any other frames per second");
    exp->add_option("--time", out->time, "seconds into the sequence of the first frame (default 0)");
    exp->add_option("--frames", out->frames, "number of consecutive frames to export")->check(CLI::PositiveNumber);
    exp->add_option("--field-type", out->fieldType, "field type: 0 none, 1 upper first, 2 lower first")
        ->check(CLI::IsMember({0, 1, 2}));
    exp->add_option("--par", out->par, "pixel aspect ratio N/D, one the settings offer");
    exp->add_flag("--still-sequence", out->stillSequence, "render to a still sequence");
    // Changes the length of a tick for the whole run, so the same --time and --fps give other tick
    // values.
    exp->add_option("--ticks-per-second", out->ticksPerSecond, "the host's ticks per second")
        ->check(CLI::PositiveNumber);
    exp->add_flag("--json", out->json, "print the report as one JSON object");
    exp->add_option("--plugin", out->plugin, "the plug-in to load (default: Kestrix.prm beside this program)");
    // `exitCode` is captured by reference and carries the result back to the code that started the
    // parsing.
    exp->callback([out, &exitCode] { exitCode = runExport(*out); });
});

}  // namespace

}  // namespace kestrix::host_cli
