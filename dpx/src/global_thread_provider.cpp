#include "internal/global_thread_provider.h"

#include <IlmThread.h>

#include <dlfcn.h>

#include <mutex>
#include <new>

#include "internal/spinning_thread_provider.h"

namespace dpx {

namespace {

// The pool calls the provider until the process ends, so the module that
// holds its code must not be unmapped when a host unloads it. Nothing to do
// when this library is part of the program itself.
void keepThisModuleLoaded() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&keepThisModuleLoaded), &info) == 0 || !info.dli_fname) return;
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);  // the handle is never closed
}

}  // namespace

void installThreadProvider(IlmThread::ThreadPool& pool) {
    const int threads = pool.numThreads();
    pool.setThreadProvider(new SpinningThreadProvider);  // the pool owns it, and ends the old one
    if (threads > 0) pool.setNumThreads(threads);
}

void useThreadProvider() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!IlmThread::supportsThreads()) return;
        try {
            keepThisModuleLoaded();
            installThreadProvider(IlmThread::ThreadPool::globalThreadPool());
        } catch (...) {
            // the pool keeps the provider it had, or ours with fewer threads
        }
    });
}

namespace {
[[maybe_unused]] const bool installedAtLoad = (useThreadProvider(), true);
}  // namespace

}  // namespace dpx
