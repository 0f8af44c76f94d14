// Line encoders: convert a caller's samples line by line to an element's bit
// depth, lay them out for its packing, put each storage unit in the file's
// byte order and hand every line, followed by its end-of-line padding, to a
// block writer. Lines are encoded in the block itself.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/sample_type.h"
#include "internal/element_format.h"

namespace dpx {

class BlockWriter;

struct LineEncoderInput {
    BlockWriter* out;           // where the lines go
    SampleType type;            // the caller's sample type
    const void* data;           // line k starts k * (n * sample size + eol) bytes in
    uint32_t width;             // pixels per line
    uint32_t height;            // lines
    int components;             // samples per pixel; n = width * components
    Storage storage;            // the element's storage (writeStorage of depth and packing)
    uint32_t eol;               // end-of-line padding bytes, skipped in the caller's buffer
    uint32_t linePadding;       // zero bytes after each line in the file (fileLinePadding)
    bool swap;                  // reverse the bytes of every storage unit
};

// Whether an encoder takes samples of this type into this storage.
bool hasLineEncoder(Storage storage, SampleType type);

// Hands every line, laid out for the input's storage, to the block writer;
// false at the first failed write, or for a sample type no encoder takes.
// Nothing for Storage::None. Samples stored as the caller's type, with no
// bytes to reverse, go as the caller's bytes: a tight element in one piece.
bool encodeLines(const LineEncoderInput& input);

}  // namespace dpx
