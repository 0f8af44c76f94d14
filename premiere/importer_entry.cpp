// The importer's export: the host calls it with a selector for every step.
#include "premiere/importer.h"
#include "sdk/premiere/importer_results.h"

namespace kestrix::premiere {

namespace {

// The meaning of the two parameters depends on the selector: a pointer to a record, a file
// reference or a plain index. The casts here are unchecked, so each case must match what the host
// passes for that selector.
prMALError dispatch(csSDK_int32 selector, imStdParms* stdParms, void* param1, void* param2) {
    switch (selector) {
    case imInit: return initImporter(stdParms, static_cast<imImportInfoRec*>(param1));
    case imShutdown: return shutdownImporter();
    // Quiet, close and open receive the address of the file reference, which lets them change it.
    // The frame and time requests below get the reference itself.
    case imQuietFile: return quietFile(static_cast<imFileRef*>(param1));
    case imCloseFile:
        return closeFile(stdParms, static_cast<imFileRef*>(param1), static_cast<PrMemoryHandle*>(param2));
    // The record comes in the second parameter here, unlike imGetPreferredFrameSize, whose record
    // is in the first.
    case imAnalysis: return analyse(stdParms, static_cast<imAnalysisRec*>(param2));
    case imGetIndFormat:
        // The index travels in the pointer's own value; nothing is dereferenced.
        return describeFormat(reinterpret_cast<intptr_t>(param1), static_cast<imIndFormatRec*>(param2));
    case imGetIndPixelFormat:
        return describePixelFormat(stdParms, reinterpret_cast<intptr_t>(param1),
                                   static_cast<imIndPixelFormatRec*>(param2));
    // This code is the answer itself, not an error: it tells the host to use the selectors ending
    // in 8.
    case imGetSupports8: return malSupports8;
    case imGetInfo8:
        return getInfo(stdParms, static_cast<const imFileAccessRec8*>(param1), static_cast<imFileInfoRec8*>(param2));
    case imOpenFile8: return openFile(stdParms, static_cast<imFileRef*>(param1), static_cast<imFileOpenRec8*>(param2));
    case imSaveFile8: return saveFile(static_cast<const imSaveFileRec8*>(param1));
    case imDeleteFile8: return deleteFile(static_cast<const imDeleteFileRec8*>(param1));
    case imGetPreferredFrameSize: return preferredFrameSize(stdParms, static_cast<imPreferredFrameSizeRec*>(param1));
    case imGetSourceVideo: return getSourceVideo(stdParms, static_cast<imFileRef>(param1), static_cast<imSourceVideoRec*>(param2));
    case imGetTimeInfo8: return getTimeInfo(static_cast<imFileRef>(param1), static_cast<imTimeInfoRec8*>(param2));
    // Tells the host that the selector is not handled, which is a normal reply.
    default: return imUnsupported;
    }
}

}  // namespace

}  // namespace kestrix::premiere

// C linkage keeps the name unmangled and the visibility attribute exports it, so the host can find
// it by name.
extern "C" __attribute__((visibility("default"))) prMALError xImportEntry(csSDK_int32 selector, imStdParms* stdParms,
                                                                          void* param1, void* param2) {
    try {
        return kestrix::premiere::dispatch(selector, stdParms, param1, param2);
    } catch (...) {
        // The selectors catch their own; nothing may leave the entry point.
        return imFrameErr;
    }
}
