// The header's fields by file offset, written out independently of the
// record's declaration and of its field table, for byte-level checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::test::dpx_header {

// One field: `size` is all its bytes; a number field of several values
// (border, pixelAspectRatio) holds size / valueSize(type) of them.
struct LayoutField {
    std::string name;
    size_t offset;
    size_t size;
    std::string type;  // "U8", "U16", "U32", "R32", "ASCII", "reserved" or "elements"
};

inline size_t valueSize(const std::string& type) {
    if (type == "U16") return 2;
    if (type == "U32" || type == "R32") return 4;
    if (type == "elements") return 72;
    return 1;
}

inline bool isNumber(const std::string& type) {
    return type == "U8" || type == "U16" || type == "U32" || type == "R32";
}

// The header, offsets from the start of the file.
inline std::vector<LayoutField> headerLayout() {
    return {
        {"magic", 0, 4, "U32"},
        {"imageOffset", 4, 4, "U32"},
        {"version", 8, 8, "ASCII"},
        {"fileSize", 16, 4, "U32"},
        {"dittoKey", 20, 4, "U32"},
        {"genericSize", 24, 4, "U32"},
        {"industrySize", 28, 4, "U32"},
        {"userSize", 32, 4, "U32"},
        {"fileName", 36, 100, "ASCII"},
        {"creationDate", 136, 24, "ASCII"},
        {"creator", 160, 100, "ASCII"},
        {"project", 260, 200, "ASCII"},
        {"copyright", 460, 200, "ASCII"},
        {"encryptKey", 660, 4, "U32"},
        {"reserved1", 664, 104, "reserved"},
        {"imageOrientation", 768, 2, "U16"},
        {"numberOfElements", 770, 2, "U16"},
        {"pixelsPerLine", 772, 4, "U32"},
        {"linesPerElement", 776, 4, "U32"},
        {"elements", 780, 8 * 72, "elements"},
        {"reserved2", 1356, 52, "reserved"},
        {"xOffset", 1408, 4, "U32"},
        {"yOffset", 1412, 4, "U32"},
        {"xCenter", 1416, 4, "R32"},
        {"yCenter", 1420, 4, "R32"},
        {"xOriginalSize", 1424, 4, "U32"},
        {"yOriginalSize", 1428, 4, "U32"},
        {"sourceImageFileName", 1432, 100, "ASCII"},
        {"sourceDate", 1532, 24, "ASCII"},
        {"inputDevice", 1556, 32, "ASCII"},
        {"inputDeviceSerialNumber", 1588, 32, "ASCII"},
        {"border", 1620, 8, "U16"},
        {"pixelAspectRatio", 1628, 8, "U32"},
        {"xScannedSize", 1636, 4, "R32"},
        {"yScannedSize", 1640, 4, "R32"},
        {"reserved3", 1644, 20, "reserved"},
        {"filmManufacturerId", 1664, 2, "ASCII"},
        {"filmType", 1666, 2, "ASCII"},
        {"perfsOffset", 1668, 2, "ASCII"},
        {"prefix", 1670, 6, "ASCII"},
        {"count", 1676, 4, "ASCII"},
        {"format", 1680, 32, "ASCII"},
        {"framePosition", 1712, 4, "U32"},
        {"sequenceLength", 1716, 4, "U32"},
        {"heldCount", 1720, 4, "U32"},
        {"frameRate", 1724, 4, "R32"},
        {"shutterAngle", 1728, 4, "R32"},
        {"frameId", 1732, 32, "ASCII"},
        {"slateInfo", 1764, 100, "ASCII"},
        {"reserved4", 1864, 56, "reserved"},
        {"timeCode", 1920, 4, "U32"},
        {"userBits", 1924, 4, "U32"},
        {"interlaced", 1928, 1, "U8"},
        {"fieldNumber", 1929, 1, "U8"},
        {"videoSignal", 1930, 1, "U8"},
        {"padding", 1931, 1, "U8"},
        {"horizontalSampleRate", 1932, 4, "R32"},
        {"verticalSampleRate", 1936, 4, "R32"},
        {"temporalFrameRate", 1940, 4, "R32"},
        {"timeOffset", 1944, 4, "R32"},
        {"gamma", 1948, 4, "R32"},
        {"blackLevel", 1952, 4, "R32"},
        {"blackGain", 1956, 4, "R32"},
        {"breakPoint", 1960, 4, "R32"},
        {"whiteLevel", 1964, 4, "R32"},
        {"integrationTimes", 1968, 4, "R32"},
        {"reserved5", 1972, 76, "reserved"},
    };
}

