/*
 * Looks a packing code up by index, testing the bound first.
 */
#include "plugin_common/packing_names.h"

namespace kestrix::plugin {

const char* packingName(uint32_t packing) {
    return packing < kPackingCount ? kPackingNames[packing] : "???";
}

}  // namespace kestrix::plugin
