// The base of the row tasks: it owns the bytes of its row as they were read,
// and the byte-order correction still due on them. The buffer is freed with
// the task, whether the pool ran it or the frame never queued it.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "internal/row_order.h"

namespace dpx {

using RowBuffer = std::unique_ptr<unsigned char[]>;

// Spare zero bytes after a row's own: one 64-bit load may start at any byte
// of the row.
constexpr size_t kRowBufferSlack = 8;

// A buffer for `bytes` bytes of a row, followed by the zeroed slack.
inline RowBuffer newRowBuffer(size_t bytes) {
    RowBuffer buffer(new unsigned char[bytes + kRowBufferSlack]);
    std::memset(buffer.get() + bytes, 0, kRowBufferSlack);
    return buffer;
}

template <class STREAM>
class RowTask : public IlmThread::Task {
public:
    RowTask(IlmThread::TaskGroup* group, RowBuffer rowBuffer)
        : IlmThread::Task(group), rowBuffer(std::move(rowBuffer)) {}

    RowBuffer rowBuffer;     // the row as read, owned
    RowOrder<STREAM> order;  // correction still due, set by the frame

protected:
    // The row as units of its storage.
    template <class UNIT>
    UNIT* rowUnits() const {
        return reinterpret_cast<UNIT*>(rowBuffer.get());
    }
};

}  // namespace dpx
