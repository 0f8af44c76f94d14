/*
 * Judges an output record by depth and packing alone: packing 3 is accepted at 8 bits, where it is
 * not looked at, but refused at 10.
 */
#include "aftereffects/options_record.h"

#include "plugin_common/packing_names.h"

namespace kestrix::aftereffects {

bool writableOutput(const DpxOptionsRecord& record) {
    switch (record.bitDepth) {
    case 8: case 16: return true;
    case 10: case 12: return record.packing < plugin::kPackingCount;
    default: return false;
    }
}

}  // namespace kestrix::aftereffects
