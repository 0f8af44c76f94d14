// The 2048-byte DPX file header, held byte for byte in file field order.
// Numeric fields are in machine order, except `magic`, which keeps the
// file's bytes and so tells the file's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "dpx/element_record.h"
#include "dpx/header_accessors.h"
#include "dpx/sample_type.h"

class InStream;
class OutStream;

namespace dpx {

constexpr uint32_t kMagicMachine = 0x53445058;   // "XPDS" on disk: little-endian file
constexpr uint32_t kMagicSwapped = 0x58504453;   // "SDPX" on disk: big-endian file

// Fields are public and named as in the file layout; the per-field
// getters and setters come from HeaderAccessors (header_accessors.h).
struct HeaderRecord : HeaderAccessors<HeaderRecord> {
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
    // Rewind, 2048 bytes, convertByteOrder; fields at or past the start of the
    // image data undefined. A shorter file reads when its first 1664 bytes are
    // there and its image data begin inside it.
    bool readFrom(InStream& stream);
    bool convertByteOrder();                  // false (unchanged) for a bad magic
    bool requiresByteSwap() const;            // file order differs from machine order
    static bool isDpxMagic(uint32_t value);

    // Derived queries.
    int componentCount(int element) const;    // 1 to 8
    int componentSize(int element) const;     // bytes per component sample
    SampleType sampleTypeOf(int element) const;
    static int sampleTypeSize(SampleType type);
    // The picture as seen: pixelsPerLine x linesPerElement, the other way
    // round for the transposed orientations (orientationMapping). The data
    // hold linesPerElement lines of pixelsPerLine pixels whatever the code.
    uint32_t imageWidth() const;
    uint32_t imageHeight() const;
    int elementCount() const;                 // 0 to 8
    uint32_t endOfImagePaddingBytes(int element) const;  // undefined reads 0
    uint32_t endOfLinePaddingBytes(int element) const;   // undefined reads 0
    bool isRunLengthEncoded(int element) const;
    int timeCodeText(char* buffer) const;     // buffer >= 12 bytes; returns 11
    int userBitsText(char* buffer) const;     // buffer >= 12 bytes; returns 11
    void filmEdgeCodeText(char* buffer) const;  // buffer >= 17 bytes
    std::string timeCodeText() const;         // "HH:MM:SS:FF", hex digits as stored; drop frame "HH:MM:SS;FF"
    std::string userBitsText() const;
    std::string filmEdgeCodeText() const;     // the 16 bytes, bounded at a zero byte
    void setFilmEdgeCodeText(const char* text);  // at most 16 bytes, zero-padded

