// The line the importer shows in the host's properties of a file, such as
// "10-bit, Fill Method A, Big Endian".
#pragma once

#include <cstdint>
#include <string>

namespace kestrix::premiere {

std::string analysisText(uint32_t bitDepth, uint32_t packing, bool bigEndian);

}  // namespace kestrix::premiere
