// Start-up, shut-down and the formats the importer offers.
#include <IlmThread.h>
#include <IlmThreadPool.h>

#include <cstring>

#include "premiere/host_application.h"
#include "premiere/identity.h"
#include "premiere/import_private_data.h"
#include "premiere/importer.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/windows.h"

namespace kestrix::premiere {

namespace {

constexpr csSDK_int32 kFormatFlags = xfIsStill | xfCanImport;  // 0x4010
constexpr char kFormatName[] = "Kestrix Format";
constexpr char kFormatShortName[] = "Kestrix File";
constexpr char kExtensions[] = "dpx\0";  // "dpx", then the empty entry that ends the list

}  // namespace

prMALError initImporter(const imStdParms* stdParms, imImportInfoRec* info) {
    try {
        // Checked before anything is written, so under After Effects the importer declines to load
        // and the record stays untouched.
        if (loadedByAfterEffects(basicOf(stdParms))) return imOtherErr;
        if (!info) return imOtherErr;
        info->importerType = kFileType;
        info->canSave = 0;
        info->canDelete = 0;
        info->canResize = 0;
        info->canDoSubsize = 0;
        info->hasSetup = 0;
        info->dontCache = 0;
        info->setupOnDblClk = 0;
        info->keepLoaded = 0;
        info->priority = 0;
        info->canCalcSizes = 0;
        info->canTrim = 0;
        // One worker for each processor the system reports. The pool is global to the process's
        // IlmThread library, and getSourceVideo queues its row copies there. Without thread
        // support it is left alone.
        if (IlmThread::supportsThreads()) {
            SYSTEM_INFO system{};
            GetSystemInfo(&system);
            IlmThread::ThreadPool::globalThreadPool().setNumThreads(static_cast<int>(system.dwNumberOfProcessors));
        }
        return imNoErr;
    } catch (...) {
        return imOtherErr;
    }
}

prMALError shutdownImporter() {
    try {
        // Zero makes the pool finish its workers, so none of them is still running this library's
        // code when it is unloaded.
        IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
    } catch (...) {
        // Nothing to report at shut-down.
    }
    return imNoErr;
}

// The host counts the index up from 0 until it gets imBadFormatIndex, which here comes at 1: there
// is a single format.
prMALError describeFormat(intptr_t index, imIndFormatRec* format) {
    if (index != 0) return imBadFormatIndex;
    if (!format) return imOtherErr;
    format->filetype = kFileType;
    format->flags = kFormatFlags;
    format->canWriteTimecode = 0;
    // Each sizeof includes the terminator. For the extensions it is 5 bytes: three letters, the
    // written zero and the one the compiler adds, which together end the entry and the list.
    std::memcpy(format->FormatName, kFormatName, sizeof kFormatName);
    std::memcpy(format->FormatShortName, kFormatShortName, sizeof kFormatShortName);
    std::memcpy(format->PlatformExtension, kExtensions, sizeof kExtensions);
    format->canWriteMetaData = 0;
    return imNoErr;
}

// The file's own depth first.
prMALError describePixelFormat(const imStdParms* stdParms, intptr_t index, imIndPixelFormatRec* record) {
    if (!record) return imBadFormatIndex;
    // Stays 0 when there is no private data or getInfo has not filled it, and the 8-bit format is
    // then offered first.
    uint32_t bitDepth = 0;
    {
        // The lock is held just long enough to copy the depth out.
        LockedPrivateData locked(memoryOf(stdParms), record->privatedata);
        if (locked.data()) bitDepth = locked.data()->bitDepth;
    }
    // A 10-bit file offers 16-bit at index 0 and 8-bit at index 1; an 8-bit file offers them the
    // other way round. getSourceVideo accepts both, so the order is a preference and not a limit.
    const PrPixelFormat own = bitDepth > 8 ? PrPixelFormat_BGRA_4444_16u : PrPixelFormat_BGRA_4444_8u;
    const PrPixelFormat other = bitDepth > 8 ? PrPixelFormat_BGRA_4444_8u : PrPixelFormat_BGRA_4444_16u;
    switch (index) {
    case 0: record->outPixelFormat = own; return imNoErr;
    case 1: record->outPixelFormat = other; return imNoErr;
    // Ends the host's enumeration, with a defined format still written to the record.
    default: record->outPixelFormat = PrPixelFormat_BGRA_4444_8u; return imBadFormatIndex;
    }
}

}  // namespace kestrix::premiere
