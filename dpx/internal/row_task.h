// The base of the row tasks: it owns a band of rows as they were read, and the
// byte-order correction still due on each. The band is freed with the task,
// whether the pool ran it or the frame never queued it.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <cstdint>
#include <utility>

#include "internal/row_band.h"
#include "internal/row_order.h"
#include "internal/task_sync.h"

namespace dpx {

template <class STREAM>
class RowTask : public IlmThread::Task {
public:
    RowTask(IlmThread::TaskGroup* group, RowBand band)
        : IlmThread::Task(group), band(std::move(band)) {}

    // The band's rows, in order.
    void execute() final {
        for (int32_t k = 0; k < band.rows; ++k) decodeRow(band.first + k, band.row(k));
        taskFinished(_group);
    }

    RowBand band;            // the rows as read, owned
    RowOrder<STREAM> order;  // correction still due on each row, set by the frame

protected:
    // Region row `row`, whose bytes as read begin at `bytes`; they may be
    // corrected in place.
    virtual void decodeRow(int32_t row, unsigned char* bytes) = 0;

    template <class UNIT>
    static UNIT* units(unsigned char* bytes) {
        return reinterpret_cast<UNIT*>(bytes);
    }
};

}  // namespace dpx
