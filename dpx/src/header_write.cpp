// Reset values, writing the header and patching its final fields in place.
#include "dpx/header_record.h"

#include <cstddef>
#include <cstring>

#include "internal/byte_order.h"
#include "internal/code_value.h"
#include "dpx/stream.h"

namespace dpx {

namespace {

constexpr uint32_t kUndefined32 = 0xFFFFFFFF;
constexpr uint16_t kUndefined16 = 0xFFFF;

float undefinedFloat() {
    const uint32_t bits = 0x7FC00000;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// 0xFFFFFFFF converted to float.
constexpr float kUndefinedQuantity = 4294967296.0f;

void resetElement(ElementRecord& e) {
    e.dataSign = kUndefined32;
    e.lowData = kUndefined32;
    e.lowQuantity = kUndefinedQuantity;
    e.highData = kUndefined32;
    e.highQuantity = kUndefinedQuantity;
    e.descriptor = 0xFF;
    e.transfer = 0xFF;
    e.colorimetric = 0xFF;
    e.bitDepth = 0xFF;
    e.packing = kUndefined16;
    e.encoding = kUndefined16;
    e.dataOffset = kUndefined32;
    e.endOfLinePadding = kUndefined32;
    e.endOfImagePadding = kUndefined32;
    std::memset(e.description, 0, sizeof e.description);
}

// Writes one field at its offset in file order; the record stays in machine
// order. A short write fails as well as a refused one: a field cut short
// would leave a wrong value in the file.
template <typename T>
bool writeFieldAt(OutStream& stream, size_t offset, T value, bool swap) {
    if (!stream.seek(static_cast<int32_t>(offset), FromStart)) return false;
    if (swap) swapInPlace(value);
    return stream.write(&value, sizeof value) == sizeof value;
}

}  // namespace

HeaderRecord::HeaderRecord() { reset(); }

void HeaderRecord::reset() {
    for (ElementRecord& e : elements) resetElement(e);

    const float nan = undefinedFloat();

    magic = kMagicMachine;
    imageOffset = kUndefined32;
    std::memset(version, 0, sizeof version);
    std::memcpy(version, "V2.0", 4);
    fileSize = 2052;
    dittoKey = 1;
    genericSize = 1664;
    industrySize = 384;
    userSize = 0;
    std::memset(fileName, 0, sizeof fileName);
    std::memset(creationDate, 0, sizeof creationDate);
    std::memset(creator, 0, sizeof creator);
    std::memset(project, 0, sizeof project);
    std::memset(copyright, 0, sizeof copyright);
    encryptKey = kUndefined32;
    std::memset(reserved1, 0, sizeof reserved1);

    imageOrientation = kUndefined16;
    numberOfElements = kUndefined16;
    pixelsPerLine = kUndefined32;
    linesPerElement = kUndefined32;
    std::memset(reserved2, 0, sizeof reserved2);

    xOffset = kUndefined32;
    yOffset = kUndefined32;
    xCenter = nan;
    yCenter = nan;
    xOriginalSize = kUndefined32;
    yOriginalSize = kUndefined32;
    std::memset(sourceImageFileName, 0, sizeof sourceImageFileName);
    std::memset(sourceDate, 0, sizeof sourceDate);
    std::memset(inputDevice, 0, sizeof inputDevice);
    std::memset(inputDeviceSerialNumber, 0, sizeof inputDeviceSerialNumber);
    for (uint16_t& b : border) b = kUndefined16;
    for (uint32_t& r : pixelAspectRatio) r = kUndefined32;
    xScannedSize = nan;
    yScannedSize = nan;
    std::memset(reserved3, 0, sizeof reserved3);

    std::memset(filmManufacturerId, 0, sizeof filmManufacturerId);
    std::memset(filmType, 0, sizeof filmType);
    std::memset(perfsOffset, 0, sizeof perfsOffset);
    std::memset(prefix, 0, sizeof prefix);
    std::memset(count, 0, sizeof count);
    std::memset(format, 0, sizeof format);
    framePosition = kUndefined32;
    sequenceLength = kUndefined32;
    heldCount = kUndefined32;
    frameRate = nan;
    shutterAngle = nan;
    std::memset(frameId, 0, sizeof frameId);
    std::memset(slateInfo, 0, sizeof slateInfo);
    std::memset(reserved4, 0, sizeof reserved4);

    timeCode = kUndefined32;
    userBits = kUndefined32;
    interlaced = 0xFF;
    fieldNumber = 0xFF;
    videoSignal = 0;
    padding = 0xFF;
    horizontalSampleRate = nan;
    verticalSampleRate = nan;
    temporalFrameRate = nan;
    timeOffset = nan;
    gamma = nan;
    blackLevel = nan;
    blackGain = nan;
    breakPoint = nan;
    whiteLevel = nan;
    integrationTimes = nan;
    std::memset(reserved5, 0, sizeof reserved5);
}

// The record goes back to machine order even after a short write, so it
// stays usable by the caller.
bool HeaderRecord::writeTo(OutStream& stream) {
    if (!convertByteOrder()) return false;
    const bool written = stream.write(this, sizeof(HeaderRecord)) == sizeof(HeaderRecord);
    convertByteOrder();
    return written;
}

void HeaderRecord::recountElements() {
    int n = 0;
    while (n < kMaxElements && elements[n].descriptor != codeValue(Descriptor::Undefined)) ++n;
    numberOfElements = n == 0 ? kUndefined16 : static_cast<uint16_t>(n);
}

bool HeaderRecord::writeFinalFields(OutStream& stream) {
    recountElements();
    const bool swap = requiresByteSwap();
    if (!writeFieldAt(stream, offsetof(HeaderRecord, imageOffset), imageOffset, swap)) return false;
    if (!writeFieldAt(stream, offsetof(HeaderRecord, fileSize), fileSize, swap)) return false;
    if (!writeFieldAt(stream, offsetof(HeaderRecord, numberOfElements), numberOfElements, swap))
        return false;
    // Every defined element, also one after an unused element.
    for (int i = 0; i < kMaxElements; ++i) {
        if (elements[i].descriptor == codeValue(Descriptor::Undefined)) continue;
        const size_t at = offsetof(HeaderRecord, elements) + sizeof(ElementRecord) * i +
                          offsetof(ElementRecord, dataOffset);
        if (!writeFieldAt(stream, at, elements[i].dataOffset, swap)) return false;
    }
    return true;
}

}  // namespace dpx
