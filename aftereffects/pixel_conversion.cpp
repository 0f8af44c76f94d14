/*
 * Converts pixels between a frame buffer and a host world, between worlds of different depth, and
 * from red to grey within a world. Each public function asks the host for the pixel format, picks
 * the row function for it and lets the host's iterate suite call that function for every row. The
 * context travels as the refcon pointer and must outlive the iteration. Rows may run on several
 * threads, so a row function writes to its own row only.
 */
#include "aftereffects/pixel_conversion.h"

#include "plugin_common/channel_layout.h"
#include "plugin_common/host_range.h"

namespace kestrix::aftereffects {

namespace {

template <typename Pixel>
Pixel* worldRow(const PF_EffectWorld& world, A_long row) {
    // Rows are stepped in bytes because rowbytes may include padding. The 64-bit product matters
    // for large worlds: row 40000 at 64000 bytes a row lies at 2,560,000,000, beyond a 32-bit
    // signed integer.
    return reinterpret_cast<Pixel*>(static_cast<uint8_t*>(world.data) + int64_t(row) * world.rowbytes);
}

// An empty world passes even with null data, since no pixel of it will be touched.
bool hasPixels(const PF_EffectWorld& world) { return world.width <= 0 || world.height <= 0 || world.data; }

// Samples of the buffer and their host values, per world depth.
struct Bits8 {
    using Pixel = PF_Pixel8;
    using Sample = uint8_t;
    static constexpr Sample kFull = PF_MAX_CHAN8;
    static Sample toHost(Sample v) { return v; }
    static Sample fromHost(Sample v) { return v; }
};

// The host's 16-bit channels end at 32768, not 65535, so samples are rescaled in both directions,
// unlike the 8-bit ones.
struct Bits16 {
    using Pixel = PF_Pixel16;
    using Sample = uint16_t;
    static constexpr Sample kFull = PF_MAX_CHAN16;
    static Sample toHost(Sample v) { return plugin::toHost16(v); }
    static Sample fromHost(Sample v) { return plugin::fromHost16(v); }
};

// Where a buffer pixel's channels lie; -1 where it has none. Grey has only red.
struct Positions {
    int components;  // 0: a buffer the host cannot show
    int red, green, blue, alpha;
};

Positions positionsOf(int32_t descriptor) {
    // Tested before the cast below, which would turn 256 into 0 and look up a different
    // descriptor.
    if (descriptor < 0 || descriptor > 255) return {0, -1, -1, -1, -1};
    switch (plugin::channelLayout(static_cast<uint8_t>(descriptor))) {
    case plugin::ChannelLayout::Grey: return {1, 0, -1, -1, -1};
    case plugin::ChannelLayout::RGB: return {3, 0, 1, 2, -1};
    case plugin::ChannelLayout::RGBA: return {4, 0, 1, 2, 3};
    // Memory order is reversed here: alpha is the first sample and red the fourth.
    case plugin::ChannelLayout::ABGR: return {4, 3, 2, 1, 0};
    case plugin::ChannelLayout::NotShowable: break;
    }
    return {0, -1, -1, -1, -1};
}

A_Err pollAbort(const RowConversionContext& c, A_long thread) {
    // Only thread 0 asks the host, so its abort function is not entered from several threads at
    // once. Without draw parameters, a function or its refcon, the conversion cannot be
    // interrupted.
    if (thread != 0 || !c.drawParams) return A_Err_NONE;
    const AEIO_InterruptFuncs& inter = c.drawParams->inter;
    return inter.abort0 && inter.refcon ? inter.abort0(inter.refcon) : A_Err_NONE;
}

template <typename Bits>
void toWorldRow(const typename Bits::Sample* s, typename Bits::Pixel* p, A_long width,
                const Positions& l) {
    for (A_long x = 0; x < width; ++x, s += l.components) {
        // A buffer without alpha gives opaque pixels. Grey fills red alone and leaves green and
        // blue at 0, which spreadRedChannel can then fill.
        p[x].alpha = l.alpha >= 0 ? Bits::toHost(s[l.alpha]) : Bits::kFull;
        p[x].red = Bits::toHost(s[l.red]);
        p[x].green = l.green >= 0 ? Bits::toHost(s[l.green]) : 0;
        p[x].blue = l.blue >= 0 ? Bits::toHost(s[l.blue]) : 0;
    }
}

template <typename Bits>
void fromWorldRow(const typename Bits::Pixel* p, typename Bits::Sample* s, A_long width,
                  const Positions& l) {
    // Channels the buffer has no place for are dropped: RGB loses alpha, and grey keeps only red.
    for (A_long x = 0; x < width; ++x, s += l.components) {
        s[l.red] = Bits::fromHost(p[x].red);
        if (l.green >= 0) s[l.green] = Bits::fromHost(p[x].green);
        if (l.blue >= 0) s[l.blue] = Bits::fromHost(p[x].blue);
        if (l.alpha >= 0) s[l.alpha] = Bits::fromHost(p[x].alpha);
    }
}

template <typename Bits>
A_Err convertRow(void* refcon, A_long thread, A_long row, A_long) {
    const auto& c = *static_cast<const RowConversionContext*>(refcon);
    const Positions layout = positionsOf(c.descriptor);
    // Must come before the row is converted, since the positions are then all -1 and would index
    // in front of the samples.
    if (layout.components == 0) return -1;
    auto* samples = reinterpret_cast<typename Bits::Sample*>(c.buffer + int64_t(row) * c.rowBytes);
    auto* pixels = worldRow<typename Bits::Pixel>(*c.world, row);
    if (c.toWorld) toWorldRow<Bits>(samples, pixels, c.world->width, layout);
    else fromWorldRow<Bits>(pixels, samples, c.world->width, layout);
    // Polled after the work, so the current row is complete even when an abort is returned.
    return pollAbort(c, thread);
}

// World to world, channel by channel.
uint8_t clampTo8(uint16_t v) {
    // Clamping comes first because 65535 would otherwise scale to 510 and wrap to 254 in 8 bits.
    const uint32_t inRange = v < uint32_t(PF_MAX_CHAN16) ? v : uint32_t(PF_MAX_CHAN16);
    // Adding half the divisor rounds to the nearest value: 16384 gives 4194304 >> 15 = 128, and
    // 32768 gives 255.
    return uint8_t((inRange * 255u + 16384u) >> 15);
}
// Rounds to nearest as well: 255 gives 8355968 / 255 = 32768, the host's full value, and 128 gives
// 16448.
uint16_t widen8(uint8_t v) { return uint16_t((v * 32768u + 128u) / 255u); }
float unit8(uint8_t v) { return float(v / 255.0); }
float unit16(uint16_t v) { return float(v) * (1.0f / 32768.0f); }
float clampUnit(float v) { return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; }  // NaN gives 0
// Adding one half before truncation rounds: 0.5 becomes 127.5 + 0.5 = 128. The clamp keeps the
// cast within range.
uint8_t float8(float v) { return uint8_t(clampUnit(v) * 255.0f + 0.5f); }
uint16_t float16(float v) { return uint16_t(clampUnit(v) * 32768.0f + 0.5f); }

// The sizes must agree because the rows are counted from the source and the columns from the
// target.
struct WorldConversion {
    const PF_EffectWorld* source;
    PF_EffectWorld* target;  // of the source's size
};

// The channel conversion is a template argument, so each pair of formats has its own function with
// the signature the iterate suite expects.
template <typename In, typename Out, auto convert>
A_Err convertWorldRow(void* refcon, A_long, A_long row, A_long) {
    const auto& c = *static_cast<const WorldConversion*>(refcon);
    const In* in = worldRow<In>(*c.source, row);
    Out* out = worldRow<Out>(*c.target, row);
    for (A_long x = 0; x < c.target->width; ++x) {
        out[x].alpha = convert(in[x].alpha);
        out[x].red = convert(in[x].red);
        out[x].green = convert(in[x].green);
        out[x].blue = convert(in[x].blue);
    }
    return A_Err_NONE;
}

// Covers the six ordered pairs of different depths. Equal formats are copied by convertWorld
// before it gets here, and any other pair gives null.
AEGP_IterateGenericFunc worldConverter(PF_PixelFormat from, PF_PixelFormat to) {
    struct Entry {
        PF_PixelFormat from, to;
        AEGP_IterateGenericFunc row;
    };
    static constexpr Entry kConverters[] = {
        {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, convertWorldRow<PF_Pixel8, PF_Pixel16, widen8>},
        {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB128, convertWorldRow<PF_Pixel8, PF_PixelFloat, unit8>},
        {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB32, convertWorldRow<PF_Pixel16, PF_Pixel8, clampTo8>},
        {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128, convertWorldRow<PF_Pixel16, PF_PixelFloat, unit16>},
        {PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB32, convertWorldRow<PF_PixelFloat, PF_Pixel8, float8>},
        {PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB64, convertWorldRow<PF_PixelFloat, PF_Pixel16, float16>},
    };
    for (const Entry& e : kConverters)
        if (e.from == from && e.to == to) return e.row;
    return nullptr;
}

template <typename Pixel>
A_Err spreadRow(void* refcon, A_long, A_long row, A_long) {
    const auto& world = *static_cast<const PF_EffectWorld*>(refcon);
    Pixel* p = worldRow<Pixel>(world, row);
    // Works in place and leaves alpha alone.
    for (A_long x = 0; x < world.width; ++x) p[x].green = p[x].blue = p[x].red;
    return A_Err_NONE;
}

A_Err pixelFormat(HostSuites& suites, const PF_EffectWorld& world, PF_PixelFormat& format) {
    format = PF_PixelFormat_INVALID;
    return suites.world().PF_GetPixelFormat(&world, &format);
}

A_Err copyWorld(HostSuites& suites, const PF_EffectWorld& source, PF_EffectWorld& destination) {
    // The null rectangles stand for the whole of each world.
    return suites.worldTransform().copy(nullptr, &source, &destination, nullptr, nullptr);
}

}  // namespace

A_Err convertRows(HostSuites& suites, const RowConversionContext& context) {
    PF_PixelFormat format;
    if (const A_Err err = pixelFormat(suites, *context.world, format)) return err;
    AEGP_IterateGenericFunc row = format == PF_PixelFormat_ARGB64   ? convertRow<Bits16>
                                  : format == PF_PixelFormat_ARGB32 ? convertRow<Bits8>
                                                                    : nullptr;
    // A world that is neither 8 nor 16 bits deep, such as a float one, is left untouched and
    // reported as success.
    if (!row) return A_Err_NONE;
    // A buffer is required only when there are columns to convert.
    if (!hasPixels(*context.world) || (!context.buffer && context.world->width > 0))
        return PF_Err_BAD_CALLBACK_PARAM;
    // The suite takes a non-const pointer; convertRow turns it back into a const one and does not
    // change the context.
    return suites.iterate().AEGP_IterateGeneric(context.world->height, const_cast<RowConversionContext*>(&context),
                                                row);
}

A_Err convertWorld(HostSuites& suites, const PF_EffectWorld& source, PF_EffectWorld& destination) {
    PF_PixelFormat from, to;
    if (const A_Err err = pixelFormat(suites, source, from)) return err;
    if (const A_Err err = pixelFormat(suites, destination, to)) return err;
    if (from == to) return copyWorld(suites, source, destination);

    const AEGP_IterateGenericFunc row = worldConverter(from, to);
    if (!row || !hasPixels(source) || !hasPixels(destination)) return PF_Err_BAD_CALLBACK_PARAM;
    const bool sameSize = destination.width == source.width && destination.height == source.height;
    OwnedWorld temporary(suites.world());
    // With different sizes the depth is converted first, in a temporary world of the source's size
    // and the destination's format. A 1920 by 1080 source for a 960 by 540 destination is
    // converted at 1920 by 1080, and the host's copy then brings it over.
    if (!sameSize) {
        if (const A_Err err = temporary.make(source.width, source.height, to)) return err;
    }
    WorldConversion conversion{&source, sameSize ? &destination : &temporary.world()};
    if (const A_Err err = suites.iterate().AEGP_IterateGeneric(source.height, &conversion, row)) return err;
    return sameSize ? A_Err_NONE : copyWorld(suites, temporary.world(), destination);
}

A_Err spreadRedChannel(HostSuites& suites, PF_EffectWorld& world) {
    PF_PixelFormat format;
    if (const A_Err err = pixelFormat(suites, world, format)) return err;
    AEGP_IterateGenericFunc row = format == PF_PixelFormat_ARGB128  ? spreadRow<PF_PixelFloat>
                                  : format == PF_PixelFormat_ARGB64 ? spreadRow<PF_Pixel16>
                                  : format == PF_PixelFormat_ARGB32 ? spreadRow<PF_Pixel8>
                                                                    : nullptr;
    // Unknown formats are skipped without an error, as in convertRows.
    if (!row) return A_Err_NONE;
    if (!hasPixels(world)) return PF_Err_BAD_CALLBACK_PARAM;
    // The world itself is the refcon here, as spreadRow needs nothing else.
    return suites.iterate().AEGP_IterateGeneric(world.height, &world, row);
}

}  // namespace kestrix::aftereffects
