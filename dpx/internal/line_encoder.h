// Line encoders: convert a caller's samples line by line to an element's bit
// depth, lay them out for its packing, put each storage unit in the file's
// byte order and write every line followed by its end-of-line padding.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif

#include <cstdint>

#include "dpx/sample_type.h"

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
    uint16_t packing;           // the element's packing code
    uint32_t eol;               // end-of-line padding bytes, skipped in the caller's buffer
    uint32_t linePadding;       // zero bytes after each line in the file (fileLinePadding)
    const PaddingBlock* padding;  // zero bytes for the padding; needed when linePadding is nonzero
    bool* status;               // cleared at the first failed write
    bool swap;                  // reverse the bytes of every storage unit
};

// Whether an encoder exists for this bit depth and caller sample type.
bool hasLineEncoder(int bitDepth, SampleType type);

// Bytes one encoded line of n samples takes (without padding); 0 when no
// encoder exists for the bit depth.
uint64_t encodedLineBytes(int bitDepth, uint16_t packing, uint64_t n);

// Zero bytes that follow each encoded line of `lineBytes` in the file: the
// declared end-of-line padding, or, when none is declared, what ends an 8-bit
// line on a 32-bit word, as other DPX writers and readers take such lines.
uint32_t fileLinePadding(int bitDepth, uint64_t lineBytes, uint32_t eol);

// One encoder per bit depth; each returns the bytes written (lines and padding).
uint64_t encode8bitLines(const LineEncoderInput& input);
uint64_t encode10bitLines(const LineEncoderInput& input);
uint64_t encode12bitLines(const LineEncoderInput& input);
uint64_t encode16bitLines(const LineEncoderInput& input);
uint64_t encode32bitLines(const LineEncoderInput& input);
uint64_t encode64bitLines(const LineEncoderInput& input);

// The encoder for `bitDepth`; writes nothing and returns 0 for any other depth.
uint64_t encodeLines(int bitDepth, const LineEncoderInput& input);

}  // namespace dpx
