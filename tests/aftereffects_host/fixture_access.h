// The fixture module's control block, reset for each test.
#pragma once

#include <cstring>
#include <new>

#include "sdk/win32/windows.h"
#include "tests/aftereffects_host/fixture_control.h"

namespace kestrix::fixture {

// The library stays loaded for the whole test program (this reference), so the
// block keeps its address while hosts come and go.
inline FixtureControl* fixtureControl() {
    static FixtureControl* block = [] {
        HMODULE module = LoadLibraryA(KESTRIX_AE_FIXTURE);
        FARPROC proc = module ? GetProcAddress(module, "FixtureControlBlock") : nullptr;
        FixtureControl* (*get)() = nullptr;
        std::memcpy(&get, &proc, sizeof get);
        return get ? get() : nullptr;
    }();
    return block;
}

inline FixtureControl* resetFixtureControl() {
    FixtureControl* block = fixtureControl();
    if (block) {
        block->~FixtureControl();
        new (block) FixtureControl();
    }
    return block;
}

}  // namespace kestrix::fixture
