// One row of 10-bit or 12-bit samples packed end to end in 32-bit words,
// least significant bit first.
#pragma once

#include <IlmThreadPool.h>

#include <cstdint>

#include "dpx/region.h"
#include "dpx/sample_convert.h"
#include "dpx/row_order.h"
#include "dpx/task_sync.h"

namespace dpx {

// A sample widened to 16 bits by repeating its top bits below it.
inline uint32_t widen10(uint32_t v) { return (v << 6) | (v >> 4); }
inline uint32_t widen12(uint32_t v) { return (v << 4) | (v >> 8); }

// MASK is the sample's bits at the top of a 16-bit window: 0xFFC0 for 10-bit
// (window shifts 6, 4, 2, 0), 0xFFF0 for 12-bit (4, 0). The other three
// arguments name the instantiation: <0xFFC0, 2, 4, 6> and <0xFFF0, 4, 1, 3>.
template <class STREAM, class BUF, unsigned MASK, int A, int B, int C>
class ReadPackedTask : public IlmThread::Task {
public:
    static constexpr int kDepth = MASK == 0xFFC0 ? 10 : 12;
    static_assert(MASK == 0xFFC0 || MASK == 0xFFF0, "10-bit or 12-bit packing");

    ReadPackedTask(IlmThread::TaskGroup* group, const Region* region, BUF* output, int32_t row,
                   int32_t components, int32_t depth, unsigned char* rowBytes)
        : IlmThread::Task(group), region(region), output(output), row(row),
          components(components), depth(depth), rowBuffer(reinterpret_cast<uint32_t*>(rowBytes)) {}
    ~ReadPackedTask() override { delete[] reinterpret_cast<unsigned char*>(rowBuffer); }

    void execute() override {
        order.apply(rowBuffer);
        const int64_t count = (static_cast<int64_t>(region->right) - region->left + 1) * components;
        const uint64_t q = static_cast<uint64_t>(region->left) * static_cast<uint64_t>(components);
        const unsigned s = static_cast<unsigned>((q * kDepth) % 32);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const uint32_t* words = rowBuffer;
        constexpr uint64_t low = (1u << kDepth) - 1;

        // Bits not yet used sit at the bottom of `bits`, `have` of them.
        uint64_t bits = words[0] >> s;
        unsigned have = 32 - s;
        size_t next = 1;
        for (int64_t i = 0; i < count; ++i) {
            if (have < kDepth) {
                bits |= static_cast<uint64_t>(words[next++]) << have;
                have += 32;
            }
            const uint32_t v = static_cast<uint32_t>(bits & low);
            bits >>= kDepth;
            have -= kDepth;
            out[i] = fromWide16<BUF>(kDepth == 10 ? widen10(v) : widen12(v));
        }
        taskFinished(_group);
    }

    const Region* region;  // the normalised region
    BUF* output;           // the caller's buffer, not owned
    int32_t row;           // region row
    int32_t components;    // samples per pixel
    int32_t depth;         // 10 or 12
    uint32_t* rowBuffer;   // the row's words, owned
    RowOrder<STREAM> order;  // correction still due, set by the frame
};

}  // namespace dpx
