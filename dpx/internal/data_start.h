// Where image data begin in a file: the element offsets as readers take them,
// and the header bytes that image data may cover.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>

#include "dpx/header_record.h"
#include "dpx/header_undefined.h"

namespace dpx {

// The file, image and source sections: header bytes whatever the offsets say.
// Past them, image data may begin before the header's end (ffmpeg puts it there).
constexpr uint32_t kGenericHeaderBytes = offsetof(HeaderRecord, filmManufacturerId);

// An offset that can start image data: past the generic header, and defined.
constexpr bool isDataPosition(uint32_t offset) {
    return offset >= kGenericHeaderBytes && offset != kUndefinedU32;
}

// The file offset of element `element`'s data: its dataOffset, except that
// element 0 with dataOffset 0 or undefined takes imageOffset, as other readers
// do. 0xFFFFFFFF for an index outside 0 to 7.
uint32_t dataStart(const HeaderRecord& header, int element);

// Whether dataStart is a data position; an element without one is not decoded.
bool hasDataStart(const HeaderRecord& header, int element);

}  // namespace dpx
