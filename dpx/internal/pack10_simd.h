// Twelve 16-bit working samples to four 10-bit filled words at once, with
// SSE2 (every x86-64 processor has it). The same shifts as the scalar loop.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KESTRIX_PACK10_SIMD 1
#endif

namespace dpx {

#ifdef KESTRIX_PACK10_SIMD

// LOWBITS: 2 for method A, 0 for method B; REVERSED: a word's first sample in
// the lowest position (one-component elements); SWAP: store the words in the
// other byte order. Reads 24 bytes at `in`, then writes 16 at `out`, so `out`
// may lie at or below `in` in the same buffer.
template <int LOWBITS, bool REVERSED, bool SWAP>
inline void pack10x4(const uint8_t* in, uint8_t* out) {
    // Samples s0..s11 as 32-bit pairs: p = s0s1 s2s3 s4s5 s6s7, q = s4s5 s6s7 s8s9 s10s11.
    const __m128 p = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    const __m128 q = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)));
    // Word w takes its samples from two pairs: x = s0s1 s2s3 s6s7 s8s9, y = s2s3 s4s5 s8s9 s10s11.
    // Even words are (low x, high x, low y), odd words (high x, low y, high y).
    const __m128i x = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 1, 1, 0)));
    const __m128i y = _mm_castps_si128(_mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 2, 2, 1)));
    const __m128i top = _mm_set1_epi32(0xFFC0);
    const __m128i loX = _mm_and_si128(x, top);
    const __m128i hiX = _mm_and_si128(_mm_srli_epi32(x, 16), top);
    const __m128i loY = _mm_and_si128(y, top);
    const __m128i hiY = _mm_and_si128(_mm_srli_epi32(y, 16), top);
    const __m128i even[3] = {loX, hiX, loY};
    const __m128i odd[3] = {hiX, loY, hiY};
    // A sample with its 10 bits at 6-15 goes to bit 20 + LOWBITS, 10 + LOWBITS or LOWBITS.
    const int first = REVERSED ? 2 : 0, third = REVERSED ? 0 : 2;
    const __m128i e = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(even[first], 14 + LOWBITS),
                                                _mm_slli_epi32(even[1], 4 + LOWBITS)),
                                   _mm_srli_epi32(even[third], 6 - LOWBITS));
    const __m128i o = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(odd[first], 14 + LOWBITS),
                                                _mm_slli_epi32(odd[1], 4 + LOWBITS)),
                                   _mm_srli_epi32(odd[third], 6 - LOWBITS));
    const __m128i evenLanes = _mm_set_epi32(0, -1, 0, -1);
    __m128i w = _mm_or_si128(_mm_and_si128(evenLanes, e), _mm_andnot_si128(evenLanes, o));
    if (SWAP) {
        w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
        w = _mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
        w = _mm_shufflehi_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w);
}

#endif

}  // namespace dpx
