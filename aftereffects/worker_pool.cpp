/*
 * Resizes IlmThread's global pool, which any other user of that library instance shares.
 */
#include "aftereffects/worker_pool.h"

#include <IlmThread.h>
#include <IlmThreadPool.h>

#include "sdk/win32/windows.h"

namespace kestrix::aftereffects {

void startWorkers() {
    if (!IlmThread::supportsThreads()) return;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // Windows counts only the current processor group here, so at most 64.
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(static_cast<int>(info.dwNumberOfProcessors));
}

void stopWorkers() {
    if (!IlmThread::supportsThreads()) return;
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
}

}  // namespace kestrix::aftereffects
