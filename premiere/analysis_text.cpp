/*
 * Joins the bit depth, packing name and byte order into one comma-separated line, holding no state
 * between calls.
 */
#include "premiere/analysis_text.h"

#include "plugin_common/packing_names.h"

namespace kestrix::premiere {

std::string analysisText(uint32_t bitDepth, uint32_t packing, bool bigEndian) {
    return std::to_string(bitDepth) + "-bit, " + plugin::packingName(packing) + ", " +
           (bigEndian ? "Big Endian" : "Little Endian");
}

}  // namespace kestrix::premiere
