/*
 * Answers the plug-in's world and copy calls and keeps the records that tell its worlds from the
 * host's. A call comes in through a table of plain C functions, goes on to the active WorldSuites
 * and, for an existing world, is checked against the record stored under its pixel address. Both
 * kinds of world come from one allocator, which fills the row padding with a pattern that
 * checkPadding and the disposal of a plug-in world compare. activate has to run before the tables
 * are used. One mutex guards records and settings, and stays held while HostMemory takes its own.
 */
#include "hosts/aftereffects/world_suites.h"

#include <cstring>

#include "hosts/common/host_error.h"
#include "sdk/aftereffects/ae_errors.h"

namespace kestrix::host::aftereffects {

namespace {

// The instance the table functions forward to. The suite signatures carry no WorldSuites pointer,
// so it is kept here; while it is null each of them returns A_Err_GENERIC.
WorldSuites* gWorlds = nullptr;

// Worlds larger than this are refused.
constexpr uint64_t kLargestWorld = uint64_t(1) << 33;

extern "C" {
A_Err pfNewWorld(PF_ProgPtr e, A_long w, A_long h, PF_Boolean clear, PF_PixelFormat f, PF_EffectWorld* world) {
    return gWorlds ? gWorlds->newWorld(e, w, h, clear, f, world) : A_Err_GENERIC;
}
A_Err pfDisposeWorld(PF_ProgPtr e, PF_EffectWorld* world) { return gWorlds ? gWorlds->disposeWorld(e, world) : A_Err_GENERIC; }
A_Err pfGetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* f) {
    return gWorlds ? gWorlds->pixelFormat(world, f) : A_Err_GENERIC;
}
A_Err pfCopy(PF_ProgPtr e, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* sr, const PF_Rect* dr) {
    return gWorlds ? gWorlds->copy(e, src, dst, sr, dr) : A_Err_GENERIC;
}
}

// Asks pixelFormatOf about each depth, so the mapping is written down in one place only. depth is
// left untouched when nothing matches; read it only after a true result.
bool depthOfFormat(PF_PixelFormat format, WorldDepth& depth) {
    for (WorldDepth d : {WorldDepth::Bits8, WorldDepth::Bits16, WorldDepth::Float32}) {
        if (pixelFormatOf(d) == format) {
            depth = d;
            return true;
        }
    }
    return false;
}

// right and bottom lie one past the last pixel, so they may equal the width and height. Empty
// rectangles pass, inverted ones do not: in a world 10 wide, left 10 with right 10 is accepted,
// left 9 with right 11 is not.
bool rectInside(const PF_Rect& r, A_long width, A_long height) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width &&
           r.bottom <= height;
}

}  // namespace

WorldSuites::WorldSuites(HostMemory& memory, CallLog& log)
    : memory_(memory), log_(log), worldTable_{pfNewWorld, pfDisposeWorld, pfGetPixelFormat},
      transformTable_{pfCopy} {}

// Clears the global only if it still points here, so destroying an older instance does not cut off
// one activated later. Worlds still on record are not released; their blocks remain outstanding in
// HostMemory.
WorldSuites::~WorldSuites() {
    if (gWorlds == this) gWorlds = nullptr;
}

// The last instance activated receives the calls made through the tables of all instances.
void WorldSuites::activate() { gWorlds = this; }

void WorldSuites::setNewWorldFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    newWorldFails_ = fails;
}

void WorldSuites::setPadding(A_long bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept as given; the rounding waits for allocate, where the pixel size is known.
    padding_ = bytes < 0 ? 0 : bytes;
}

A_long WorldSuites::padding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return padding_;
}

void WorldSuites::setPluginOwner(const std::string& owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    pluginOwner_ = owner;
}

// Shared by newWorld and makeHostWorld, which both hold mutex_ when they call it. world is written
// only on success.
bool WorldSuites::allocate(A_long width, A_long height, WorldDepth depth, bool clear, bool host, PF_EffectWorld& world) {
    const uint64_t pixel = bytesPerPixel(depth);
    // Rounded up so that a row is a whole number of pixels: 10 bytes with 8-byte pixels give (10 +
    // 7) / 8 * 8 = 16.
    const uint64_t padding = (uint64_t(padding_) + pixel - 1) / pixel * pixel;
    const uint64_t rowbytes = uint64_t(width) * pixel + padding;
    // A negative size has become a huge unsigned value above, but nothing uses it before the signs
    // are tested here. rowbytes must fit an A_long; with that bound, the product with the height
    // cannot wrap around 64 bits before it is compared.
    if (width < 0 || height < 0 || rowbytes > 0x7FFFFFFF || rowbytes * uint64_t(height) > kLargestWorld) return false;
    // A width or height of 0 is allowed: HostMemory gives even an empty block its own address, so
    // the key in worlds_ stays unique.
    void* data = memory_.newPointer(static_cast<size_t>(rowbytes * uint64_t(height)), host ? "host" : pluginOwner_,
                                    host ? "world" : "PF_NewWorld world", BlockKind::Buffer, clear);
    if (!data) return false;
    Record r{depth, width, height, static_cast<A_long>(rowbytes), host};
    auto* bytes = static_cast<uint8_t*>(data);
    // Needed after a cleared allocation too, since paddingIntact expects the pattern and not
    // zeros.
    for (A_long y = 0; y < height; ++y)
        std::memset(bytes + uint64_t(y) * rowbytes + uint64_t(width) * pixel, kPaddingByte, static_cast<size_t>(padding));
    worlds_[data] = r;
    world = PF_EffectWorld{0, data, r.rowbytes, width, height};
    return true;
}

