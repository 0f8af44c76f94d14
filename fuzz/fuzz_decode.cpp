// Fuzz target: decoding every element of a file, whole and in regions, in
// every sample type, on the reader's public interface. Buffers are exactly as
// large as the reader says, and its answers must agree with what it does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dpx/reader.h"
#include "tests/support/memory_streams.h"

namespace {

constexpr uint64_t kMaxOutputBytes = 1u << 22;  // keep each decode small

[[noreturn]] void disagree(const char* what, dpx::ReadError error) {
    std::fprintf(stderr, "fuzz_decode: %s (%s)\n", what, dpx::readErrorText(error));
    std::abort();
}

// Decodes into a buffer of the size the reader gives, when it is small; the
// queries' verdict must match the decode's.
void decodeChecked(dpx::Reader& reader, int element, dpx::SampleType type, dpx::Region region,
                   std::vector<uint8_t>& out) {
    const uint8_t descriptor = reader.header.elements[element].descriptor;
    if (reader.findElement(descriptor) != element) return;  // decodes the lower twin
    const bool decodable = reader.canDecode(element, type);
    const dpx::ReadError refusal = reader.lastError();
    uint64_t bytes = 0;
    const bool sized = reader.regionBufferSize(element, region, type, bytes);
    const dpx::ReadError sizeError = reader.lastError();
    if (sized && bytes > kMaxOutputBytes) return;
    out.assign(sized ? static_cast<size_t>(bytes) : 1, 0);
    const bool done = reader.decodeRegion(out.data(), type, region, descriptor);
    const dpx::ReadError error = reader.lastError();
    if (done != (error == dpx::ReadError::None)) disagree("result and reason disagree", error);
    if (!decodable && (done || error != refusal)) disagree("canDecode refused a decode", error);
    if (decodable && !sized && (done || error != sizeError)) disagree("regionBufferSize refused a decode", error);
}

void decodeAll(dpx::Reader& reader) {
    const dpx::HeaderRecord& h = reader.header;
    const uint64_t width = h.imageWidth(), height = h.imageHeight();
    if (width == 0 || height == 0) return;
    std::vector<uint8_t> out;
    for (int e = 0; e < dpx::kMaxElements; ++e) {
        if (h.elements[e].descriptor == 0xFF) continue;
        for (int t = 0; t <= 4; ++t) {
            const auto type = static_cast<dpx::SampleType>(t);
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
            for (const dpx::Region& r : regions) decodeChecked(reader, e, type, r, out);
        }
        uint64_t natural;
        const dpx::Region image{0, 0, static_cast<int32_t>(std::min<uint64_t>(width, 0x80000000u) - 1),
                                static_cast<int32_t>(std::min<uint64_t>(height, 0x80000000u) - 1)};
        if (reader.regionBufferSize(e, image, h.sampleTypeOf(e), natural) && natural <= kMaxOutputBytes) {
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
    kestrix::test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (reader.loadHeader()) decodeAll(reader);
    return 0;
}
