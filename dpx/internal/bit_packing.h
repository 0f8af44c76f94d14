// How one line of working samples is laid out in an element's storage units:
// one layout per Storage (its kStorage), whose line size the element format
// gives. Every layout packs from `in` to `out`, which may be the same buffer:
// each unit is stored only after every sample sharing its bytes has been read.
// With Swap set, the bytes of each storage unit are reversed as it is stored.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>

#include "internal/byte_order.h"
#include "internal/element_format.h"
#include "internal/pack10_simd.h"
#include "internal/working_sample.h"

namespace dpx {

template <bool Swap>
inline void storeUnit16(uint8_t* p, uint16_t v) {
    storeSample<uint16_t>(p, Swap ? swap16(v) : v);
}

template <bool Swap>
inline void storeUnit32(uint8_t* p, uint32_t v) {
    storeSample<uint32_t>(p, Swap ? swap32(v) : v);
}

template <bool Swap>
inline void storeUnit64(uint8_t* p, uint64_t v) {
    storeSample<uint64_t>(p, Swap ? swap64(v) : v);
}

// One working sample per unit of its own size: 8, 16, 32 and 64-bit data.
template <typename Work>
struct PlainLayout {
    using WorkType = Work;
    static constexpr bool kPlain = true;
    static constexpr Storage kStorage = sizeof(Work) == 1   ? Storage::Unit8
                                        : sizeof(Work) == 2 ? Storage::Unit16
                                        : sizeof(Work) == 4 ? Storage::Unit32
                                                            : Storage::Unit64;

    template <bool Swap>
    static void pack(const uint8_t* in, uint8_t* out, size_t n) {
        if constexpr (sizeof(Work) == 1) {
            if (in != out) std::memcpy(out, in, n);
        } else if constexpr (sizeof(Work) == 2) {
            for (size_t i = 0; i < n; ++i) storeUnit16<Swap>(out + 2 * i, loadSample<uint16_t>(in + 2 * i));
        } else if constexpr (sizeof(Work) == 4) {
            for (size_t i = 0; i < n; ++i) storeUnit32<Swap>(out + 4 * i, loadSample<uint32_t>(in + 4 * i));
        } else {
            for (size_t i = 0; i < n; ++i) storeUnit64<Swap>(out + 8 * i, loadSample<uint64_t>(in + 8 * i));
        }
    }
};

// 10 or 12-bit samples end to end in 32-bit words, least significant bit first.
template <Storage S>
struct PackedLayout {
    static_assert(S == Storage::Packed10 || S == Storage::Packed12, "10-bit or 12-bit packing");
    using WorkType = uint16_t;
    static constexpr bool kPlain = false;
    static constexpr Storage kStorage = S;
    static constexpr int Bits = S == Storage::Packed10 ? 10 : 12;

    // Samples whose bits fill whole words exactly: 16 for 10 bits (5 words), 8 for 12 bits (3 words).
    static constexpr size_t kBlockSamples = Bits == 10 ? 16 : 8;
    static constexpr size_t kBlockWords = kBlockSamples * Bits / 32;

    // One block: every sample is loaded before any word is stored, so packing
    // in place never overwrites a sample still to be read.
    template <bool Swap>
    static void packBlock(const uint8_t* in, uint8_t* out) {
        uint16_t v[kBlockSamples];
        for (size_t i = 0; i < kBlockSamples; ++i) v[i] = loadSample<uint16_t>(in + 2 * i) >> (16 - Bits);
        uint32_t words[kBlockWords] = {};
        for (size_t i = 0; i < kBlockSamples; ++i) {
            const size_t bit = i * Bits;
            const uint64_t shifted = static_cast<uint64_t>(v[i]) << (bit % 32);
            words[bit / 32] |= static_cast<uint32_t>(shifted);
            if (bit % 32 + Bits > 32) words[bit / 32 + 1] |= static_cast<uint32_t>(shifted >> 32);
        }
        for (size_t w = 0; w < kBlockWords; ++w) storeUnit32<Swap>(out + 4 * w, words[w]);
    }

