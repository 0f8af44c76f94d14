// What the importer keeps per open file, in the host's private-data handle.
// Made by imOpenFile8 or imGetInfo8, whichever comes first; filled by
// imGetInfo8; released by imCloseFile (or a failed open). Only the thread of
// the current host call touches it.
#pragma once

#include <cstdint>

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/premiere/memory_funcs.h"
#include "sdk/premiere/ppix_cache_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/time_suite.h"

namespace kestrix::premiere {

struct ImportPrivateData {
    int32_t imageWidth;    // orientation-aware
    int32_t imageHeight;
    uint32_t bitDepth;     // element 0
    uint32_t packing;      // element 0
    int32_t bigEndian;     // 1 when the file's byte order is not the machine's
    PlugMemoryFuncs* memoryFuncs;  // the functions that made the handle, kept for its release
    SPBasicSuite* basicSuite;      // set once the suites below were asked for
    // Each null when the host did not give it; each given one is released once.
    const PrSDKPPixCreatorSuite* ppixCreatorSuite;  // version 1
    const PrSDKPPixCacheSuite* ppixCacheSuite;      // version 3, not used
    const PrSDKPPixSuite* ppixSuite;                // version 1
    const PrSDKTimeSuite* timeSuite;                // version 1, not used
};

// A new zero-filled handle for the data, or null.
PrMemoryHandle newPrivateData(PlugMemoryFuncs* memory);

// Releases the suites the data holds and disposes of the handle. Null does nothing.
void releasePrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle);

// Asks `basic` for the four suites, once per handle.
void acquireImportSuites(ImportPrivateData& data, SPBasicSuite* basic);

// The data of a handle, locked while this lives; data() is null for a null
// handle or one too small to hold it.
class LockedPrivateData {
public:
    LockedPrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle);
    ~LockedPrivateData();
    LockedPrivateData(const LockedPrivateData&) = delete;
    LockedPrivateData& operator=(const LockedPrivateData&) = delete;

    ImportPrivateData* data() const { return data_; }

private:
    PlugMemoryFuncs* memory_;
    PrMemoryHandle handle_;
    ImportPrivateData* data_;
};

}  // namespace kestrix::premiere
