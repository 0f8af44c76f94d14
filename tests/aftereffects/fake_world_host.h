// A host small enough to check the pixel conversions without the simulated
// After Effects: the iterate suite (rows in order, thread indexes taken in
// turn), the world suites (worlds with padded rows, a nearest-sample copy),
// behind a basic suite. One at a time.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"
#include "sdk/aftereffects/ae_errors.h"
#include "sdk/aftereffects/aegp_iterate_suite.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"

namespace kestrix::test {

class FakeWorldHost {
public:
    FakeWorldHost();
    ~FakeWorldHost();
    FakeWorldHost(const FakeWorldHost&) = delete;
    FakeWorldHost& operator=(const FakeWorldHost&) = delete;

    const SPBasicSuite* basic() const { return registry_.basicSuite(); }

    // A world the host made; its pixels zero and its padding 0xEE.
    PF_EffectWorld& world(A_long width, A_long height, PF_PixelFormat format);
    template <typename Pixel>
    Pixel& pixel(PF_EffectWorld& w, A_long x, A_long y) {
        return reinterpret_cast<Pixel*>(static_cast<uint8_t*>(w.data) + int64_t(y) * w.rowbytes)[x];
    }
    bool paddingIntact() const;  // no byte after a row's pixels was written

    // Switches.
    int threads = 1;               // row i runs as thread i % threads
    bool newWorldFails = false;    // PF_NewWorld answers PF_Err_OUT_OF_MEMORY

    // What happened.
    int worldsMade = 0;            // by PF_NewWorld
    int worldsDisposed = 0;
    int copies = 0;
    std::vector<A_long> threadOfRow;  // per row iterated, in the last iteration

    // Behind the suites.
    A_Err iterate(A_long iterations, void* refcon, AEGP_IterateGenericFunc fn);
    A_Err newWorld(A_long width, A_long height, PF_PixelFormat format, PF_EffectWorld* out);
    A_Err disposeWorld(PF_EffectWorld* w);
    A_Err pixelFormat(const PF_EffectWorld* w, PF_PixelFormat* format) const;
    A_Err copy(const PF_EffectWorld* src, PF_EffectWorld* dst);

private:
    struct Storage {
        PF_PixelFormat format;
        A_long width, height, rowbytes;
        std::vector<uint8_t> bytes;
        bool live = true;
    };
    Storage* find(const void* data) const;
    Storage& make(A_long width, A_long height, PF_PixelFormat format);

    host::HostMemory memory_;
    host::SuiteRegistry registry_;
    AEGP_IterateSuite1 iterate_;
    PF_WorldSuite2 worlds_;
    PF_WorldTransformSuite1 transform_;
    std::list<Storage> storage_;
    std::list<PF_EffectWorld> hostWorlds_;
};

}  // namespace kestrix::test
