/*
 * Maps a ReadError to a fixed English phrase held in a string literal, so the caller neither frees
 * nor alters the text.
 */
#include "dpx/read_error.h"

namespace dpx {

const char* readErrorText(ReadError error) {
    switch (error) {
    case ReadError::None: return "no error";
    case ReadError::NoStream: return "no stream attached";
    case ReadError::InvalidArgument: return "invalid argument";
    case ReadError::NotDpx: return "not a DPX file";
    case ReadError::NoSuchElement: return "no such element";
    case ReadError::RunLengthEncoded: return "run-length encoded";
    case ReadError::UnsupportedDepthOrPacking: return "unsupported bit depth or packing";
    case ReadError::RegionOutsideImage: return "region outside the image";
    case ReadError::SizeTooLarge: return "size too large";
    case ReadError::DataPastEndOfFile: return "data past the end of the file";
    case ReadError::NoDataOffset: return "no data offset past the header";
    case ReadError::OutOfMemory: return "out of memory";
    case ReadError::StreamFailed: return "stream failed";
    case ReadError::NoHeader: return "no header loaded";
    }
    // Reached only by a value without a case above, such as an integer cast to ReadError. With no
    // default label, compilers that warn about unhandled enumerators can point out a code that has
    // no text.
    return "unknown error";
}

}  // namespace dpx
