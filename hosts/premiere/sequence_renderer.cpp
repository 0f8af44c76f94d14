/*
 * Plays the host's side of sequence rendering: it hands out renderer IDs, checks each frame
 * request and paints a stored picture into a new host frame. A renderer has to be made before it
 * can render, and its frame rate, kept in renderers_, turns a time into a picture index. Requests
 * that pass the first argument check are logged in requests_ with their outcome, whether they
 * succeed or fail. The faults settings can force an error, a missing frame or a different pixel
 * format. Frames themselves come from the shared FrameStore, and pictureToFrame fills them in.
 */
#include "hosts/premiere/sequence_renderer.h"

#include <cstring>

#include "plugin_common/host_range.h"

namespace kestrix::host::premiere {

namespace {

// A picture sample in a frame format's range.
uint16_t frameSample(const kestrix::png::Image& picture, uint16_t v, bool sixteen) {
    // An 8-bit sample is first widened to the full 16-bit range, where 257 maps 255 exactly to
    // 65535, so both depths enter toHost16 on the same scale.
    if (sixteen) return kestrix::plugin::toHost16(picture.bitDepth == 16 ? v : uint16_t(v * 257));
    // Going down to 8 bits keeps the high byte and drops the rest without rounding: 0x80FF becomes
    // 0x80.
    return picture.bitDepth == 16 ? uint16_t(v >> 8) : v;
}

}  // namespace

void pictureToFrame(const kestrix::png::Image& picture, PrPixelFormat format, bool compositeOnBlack, int32_t width,
                    int32_t height, char* pixels, int32_t rowBytes) {
    // Any format other than this one is written as four 8-bit samples per pixel. The buffer must
    // hold `height` rows of `rowBytes`, since nothing is clipped here.
    const bool sixteen = format == PrPixelFormat_BGRA_4444_16u;
    const uint32_t max = sixteen ? 32768 : 255;
    const int c = picture.channels;
    // Alpha is the last channel of a grey picture with two channels or a colour picture with four;
    // the others are treated as opaque.
    const bool hasAlpha = c == 2 || c == 4;
    for (int32_t y = 0; y < height; ++y) {
        // Picks the source row by truncating division, and since y stays below height the result
        // stays below the picture's height. Two picture rows stretched to four give 0, 0, 1, 1.
        // The 64-bit product keeps large sizes from overflowing.
        const auto sy = uint32_t(uint64_t(y) * picture.height / uint64_t(height));
        char* row = pixels + int64_t(height - 1 - y) * rowBytes;  // bottom-up
        for (int32_t x = 0; x < width; ++x) {
            const auto sx = uint32_t(uint64_t(x) * picture.width / uint64_t(width));
            uint32_t r, g, b;
            // The first channel fills all three colours, which is the whole answer for grey;
            // colour pictures then replace green and blue.
            r = g = b = frameSample(picture, picture.at(sx, sy, 0), sixteen);
            if (c >= 3) {
                g = frameSample(picture, picture.at(sx, sy, 1), sixteen);
                b = frameSample(picture, picture.at(sx, sy, 2), sixteen);
            }
            uint32_t a = hasAlpha ? frameSample(picture, picture.at(sx, sy, c - 1), sixteen) : max;
            if (compositeOnBlack) {
                // Adding half of max rounds to nearest: a red of 200 at alpha 128 gives (25600 +
                // 127) / 255 = 100. In the 16-bit range the product reaches at most 2^30, so it
                // fits in 32 bits.
                r = (r * a + max / 2) / max;
                g = (g * a + max / 2) / max;
                b = (b * a + max / 2) / max;
                // The colours now include the black behind them, so the pixel has to become opaque
                // or a later composite would darken it again.
                a = max;
            }
            const uint16_t bgra[4] = {uint16_t(b), uint16_t(g), uint16_t(r), uint16_t(a)};
            if (sixteen) {
                std::memcpy(row + int64_t(x) * 8, bgra, 8);
            } else {
                for (int k = 0; k < 4; ++k) row[int64_t(x) * 4 + k] = static_cast<char>(bgra[k]);
            }
        }
    }
}

SequenceRenderer::SequenceRenderer(FrameStore& frames, uint32_t exporterID) : frames_(frames), exporterID_(exporterID) {}

prSuiteError SequenceRenderer::make(uint32_t exporterID, uint32_t* renderer, PrTime frameRate, std::string& why) {
    // The frame rate must be positive because render divides the time by it. Nothing is stored and
    // no ID is used up when the call is refused.
    if (exporterID != exporterID_ || !renderer || frameRate <= 0) {
        why = exporterID != exporterID_ ? "MakeVideoRenderer with an exporter ID the host never gave"
              : !renderer               ? "MakeVideoRenderer without a place for the renderer"
                                        : "MakeVideoRenderer with a frame rate of " + std::to_string(frameRate) + " ticks";
        return suiteError_InvalidParms;
    }
    *renderer = nextRenderer_++;
    renderers_[*renderer] = frameRate;
    return suiteError_NoError;
}

prSuiteError SequenceRenderer::release(uint32_t exporterID, uint32_t renderer, std::string& why) {
    // The exporter ID is tested first, so a call with the wrong one leaves the renderer alive.
    // erase returns 0 for an unknown ID, which also makes a second release of the same renderer an
    // error.
    if (exporterID != exporterID_ || !renderers_.erase(renderer)) {
        why = "ReleaseVideoRenderer of a renderer that is not made";
        return suiteError_InvalidParms;
    }
    return suiteError_NoError;
}

std::vector<uint32_t> SequenceRenderer::liveRenderers() const {
    std::vector<uint32_t> out;
    for (const auto& r : renderers_) out.push_back(r.first);
    return out;
}

prSuiteError SequenceRenderer::render(uint32_t renderer, PrTime time, const SequenceRender_ParamsRec* params,
                                      PrRenderCacheType cacheFlags, SequenceRender_GetFrameReturnRec* out,
                                      std::string& why) {
    auto it = renderers_.find(renderer);
    // Calls refused here return before a request record exists, so they show up in `why` but not
    // in requests().
    if (it == renderers_.end() || !params || !out) {
        why = it == renderers_.end() ? "RenderVideoFrame with a renderer that is not made"
                                     : "RenderVideoFrame without its parameters or result record";
        return suiteError_InvalidParms;
    }
    // Cleared before anything can fail, so the caller sees a null frame on every path except the
    // successful last one.
    out->outFrame = nullptr;
    RenderRequest request;
    request.renderer = renderer;
    request.rendererFrameRate = it->second;
    request.time = time;
    // A missing array, or a count outside 1 to 64, leaves the list empty, and the check below then
    // answers with invalid parameters.
    if (params->inRequestedPixelFormatArray && params->inRequestedPixelFormatArrayCount > 0 &&
        params->inRequestedPixelFormatArrayCount <= 64) {
        request.pixelFormats.assign(params->inRequestedPixelFormatArray,
                                    params->inRequestedPixelFormatArray + params->inRequestedPixelFormatArrayCount);
    }
    request.width = params->inWidth;
    request.height = params->inHeight;
    request.parNumerator = params->inPixelAspectRatioNumerator;
    request.parDenominator = params->inPixelAspectRatioDenominator;
    request.renderQuality = params->inRenderQuality;
    request.fieldType = params->inFieldType;
    request.deinterlace = params->inDeinterlace != 0;
    request.deinterlaceQuality = params->inDeinterlaceQuality;
    request.compositeOnBlack = params->inCompositeOnBlack != 0;
    request.cacheFlags = cacheFlags;

    // Every exit from here on must go through this lambda, which stores the result and copies the
    // request into the log. Fields set after the call would be lost. An empty reason leaves `why`
    // untouched.
    auto answer = [&](prSuiteError result, const std::string& reason) {
        if (!reason.empty()) why = reason;
        request.result = result;
        requests_.push_back(request);
        return result;
    };
    if (request.pixelFormats.empty()) return answer(suiteError_InvalidParms, "RenderVideoFrame asked for no pixel format");
    if (request.width <= 0 || request.height <= 0 || time < 0)
        return answer(suiteError_InvalidParms, "RenderVideoFrame of an empty frame or a negative time");
    // Faults come after the argument checks, so a malformed request is still reported as such
    // while a fault is set.
    if (faults.result != suiteError_NoError) return answer(faults.result, "");
    if (faults.noFrame) return answer(suiteError_NoError, "");
    if (pictures_.empty()) return answer(suiteError_Fail, "the sequence has no pictures to render");

    // A forced format skips the search; otherwise the first requested format with a known pixel
    // size wins, even if a later one has more depth.
    PrPixelFormat format = faults.pixelFormat;
    for (size_t i = 0; !format && i < request.pixelFormats.size(); ++i)
        if (bytesPerPixel(request.pixelFormats[i])) format = request.pixelFormats[i];
    if (!format) return answer(suiteError_Fail, "RenderVideoFrame asked only for pixel formats the host does not render");

    prSuiteError error = suiteError_NoError;
    PPixHand frame = frames_.create(format, prRect{0, 0, request.width, request.height}, PrPPixBufferAccess_ReadOnly,
                                    "the sequence renderer", error);
    if (!frame) return answer(error, "the rendered frame could not be made");
    const auto ratio = pixelAspect_.value_or(std::make_pair(request.parNumerator, request.parDenominator));
    frames_.setPixelAspect(frame, ratio.first, ratio.second);
    // With 100 ticks per frame, time 250 is frame 2, and two pictures wrap that to index 0. The
    // time was checked to be non-negative, so the remainder is a valid index.
    const size_t index = size_t((time / it->second) % PrTime(pictures_.size()));
    FrameShape shape;
    frames_.shape(frame, shape);
    pictureToFrame(pictures_[index], format, request.compositeOnBlack, request.width, request.height,
                   frames_.pixels(frame), shape.rowBytes);
    out->outFrame = frame;
    // Must be set before answer copies the request.
    request.delivered = format;
    return answer(suiteError_NoError, "");
}

}  // namespace kestrix::host::premiere
