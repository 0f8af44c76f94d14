// Every field of the header and of an element record, in file order, with
// its name, offset, type, undefined value and reset value. Byte-order
// conversion, reset and the `kestrix-dpx info` JSON walk these two tables.
// Offsets, types and sizes are taken from the records themselves; the
// tables must cover every byte of their record, so a field added to a record
// and left out here does not compile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dpx/element_record.h"
#include "dpx/header_record.h"
#include "dpx/header_undefined.h"
#include "dpx/text_field.h"

namespace dpx {

enum class FieldType : uint8_t {
    U8,
    U16,
    U32,
    R32,
    Ascii,     // `count` bytes of text, zero-padded, no terminator when full
    Reserved,  // `count` bytes, zero
    Elements,  // `count` element records, each described by kElementFields
};

// Bytes of one value: 1, 2 or 4 for a number, 1 for Ascii and Reserved,
// one element record for Elements.
constexpr size_t fieldValueSize(FieldType type) {
    switch (type) {
    case FieldType::U16: return 2;
    case FieldType::U32: case FieldType::R32: return 4;
    case FieldType::Elements: return sizeof(ElementRecord);
    default: return 1;
    }
}

constexpr bool isNumberField(FieldType type) {
    return type == FieldType::U8 || type == FieldType::U16 || type == FieldType::U32 ||
           type == FieldType::R32;
}

// One field of `Record` (HeaderRecord or ElementRecord). Plain constant data.
template <class Record>
struct FieldDescription {
    const char* name;       // as declared in Record
    uint16_t offset;        // bytes from the start of Record
    FieldType type;
    uint16_t count;         // numbers: values in a row (border 4, pixelAspectRatio 2, else 1);
                            // Ascii, Reserved: bytes; Elements: records
    uint32_t undefined;     // numbers: the bits of a value that carries no information
    uint32_t reset;         // numbers: the bits of every value after reset
    const char* resetText;  // Ascii: the text after reset; otherwise null
    bool keepsFileOrder;    // never byte-reversed: the magic, which tells the file's order

