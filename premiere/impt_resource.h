// The IMPT resource (ID 1000) by which the host finds the importer and its
// file type.
#pragma once

#include "sdk/premiere/impt_resource.h"

namespace kestrix::premiere {

// A 16-bit zero, then 'Kstx' as a 32-bit little-endian value.
const PrIMPTResource& imptResource();

}  // namespace kestrix::premiere
