// One row of 12-bit samples, one to a 16-bit unit.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif

#include <IlmThreadPool.h>

#include <cstdint>

#include "internal/sample_convert.h"
#include "internal/row_order.h"
#include "internal/task_sync.h"

namespace dpx {

// LOWALIGNED: 1 for method B (sample in bits 0-11), 0 for method A (bits 4-15).
// The widening works on the unit as stored, so unused bits that are set show
// as they fall.
template <class STREAM, class BUF, int LOWALIGNED>
class Read12bitFilledTask : public IlmThread::Task {
public:
    Read12bitFilledTask(IlmThread::TaskGroup* group, BUF* output, int32_t row, int32_t count,
                        unsigned char* rowBytes)
        : IlmThread::Task(group), output(output), row(row), count(count),
          rowBuffer(reinterpret_cast<uint16_t*>(rowBytes)) {}
    ~Read12bitFilledTask() override { delete[] reinterpret_cast<unsigned char*>(rowBuffer); }

    static uint32_t widen(uint32_t w) {
        return LOWALIGNED ? (((w << 4) & 0xFFFF) | (w >> 8)) : ((w & 0xFFF0) | (w >> 12));
    }

    void execute() override {
        order.apply(rowBuffer);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const uint16_t* in = rowBuffer;
        for (int32_t i = 0; i < count; ++i) out[i] = fromWide16<BUF>(widen(in[i]));
        taskFinished(_group);
    }

    BUF* output;          // the caller's buffer, not owned
    int32_t row;          // region row
    int32_t count;        // samples per region row
    uint16_t* rowBuffer;  // the row's units, owned
    RowOrder<STREAM> order;  // correction still due, set by the frame
};

}  // namespace dpx
