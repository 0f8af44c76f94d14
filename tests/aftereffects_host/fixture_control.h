// What the host tests tell the fixture module to do, and what it saw. The
// fixture exports one block of this; a test reaches it by name.
#pragma once

#include <atomic>
#include <thread>

#include "sdk/aftereffects/ae_types.h"

namespace kestrix::fixture {

constexpr int kMaxThreads = 64;
constexpr int kMaxProbes = 8;

struct SuiteProbe {
    const char* name = nullptr;
    A_long version = 0;
    A_Err result = -1;         // fixture: AcquireSuite's result
    bool gotSuite = false;     // fixture: a table came back
};

struct FixtureControl {
    // Set by the test before the host calls the module.
    A_long footageWidth = 8;
    A_long footageHeight = 4;
    bool leakHandle = false;           // AEIO_InitInSpecFromFile leaves a "Leaked" handle allocated
    bool leaveLocked = false;          // ... leaves the options handle locked
    bool keepLocked = false;           // ... leaves a "Kept Locked" handle of 24 bytes allocated and locked
    bool keepSuite = false;            // ... does not release the memory suite
    bool leaveFileOpen = false;        // ... opens the footage file and leaves it open
    bool useEntryId = false;           // ... allocates under the identifier the entry point was given
    bool drawThroughTempWorld = false; // AEIO_DrawSparseFrame draws a footage-sized PF_NewWorld, then copies
    bool keepTempWorld = false;        // ... and keeps that world
    bool writePadding = false;         // ... writes one byte past the last pixel of row 0
    A_long failRow = -1;               // the row function answers A_Err_GENERIC at this row
    A_u_short value16 = 0;             // when set, the red sample of every 16-bit pixel
    int rowDelayMicroseconds = 0;      // each row takes at least this long
    bool waitForHelper = false;        // thread 0's first row waits (up to 5 s) until another thread ran a row
    SuiteProbe probes[kMaxProbes];     // AEIO_Idle acquires each (and releases what it got)
    A_Err deathHookResult = 0;

    // Set by the fixture.
    void* openedFile = nullptr;        // the file leaveFileOpen left open
    A_Err lastAllocation = 0;          // the result of the last AEGP_NewMemHandle
    bool handleWasZero = false;        // the options handle came zero-filled
    bool unclearedWasZero = false;     // a handle made without AEGP_MemFlag_CLEAR came zero-filled
    A_long rowbytes = 0;               // of the world drawn into
    A_long pixelFormat = 0;           // PF_GetPixelFormat of the world drawn into
    A_Err newWorldResult = 0;
    bool newWorldDataNull = false;
    std::atomic<int> rows[kMaxThreads];      // row calls per thread index
    std::thread::id threadOf[kMaxThreads];   // written by the thread of that index
    std::thread::id drawCaller;
    A_Err abortAnswer = 0;             // the first non-zero abort0 answer
    bool deathHookCalled = false;
    void* deathGlobalRefcon = nullptr;
    void* deathRefcon = nullptr;
    void* entryBasicSuite = nullptr;
    A_long dialogBitDepth = 0;         // the radio button chosen in the options dialog
};

}  // namespace kestrix::fixture

// Exported by the fixture module.
extern "C" kestrix::fixture::FixtureControl* FixtureControlBlock();
