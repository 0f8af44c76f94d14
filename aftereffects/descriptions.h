// The texts the host shows for footage and for an output.
#pragma once

#include "aftereffects/options_record.h"
#include "sdk/aftereffects/aeio_verbiage.h"

namespace kestrix::aftereffects {

// With a record: "Kestrix file" and "10-bit, Fill Method A, Big Endian".
// Without: "Kestrix sequence" and `sub_type` left as it is.
void describeInputOptions(const DpxOptionsRecord* record, AEIO_Verbiage& verbiage);

// "Kestrix"; with a record, "12-bit\nFill Method A, Big Endian" (no packing for
// 8 and 16 bits). Without one `sub_type` is left as it is.
void describeOutputOptions(const DpxOptionsRecord* record, AEIO_Verbiage& verbiage);

}  // namespace kestrix::aftereffects
