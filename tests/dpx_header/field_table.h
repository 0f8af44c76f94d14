// The header's fields by file offset, written out independently of the
// record's declaration, for byte-level checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dpx_header_test {

struct FieldSpan {
    std::string name;
    size_t offset;
    size_t size;
};

// Appends the fields of an element record (offsets within the record) for
// all eight elements.
template <size_t N>
void addElementFields(std::vector<FieldSpan>& f, const FieldSpan (&element)[N]) {
    for (int i = 0; i < 8; ++i)
        for (const FieldSpan& e : element)
            f.push_back({"elements[" + std::to_string(i) + "]." + e.name, 780 + 72 * size_t(i) + e.offset,
                         e.size});
}

// Numeric fields whose bytes are reversed for a file of the other byte order
// (every U16, U32 and R32 field except the magic), all eight elements included.
inline std::vector<FieldSpan> swappedFields() {
    std::vector<FieldSpan> f = {
        {"imageOffset", 4, 4},      {"fileSize", 16, 4},        {"dittoKey", 20, 4},
        {"genericSize", 24, 4},     {"industrySize", 28, 4},    {"userSize", 32, 4},
        {"encryptKey", 660, 4},     {"imageOrientation", 768, 2}, {"numberOfElements", 770, 2},
        {"pixelsPerLine", 772, 4},  {"linesPerElement", 776, 4},
        {"xOffset", 1408, 4},       {"yOffset", 1412, 4},       {"xCenter", 1416, 4},
        {"yCenter", 1420, 4},       {"xOriginalSize", 1424, 4}, {"yOriginalSize", 1428, 4},
        {"border[0]", 1620, 2},     {"border[1]", 1622, 2},     {"border[2]", 1624, 2},
        {"border[3]", 1626, 2},     {"pixelAspectRatio[0]", 1628, 4},
        {"pixelAspectRatio[1]", 1632, 4}, {"xScannedSize", 1636, 4}, {"yScannedSize", 1640, 4},
        {"framePosition", 1712, 4}, {"sequenceLength", 1716, 4}, {"heldCount", 1720, 4},
        {"frameRate", 1724, 4},     {"shutterAngle", 1728, 4},
        {"timeCode", 1920, 4},      {"userBits", 1924, 4},
        {"horizontalSampleRate", 1932, 4}, {"verticalSampleRate", 1936, 4},
        {"temporalFrameRate", 1940, 4},    {"timeOffset", 1944, 4}, {"gamma", 1948, 4},
        {"blackLevel", 1952, 4},    {"blackGain", 1956, 4},     {"breakPoint", 1960, 4},
        {"whiteLevel", 1964, 4},    {"integrationTimes", 1968, 4},
    };
    const FieldSpan element[] = {
        {"dataSign", 0, 4},   {"lowData", 4, 4},     {"lowQuantity", 8, 4},
        {"highData", 12, 4},  {"highQuantity", 16, 4}, {"packing", 24, 2},
        {"encoding", 26, 2},  {"dataOffset", 28, 4}, {"endOfLinePadding", 32, 4},
        {"endOfImagePadding", 36, 4},
    };
    addElementFields(f, element);
    return f;
}

// The R32 fields, the reference quantities of all eight elements included.
inline std::vector<FieldSpan> floatFields() {
    std::vector<FieldSpan> f = {
        {"xCenter", 1416, 4},       {"yCenter", 1420, 4},       {"xScannedSize", 1636, 4},
        {"yScannedSize", 1640, 4},  {"frameRate", 1724, 4},     {"shutterAngle", 1728, 4},
        {"horizontalSampleRate", 1932, 4}, {"verticalSampleRate", 1936, 4},
        {"temporalFrameRate", 1940, 4},    {"timeOffset", 1944, 4}, {"gamma", 1948, 4},
        {"blackLevel", 1952, 4},    {"blackGain", 1956, 4},     {"breakPoint", 1960, 4},
        {"whiteLevel", 1964, 4},    {"integrationTimes", 1968, 4},
    };
    const FieldSpan element[] = {{"lowQuantity", 8, 4}, {"highQuantity", 16, 4}};
    addElementFields(f, element);
    return f;
}

}  // namespace dpx_header_test
