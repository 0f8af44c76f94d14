// Reading a header from a stream and bringing it into machine order.
#include "dpx/header_record.h"

#include <algorithm>

#include "dpx/header_fields.h"
#include "dpx/stream.h"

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

}  // namespace

bool HeaderRecord::isDpxMagic(uint32_t value) {
    return value == kMagicMachine || value == kMagicSwapped;
}

bool HeaderRecord::requiresByteSwap() const { return magic != kMagicMachine; }

bool HeaderRecord::readFrom(InStream& stream) {
    stream.rewind();
    if (stream.read(this, sizeof(HeaderRecord)) != sizeof(HeaderRecord)) return false;
    return convertByteOrder();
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
