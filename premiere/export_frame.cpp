/*
 * Renders one frame through the host and writes it as a DPX file with a single element.
 * exportFrame reads the settings, asks for BGRA pixels of 8 or 16 bits a channel, checks what came
 * back and passes it to writeFile, which fills the header, converts the rows and writes them.
 * Render and SampleBuffer own what the host hands out, so early returns and exceptions release it
 * too. The pixels stay in the host's frame, so Render has to live until writeFile returns.
 */
#include "premiere/export_frame.h"

#include <limits>
#include <string>

#include "dpx/writer.h"
#include "hoststreams/kestrix_outstream.h"
#include "premiere/export_params.h"
#include "premiere/export_rows.h"
#include "premiere/export_settings.h"
#include "premiere/frame_rates.h"
#include "premiere/time_code.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

namespace {

constexpr char kCreator[] = "Kestrix for Adobe Premiere Pro";
constexpr uint8_t kTransfer = 3;      // logarithmic
constexpr uint8_t kColorimetric = 3;
constexpr uint32_t kUndefinedData = 0xFFFFFFFF;
constexpr uint32_t kUnencrypted = 0xFFFFFFFF;

// The renderer and the frame it rendered; released on every way out.
class Render {
public:
    Render(const PrSDKSequenceRenderSuite& render, const PrSDKPPixSuite& ppix, csSDK_uint32 pluginID)
        : render_(render), ppix_(ppix), pluginID_(pluginID) {}
    ~Render() {
        // The frame goes before the renderer that made it. Each is released only if it was
        // obtained, so a failed make() or an undelivered frame skips its step.
        if (frame_.outFrame && ppix_.Dispose) ppix_.Dispose(frame_.outFrame);
        if (made_ && render_.ReleaseVideoRenderer) render_.ReleaseVideoRenderer(pluginID_, renderer_);
    }
    // A copy would release the same frame and renderer a second time.
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    bool make(PrTime frameTicks) {
        made_ = render_.MakeVideoRenderer &&
                render_.MakeVideoRenderer(pluginID_, &renderer_, frameTicks) == suiteError_NoError;
        return made_;
    }
    // Needs a make() that succeeded. Meant for one call per object: another would overwrite the
    // frame handle that the destructor disposes.
    prSuiteError renderAt(PrTime time, const SequenceRender_ParamsRec& params) {
        if (!render_.RenderVideoFrame) return suiteError_Unsupported;
        return render_.RenderVideoFrame(renderer_, time, &params, 0, &frame_);
    }
    PPixHand frame() const { return frame_.outFrame; }

private:
    const PrSDKSequenceRenderSuite& render_;
    const PrSDKPPixSuite& ppix_;
    csSDK_uint32 pluginID_;
    csSDK_uint32 renderer_ = 0;
    bool made_ = false;
    SequenceRender_GetFrameReturnRec frame_{};
};

// The samples handed to the writer, in memory from the Memory Manager Suite.
class SampleBuffer {
public:
    explicit SampleBuffer(const PrSDKMemoryManagerSuite& memory) : memory_(memory) {}
    ~SampleBuffer() {
        if (bytes_ && memory_.DisposePtr) memory_.DisposePtr(bytes_);
    }
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    bool allocate(uint64_t size) {
        // The size is narrowed to 32 bits for NewPtr. Without the upper limit, 4294967312 bytes
        // would wrap to a request for 16, and the conversion would write far past the block.
        if (!memory_.NewPtr || size == 0 || size > std::numeric_limits<csSDK_uint32>::max()) return false;
        bytes_ = memory_.NewPtr(static_cast<csSDK_uint32>(size));
        return bytes_ != nullptr;
    }
    char* bytes() const { return bytes_; }

private:
    const PrSDKMemoryManagerSuite& memory_;
    PrMemoryPtr bytes_ = nullptr;
};

// Stores the time code when it reads back as written. The frame digits share
// their top bits with the drop-frame and colour-frame flags, so 40 frames and
// more (at 50 and 60 a second) cannot be stored; the header then keeps no
// time code rather than one that reads as another.
void storeTimeCode(dpx::HeaderRecord& header, const std::string& text) {
    if (text.empty()) return;
    const uint32_t before = header.timeCode;
    // 0xFFFFFFFF means the text gave no time code.
    if (header.setTimeCodeText(text.c_str()) == 0xFFFFFFFF) return;
    std::string expected = text;  // as timeCodeText writes it: ';' only before the frames
    // Only the first two separators change, so "00;01;00;02" is expected back as "00:01:00;02".
    for (const size_t separator : {size_t(2), size_t(5)}) expected[separator] = ':';
    if (header.timeCodeText() != expected) header.timeCode = before;
}

// What was rendered, as the PPix Suite tells it.
struct RenderedFrame {
    const char* pixels;  // first memory row: the bottom row of the picture
    csSDK_int32 rowBytes;
    PrPixelFormat format;
    int32_t width;
    int32_t height;
    csSDK_uint32 aspectNumerator;
    csSDK_uint32 aspectDenominator;
};

// True only if each suite call succeeds and the bounds hold at least one pixel. After false, `out`
// may be partly filled and must not be used.
bool describeFrame(const PrSDKPPixSuite& ppix, PPixHand frame, RenderedFrame& out) {
    if (!ppix.GetPixels || !ppix.GetRowBytes || !ppix.GetPixelFormat || !ppix.GetBounds || !ppix.GetPixelAspectRatio)
        return false;
    char* pixels = nullptr;
    prRect bounds{};
    if (ppix.GetPixels(frame, PrPPixBufferAccess_ReadOnly, &pixels) != suiteError_NoError ||
        ppix.GetRowBytes(frame, &out.rowBytes) != suiteError_NoError ||
        ppix.GetPixelFormat(frame, &out.format) != suiteError_NoError ||
        ppix.GetBounds(frame, &bounds) != suiteError_NoError ||
        ppix.GetPixelAspectRatio(frame, &out.aspectNumerator, &out.aspectDenominator) != suiteError_NoError)
        return false;
    out.pixels = pixels;
    // Subtracting in 64 bits keeps extreme bounds from overflowing before the range is tested.
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t height = int64_t(bounds.bottom) - bounds.top;
    if (!pixels || width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        return false;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    return true;
}

// Whether the rows hold `width` pixels of the size and alignment asked for.
bool rowsFit(const RenderedFrame& frame, size_t pixelBytes, size_t alignment) {
    // The sign is tested first, because a negative rowBytes cast to unsigned would pass as a huge
    // one. At 8 bytes a pixel, a width of 1920 needs at least 15360 bytes a row.
    return frame.rowBytes > 0 && uint64_t(frame.rowBytes) >= uint64_t(frame.width) * pixelBytes &&
           uint64_t(frame.rowBytes) % alignment == 0 && reinterpret_cast<uintptr_t>(frame.pixels) % alignment == 0;
}

// DPX row r comes from memory row height - 1 - r.
template <typename Pixel, typename Sample>
void convertFrame(const RenderedFrame& frame, Sample* samples, bool alpha) {
    // Output rows follow each other without padding: 1920 pixels take 5760 samples, or 7680 with
    // alpha.
    const size_t rowSamples = size_t(frame.width) * (alpha ? 4 : 3);
    for (int32_t r = 0; r < frame.height; ++r) {
        // With a height of 1080, row 0 reads memory row 1079 and row 1079 reads memory row 0. The
        // offset is computed in 64 bits, so large frames do not overflow it.
        const auto* source = reinterpret_cast<const Pixel*>(frame.pixels + int64_t(frame.height - 1 - r) * frame.rowBytes);
        hostRowToSamples(source, samples + size_t(r) * rowSamples, frame.width, alpha);
    }
}

// Expects a frame that passed describeFrame, the format test and rowsFit. The order matters:
// header fields are set first, then writeHeader, then the samples.
prMALError writeFile(const ExportInstanceData& data, const exDoExportRec& record, const ExportSettings& settings,
                     const RenderedFrame& frame) {
    const bool deep = settings.bitDepth > 8;
    // The frame rate and time code, for the recognised rates only.
    const PrTime ticks = ticksPerSecond(data);
    // Null for a rate that is not recognised; the frame rate and time code are then not set here.
    const FrameRate* rate = recogniseFrameRate(settings.frameTicks, ticks);
    std::string timeCode;
    uint64_t frameNumber = 0;
    // If no frame number results, the text stays empty and storeTimeCode leaves the header alone.
    if (rate && frameNumberAt(record.startTime, ticks, *rate, frameNumber))
        timeCode = timeCodeText(frameNumber, rate->timeCodeRate, rate->dropFrame);

    Kestrix_OutStream stream(data.exportFileSuite, record.fileObject);  // throws when it cannot open
    // Declared after the stream it points to, so it is destroyed before it.
    dpx::Writer writer;
    writer.setOutStream(&stream);
    writer.setFileInformation(stream.path.c_str(), nullptr, kCreator, nullptr, nullptr, kUnencrypted,
                              settings.bigEndian);
    // The size comes from the delivered frame, not from the settings, so the header agrees with
    // the rows converted below.
    writer.setImageSize(uint32_t(frame.width), uint32_t(frame.height));
    writer.header.pixelAspectRatio[0] = frame.aspectNumerator;
    writer.header.pixelAspectRatio[1] = frame.aspectDenominator;
    if (rate) {
        // Both sides are converted before dividing: 30000 over 1001 gives about 29.97, where
        // integer division would give 29.
        writer.header.frameRate = static_cast<float>(rate->numerator) / static_cast<float>(rate->denominator);
        storeTimeCode(writer.header, timeCode);
    }
    writer.header.interlaced = settings.fieldType != prFieldsNone ? 1 : 0;
    const float undefined = std::numeric_limits<float>::quiet_NaN();
    // Descriptor 51 is R, G, B, A and 50 is R, G, B. It hangs on the same alpha flag as the
    // conversion, so the element and its samples have the same component count.
    writer.defineElement(0, settings.alpha ? 51 : 50, static_cast<uint8_t>(settings.bitDepth), kTransfer,
                         kColorimetric, packingWritten(settings), 0, 0, kUndefinedData, undefined, kUndefinedData,
                         undefined, 0, 0);
    if (!writer.writeHeader()) return exportReturn_ErrIO;

    const int channels = channelsOf(settings);
    SampleBuffer buffer(*data.memorySuite);
    // The product is formed in 64 bits: 1920 by 1080 with three 16-bit channels is 12441600 bytes.
    if (!buffer.allocate(uint64_t(deep ? 2 : 1) * uint64_t(channels) * uint64_t(frame.width) * uint64_t(frame.height)))
        return exportReturn_ErrMemory;
    if (deep) convertFrame<Pixel16>(frame, reinterpret_cast<uint16_t*>(buffer.bytes()), settings.alpha);
    else convertFrame<Pixel8>(frame, reinterpret_cast<uint8_t*>(buffer.bytes()), settings.alpha);

    // Has to match the sample type convertFrame stored, since the writer gets the buffer as plain
    // bytes.
    const dpx::SampleType type = deep ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
    if (!writer.writeElement(0, buffer.bytes(), type) || !writer.finish()) return exportReturn_ErrIO;
    return exportReturn_ErrNone;
}

}  // namespace

prMALError exportFrame(ExportInstanceData* data, exDoExportRec& record) {
    if (!record.exportVideo) return exportReturn_ErrNone;
    // Without the instance's suites there is nothing to work with.
    if (!data || !data->exportParamSuite || !data->sequenceRenderSuite || !data->ppixSuite || !data->timeSuite ||
        !data->memorySuite)
        return exportReturn_ErrMemory;
    // Opening the stream can throw, and no exception may leave this function. The local objects
    // are destroyed before the handler returns its code.
    try {
        ExportSettings settings;
        if (!readExportSettings(*data, record.exporterPluginID, kMultiGroup, settings) || !writable(settings))
            return exportReturn_ErrIO;
        const bool deep = settings.bitDepth > 8;
        // A depth of 8 asks for 8-bit pixels; a greater one, such as 10, asks for 16-bit pixels.
        // The same choice sets the pixel type in rowsFit and in writeFile.
        const PrPixelFormat format = deep ? PrPixelFormat_BGRA_4444_16u : PrPixelFormat_BGRA_4444_8u;

        Render render(*data->sequenceRenderSuite, *data->ppixSuite, record.exporterPluginID);
        if (!render.make(settings.frameTicks)) return exportReturn_ErrIO;
        SequenceRender_ParamsRec params{};
        // Points at the local `format`, which therefore has to outlive the renderAt call.
        params.inRequestedPixelFormatArray = &format;
        params.inRequestedPixelFormatArrayCount = 1;
        params.inWidth = settings.width;
        params.inHeight = settings.height;
        params.inPixelAspectRatioNumerator = static_cast<csSDK_uint32>(settings.aspect.numerator);
        params.inPixelAspectRatioDenominator = static_cast<csSDK_uint32>(settings.aspect.denominator);
        params.inRenderQuality = record.maximumRenderQuality ? kPrRenderQuality_Max : kPrRenderQuality_High;
        params.inFieldType = settings.fieldType;
        params.inDeinterlace = 0;
        params.inDeinterlaceQuality = params.inRenderQuality;
        // Without an alpha channel in the file, the host is asked to composite on black.
        params.inCompositeOnBlack = settings.alpha ? 0 : 1;
        const prSuiteError rendered = render.renderAt(record.startTime, params);
        // Passed on unchanged, so that an abort does not look like a write failure.
        if (rendered == suiteError_RenderAborted) return rendered;
        // Nothing is read from a frame that was not delivered.
        if (rendered != suiteError_NoError || !render.frame()) return exportReturn_ErrIO;

        RenderedFrame frame{};
        if (!describeFrame(*data->ppixSuite, render.frame(), frame)) return exportReturn_ErrIO;
        // A frame in another format is not converted: its rows would be undefined samples.
        if (frame.format != format) return exportReturn_ErrIO;
        // The last test before the pixels are read as Pixel8 or Pixel16; convertFrame relies on it
        // for row length and alignment.
        if (!rowsFit(frame, deep ? sizeof(Pixel16) : sizeof(Pixel8), deep ? alignof(Pixel16) : alignof(Pixel8)))
            return exportReturn_ErrIO;
        return writeFile(*data, record, settings, frame);
    } catch (...) {
        return exportReturn_ErrIO;
    }
}

}  // namespace kestrix::premiere
