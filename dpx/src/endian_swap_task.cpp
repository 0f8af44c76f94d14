/*
 * Reverses the byte order of a sample buffer in place, in parallel on IlmThread's global pool.
 * swapImageBuffer cuts the buffer into chunks that do not overlap, so the tasks share no sample
 * bytes. It returns after the group's wait, so the tasks need the buffer only as long as the call
 * lasts.
 */
#include "internal/endian_swap_task.h"

#include "internal/buffer_swap.h"
#include "dpx/header_record.h"
#include "dpx/sample_type.h"
#include "internal/task_sync.h"

EndianSwapImageBufferTask::EndianSwapImageBufferTask(IlmThread::TaskGroup* group,
                                                     int32_t sampleType, void* samples,
                                                     int32_t count)
    : IlmThread::Task(group), sampleType(sampleType), samples(samples), count(count) {}

EndianSwapImageBufferTask::~EndianSwapImageBufferTask() = default;

void EndianSwapImageBufferTask::execute() {
    // The sample width picks the swap, so UInt32 and Float32 share one; UInt8 changes nothing but
    // still reaches taskFinished.
    switch (static_cast<dpx::SampleType>(sampleType)) {
    case dpx::SampleType::UInt16: dpx::swapUnits16(samples, count); break;
    case dpx::SampleType::UInt32:
    case dpx::SampleType::Float32: dpx::swapUnits32(samples, count); break;
    case dpx::SampleType::Float64: dpx::swapUnits64(samples, count); break;
    default: break;
    }
    dpx::taskFinished(_group);
}

namespace dpx {

void swapImageBuffer(int32_t type, void* buffer, uint64_t samples) {
    const size_t size = HeaderRecord::sampleTypeSize(static_cast<SampleType>(type));
    if (size == 1) return;  // single bytes have no order: no chunk would change anything
    const int32_t chunk = swapChunkSamples(size);
    unsigned char* at = static_cast<unsigned char*>(buffer);
    GroupWait waited;  // names the group after its wait, a throw included
    {
        IlmThread::TaskGroup group;
        waited.name(&group);
        while (samples > 0) {
            // Compared in 64 bits before narrowing, so a count past the int32_t range still gives
            // a chunk that fits; the last chunk takes the remainder.
            const int32_t c = samples < static_cast<uint64_t>(chunk) ? static_cast<int32_t>(samples) : chunk;
            IlmThread::ThreadPool::addGlobalTask(new EndianSwapImageBufferTask(&group, type, at, c));
            at += static_cast<size_t>(c) * size;
            samples -= static_cast<uint64_t>(c);
        }
    }  // waits for every chunk
}

}  // namespace dpx
