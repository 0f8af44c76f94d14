// Why a reader call returned false (dpx::Reader::lastError).
#pragma once

namespace dpx {

enum class ReadError : int {
    None = 0,                   // the last call succeeded
    NoStream,                   // no stream attached
    InvalidArgument,            // a null buffer, or a sample type outside 0 to 4
    NotDpx,                     // the first four bytes are no DPX magic number
    NoSuchElement,              // no element has the descriptor, or the index is outside 0 to 7
                                // or names an unused element (descriptor 0xFF)
    RunLengthEncoded,           // the element is run-length encoded: the library has no decoder
    UnsupportedDepthOrPacking,  // a bit depth other than 8, 10, 12, 16, 32, 64 (1-bit included),
                                // or 10 bits with a packing other than 0, 1, 2
    RegionOutsideImage,         // the region reaches outside the image, or the image is empty
    SizeTooLarge,               // a size or count too large to compute or to address
    DataPastEndOfFile,          // the data end past the end of the file, or lie beyond the
                                // last position a stream can seek to
    NoDataOffset,               // the element's data offset is undefined or lies inside the
                                // generic header (below 1664); for element 0, whose offset 0
                                // or undefined gives way to imageOffset, so does imageOffset
    OutOfMemory,                // an allocation failed (the decode call then throws std::bad_alloc)
    StreamFailed,               // a seek was refused, or a read stopped short before the end
    NoHeader,                   // no header loaded from the attached stream: loadHeader not
                                // called since attachStream, or it failed
};

// A short English text for `error`, such as "run-length encoded"; never null.
const char* readErrorText(ReadError error);

}  // namespace dpx
