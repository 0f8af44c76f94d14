// Test-only: a replacement operator new that fails one chosen allocation of
// one loaded library, to show how a plug-in meets std::bad_alloc.
//
// Only allocations made by code of the library named when arming count: the
// first frame of the caller's stack that is not in the C++ runtime, the C
// library, the thread pool's libraries or a sanitizer decides. So a simulated
// host's own allocations, made in its callbacks while the plug-in runs, never
// fail. The nth counted allocation fails (throwing std::bad_alloc, or null
// for the nothrow forms); the rest go through. Linking this library replaces
// operator new and delete in the whole test program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrix::test::new_fault {

// Arms: the nth allocation (from 1) made by the library whose file name is
// `library` (such as "Kestrix.8bi") fails. Not reentrant: one at a time.
void arm(uint64_t n, const std::string& library);
// Disarms; returns whether the nth allocation came and failed.
bool disarm();
// Allocations of the library counted since the last arm.
uint64_t counted();

// Runs `call` with the nth allocation of `library` failing, for n = 1, 2, ...,
// and `check(n)` after each run in which it failed, until a run in which no
// allocation failed (that run is not checked: the caller checks success).
// Returns the number of failing runs; stops after `limit` of them.
int failEachAllocation(const std::string& library, const std::function<void()>& call,
                       const std::function<void(uint64_t n)>& check, int limit = 20000);

}  // namespace kestrix::test::new_fault
