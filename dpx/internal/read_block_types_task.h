// One row of whole-byte samples converted from the element's natural type.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <utility>

#include "internal/row_task.h"
#include "internal/sample_convert.h"
#include "internal/task_sync.h"

namespace dpx {

template <class STREAM, class IR, class BUF>
class ReadBlockTypesTask : public RowTask<STREAM> {
public:
    ReadBlockTypesTask(IlmThread::TaskGroup* group, BUF* output, int32_t row, int32_t count,
                       RowBuffer rowBuffer)
        : RowTask<STREAM>(group, std::move(rowBuffer)), output(output), row(row), count(count) {}

    void execute() override {
        this->order.apply(this->rowBuffer.get());
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const IR* in = this->template rowUnits<const IR>();
        for (int32_t i = 0; i < count; ++i) out[i] = Convert<IR, BUF>::apply(in[i]);
        taskFinished(this->_group);
    }

    BUF* output;     // the caller's buffer, not owned
    int32_t row;     // region row
    int32_t count;   // samples per region row
};

}  // namespace dpx
