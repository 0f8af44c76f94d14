// The document a DPX header opens as, and the checks that refuse files the
// read path cannot deliver whole.
#pragma once

#include <cstdint>

#include "dpx/sample_type.h"
#include "plugin_common/channel_layout.h"

namespace dpx {
class Reader;
}

namespace kestrix {

struct DocumentLayout {
    int32_t width;         // orientation-aware
    int32_t height;
    plugin::ChannelLayout channels;  // element 0's components; never NotShowable
    int planes;            // document planes, one per component: 1, 3 or 4
    int depth;             // 8 or 16
    int16_t imageMode;     // grey or RGB at `depth`
    int32_t planeBytes;    // 1 or 2
    int32_t colBytes;
    int32_t rowBytes;
    uint8_t descriptor;    // element 0's descriptor, to find it when decoding
    dpx::SampleType sampleType;
};

// Fills `layout` from element 0 of the reader's loaded header. False when the
// file is to be refused: an element no host can show as grey or RGB, one
// Reader::checkFrame refuses in the document's sample type (it reads one byte
// of the file), a side longer than the plug-in's 32-bit limit, or a row too
// long for a host buffer.
bool layoutDocument(dpx::Reader& reader, DocumentLayout& layout);

// Rows per band: the host's tile height when it gives one, else 256; never
// more than the image or than fits a host buffer.
int32_t bandHeightFor(const DocumentLayout& layout, int32_t tileHeight);

}  // namespace kestrix
