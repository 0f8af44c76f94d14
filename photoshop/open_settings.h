// How a document's fourth channel is interpreted; stored with the document
// in its revert information so that a revert keeps the first choice.
#pragma once

#include <cstdint>

namespace kestrix {

enum AlphaHandling : uint8_t {
    AlphaAsTransparency = 1,  // a fourth channel becomes the layer's transparency
    AlphaAsChannel = 2,       // a fourth channel becomes an extra channel
};

struct OpenSettings {
    uint8_t alphaHandling;    // AlphaHandling
    uint8_t premultiplied;    // 1: colour is matted against black; 0: straight
    uint8_t reserved[30];     // not interpreted when read back
};

static_assert(sizeof(OpenSettings) == 32, "open settings are 32 bytes");

}  // namespace kestrix
