// The entries of a file module's function table by position.
#pragma once

#include "sdk/aftereffects/aeio_function_block.h"

namespace kestrix::host::aftereffects {

// "AEIO_InitInSpecFromFile" for 0 ... "AEIO_VerifyFileImportable" for 44; "?" otherwise.
const char* aeioEntryName(int index);
// Whether entry `index` (0 to 47, the reserved ones included) is set.
bool aeioEntrySet(const AEIO_FunctionBlock4& table, int index);
constexpr int kAeioEntrySlots = AEIO_FunctionBlock4_ENTRIES + 3;

}  // namespace kestrix::host::aftereffects
