// Copying, moving and deleting files of the importer's type for the host.
#include "premiere/importer.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/windows.h"

namespace kestrix::premiere {

// A copy never replaces an existing file.
prMALError saveFile(const imSaveFileRec8* record) {
    if (!record || !record->sourcePath || !record->destPath) return imSaveErr;
    const BOOL done = record->move ? MoveFileW(record->sourcePath, record->destPath)
                                   : CopyFileW(record->sourcePath, record->destPath, TRUE);
    return done ? imNoErr : imSaveErr;
}

prMALError deleteFile(const imDeleteFileRec8* record) {
    if (!record || !record->deleteFilePath) return imDeleteErr;
    return DeleteFileW(record->deleteFilePath) ? imNoErr : imDeleteErr;
}

}  // namespace kestrix::premiere
