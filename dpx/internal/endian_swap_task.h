// Byte-order correction of one chunk of a caller's buffer, as a pool task.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <cstdint>

class EndianSwapImageBufferTask : public IlmThread::Task {
public:
    EndianSwapImageBufferTask(IlmThread::TaskGroup* group, int32_t sampleType, void* samples,
                              int32_t count);
    ~EndianSwapImageBufferTask() override;
    void execute() override;

    int32_t sampleType;  // dpx::SampleType of the samples
    void* samples;       // first sample of the chunk, not owned
    int32_t count;       // samples in the chunk, 1 to 4096
};

namespace dpx {

constexpr int32_t kSwapChunkSamples = 4096;

// Reverses the bytes of `samples` samples of `type` in chunks of 4096 on the
// global pool and waits for them; 8-bit samples queue nothing.
void swapImageBuffer(int32_t type, void* buffer, uint64_t samples);

}  // namespace dpx
