// Conversion of one sample between the five buffer sample types, and the
// storing of a widened 16-bit value. Inlined into the row tasks' loops.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/sample_type.h"
#include "dpx/saturating_cast.h"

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

// Floating point to integer: truncated and held to the type's range (saturatingCast).
template <class F, class U> struct FloatToUnsigned {
    static U apply(F v) { return saturatingCast<U>(v); }
};
template <> struct Convert<float, unsigned char> : FloatToUnsigned<float, unsigned char> {};
template <> struct Convert<float, unsigned short> : FloatToUnsigned<float, unsigned short> {};
template <> struct Convert<float, unsigned int> : FloatToUnsigned<float, unsigned int> {};
template <> struct Convert<float, double> {
    static double apply(float v) { return static_cast<double>(v); }
};

template <> struct Convert<double, unsigned char> : FloatToUnsigned<double, unsigned char> {};
template <> struct Convert<double, unsigned short> : FloatToUnsigned<double, unsigned short> {};
template <> struct Convert<double, unsigned int> : FloatToUnsigned<double, unsigned int> {};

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
