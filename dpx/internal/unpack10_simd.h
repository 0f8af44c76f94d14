// Four 10-bit filled words to twelve widened 16-bit samples at once, with
// SSE2 (every x86-64 processor has it). Shifts and masks as in the scalar
// loop, then the three samples of each word interleaved.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KESTRIX_UNPACK10_SIMD 1
#endif

namespace dpx {

#ifdef KESTRIX_UNPACK10_SIMD

// FIRST, SECOND, THIRD: bit positions of a word's first, second and third
// sample; SWAP: the words are still in the other byte order. Writes 12
// samples to `out`.
template <int FIRST, int SECOND, int THIRD, bool SWAP>
inline void unpack10x4(const uint32_t* words, uint16_t* out) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    if (SWAP) {
        w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
        w = _mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
        w = _mm_shufflehi_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
    }
    const __m128i mask = _mm_set1_epi32(0x3FF);
    __m128i a = _mm_and_si128(_mm_srli_epi32(w, FIRST), mask);
    __m128i b = _mm_and_si128(_mm_srli_epi32(w, SECOND), mask);
    __m128i c = _mm_and_si128(_mm_srli_epi32(w, THIRD), mask);
    a = _mm_or_si128(_mm_slli_epi32(a, 6), _mm_srli_epi32(a, 4));
    b = _mm_or_si128(_mm_slli_epi32(b, 6), _mm_srli_epi32(b, 4));
    c = _mm_or_si128(_mm_slli_epi32(c, 6), _mm_srli_epi32(c, 4));
    // Pairs of 16-bit samples in the order they are stored:
    // a0b0 c0a1 b1c1 | a2b2 c2a3 b3c3.
    const __m128i ab = _mm_or_si128(a, _mm_slli_epi32(b, 16));
    const __m128i ca = _mm_or_si128(c, _mm_slli_epi32(_mm_srli_si128(a, 4), 16));
    const __m128i bc = _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_epi32(_mm_srli_si128(c, 4), 16));
    const __m128i t1 = _mm_unpacklo_epi32(ab, ca);                      // ab0 ca0 ab1 ca1
    const __m128i t2 = _mm_unpacklo_epi32(bc, _mm_srli_si128(ab, 8));   // bc0 ab2 bc1 ab3
    const __m128i t3 = _mm_unpacklo_epi32(_mm_srli_si128(ca, 8), _mm_srli_si128(bc, 8));  // ca2 bc2 ..
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t1, t2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8), t3);
}

#endif

}  // namespace dpx
