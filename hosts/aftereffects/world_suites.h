// The "PF World Suite" and "PF World Transform Suite" of the simulated After
// Effects, and the worlds behind them: the host's own (handed to the plug-in to
// draw into or to write out) and those the plug-in makes with PF_NewWorld.
// Every world's rows are padded; the padding holds a pattern the host checks,
// so a write past a row's last pixel is found.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "hosts/aftereffects/call_log.h"
#include "hosts/aftereffects/world_image.h"
#include "hosts/common/host_memory.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"

namespace kestrix::host::aftereffects {

class WorldSuites {
public:
    static constexpr uint8_t kPaddingByte = 0xA5;

    WorldSuites(HostMemory& memory, CallLog& log);
    ~WorldSuites();
    WorldSuites(const WorldSuites&) = delete;
    WorldSuites& operator=(const WorldSuites&) = delete;

    const PF_WorldSuite2* worldTable() const { return &worldTable_; }
    const PF_WorldTransformSuite1* transformTable() const { return &transformTable_; }
    void activate();

    // Fault switch: PF_NewWorld fails as when out of memory.
    void setNewWorldFails(bool fails);
    // Bytes of padding after each row's pixels (rounded up to whole pixels), for
    // the worlds made from now on.
    void setPadding(A_long bytes);
    A_long padding() const;
    // The owner the memory of PF_NewWorld's worlds is booked to.
    void setPluginOwner(const std::string& owner);

    // A world of the host: pixels undefined (0xCD bytes), rows padded. Throws
    // HostError when it cannot be made.
    PF_EffectWorld makeHostWorld(A_long width, A_long height, WorldDepth depth);
    void releaseHostWorld(const PF_EffectWorld& world);
    // Worlds made by PF_NewWorld and not yet released.
    size_t pluginWorlds() const;
    // Records a problem for each world whose padding was written since the last
    // check, and restores the pattern.
    void checkPadding();

    // Behind the tables.
    A_Err newWorld(PF_ProgPtr effect, A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                   PF_EffectWorld* world);
    A_Err disposeWorld(PF_ProgPtr effect, PF_EffectWorld* world);
    A_Err pixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format);
    A_Err copy(PF_ProgPtr effect, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
               const PF_Rect* dstRect);

private:
    struct Record {
        WorldDepth depth = WorldDepth::Bits8;
        A_long width = 0;
        A_long height = 0;
        A_long rowbytes = 0;
        bool host = false;
    };
    // Caller holds mutex_. Null (with a problem recorded) for a world this host
    // did not make or whose fields were changed.
    const Record* find(const PF_EffectWorld* world, const char* function) const;
    bool allocate(A_long width, A_long height, WorldDepth depth, bool clear, bool host, PF_EffectWorld& world);
    bool paddingIntact(const uint8_t* data, const Record& r, bool restore) const;

    HostMemory& memory_;
    CallLog& log_;
    PF_WorldSuite2 worldTable_;
    PF_WorldTransformSuite1 transformTable_;
    mutable std::mutex mutex_;
    std::map<const void*, Record> worlds_;  // by pixel address
    bool newWorldFails_ = false;
    A_long padding_ = 16;
    std::string pluginOwner_ = "plug-in";
};

}  // namespace kestrix::host::aftereffects
