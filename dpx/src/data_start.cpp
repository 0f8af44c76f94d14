/*
 * Finds where an element's data begin in the file. Element 0 falls back to the header's
 * imageOffset when its own offset is 0 or undefined; a bad index yields the undefined value.
 */
#include "internal/data_start.h"

#include "dpx/header_undefined.h"

namespace dpx {

uint32_t dataStart(const HeaderRecord& header, int element) {
    if (element < 0 || element >= kMaxElements) return kUndefinedU32;
    const uint32_t offset = header.elements[element].dataOffset;
    if (element == 0 && (offset == 0 || offset == kUndefinedU32)) return header.imageOffset;
    return offset;
}

bool hasDataStart(const HeaderRecord& header, int element) {
    return isDataPosition(dataStart(header, element));
}

}  // namespace dpx
