// Our thread provider on OpenEXR's global pool.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

namespace dpx {

// Gives `pool` a SpinningThreadProvider with the pool's current thread count.
// Call it from a thread that is not one of the pool's workers.
void installThreadProvider(IlmThread::ThreadPool& pool);

// Installs it on the global pool, once per copy of this library: when the
// library is loaded (program start, or the plug-in's load), so before a host
// layer sizes the pool; the host's setNumThreads, and its setNumThreads(0) at
// shut-down, then reach our workers. A provider installed later by someone
// else stays. A loaded module holding the provider is kept mapped, since the
// pool outlives an unloaded plug-in and will call the provider at exit.
// Later calls do nothing.
void useThreadProvider();

}  // namespace dpx
