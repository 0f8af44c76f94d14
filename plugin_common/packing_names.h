// The names the plug-ins show for a DPX packing code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix::plugin {

// The packings a user can choose, in the order the hosts list them; an
// entry's index is its packing code.
inline constexpr const char* kPackingNames[] = {"Packed", "Fill Method A", "Fill Method B"};
inline constexpr size_t kPackingCount = sizeof kPackingNames / sizeof kPackingNames[0];

// The name of a packing code; "???" for a code with no name.
const char* packingName(uint32_t packing);

}  // namespace kestrix::plugin
