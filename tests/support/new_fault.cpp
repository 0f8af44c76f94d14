/*
 * Replaces the global operator new and delete so that one chosen allocation of a named shared
 * library fails. `arm` sets the library and a number n; every operator new then goes through
 * `allocate`, where `shouldFail` walks the stack to decide whether the call counts and is the nth.
 * `disarm` reports whether that one was reached, and `failEachAllocation` repeats the cycle for n
 * = 1, 2 and so on. The state is shared by the whole process, so only one arming holds at a time.
 */
#include "tests/support/new_fault.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// This file's code lies in a section of its own, so that its frames are told
// apart from the rest of the program's (the hosts' code is in it too).
#define KESTRIX_FAULT_CODE __attribute__((section("kestrix_new_fault_text"), noinline))

// The linker defines these bounds itself for a section whose name is a valid C identifier, which
// is why the name has no leading dot.
extern "C" const char __start_kestrix_new_fault_text[];
extern "C" const char __stop_kestrix_new_fault_text[];

namespace kestrix::test::new_fault {

namespace {

std::atomic<bool> armed{false};
std::atomic<uint64_t> target{0};
std::atomic<uint64_t> count{0};
std::atomic<bool> fired{false};
char library[256];
// Set while this thread walks its stack: an allocation made by the walk itself re-enters operator
// new and must neither count nor recurse.
thread_local bool inside = false;

bool ownFrame(const void* address) {
    const char* a = static_cast<const char*>(address);
    return a >= __start_kestrix_new_fault_text && a < __stop_kestrix_new_fault_text;
}

// Frames in these libraries are passed over, so that an allocation made inside libstdc++ is
// charged to whoever called it.
bool runtimeLibrary(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    static const char* const prefixes[] = {"libstdc++", "libc.so", "libc-", "libgcc_s", "libm.so", "libasan",
                                           "libubsan", "libtsan", "ld-linux", "libIlmThread", "libIex",
                                           "libpthread", "libdl"};
    for (const char* p : prefixes)
        if (std::strncmp(name, p, std::strlen(p)) == 0) return true;
    return false;
}

// An empty `end` matches nothing, so arming with an empty name counts no allocation.
bool endsWith(const char* text, const char* end) {
    const size_t t = std::strlen(text), e = std::strlen(end);
    return e != 0 && t >= e && std::strcmp(text + t - e, end) == 0;
}

// Whether the allocation being made comes from the armed library.
KESTRIX_FAULT_CODE bool fromLibrary() {
    void* frames[64];
    const int n = backtrace(frames, 64);
    for (int i = 0; i < n; ++i) {
        if (ownFrame(frames[i])) continue;
        Dl_info info;
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        if (runtimeLibrary(info.dli_fname)) continue;
        // Frames run from the innermost outwards and the first one left decides: memory taken by
        // another library that the armed one called is not counted.
        return endsWith(info.dli_fname, library);
    }
    return false;
}

KESTRIX_FAULT_CODE bool shouldFail() {
    // The acquire pairs with the release in `arm`: a thread that sees `armed` set also sees the
    // name and target stored before it.
    if (!armed.load(std::memory_order_acquire) || inside) return false;
    inside = true;
    const bool counts = fromLibrary();
    inside = false;
    if (!counts) return false;
    // With target 3, the third counted call gets 2 back and 2 + 1 matches; later calls succeed
    // again. Target 0 fails nothing and only counts.
    if (count.fetch_add(1) + 1 != target.load()) return false;
    fired.store(true);
    // KESTRIX_NEW_FAULT_TRACE=1 prints where each failing allocation was made.
    if (std::getenv("KESTRIX_NEW_FAULT_TRACE")) {
        void* frames[32];
        const int n = backtrace(frames, 32);
        const char mark[] = "new_fault: the failing allocation\n";
        if (write(2, mark, sizeof mark - 1) < 0) return true;
        backtrace_symbols_fd(frames, n, 2);
    }
    return true;
}

KESTRIX_FAULT_CODE void* allocate(size_t size, size_t alignment, bool nothrow) {
    if (shouldFail()) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for a failure below.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}

// backtrace loads its unwinder on first use, which allocates: done before any arming.
const bool primed = [] {
    void* frames[4];
    backtrace(frames, 4);
    return true;
}();

}  // namespace

void arm(uint64_t n, const std::string& name) {
    (void)primed;
    // A name over 255 characters is cut, and strncpy then leaves no terminator, hence the next
    // line.
    std::strncpy(library, name.c_str(), sizeof library - 1);
    library[sizeof library - 1] = 0;
    count.store(0);
    fired.store(false);
    target.store(n);
    armed.store(true, std::memory_order_release);
}

bool disarm() {
    armed.store(false, std::memory_order_release);
    return fired.load();
}

uint64_t counted() { return count.load(); }

// If `call` makes three counted allocations each time, n = 1 to 3 fire, n = 4 does not, and 3 is
// returned. `check` runs disarmed. `call` must catch the bad_alloc itself, as an exception leaving
// it would skip `disarm`.
int failEachAllocation(const std::string& name, const std::function<void()>& call,
                       const std::function<void(uint64_t n)>& check, int limit) {
    int failures = 0;
    for (uint64_t n = 1; failures < limit; ++n) {
        arm(n, name);
        call();
        if (!disarm()) break;
        ++failures;
        check(n);
    }
    return failures;
}

}  // namespace kestrix::test::new_fault

using kestrix::test::new_fault::allocate;

// Default visibility lets shared libraries bind to these operators; the section lets `ownFrame`
// skip their frames.
#define KESTRIX_EXPORT __attribute__((visibility("default"))) KESTRIX_FAULT_CODE

KESTRIX_EXPORT void* operator new(size_t size) { return allocate(size, 0, false); }
KESTRIX_EXPORT void* operator new[](size_t size) { return allocate(size, 0, false); }
KESTRIX_EXPORT void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, true); }
KESTRIX_EXPORT void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, true); }
KESTRIX_EXPORT void* operator new(size_t size, std::align_val_t a) { return allocate(size, size_t(a), false); }
KESTRIX_EXPORT void* operator new[](size_t size, std::align_val_t a) { return allocate(size, size_t(a), false); }
KESTRIX_EXPORT void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, size_t(a), true);
}
KESTRIX_EXPORT void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, size_t(a), true);
}
// Memory from malloc and posix_memalign alike goes back through free, so every form of delete is
// the same.
KESTRIX_EXPORT void operator delete(void* p) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete(void* p, size_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p, size_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
KESTRIX_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