    template <bool Swap>
    static void pack(const uint8_t* in, uint8_t* out, size_t n) {
        const size_t blocks = n / kBlockSamples;
        for (size_t b = 0; b < blocks; ++b) {
            packBlock<Swap>(in + 2 * kBlockSamples * b, out + 4 * kBlockWords * b);
        }
        uint64_t acc = 0;
        int held = 0;
        uint8_t* word = out + 4 * kBlockWords * blocks;
        for (size_t i = blocks * kBlockSamples; i < n; ++i) {
            acc |= static_cast<uint64_t>(loadSample<uint16_t>(in + 2 * i) >> (16 - Bits)) << held;
            held += Bits;
            if (held >= 32) {
                storeUnit32<Swap>(word, static_cast<uint32_t>(acc));
                word += 4;
                acc >>= 32;
                held -= 32;
            }
        }
        if (held > 0) storeUnit32<Swap>(word, static_cast<uint32_t>(acc));
    }
};

// 10-bit samples three to a 32-bit word, method A or B. In order, the first
// sample of a group goes to the top position; reversed (one-component
// elements), to the lowest, as readers take them.
template <Storage S, bool Reversed>
struct Filled10Layout {
    static_assert(S == Storage::Filled10A || S == Storage::Filled10B, "10-bit filling");
    using WorkType = uint16_t;
    static constexpr bool kPlain = false;
    static constexpr Storage kStorage = S;
    static constexpr int LowBits = filled10LowBits(S);

    static uint32_t word(uint32_t a, uint32_t b, uint32_t c) {
        const uint32_t first = Reversed ? c : a;
        const uint32_t third = Reversed ? a : c;
        return ((first >> 6) << (20 + LowBits)) | ((b >> 6) << (10 + LowBits)) | ((third >> 6) << LowBits);
    }

    // Whole groups of three; four groups at a time where SSE2 is there. Every
    // step reads its samples before it stores, so `out` may equal `in`.
    template <bool Swap>
    static void packGroups(const uint8_t* in, uint8_t* out, size_t groups) {
        size_t g = 0;
#ifdef KESTRIX_PACK10_SIMD
        for (; g + 4 <= groups; g += 4) pack10x4<LowBits, Reversed, Swap>(in + 6 * g, out + 4 * g);
#endif
        for (; g < groups; ++g) {
            const uint8_t* s = in + 6 * g;
            storeUnit32<Swap>(out + 4 * g, word(loadSample<uint16_t>(s), loadSample<uint16_t>(s + 2),
                                                loadSample<uint16_t>(s + 4)));
        }
    }

    template <bool Swap>
    static void pack(const uint8_t* in, uint8_t* out, size_t n) {
        const size_t groups = n / 3;
        packGroups<Swap>(in, out, groups);
        const size_t rest = n - 3 * groups;
        if (rest > 0) {
            const uint8_t* s = in + 6 * groups;
            const uint32_t a = loadSample<uint16_t>(s);
            const uint32_t b = rest > 1 ? loadSample<uint16_t>(s + 2) : 0;
            // The missing samples of the last word are zero.
            storeUnit32<Swap>(out + 4 * groups, word(a, b, 0));
        }
    }
};

// 12-bit samples one to a 16-bit unit: method A in bits 4-15, method B in 0-11.
template <Storage S>
struct Filled12Layout {
    static_assert(S == Storage::Filled12A || S == Storage::Filled12B, "12-bit filling");
    using WorkType = uint16_t;
    static constexpr bool kPlain = false;
    static constexpr Storage kStorage = S;
    static constexpr bool MethodB = S == Storage::Filled12B;

    template <bool Swap>
    static void pack(const uint8_t* in, uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const uint16_t v = loadSample<uint16_t>(in + 2 * i);
            storeUnit16<Swap>(out + 2 * i, MethodB ? static_cast<uint16_t>(v >> 4) : static_cast<uint16_t>(v & 0xFFF0));
        }
    }
};

}  // namespace dpx