    constexpr size_t size() const { return count * fieldValueSize(type); }
};

using HeaderField = FieldDescription<HeaderRecord>;
using ElementField = FieldDescription<ElementRecord>;

namespace field_detail {

// The type and number of values of a record member, from its declaration.
template <FieldType T, size_t N>
struct ShapeOf {
    static constexpr FieldType type = T;
    static constexpr size_t count = N;
};
template <class T> struct Shape;
template <> struct Shape<uint8_t> : ShapeOf<FieldType::U8, 1> {};
template <> struct Shape<uint16_t> : ShapeOf<FieldType::U16, 1> {};
template <> struct Shape<uint32_t> : ShapeOf<FieldType::U32, 1> {};
template <> struct Shape<float> : ShapeOf<FieldType::R32, 1> {};
template <class T, size_t N> struct Shape<T[N]> : ShapeOf<Shape<T>::type, N> {};
template <size_t N> struct Shape<char[N]> : ShapeOf<FieldType::Ascii, N> {};
template <size_t N> struct Shape<uint8_t[N]> : ShapeOf<FieldType::Reserved, N> {};
template <size_t N> struct Shape<ElementRecord[N]> : ShapeOf<FieldType::Elements, N> {};

template <class Record, class T>
constexpr FieldDescription<Record> describe(const char* name, size_t offset, uint32_t undefined,
                                            uint32_t reset, const char* resetText) {
    FieldDescription<Record> f{};
    f.name = name;
    f.offset = static_cast<uint16_t>(offset);
    f.type = Shape<T>::type;
    f.count = static_cast<uint16_t>(Shape<T>::count);
    f.undefined = undefined;
    f.reset = reset;
    f.resetText = resetText;
    f.keepsFileOrder = false;
    return f;
}

template <class Record, class T>
constexpr FieldDescription<Record> number(const char* name, size_t offset, uint32_t undefined,
                                          uint32_t reset) {
    static_assert(isNumberField(Shape<T>::type), "a U8, U16, U32 or R32 field");
    return describe<Record, T>(name, offset, undefined, reset, nullptr);
}

template <class Record, class T>
constexpr FieldDescription<Record> text(const char* name, size_t offset, const char* resetText) {
    static_assert(Shape<T>::type == FieldType::Ascii, "a text field");
    return describe<Record, T>(name, offset, 0, 0, resetText);
}

template <class Record, class T>
constexpr FieldDescription<Record> other(const char* name, size_t offset) {
    static_assert(Shape<T>::type == FieldType::Reserved || Shape<T>::type == FieldType::Elements,
                  "reserved bytes or the element records");
    return describe<Record, T>(name, offset, 0, 0, nullptr);
}

constexpr HeaderField keptInFileOrder(HeaderField field) {
    field.keepsFileOrder = true;
    return field;
}

constexpr uint32_t valueMask(FieldType type) {
    return type == FieldType::U8 ? 0xFFu : type == FieldType::U16 ? 0xFFFFu : 0xFFFFFFFFu;
}

// Fields back to back from offset 0 to the record's end, values within their width.
template <class Record, size_t N>
constexpr bool describesRecord(const FieldDescription<Record> (&fields)[N]) {
    size_t at = 0;
    for (const FieldDescription<Record>& f : fields) {
        if (f.offset != at) return false;
        if (isNumberField(f.type) && ((f.undefined | f.reset) & ~valueMask(f.type)) != 0)
            return false;
        if (f.type == FieldType::Ascii && f.resetText == nullptr) return false;
        at += f.size();
    }
    return at == sizeof(Record);
}

}  // namespace field_detail

#define KESTRIX_DPX_NUMBER(Record, field, undefined, reset)                                       \
    ::dpx::field_detail::number<Record, decltype(Record::field)>(#field, offsetof(Record, field), \
                                                                 undefined, reset)
#define KESTRIX_DPX_TEXT(Record, field, resetText)                                              \
    ::dpx::field_detail::text<Record, decltype(Record::field)>(#field, offsetof(Record, field), \
                                                               resetText)
#define KESTRIX_DPX_OTHER(Record, field) \
    ::dpx::field_detail::other<Record, decltype(Record::field)>(#field, offsetof(Record, field))

// One element record (offsets from the record's start).
inline constexpr ElementField kElementFields[] = {
    KESTRIX_DPX_NUMBER(ElementRecord, dataSign, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(ElementRecord, lowData, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(ElementRecord, lowQuantity, kUndefinedQuantityBits,
                       kUndefinedQuantityBits),
    KESTRIX_DPX_NUMBER(ElementRecord, highData, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(ElementRecord, highQuantity, kUndefinedQuantityBits,
                       kUndefinedQuantityBits),
    KESTRIX_DPX_NUMBER(ElementRecord, descriptor, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(ElementRecord, transfer, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(ElementRecord, colorimetric, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(ElementRecord, bitDepth, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(ElementRecord, packing, kUndefinedU16, kUndefinedU16),
    KESTRIX_DPX_NUMBER(ElementRecord, encoding, kUndefinedU16, kUndefinedU16),
    KESTRIX_DPX_NUMBER(ElementRecord, dataOffset, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(ElementRecord, endOfLinePadding, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(ElementRecord, endOfImagePadding, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_TEXT(ElementRecord, description, ""),
};

// The whole header (offsets from the file's start).
inline constexpr HeaderField kHeaderFields[] = {
    // File information section.
    field_detail::keptInFileOrder(
        KESTRIX_DPX_NUMBER(HeaderRecord, magic, kUndefinedU32, kMagicMachine)),
    KESTRIX_DPX_NUMBER(HeaderRecord, imageOffset, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_TEXT(HeaderRecord, version, "V2.0"),
    KESTRIX_DPX_NUMBER(HeaderRecord, fileSize, kUndefinedU32, 2052),  // replaced when writing finishes
    KESTRIX_DPX_NUMBER(HeaderRecord, dittoKey, kUndefinedU32, 1),
    KESTRIX_DPX_NUMBER(HeaderRecord, genericSize, kUndefinedU32, 1664),
    KESTRIX_DPX_NUMBER(HeaderRecord, industrySize, kUndefinedU32, 384),
    KESTRIX_DPX_NUMBER(HeaderRecord, userSize, kUndefinedU32, 0),
    KESTRIX_DPX_TEXT(HeaderRecord, fileName, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, creationDate, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, creator, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, project, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, copyright, ""),
    KESTRIX_DPX_NUMBER(HeaderRecord, encryptKey, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_OTHER(HeaderRecord, reserved1),

    // Image information section.
    KESTRIX_DPX_NUMBER(HeaderRecord, imageOrientation, kUndefinedU16, kUndefinedU16),
    KESTRIX_DPX_NUMBER(HeaderRecord, numberOfElements, kUndefinedU16, kUndefinedU16),
    KESTRIX_DPX_NUMBER(HeaderRecord, pixelsPerLine, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, linesPerElement, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_OTHER(HeaderRecord, elements),
    KESTRIX_DPX_OTHER(HeaderRecord, reserved2),

    // Image source section.
    KESTRIX_DPX_NUMBER(HeaderRecord, xOffset, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, yOffset, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, xCenter, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, yCenter, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, xOriginalSize, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, yOriginalSize, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_TEXT(HeaderRecord, sourceImageFileName, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, sourceDate, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, inputDevice, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, inputDeviceSerialNumber, ""),
    KESTRIX_DPX_NUMBER(HeaderRecord, border, kUndefinedU16, kUndefinedU16),
    KESTRIX_DPX_NUMBER(HeaderRecord, pixelAspectRatio, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, xScannedSize, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, yScannedSize, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_OTHER(HeaderRecord, reserved3),

    // Film section.
    KESTRIX_DPX_TEXT(HeaderRecord, filmManufacturerId, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, filmType, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, perfsOffset, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, prefix, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, count, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, format, ""),
    KESTRIX_DPX_NUMBER(HeaderRecord, framePosition, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, sequenceLength, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, heldCount, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, frameRate, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, shutterAngle, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_TEXT(HeaderRecord, frameId, ""),
    KESTRIX_DPX_TEXT(HeaderRecord, slateInfo, ""),
    KESTRIX_DPX_OTHER(HeaderRecord, reserved4),

    // Television section.
    KESTRIX_DPX_NUMBER(HeaderRecord, timeCode, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, userBits, kUndefinedU32, kUndefinedU32),
    KESTRIX_DPX_NUMBER(HeaderRecord, interlaced, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(HeaderRecord, fieldNumber, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(HeaderRecord, videoSignal, kUndefinedU8, 0),
    KESTRIX_DPX_NUMBER(HeaderRecord, padding, kUndefinedU8, kUndefinedU8),
    KESTRIX_DPX_NUMBER(HeaderRecord, horizontalSampleRate, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, verticalSampleRate, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, temporalFrameRate, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, timeOffset, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, gamma, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, blackLevel, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, blackGain, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, breakPoint, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, whiteLevel, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_NUMBER(HeaderRecord, integrationTimes, kUndefinedR32Bits, kUndefinedR32Bits),
    KESTRIX_DPX_OTHER(HeaderRecord, reserved5),
};

#undef KESTRIX_DPX_NUMBER
#undef KESTRIX_DPX_TEXT
#undef KESTRIX_DPX_OTHER

static_assert(field_detail::describesRecord(kElementFields),
              "each byte of an element record once, each value within its width");
static_assert(field_detail::describesRecord(kHeaderFields),
              "each byte of the header once, each value within its width");

// Where value `k` of `field` starts in its record.
template <class Record>
constexpr size_t fieldValueOffset(const FieldDescription<Record>& field, int k) {
    return field.offset + static_cast<size_t>(k) * fieldValueSize(field.type);
}

// The bits of value `k` of a number field, in machine order; the field's
// undefined value when `k` lies outside 0 to count - 1 or the field is not a number.
template <class Record>
uint32_t fieldBits(const Record& record, const FieldDescription<Record>& field, int k = 0) {
    if (!isNumberField(field.type) || k < 0 || k >= field.count) return field.undefined;
    const auto* at = reinterpret_cast<const unsigned char*>(&record) + fieldValueOffset(field, k);
    switch (field.type) {
    case FieldType::U8: return *at;
    case FieldType::U16: {
        uint16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    }
}

// Sets value `k` of a number field to the low bits of `bits` that its width
// holds, in machine order; nothing when `k` lies outside 0 to count - 1 or the
// field is not a number.
template <class Record>
void setFieldBits(Record& record, const FieldDescription<Record>& field, int k, uint32_t bits) {
    if (!isNumberField(field.type) || k < 0 || k >= field.count) return;
    auto* at = reinterpret_cast<unsigned char*>(&record) + fieldValueOffset(field, k);
    switch (field.type) {
    case FieldType::U8: *at = static_cast<uint8_t>(bits); break;
    case FieldType::U16: {
        const uint16_t v = static_cast<uint16_t>(bits);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    default: std::memcpy(at, &bits, sizeof bits); break;
    }
}

// Value `k` of an R32 field.
template <class Record>
float fieldReal(const Record& record, const FieldDescription<Record>& field, int k = 0) {
    const uint32_t bits = fieldBits(record, field, k);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The text of an Ascii field, bounded by its width; empty for any other field.
template <class Record>
std::string fieldText(const Record& record, const FieldDescription<Record>& field) {
    if (field.type != FieldType::Ascii) return std::string();
    const char* at = reinterpret_cast<const char*>(&record) + field.offset;
    return std::string(at, textFieldLength(at, field.count));
}

}  // namespace dpx
