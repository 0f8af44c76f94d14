/*
 * Describes the DPX module to the host and hooks it up at load. startPlugin registers the death
 * hook, then the module built by moduleInfo and functionTable, then the plug-in's name, and starts
 * the decoding workers last; deathHook stops them again. The table mixes the module's own import
 * and export functions with two stubs, one handing an entry back to the host and one reporting
 * success. The plug-in identifier goes through pluginState, because code elsewhere in the module
 * reads it there.
 */
#include "aftereffects/registration.h"

#include <cstring>

#include "aftereffects/export.h"
#include "aftereffects/host_suites.h"
#include "aftereffects/import.h"
#include "aftereffects/option_entries.h"
#include "aftereffects/plugin_state.h"
#include "aftereffects/worker_pool.h"
#include "sdk/pica/sp_types.h"

namespace kestrix::aftereffects {

namespace {

constexpr char kName[] = "Kestrix";
constexpr AEIO_ModuleFlags kFlags = AEIO_MFlag_INPUT | AEIO_MFlag_OUTPUT | AEIO_MFlag_FILE | AEIO_MFlag_STILL |
                                    AEIO_MFlag_NO_TIME | AEIO_MFlag_HOST_NAMES_FRAMES |
                                    AEIO_MFlag_CHANGES_OUTPUT_DEPTH;
// Pins the combined bits, so a changed flag constant stops the build instead of registering
// different abilities.
static_assert(kFlags == 0x4000404F, "the module flags");
constexpr A_long kMaxSide = 0x7FFFFFFF;
constexpr A_u_long kBlank = 0x20202020;  // '    '

// Entries the module leaves to the host, and entries that do nothing.
template <typename... Args>
A_Err useDefault(Args...) {
    return AEIO_Err_USE_DFLT_CALLBACK;
}
// Takes any argument list, so one template fits every entry it is assigned to. It writes nothing,
// so output arguments keep the caller's values.
template <typename... Args>
A_Err doNothing(Args...) {
    return A_Err_NONE;
}

A_Err numAuxFiles(AEIO_BasicData*, AEIO_InSpecH, A_long* files_per_framePL) {
    // Writes the zero count that doNothing would leave unset; a null pointer is accepted.
    if (files_per_framePL) *files_per_framePL = 0;
    return A_Err_NONE;
}

AEIO_FileExtension dpxExtension() {
    AEIO_FileExtension ext{};
    // Four bytes are the dot and three letters; the terminator is not copied.
    std::memcpy(ext.extension, ".dpx", 4);
    return ext;
}

}  // namespace

AEIO_ModuleInfo moduleInfo() {
    AEIO_ModuleInfo info{};
    info.sig = SP_FOURCC('K', 's', 't', 'x');
    std::memcpy(info.name, kName, sizeof kName);
    info.flags = kFlags;
    info.max_width = kMaxSide;
    info.max_height = kMaxSide;
    info.num_filetypes = 1;
    info.num_extensions = 1;
    info.num_clips = 0;
    info.create_kind.mac = AEIO_FileType{static_cast<A_u_long>(SP_FOURCC('d', 'p', 'x', ' ')), kBlank};
    info.create_ext.ext = dpxExtension();
    // The file type comes first and the extension second, one of each as the counts above declare.
    info.read_kinds[0].mac = AEIO_FileType{kBlank, AEIO_ANY_CREATOR};
    info.read_kinds[1].ext = info.create_ext.ext;
    info.num_aux_extensionsS = 0;
    return info;
}

AEIO_FunctionBlock4 functionTable() {
    // Zeroed first, so an entry not assigned below stays null.
    AEIO_FunctionBlock4 t{};
    t.AEIO_InitInSpecFromFile = initInSpecFromFile;
    t.AEIO_InitInSpecInteractive = doNothing;
    t.AEIO_DisposeInSpec = disposeInSpec;
    t.AEIO_FlattenOptions = flattenOptions;
    t.AEIO_InflateOptions = inflateOptions;
    t.AEIO_SynchInSpec = useDefault;
    t.AEIO_GetActiveExtent = useDefault;
    t.AEIO_GetInSpecInfo = getInSpecInfo;
    t.AEIO_DrawSparseFrame = drawSparseFrame;
    t.AEIO_GetDimensions = useDefault;
    t.AEIO_GetDuration = useDefault;
    t.AEIO_GetTime = useDefault;
    t.AEIO_GetSound = doNothing;
    t.AEIO_InqNextFrameTime = useDefault;
    t.AEIO_InitOutputSpec = initOutputSpec;
    t.AEIO_GetFlatOutputOptions = getFlatOutputOptions;
    t.AEIO_DisposeOutputOptions = disposeOutputOptions;
    t.AEIO_UserOptionsDialog = userOptionsDialog;
    t.AEIO_GetOutputInfo = getOutputInfo;
    t.AEIO_OutputInfoChanged = doNothing;
    t.AEIO_SetOutputFile = useDefault;
    t.AEIO_StartAdding = doNothing;
    t.AEIO_AddFrame = doNothing;
    t.AEIO_EndAdding = doNothing;
    t.AEIO_OutputFrame = outputFrame;
    t.AEIO_WriteLabels = useDefault;
    t.AEIO_GetSizes = useDefault;
    t.AEIO_Flush = doNothing;
    t.AEIO_AddSoundChunk = doNothing;
    t.AEIO_Idle = doNothing;
    t.AEIO_GetDepths = getDepths;
    t.AEIO_GetOutputSuffix = useDefault;
    t.AEIO_SeqOptionsDlg = seqOptionsDialog;
    t.AEIO_GetNumAuxChannels = doNothing;
    t.AEIO_GetAuxChannelDesc = doNothing;
    t.AEIO_DrawAuxChannel = doNothing;
    t.AEIO_FreeAuxChannel = doNothing;
    t.AEIO_NumAuxFiles = numAuxFiles;
    t.AEIO_GetNthAuxFileSpec = doNothing;
    t.AEIO_CloseSourceFiles = doNothing;
    t.AEIO_CountUserData = doNothing;
    t.AEIO_SetUserData = doNothing;
    t.AEIO_GetUserData = doNothing;
    t.AEIO_AddMarker = doNothing;
    t.AEIO_VerifyFileImportable = verifyFileImportable;
    return t;
}

A_Err startPlugin(SPBasicSuite* pica_basicP, AEGP_PluginID aegp_plugin_id) noexcept {
    pluginState().pluginId = aegp_plugin_id;
    if (!pica_basicP) return PF_Err_BAD_CALLBACK_PARAM;
    // startPlugin is noexcept, so an exception that got past guarded would terminate the process.
    return guarded(A_Err_GENERIC, [&]() -> A_Err {
        HostSuites suites(pica_basicP);
        const AEGP_RegisterSuite6& registration = suites.registration();
        if (const A_Err err = registration.AEGP_RegisterDeathHook(pluginState().pluginId, deathHook, pica_basicP))
            return err;
        const AEIO_ModuleInfo info = moduleInfo();
        const AEIO_FunctionBlock4 table = functionTable();
        if (const A_Err err = registration.AEGP_RegisterIO(pluginState().pluginId, nullptr, &info, &table))
            return err;
        // The host writes the new identifier into this copy. pluginState takes it only on success,
        // so a failed call leaves the first identifier in place.
        AEGP_PluginID registered = pluginState().pluginId;
        if (const A_Err err = suites.utility().AEGP_RegisterWithAEGP(nullptr, kName, &registered)) return err;
        pluginState().pluginId = registered;
        // Last, so a failed registration returns with no threads started.
        startWorkers();
        return A_Err_NONE;
    });
}

A_Err deathHook(AEGP_GlobalRefcon, AEGP_DeathRefcon) {
    // Stopping the pool can throw, and no exception may cross into the host, so it becomes an
    // error code.
    try {
        stopWorkers();
        return A_Err_NONE;
    } catch (...) {
        return A_Err_PARAMETER;
    }
}

}  // namespace kestrix::aftereffects
