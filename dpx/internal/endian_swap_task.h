// Byte-order correction of one chunk of a caller's buffer, as a pool task.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <cstddef>
#include <cstdint>

class EndianSwapImageBufferTask : public IlmThread::Task {
public:
    EndianSwapImageBufferTask(IlmThread::TaskGroup* group, int32_t sampleType, void* samples,
                              int32_t count);
    ~EndianSwapImageBufferTask() override;
    void execute() override;

    int32_t sampleType;  // dpx::SampleType of the samples
    void* samples;       // first sample of the chunk, not owned
    int32_t count;       // samples in the chunk, 1 to swapChunkSamples
};

namespace dpx {

// A chunk is this many bytes of samples, the last one fewer: enough work
// that handing it to a worker costs little beside it.
constexpr uint64_t kSwapChunkBytes = 256 * 1024;

// Samples of a chunk of `type`, whose samples are `sampleBytes` bytes.
constexpr int32_t swapChunkSamples(size_t sampleBytes) {
    return static_cast<int32_t>(kSwapChunkBytes / (sampleBytes ? sampleBytes : 1));
}

// Reverses the bytes of `samples` samples of `type` in chunks on the global
// pool and waits for them; 8-bit samples queue nothing.
void swapImageBuffer(int32_t type, void* buffer, uint64_t samples);

}  // namespace dpx
