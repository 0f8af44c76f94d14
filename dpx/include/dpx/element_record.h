// One image element record of the DPX header (72 bytes, file field order).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dpx {

constexpr int kMaxElements = 8;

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

}  // namespace dpx
