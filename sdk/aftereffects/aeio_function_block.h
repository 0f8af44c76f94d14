// The function table of a file module, handed to AEGP_RegisterIO. The plug-in
// sets every entry it implements and leaves the others null; the host copies
// the table during registration and calls the entries on its main thread, one
// at a time. Every entry gets the host's AEIO_BasicData first and returns 0,
// an error, or AEIO_Err_USE_DFLT_CALLBACK to have the host do its default.
//
// Ownership: an options handle attached to an in-spec or out-spec belongs to it until
// the module's dispose entry frees it; a flat handle the module makes
// (flatten entries) is handed to the host, which frees it; a handle the host
// passes in (flat_optionsH) stays the host's.
#pragma once

#include "sdk/aftereffects/aeio_basic_data.h"
#include "sdk/aftereffects/aeio_depths.h"
#include "sdk/aftereffects/aeio_draw.h"
#include "sdk/aftereffects/aeio_types.h"
#include "sdk/aftereffects/aeio_verbiage.h"
#include "sdk/aftereffects/pf_world.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opaque records of calls the host makes only to modules with sound, auxiliary
// channels or markers.
struct AEIO_AuxChannelDesc;
struct AEIO_AuxChannelChunk;

typedef A_long AEIO_SndQuality;
typedef A_long AEIO_TimeDir;   // 0 forward, 1 backward
typedef A_long AEIO_LabelFlags;
typedef A_long AEIO_IdleFlags;
typedef A_long AEIO_MarkerType;

enum {
    AEIO_MAX_SUFFIX_SIZE = 8,  // bytes of AEIO_GetOutputSuffix's buffer, terminator included
};