// Does not look at newWorldFails_, so the host can still make its own worlds while PF_NewWorld is
// set to fail.
PF_EffectWorld WorldSuites::makeHostWorld(A_long width, A_long height, WorldDepth depth) {
    std::lock_guard<std::mutex> lock(mutex_);
    PF_EffectWorld world{};
    if (!allocate(width, height, depth, false, true, world))
        throw HostError("cannot make a world of " + std::to_string(width) + " x " + std::to_string(height));
    return world;
}

// Unknown worlds and those of the plug-in are ignored without a problem recorded. The padding is
// not examined here, so checkPadding has to run first if late writes are to be reported.
void WorldSuites::releaseHostWorld(const PF_EffectWorld& world) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = worlds_.find(world.data);
    if (it == worlds_.end() || !it->second.host) return;
    worlds_.erase(it);
    memory_.disposePointer(world.data);
}

size_t WorldSuites::pluginWorlds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto& entry : worlds_) n += entry.second.host ? 0 : 1;
    return n;
}

// The padding of a row runs from width times pixel size up to rowbytes. The scan goes on after the
// first difference because with `restore` each changed byte has to be put back. A stray write that
// stores the pattern's own value goes unnoticed.
bool WorldSuites::paddingIntact(const uint8_t* data, const Record& r, bool restore) const {
    const size_t pixels = size_t(r.width) * bytesPerPixel(r.depth);
    const size_t padding = size_t(r.rowbytes) - pixels;
    bool intact = true;
    for (A_long y = 0; y < r.height; ++y) {
        uint8_t* pad = const_cast<uint8_t*>(data) + size_t(y) * size_t(r.rowbytes) + pixels;
        for (size_t i = 0; i < padding; ++i) {
            if (pad[i] != kPaddingByte) {
                intact = false;
                if (restore) pad[i] = kPaddingByte;
            }
        }
    }
    return intact;
}

void WorldSuites::checkPadding() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [data, r] : worlds_) {
        if (!paddingIntact(static_cast<const uint8_t*>(data), r, true))
            log_.problem(std::string("the row padding of a ") + (r.host ? "host" : "PF_NewWorld") + " world of " +
                         std::to_string(r.width) + " x " + std::to_string(r.height) + " was written");
    }
}

// Goes by the pixel address, so a copy of the PF_EffectWorld struct serves as well as the one
// first filled in. The result points into worlds_ and is valid only until that entry is erased.
const WorldSuites::Record* WorldSuites::find(const PF_EffectWorld* world, const char* function) const {
    if (!world) {
        log_.problem(std::string(function) + " without a world");
        return nullptr;
    }
    auto it = worlds_.find(world->data);
    if (it == worlds_.end()) {
        log_.problem(std::string(function) + " of a world this host did not make");
        return nullptr;
    }
    const Record& r = it->second;
    if (world->width != r.width || world->height != r.height || world->rowbytes != r.rowbytes) {
        log_.problem(std::string(function) + " of a world whose size or rowbytes were changed");
        return nullptr;
    }
    return &r;
}

