// The sequence behind the Sequence Render Suite: pictures read from PNG files, one
// per frame in turn, rendered into host frames of the size and pixel format asked
// for (nearest-neighbour scaling; 16-bit samples in the hosts' 0..32768 range; rows
// bottom-up).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/png_file.h"
#include "hosts/premiere/frame_store.h"
#include "sdk/premiere/sequence_render_suite.h"

namespace kestrix::host::premiere {

// One RenderVideoFrame call as the plug-in made it, and what it got.
struct RenderRequest {
    uint32_t renderer = 0;
    PrTime rendererFrameRate = 0;
    PrTime time = 0;
    std::vector<PrPixelFormat> pixelFormats;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t parNumerator = 0;
    uint32_t parDenominator = 0;
    int32_t renderQuality = 0;
    int32_t fieldType = 0;
    bool deinterlace = false;
    int32_t deinterlaceQuality = 0;
    bool compositeOnBlack = false;
    int32_t cacheFlags = 0;
    prSuiteError result = 0;
    PrPixelFormat delivered = 0;  // 0 when no frame was delivered
};

struct RenderFaults {
    prSuiteError result = suiteError_NoError;  // answered by RenderVideoFrame; a frame only with 0
    bool noFrame = false;                       // answer 0 without a frame
    PrPixelFormat pixelFormat = 0;              // non-zero: render in this format whatever was asked
};

// One picture's pixel in a frame format: B, G, R, A in the format's range, composited
// onto black when asked.
void pictureToFrame(const kestrix::png::Image& picture, PrPixelFormat format, bool compositeOnBlack, int32_t width,
                    int32_t height, char* pixels, int32_t rowBytes);

class SequenceRenderer {
public:
    SequenceRenderer(FrameStore& frames, uint32_t exporterID);

    // Frame n of the sequence (n = time ÷ the renderer's frame rate) shows picture
    // n modulo their count.
    void setPictures(std::vector<kestrix::png::Image> pictures) { pictures_ = std::move(pictures); }
    size_t pictureCount() const { return pictures_.size(); }
    // The pixel aspect ratio of rendered frames; unset: the one asked for.
    void setPixelAspect(std::optional<std::pair<uint32_t, uint32_t>> ratio) { pixelAspect_ = ratio; }

    RenderFaults faults;

    prSuiteError make(uint32_t exporterID, uint32_t* renderer, PrTime frameRate, std::string& why);
    prSuiteError release(uint32_t exporterID, uint32_t renderer, std::string& why);
    prSuiteError render(uint32_t renderer, PrTime time, const SequenceRender_ParamsRec* params,
                        PrRenderCacheType cacheFlags, SequenceRender_GetFrameReturnRec* out, std::string& why);

    const std::vector<RenderRequest>& requests() const { return requests_; }
    std::vector<uint32_t> liveRenderers() const;
    void releaseAll() { renderers_.clear(); }

private:
    FrameStore& frames_;
    uint32_t exporterID_;
    std::vector<kestrix::png::Image> pictures_;
    std::optional<std::pair<uint32_t, uint32_t>> pixelAspect_;
    std::map<uint32_t, PrTime> renderers_;  // renderer -> frame rate
    uint32_t nextRenderer_ = 1;
    std::vector<RenderRequest> requests_;
};

}  // namespace kestrix::host::premiere
