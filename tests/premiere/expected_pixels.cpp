/*
 * Turns one pixel of a fixture's raw samples into the four values of the host's frame, widening
 * each sample to 16 bits, bringing it to the host's depth and placing it by the descriptor.
 */
#include "tests/premiere/expected_pixels.h"

#include "plugin_common/host_range.h"

namespace kestrix::test::premiere {

std::array<uint16_t, 4> expectedPixel(const fixture::Layout& l, const std::vector<uint64_t>& s, size_t p,
                                      bool sixteen) {
    auto host = [&](uint64_t sample) -> uint16_t {
        const uint32_t wide = fixture::widen16(l.bitDepth, sample);
        if (sixteen) return kestrix::plugin::toHost16(uint16_t(wide));
        // Deeper samples keep the upper byte of the widened value: 0xABCD gives 0xAB.
        return l.bitDepth == 8 ? uint16_t(sample) : uint16_t(wide >> 8);
    };
    const uint16_t opaque = sixteen ? 32768 : 255;
    const int n = fixture::components(l);
    const uint64_t* v = &s[p * size_t(n)];
    switch (l.descriptor) {
    case 50: return {host(v[2]), host(v[1]), host(v[0]), opaque};
    case 51: return {host(v[2]), host(v[1]), host(v[0]), host(v[3])};
    case 52: return {host(v[1]), host(v[2]), host(v[3]), host(v[0])};
    default: return {host(v[0]), host(v[0]), host(v[0]), opaque};  // one component: grey
    }
}

}  // namespace kestrix::test::premiere
