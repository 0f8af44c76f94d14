// The file handle the importer opens for a file, and the file's private data.
#include "premiere/identity.h"
#include "premiere/import_private_data.h"
#include "premiere/importer.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/windows.h"

namespace kestrix::premiere {

namespace {

// Read unless the host asks for write access; the importer itself only reads.
DWORD accessFor(csSDK_int32 readWrite) { return readWrite == kPrOpenWrite ? GENERIC_WRITE : GENERIC_READ; }

void closeHandleOf(imFileRef* ref) {
    if (!ref) return;
    // The closed mark set below makes a repeated close do nothing, so closeFile may follow
    // quietFile on the same ref.
    if (*ref != kPrClosedFileRef) CloseHandle(static_cast<HANDLE>(*ref));
    *ref = kPrClosedFileRef;
}

}  // namespace

prMALError openFile(const imStdParms* stdParms, imFileRef* ref, imFileOpenRec8* record) {
    if (!record) return imBadFile;
    PlugMemoryFuncs* memory = memoryOf(stdParms);
    try {
        // Made only when the record has none, so an open after quietFile can reuse the earlier
        // data.
        if (!record->privatedata) record->privatedata = newPrivateData(memory);
        HANDLE handle = INVALID_HANDLE_VALUE;
        if (record->privatedata && record->fileinfo.filepath)
            handle = CreateFileW(record->fileinfo.filepath, accessFor(record->inReadWrite),
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Also reached without a path or private data, as handle then keeps its initial value.
        if (handle == INVALID_HANDLE_VALUE) {
            releasePrivateData(memory, record->privatedata);
            // Cleared so that the record no longer points to released data.
            record->privatedata = nullptr;
            return imBadFile;
        }
        // The ref and the record receive one and the same handle, which closeHandleOf closes
        // through the ref.
        if (ref) *ref = handle;
        record->fileinfo.fileref = handle;
        record->fileinfo.filetype = kFileType;
        return imNoErr;
    } catch (...) {
        return imBadFile;
    }
}

// Gives up the handle but not the private data, which closeFile releases.
prMALError quietFile(imFileRef* ref) {
    closeHandleOf(ref);
    return imNoErr;
}

prMALError closeFile(const imStdParms* stdParms, imFileRef* ref, PrMemoryHandle* privateData) {
    closeHandleOf(ref);
    if (privateData && *privateData) {
        releasePrivateData(memoryOf(stdParms), *privateData);
        *privateData = nullptr;
    }
    return imNoErr;
}

}  // namespace kestrix::premiere