typedef struct AEIO_FunctionBlock4 {
    // 0. Describe the footage of the file at file_pathZ into the fresh in-spec inH.
    A_Err (*AEIO_InitInSpecFromFile)(AEIO_BasicData* basic_dataP, const A_UTF16Char* file_pathZ, AEIO_InSpecH inH);
    // 1. Make footage without a file (asking the user).
    A_Err (*AEIO_InitInSpecInteractive)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH);
    // 2. The in-spec goes away: release what the module attached to it.
    A_Err (*AEIO_DisposeInSpec)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH);
    // 3. *flat_optionsPH: a new handle holding the in-spec's options for a project file.
    A_Err (*AEIO_FlattenOptions)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle* flat_optionsPH);
    // 4. Rebuild the in-spec's options from a flat handle (project load); null: none were stored.
    A_Err (*AEIO_InflateOptions)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Handle flat_optionsH);
    // 5. Check the footage against its file; *changed0 true when it changed.
    A_Err (*AEIO_SynchInSpec)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Boolean* changed0);
    // 6. *extent: the part of the frame at *tr that holds pixels.
    A_Err (*AEIO_GetActiveExtent)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, const A_Time* tr, A_LRect* extent);
    // 7. The texts the host shows for the footage.
    A_Err (*AEIO_GetInSpecInfo)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_Verbiage* verbiageP);
    // 8. Draw the frame into wP (the host's world, of any size and format);
    //    *draw_flagsP: AEIO_DFlags_*.
    A_Err (*AEIO_DrawSparseFrame)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH,
                                  const AEIO_DrawSparseFramePB* sparse_framePPB, PF_EffectWorld* wP,
                                  AEIO_DrawingFlags* draw_flagsP);
    // 9. The footage's size at the scale *rs0.
    A_Err (*AEIO_GetDimensions)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, const AEIO_RationalScale* rs0,
                                A_long* width0, A_long* height0);
    // 10. The footage's duration.
    A_Err (*AEIO_GetDuration)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Time* trP);
    // 11. The footage's frame time.
    A_Err (*AEIO_GetTime)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Time* trP);
    // 12. Sound samples of the footage into dataPV.
    A_Err (*AEIO_GetSound)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, AEIO_SndQuality quality,
                           const AEIO_InterruptFuncs* interrupt_funcsP0, const A_Time* startPT, const A_Time* durPT,
                           A_u_long start_sampLu, A_u_long num_samplesLu, void* dataPV);
    // 13. The time of the next frame from *base_time_tr in direction time_dir.
    A_Err (*AEIO_InqNextFrameTime)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, const A_Time* base_time_tr,
                                   AEIO_TimeDir time_dir, A_Boolean* found0, A_Time* key_time_tr0);
    // 14. Set up a new out-spec's options (it may hold earlier ones to start from).
    A_Err (*AEIO_InitOutputSpec)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_Boolean* user_interacted);
    // 15. *optionsH: a new handle holding the out-spec's options for a project file.
    A_Err (*AEIO_GetFlatOutputOptions)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Handle* optionsH);
    // 16. An out-spec's options handle (optionsPV, may be null) goes away.
    A_Err (*AEIO_DisposeOutputOptions)(AEIO_BasicData* basic_dataP, void* optionsPV);
    // 17. The user asked for the output options; *user_interacted0 true when they were changed.
    A_Err (*AEIO_UserOptionsDialog)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld* sample0,
                                    A_Boolean* user_interacted0);
    // 18. The texts the host shows for the output.
    A_Err (*AEIO_GetOutputInfo)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_Verbiage* verbiageP);
    // 19. The host changed the out-spec (size, depth, rate).
    A_Err (*AEIO_OutputInfoChanged)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH);
    // 20. The output's file is file_pathZ.
    A_Err (*AEIO_SetOutputFile)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const A_UTF16Char* file_pathZ);
    // 21-23. A movie-style output starts, gets frames, ends.
    A_Err (*AEIO_StartAdding)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_long flags);
    A_Err (*AEIO_AddFrame)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_long frame_index, A_long frames,
                           const PF_EffectWorld* wP, const A_LPoint* origin0, A_Boolean was_compressedB,
                           AEIO_InterruptFuncs* inter0);
    A_Err (*AEIO_EndAdding)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_long flags);
    // 24. Write the frame wP (the host's world) as the out-spec's current file.
    A_Err (*AEIO_OutputFrame)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld* wP);
    // 25. Write the interlace and alpha labels; *written: which were.
    A_Err (*AEIO_WriteLabels)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_LabelFlags* written);
    // 26. Free space at the output and the size of its file.
    A_Err (*AEIO_GetSizes)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_u_longlong* free_space,
                           A_u_longlong* file_size);
    // 27. Write out anything held back.
    A_Err (*AEIO_Flush)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH);
    // 28. Sound samples for the output.
    A_Err (*AEIO_AddSoundChunk)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const A_Time* start,
                                A_u_long num_samplesLu, const void* dataPV);
    // 29. Time for background work.
    A_Err (*AEIO_Idle)(AEIO_BasicData* basic_dataP, AEIO_ModuleSignature sig, AEIO_IdleFlags* idle_flags0);
    // 30. *which: the output depths the module writes (AEIO_SupportedDepthFlags_*).
    A_Err (*AEIO_GetDepths)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_SupportedDepthFlags* which);
    // 31. The extension of the output's files into suffix (AEIO_MAX_SUFFIX_SIZE bytes).
    A_Err (*AEIO_GetOutputSuffix)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_char* suffix);
    // 32. The user asked for the footage's sequence options.
    A_Err (*AEIO_SeqOptionsDlg)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Boolean* user_interactedPB);
    // 33-36. Auxiliary channels of the footage.
    A_Err (*AEIO_GetNumAuxChannels)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_long* num_channelsPL);
    A_Err (*AEIO_GetAuxChannelDesc)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_long chan_indexL,
                                    struct AEIO_AuxChannelDesc* descP);
    A_Err (*AEIO_DrawAuxChannel)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_long chan_indexL,
                                 const AEIO_DrawSparseFramePB* pbP, struct AEIO_AuxChannelChunk* chunkP);
    A_Err (*AEIO_FreeAuxChannel)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH,
                                 struct AEIO_AuxChannelChunk* chunkP);
    // 37. *files_per_framePL: the files that travel with each frame's file.
    A_Err (*AEIO_NumAuxFiles)(AEIO_BasicData* basic_dataP, AEIO_InSpecH seqH, A_long* files_per_framePL);
    // 38. *pathPH: a new handle with the UTF-16 path of auxiliary file n of frame frame_numL.
    A_Err (*AEIO_GetNthAuxFileSpec)(AEIO_BasicData* basic_dataP, AEIO_InSpecH seqH, A_long frame_numL, A_long n,
                                    AEGP_MemHandle* pathPH);
    // 39. Close any file the module holds open for the footage.
    A_Err (*AEIO_CloseSourceFiles)(AEIO_BasicData* basic_dataP, AEIO_InSpecH seqH);
    // 40-42. Blocks of user data of a type.
    A_Err (*AEIO_CountUserData)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_u_long typeLu,
                                A_u_long max_sizeLu, A_u_long* num_of_typePLu);
    A_Err (*AEIO_SetUserData)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_u_long typeLu, A_u_long indexLu,
                              const AEIO_Handle dataH);
    A_Err (*AEIO_GetUserData)(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_u_long typeLu, A_u_long indexLu,
                              A_u_long max_sizeLu, AEIO_Handle* dataPH);
    // 43. A marker for the output at frame_index.
    A_Err (*AEIO_AddMarker)(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, A_long frame_index,
                            AEIO_MarkerType marker_type, void* marker_dataPV, AEIO_InterruptFuncs* inter0);
    // 44. *importablePB: whether the module reads the file at file_pathZ (sig: the module's own).
    A_Err (*AEIO_VerifyFileImportable)(AEIO_BasicData* basic_dataP, AEIO_ModuleSignature sig,
                                       const A_UTF16Char* file_pathZ, A_Boolean* importablePB);
    // Entries of later host versions; this host never calls them. Null.
    A_Err (*reserved[3])(void);
} AEIO_FunctionBlock4;

enum {
    AEIO_FunctionBlock4_ENTRIES = 45,  // entries before `reserved`
};

#ifdef __cplusplus
}  // extern "C"
#endif
