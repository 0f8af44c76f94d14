// One frame of a file: decoded in bands of rows, each row copied into the
// host frame by a task on the global pool.
#include <IlmThreadPool.h>

#include <cstdint>
#include <limits>

#include "dpx/task_sync.h"
#include "plugin_common/channel_layout.h"
#include "premiere/copy_row_task.h"
#include "premiere/frame_bands.h"
#include "premiere/import_private_data.h"
#include "premiere/importer.h"
#include "premiere/opened_file.h"
#include "sdk/premiere/importer_results.h"

namespace kestrix::premiere {

namespace {

// The frame made for the host; disposed of unless handed over.
class FrameHolder {
public:
    explicit FrameHolder(const PrSDKPPixSuite* ppix) : ppix_(ppix) {}
    ~FrameHolder() {
        // A frame still held here was never given to the host, as happens on each early return
        // after its creation.
        if (frame_ && ppix_->Dispose) ppix_->Dispose(frame_);
    }
    FrameHolder(const FrameHolder&) = delete;
    FrameHolder& operator=(const FrameHolder&) = delete;

    // Where CreatePPix writes the new frame; from then on the holder owns it.
    PPixHand* slot() { return &frame_; }
    PPixHand get() const { return frame_; }
    // Clears the member so that the destructor leaves the frame alone; the caller owns it from
    // here.
    PPixHand release() {
        PPixHand frame = frame_;
        frame_ = nullptr;
        return frame;
    }

private:
    const PrSDKPPixSuite* ppix_;
    PPixHand frame_ = nullptr;
};

// The decoded image in host memory; released on every way out.
class DecodeBuffer {
public:
    explicit DecodeBuffer(PlugMemoryFuncs* memory) : memory_(memory) {}
    ~DecodeBuffer() {
        // disposePtr needs no test: bytes_ can be set only after allocate has found the function
        // present.
        if (bytes_) memory_->disposePtr(bytes_);
    }
    DecodeBuffer(const DecodeBuffer&) = delete;
    DecodeBuffer& operator=(const DecodeBuffer&) = delete;

