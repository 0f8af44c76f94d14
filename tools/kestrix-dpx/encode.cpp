// kestrix-dpx encode: a PNG or raw sample buffer written as a DPX file.
#include <chrono>
#include <exception>
#include <cstdio>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "mapped_file.h"
#include "output_file.h"
#include "sample_scale.h"
#include "write_settings.h"

#include "dpx/checked_math.h"
#include "dpx/code_lists.h"
#include "dpx/header_record.h"
#include "hosts/common/png_file.h"

namespace kestrix::dpx_cli {

namespace {

// The command line's values, filled in while it is parsed and only read afterwards. The defaults
// of width and height stand for "not given"; those of descriptor and type are what a raw input
// gets when the options are left out.
struct EncodeOptions {
    std::string input;
    std::string output;
    WriteSettings settings;
    int repeat = 0;  // 0: not asked for, one untimed encode
    // 0 means not given: --width and --height accept 1 and up, so checkUsage can take a 0 as a
    // missing option.
    uint32_t width = 0;
    uint32_t height = 0;
    int descriptor = 50;
    std::string type = "uint16";
};

// The raw input's sample type (--type takes only these names).
dpx::SampleType rawType(const EncodeOptions& o) {
    return sampleTypeNamed(o.type).value_or(dpx::SampleType::UInt16);
}

// Decided by the name's ending alone, not by the content; a file with another ending goes to the
// PNG reader.
bool rawInput(const EncodeOptions& o) { return endsWith(o.input, ".raw"); }

// What the command line alone gets wrong: options that only a raw input
// takes, and --scale where integers meet integers or floats floats.
void checkUsage(const EncodeOptions& o, const CLI::App& cmd) {
    const bool raw = rawInput(o);
    if (raw && (o.width == 0 || o.height == 0)) usageError("a raw input needs --width and --height");
    // Counts the options on the command line rather than comparing values, so --descriptor 50
    // beside a PNG is refused although 50 is also the default.
    for (const char* option : {"--width", "--height", "--descriptor", "--type"})
        if (!raw && cmd.count(option) > 0)
            usageError(std::string(option) + " applies to a .raw input only; a PNG gives its own");
    // A PNG counts as integer input. --scale needs the two sides to differ: uint16 samples for an
    // integer element compare false == false and are refused, float32 samples for it compare true
    // == false and pass.
    const bool floatInput = raw && isFloat(rawType(o));
    if (!o.settings.scale.empty() && floatInput == o.settings.floatElement())
        usageError(scaleDoesNotApply("the input's samples and the " + std::to_string(o.settings.bits) + "-bit element's",
                                     floatInput));
}

// Maps a raw buffer of exactly width x height x components samples.
bool loadRaw(const EncodeOptions& o, MappedFile& file, ElementSource& source, std::string& error) {
    if (!file.open(o.input, error)) return false;
    const uint64_t size = file.size();
    const dpx::SampleType type = rawType(o);
    // The cast loses nothing, as --descriptor is limited to 0 to 254.
    const uint64_t components = dpx::descriptorComponentCount(static_cast<uint8_t>(o.descriptor));
    uint64_t expected;
    // Width times height, each below 2^32, cannot overflow 64 bits; only the product with the
    // bytes per pixel needs the check. 1920x1080 RGB in uint16 is 2073600 x 6 = 12441600 bytes.
    if (!dpx::checkedMul(uint64_t(o.width) * o.height, components * dpx::HeaderRecord::sampleTypeSize(type), expected)) {
        error = "a " + std::to_string(o.width) + "x" + std::to_string(o.height) + " image is too large";
        return false;
    }
    // A raw buffer has no header to compare with, so its exact length is the one sign that size,
    // descriptor and type fit it. A longer file is refused as well as a shorter one.
    if (size != expected) {
        error = o.input + " holds " + std::to_string(size) + " bytes, " + std::to_string(expected) +
                " expected for " + std::to_string(o.width) + "x" + std::to_string(o.height) + " " + o.type;
        return false;
    }
    // The source points into the file's bytes without copying them, so `file` must stay open until
    // the samples are written. A raw sample fills its type: the bit depth is 8 times its size, 16
    // for uint16.
    source = ElementSource{file.data(), type, 8 * dpx::HeaderRecord::sampleTypeSize(type), o.width, o.height,
                           static_cast<uint8_t>(o.descriptor)};
    return true;
}

// A PNG's samples: grey as descriptor 6, RGB 50, RGBA 51, passed as uint8 or uint16.
bool loadPngSource(const std::string& path, kestrix::png::Image& png, ElementSource& source, std::string& error) {
    // A large image can run out of memory while it is read; caught here, that becomes an ordinary
    // error message.
    try {
        if (!kestrix::png::read(path, png, &error)) return false;
    } catch (const std::exception&) {
        error = path + ": not enough memory";
        return false;
    }
    if (png.channels == 2) {
        error = path + ": grey with alpha is not supported";
        return false;
    }
    // Two channels were refused above, so whatever is neither 1 nor 3 is passed on as RGBA.
    const uint8_t descriptor = png.channels == 1 ? 6 : png.channels == 3 ? 50 : 51;
    // Points into png.samples, so the caller's image must outlive the source.
    source = ElementSource{png.samples.data(), png.bitDepth == 16 ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8,
                           png.bitDepth, png.width, png.height, descriptor};
    return true;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kestrix-dpx encode: %s\n", message.c_str());
    return kExitFailed;
}

int runEncode(const EncodeOptions& o) {
    // Comes before the input is loaded, so that a conflict costs no work.
    std::string error = outputConflict(o.input, o.output);
    if (!error.empty()) return fail(error);
    // Both holders live here, although one run fills only one of them, because `source` points
    // into it through every write below.
    MappedFile raw;
    kestrix::png::Image png;
    ElementSource source{};
    const bool loaded = rawInput(o) ? loadRaw(o, raw, source, error) : loadPngSource(o.input, png, source, error);
    if (!loaded) return fail(error);
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    const int runs = o.repeat > 0 ? o.repeat : 1;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        // Each run writes the whole output again, so the time covers the file's writing but not
        // the input's loading. The null stands where rewrite passes its input's header and user
        // data.
        error = writeDpxFile(o.output, source, o.settings, nullptr);
        total += Clock::now() - start;
        if (!error.empty()) return fail(error);
    }
    if (o.repeat > 0) {
        // The mean over all runs: three that take 45 ms together print 15.00 ms.
        const double ms = std::chrono::duration<double, std::milli>(total).count() / o.repeat;
        std::printf("encoded %s %d times: mean %.2f ms\n", o.output.c_str(), o.repeat, ms);
    }
    return kExitDone;
}

const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    // The options are bound to these fields by reference, and the parse fills them after this
    // function has returned. The callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<EncodeOptions>();
    CLI::App* cmd = app.add_subcommand("encode", "write a PNG or raw buffer as a DPX file");
    cmd->add_option("IN", options->input, "PNG (8 or 16-bit grey, RGB or RGBA) or .raw sample buffer")->required();
    cmd->add_option("OUT", options->output, "DPX file to write")->required();
    addWriteOptions(*cmd, options->settings, "0, user defined");
    cmd->add_option("--repeat", options->repeat, "encode N times and print the mean time")
        ->check(CLI::Range(1, 1000000));
    cmd->add_option("--width", options->width, "raw input: pixels per line")->check(CLI::Range(1u, 0xFFFFFFFFu));
    cmd->add_option("--height", options->height, "raw input: lines")->check(CLI::Range(1u, 0xFFFFFFFFu));
    cmd->add_option("--descriptor", options->descriptor, "raw input: DPX descriptor: 6 luma, 50 RGB (default), 51 RGBA, ...")
        ->check(CLI::Range(0, 254));
    cmd->add_option("--type", options->type, "raw input: sample type (default uint16)")
        ->check(CLI::IsMember({"uint8", "uint16", "float32", "float64"}));
    // Runs once parsing is done, so checkUsage can count the options given. exitCode is held by
    // reference and must outlive the parse.
    cmd->callback([options, cmd, &exitCode] {
        checkUsage(*options, *cmd);
        exitCode = runEncode(*options);
    });
});

}  // namespace

}  // namespace kestrix::dpx_cli
