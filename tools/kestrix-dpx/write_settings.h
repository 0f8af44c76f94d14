// Output settings shared by the commands that write DPX files: bit depth,
// packing, byte order, element codes and float scale, and the writing of one
// element from a buffer.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "dpx/sample_type.h"
#include "element_codes.h"

namespace dpx {
struct HeaderRecord;
}

namespace kestrix::dpx_cli {

struct WriteSettings {
    int bits = 10;
    std::string packing;          // "packed" (any depth), "a" or "b" (10 and 12 bits only);
                                  // empty: a for 10 and 12 bits, packed otherwise
    std::string endian = "big";   // "little" or "big"
    ElementCodes codes;
    std::string scale;            // "unit", "raw", or empty (not given: unit)

    uint16_t packingCode() const;
    std::string check() const;  // empty, or what is wrong with the combination
    bool bigEndian() const { return endian == "big"; }
    bool floatElement() const { return bits == 32 || bits == 64; }
};

// Adds --bits, --packing, --endian, --transfer, --colorimetric and --scale to
// a subcommand; a combination that check() refuses ends the parse as a usage
// error. `keptCodes` says what the element codes are when not given.
void addWriteOptions(CLI::App& command, WriteSettings& settings, const std::string& keptCodes);

// What the element holds and where it comes from.
struct ElementSource {
    const void* data;          // tight lines from the top, components adjacent
    dpx::SampleType type;
    int bits;                  // integer samples: the depth whose values their top bits hold
    uint32_t width;
    uint32_t height;
    uint8_t descriptor;
};

// What rewrite carries over from its input file.
struct SourceFile {
    const dpx::HeaderRecord& header;
    const std::vector<uint8_t>& userData;  // the header's userSize bytes
};

// Writes one DPX file with one element, through a temporary file renamed into
// place (output_file.h). `from` (may be null) gives the header fields and the
// user data to keep; the file information, image size and element are set
// here, integer samples meeting a floating-point element or the other way
// round on the scale sample_scale.h describes. Returns an empty text on
// success, or what went wrong; on failure no file is left at `path` that was
// not there before.
std::string writeDpxFile(const std::string& path, const ElementSource& source, const WriteSettings& settings,
                         const SourceFile* from);

}  // namespace kestrix::dpx_cli
