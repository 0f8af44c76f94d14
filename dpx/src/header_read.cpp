// Reading a header from a stream and bringing it into machine order.
#include "dpx/header_record.h"

#include <algorithm>
#include <cstring>

#include "dpx/header_fields.h"
#include "dpx/stream.h"
#include "internal/code_value.h"
#include "internal/data_start.h"

namespace dpx {

namespace {

template <class Record, size_t N>
void reverseNumberFields(Record& record, const FieldDescription<Record> (&fields)[N]) {
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (const FieldDescription<Record>& f : fields) {
        if (!isNumberField(f.type) || f.keepsFileOrder) continue;
        for (int k = 0; k < f.count; ++k) {
            unsigned char* value = bytes + fieldValueOffset(f, k);
            std::reverse(value, value + fieldValueSize(f.type));
        }
    }
}

// Where image data begin inside the header: the smallest of imageOffset and
// the used elements' dataOffset that lies between the generic header's end and
// 2048; 2048 when none does.
uint32_t imageDataStart(const HeaderRecord& header) {
    uint32_t start = sizeof(HeaderRecord);
    const auto consider = [&start](uint32_t offset) {
        if (isDataPosition(offset) && offset < start) start = offset;
    };
    consider(header.imageOffset);
    const int used = header.elementCount();
    for (int e = 0; e < used; ++e)
        if (header.elements[e].descriptor != codeValue(Descriptor::Undefined))
            consider(header.elements[e].dataOffset);
    return start;
}

// Every field with a byte at or past `from` holds its undefined value; text
// and reserved bytes are zero. The record is in machine order.
void undefineFrom(HeaderRecord& header, size_t from) {
    auto* bytes = reinterpret_cast<unsigned char*>(&header);
    for (const HeaderField& f : kHeaderFields) {
        if (f.offset + f.size() <= from) continue;
        if (!isNumberField(f.type)) {
            std::memset(bytes + f.offset, 0, f.size());
            continue;
        }
        for (int k = 0; k < f.count; ++k) setFieldBits(header, f, k, f.undefined);
    }
}

}  // namespace

bool HeaderRecord::isDpxMagic(uint32_t value) {
    return value == kMagicMachine || value == kMagicSwapped;
}

bool HeaderRecord::requiresByteSwap() const { return magic != kMagicMachine; }

// A file may be shorter than the header when its image data begin inside it:
// the generic header complete, the data starting before the file's end, and
// every field from there on undefined, as the bytes a read left are stale.
bool HeaderRecord::readFrom(InStream& stream) {
    stream.rewind();
    const size_t got = stream.read(this, sizeof(HeaderRecord));
    if (got < kGenericHeaderBytes) return false;
    if (got < sizeof(HeaderRecord) && !stream.endOfFile()) return false;  // a failed read
    if (!convertByteOrder()) return false;
    // Bytes that are image data are not header fields.
    const uint32_t start = imageDataStart(*this);
    if (start >= got && got < sizeof(HeaderRecord)) return false;
    if (start < sizeof(HeaderRecord)) undefineFrom(*this, start);
    return true;
}

// Every number field reversed in place, in all eight elements whether used
// or not; the magic, texts and reserved bytes keep their bytes.
bool HeaderRecord::convertByteOrder() {
    if (!isDpxMagic(magic)) return false;
    if (magic == kMagicMachine) return true;
    reverseNumberFields(*this, kHeaderFields);
    for (ElementRecord& e : elements) reverseNumberFields(e, kElementFields);
    return true;
}

}  // namespace dpx