// One element record, offsets from the record's start; element i starts at
// 780 + 72 * i.
inline std::vector<LayoutField> elementLayout() {
    return {
        {"dataSign", 0, 4, "U32"},
        {"lowData", 4, 4, "U32"},
        {"lowQuantity", 8, 4, "R32"},
        {"highData", 12, 4, "U32"},
        {"highQuantity", 16, 4, "R32"},
        {"descriptor", 20, 1, "U8"},
        {"transfer", 21, 1, "U8"},
        {"colorimetric", 22, 1, "U8"},
        {"bitDepth", 23, 1, "U8"},
        {"packing", 24, 2, "U16"},
        {"encoding", 26, 2, "U16"},
        {"dataOffset", 28, 4, "U32"},
        {"endOfLinePadding", 32, 4, "U32"},
        {"endOfImagePadding", 36, 4, "U32"},
        {"description", 40, 32, "ASCII"},
    };
}

// The little-endian value of `size` bytes (at most 4) at `at`.
inline uint32_t littleEndianValue(const uint8_t* at, size_t size) {
    uint32_t v = 0;
    for (size_t k = 0; k < size; ++k) v |= uint32_t(at[k]) << (8 * k);
    return v;
}

// Fills `size` bytes so that each differs from its neighbours.
inline void fillPattern(void* bytes, size_t size) {
    auto* b = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 31 + 7 + (i >> 8));
}

struct FieldSpan {
    std::string name;
    size_t offset;
    size_t size;
};

// Each value of a number field on its own: "border[2]" for a field of several.
inline void appendValues(const LayoutField& f, size_t base, const std::string& prefix, std::vector<FieldSpan>& out) {
    const size_t n = f.size / valueSize(f.type);
    for (size_t k = 0; k < n; ++k)
        out.push_back({prefix + f.name + (n > 1 ? "[" + std::to_string(k) + "]" : ""),
                       base + f.offset + k * valueSize(f.type), valueSize(f.type)});
}

// Numeric fields whose bytes are reversed for a file of the other byte order
// (every U16, U32 and R32 field except the magic), all eight elements included.
inline std::vector<FieldSpan> swappedFields() {
    std::vector<FieldSpan> f;
    for (const LayoutField& h : headerLayout())
        if (isNumber(h.type) && h.type != "U8" && h.name != "magic") appendValues(h, 0, "", f);
    for (size_t i = 0; i < 8; ++i)
        for (const LayoutField& e : elementLayout())
            if (isNumber(e.type) && e.type != "U8")
                appendValues(e, 780 + 72 * i, "elements[" + std::to_string(i) + "].", f);
    return f;
}

// The R32 fields, the reference quantities of all eight elements included.
inline std::vector<FieldSpan> floatFields() {
    std::vector<FieldSpan> f;
    for (const LayoutField& h : headerLayout())
        if (h.type == "R32") appendValues(h, 0, "", f);
    for (size_t i = 0; i < 8; ++i)
        for (const LayoutField& e : elementLayout())
            if (e.type == "R32") appendValues(e, 780 + 72 * i, "elements[" + std::to_string(i) + "].", f);
    return f;
}

}  // namespace kestrix::test::dpx_header
