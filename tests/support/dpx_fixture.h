// DPX files for tests and corpus makers, built in code from one description
// of an element: either laid out by hand (a header and the samples packed as
// each depth, packing and byte order stores them, independent of the
// library's writer) or defined on the library's writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "dpx/code_lists.h"
#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/support/memory_streams.h"

namespace kestrix::test::fixture {

// One element and the image it belongs to. The defaults describe one 8-bit
// RGB pixel, little-endian, logarithmic (transfer and colorimetric 3), with
// undefined reference data and quantities.
struct Layout {
    // The image, shared by every element of a file.
    uint32_t width = 1;        // pixels per line, as stored
    uint32_t height = 1;       // lines per element, as stored
    uint16_t orientation = 0;  // hand-laid files; the writer keeps its own
    bool bigEndian = false;
    // The element.
    uint8_t descriptor = 50;  // RGB
    uint8_t bitDepth = 8;
    uint16_t packing = 0;
    uint16_t encoding = 0;
    uint8_t transfer = 3;
    uint8_t colorimetric = 3;
    uint32_t dataSign = 0;
    uint32_t lowData = 0xFFFFFFFF;
    float lowQuantity = std::numeric_limits<float>::quiet_NaN();
    uint32_t highData = 0xFFFFFFFF;
    float highQuantity = std::numeric_limits<float>::quiet_NaN();
    uint32_t endOfLinePadding = 0;   // declared, and written after each line
    uint32_t endOfImagePadding = 0;  // declared, and written after the last line
    // What other writers do without declaring it (hand-laid files).
    bool wordAlignLines = false;  // lines padded to whole 4-byte words
    bool rawUnits = false;        // 12-bit filled: samples are whole 16-bit units
};

// The default element in an image of this size and byte order.
inline Layout sized(uint32_t width, uint32_t height, bool bigEndian = false) {
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.bigEndian = bigEndian;
    return layout;
}

inline int components(const Layout& layout) { return dpx::descriptorComponentCount(layout.descriptor); }

// Samples: width x height x components values in file order, integers at
// the element's depth, or float / double bit patterns at 32 and 64 bits.
// Reproducible pseudo-random integers in range:
std::vector<uint64_t> randomSamples(const Layout& layout, uint32_t seed);
// A fixed pattern in range that differs from pixel to pixel:
std::vector<uint64_t> rampSamples(const Layout& layout);

// A sample widened to 16 bits as the reader widens it.
uint32_t widen16(uint8_t bitDepth, uint64_t sample);

// Hand-laid files.
// One element's data in file byte order, padding included.
std::vector<uint8_t> elementData(const Layout& layout, const std::vector<uint64_t>& samples);
// A header in machine order describing one element whose data start at 2048.
dpx::HeaderRecord header(const Layout& layout, size_t dataBytes);
// Several elements whose data follow one another from 2048 in the order
// given; the image fields (size, orientation, byte order) of the first hold
// for all.
dpx::HeaderRecord header(const std::vector<Layout>& elements, const std::vector<size_t>& dataBytes);
// The header in file byte order followed by `data`: the whole file.
std::vector<uint8_t> file(const dpx::HeaderRecord& header, const std::vector<uint8_t>& data);

// A picture stored with orientation `code`. `picture` describes the picture
// as seen (width x height, rows from the top) and `samples` hold it; the
// layout is the stored lines' (sides exchanged for codes 4 to 7, orientation
// set) and storedSamples their samples, put in place by hand from each
// code's text. Codes outside 0 to 7 store the picture as it is.
Layout orientedLayout(const Layout& picture, uint16_t code);
std::vector<uint64_t> storedSamples(const Layout& picture, uint16_t code, const std::vector<uint64_t>& samples);

// Last changes to a header before it is laid out, for the fields no layout
// holds or for damage.
using HeaderEdit = std::function<void(dpx::HeaderRecord&)>;
std::vector<uint8_t> file(const Layout& layout, const std::vector<uint64_t>& samples, const HeaderEdit& edit = {});
std::vector<uint8_t> file(const std::vector<Layout>& elements, const std::vector<std::vector<uint64_t>>& samples,
                          const HeaderEdit& edit = {});

// Files from the library's writer.
void defineElement(dpx::Writer& writer, int index, const Layout& layout);
// `writer` on `out` with element 0 defined and the header not yet written.
void startFile(dpx::Writer& writer, OutStream& out, const Layout& layout, const char* fileName = "test.dpx",
               const char* creationDate = "2026:01:02:03:04:05UTC");

// The stream reader tests read fixtures from.
using kestrix::test::MemoryInStream;

}  // namespace kestrix::test::fixture
