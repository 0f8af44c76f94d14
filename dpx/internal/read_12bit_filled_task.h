// Rows of 12-bit samples, one to a 16-bit unit.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <utility>

#include "internal/row_task.h"
#include "internal/sample_convert.h"

namespace dpx {

// LOWALIGNED: 1 for method B (sample in bits 0-11), 0 for method A (bits 4-15).
// The widening works on the unit as stored, so unused bits that are set show
// as they fall.
template <class STREAM, class BUF, int LOWALIGNED>
class Read12bitFilledTask : public RowTask<STREAM> {
public:
    Read12bitFilledTask(IlmThread::TaskGroup* group, BUF* output, int32_t count, RowBand band)
        : RowTask<STREAM>(group, std::move(band)), output(output), count(count) {}

    static uint32_t widen(uint32_t w) {
        return LOWALIGNED ? (((w << 4) & 0xFFFF) | (w >> 8)) : ((w & 0xFFF0) | (w >> 12));
    }

    BUF* output;          // the caller's buffer, not owned
    int32_t count;        // samples per region row

protected:
    void decodeRow(int32_t row, unsigned char* bytes) override {
        this->order.apply(bytes);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const uint16_t* in = this->template units<const uint16_t>(bytes);
        for (int32_t i = 0; i < count; ++i) out[i] = fromWide16<BUF>(widen(in[i]));
    }
};

}  // namespace dpx
