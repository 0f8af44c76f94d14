#include "dpx/writer.h"

#include <ctime>

#include "internal/block_writer.h"
#include "internal/byte_order.h"
#include "dpx/checked_math.h"
#include "internal/code_value.h"
#include "internal/element_format.h"
#include "internal/line_encoder.h"
#include "dpx/stream.h"

namespace dpx {

Writer::Writer()
    : fileOffset(0), outStream(nullptr), state_(WriterState::Ready), written_(0) {}

Writer::~Writer() = default;

// A written header that changes has to be written again; once an element is
// out, the header stays as it is.
bool Writer::headerMayChange() {
    if (state_ == WriterState::HeaderWritten) state_ = WriterState::Ready;
    return state_ == WriterState::Ready;
}

void Writer::setOutStream(OutStream* stream) {
    if (headerMayChange()) outStream = stream;
}

void Writer::setFileInformation(const char* fileName, const char* creationDate, const char* creator,
                                const char* project, const char* copyright, uint32_t encryptKey,
                                bool otherByteOrder) {
    if (!headerMayChange()) return;
    if (fileName) header.setFileName(fileName);
    if (creationDate) {
        header.setCreationDate(creationDate);
    } else {
        header.setCreationTime(static_cast<int64_t>(std::time(nullptr)));
    }
    header.setCreator(creator ? creator : "Kestrix DPX library");
    if (project) header.setProject(project);
    if (copyright) header.setCopyright(copyright);
    header.encryptKey = encryptKey;
    if (otherByteOrder) header.magic = swap32(header.magic);
}

void Writer::setImageSize(uint32_t width, uint32_t height) {
    if (!headerMayChange()) return;
    header.pixelsPerLine = width;
    header.linesPerElement = height;
    header.imageOrientation = 0;
}

void Writer::defineElement(int index, uint8_t descriptor, uint8_t bitDepth, uint8_t transfer,
                           uint8_t colorimetric, uint16_t packing, int encoding, uint32_t dataSign,
                           uint32_t lowData, float lowQuantity, uint32_t highData, float highQuantity,
                           uint32_t endOfLinePadding, uint32_t endOfImagePadding) {
    if (index < 0 || index >= kMaxElements || !headerMayChange()) return;
    ElementRecord& e = header.elements[index];
    e.dataSign = dataSign;
    e.lowData = lowData;
    e.lowQuantity = lowQuantity;
    e.highData = highData;
    e.highQuantity = highQuantity;
    e.descriptor = descriptor;
    e.transfer = transfer;
    e.colorimetric = colorimetric;
    e.bitDepth = bitDepth;
    e.packing = packing;
    e.encoding = codeValue(encoding != 0 ? EncodingCode::RunLength : EncodingCode::None);
    e.endOfLinePadding = endOfLinePadding;
    e.endOfImagePadding = endOfImagePadding;
    header.recountElements();
}

bool Writer::writeHeader() {
    if (state_ != WriterState::Ready && state_ != WriterState::HeaderWritten) return false;
    if (!outStream) return false;
    // A refused seek wrote nothing: a header already written is still whole.
    if (!outStream->seek(0, FromStart)) return false;
    fileOffset = 2048;
    state_ = WriterState::Ready;
    if (!header.writeTo(*outStream)) return false;
    state_ = WriterState::HeaderWritten;
    return true;
}

bool Writer::elementMayFollow(int index) const {
    return (state_ == WriterState::HeaderWritten || state_ == WriterState::ElementsWritten) &&
           (written_ & (1u << index)) == 0;
}

void Writer::elementDone(int index, bool ok) {
    state_ = ok ? WriterState::ElementsWritten : WriterState::Failed;
    if (ok) written_ = static_cast<uint8_t>(written_ | (1u << index));
}

bool Writer::usable(int index) const {
    return outStream && index >= 0 && index < kMaxElements && header.elements[index].descriptor != codeValue(Descriptor::Undefined);
}

// The data offsets and fileSize are 32-bit: an element that would end past
// 2^32 - 1 is refused before anything is written.
bool Writer::reserve(uint64_t bytes) const {
    uint64_t end;
    return checkedAdd(fileOffset, bytes, end) && end <= 0xFFFFFFFFu;
}

namespace {

// The bytes an element's data take in the file: its line layout, all lines
// with their padding, and everything with the end-of-image padding. False for
// an unused element or an index outside 0 to 7, run-length encoding (no
// encoder exists), a depth without an encoder (refused rather than leaving an
// element without data), an empty image, or a size past 64 bits.
bool measureElement(const HeaderRecord& header, int index, ElementFormat& format, uint64_t& total) {
    if (index < 0 || index >= kMaxElements ||
        header.elements[index].descriptor == codeValue(Descriptor::Undefined))
        return false;
    if (header.isRunLengthEncoded(index)) return false;
    if (header.pixelsPerLine == 0 || header.linesPerElement == 0) return false;
    if (!writeFormat(header, index, format)) return false;
    uint64_t lines;
    return checkedMul(format.stride, header.linesPerElement, lines) &&
           checkedAdd(lines, header.endOfImagePaddingBytes(index), total);
}

}  // namespace

bool Writer::elementDataSize(int index, uint64_t& bytes) const {
    ElementFormat format;
    uint64_t total;
    if (!measureElement(header, index, format, total)) return false;
    bytes = total;
    return true;
}

bool Writer::writeElement(int index, const void* data, SampleType type) {
    if (!usable(index) || !elementMayFollow(index) || !data) return false;
    ElementFormat format;
    uint64_t total;
    if (!measureElement(header, index, format, total) || !hasLineEncoder(format.storage, type) ||
        !reserve(total))
        return false;
    // From here on the file holds part of the element until it is complete.
    state_ = WriterState::Failed;
    if (index == 0) header.imageOffset = fileOffset;
    header.elements[index].dataOffset = fileOffset;

    // Lines, their padding and the image's padding go to the stream in blocks;
    // samples stored as the caller's type in machine order, tight, in one piece.
    BlockWriter out(*outStream);
    const LineEncoderInput input{&out,
                                 type,
                                 data,
                                 header.pixelsPerLine,  // the lines as stored, whatever the orientation
                                 header.linesPerElement,
                                 header.componentCount(index),
                                 format.storage,
                                 header.endOfLinePaddingBytes(index),
                                 format.padding,
                                 header.requiresByteSwap()};
    const bool ok = encodeLines(input) && out.zeros(header.endOfImagePaddingBytes(index)) && out.flush();
    fileOffset += static_cast<uint32_t>(out.written());
    elementDone(index, ok);
    return ok;
}

bool Writer::writeElement(int index, const void* data) {
    if (index < 0 || index >= kMaxElements) return false;
    return writeElement(index, data, header.sampleTypeOf(index));
}

bool Writer::writeElementBytes(int index, const void* data, size_t count) {
    if (!usable(index) || !elementMayFollow(index) || !data || count == 0 || !reserve(count))
        return false;
    state_ = WriterState::Failed;
    if (index == 0) header.imageOffset = fileOffset;
    header.elements[index].dataOffset = fileOffset;
    const size_t took = outStream->write(data, count);
    const bool ok = took == count;
    fileOffset += static_cast<uint32_t>(took < count ? took : count);  // what the stream took
    elementDone(index, ok);
    return ok;
}

bool Writer::finish() {
    if (state_ != WriterState::ElementsWritten || !outStream) return false;
    state_ = WriterState::Failed;
    header.fileSize = fileOffset;
    const bool ok = header.writeFinalFields(*outStream);
    if (ok) state_ = WriterState::Finished;
    return ok;
}

}  // namespace dpx