    bool allocate(uint64_t size) {
        if (!memory_ || !memory_->newPtr || !memory_->disposePtr) return false;
        // newPtr takes a 32-bit size, so a larger one would be cut short by the cast and the
        // decoder would write past the block. An image of 40000 x 30000 with 8 bytes a pixel needs
        // 9600000000 bytes and is refused here.
        if (size == 0 || size > std::numeric_limits<csSDK_uint32>::max()) return false;
        bytes_ = memory_->newPtr(static_cast<csSDK_uint32>(size));
        return bytes_ != nullptr;
    }
    char* bytes() const { return bytes_; }

private:
    PlugMemoryFuncs* memory_;
    PrMemoryPtr bytes_ = nullptr;
};

// What a frame request needs from the file and the host frame.
struct FramePlan {
    int32_t width;
    int32_t height;
    uint8_t descriptor;
    dpx::SampleType type;
    // Distance between rows in the decode buffer, which is separate from the host frame's rowBytes
    // below; the host may pad its rows.
    uint64_t sourceRowBytes;
    char* pixels;       // the host frame's first memory row
    int32_t rowBytes;
};

// Decodes band after band and queues the rows' copies; false when a band
// does not decode. Every queued copy has finished when it returns or throws.
template <typename Sample, typename Pixel>
bool decodeAndCopy(dpx::Reader& reader, char* buffer, const FramePlan& plan) {
    bool decoded = true;
    dpx::GroupWait waited;  // names the group after its wait, a throw included
    {
        IlmThread::TaskGroup group;
        waited.name(&group);
        for (int32_t top = 0; top < plan.height && decoded; top += kBandRows) {
            const RowBand band = bandAt(top, plan.height);
            dpx::Region region{0, band.top, plan.width - 1, band.bottom};
            if (!reader.decodeRegion(buffer + uint64_t(band.top) * plan.sourceRowBytes, plan.type, region,
                                     plan.descriptor)) {
                decoded = false;
                break;
            }
            for (int32_t r = band.top; r <= band.bottom; ++r) {
                const auto* source = reinterpret_cast<const Sample*>(buffer + uint64_t(r) * plan.sourceRowBytes);
                // Host frames are bottom-up: file row 0 is the last memory row.
                auto* destination =
                    reinterpret_cast<Pixel*>(plan.pixels + int64_t(plan.height - 1 - r) * plan.rowBytes);
                IlmThread::ThreadPool::addGlobalTask(
                    new CopyRowTask<Sample, Pixel>(&group, source, destination, plan.descriptor, plan.width));
            }
        }
    }  // waits for every queued row
    return decoded;
}

// Both must be multiples of the alignment: with an aligned start and an aligned row size, the
// start of every row is aligned too.
bool alignedFor(const void* address, int32_t rowBytes, size_t alignment) {
    return reinterpret_cast<uintptr_t>(address) % alignment == 0 && static_cast<size_t>(rowBytes) % alignment == 0;
}

}  // namespace

prMALError getSourceVideo(const imStdParms* stdParms, imFileRef ref, imSourceVideoRec* record) {
    if (!record || !record->inFrameFormats || record->inNumFrameFormats < 1) return imFrameErr;
    try {
        PlugMemoryFuncs* memory = memoryOf(stdParms);
        const imFrameFormat format = record->inFrameFormats[0];
        const bool deep = format.inPixelFormat == PrPixelFormat_BGRA_4444_16u;
        if (!deep && format.inPixelFormat != PrPixelFormat_BGRA_4444_8u) return imFrameErr;

        LockedPrivateData locked(memory, record->privatedata);
        const ImportPrivateData* data = locked.data();
        if (!data || !data->ppixCreatorSuite || !data->ppixSuite) return imFrameErr;
        const PrSDKPPixCreatorSuite* creator = data->ppixCreatorSuite;
        const PrSDKPPixSuite* ppix = data->ppixSuite;
        if (!creator->CreatePPix || !ppix->GetPixels || !ppix->GetRowBytes || !ppix->Dispose) return imFrameErr;

        OpenedFile file(static_cast<HANDLE>(ref));
        if (!file.loadHeader()) return imFrameErr;
        const dpx::HeaderRecord& header = file.reader.header;
        const uint32_t width = header.imageWidth();
        const uint32_t height = header.imageHeight();
        // Frames come only at the image's own size: the importer cannot resize.
        if (format.inFrameWidth <= 0 || format.inFrameHeight <= 0 || width != uint32_t(format.inFrameWidth) ||
            height != uint32_t(format.inFrameHeight))
            return imFrameErr;

        FramePlan plan{};
        plan.width = format.inFrameWidth;
        plan.height = format.inFrameHeight;
        plan.descriptor = header.elements[0].descriptor;
        plan.type = deep ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
        if (plugin::channelLayout(plan.descriptor) == plugin::ChannelLayout::NotShowable) return imFrameErr;
        // The size rule before the host frame and the decode buffer are made.
        uint64_t rowBytes = 0;
        uint64_t imageBytes = 0;
        if (!file.reader.checkFrame(0, plan.type, imageBytes) ||
            !file.reader.regionBufferSize(0, dpx::Region{0, 0, plan.width - 1, 0}, plan.type, rowBytes))
            return imFrameErr;
        plan.sourceRowBytes = rowBytes;

        FrameHolder frame(ppix);
        const prRect bounds{0, 0, plan.width, plan.height};
        if (creator->CreatePPix(frame.slot(), PrPPixBufferAccess_ReadWrite, format.inPixelFormat, &bounds) !=
                suiteError_NoError ||
            !frame.get())
            return imFrameErr;
        if (ppix->GetPixels(frame.get(), PrPPixBufferAccess_WriteOnly, &plan.pixels) != suiteError_NoError ||
            ppix->GetRowBytes(frame.get(), &plan.rowBytes) != suiteError_NoError || !plan.pixels)
            return imFrameErr;
        const size_t pixelBytes = deep ? sizeof(Pixel16) : sizeof(Pixel8);
        if (plan.rowBytes <= 0 || uint64_t(plan.rowBytes) < uint64_t(plan.width) * pixelBytes ||
            !alignedFor(plan.pixels, plan.rowBytes, deep ? alignof(Pixel16) : alignof(Pixel8)))
            return imFrameErr;

        DecodeBuffer buffer(memory);
        if (!buffer.allocate(imageBytes)) return imFrameErr;
        const bool decoded = deep ? decodeAndCopy<unsigned short, Pixel16>(file.reader, buffer.bytes(), plan)
                                  : decodeAndCopy<unsigned char, Pixel8>(file.reader, buffer.bytes(), plan);
        if (!decoded) return imFrameErr;
        record->outFrame = frame.release();
        return imNoErr;
    } catch (...) {
        return imFrameErr;
    }
}

}  // namespace kestrix::premiere