// The caller's struct is blanked before the format and size are checked, so a failed call leaves
// it with a null data pointer instead of old contents.
A_Err WorldSuites::newWorld(PF_ProgPtr, A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                            PF_EffectWorld* world) {
    log_.note("PF_NewWorld");
    if (!world) {
        log_.problem("PF_NewWorld without a world to fill");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *world = PF_EffectWorld{};
    WorldDepth depth;
    if (!depthOfFormat(format, depth) || width < 0 || height < 0) {
        log_.problem("PF_NewWorld of an unknown format or a negative size");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The fault switch is tested first, so a forced failure allocates nothing. A size beyond the
    // limits of allocate is likewise returned as out of memory, with no problem recorded.
    if (newWorldFails_ || !allocate(width, height, depth, clear != 0, false, *world)) {
        *world = PF_EffectWorld{};
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}

A_Err WorldSuites::disposeWorld(PF_ProgPtr, PF_EffectWorld* world) {
    log_.note("PF_DisposeWorld");
    std::lock_guard<std::mutex> lock(mutex_);
    const Record* r = find(world, "PF_DisposeWorld");
    if (!r) return PF_Err_BAD_CALLBACK_PARAM;
    if (r->host) {
        log_.problem("PF_DisposeWorld of a world that belongs to the host");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The last chance to see the padding of this world; the block is freed below, so the pattern
    // is not restored.
    if (!paddingIntact(static_cast<const uint8_t*>(world->data), *r, false))
        log_.problem("the row padding of a PF_NewWorld world was written");
    // r points into this entry and must not be used after the erase. A second disposal then fails
    // in find, unless the address has been given out again.
    worlds_.erase(world->data);
    memory_.disposePointer(world->data);
    return PF_Err_NONE;
}

A_Err WorldSuites::pixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    log_.note("PF_GetPixelFormat");
    if (!format) {
        log_.problem("PF_GetPixelFormat without a place for the format");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const Record* r = find(world, "PF_GetPixelFormat");
    *format = r ? pixelFormatOf(r->depth) : PF_PixelFormat_INVALID;
    return r ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

// Nearest-neighbour sampling at pixel centres: destination pixel d of n takes
// source pixel floor((d + 0.5) * m / n) of m. Equal sizes copy pixel for pixel.
A_Err WorldSuites::copy(PF_ProgPtr, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                        const PF_Rect* dstRect) {
    log_.note("copy");
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged at the end for refused copies as well, filled in as far as the checks got.
    CopyRecord record;
    // Both worlds are looked up before either result is judged, so one call can record a problem
    // for each.
    const Record* s = find(src, "copy (source)");
    const Record* d = find(dst, "copy (destination)");
    A_Err result = PF_Err_NONE;
    PF_Rect sr{}, dr{};
    if (!s || !d) {
        result = PF_Err_BAD_CALLBACK_PARAM;
    } else {
        sr = srcRect ? *srcRect : PF_Rect{0, 0, s->width, s->height};
        dr = dstRect ? *dstRect : PF_Rect{0, 0, d->width, d->height};
        record.format = pixelFormatOf(s->depth);
        record.srcWidth = sr.right - sr.left;
        record.srcHeight = sr.bottom - sr.top;
        record.dstWidth = dr.right - dr.left;
        record.dstHeight = dr.bottom - dr.top;
        if (s->depth != d->depth) {
            log_.problem("copy between worlds of different pixel formats");
            result = PF_Err_BAD_CALLBACK_PARAM;
        } else if (src->data == dst->data) {
            log_.problem("copy of a world onto itself");
            result = PF_Err_BAD_CALLBACK_PARAM;
        } else if (!rectInside(sr, s->width, s->height) || !rectInside(dr, d->width, d->height)) {
            log_.problem("copy with a rectangle outside its world");
            result = PF_Err_BAD_CALLBACK_PARAM;
        } else if ((record.srcWidth == 0 || record.srcHeight == 0) && record.dstWidth > 0 && record.dstHeight > 0) {
            log_.problem("copy from an empty rectangle into a non-empty one");
            result = PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    // An empty destination counts as success and writes nothing. An empty source was refused
    // above, as there would be no pixel to sample.
    if (result == PF_Err_NONE && record.dstWidth > 0 && record.dstHeight > 0) {
        const size_t pixel = bytesPerPixel(s->depth);
        const auto* from = static_cast<const uint8_t*>(src->data);
        auto* to = static_cast<uint8_t*>(dst->data);
        const int64_t sw = record.srcWidth, sh = record.srcHeight, dw = record.dstWidth, dh = record.dstHeight;
        for (int64_t y = 0; y < dh; ++y) {
            // The formula with numerator and denominator doubled, to stay in integers. From 4 rows
            // to 2, y = 0 and 1 take rows 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3; from 2 rows to 4 the
            // picks are 0, 0, 1, 1. The last y gives (2 * dh - 1) * sh / (2 * dh), which is below
            // sh, so the row stays inside the source rectangle.
            const int64_t sy = sr.top + (2 * y + 1) * sh / (2 * dh);
            const uint8_t* srcRow = from + sy * s->rowbytes;
            uint8_t* dstRow = to + (dr.top + y) * d->rowbytes;
            for (int64_t x = 0; x < dw; ++x) {
                const int64_t sx = sr.left + (2 * x + 1) * sw / (2 * dw);
                std::memcpy(dstRow + size_t(dr.left + x) * pixel, srcRow + size_t(sx) * pixel, pixel);
            }
        }
    }
    record.result = result;
    log_.copy(record);
    return result;
}

}  // namespace kestrix::host::aftereffects
