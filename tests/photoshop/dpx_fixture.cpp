/*
 * Builds a one-element DPX file from a fixture description and returns the samples that went into
 * it. The header is filled first because its component count decides how many samples are needed;
 * these are then turned into bytes in the chosen byte order. The edit callback and the cut of the
 * image data come last, so a test can make the header disagree with the data. Bad sample counts
 * and failed writes throw.
 */
#include "tests/photoshop/dpx_fixture.h"

#include <stdexcept>

#include "dpx/stream.h"
#include "tests/support/testing.h"

namespace kestrix_test {

std::vector<uint16_t> writeDpxFixture(const std::string& path, const DpxFixture& f) {
    dpx::HeaderRecord h;
    h.magic = f.bigEndian ? dpx::kMagicSwapped : dpx::kMagicMachine;
    h.imageOffset = 2048;
    h.imageOrientation = f.orientation;
    h.numberOfElements = 1;
    // Orientations 4 to 7 store the image's columns as lines. A fixture 2 wide and 3 high then has
    // 3 pixels per line and 2 lines.
    const bool transposed = f.orientation >= 4 && f.orientation <= 7;
    h.pixelsPerLine = transposed ? f.height : f.width;
    h.linesPerElement = transposed ? f.width : f.height;
    dpx::ElementRecord& e = h.elements[0];
    e.dataSign = 0;
    e.descriptor = f.descriptor;
    e.transfer = 2;
    e.colorimetric = 2;
    e.bitDepth = f.bitDepth;
    e.packing = f.packing;
    e.encoding = f.encoding;
    e.dataOffset = 2048;
    e.endOfLinePadding = 0;
    e.endOfImagePadding = 0;

    const int components = h.componentCount(0);
    const size_t count = size_t(f.width) * f.height * size_t(components);
    std::vector<uint16_t> samples = f.samples;
    if (samples.empty()) {
        samples.resize(count);
        const uint32_t top = f.bitDepth == 16 ? 65535 : 255;
        // The ramp wraps at the sample range: at 8 bits, index 7 gives 259 + 1 = 260, stored as 4.
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint16_t>((i * 37 + i / 7) % (top + 1));
    }
    if (samples.size() != count) throw std::invalid_argument("fixture samples do not match its size");

    // Any depth other than 16 is stored as one byte per sample, which lets a test declare a depth
    // the reader refuses.
    const int sampleBytes = f.bitDepth == 16 ? 2 : 1;
    std::vector<uint8_t> data(count * size_t(sampleBytes));
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = samples[i];
        if (sampleBytes == 1) {
            data[i] = static_cast<uint8_t>(v);
        } else if (f.bigEndian) {
            data[2 * i] = static_cast<uint8_t>(v >> 8);
            data[2 * i + 1] = static_cast<uint8_t>(v);
        } else {
            data[2 * i] = static_cast<uint8_t>(v);
            data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    // Set before the edit and the cut, so a shortened file still states its full size unless the
    // edit changes it.
    h.fileSize = static_cast<uint32_t>(2048 + data.size());
    if (f.edit) f.edit(h);
    if (data.size() > f.keepDataBytes) data.resize(static_cast<size_t>(f.keepDataBytes));

    OutStream out;
    if (!out.open(path.c_str())) throw std::runtime_error("cannot write " + path);
    // With no data kept, only the header is written and that counts as success.
    const bool ok = h.writeTo(out) && (data.empty() || out.write(data.data(), data.size()) == data.size());
    out.close();
    if (!ok) throw std::runtime_error("cannot write " + path);
    return samples;
}

}  // namespace kestrix_test
