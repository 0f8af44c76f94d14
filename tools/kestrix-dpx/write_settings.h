// Output settings shared by the commands that write DPX files: bit depth,
// packing and byte order, and the writing of one element from a buffer.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "dpx/sample_type.h"

namespace dpx {
struct HeaderRecord;
}

namespace kestrix::dpx_cli {

struct WriteSettings {
    int bits = 10;
    std::string packing;          // "packed" (any depth), "a" or "b" (10 and 12 bits only);
                                  // empty: a for 10 and 12 bits, packed otherwise
    std::string endian = "big";   // "little" or "big"

    uint16_t packingCode() const;
    std::string check() const;  // empty, or what is wrong with the combination
    bool bigEndian() const { return endian == "big"; }
};

// Adds --bits, --packing and --endian to a subcommand; a combination that
// check() refuses ends the parse as a usage error.
void addWriteOptions(CLI::App& command, WriteSettings& settings);

// What the element holds and where it comes from.
struct ElementSource {
    const void* data;          // tight lines from the top, components adjacent
    dpx::SampleType type;
    uint32_t width;
    uint32_t height;
    uint8_t descriptor;
};

// Writes one DPX file with one element. `base` (may be null) gives the header
// fields to keep; the file information, image size and element are set here.
// Returns an empty text on success, or what went wrong.
std::string writeDpxFile(const std::string& path, const ElementSource& source, const WriteSettings& settings,
                         const dpx::HeaderRecord* base);

}  // namespace kestrix::dpx_cli
