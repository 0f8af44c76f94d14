// The file's time code, reel name and comment for the host.
#include <cstring>

#include "dpx/text_utf8.h"
#include "premiere/frame_rate_scale.h"
#include "premiere/host_text.h"
#include "premiere/importer.h"
#include "premiere/opened_file.h"
#include "sdk/premiere/importer_results.h"

namespace kestrix::premiere {

namespace {

// getTimeInfo compares the header's text with this to tell a file without a time code from one
// that has it.
constexpr char kUndefinedTimeCode[] = "FF:FF:FF:FF";

}  // namespace

prMALError getTimeInfo(imFileRef ref, imTimeInfoRec8* record) {
    if (!record) return imFrameErr;
    try {
        OpenedFile file(static_cast<HANDLE>(ref));
        // Reads the header from the file again; the private data plays no part, so this works
        // without an earlier getInfo.
        if (!file.loadHeader()) return imFrameErr;
        const dpx::HeaderRecord& header = file.reader.header;
        record->orgScale = frameRateScale(header.frameRate);
        record->orgSampleSize = kFrameRateSampleSize;
        const std::string timeCode = header.timeCodeText();
        copyHostText(timeCode, record->orgtime);
        copyHostText(dpx::textFieldUtf8(header.project), record->logcomment);
        copyHostText(dpx::textFieldUtf8(header.slateInfo), record->orgreel);
        // Chosen after all fields are filled: with imNoTimecode the host still gets the frame
        // rate, the comment and the reel name.
        return timeCode == kUndefinedTimeCode ? imNoTimecode : imNoErr;
    } catch (...) {
        return imFrameErr;
    }
}

}  // namespace kestrix::premiere
