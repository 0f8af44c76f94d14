// kestrix-dpx rewrite: element 0 of a DPX file written again at other settings.
#include <cstdio>
#include <memory>
#include <exception>
#include <vector>

#include "command.h"
#include "write_settings.h"

#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "dpx/stream.h"

namespace kestrix::dpx_cli {

namespace {

struct RewriteOptions {
    std::string input;
    std::string output;
    WriteSettings settings;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "kestrix-dpx rewrite: %s\n", message.c_str());
    return 1;
}

int runRewrite(const RewriteOptions& o) {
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
    if (!reader.canDecode(0, type))
        return fail("cannot decode element 0 of " + o.input + ": " + dpx::readErrorText(reader.lastError()));
    uint64_t bytes;
    const dpx::Region image{0, 0, static_cast<int32_t>(width - 1), static_cast<int32_t>(height - 1)};
    if (width == 0 || height == 0 || width > 0x80000000u || height > 0x80000000u ||
        !reader.regionBufferSize(0, image, type, bytes) ||
        bytes > 2 * uint64_t(0xFFFFFFFFu)) {  // no element's data widens more than that
        return fail(o.input + ": image size " + std::to_string(width) + "x" + std::to_string(height) +
                    " cannot be decoded");
    }
    std::vector<uint8_t> samples;
    try {
        samples.resize(static_cast<size_t>(bytes));
    } catch (const std::exception&) {
        return fail("not enough memory for " + std::to_string(bytes) + " bytes of samples");
    }
    if (!reader.decodeElementImage(0, samples.data()))
        return fail("cannot decode element 0 of " + o.input + ": " + dpx::readErrorText(reader.lastError()));
    in.close();

    // The decoded buffer is tight: the file is written without end-of-line padding.
    const ElementSource source{samples.data(), type, width, height, h.elements[0].descriptor};
    const std::string error = writeDpxFile(o.output, source, o.settings, &h);
    return error.empty() ? 0 : fail(error);
}

const RegisterCommand registration([](CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RewriteOptions>();
    CLI::App* cmd = app.add_subcommand("rewrite", "write element 0 of a DPX file again at other settings");
    cmd->add_option("IN", options->input, "DPX file to read")->required();
    cmd->add_option("OUT", options->output, "DPX file to write")->required();
    addWriteOptions(*cmd, options->settings);
    cmd->callback([options, &exitCode] { exitCode = runRewrite(*options); });
});

}  // namespace

}  // namespace kestrix::dpx_cli
