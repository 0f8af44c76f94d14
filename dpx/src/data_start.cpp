#include "internal/data_start.h"

namespace dpx {

uint32_t dataStart(const HeaderRecord& header, int element) {
    if (element < 0 || element >= kMaxElements) return 0xFFFFFFFFu;
    const uint32_t offset = header.elements[element].dataOffset;
    if (element == 0 && (offset == 0 || offset == 0xFFFFFFFFu)) return header.imageOffset;
    return offset;
}

bool hasDataStart(const HeaderRecord& header, int element) {
    return isDataPosition(dataStart(header, element));
}

}  // namespace dpx
