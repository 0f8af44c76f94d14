// consumer FILE.dpx: writes a 4x3 16-bit RGB frame whose samples say where
// they are (1000 x + 100 y + component), reads the region (1,1)-(2,2) back and
// prints it, one pixel per line.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "dpx/writer.h"

// The exit code says what went wrong: 2 for a wrong argument count, 1 when a stream cannot be
// opened or a write or read fails, 0 once the pixels are printed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE.dpx\n");
        return 2;
    }
    const uint32_t width = 4, height = 3;
    std::vector<uint16_t> frame;
    // Rows are outermost and components innermost, so samples are interleaved. The largest value
    // is 3000 + 200 + 2 = 3202, well within 16 bits.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint16_t c = 0; c < 3; ++c) frame.push_back(static_cast<uint16_t>(1000 * x + 100 * y + c));

    OutStream out;
    if (!out.open(argv[1])) return 1;
    dpx::Writer writer;
    writer.setOutStream(&out);
    writer.setFileInformation("consumer.dpx", nullptr, "consumer", nullptr, nullptr, 0xFFFFFFFF, false);
    writer.setImageSize(width, height);
    writer.defineElement(0, 50, 16, 2, 2, 0, 0, 0, 0, 0.0f, 65535, 1.0f, 0, 0);
    // The calls must run in this order, and the first failure skips the rest.
    const bool written = writer.writeHeader() && writer.writeElement(0, frame.data(), dpx::SampleType::UInt16) &&
                         writer.finish();
    // Closed even after a failed write, and before the same path is opened for reading.
    out.close();
    if (!written) return 1;

    InStream in;
    if (!in.open(argv[1])) return 1;
    dpx::Reader reader;
    reader.attachStream(&in);
    dpx::Region region{1, 1, 2, 2};
    // Both corners belong to the region, so it holds 2 x 2 pixels of three components, 12 samples.
    std::vector<uint16_t> samples(2 * 2 * 3);
    const bool read = reader.loadHeader() &&
                      reader.decodeRegion(samples.data(), dpx::SampleType::UInt16, region, 50);
    in.close();
    if (!read) return 1;
    for (size_t i = 0; i < samples.size(); i += 3)
        std::printf("%u %u %u\n", samples[i], samples[i + 1], samples[i + 2]);
    return 0;
}
