// The decoding pool's size over the module's life: one worker per logical
// processor from registration, none after the host quits.
#pragma once

namespace kestrix::aftereffects {

// Both leave the pool alone when the thread library has no threads. They
// throw what the thread library throws.
void startWorkers();
void stopWorkers();

}  // namespace kestrix::aftereffects
