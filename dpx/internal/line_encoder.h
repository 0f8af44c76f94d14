// Line encoders: convert a caller's samples line by line to an element's bit
// depth, lay them out for its packing, put each storage unit in the file's
// byte order and write every line followed by its end-of-line padding.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/sample_type.h"
#include "internal/element_format.h"

class OutStream;

namespace dpx {

class PaddingBlock;

struct LineEncoderInput {
    OutStream* stream;          // where the lines go
    SampleType type;            // the caller's sample type
    const void* data;           // line k starts k * (n * sample size + eol) bytes in
    uint32_t width;             // pixels per line
    uint32_t height;            // lines
    int components;             // samples per pixel; n = width * components
    Storage storage;            // the element's storage (writeStorage of depth and packing)
    uint32_t eol;               // end-of-line padding bytes, skipped in the caller's buffer
    uint32_t linePadding;       // zero bytes after each line in the file (fileLinePadding)
    const PaddingBlock* padding;  // zero bytes for the padding; needed when linePadding is nonzero
    bool* status;               // cleared at the first failed write
    bool swap;                  // reverse the bytes of every storage unit
};

// Whether an encoder takes samples of this type into this storage.
bool hasLineEncoder(Storage storage, SampleType type);

// Writes every line through the layout of the input's storage; returns the
// bytes written (lines and padding). Writes nothing for Storage::None.
uint64_t encodeLines(const LineEncoderInput& input);

}  // namespace dpx
