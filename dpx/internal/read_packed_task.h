// Rows of 10-bit or 12-bit samples packed end to end in 32-bit words,
// least significant bit first.
#pragma once
#include "internal/guard.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "rows are unpacked as little-endian bytes");

#include <cstdint>
#include <cstring>
#include <utility>

#include "dpx/region.h"
#include "internal/row_task.h"
#include "internal/sample_convert.h"

namespace dpx {

// A sample widened to 16 bits by repeating its top bits below it.
inline uint32_t widen10(uint32_t v) { return (v << 6) | (v >> 4); }
inline uint32_t widen12(uint32_t v) { return (v << 4) | (v >> 8); }

// MASK is the sample's bits at the top of a 16-bit window: 0xFFC0 for 10-bit
// (window shifts 6, 4, 2, 0), 0xFFF0 for 12-bit (4, 0). The other three
// arguments name the instantiation: <0xFFC0, 2, 4, 6> and <0xFFF0, 4, 1, 3>.
template <class STREAM, class BUF, unsigned MASK, int A, int B, int C>
class ReadPackedTask : public RowTask<STREAM> {
public:
    static constexpr int kDepth = MASK == 0xFFC0 ? 10 : 12;
    static_assert(MASK == 0xFFC0 || MASK == 0xFFF0, "10-bit or 12-bit packing");

    ReadPackedTask(IlmThread::TaskGroup* group, const Region* region, BUF* output,
                   int32_t components, int32_t depth, RowBand band)
        : RowTask<STREAM>(group, std::move(band)), region(region), output(output),
          components(components), depth(depth) {}

    static uint32_t widen(uint32_t v) { return kDepth == 10 ? widen10(v) : widen12(v); }

    const Region* region;  // the normalised region
    BUF* output;           // the caller's buffer, not owned
    int32_t components;    // samples per pixel
    int32_t depth;         // 10 or 12

protected:
    void decodeRow(int32_t row, unsigned char* bytes) override {
        this->order.apply(bytes);
        const int64_t count = (static_cast<int64_t>(region->right) - region->left + 1) * components;
        const uint64_t q = static_cast<uint64_t>(region->left) * static_cast<uint64_t>(components);
        const unsigned s = static_cast<unsigned>((q * kDepth) % 32);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        // Sample i starts at bit s + i x depth of the row's bit string, which on
        // this little-endian machine is byte n / 8, bit n % 8 onwards: one
        // unaligned 64-bit load, a shift and a mask. The band has 8 bytes to
        // spare beyond its last row's words.
        constexpr uint64_t low = (1u << kDepth) - 1;
        uint64_t n = s;
        int64_t i = 0;
        // Four samples (40 or 48 bits, after a shift of at most 7) per load.
        for (; i + 4 <= count; i += 4, n += 4 * kDepth) {
            uint64_t window;
            std::memcpy(&window, bytes + (n >> 3), sizeof window);
            window >>= (n & 7);
            out[i] = fromWide16<BUF>(widen(static_cast<uint32_t>(window & low)));
            out[i + 1] = fromWide16<BUF>(widen(static_cast<uint32_t>((window >> kDepth) & low)));
            out[i + 2] = fromWide16<BUF>(widen(static_cast<uint32_t>((window >> (2 * kDepth)) & low)));
            out[i + 3] = fromWide16<BUF>(widen(static_cast<uint32_t>((window >> (3 * kDepth)) & low)));
        }
        for (; i < count; ++i, n += kDepth) {
            uint64_t window;
            std::memcpy(&window, bytes + (n >> 3), sizeof window);
            const uint32_t v = static_cast<uint32_t>((window >> (n & 7)) & low);
            out[i] = fromWide16<BUF>(widen(v));
        }
    }
};

}  // namespace dpx
