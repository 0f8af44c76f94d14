// Frames as files a person can look at, and as the renderer makes them from pictures.
#include <algorithm>
#include <vector>

#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/premiere_suites.h"
#include "plugin_common/host_range.h"

namespace kestrix::host::premiere {

// Gives the reason in `error` when it returns false: a format or size refused here, or a failure
// png::write reports for itself.
bool writeFramePng(const Frame& frame, const std::string& path, std::string& error) {
    const bool sixteen = frame.pixelFormat == PrPixelFormat_BGRA_4444_16u;
    if (!sixteen && frame.pixelFormat != PrPixelFormat_BGRA_4444_8u) {
        error = "a frame of pixel format " + std::to_string(frame.pixelFormat) + " has no PNG form";
        return false;
    }
    kestrix::png::Image image;
    // A negative side turns into a huge unsigned number in the cast, so the size check is left to
    // reset, whose refusal ends the call before any pixel is read.
    if (!image.reset(uint32_t(frame.width), uint32_t(frame.height), 4, sixteen ? 16 : 8)) {
        error = "a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + " has no PNG form";
        return false;
    }
    // Indexed by PNG channel, giving the frame channel to read: c = 0 (red) reads channel 2, and
    // alpha keeps its place.
    static const int kFromBgra[4] = {2, 1, 0, 3};  // PNG R, G, B, A from B, G, R, A
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const uint16_t v = frame.at(x, y, kFromBgra[c]);
                // The host's 16-bit scale ends at 32768, not 65535, so a larger value is capped
                // before fromHost16 converts it. 8-bit values go through as they are.
                image.set(uint32_t(x), uint32_t(y), c, sixteen ? kestrix::plugin::fromHost16(std::min<uint16_t>(v, 32768)) : v);
            }
        }
    }
    return kestrix::png::write(path, image, &error);
}

Frame frameFromPicture(const kestrix::png::Image& picture, PrPixelFormat format, bool compositeOnBlack) {
    const int pixelBytes = bytesPerPixel(format);
    // An empty Frame is the only sign of failure, so callers have to look at the size of what they
    // get.
    if (!pixelBytes || !picture.width || !picture.height) return Frame{};
    const auto width = int32_t(picture.width), height = int32_t(picture.height);
    const int32_t rowBytes = width * pixelBytes;
    // Rows are packed without padding: 1920 pixels at 8 bytes take 15360 bytes. The buffer is
    // scratch, as frameFromMemory copies the pixels out into the Frame it returns.
    std::vector<char> memory(size_t(rowBytes) * size_t(height));
    pictureToFrame(picture, format, compositeOnBlack, width, height, memory.data(), rowBytes);
    return frameFromMemory(memory.data(), rowBytes, width, height, format);
}

}  // namespace kestrix::host::premiere
