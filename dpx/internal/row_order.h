// A row task's pending byte-order correction: the row is read as stored and
// its task corrects it before converting, so the reading thread only reads.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>

namespace dpx {

struct HeaderRecord;

template <class STREAM>
struct RowOrder {
    const HeaderRecord* header = nullptr;  // null: nothing to correct
    int32_t element = 0;
    size_t bytes = 0;

    void apply(void* row) const {
        if (header) STREAM::matchByteOrder(*header, element, row, bytes);
    }
};

}  // namespace dpx