    // Writing.
    void reset();
    bool writeTo(OutStream& stream);          // a NaN R32 field goes out as 0xFFFFFFFF
    // Local time as "YYYY:MM:DD:HH:MM:SS" and the zone name, cut to 24 bytes.
    void setCreationTime(int64_t secondsSinceEpoch);
    void setSourceTime(int64_t secondsSinceEpoch);
    uint32_t setTimeCodeText(const char* text);  // parsed value or 0xFFFFFFFF; ';' before FF: drop frame
    void recountElements();
    bool writeFinalFields(OutStream& stream);
};

static_assert(sizeof(HeaderRecord) == 2048, "header record is 2048 bytes");
static_assert(std::is_standard_layout<HeaderRecord>::value, "header record mirrors the file");
static_assert(std::is_trivially_copyable<HeaderRecord>::value, "header record is plain bytes");

// Every field at its file offset.
static_assert(offsetof(HeaderRecord, magic) == 0);
static_assert(offsetof(HeaderRecord, imageOffset) == 4);
static_assert(offsetof(HeaderRecord, version) == 8);
static_assert(offsetof(HeaderRecord, fileSize) == 16);
static_assert(offsetof(HeaderRecord, dittoKey) == 20);
static_assert(offsetof(HeaderRecord, genericSize) == 24);
static_assert(offsetof(HeaderRecord, industrySize) == 28);
static_assert(offsetof(HeaderRecord, userSize) == 32);
static_assert(offsetof(HeaderRecord, fileName) == 36);
static_assert(offsetof(HeaderRecord, creationDate) == 136);
static_assert(offsetof(HeaderRecord, creator) == 160);
static_assert(offsetof(HeaderRecord, project) == 260);
static_assert(offsetof(HeaderRecord, copyright) == 460);
static_assert(offsetof(HeaderRecord, encryptKey) == 660);
static_assert(offsetof(HeaderRecord, reserved1) == 664);
static_assert(offsetof(HeaderRecord, imageOrientation) == 768);
static_assert(offsetof(HeaderRecord, numberOfElements) == 770);
static_assert(offsetof(HeaderRecord, pixelsPerLine) == 772);
static_assert(offsetof(HeaderRecord, linesPerElement) == 776);
static_assert(offsetof(HeaderRecord, elements) == 780);
static_assert(offsetof(HeaderRecord, reserved2) == 1356);
static_assert(offsetof(HeaderRecord, xOffset) == 1408);
static_assert(offsetof(HeaderRecord, yOffset) == 1412);
static_assert(offsetof(HeaderRecord, xCenter) == 1416);
static_assert(offsetof(HeaderRecord, yCenter) == 1420);
static_assert(offsetof(HeaderRecord, xOriginalSize) == 1424);
static_assert(offsetof(HeaderRecord, yOriginalSize) == 1428);
static_assert(offsetof(HeaderRecord, sourceImageFileName) == 1432);
static_assert(offsetof(HeaderRecord, sourceDate) == 1532);
static_assert(offsetof(HeaderRecord, inputDevice) == 1556);
static_assert(offsetof(HeaderRecord, inputDeviceSerialNumber) == 1588);
static_assert(offsetof(HeaderRecord, border) == 1620);
static_assert(offsetof(HeaderRecord, pixelAspectRatio) == 1628);
static_assert(offsetof(HeaderRecord, xScannedSize) == 1636);
static_assert(offsetof(HeaderRecord, yScannedSize) == 1640);
static_assert(offsetof(HeaderRecord, reserved3) == 1644);
static_assert(offsetof(HeaderRecord, filmManufacturerId) == 1664);
static_assert(offsetof(HeaderRecord, filmType) == 1666);
static_assert(offsetof(HeaderRecord, perfsOffset) == 1668);
static_assert(offsetof(HeaderRecord, prefix) == 1670);
static_assert(offsetof(HeaderRecord, count) == 1676);
static_assert(offsetof(HeaderRecord, format) == 1680);
static_assert(offsetof(HeaderRecord, framePosition) == 1712);
static_assert(offsetof(HeaderRecord, sequenceLength) == 1716);
static_assert(offsetof(HeaderRecord, heldCount) == 1720);
static_assert(offsetof(HeaderRecord, frameRate) == 1724);
static_assert(offsetof(HeaderRecord, shutterAngle) == 1728);
static_assert(offsetof(HeaderRecord, frameId) == 1732);
static_assert(offsetof(HeaderRecord, slateInfo) == 1764);
static_assert(offsetof(HeaderRecord, reserved4) == 1864);
static_assert(offsetof(HeaderRecord, timeCode) == 1920);
static_assert(offsetof(HeaderRecord, userBits) == 1924);
static_assert(offsetof(HeaderRecord, interlaced) == 1928);
static_assert(offsetof(HeaderRecord, fieldNumber) == 1929);
static_assert(offsetof(HeaderRecord, videoSignal) == 1930);
static_assert(offsetof(HeaderRecord, padding) == 1931);
static_assert(offsetof(HeaderRecord, horizontalSampleRate) == 1932);
static_assert(offsetof(HeaderRecord, verticalSampleRate) == 1936);
static_assert(offsetof(HeaderRecord, temporalFrameRate) == 1940);
static_assert(offsetof(HeaderRecord, timeOffset) == 1944);
static_assert(offsetof(HeaderRecord, gamma) == 1948);
static_assert(offsetof(HeaderRecord, blackLevel) == 1952);
static_assert(offsetof(HeaderRecord, blackGain) == 1956);
static_assert(offsetof(HeaderRecord, breakPoint) == 1960);
static_assert(offsetof(HeaderRecord, whiteLevel) == 1964);
static_assert(offsetof(HeaderRecord, integrationTimes) == 1968);
static_assert(offsetof(HeaderRecord, reserved5) == 1972);

}  // namespace dpx
