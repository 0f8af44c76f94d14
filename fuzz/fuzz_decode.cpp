// Fuzz target: decoding every element of a file, whole and in regions, in
// every sample type, on the reader's public interface.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dpx/reader.h"
#include "tests/support/memory_streams.h"

namespace {

constexpr uint64_t kMaxOutputBytes = 1u << 22;  // keep each decode small

void decodeAll(dpx::Reader& reader) {
    const dpx::HeaderRecord& h = reader.header;
    const uint64_t width = h.imageWidth(), height = h.imageHeight();
    if (width == 0 || height == 0) return;
    std::vector<uint8_t> out;
    for (int e = 0; e < dpx::kMaxElements; ++e) {
        const uint8_t descriptor = h.elements[e].descriptor;
        if (descriptor == 0xFF) continue;
        const uint64_t components = static_cast<uint64_t>(h.componentCount(e));
        for (int t = 0; t <= 4; ++t) {
            const auto type = static_cast<dpx::SampleType>(t);
            const uint64_t sample = static_cast<uint64_t>(dpx::HeaderRecord::sampleTypeSize(type));
            // The whole image when it is small, else a band and a window of it.
            const int32_t right = static_cast<int32_t>(std::min<uint64_t>(width, 0x7FFFFFFF) - 1);
            const int32_t bottom = static_cast<int32_t>(std::min<uint64_t>(height, 0x7FFFFFFF) - 1);
            const dpx::Region regions[] = {
                {0, 0, right, bottom},
                {0, bottom / 2, right, bottom / 2},
                {right / 3, bottom / 3, right / 2, bottom / 2},
                {right, bottom, 0, bottom},  // corners swapped
                {0, 0, right < 0x7FFFFFFF ? right + 1 : right, 0},  // one column outside
            };
            for (dpx::Region r : regions) {
                const uint64_t cols = static_cast<uint64_t>(r.right > r.left ? r.right - r.left : r.left - r.right) + 1;
                const uint64_t rows = static_cast<uint64_t>(r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom) + 1;
                if (cols > kMaxOutputBytes || rows > kMaxOutputBytes) continue;
                const uint64_t bytes = cols * rows * components * sample;
                if (bytes > kMaxOutputBytes) continue;
                out.assign(static_cast<size_t>(bytes), 0);
                reader.decodeRegion(out.data(), type, r, descriptor);
            }
        }
        const uint64_t natural = width * height * components *
                                 static_cast<uint64_t>(dpx::HeaderRecord::sampleTypeSize(h.sampleTypeOf(e)));
        if (width <= kMaxOutputBytes && height <= kMaxOutputBytes && natural <= kMaxOutputBytes) {
            out.assign(static_cast<size_t>(natural), 0);
            reader.decodeElementImage(e, out.data());
        }
    }
    if (h.userSize <= kMaxOutputBytes) {
        out.assign(h.userSize, 0);
        reader.loadUserData(out.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix_test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (reader.loadHeader()) decodeAll(reader);
    return 0;
}
