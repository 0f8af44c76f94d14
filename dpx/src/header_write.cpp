// Reset values, writing the header and patching its final fields in place.
#include "dpx/header_record.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "dpx/header_fields.h"
#include "dpx/text_field.h"
#include "internal/byte_order.h"
#include "internal/code_value.h"
#include "dpx/stream.h"

namespace dpx {

namespace {

// Each field of the record to its reset value; the element records inside
// the header are reset from their own table.
template <class Record, size_t N>
void resetFields(Record& record, const FieldDescription<Record> (&fields)[N]) {
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (const FieldDescription<Record>& f : fields) {
        unsigned char* at = bytes + f.offset;
        switch (f.type) {
        case FieldType::Ascii: setTextField(reinterpret_cast<char*>(at), f.count, f.resetText); break;
        case FieldType::Reserved: std::memset(at, 0, f.count); break;
        case FieldType::Elements: break;
        default:
            for (int k = 0; k < f.count; ++k) setFieldBits(record, f, k, f.reset);
            break;
        }
    }
}

// An undefined R32 value goes to the file as all bits set, the pattern other
// DPX readers take for undefined; in the record any NaN is undefined.
template <typename T>
void toFileValue(T&) {}

void toFileValue(float& value) {
    if (!std::isnan(value)) return;
    const uint32_t bits = kUndefinedU32;
    std::memcpy(&value, &bits, 4);
}

// Every R32 field of the record, from the field table.
template <class Record, size_t N>
void toFileValues(Record& record, const FieldDescription<Record> (&fields)[N]) {
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (const FieldDescription<Record>& f : fields) {
        if (f.type != FieldType::R32) continue;
        for (int k = 0; k < f.count; ++k) {
            float value;
            std::memcpy(&value, bytes + fieldValueOffset(f, k), sizeof value);
            toFileValue(value);
            std::memcpy(bytes + fieldValueOffset(f, k), &value, sizeof value);
        }
    }
}

void toFileValues(HeaderRecord& h) {
    toFileValues(h, kHeaderFields);
    for (ElementRecord& e : h.elements) toFileValues(e, kElementFields);
}

// Writes one field at its offset in file order; the record stays in machine
// order. A short write fails as well as a refused one: a field cut short
// would leave a wrong value in the file.
template <typename T>
bool writeFieldAt(OutStream& stream, size_t offset, T value, bool swap) {
    if (!stream.seek(static_cast<int32_t>(offset), FromStart)) return false;
    toFileValue(value);
    if (swap) swapInPlace(value);
    return stream.write(&value, sizeof value) == sizeof value;
}

}  // namespace

HeaderRecord::HeaderRecord() { reset(); }

// The eight element records first, then the header's own fields.
void HeaderRecord::reset() {
    for (ElementRecord& e : elements) resetFields(e, kElementFields);
    resetFields(*this, kHeaderFields);
}

// The file's bytes are made in a copy: the record stays in machine order,
// with its own values, whatever the stream does.
bool HeaderRecord::writeTo(OutStream& stream) {
    HeaderRecord file = *this;
    toFileValues(file);
    if (!file.convertByteOrder()) return false;
    return stream.write(&file, sizeof file) == sizeof file;
}

void HeaderRecord::recountElements() {
    int n = 0;
    while (n < kMaxElements && elements[n].descriptor != codeValue(Descriptor::Undefined)) ++n;
    numberOfElements = n == 0 ? kUndefinedU16 : static_cast<uint16_t>(n);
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
