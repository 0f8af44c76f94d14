/*
 * Maps a slot number of AEIO_FunctionBlock4 to the entry's name and to whether its pointer is set.
 * Both lookups need kNames and the struct's members in the same order, and the static_asserts hold
 * the struct to one pointer per slot. The names end at 44, while the slots run on through three
 * reserved ones.
 */
#include "hosts/aftereffects/aeio_entries.h"

#include <cstddef>
#include <cstring>

namespace kestrix::host::aftereffects {

namespace {

const char* const kNames[AEIO_FunctionBlock4_ENTRIES] = {
    "AEIO_InitInSpecFromFile", "AEIO_InitInSpecInteractive", "AEIO_DisposeInSpec", "AEIO_FlattenOptions",
    "AEIO_InflateOptions", "AEIO_SynchInSpec", "AEIO_GetActiveExtent", "AEIO_GetInSpecInfo",
    "AEIO_DrawSparseFrame", "AEIO_GetDimensions", "AEIO_GetDuration", "AEIO_GetTime", "AEIO_GetSound",
    "AEIO_InqNextFrameTime", "AEIO_InitOutputSpec", "AEIO_GetFlatOutputOptions", "AEIO_DisposeOutputOptions",
    "AEIO_UserOptionsDialog", "AEIO_GetOutputInfo", "AEIO_OutputInfoChanged", "AEIO_SetOutputFile",
    "AEIO_StartAdding", "AEIO_AddFrame", "AEIO_EndAdding", "AEIO_OutputFrame", "AEIO_WriteLabels",
    "AEIO_GetSizes", "AEIO_Flush", "AEIO_AddSoundChunk", "AEIO_Idle", "AEIO_GetDepths", "AEIO_GetOutputSuffix",
    "AEIO_SeqOptionsDlg", "AEIO_GetNumAuxChannels", "AEIO_GetAuxChannelDesc", "AEIO_DrawAuxChannel",
    "AEIO_FreeAuxChannel", "AEIO_NumAuxFiles", "AEIO_GetNthAuxFileSpec", "AEIO_CloseSourceFiles",
    "AEIO_CountUserData", "AEIO_SetUserData", "AEIO_GetUserData", "AEIO_AddMarker", "AEIO_VerifyFileImportable",
};

// The table is a run of function pointers of one size, in slot order.
static_assert(sizeof(AEIO_FunctionBlock4) == kAeioEntrySlots * sizeof(void (*)(void)), "one pointer per slot");
// Ties the last named entry to its number: with 8-byte pointers it lies at byte 352.
static_assert(offsetof(AEIO_FunctionBlock4, AEIO_VerifyFileImportable) == 44 * sizeof(void (*)(void)),
              "entry 44 in slot 44");

}  // namespace

const char* aeioEntryName(int index) {
    return index >= 0 && index < AEIO_FunctionBlock4_ENTRIES ? kNames[index] : "?";
}

bool aeioEntrySet(const AEIO_FunctionBlock4& table, int index) {
    if (index < 0 || index >= kAeioEntrySlots) return false;
    void (*slot)(void) = nullptr;
    // The members have different function types, so the pointer's bytes are copied out instead of
    // reading the struct as an array. The slot is compared with null and not called through this
    // type.
    std::memcpy(&slot, reinterpret_cast<const unsigned char*>(&table) + size_t(index) * sizeof slot, sizeof slot);
    return slot != nullptr;
}

}  // namespace kestrix::host::aftereffects
