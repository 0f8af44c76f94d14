// The bands of rows in which the importer decodes a frame: each decode
// request covers at most 1024 rows, so the copies of one band overlap with
// the decoding of the next.
#pragma once

#include <cstdint>

namespace kestrix::premiere {

constexpr int32_t kBandRows = 1024;

struct RowBand {
    int32_t top;
    int32_t bottom;  // inclusive
};

// The band that starts at row `top` (a multiple of kBandRows below `height`).
constexpr RowBand bandAt(int32_t top, int32_t height) {
    const int64_t last = int64_t(top) + kBandRows - 1;
    return {top, static_cast<int32_t>(last < height - 1 ? last : int64_t(height) - 1)};
}

}  // namespace kestrix::premiere
