// Values derived from the header: components, sample sizes, image size.
#include "dpx/header_record.h"

#include "dpx/code_lists.h"
#include "dpx/header_undefined.h"
#include "internal/code_value.h"

namespace dpx {

namespace {

bool validIndex(int element) { return element >= 0 && element < kMaxElements; }

}  // namespace

int HeaderRecord::componentCount(int element) const {
    // A bad index counts as one component, so a caller's size product does not become zero through
    // it.
    return validIndex(element) ? descriptorComponentCount(elements[element].descriptor) : 1;
}

// Bytes per component once unpacked, not in the file: a 10-bit sample takes 2. A bad index gives
// 0, while a depth not listed is taken as 8 bytes.
int HeaderRecord::componentSize(int element) const {
    if (!validIndex(element)) return 0;
    switch (elements[element].bitDepth) {
    case 8: return 1;
    case 10: case 12: case 16: return 2;
    case 32: return 4;
    default: return 8;
    }
}

// Must stay in step with componentSize, which groups the depths the same way. UInt32 is never
// returned, since 32-bit elements are read as Float32.
SampleType HeaderRecord::sampleTypeOf(int element) const {
    if (!validIndex(element)) return SampleType::UInt8;
    switch (elements[element].bitDepth) {
    case 8: return SampleType::UInt8;
    case 10: case 12: case 16: return SampleType::UInt16;
    case 32: return SampleType::Float32;
    default: return SampleType::Float64;
    }
}

int HeaderRecord::sampleTypeSize(SampleType type) {
    switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::UInt16: return 2;
    case SampleType::UInt32: case SampleType::Float32: return 4;
    default: return 8;
    }
}

// Width as the picture is seen. With a transposed orientation each stored line is a picture
// column, so 1920 pixels per line and 1080 lines give a width of 1080.
uint32_t HeaderRecord::imageWidth() const {
    return orientationMapping(imageOrientation).transposed ? linesPerElement : pixelsPerLine;
}

uint32_t HeaderRecord::imageHeight() const {
    return orientationMapping(imageOrientation).transposed ? pixelsPerLine : linesPerElement;
}

int HeaderRecord::elementCount() const {
    if (numberOfElements >= 1 && numberOfElements <= 8) return numberOfElements;
    // Without a usable stored count, the leading defined elements are counted. The first gap ends
    // the count: with 0, 1 and 3 defined, the result is 2.
    int n = 0;
    while (n < kMaxElements && elements[n].descriptor != codeValue(Descriptor::Undefined)) ++n;
    return n;
}

// The undefined value comes back just for a bad index; an undefined field reads as 0, so the
// result can be added to a size.
uint32_t HeaderRecord::endOfImagePaddingBytes(int element) const {
    if (!validIndex(element)) return kUndefinedU32;
    uint32_t v = elements[element].endOfImagePadding;
    return v == kUndefinedU32 ? 0 : v;
}

uint32_t HeaderRecord::endOfLinePaddingBytes(int element) const {
    if (!validIndex(element)) return 0;
    uint32_t v = elements[element].endOfLinePadding;
    return v == kUndefinedU32 ? 0 : v;
}

bool HeaderRecord::isRunLengthEncoded(int element) const {
    return validIndex(element) && elements[element].encoding == codeValue(EncodingCode::RunLength);
}

}  // namespace dpx
