// The largest frame any host of this library decodes, in bytes.
#pragma once

#include <cstdint>

namespace dpx {

// 8 GiB. An element's data start and end at 32-bit file offsets, so every
// frame a file can hold is stored in less than 4 GiB; decoded into the hosts'
// 8-bit and 16-bit samples it at most doubles (10-bit packed data widen by
// 1.6, 12-bit by 1.33 and 8-bit into 16-bit samples by 2). So 8 GiB holds
// every such frame: 16K 16-bit RGBA and 8K 64-bit float RGBA are about
// 2 GiB. Only floating-point decodes of very large 8-bit data exceed it,
// and those are refused. A header claiming more describes no frame a file
// can hold, and is refused before anything is allocated.
constexpr uint64_t kMaxFrameBytes = uint64_t(8) << 30;

}  // namespace dpx
