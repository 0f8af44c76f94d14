// Reader::checkFrame: the one size rule every host applies before it
// allocates a frame.
#include "dpx/checked_math.h"
#include "dpx/limits.h"
#include "dpx/reader.h"
#include "dpx/stream.h"
#include "internal/codec.h"
#include "internal/data_start.h"
#include "internal/element_format.h"
#include "internal/element_read_stream.h"
#include "internal/stream_seek.h"

namespace dpx {

namespace {

// Bytes of the whole image of `element` in `type`; false past 2^64 - 1.
bool frameBytes(const HeaderRecord& header, int32_t element, SampleType type, uint64_t& bytes) {
    // Holds the running product, and && stops at the first overflow. 1920 x 1080 pixels of 3
    // components give 6220800 samples, or 12441600 bytes as UInt16.
    uint64_t samples;
    return checkedMul(uint64_t(header.pixelsPerLine), uint64_t(header.linesPerElement), samples) &&
           checkedMul(samples, static_cast<uint64_t>(header.componentCount(element)), samples) &&
           checkedMul(samples, static_cast<uint64_t>(HeaderRecord::sampleTypeSize(type)), bytes);
}

// The file position of the element's last stored byte; false when it lies
// past what a stream can reach.
bool lastStoredByte(const HeaderRecord& header, int32_t element, const ElementFormat& format,
                    uint64_t& position) {
    uint64_t span;
    // The last line counts without its padding, so a file may end right after its samples. With
    // lineBytes 10, stride 12, 3 lines and data at 2048, the sum is 2 * 12 + 10 + 2048 = 2082, and
    // the last byte is at 2081.
    if (!checkedMul(format.stride, uint64_t(header.linesPerElement) - 1, span) ||
        !checkedAdd(span, format.lineBytes, span) ||
        !checkedAdd(span, uint64_t(dataStart(header, element)), position) || position == 0)
        return false;
    position -= 1;
    return position <= kMaxStreamPosition;
}

}  // namespace

// Checks the arguments and the size in memory before it touches the stream; bytes is set only on
// success.
bool Reader::checkFrame(int32_t element, SampleType type, uint64_t& bytes) {
    if (element < 0 || element >= kMaxElements) return fail(ReadError::NoSuchElement);
    const int t = static_cast<int>(type);
    if (t < 0 || t > 4) return fail(ReadError::InvalidArgument);
    // Has to come before lastStoredByte, where a line count of zero would wrap when one is
    // subtracted.
    if (header.pixelsPerLine == 0 || header.linesPerElement == 0) return fail(ReadError::RegionOutsideImage);
    uint64_t size;
    if (!frameBytes(header, element, type, size) || size > kMaxFrameBytes)
        return fail(ReadError::SizeTooLarge);
    if (!canDecode(element, type)) return false;

    if (!headerReady()) return false;
    ElementFormat format;
    if (!readFormat(header, element, *elementStream, format)) return fail(ReadError::SizeTooLarge);
    uint64_t position;
    if (!lastStoredByte(header, element, format, position)) return fail(ReadError::DataPastEndOfFile);
    unsigned char probe;
    if (!seekToPosition(*inStream, position)) return fail(ReadError::StreamFailed);
    // Reading the one last byte shows that the file reaches that far without loading the frame.
    // The seek comes after readFormat, which may itself read through elementStream.
    if (inStream->readRaw(&probe, 1) != 1) return fail(shortReadReason(*inStream));
    bytes = size;
    lastError_ = ReadError::None;
    return true;
}

}  // namespace dpx
