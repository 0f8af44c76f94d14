// Tells ThreadSanitizer that a pool task's writes happen before its group's
// wait returns. The thread library synchronises with atomics that the
// sanitizer cannot see; in every other build these compile to nothing.
// For every task queued on the global pool, the library's and a host layer's.
#pragma once

#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#define KESTRIX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KESTRIX_TSAN 1
#endif
#endif

#ifdef KESTRIX_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace dpx {

// At the end of a task's execute, with the task's group.
inline void taskFinished(void* group) {
#ifdef KESTRIX_TSAN
    __tsan_release(group);
#else
    (void)group;
#endif
}

// After the group has been waited for; the group's address is only a name here.
inline void groupFinished(uintptr_t group) {
#ifdef KESTRIX_TSAN
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    __tsan_acquire(reinterpret_cast<void*>(group));
#pragma GCC diagnostic pop
#else
    (void)group;
#endif
}

// Names a group after its wait on every way out, a throw included. Declared
// before the group's scope, it goes after the group's destructor has waited.
class GroupWait {
public:
    GroupWait() = default;
    ~GroupWait() {
        if (token_) groupFinished(token_);
    }
    GroupWait(const GroupWait&) = delete;
    GroupWait& operator=(const GroupWait&) = delete;

    void name(const void* group) { token_ = reinterpret_cast<uintptr_t>(group); }

private:
    uintptr_t token_ = 0;
};

}  // namespace dpx
