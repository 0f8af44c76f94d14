// The 2048-byte DPX file header, held byte for byte in file field order.
// Numeric fields are in machine order, except `magic`, which keeps the
// file's bytes and so tells the file's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dpx/sample_type.h"

class InStream;
class OutStream;

namespace dpx {

// One image element (72 bytes). Unused when `descriptor` is 0xFF.
struct ElementRecord {
    uint32_t dataSign;            // 0 unsigned, nonzero signed
    uint32_t lowData;
    float lowQuantity;
    uint32_t highData;
    float highQuantity;
    uint8_t descriptor;           // Descriptor code
    uint8_t transfer;             // TransferCode
    uint8_t colorimetric;         // TransferCode
    uint8_t bitDepth;
    uint16_t packing;             // PackingCode
    uint16_t encoding;            // EncodingCode
    uint32_t dataOffset;
    uint32_t endOfLinePadding;
    uint32_t endOfImagePadding;
    char description[32];
};

static_assert(sizeof(ElementRecord) == 72, "element record is 72 bytes");
static_assert(offsetof(ElementRecord, dataSign) == 0);
static_assert(offsetof(ElementRecord, lowData) == 4);
static_assert(offsetof(ElementRecord, lowQuantity) == 8);
static_assert(offsetof(ElementRecord, highData) == 12);
static_assert(offsetof(ElementRecord, highQuantity) == 16);
static_assert(offsetof(ElementRecord, descriptor) == 20);
static_assert(offsetof(ElementRecord, transfer) == 21);
static_assert(offsetof(ElementRecord, colorimetric) == 22);
static_assert(offsetof(ElementRecord, bitDepth) == 23);
static_assert(offsetof(ElementRecord, packing) == 24);
static_assert(offsetof(ElementRecord, encoding) == 26);
static_assert(offsetof(ElementRecord, dataOffset) == 28);
static_assert(offsetof(ElementRecord, endOfLinePadding) == 32);
static_assert(offsetof(ElementRecord, endOfImagePadding) == 36);
static_assert(offsetof(ElementRecord, description) == 40);

constexpr int kMaxElements = 8;
constexpr uint32_t kMagicMachine = 0x53445058;   // "XPDS" on disk: little-endian file
constexpr uint32_t kMagicSwapped = 0x58504453;   // "SDPX" on disk: big-endian file

struct HeaderRecord {
    // File information section (offset 0).
    uint32_t magic;
    uint32_t imageOffset;
    char version[8];
    uint32_t fileSize;
    uint32_t dittoKey;
    uint32_t genericSize;
    uint32_t industrySize;
    uint32_t userSize;
    char fileName[100];
    char creationDate[24];
    char creator[100];
    char project[200];
    char copyright[200];
    uint32_t encryptKey;
    uint8_t reserved1[104];

    // Image information section (offset 768).
    uint16_t imageOrientation;
    uint16_t numberOfElements;
    uint32_t pixelsPerLine;
    uint32_t linesPerElement;
    ElementRecord elements[kMaxElements];
    uint8_t reserved2[52];

    // Image source section (offset 1408).
    uint32_t xOffset;
    uint32_t yOffset;
    float xCenter;
    float yCenter;
    uint32_t xOriginalSize;
    uint32_t yOriginalSize;
    char sourceImageFileName[100];
    char sourceDate[24];
    char inputDevice[32];
    char inputDeviceSerialNumber[32];
    uint16_t border[4];           // left, right, top, bottom
    uint32_t pixelAspectRatio[2]; // horizontal, vertical
    float xScannedSize;
    float yScannedSize;
    uint8_t reserved3[20];

    // Film section (offset 1664).
    char filmManufacturerId[2];
    char filmType[2];
    char perfsOffset[2];
    char prefix[6];
    char count[4];
    char format[32];
    uint32_t framePosition;
    uint32_t sequenceLength;
    uint32_t heldCount;
    float frameRate;
    float shutterAngle;
    char frameId[32];
    char slateInfo[100];
    uint8_t reserved4[56];

    // Television section (offset 1920).
    uint32_t timeCode;
    uint32_t userBits;
    uint8_t interlaced;
    uint8_t fieldNumber;
    uint8_t videoSignal;
    uint8_t padding;
    float horizontalSampleRate;
    float verticalSampleRate;
    float temporalFrameRate;
    float timeOffset;
    float gamma;
    float blackLevel;
    float blackGain;
    float breakPoint;
    float whiteLevel;
    float integrationTimes;
    uint8_t reserved5[76];

    // Construction puts the record in its reset state.
    HeaderRecord();

    // Reading and validation.
    bool readFrom(InStream& stream);          // rewind, 2048 bytes, convertByteOrder
    bool convertByteOrder();                  // false (unchanged) for a bad magic
    bool requiresByteSwap() const;            // file order differs from machine order
    static bool isDpxMagic(uint32_t value);

    // Derived queries.
    int componentCount(int element) const;    // 1 to 8
    int componentSize(int element) const;     // bytes per component sample
    SampleType sampleTypeOf(int element) const;
    static int sampleTypeSize(SampleType type);
    uint32_t imageWidth() const;              // orientation-aware
    uint32_t imageHeight() const;
    int elementCount() const;                 // 0 to 8
    uint32_t endOfImagePaddingBytes(int element) const;  // undefined reads 0
    uint32_t endOfLinePaddingBytes(int element) const;   // undefined reads 0
    bool isRunLengthEncoded(int element) const;
    int timeCodeText(char* buffer) const;     // buffer >= 12 bytes; returns 11
    int userBitsText(char* buffer) const;     // buffer >= 12 bytes; returns 11
    void filmEdgeCodeText(char* buffer) const;  // buffer >= 17 bytes

    // Writing.
    void reset();
    bool writeTo(OutStream& stream);
    void setCreationTime(int64_t secondsSinceEpoch);
    void setSourceTime(int64_t secondsSinceEpoch);
    uint32_t setTimeCodeText(const char* text);  // parsed value or 0xFFFFFFFF
    void recountElements();
    bool writeFinalFields(OutStream& stream);
};

static_assert(sizeof(HeaderRecord) == 2048, "header record is 2048 bytes");

}  // namespace dpx
