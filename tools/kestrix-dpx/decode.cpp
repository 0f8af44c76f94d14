// kestrix-dpx decode FILE.dpx [OUT]: decodes a region of one element, as a
// host does, into a raw buffer or a PNG file, and times repeated decodes.
#include <IlmThreadPool.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "command.h"
#include "frame_buffer.h"
#include "output_file.h"
#include "sample_scale.h"
#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "dpx/stream.h"
#include "hosts/common/png_file.h"

namespace kestrix::dpx_cli {

namespace {

// The text options are empty when not given. For descriptor and threads, -1 marks an option left
// out, a value the command line cannot supply because both ranges start at 0.
struct DecodeOptions {
    std::string input;
    std::string output;
    std::string type;
    std::string scale;  // empty: not given (unit)
    std::string region;
    int descriptor = -1;
    int threads = -1;
    int repeat = 1;
};

// Reads four comma-separated integers; the stream skips spaces around them. `region` is written
// only on success. Corners are inclusive, so "0,0,99,49" is 100 columns by 50 rows.
bool parseRegion(const std::string& text, dpx::Region& region) {
    std::istringstream in(text);
    long long v[4];
    char comma;
    for (int i = 0; i < 4; ++i) {
        if (!(in >> v[i])) return false;
        // Reading into long long lets 2147483648 be refused here; the casts to int32_t below would
        // otherwise change its value.
        if (v[i] < INT32_MIN || v[i] > INT32_MAX) return false;
        if (i < 3 && (!(in >> comma) || comma != ',')) return false;
    }
    // Anything but white space after the fourth number refuses the text, as in "0,0,9,9,9" or
    // "0,0,9,9x".
    if (in >> comma) return false;
    region = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
              static_cast<int32_t>(v[3])};
    return true;
}

int fail(const std::string& message) {
    std::cerr << "kestrix-dpx decode: " << message << "\n";
    return kExitFailed;
}

// The ending is compared with case, so "a.PNG" does not count as PNG and checkUsage refuses it.
bool pngOutput(const DecodeOptions& o) { return endsWith(o.output, ".png"); }

bool pngType(dpx::SampleType type) { return type == dpx::SampleType::UInt8 || type == dpx::SampleType::UInt16; }

// What the command line alone gets wrong.
void checkUsage(const DecodeOptions& o) {
    // Parsed only to test the text; runDecode parses it again once the image size is known.
    dpx::Region region;
    if (!o.region.empty() && !parseRegion(o.region, region)) usageError("--region must be LEFT,TOP,RIGHT,BOTTOM");
    if (!o.output.empty() && !pngOutput(o) && !endsWith(o.output, ".raw")) usageError("OUT must end in .raw or .png");
    // The dereference relies on the IsMember check of --type, which admits just the names
    // sampleTypeNamed knows. Without --type the type depends on the file, so runDecode repeats the
    // test after reading the header.
    if (pngOutput(o) && !o.type.empty() && !pngType(*sampleTypeNamed(o.type)))
        usageError("PNG output needs --type uint8 or uint16");
}

// Writes the output file through a temporary one. Empty text, or what went wrong.
std::string writeOutput(const DecodeOptions& o, const void* samples, uint64_t bytes, uint32_t columns, uint32_t rows,
                        int components, dpx::SampleType type) {
    OutputFile file;
    std::string error;
    if (!file.create(o.output, error)) return error;
    const std::string& path = file.temporaryPath();
    if (pngOutput(o)) {
        // The choice of 8 or 16 bits holds only because callers let no other type than UInt8 and
        // UInt16 through to PNG.
        if (!kestrix::png::write(path, samples, columns, rows, components, type == dpx::SampleType::UInt8 ? 8 : 16,
                                 &error))
            return error;
    } else {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return "cannot create " + o.output;
        const bool written = std::fwrite(samples, 1, static_cast<size_t>(bytes), out) == bytes;
        // fclose comes first in the condition so that the file is closed after a short write too.
        // Its result counts because buffered bytes may reach the disk only then, and a full disk
        // shows up here.
        if (std::fclose(out) != 0 || !written) return "cannot write " + o.output;
    }
    return file.commit(error) ? std::string() : error;
}

// One decode with a fresh stream and reader, as a host decodes each frame.
// An empty text, or why it failed.
std::string decodeOnce(const DecodeOptions& o, dpx::SampleType type, dpx::Region region, uint8_t descriptor,
                       void* buffer) {
    // Opening the file and loading the header happen here on every call, so the mean printed for
    // --repeat includes both.
    InStream stream;
    if (!stream.open(o.input.c_str())) return "cannot open " + o.input;
    dpx::Reader reader;
    reader.attachStream(&stream);
    const bool ok = reader.loadHeader() && reader.decodeRegion(buffer, type, region, descriptor);
    // Taken before the stream is detached, so that the message tells of the load or decode that
    // failed.
    const dpx::ReadError why = reader.lastError();
    reader.attachStream(nullptr);
    stream.close();
    return ok ? std::string() : "cannot decode " + o.input + ": " + dpx::readErrorText(why);
}

int runDecode(const DecodeOptions& o) {
    const std::string conflict = outputConflict(o.input, o.output);
    if (!conflict.empty()) return fail(conflict);
    // This stream and reader serve only to check the request against the header; decodeOnce opens
    // its own. The reader outlives its stream here: the header and the region sizes are still
    // asked of it after the detach.
    InStream stream;
    if (!stream.open(o.input.c_str())) return fail("cannot open " + o.input);
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (!reader.loadHeader()) return fail(o.input + ": " + dpx::readErrorText(reader.lastError()));
    const dpx::HeaderRecord& header = reader.header;

    int element = 0;
    if (o.descriptor >= 0) {
        element = reader.findElement(static_cast<uint8_t>(o.descriptor));
        if (element < 0) return fail("no element has descriptor " + std::to_string(o.descriptor));
    } else if (header.elements[0].descriptor == 0xFF) {
        return fail("element 0 is not defined");
    }
    const uint8_t descriptor = header.elements[element].descriptor;

    // Integers asked for as floating point, or floats as integers, are
    // decoded as they are and then put on the 0-1 scale (sample_scale.h).
    const dpx::SampleType natural = header.sampleTypeOf(element);
    const dpx::SampleType type = o.type.empty() ? natural : *sampleTypeNamed(o.type);
    // True when exactly one of the two types is floating point. A uint16 element asked for as
    // uint8 does not cross, so the reader converts it directly and a given --scale is refused as
    // having no effect.
    const bool crossing = isFloat(natural) != isFloat(type);
    if (!o.scale.empty() && !crossing)
        return fail(scaleDoesNotApply("the element's samples and the decoded ones", isFloat(type)));
    const bool unit = crossing && !rawScale(o.scale);
    // With unit scaling the reader delivers the element's own type and the conversion follows
    // after the decode. A uint16 element with --type float32 is decoded as uint16 and turned into
    // floats at the end; with raw scaling it is decoded straight to float32.
    const dpx::SampleType decoded = unit ? natural : type;
    // The size rule of every host, in the decoded type and in the one written,
    // before anything is allocated.
    uint64_t frameBytes;
    // Only the verdict is used; frameBytes is overwritten by the second call. Both types are
    // checked since the converted frame can be the larger: uint8 samples written as float32 take
    // four times the room.
    const bool fits = reader.checkFrame(element, decoded, frameBytes) &&
                      (type == decoded || reader.checkFrame(element, type, frameBytes));
    const dpx::ReadError why = reader.lastError();
    reader.attachStream(nullptr);
    stream.close();
    if (!fits) return fail("cannot decode " + o.input + ": " + dpx::readErrorText(why));

    const uint32_t width = header.imageWidth(), height = header.imageHeight();
    // The largest size let through, 0x80000000, gives a last coordinate of 2147483647, which just
    // fits int32_t.
    if (width > 0x80000000u || height > 0x80000000u) return fail("the image has no usable size");
    dpx::Region region{0, 0, static_cast<int32_t>(width - 1), static_cast<int32_t>(height - 1)};
    // The result can be ignored: checkUsage has already accepted this same text.
    if (!o.region.empty()) parseRegion(o.region, region);
    region.normalise();
    uint64_t bytes, outBytes;
    if (!reader.regionBufferSize(element, region, decoded, bytes) ||
        !reader.regionBufferSize(element, region, type, outBytes)) {
        if (reader.lastError() == dpx::ReadError::RegionOutsideImage)
            return fail("the region reaches outside the " + std::to_string(width) + "x" +
                        std::to_string(height) + " image");
        return fail("the region is too large");
    }
    if (bytes > SIZE_MAX || outBytes > SIZE_MAX) return fail("the region is too large");

    const int components = header.componentCount(element);
    // Widened before subtracting, so the arithmetic is not done in int32_t. The 1 is added because
    // both corners belong to the region: 0 to 1919 is 1920 columns.
    const uint64_t columns = static_cast<uint64_t>(region.right) - region.left + 1;
    const uint64_t rows = static_cast<uint64_t>(region.bottom) - region.top + 1;

    const bool png = pngOutput(o);
    if (png && !pngType(type)) return fail("PNG output of a floating-point element needs --type uint8 or uint16");
    if (png && !(components == 1 || components == 3 || components == 4))
        return fail("PNG output needs an element of 1, 3 or 4 components");

    // hardware_concurrency may return 0 when it cannot tell, which then means decoding inline. The
    // pool must be sized before touchPages, which shares its work out by the number of workers.
    const int threads = o.threads >= 0 ? o.threads : static_cast<int>(std::thread::hardware_concurrency());
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(threads);

    // One buffer for every decode; its pages touched before the first, so
    // that the mean per decode shows decoding, not the first use of fresh memory.
    FrameBuffer buffer;
    if (!buffer.allocate(bytes)) return fail("not enough memory for the decoded region");
    buffer.touchPages();

    double total = 0;
    for (int i = 0; i < o.repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::string error = decodeOnce(o, decoded, region, descriptor, buffer.data());
        if (!error.empty()) {
            // The workers are dropped on this way out as well as after the loop.
            IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
            return fail(error);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
    if (o.repeat > 1) {
        const double mean = total / o.repeat;
        // The rate counts decoded bytes, before any conversion, in units of 10^6: 8294400 bytes at
        // a mean of 4 ms print as 2073.6 MB/s.
        std::printf("%d decodes, mean %.3f ms, %.1f MB/s of output\n", o.repeat, mean * 1e3,
                    static_cast<double>(bytes) / mean / 1e6);
    }

    // Without OUT the samples are dropped, and the conversion to the 0-1 scale is neither done nor
    // timed.
    if (o.output.empty()) return kExitDone;
    const void* samples = buffer.data();
    std::unique_ptr<unsigned char[]> scaled;
    if (unit) {
        scaled.reset(new (std::nothrow) unsigned char[static_cast<size_t>(outBytes)]);
        if (!scaled) return fail("not enough memory for the decoded region");
        // Counts samples, not pixels: a 10x10 region of 3 components has 300.
        const size_t n = static_cast<size_t>(columns * rows * components);
        // `unit` implies that exactly one of the types is floating point, so the target type alone
        // tells the direction.
        if (isFloat(type))
            integersToUnit(buffer.data(), natural, header.elements[element].bitDepth, scaled.get(), type, n);
        else
            unitToIntegers(buffer.data(), natural, scaled.get(), type, 8 * dpx::HeaderRecord::sampleTypeSize(type), n);
        samples = scaled.get();
    }
    const std::string error = writeOutput(o, samples, outBytes, static_cast<uint32_t>(columns),
                                          static_cast<uint32_t>(rows), components, type);
    return error.empty() ? kExitDone : fail(error);
}

// Constructing this object at program start puts the setup into the registry, before main runs the
// subcommands.
const RegisterCommand registerDecode([](CLI::App& app, int& exitCode) {
    auto* cmd = app.add_subcommand("decode", "decode a region of a DPX element to a raw buffer or PNG");
    // CLI11 keeps references to these fields and fills them while parsing. The callback's copy of
    // the pointer keeps them alive after this setup function has returned.
    auto o = std::make_shared<DecodeOptions>();
    cmd->add_option("FILE", o->input, "DPX file")->required();
    cmd->add_option("OUT", o->output, "output: .raw (the decoded buffer) or .png");
    cmd->add_option("--type", o->type, "uint8, uint16, uint32, float32 or float64 (default: the element's own)")
        ->check(CLI::IsMember({"uint8", "uint16", "uint32", "float32", "float64"}));
    addScaleOption(*cmd, o->scale);
    cmd->add_option("--region", o->region, "LEFT,TOP,RIGHT,BOTTOM, corners inclusive (default: the whole image)");
    cmd->add_option("--descriptor", o->descriptor, "descriptor of the element to decode (default: element 0's)")
        ->check(CLI::Range(0, 255));
    cmd->add_option("--threads", o->threads, "worker threads of the pool; 0 decodes inline (default: processors)")
        ->check(CLI::Range(0, 1024));
    cmd->add_option("--repeat", o->repeat, "decode N times, each with a fresh stream and reader, and print the mean")
        ->check(CLI::Range(1, 1000000));
    cmd->callback([o, &exitCode] {
        // Throws on a usage error, so runDecode does not start and runSubcommands turns the
        // exception into kExitUsage.
        checkUsage(*o);
        exitCode = runDecode(*o);
    });
});

}  // namespace

}  // namespace kestrix::dpx_cli
