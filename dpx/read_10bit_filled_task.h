// One row of 10-bit samples filled three to a 32-bit word.
#pragma once

#include <IlmThreadPool.h>

#include <cstdint>

#include "dpx/read_packed_task.h"
#include "dpx/region.h"
#include "dpx/sample_convert.h"
#include "dpx/row_order.h"
#include "dpx/task_sync.h"

namespace dpx {

// LOWBITS: unused low bits of each word, 2 for method A, 0 for method B.
// Position p of a word starts at bit 20 + LOWBITS - 10p.
template <class STREAM, class BUF, int LOWBITS>
class Read10bitFilledTask : public IlmThread::Task {
public:
    Read10bitFilledTask(IlmThread::TaskGroup* group, const Region* region, BUF* output,
                        int32_t row, int32_t components, unsigned char* rowBytes)
        : IlmThread::Task(group), region(region), output(output), row(row),
          components(components), rowBuffer(reinterpret_cast<uint32_t*>(rowBytes)) {}
    ~Read10bitFilledTask() override { delete[] reinterpret_cast<unsigned char*>(rowBuffer); }

    void execute() override {
        order.apply(rowBuffer);
        const int64_t count = (static_cast<int64_t>(region->right) - region->left + 1) * components;
        const uint64_t q = static_cast<uint64_t>(region->left) * static_cast<uint64_t>(components);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        // One-component lines hold each word's samples from position 2 down,
        // the last, incomplete word included.
        if (components == 1)
            unpack<true>(out, count, static_cast<int>(q % 3));
        else
            unpack<false>(out, count, static_cast<int>(q % 3));
        taskFinished(_group);
    }

    const Region* region;  // the normalised region
    BUF* output;           // the caller's buffer, not owned
    int32_t row;           // region row
    int32_t components;    // samples per pixel
    uint32_t* rowBuffer;   // the row's words, owned
    RowOrder<STREAM> order;  // correction still due, set by the frame

private:
    template <bool REVERSED>
    static uint32_t sample(uint32_t word, int j) {
        const int p = REVERSED ? 2 - j : j;
        return widen10((word >> (20 + LOWBITS - 10 * p)) & 0x3FF);
    }

    template <bool REVERSED>
    void unpack(BUF* out, int64_t count, int s) const {
        const uint32_t* words = rowBuffer;
        int64_t i = 0;
        if (s != 0) {
            const uint32_t w = *words++;
            for (int j = s; j < 3 && i < count; ++j) out[i++] = fromWide16<BUF>(sample<REVERSED>(w, j));
        }
        for (; i + 3 <= count; i += 3) {
            const uint32_t w = *words++;
            out[i] = fromWide16<BUF>(sample<REVERSED>(w, 0));
            out[i + 1] = fromWide16<BUF>(sample<REVERSED>(w, 1));
            out[i + 2] = fromWide16<BUF>(sample<REVERSED>(w, 2));
        }
        if (i < count) {
            const uint32_t w = *words;
            for (int j = 0; i < count; ++j) out[i++] = fromWide16<BUF>(sample<REVERSED>(w, j));
        }
    }
};

}  // namespace dpx
