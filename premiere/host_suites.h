// Acquiring and releasing the host's suites through its basic suite, so that
// every suite given is released exactly once.
#pragma once

#include "sdk/pica/sp_basic_suite.h"

namespace kestrix::premiere {

// `out` receives the suite, or null when the host has none to give.
template <typename Suite>
void acquireSuite(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& out) {
    const void* suite = nullptr;
    out = nullptr;
    if (!basic || !basic->AcquireSuite || basic->AcquireSuite(name, version, &suite) != kSPNoError) return;
    if (suite) out = static_cast<const Suite*>(suite);
    else if (basic->ReleaseSuite) basic->ReleaseSuite(name, version);  // acquired, but nothing to use
}

// Releases a suite that `suite` holds and clears it; the host's answer, or
// kSPNoError when there was nothing to release.
template <typename Suite>
SPErr releaseSuite(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& suite) {
    if (!suite) return kSPNoError;
    suite = nullptr;
    return basic && basic->ReleaseSuite ? basic->ReleaseSuite(name, version) : kSPNoError;
}

}  // namespace kestrix::premiere
