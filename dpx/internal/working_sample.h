// Conversion of a caller's samples into the working form of an element's bit
// depth: 8-bit, 16-bit, R32 or R64. Samples are read and stored through byte
// pointers, so lines may sit at any alignment.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "internal/sample_convert.h"

namespace dpx {

template <typename T>
inline T loadSample(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void storeSample(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

template <typename Work, typename Src>
inline Work toWorking(Src v);

// Floating point toward an integer element is truncated and held to the
// working form's range, as the reader converts it (saturatingCast).

// 8-bit working form.
template <> inline uint8_t toWorking<uint8_t, uint8_t>(uint8_t v) { return v; }
template <> inline uint8_t toWorking<uint8_t, uint16_t>(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
template <> inline uint8_t toWorking<uint8_t, float>(float v) { return saturatingCast<uint8_t>(v); }
template <> inline uint8_t toWorking<uint8_t, double>(double v) { return saturatingCast<uint8_t>(v); }

// 16-bit working form (10, 12 and 16-bit elements).
template <> inline uint16_t toWorking<uint16_t, uint8_t>(uint8_t v) { return static_cast<uint16_t>(v * 257u); }
template <> inline uint16_t toWorking<uint16_t, uint16_t>(uint16_t v) { return v; }
template <> inline uint16_t toWorking<uint16_t, float>(float v) { return saturatingCast<uint16_t>(v); }
template <> inline uint16_t toWorking<uint16_t, double>(double v) { return saturatingCast<uint16_t>(v); }

// R32 and R64 working forms keep values unscaled.
template <> inline float toWorking<float, uint8_t>(uint8_t v) { return v; }
template <> inline float toWorking<float, uint16_t>(uint16_t v) { return v; }
template <> inline float toWorking<float, float>(float v) { return v; }
// Nearest R32; beyond its range an infinity, without an out-of-range cast.
template <> inline float toWorking<float, double>(double v) { return Convert<double, float>::apply(v); }
template <> inline double toWorking<double, uint8_t>(uint8_t v) { return v; }
template <> inline double toWorking<double, uint16_t>(uint16_t v) { return v; }
template <> inline double toWorking<double, float>(float v) { return v; }
template <> inline double toWorking<double, double>(double v) { return v; }

// Converts n samples from `in` to the working form in `out`.
template <typename Work, typename Src>
inline void convertLine(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        storeSample<Work>(out + i * sizeof(Work), toWorking<Work>(loadSample<Src>(in + i * sizeof(Src))));
    }
}

}  // namespace dpx
