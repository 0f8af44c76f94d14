// Rows of whole-byte samples converted from the element's natural type.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <utility>

#include "internal/row_task.h"
#include "internal/sample_convert.h"

namespace dpx {

template <class STREAM, class IR, class BUF>
class ReadBlockTypesTask : public RowTask<STREAM> {
public:
    ReadBlockTypesTask(IlmThread::TaskGroup* group, BUF* output, int32_t count, RowBand band)
        : RowTask<STREAM>(group, std::move(band)), output(output), count(count) {}

    BUF* output;     // the caller's buffer, not owned
    int32_t count;   // samples per region row

protected:
    void decodeRow(int32_t row, unsigned char* bytes) override {
        this->order.apply(bytes);
        BUF* out = output + static_cast<size_t>(row) * static_cast<size_t>(count);
        const IR* in = this->template units<const IR>(bytes);
        for (int32_t i = 0; i < count; ++i) out[i] = Convert<IR, BUF>::apply(in[i]);
    }
};

}  // namespace dpx
