// kestrix-dpx rewrite: element 0 of a DPX file written again at other settings.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "command.h"
#include "output_file.h"
#include "sample_scale.h"
#include "write_settings.h"

#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "dpx/stream.h"

namespace kestrix::dpx_cli {

namespace {

// The parser writes straight into these fields, and runRewrite reads them once the subcommand's
// callback fires.
struct RewriteOptions {
    std::string input;
    std::string output;
    WriteSettings settings;
};

// Returns the failure exit code as well as printing, so a caller can report and leave in one
// return statement.
int fail(const std::string& message) {
    std::fprintf(stderr, "kestrix-dpx rewrite: %s\n", message.c_str());
    return kExitFailed;
}

// The header's user data, none when userSize is undefined. Empty text, or
// what went wrong.
std::string loadUserData(const std::string& path, dpx::Reader& reader, std::vector<uint8_t>& data) {
    const uint32_t size = reader.header.userSize;
    if (size == 0 || size == 0xFFFFFFFFu) return std::string();
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size(path, ec);
    // The order of the tests matters: the file must hold a whole header before its size is
    // subtracted, or the unsigned difference would wrap to a huge number. Checking here also keeps
    // a header that claims 4000000000 bytes in a small file from causing that allocation below.
    if (ec || fileSize < sizeof(dpx::HeaderRecord) || fileSize - sizeof(dpx::HeaderRecord) < size)
        return path + ": its " + std::to_string(size) + " bytes of user data run past the end of the file";
    try {
        data.resize(size);
    } catch (const std::exception&) {
        return "not enough memory for " + std::to_string(size) + " bytes of user data";
    }
    if (!reader.loadUserData(data.data()))
        return "cannot read the user data of " + path + ": " + dpx::readErrorText(reader.lastError());
    return std::string();
}

// Everything is read into memory and the input closed before writing starts, so a failure to read
// or decode returns before writeDpxFile is called.
int runRewrite(const RewriteOptions& o) {
    const std::string conflict = outputConflict(o.input, o.output);
    if (!conflict.empty()) return fail(conflict);
    InStream in;
    if (!in.open(o.input.c_str())) return fail("cannot open " + o.input);
    dpx::Reader reader;
    reader.attachStream(&in);
    if (!reader.loadHeader()) return fail(o.input + ": " + dpx::readErrorText(reader.lastError()));
    const dpx::HeaderRecord& h = reader.header;
    if (h.elements[0].descriptor == 0xFF) return fail(o.input + " has no element 0");

    const uint32_t width = h.imageWidth();
    const uint32_t height = h.imageHeight();
    const dpx::SampleType type = h.sampleTypeOf(0);
    // Equal flags mean both sides hold integers or both hold floats, so no scaling takes place and
    // a given --scale is refused. A 10-bit input written at 16 bits fails here with --scale raw,
    // while the same input written at 32 bits passes.
    if (!o.settings.scale.empty() && isFloat(type) == o.settings.floatElement())
        return fail(scaleDoesNotApply("the samples of " + o.input + " and of the " + std::to_string(o.settings.bits) +
                                          "-bit element", isFloat(type)));
    // The size rule of every host, before anything is allocated.
    uint64_t bytes;
    // On success this also supplies `bytes`, the size of the buffer that decodeElementImage fills
    // below.
    if (!reader.checkFrame(0, type, bytes))
        return fail("cannot decode " + o.input + ": " + dpx::readErrorText(reader.lastError()));
    if (width > 0x80000000u || height > 0x80000000u)
        return fail(o.input + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
                    " cannot be decoded");
    std::vector<uint8_t> samples;
    try {
        samples.resize(static_cast<size_t>(bytes));
    } catch (const std::exception&) {
        return fail("not enough memory for " + std::to_string(bytes) + " bytes of samples");
    }
    if (!reader.decodeElementImage(0, samples.data()))
        return fail("cannot decode element 0 of " + o.input + ": " + dpx::readErrorText(reader.lastError()));
    std::vector<uint8_t> userData;
    const std::string unread = loadUserData(o.input, reader, userData);
    if (!unread.empty()) return fail(unread);
    in.close();

    // The decoded buffer is tight: the file is written without end-of-line padding.
    const ElementSource source{samples.data(), type, h.elements[0].bitDepth, width, height, h.elements[0].descriptor};
    // Holds references only, `h` being the header inside `reader`, so `reader` and `userData` must
    // outlive the write.
    const SourceFile from{h, userData};
    const std::string error = writeDpxFile(o.output, source, o.settings, &from);
    return error.empty() ? kExitDone : fail(error);
}

// A namespace-scope object, so its constructor hands over the lambda during static initialization,
// without a call from elsewhere in this file.
const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    // Shared ownership because parsing happens after this lambda returns: the options are bound by
    // reference to these fields, and the copy of the pointer held by the callback keeps them
    // alive.
    auto options = std::make_shared<RewriteOptions>();
    CLI::App* cmd = app.add_subcommand("rewrite", "write element 0 of a DPX file again at other settings");
    cmd->add_option("IN", options->input, "DPX file to read")->required();
    cmd->add_option("OUT", options->output, "DPX file to write")->required();
    addWriteOptions(*cmd, options->settings, "the input's");
    cmd->callback([options, &exitCode] { exitCode = runRewrite(*options); });
});

}  // namespace

}  // namespace kestrix::dpx_cli
