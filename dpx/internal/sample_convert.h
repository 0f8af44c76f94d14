// Conversion of one sample between the five buffer sample types, and the
// storing of a widened 16-bit value. Inlined into the row tasks' loops.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/sample_type.h"

namespace dpx {

// Machine type of each sample type.
template <SampleType T> struct SampleOf;
template <> struct SampleOf<SampleType::UInt8> { using type = unsigned char; };
template <> struct SampleOf<SampleType::UInt16> { using type = unsigned short; };
template <> struct SampleOf<SampleType::UInt32> { using type = unsigned int; };
template <> struct SampleOf<SampleType::Float32> { using type = float; };
template <> struct SampleOf<SampleType::Float64> { using type = double; };

// A 16-bit value as each output type receives it.
template <class BUF> inline BUF fromWide16(uint32_t u);
template <> inline unsigned char fromWide16<unsigned char>(uint32_t u) {
    return static_cast<unsigned char>(u >> 8);
}
template <> inline unsigned short fromWide16<unsigned short>(uint32_t u) {
    return static_cast<unsigned short>(u);
}
template <> inline unsigned int fromWide16<unsigned int>(uint32_t u) { return u * 65537u; }
template <> inline float fromWide16<float>(uint32_t u) { return static_cast<float>(u); }
template <> inline double fromWide16<double>(uint32_t u) { return static_cast<double>(u); }

// Floating point to integer: truncated toward zero to a signed 64-bit value,
// whose low bits are kept. NaN and values outside the signed 64-bit range give 0.
template <class F> inline uint64_t floatToBits(F x) {
    // -2^63 <= x < 2^63, false for NaN.
    if (!(x >= static_cast<F>(-9223372036854775808.0) && x < static_cast<F>(9223372036854775808.0)))
        return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(x));
}

// One sample of the element's natural type IR converted to BUF.
template <class IR, class BUF> struct Convert;

template <class T> struct Convert<T, T> {
    static T apply(T v) { return v; }
};

template <> struct Convert<unsigned char, unsigned short> {
    static unsigned short apply(unsigned char v) { return static_cast<unsigned short>(v * 257u); }
};
template <> struct Convert<unsigned char, unsigned int> {
    static unsigned int apply(unsigned char v) { return v * 16843009u; }
};
template <> struct Convert<unsigned char, float> {
    static float apply(unsigned char v) { return static_cast<float>(v); }
};
template <> struct Convert<unsigned char, double> {
    static double apply(unsigned char v) { return static_cast<double>(v); }
};

template <> struct Convert<unsigned short, unsigned char> {
    static unsigned char apply(unsigned short v) { return static_cast<unsigned char>(v >> 8); }
};
template <> struct Convert<unsigned short, unsigned int> {
    static unsigned int apply(unsigned short v) { return v * 65537u; }
};
template <> struct Convert<unsigned short, float> {
    static float apply(unsigned short v) { return static_cast<float>(v); }
};
template <> struct Convert<unsigned short, double> {
    static double apply(unsigned short v) { return static_cast<double>(v); }
};

template <class F> struct FloatToInt {
    static unsigned char toU8(F x) { return static_cast<unsigned char>(floatToBits(x)); }
    static unsigned short toU16(F x) { return static_cast<unsigned short>(floatToBits(x)); }
    static unsigned int toU32(F x) { return static_cast<unsigned int>(floatToBits(x)); }
};

template <> struct Convert<float, unsigned char> {
    static unsigned char apply(float v) { return FloatToInt<float>::toU8(v); }
};
template <> struct Convert<float, unsigned short> {
    static unsigned short apply(float v) { return FloatToInt<float>::toU16(v); }
};
template <> struct Convert<float, unsigned int> {
    static unsigned int apply(float v) { return FloatToInt<float>::toU32(v); }
};
template <> struct Convert<float, double> {
    static double apply(float v) { return static_cast<double>(v); }
};

template <> struct Convert<double, unsigned char> {
    static unsigned char apply(double v) { return FloatToInt<double>::toU8(v); }
};
template <> struct Convert<double, unsigned short> {
    static unsigned short apply(double v) { return FloatToInt<double>::toU16(v); }
};
template <> struct Convert<double, unsigned int> {
    static unsigned int apply(double v) { return FloatToInt<double>::toU32(v); }
};
template <> struct Convert<double, float> {
    // Nearest float; beyond the largest float's rounding range, an infinity.
    static float apply(double v) {
        constexpr double limit = 0x1.ffffffp127;  // halfway from FLT_MAX to 2^128
        if (v >= limit) return __builtin_inff();
        if (v <= -limit) return -__builtin_inff();
        return static_cast<float>(v);
    }
};

}  // namespace dpx
