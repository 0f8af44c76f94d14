// Rows of 10-bit samples filled three to a 32-bit word.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <type_traits>
#include <utility>

#include "dpx/region.h"
#include "internal/element_format.h"
#include "internal/read_packed_task.h"
#include "internal/row_task.h"
#include "internal/sample_convert.h"
#include "internal/unpack10_simd.h"

namespace dpx {

// LOWBITS: unused low bits of each word, 2 for method A, 0 for method B.
// Position p of a word starts at bit 20 + LOWBITS - 10p.
template <class STREAM, class BUF, int LOWBITS>
class Read10bitFilledTask : public RowTask<STREAM> {
public:
    Read10bitFilledTask(IlmThread::TaskGroup* group, const Region* region, BUF* output,
                        int32_t components, RowBand band)
        : RowTask<STREAM>(group, std::move(band)), region(region), output(output),
          components(components) {}

    const Region* region;  // the normalised region
    BUF* output;           // the caller's buffer, not owned
    int32_t components;    // samples per pixel

protected:
    void decodeRow(int32_t row, unsigned char* bytes) override {
        const int64_t count = (static_cast<int64_t>(region->right) - region->left + 1) * components;
        const uint64_t q = static_cast<uint64_t>(region->left) * static_cast<uint64_t>(components);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const int s = static_cast<int>(q % 3);
        // The words' byte order is corrected as they are unpacked. One-component
        // lines hold each word's samples from position 2 down, the last,
        // incomplete word included.
        const uint32_t* words = this->template units<const uint32_t>(bytes);
        const bool swap = this->order.header != nullptr;
        if (filled10Reversed(components))
            swap ? unpack<true, true>(words, out, count, s) : unpack<true, false>(words, out, count, s);
        else
            swap ? unpack<false, true>(words, out, count, s) : unpack<false, false>(words, out, count, s);
    }

private:
    template <bool REVERSED>
    static uint32_t sample(uint32_t word, int j) {
        const int p = REVERSED ? 2 - j : j;
        return widen10((word >> (20 + LOWBITS - 10 * p)) & 0x3FF);
    }

    template <bool SWAP>
    static uint32_t load(const uint32_t* word) {
        return SWAP ? __builtin_bswap32(*word) : *word;
    }

    template <bool REVERSED, bool SWAP>
    static void unpack(const uint32_t* words, BUF* out, int64_t count, int s) {
        int64_t i = 0;
        if (s != 0) {
            const uint32_t w = load<SWAP>(words++);
            for (int j = s; j < 3 && i < count; ++j) out[i++] = fromWide16<BUF>(sample<REVERSED>(w, j));
        }
#ifdef KESTRIX_UNPACK10_SIMD
        if constexpr (std::is_same_v<BUF, unsigned short>) {
            constexpr int p0 = 20 + LOWBITS, p1 = 10 + LOWBITS, p2 = LOWBITS;
            for (; i + 12 <= count; i += 12, words += 4) {
                if (REVERSED)
                    unpack10x4<p2, p1, p0, SWAP>(words, out + i);
                else
                    unpack10x4<p0, p1, p2, SWAP>(words, out + i);
            }
        }
#endif
        for (; i + 3 <= count; i += 3) {
            const uint32_t w = load<SWAP>(words++);
            out[i] = fromWide16<BUF>(sample<REVERSED>(w, 0));
            out[i + 1] = fromWide16<BUF>(sample<REVERSED>(w, 1));
            out[i + 2] = fromWide16<BUF>(sample<REVERSED>(w, 2));
        }
        if (i < count) {
            const uint32_t w = load<SWAP>(words);
            for (int j = 0; i < count; ++j) out[i++] = fromWide16<BUF>(sample<REVERSED>(w, j));
        }
    }
};

}  // namespace dpx
