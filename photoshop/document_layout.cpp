#include "photoshop/document_layout.h"

#include <limits>

#include "dpx/code_lists.h"
#include "dpx/reader.h"
#include "sdk/photoshop/pi_image_modes.h"

namespace kestrix {

namespace {

constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();   // the PiPL's ms32 limit
constexpr int64_t kMaxBufferBytes = std::numeric_limits<int32_t>::max();
constexpr int32_t kDefaultBandHeight = 256;

}  // namespace

bool layoutDocument(dpx::Reader& reader, DocumentLayout& layout) {
    const dpx::HeaderRecord& header = reader.header;
    const dpx::ElementRecord& element = header.elements[0];
    const plugin::ChannelLayout channels = plugin::channelLayout(element.descriptor);
    if (channels == plugin::ChannelLayout::NotShowable) return false;
    const bool grey = channels == plugin::ChannelLayout::Grey;

    const int depth = element.bitDepth > 8 ? 16 : 8;
    const dpx::SampleType sampleType = depth == 16 ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
    // Absurd sizes and data the file does not hold are refused before the
    // host is asked for a document.
    uint64_t frameBytes;
    if (!reader.checkFrame(0, sampleType, frameBytes)) return false;

    const int64_t width = header.imageWidth();
    const int64_t height = header.imageHeight();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;

    const int planes = plugin::channelCount(channels);
    const int64_t planeBytes = dpx::HeaderRecord::sampleTypeSize(sampleType);
    const int64_t colBytes = planeBytes * planes;
    const int64_t rowBytes = colBytes * width;  // at most 8 * (2^31 - 1): no overflow
    if (rowBytes > kMaxBufferBytes) return false;

    // Every band is decoded into rows of the document's size.
    uint64_t decodedRow;
    const dpx::Region row{0, 0, static_cast<int32_t>(width - 1), 0};
    if (!reader.regionBufferSize(0, row, sampleType, decodedRow) ||
        decodedRow > static_cast<uint64_t>(rowBytes))
        return false;

    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    layout.channels = channels;
    layout.planes = planes;
    layout.depth = depth;
    if (depth == 16) layout.imageMode = grey ? plugInModeGray16 : plugInModeRGB48;
    else layout.imageMode = grey ? plugInModeGrayScale : plugInModeRGBColor;
    layout.planeBytes = static_cast<int32_t>(planeBytes);
    layout.colBytes = static_cast<int32_t>(colBytes);
    layout.rowBytes = static_cast<int32_t>(rowBytes);
    layout.descriptor = element.descriptor;
    layout.sampleType = sampleType;
    return true;
}

int32_t bandHeightFor(const DocumentLayout& layout, int32_t tileHeight) {
    // Without a usable tile height, a 1080-row document gets bands of 256 rows and a 100-row
    // document one band of 100.
    int64_t rows = tileHeight > 0 ? tileHeight : kDefaultBandHeight;
    if (rows > layout.height) rows = layout.height;
    // Needs a layout filled by layoutDocument, whose positive rowBytes within the limit makes this
    // at least 1. Rows of 1000000000 bytes allow 2 per band.
    const int64_t fitting = kMaxBufferBytes / layout.rowBytes;
    if (rows > fitting) rows = fitting;
    return static_cast<int32_t>(rows);
}

}  // namespace kestrix
