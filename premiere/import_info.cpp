// What the importer tells the host of a file: its video description, its
// preferred frame size and its properties line.
#include <cstring>
#include <limits>

#include "premiere/analysis_text.h"
#include "premiere/frame_rate_scale.h"
#include "premiere/import_private_data.h"
#include "premiere/importer.h"
#include "premiere/opened_file.h"
#include "sdk/premiere/importer_results.h"

namespace kestrix::premiere {

namespace {

// Sides are unsigned in the header but signed 32-bit in the host's records; getInfo refuses larger
// ones so that the casts below keep their value.
constexpr uint32_t kMaxSide = std::numeric_limits<csSDK_int32>::max();
constexpr uint8_t kInterlaced = 1;

// Reads element 0 only and expects the caller to have checked the image size. A 10-bit RGBA
// element gives 16 x 4 = 64 bits of depth, an 8-bit grey one 8 x 3 = 24.
void describeVideo(const dpx::HeaderRecord& header, imFileInfoRec8& info) {
    const int components = header.componentCount(0);
    // Grey is reported as three planes because its one sample is spread over B, G and R; anything
    // above four counts as four.
    const int planes = components < 3 ? 3 : components > 4 ? 4 : components;
    const bool deep = header.elements[0].bitDepth > 8;
    const int sampleBits = deep ? 16 : 8;

    info.hasVideo = 1;
    info.hasAudio = 0;
    imImageInfoRec& video = info.vidInfo;
    video.imageWidth = static_cast<csSDK_int32>(header.imageWidth());
    video.imageHeight = static_cast<csSDK_int32>(header.imageHeight());
    video.depth = sampleBits * planes;
    video.subType = deep ? PrPixelFormat_BGRA_4444_16u : PrPixelFormat_BGRA_4444_8u;
    // The flag tells that there are fields but not which comes first, hence unknown. Every value
    // other than 1 counts as progressive.
    video.fieldType = header.interlaced == kInterlaced ? prFieldsUnknown : prFieldsNone;
    video.alphaType = planes == 4 ? alphaStraight : alphaNone;
    video.isStill = 1;
    video.noDuration = imNoDurationStillDefault;
    video.pixelAspectNum = header.pixelAspectRatio[0];
    video.pixelAspectDen = header.pixelAspectRatio[1];
    video.supportsAsyncIO = 0;
    video.supportsGetSourceVideo = 1;
    video.hasPulldown = 0;
    video.interpretationUncertain = imFieldTypeUncertain | (planes == 4 ? imAlphaInfoUncertain : 0);
    info.vidScale = frameRateScale(header.frameRate);
    info.vidSampleSize = kFrameRateSampleSize;
    info.accessModes = 0;
    info.hasDataRate = 0;
}

// The file is described unless its header is absurd or the file does not
// hold its data. An element the reader cannot decode at all (run-length
// encoded, say) is still described: its frames are refused.
bool sizeRuleHolds(dpx::Reader& reader) {
    // Has to follow the same 8-bit threshold as describeVideo, so that the size is checked for the
    // sample type the host is told to expect.
    const dpx::SampleType type =
        reader.header.elements[0].bitDepth > 8 ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
    uint64_t bytes;
    if (reader.checkFrame(0, type, bytes)) return true;
    switch (reader.lastError()) {
    case dpx::ReadError::RegionOutsideImage:
    case dpx::ReadError::SizeTooLarge:
    case dpx::ReadError::DataPastEndOfFile:
    case dpx::ReadError::StreamFailed: return false;
    // Remaining errors concern decoding rather than size, and getSourceVideo runs checkFrame again
    // before it makes a frame.
    default: return true;
    }
}

}  // namespace

prMALError getInfo(const imStdParms* stdParms, const imFileAccessRec8* access, imFileInfoRec8* info) {
    if (!access || !info) return imBadFile;
    try {
        PlugMemoryFuncs* memory = memoryOf(stdParms);
        // A handle from an earlier call is reused. On failure below it stays in the record, still
        // owning its suites, for the close call to release.
        if (!info->privatedata) info->privatedata = newPrivateData(memory);
        LockedPrivateData locked(memory, info->privatedata);
        ImportPrivateData* data = locked.data();
        if (!data) return imBadFile;
        data->memoryFuncs = memory;
        acquireImportSuites(*data, basicOf(stdParms));

        OpenedFile file(static_cast<HANDLE>(access->fileref));
        if (!file.loadHeader()) return imBadFile;
        const dpx::HeaderRecord& header = file.reader.header;
        const uint32_t width = header.imageWidth();
        const uint32_t height = header.imageHeight();
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return imBadFile;
        if (!sizeRuleHolds(file.reader)) return imBadFile;

        // Stored only once every check has passed: in a zero-filled handle, a width of 0 therefore
        // means that no file has been described yet, which preferredFrameSize relies on.
        data->imageWidth = static_cast<int32_t>(width);
        data->imageHeight = static_cast<int32_t>(height);
        data->bitDepth = header.elements[0].bitDepth;
        data->packing = header.elements[0].packing;
        data->bigEndian = header.requiresByteSwap() ? 1 : 0;
        describeVideo(header, *info);
        return imNoErr;
    } catch (...) {
        return imBadFile;
    }
}

prMALError preferredFrameSize(const imStdParms* stdParms, imPreferredFrameSizeRec* record) {
    // Index 0 is the only size offered, since getSourceVideo refuses frames of any other size.
    if (!record || record->inIndex != 0) return imOtherErr;
    LockedPrivateData locked(memoryOf(stdParms), record->privatedata);
    if (!locked.data() || locked.data()->imageWidth == 0) return imOtherErr;
    record->outWidth = locked.data()->imageWidth;
    record->outHeight = locked.data()->imageHeight;
    return imNoErr;
}

// The text goes in only when it fits with its terminator.
prMALError analyse(const imStdParms* stdParms, imAnalysisRec* record) {
    if (!record || !record->buffer || record->buffersize <= 0) return imNoErr;
    try {
        LockedPrivateData locked(memoryOf(stdParms), record->privatedata);
        const ImportPrivateData* data = locked.data();
        if (!data) return imNoErr;
        const std::string text = analysisText(data->bitDepth, data->packing, data->bigEndian != 0);
        // Strictly less leaves room for the terminator: "10-bit, Fill Method A, Big Endian" has 33
        // characters and needs a buffer of 34. The cast is sound because sizes of 0 and below
        // returned earlier.
        if (text.size() < static_cast<size_t>(record->buffersize))
            std::memcpy(record->buffer, text.c_str(), text.size() + 1);
    } catch (...) {
        // The buffer stays as it was.
    }
    return imNoErr;
}

}  // namespace kestrix::premiere
