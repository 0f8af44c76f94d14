// The importer's selectors, each called from xImportEntry with the host's
// standard parameters. Every one returns the result to report and throws
// nothing.
#pragma once

#include <cstdint>

#include "sdk/premiere/import_analysis.h"
#include "sdk/premiere/import_file_access.h"
#include "sdk/premiere/import_file_copy.h"
#include "sdk/premiere/import_file_info.h"
#include "sdk/premiere/import_format_record.h"
#include "sdk/premiere/import_frame_size.h"
#include "sdk/premiere/import_info_record.h"
#include "sdk/premiere/import_pixel_format.h"
#include "sdk/premiere/import_source_video.h"
#include "sdk/premiere/import_time_info.h"
#include "sdk/premiere/importer_entry.h"

namespace kestrix::premiere {

// The host services of the standard parameters; null when missing.
PlugMemoryFuncs* memoryOf(const imStdParms* stdParms);
SPBasicSuite* basicOf(const imStdParms* stdParms);

// Start-up, shut-down and what the importer offers (import_setup.cpp).
prMALError initImporter(const imStdParms* stdParms, imImportInfoRec* info);
prMALError shutdownImporter();
prMALError describeFormat(intptr_t index, imIndFormatRec* format);
prMALError describePixelFormat(const imStdParms* stdParms, intptr_t index, imIndPixelFormatRec* record);

// The file handle and the private data (import_file_access.cpp).
prMALError openFile(const imStdParms* stdParms, imFileRef* ref, imFileOpenRec8* record);
prMALError quietFile(imFileRef* ref);
prMALError closeFile(const imStdParms* stdParms, imFileRef* ref, PrMemoryHandle* privateData);

// Copy, move and delete (import_file_copy.cpp).
prMALError saveFile(const imSaveFileRec8* record);
prMALError deleteFile(const imDeleteFileRec8* record);

// What the header says (import_info.cpp, import_time_info.cpp).
prMALError getInfo(const imStdParms* stdParms, const imFileAccessRec8* access, imFileInfoRec8* info);
prMALError preferredFrameSize(const imStdParms* stdParms, imPreferredFrameSizeRec* record);
prMALError analyse(const imStdParms* stdParms, imAnalysisRec* record);
prMALError getTimeInfo(imFileRef ref, imTimeInfoRec8* record);

// One frame (import_source_video.cpp).
prMALError getSourceVideo(const imStdParms* stdParms, imFileRef ref, imSourceVideoRec* record);

}  // namespace kestrix::premiere
