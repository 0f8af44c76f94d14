// What an imported frame must hold for a file's samples: B, G, R, A by the
// element's descriptor, each sample as the reader delivers it in the frame's
// depth, then in the host's range; full alpha where the file has none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/dpx_fixture.h"

namespace kestrix::test::premiere {

std::array<uint16_t, 4> expectedPixel(const fixture::Layout& l, const std::vector<uint64_t>& samples, size_t pixel,
                                      bool sixteen);

}  // namespace kestrix::test::premiere
