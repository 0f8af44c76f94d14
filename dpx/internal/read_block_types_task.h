// One row of whole-byte samples converted from the element's natural type.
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

template <class STREAM, class IR, class BUF>
class ReadBlockTypesTask : public IlmThread::Task {
public:
    ReadBlockTypesTask(IlmThread::TaskGroup* group, BUF* output, int32_t row, int32_t count,
                       unsigned char* rowBytes)
        : IlmThread::Task(group), output(output), row(row), count(count),
          rowBuffer(reinterpret_cast<IR*>(rowBytes)) {}
    ~ReadBlockTypesTask() override { delete[] reinterpret_cast<unsigned char*>(rowBuffer); }

    void execute() override {
        order.apply(rowBuffer);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const IR* in = rowBuffer;
        for (int32_t i = 0; i < count; ++i) out[i] = Convert<IR, BUF>::apply(in[i]);
        taskFinished(_group);
    }

    BUF* output;     // the caller's buffer, not owned
    int32_t row;     // region row
    int32_t count;   // samples per region row
    IR* rowBuffer;   // the row as read, owned
    RowOrder<STREAM> order;  // correction still due, set by the frame
};

}  // namespace dpx
