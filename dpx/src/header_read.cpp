// Reading a header from a stream and bringing it into machine order.
#include "dpx/header_record.h"

#include "internal/byte_order.h"
#include "dpx/stream.h"

namespace dpx {

bool HeaderRecord::isDpxMagic(uint32_t value) {
    return value == kMagicMachine || value == kMagicSwapped;
}

bool HeaderRecord::requiresByteSwap() const { return magic != kMagicMachine; }

bool HeaderRecord::readFrom(InStream& stream) {
    stream.rewind();
    if (stream.read(this, sizeof(HeaderRecord)) != sizeof(HeaderRecord)) return false;
    return convertByteOrder();
}

bool HeaderRecord::convertByteOrder() {
    if (!isDpxMagic(magic)) return false;
    if (magic == kMagicMachine) return true;

    swapInPlace(imageOffset);
    swapInPlace(fileSize);
    swapInPlace(dittoKey);
    swapInPlace(genericSize);
    swapInPlace(industrySize);
    swapInPlace(userSize);
    swapInPlace(encryptKey);

    swapInPlace(imageOrientation);
    swapInPlace(numberOfElements);
    swapInPlace(pixelsPerLine);
    swapInPlace(linesPerElement);
    for (ElementRecord& e : elements) {
        swapInPlace(e.dataSign);
        swapInPlace(e.lowData);
        swapInPlace(e.lowQuantity);
        swapInPlace(e.highData);
        swapInPlace(e.highQuantity);
        swapInPlace(e.packing);
        swapInPlace(e.encoding);
        swapInPlace(e.dataOffset);
        swapInPlace(e.endOfLinePadding);
        swapInPlace(e.endOfImagePadding);
    }

    swapInPlace(xOffset);
    swapInPlace(yOffset);
    swapInPlace(xCenter);
    swapInPlace(yCenter);
    swapInPlace(xOriginalSize);
    swapInPlace(yOriginalSize);
    for (uint16_t& b : border) swapInPlace(b);
    for (uint32_t& r : pixelAspectRatio) swapInPlace(r);
    swapInPlace(xScannedSize);
    swapInPlace(yScannedSize);

    swapInPlace(framePosition);
    swapInPlace(sequenceLength);
    swapInPlace(heldCount);
    swapInPlace(frameRate);
    swapInPlace(shutterAngle);

    swapInPlace(timeCode);
    swapInPlace(userBits);
    swapInPlace(horizontalSampleRate);
    swapInPlace(verticalSampleRate);
    swapInPlace(temporalFrameRate);
    swapInPlace(timeOffset);
    swapInPlace(gamma);
    swapInPlace(blackLevel);
    swapInPlace(blackGain);
    swapInPlace(breakPoint);
    swapInPlace(whiteLevel);
    swapInPlace(integrationTimes);
    return true;
}

}  // namespace dpx
