// Reader: every depth and packing, regions, routes, conversions and failures.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "internal/codec.h"
#include "internal/element_read_stream.h"
#include "internal/endian_swap_task.h"
#include "dpx/reader.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/saturation_cases.h"

using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// Copies the bytes into a vector of T in machine order. Going through memcpy avoids reading a byte
// buffer through a pointer of another type or alignment. Bytes left over after the last whole T
// are dropped: 7 bytes read as uint16_t give 3 values.
template <class T>
std::vector<T> as(const std::vector<uint8_t>& bytes) {
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// Turns each value into its raw bit pattern, held in a uint64_t. The tests use it both to store
// floating-point samples in a file and to compare results bit for bit, so 1.5f stands in the
// tables as 0x3FC00000 on a little-endian machine.
template <class T>
std::vector<uint64_t> bitsOf(const std::vector<T>& values) {
    std::vector<uint64_t> out;
    for (T v : values) {
        // Zeroed for each value, because a 4-byte float fills just half of it and the other bytes
        // would otherwise be undefined.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        out.push_back(bits);
    }
    return out;
}

// The order matches the type numbers 0 to 4; the refusal table below treats 5 and -1 as the
// nearest invalid ones.
const SampleType kTypes[] = {SampleType::UInt8, SampleType::UInt16, SampleType::UInt32,
                             SampleType::Float32, SampleType::Float64};

// One element format: the bit depth and the packing number that go into the element's header
// record together.
struct DepthCase {
    uint8_t depth;
    uint16_t packing;
};
// Packing 0 is packed, 1 is method A and 2 is method B, as the hand-written words below lay them
// out. Floating-point depths are absent, since the tests that need 32 or 64-bit samples build
// finite values of their own.
const DepthCase kDepths[] = {{8, 0}, {10, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1}, {12, 2}, {16, 0}};

}  // namespace

// Every integer depth and packing, luma / RGB / RGBA, odd widths, both byte
// orders: whole image and regions in every type, against the stored samples.
TEST(ReaderLayouts, EveryDepthPackingAndRegion) {
    // This makes 8 x 3 x 3 x 2 = 144 layouts, each decoded for 5 regions in 5 types. Width 67
    // leaves lines that end inside a word: 201 RGB samples of 10 packed bits take 2010 bits, which
    // is 62 words and 26 bits.
    for (const DepthCase& d : kDepths)
        for (uint8_t descriptor : {6, 50, 51})
            for (uint32_t width : {1u, 5u, 67u})
                for (bool big : {false, true}) {
                    Layout l;
                    l.descriptor = descriptor;
                    l.bitDepth = d.depth;
                    l.packing = d.packing;
                    l.width = width;
                    l.height = 4;
                    l.bigEndian = big;
                    SCOPED_TRACE(::testing::Message() << "depth " << int(d.depth) << " packing "
                                                      << d.packing << " descriptor " << int(descriptor)
                                                      << " width " << width << " big " << big);
                    const auto samples = randomSamples(l, width * 31 + d.depth + descriptor);
                    const auto bytes = file(l, samples);
                    const int32_t w = static_cast<int32_t>(width);
                    // For width 67 these are the whole image, full rows 1-2, columns 1-66, the
                    // single sample column 33 of row 2, and columns 3-65 of rows 1-3. The
                    // conditions keep left <= right on narrow images: at width 1 they all fall
                    // back to column 0, and at width 5 the last one is column 3 alone.
                    const Region regions[] = {whole(l),
                                              {0, 1, w - 1, 2},
                                              {w > 1 ? 1 : 0, 0, w - 1, 3},
                                              {w / 2, 2, w / 2, 2},
                                              {w > 3 ? 3 : 0, 1, w > 4 ? w - 2 : w - 1, 3}};
                    for (SampleType t : kTypes)
                        for (Region r : regions) {
                            bool ok = false;
                            const auto got = decode(bytes, t, r, &ok);
                            // Stops the test at the first failure, so one broken layout does not
                            // report thousands of mismatches.
                            ASSERT_TRUE(ok) << "type " << int(t) << " region " << r.left << ","
                                            << r.top << "," << r.right << "," << r.bottom;
                            ASSERT_EQ(got, expected(l, samples, t, r))
                                << "type " << int(t) << " region " << r.left << "," << r.top << ","
                                << r.right << "," << r.bottom;
                        }
                }
}

// The bit layouts, with words written by hand rather than by the fixture.
TEST(ReaderLayouts, HandWrittenWords) {
    // Each RGB row holds the samples 0x3FF, 0x001 and 0x200. Packed data fills a word from bit 0
    // up: 0x200007FF has 0x3FF in bits 0-9, 1 in bits 10-19 and 0x200 in bits 20-29. Method A
    // starts at the top, in bits 22-31, and leaves bits 0-1 unused; method B starts at bits 20-29
    // and leaves bits 30-31 unused.
    struct Case {
        const char* name;
        uint8_t descriptor, depth;
        uint16_t packing;
        uint32_t width;
        // In the straddling row the fourth sample has its low 2 bits in bits 30-31 of word 0,
        // which are zero, and its high 8 bits in word 1, which is 1. The sample is therefore 1 <<
        // 2 = 4, expected as 0x0100.
        std::vector<uint32_t> words;  // machine order
        // Samples widened to 16 bits by repeating their top bits below: 0x200 becomes 0x8000 |
        // 0x20 = 0x8020, and the 12-bit 0xABC becomes 0xABCA. The luma rows of method A come out
        // in the opposite order from RGB, lowest field first, so the two samples of an incomplete
        // word sit in its low and middle fields.
        std::vector<uint16_t> expect;
    } cases[] = {
        {"10-bit packed", 50, 10, 0, 1, {0x200007FF}, {0xFFFF, 0x0040, 0x8020}},
        {"10-bit packed straddling", 50, 10, 0, 2, {0x200007FF, 0x1}, {0xFFFF, 0x0040, 0x8020, 0x0100, 0, 0}},
        {"10-bit method A", 50, 10, 1, 1, {0xFFC01800}, {0xFFFF, 0x0040, 0x8020}},
        {"10-bit method B", 50, 10, 2, 1, {0x3FF00600}, {0xFFFF, 0x0040, 0x8020}},
        {"10-bit method A luma", 6, 10, 1, 3, {0xFFC01800}, {0x8020, 0x0040, 0xFFFF}},
        {"10-bit method A luma, incomplete word", 6, 10, 1, 5, {0xFFC01800, 0xFFC01800},
         {0x8020, 0x0040, 0xFFFF, 0x8020, 0x0040}},
        {"12-bit packed", 6, 12, 0, 2, {0x00123ABC}, {0xABCA, 0x1231}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.descriptor = c.descriptor;
        l.bitDepth = c.depth;
        l.packing = c.packing;
        l.width = c.width;
        // The words are copied as they lie in memory, which bypasses the fixture's own packing. A
        // mistake shared by the fixture's packer and the reader would still show here.
        std::vector<uint8_t> data(c.words.size() * 4);
        std::memcpy(data.data(), c.words.data(), data.size());
        const auto bytes = file(header(l, data.size()), data);
        EXPECT_EQ(as<uint16_t>(decode(bytes, SampleType::UInt16, whole(l))), c.expect);
    }
}

// A region starting at column 1 of a 10-bit packed RGB line takes sample 3
// from bits 30-31 of word 0 and 0-7 of word 1.
TEST(ReaderLayouts, PackedRegionStartsInsideAWord) {
    // Sample 3 starts at bit 30, which is no byte boundary, so the decoder has to keep the bit
    // position within the word and cannot just move its start address.
    Layout l;
    l.bitDepth = 10;
    l.width = 2;
    std::vector<uint8_t> data(8);
    // Word 0 gives the low bits, 3, and word 1 gives 0xFF << 2 = 0x3FC; together they make 0x3FF.
    // The other two samples of the pixel follow in bits 8-27 of word 1 and are zero, so a start
    // shifted by one sample or one bit changes the result.
    const uint32_t words[2] = {0xC0000000u, 0x000000FFu};  // sample 3 = 0x3FF
    std::memcpy(data.data(), words, 8);
    const auto bytes = file(header(l, data.size()), data);
    const auto got = as<uint16_t>(decode(bytes, SampleType::UInt16, {1, 0, 1, 0}));
    EXPECT_EQ(got, (std::vector<uint16_t>{0xFFFF, 0, 0}));
}

// Conversions between samples that fill whole bytes. Integers widen by repetition, 0xAB to 0xABAB,
// but go to floating point as the number stored, 171.0. Narrowing 16 to 8 bits keeps the high byte
// without rounding, so 0x00FF becomes 0.
TEST(ReaderConversions, WholeByteSamples) {
    struct Case {
        uint8_t depth;
        // For depths 32 and 64 these are bit patterns of floats and doubles, not integer values.
        std::vector<uint64_t> stored;
        SampleType type;
        std::vector<uint64_t> expect;  // bit patterns of the output samples
    };
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    // The halfway value rounds to infinity, and the next double below it rounds to the largest
    // float, so the two together pin the exact point where narrowing overflows.
    const double kFloatMidpoint = 3.4028235677973366e38;  // halfway from the largest float to 2^128
    // Into UInt8 these become 1, 0, 0, 255 and 255: 0.999 is cut to 0 rather than rounded to 1,
    // and 256 is held at 255 instead of wrapping to 0.
    const std::vector<uint64_t> floats = bitsOf<float>({1.5f, 0.999f, -1.0f, 256.0f, 300.7f});
    // Values around 9.2e18 sit at the edge of a signed 64-bit integer. 9.3e18 and 2^63 lie beyond
    // it, so a conversion that went through such an integer without checking the range first would
    // have no defined result. NaN is expected as 0 in the integer types.
    const Case cases[] = {
        {8, {0xAB}, SampleType::UInt16, {0xABAB}},
        {8, {0xAB}, SampleType::UInt32, {0xABABABAB}},
        {8, {0xAB}, SampleType::Float32, bitsOf<float>({171.0f})},
        {8, {0xAB}, SampleType::Float64, bitsOf<double>({171.0})},
        {16, {0x1234, 0x00FF}, SampleType::UInt8, {0x12, 0x00}},
        {16, {0x1234}, SampleType::UInt32, {0x12341234}},
        {16, {0xFFFF}, SampleType::Float32, bitsOf<float>({65535.0f})},
        // Floating point to integer is truncated and held to the type's range.
        {32, floats, SampleType::UInt8, {1, 0, 0, 255, 255}},
        {32, bitsOf<float>({-1.0f, 65535.0f, nanF}), SampleType::UInt16, {0, 65535, 0}},
        {32, bitsOf<float>({-1.0f, 4294967296.0f, 1e30f, -1e30f, nanF}), SampleType::UInt32,
         {0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}},
        {32, bitsOf<float>({9.3e18f, -9.3e18f, 9.2e18f}), SampleType::UInt8, {255, 0, 255}},
        {32, bitsOf<float>({0.1f}), SampleType::Float64, bitsOf<double>({static_cast<double>(0.1f)})},
        {64, bitsOf<double>({0.1}), SampleType::Float32, bitsOf<float>({0.1f})},
        {64, bitsOf<double>({1e300, -1e300, kFloatMidpoint, std::nextafter(kFloatMidpoint, 0.0)}),
         SampleType::Float32, bitsOf<float>({INFINITY, -INFINITY, INFINITY, 3.4028234663852886e38f})},
        {64, bitsOf<double>({-2.0, 70000.9, std::nan("")}), SampleType::UInt16, {0, 65535, 0}},
        {64, bitsOf<double>({-9223372036854775808.0, 9223372036854775808.0}), SampleType::UInt32, {0, 0xFFFFFFFF}},
        {64, bitsOf<double>({4294967294.9, 4294967295.0}), SampleType::UInt32, {0xFFFFFFFE, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        Layout l;
        l.descriptor = 6;
        l.bitDepth = c.depth;
        // Descriptor 6 has one component per pixel, so the stored list becomes a single line with
        // one pixel per sample.
        l.width = static_cast<uint32_t>(c.stored.size());
        for (bool big : {false, true}) {
            // The expected values stay the same for both orders, since byte order changes how a
            // sample is stored and not what it is.
            l.bigEndian = big;
            SCOPED_TRACE(::testing::Message() << "depth " << int(c.depth) << " type " << int(c.type)
                                              << " big " << big);
            const auto got = decode(file(l, c.stored), c.type, whole(l));
            // Checked before the loop, which copies from the result by index and would read past
            // its end if it were short.
            ASSERT_EQ(got.size(), c.expect.size() * typeSize(c.type));
            for (size_t i = 0; i < c.expect.size(); ++i) {
                // Cleared for each sample because the copy fills just typeSize bytes; the expected
                // patterns from bitsOf are zero-filled in the same way.
                uint64_t bits = 0;
                std::memcpy(&bits, got.data() + i * typeSize(c.type), typeSize(c.type));
                EXPECT_EQ(bits, c.expect[i]) << "sample " << i;
            }
        }
    }
}

// Every edge value, from 32 and 64-bit elements, into each integer type.
TEST(ReaderConversions, FloatToIntegerSaturates) {
    // The values keep the order of the table, so the index of a decoded sample is also the index
    // of its row there.
    std::vector<double> values;
    for (const auto& c : kestrix::test::kSaturationCases) values.push_back(c.value);
    for (uint8_t depth : {32, 64}) {
        Layout l;
        l.descriptor = 6;
        l.bitDepth = depth;
        l.width = static_cast<uint32_t>(values.size());
        // For depth 32 each value is first rounded to float, so a table row must expect the same
        // results for the double and for its nearest float. A value such as 4294967294.9 would not
        // qualify: as a float it is 4294967296, which saturates to 0xFFFFFFFF instead of giving
        // 0xFFFFFFFE.
        const std::vector<uint64_t> stored =
            depth == 32 ? bitsOf<float>(std::vector<float>(values.begin(), values.end())) : bitsOf<double>(values);
        for (bool big : {false, true}) {
            l.bigEndian = big;
            const auto bytes = file(l, stored);
            const auto u8 = as<uint8_t>(decode(bytes, SampleType::UInt8, whole(l)));
            const auto u16 = as<uint16_t>(decode(bytes, SampleType::UInt16, whole(l)));
            const auto u32 = as<uint32_t>(decode(bytes, SampleType::UInt32, whole(l)));
            // The loop below indexes the three results by the row number of the table, so a short
            // result has to end the test here.
            ASSERT_EQ(u8.size(), values.size());
            ASSERT_EQ(u16.size(), values.size());
            ASSERT_EQ(u32.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                const auto& c = kestrix::test::kSaturationCases[i];
                SCOPED_TRACE(::testing::Message() << "depth " << int(depth) << " big " << big << " value " << c.value);
                EXPECT_EQ(u8[i], c.u8);
                EXPECT_EQ(u16[i], c.u16);
                EXPECT_EQ(u32[i], c.u32);
            }
        }
    }
}

// Samples of 10 and 12 bits in each output type. Most of the tests above compare against the
// fixture's expected(); here the numbers are written out, so they also fix what widening means.
TEST(ReaderConversions, WidenedSamples) {
    struct Case {
        uint8_t depth;
        uint16_t packing;
        // For 12-bit method A the sample is the upper 12 bits of the 16-bit unit and for method B
        // the lower 12. 0xABC5 in method A therefore loses its final 5 and gives the same result
        // as 0xABC0.
        uint64_t stored;  // sample, or whole unit for 12-bit filled
        // The 16-bit value is the base: u8 is its high byte and u32 repeats it, so 0x8020 gives
        // 0x80 and 0x80208020. For 0xFABC in method B the expected 0xABFA is 0xABC0 with the
        // unit's top byte, 0xFA, merged in: bits above the sample do reach the low byte.
        uint32_t u8, u16, u32;
    } cases[] = {
        {10, 1, 0x3FF, 0xFF, 0xFFFF, 0xFFFFFFFF},
        {10, 1, 0x001, 0x00, 0x0040, 0x00400040},
        {10, 2, 0x200, 0x80, 0x8020, 0x80208020},
        {10, 0, 0x200, 0x80, 0x8020, 0x80208020},
        {12, 0, 0xABC, 0xAB, 0xABCA, 0xABCAABCA},
        {12, 1, 0xABC0, 0xAB, 0xABCA, 0xABCAABCA},
        {12, 2, 0x0ABC, 0xAB, 0xABCA, 0xABCAABCA},
        {12, 2, 0xFABC, 0xAB, 0xABFA, 0xABFAABFA},
        {12, 3, 0xABC5, 0xAB, 0xABCA, 0xABCAABCA},  // other packings read as method A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.depth) << "/" << c.packing << " " << c.stored);
        Layout l;
        l.descriptor = 6;
        l.bitDepth = c.depth;
        l.packing = c.packing;
        // Lets a 12-bit row set all 16 bits of its unit, including the four that hold no sample
        // data.
        l.rawUnits = true;
        const auto bytes = file(l, {c.stored});
        EXPECT_EQ(as<uint8_t>(decode(bytes, SampleType::UInt8, whole(l)))[0], c.u8);
        EXPECT_EQ(as<uint16_t>(decode(bytes, SampleType::UInt16, whole(l)))[0], c.u16);
        EXPECT_EQ(as<uint32_t>(decode(bytes, SampleType::UInt32, whole(l)))[0], c.u32);
        // Floating-point output carries the widened 16-bit number, not the stored one: a 10-bit
        // 0x200 comes out as 32800.0, not 512.0. This differs from 8-bit samples, where 0xAB gives
        // 171.0.
        EXPECT_EQ(as<float>(decode(bytes, SampleType::Float32, whole(l)))[0], float(c.u16));
        EXPECT_EQ(as<double>(decode(bytes, SampleType::Float64, whole(l)))[0], double(c.u16));
    }
}

// Declared end-of-line padding moves every line, including the rows of a
// region; the undefined value counts as none.
TEST(ReaderGeometry, EndOfLinePadding) {
    // The padding of 3 is a whole number of neither words nor 16-bit units, so later lines start
    // at odd addresses.
    for (uint32_t padding : {4u, 8u, 3u, 0xFFFFFFFFu})
        for (const DepthCase& d : kDepths) {
            Layout l;
            l.bitDepth = d.depth;
            l.packing = d.packing;
            l.width = 5;
            l.height = 6;
            SCOPED_TRACE(::testing::Message() << "padding " << padding << " depth " << int(d.depth)
                                              << "/" << d.packing);
            // The sum is unsigned and may wrap: 0xFFFFFFFF + 8 is 7, which serves just as well to
            // vary the samples.
            const auto samples = randomSamples(l, padding + d.depth);
            // The layout steers how the data is laid out, so the undefined value becomes 0 here
            // and the lines are written tight; the header record gets the raw value further down.
            l.endOfLinePadding = padding == 0xFFFFFFFFu ? 0 : padding;
            auto data = elementData(l, samples);
            dpx::HeaderRecord h = header(l, data.size());
            // Set after the record is built, so that 0xFFFFFFFF really stands in the file while
            // its lines have no padding.
            h.elements[0].endOfLinePadding = padding;
            const auto bytes = file(h, data);
            // The second and third regions start at row 3, where an error in the line size has
            // added up three times. With 8-bit samples and a padding of 4 a line takes 15 + 4 = 19
            // bytes, so row 3 starts at byte 57, not 45.
            for (Region r : {whole(l), Region{0, 3, 4, 5}, Region{2, 3, 3, 4}}) {
                EXPECT_EQ(decode(bytes, SampleType::UInt16, r), expected(l, samples, SampleType::UInt16, r));
                // Two output types take each depth through more than one route: 16-bit data is
                // unconverted for UInt16 and converted for UInt8, and 8-bit data the other way
                // round.
                EXPECT_EQ(decode(bytes, SampleType::UInt8, r), expected(l, samples, SampleType::UInt8, r));
            }
        }
}

// Lines of byte-aligned samples that other writers pad to whole words without
// declaring it, next to the same samples in tight lines.
TEST(ReaderGeometry, UndeclaredWordAlignedLines) {
    // The tight lines take 15, 67, 4, 10, 6, 10 and 402 bytes, and aligned to words 16, 68, 4, 12,
    // 8, 12 and 404. The 4-byte case is the one where both layouts are the same.
    struct Case {
        uint8_t descriptor, depth;
        uint16_t packing;
        uint32_t width;
    } cases[] = {{50, 8, 0, 5}, {6, 8, 0, 67}, {51, 8, 0, 1}, {6, 16, 0, 5},
                 {50, 16, 0, 1}, {6, 12, 1, 5}, {50, 12, 2, 67}};
    for (const Case& c : cases)
        for (bool aligned : {false, true})
            for (bool big : {false, true}) {
                Layout l;
                l.descriptor = c.descriptor;
                l.bitDepth = c.depth;
                l.packing = c.packing;
                l.width = c.width;
                l.height = 7;
                l.bigEndian = big;
                // Pads the lines in the data without stating it in the header, so the reader has
                // to infer it from how much data there is. For 7 lines of 15 bytes that is 105
                // bytes tight against at least 111 padded, 6 x 16 + 15.
                l.wordAlignLines = aligned;
                SCOPED_TRACE(::testing::Message() << int(c.depth) << " width " << c.width
                                                  << " aligned " << aligned << " big " << big);
                const auto samples = randomSamples(l, c.width + c.depth);
                const auto bytes = file(l, samples);
                // Regions that begin at row 1 or 2 show a wrong line size at once: row 2 of the
                // 15-byte lines starts at byte 30 when tight and 32 when aligned.
                for (SampleType t : {SampleType::UInt8, SampleType::UInt16})
                    for (Region r : {whole(l), Region{0, 2, static_cast<int32_t>(c.width) - 1, 6},
                                     Region{static_cast<int32_t>(c.width) / 2, 1,
                                            static_cast<int32_t>(c.width) - 1, 5}})
                        EXPECT_EQ(decode(bytes, t, r), expected(l, samples, t, r));
            }
}

// Tight lines followed by a few stray bytes, or by another element's data,
// stay tight: only data that holds every padded line make lines padded.
TEST(ReaderGeometry, TightLinesWithTrailingData) {
    Layout l;
    l.bitDepth = 8;
    l.width = 5;  // 15-byte lines
    l.height = 4;
    const auto samples = randomSamples(l, 7);
    auto data = elementData(l, samples);
    // The last padded line needs no padding after it, hence 3 x 16 + 15 = 63. Adding a third stray
    // byte would reach that limit, so the count of 2 must not grow.
    data.insert(data.end(), 2, 0x55);  // 62 bytes: padded lines would need 63
    EXPECT_EQ(decode(file(header(l, data.size()), data), SampleType::UInt8, whole(l)),
              expected(l, samples, SampleType::UInt8, whole(l)));

    // Two elements back to back: element 0 bounded by element 1.
    auto both = elementData(l, samples);
    // The file now holds 124 bytes from the start of element 0, more than padded lines would need.
    // What keeps the lines tight is the start of element 1, 60 bytes in.
    both.insert(both.end(), 64, 0x11);
    dpx::HeaderRecord h = header(l, both.size());
    h.numberOfElements = 2;
    h.elements[1] = h.elements[0];
    h.elements[1].descriptor = 6;
    // 2048 is where element 0 starts, and 60 is its 4 lines of 15 bytes.
    h.elements[1].dataOffset = 2048 + 60;
    EXPECT_EQ(decode(file(h, both), SampleType::UInt8, whole(l)),
              expected(l, samples, SampleType::UInt8, whole(l)));
}

// The whole-rows route and the codec route agree on byte-swapped files, for
// 16-bit and 64-bit samples and a region of 5000 samples.
TEST(ReaderRoutes, WholeRowsMatchesCodec) {
    struct Case {
        uint8_t descriptor, depth;
        uint32_t width, height;
        SampleType type;
    } cases[] = {{50, 16, 67, 9, SampleType::UInt16}, {6, 16, 1000, 5, SampleType::UInt16},
                 {51, 64, 5, 3, SampleType::Float64}, {50, 32, 7, 3, SampleType::Float32},
                 {50, 8, 33, 3, SampleType::UInt8}};
    for (const Case& c : cases) {
        Layout l;
        l.descriptor = c.descriptor;
        l.bitDepth = c.depth;
        l.width = c.width;
        l.height = c.height;
        l.bigEndian = true;
        SCOPED_TRACE(int(c.depth));
        auto samples = randomSamples(l, c.width);
        // Replaces random bit patterns with finite, non-negative numbers for the floating-point
        // depths. Random bits could form NaNs, whose patterns need not survive being handled as
        // floats, and the test compares bytes.
        for (auto& s : samples) {
            if (c.depth == 64) {
                const double d = double(s >> 20) / 7;
                std::memcpy(&s, &d, 8);
            } else if (c.depth == 32) {
                const float f = float(s >> 8) / 3;
                uint32_t b;
                std::memcpy(&b, &f, 4);
                s = b;
            }
        }
        MemoryInStream stream(file(l, samples));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        const size_t n = size_t(c.width) * c.height * components(l) * typeSize(c.type);
        // The two buffers start with different contents, 0 and 1, so bytes that neither route
        // writes make the comparison fail.
        std::vector<uint8_t> wholeRows(n), viaCodec(n, 1);
        Region r = whole(l);
        // The header was read through the same stream, so reads are counted from here.
        const int readsBefore = stream.multiByteReads;
        ASSERT_TRUE(reader.decodeRegion(wholeRows.data(), c.type, r, c.descriptor));
        EXPECT_EQ(stream.multiByteReads - readsBefore, 1);  // one read of the whole region
        // Calling the codec directly avoids the reader's own choice of route, which for these
        // types would not convert.
        dpx::Codec codec;
        ASSERT_TRUE(codec.decode(reader.header, *reader.elementStream, 0, r, viaCodec.data(), c.type));
        EXPECT_EQ(wholeRows, viaCodec);
        std::vector<uint64_t> firstRow(samples.begin(), samples.begin() + c.width * components(l));
        std::vector<uint8_t> rowBytes(wholeRows.begin(), wholeRows.begin() + firstRow.size() * typeSize(c.type));
        // Agreement between the routes would not reveal an error common to both, so the 16-bit
        // cases are also checked against the fixture's samples for the first row.
        if (c.depth == 16) {
            EXPECT_EQ(rowBytes, expected(l, samples, c.type, {0, 0, int32_t(c.width) - 1, 0}));
        }
        // The same outside check for 64-bit data: the first decoded sample must have the bit
        // pattern that was stored, which a missing byte swap would change.
        if (c.depth == 64) {
            double first;
            std::memcpy(&first, wholeRows.data(), 8);
            uint64_t bits;
            std::memcpy(&bits, &first, 8);
            EXPECT_EQ(bits, samples[0]);
        }
    }
}

// The region needs no conversion but leaves out column 0, so the rows are not adjacent in the file
// and each of the 4 takes a read of its own, straight to the output.
TEST(ReaderRoutes, PlainRowsReadOnePerRow) {
    Layout l;
    l.bitDepth = 8;
    l.width = 8;
    l.height = 6;
    const auto samples = randomSamples(l, 3);
    MemoryInStream stream(file(l, samples));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    // 7 columns, 4 rows and 3 components of one byte, as the region {1, 1, 7, 4} includes its
    // right and bottom edges.
    std::vector<uint8_t> out(7 * 4 * 3);
    Region r{1, 1, 7, 4};
    const int before = stream.reads;
    ASSERT_TRUE(reader.decodeRegion(out.data(), SampleType::UInt8, r, 50));
    EXPECT_EQ(stream.reads - before, 4);
    EXPECT_EQ(out, expected(l, samples, SampleType::UInt8, r));
}

// The region is passed by reference and its corners may come in either order. decodeRegion swaps
// them in the caller's object, so after the call it describes the area as decoded.
TEST(ReaderRegions, NormalisedInPlace) {
    Layout l;
    l.bitDepth = 10;
    l.packing = 1;
    l.width = 12;
    l.height = 7;
    const auto samples = randomSamples(l, 11);
    MemoryInStream stream(file(l, samples));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    Region r{10, 5, 2, 1};
    // Sized from the ordered corners: columns 2-10 are 9 and rows 1-5 are 5, with 3 components of
    // 2 bytes.
    std::vector<uint8_t> out(9 * 5 * 3 * 2);
    ASSERT_TRUE(reader.decodeRegion(out.data(), SampleType::UInt16, r, 50));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(out, expected(l, samples, SampleType::UInt16, {2, 1, 10, 5}));
}

// Refusals: false with their reason, and nothing read past the header. Those
// of the element and type are canDecode's answer too.
TEST(ReaderErrors, RefusedBeforeReading) {
    using dpx::ReadError;
    // The depth, packing and encoding go into the header record; the region, type and descriptor
    // are arguments of the call. The image is 4 x 3, so the last valid right is 3 and the last
    // valid bottom is 2.
    struct Case {
        const char* name;
        uint8_t depth;
        uint16_t packing;
        uint16_t encoding;
        Region region;
        SampleType type;
        uint8_t descriptor;
        ReadError reason;
    };
    // Where two reasons apply, the table fixes which one is reported: a 1-bit run-length encoded
    // element is refused for its encoding, not for its depth.
    const Case cases[] = {
        {"right outside", 8, 0, 0, {0, 0, 4, 0}, SampleType::UInt8, 50, ReadError::RegionOutsideImage},
        {"bottom outside", 16, 0, 0, {0, 0, 3, 3}, SampleType::UInt16, 50, ReadError::RegionOutsideImage},
        {"negative left", 10, 1, 0, {-1, 0, 2, 0}, SampleType::UInt16, 50, ReadError::RegionOutsideImage},
        {"1-bit", 1, 0, 0, {0, 0, 3, 2}, SampleType::Float64, 50, ReadError::UnsupportedDepthOrPacking},
        {"24-bit", 24, 0, 0, {0, 0, 3, 2}, SampleType::Float64, 50, ReadError::UnsupportedDepthOrPacking},
        {"undefined depth", 0xFF, 0, 0, {0, 0, 3, 2}, SampleType::UInt16, 50,
         ReadError::UnsupportedDepthOrPacking},
        {"10-bit packing 3", 10, 3, 0, {0, 0, 3, 2}, SampleType::UInt16, 50, ReadError::UnsupportedDepthOrPacking},
        {"10-bit packing 0xFFFF", 10, 0xFFFF, 0, {0, 0, 3, 2}, SampleType::UInt8, 50,
         ReadError::UnsupportedDepthOrPacking},
        {"run-length encoded", 8, 0, 1, {0, 0, 3, 2}, SampleType::UInt8, 50, ReadError::RunLengthEncoded},
        {"run-length encoded, converted", 10, 1, 1, {0, 1, 2, 2}, SampleType::UInt16, 50,
         ReadError::RunLengthEncoded},
        {"run-length encoded 1-bit", 1, 0, 1, {0, 0, 3, 2}, SampleType::UInt8, 50, ReadError::RunLengthEncoded},
        {"no such descriptor", 8, 0, 0, {0, 0, 3, 2}, SampleType::UInt8, 51, ReadError::NoSuchElement},
        {"type outside 0-4", 8, 0, 0, {0, 0, 3, 2}, static_cast<SampleType>(5), 50, ReadError::InvalidArgument},
        {"negative type", 16, 0, 0, {0, 0, 3, 2}, static_cast<SampleType>(-1), 50, ReadError::InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        // The data is written in a format the fixture can produce, and the record is then changed
        // to the case's own values. A 24-bit or undefined depth becomes 8-bit data, and packing 3
        // or 0xFFFF becomes packing 1.
        l.bitDepth = c.depth == 10 || c.depth == 16 ? c.depth : 8;
        l.packing = c.packing > 2 ? 1 : c.packing;
        l.width = 4;
        l.height = 3;
        const auto data = elementData(l, randomSamples(l, 1));
        dpx::HeaderRecord h = header(l, data.size());
        h.elements[0].bitDepth = c.depth;
        h.elements[0].packing = c.packing;
        h.elements[0].encoding = c.encoding;
        MemoryInStream stream(file(h, data));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        std::vector<uint8_t> out(4096, 0xCD);
        // A copy, because decodeRegion may reorder the corners and the table is const.
        Region r = c.region;
        const int reads = stream.reads;
        EXPECT_FALSE(reader.decodeRegion(out.data(), c.type, r, c.descriptor));
        EXPECT_EQ(reader.lastError(), c.reason);
        EXPECT_EQ(stream.reads, reads);
        EXPECT_EQ(out, std::vector<uint8_t>(4096, 0xCD));
        // canDecode is given an element index and a type, so a bad region or an unknown descriptor
        // cannot affect its answer and it must return true for those rows.
        const bool elementRefusal = c.reason != ReadError::RegionOutsideImage && c.reason != ReadError::NoSuchElement;
        EXPECT_EQ(reader.canDecode(0, c.type), !elementRefusal);
        if (elementRefusal) {
            EXPECT_EQ(reader.lastError(), c.reason);
            // decodeImage has no region to check and must still give the same reason as
            // decodeRegion.
            EXPECT_FALSE(reader.decodeImage(out.data(), c.type, 50));
            EXPECT_EQ(reader.lastError(), c.reason);
        }
    }
}

// Data placed past the end of the file, or with lines past 2^32 - 1, fail;
// nothing wraps.
TEST(ReaderErrors, UnreachablePositions) {
    for (uint32_t dataOffset : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
        for (const DepthCase& d : kDepths) {
            Layout l;
            l.bitDepth = d.depth;
            l.packing = d.packing;
            l.width = 4;
            l.height = 3;
            const auto data = elementData(l, randomSamples(l, 1));
            dpx::HeaderRecord h = header(l, data.size());
            h.elements[0].dataOffset = dataOffset;
            MemoryInStream stream(file(h, data));
            dpx::Reader reader;
            reader.attachStream(&stream);
            ASSERT_TRUE(reader.loadHeader());
            std::vector<uint8_t> out(4 * 3 * 3 * 2);
            EXPECT_FALSE(reader.decodeImage(out.data(), SampleType::UInt16, 50));
            EXPECT_FALSE(reader.decodeImage(out.data(), SampleType::UInt8, 50));
        }
    }
    // An absurd padding puts line 2 beyond reach.
    Layout l;
    l.bitDepth = 16;
    l.width = 4;
    l.height = 3;
    const auto data = elementData(l, randomSamples(l, 1));
    dpx::HeaderRecord h = header(l, data.size());
    h.elements[0].endOfLinePadding = 0xC0000000u;
    MemoryInStream stream(file(h, data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    std::vector<uint8_t> out(4 * 3 * 3 * 2);
    // Row 2 alone, so the call cannot fail on an earlier row.
    Region r{0, 2, 3, 2};
    EXPECT_FALSE(reader.decodeRegion(out.data(), SampleType::UInt16, r, 50));
}

TEST(ReaderErrors, ShortFileFailsWholeRowsRoute) {
    Layout l;
    l.bitDepth = 16;
    l.width = 6;
    l.height = 4;
    auto bytes = file(l, randomSamples(l, 2));
    // Cuts one byte off the last of four 36-byte lines. UInt16 output reads the region as a whole
    // and UInt8 output converts it, and both must report the short data.
    bytes.resize(bytes.size() - 1);
    bool ok = true;
    decode(bytes, SampleType::UInt16, whole(l), &ok);
    EXPECT_FALSE(ok);
    decode(bytes, SampleType::UInt8, whole(l), &ok);
    EXPECT_FALSE(ok);
}

// A fetch that fails at row 5 of 10: rows 0-4 decoded, rows 5-9 untouched.
TEST(ReaderErrors, FailedFetchLeavesLaterRowsUntouched) {
    for (const DepthCase& d : kDepths) {
        Layout l;
        l.bitDepth = d.depth;
        l.packing = d.packing;
        l.width = 6;
        l.height = 10;
        SCOPED_TRACE(::testing::Message() << int(d.depth) << "/" << d.packing);
        // The output type is chosen so that each depth has to be converted. Unconverted 16-bit
        // rows come in a single read, as WholeRowsMatchesCodec counts, and so have no fifth row at
        // which to fail.
        expectFailureAtRow5(l, d.depth == 8 ? SampleType::UInt16 : SampleType::UInt8);
    }
}

TEST(ReaderElements, SelectionByDescriptorAndIndex) {
    Layout l;
    l.descriptor = 6;
    l.bitDepth = 16;
    l.width = 3;
    l.height = 2;
    const auto first = randomSamples(l, 1);
    const auto second = randomSamples(l, 2);
    auto data = elementData(l, first);
    const auto more = elementData(l, second);
    data.insert(data.end(), more.begin(), more.end());
    dpx::HeaderRecord h = header(l, data.size());
    h.numberOfElements = 3;
    h.elements[1] = h.elements[0];
    // 12 bytes is the size of the first image: 3 x 2 samples of 2 bytes.
    h.elements[1].dataOffset = 2048 + 12;
    // Element 2 points at the first element's readable data, so refusing it later can be put down
    // to its descriptor 0xFF.
    h.elements[2] = h.elements[0];
    h.elements[2].descriptor = 0xFF;
    MemoryInStream stream(file(h, data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    std::vector<uint8_t> out(12);
    // Two elements share descriptor 6: the lower one is decoded.
    ASSERT_TRUE(reader.decodeImage(out.data(), SampleType::UInt16, 6));
    EXPECT_EQ(out, expected(l, first, SampleType::UInt16, whole(l)));
    // Even by index the result is the first element's: element 1 has descriptor 6, and the lowest
    // element with that descriptor is the one decoded. An index picks its own element just when
    // its descriptor is unique, as after the change to 7 below.
    ASSERT_TRUE(reader.decodeElementImage(1, out.data()));
    EXPECT_EQ(out, expected(l, first, SampleType::UInt16, whole(l)));
    h.elements[1].descriptor = 7;
    // The change was made to the test's own record, so it has to be written to a new file,
    // attached and loaded before the reader knows of it.
    MemoryInStream stream2(file(h, data));
    reader.attachStream(&stream2);
    ASSERT_TRUE(reader.loadHeader());
    ASSERT_TRUE(reader.decodeElementImage(1, out.data()));
    EXPECT_EQ(out, expected(l, second, SampleType::UInt16, whole(l)));
    Region r{0, 1, 2, 1};
    ASSERT_TRUE(reader.decodeElementRegion(1, out.data(), r));
    // The region is one row of 3 samples, 6 bytes; the rest of the buffer still holds the previous
    // decode.
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
              expected(l, second, SampleType::UInt16, r));
    EXPECT_FALSE(reader.decodeElementImage(2, out.data()));
    EXPECT_FALSE(reader.decodeElementRegion(8, out.data(), r));
    EXPECT_FALSE(reader.decodeElementRegion(-1, out.data(), r));
}

// Elements of different depths and packings back to back, the first with
// both paddings: each decodes from its own offset in its own sample type.
TEST(ReaderElements, BackToBackElementsOfDifferentLayouts) {
    // Builds 5 x 3 layouts that differ in components, depth and packing, and so in line size: 20
    // bytes for the 10-bit RGB, 10 for the 16-bit luma and 20 for the 8-bit RGBA.
    auto element = [](uint8_t descriptor, uint8_t depth, uint16_t packing) {
        Layout l = sized(5, 3);
        l.descriptor = descriptor;
        l.bitDepth = depth;
        l.packing = packing;
        return l;
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        std::vector<Layout> layouts = {element(50, 10, 1), element(6, 16, 0), element(51, 8, 0)};
        layouts[0].bigEndian = big;  // the file's byte order, for every element
        layouts[0].endOfLinePadding = 4;
        // An odd number of bytes, so the gap after element 0 is no whole number of samples or
        // words, and element 1 has to be located by its recorded offset.
        layouts[0].endOfImagePadding = 13;
        const std::vector<std::vector<uint64_t>> samples = {randomSamples(layouts[0], 1), randomSamples(layouts[1], 2),
                                                            randomSamples(layouts[2], 3)};
        MemoryInStream stream(file(layouts, samples));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        ASSERT_EQ(reader.header.elementCount(), 3);
        // decodeElementImage takes no type and writes the element's own, with 10-bit samples in
        // UInt16. The table has to match that choice, since it sets the size of the buffer.
        const SampleType types[] = {SampleType::UInt16, SampleType::UInt16, SampleType::UInt8};
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE(e);
            const std::vector<uint8_t> want = expected(layouts[e], samples[e], types[e], whole(layouts[e]));
            std::vector<uint8_t> out(want.size(), 0xCD);
            ASSERT_TRUE(reader.decodeElementImage(e, out.data()));
            EXPECT_EQ(out, want);
        }
    }
}

TEST(ReaderUserData, ReadsUserSizeBytesAfterHeader) {
    Layout l;
    l.width = 1;
    // These bytes follow the header directly, so the first four serve as the user data and the
    // other three must not be read with it.
    std::vector<uint8_t> data = {'u', 's', 'e', 'r', 1, 2, 3};
    dpx::HeaderRecord h = header(l, data.size());
    h.userSize = 4;
    MemoryInStream stream(file(h, data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    char user[4] = {};
    ASSERT_TRUE(reader.loadUserData(user));
    EXPECT_EQ(std::string(user, 4), "user");

    // Edits the loaded record, not the file: loadUserData goes by the size in reader.header at the
    // time of the call. With size 0 it succeeds without touching the stream or the buffer, so null
    // is accepted.
    reader.header.userSize = 0;
    const int seeks = stream.seeks;
    EXPECT_TRUE(reader.loadUserData(nullptr));
    EXPECT_EQ(stream.seeks, seeks);

    reader.header.userSize = 100;  // more than the file holds
    std::vector<char> big(100);
    EXPECT_FALSE(reader.loadUserData(big.data()));
}

TEST(ReaderStream, FetchAndByteOrder) {
    Layout l;
    l.bitDepth = 12;
    l.packing = 1;
    l.bigEndian = true;
    l.descriptor = 6;
    l.width = 4;
    // Four 12-bit samples in method A take 8 bytes, each in the upper bits of a 16-bit unit: 0x123
    // is stored as 0x1230.
    const auto bytes = file(l, {0x123, 0x456, 0x789, 0xABC});
    MemoryInStream stream(bytes);
    dpx::HeaderRecord h;
    ASSERT_TRUE(h.readFrom(stream));
    dpx::ElementReadStream es(&stream);
    uint16_t units[4];
    // The offset and size are in bytes, counted from the start of the element: 2 skips the first
    // unit and 6 brings the other three, in machine order.
    ASSERT_TRUE(es.fetch(h, 0, 2, units, 6));
    EXPECT_EQ(units[0], 0x4560);
    EXPECT_EQ(units[2], 0xABC0);
    ASSERT_TRUE(es.fetchRaw(h, 0, 0, units, 2));
    EXPECT_EQ(units[0], 0x1230);
    // Bytes 6 to 9 are asked for, but the data ends after byte 7; a partly available range is a
    // failure, not a short read.
    EXPECT_FALSE(es.fetch(h, 0, 6, units, 4));   // past the end
    EXPECT_FALSE(es.fetch(h, 8, 0, units, 2));   // no element 8
    EXPECT_FALSE(es.fetch(h, -1, 0, units, 2));

    // Units by depth: 10-bit and 12-bit packed data reverse 4-byte words.
    h.elements[0].bitDepth = 10;
    uint8_t word[4] = {1, 2, 3, 4};
    // Works on the buffer alone and takes the depth and byte order from the header, so changing
    // bitDepth in the record is enough to try each unit size.
    dpx::ElementReadStream::matchByteOrder(h, 0, word, 4);
    EXPECT_EQ(word[0], 4);
    h.elements[0].bitDepth = 8;
    dpx::ElementReadStream::matchByteOrder(h, 0, word, 4);
    // Still 4 from the swap above, since 8-bit data is left as it is; a second reversal would have
    // brought back 1.
    EXPECT_EQ(word[0], 4);
    h.elements[0].bitDepth = 64;
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    dpx::ElementReadStream::matchByteOrder(h, 0, eight, 8);
    // The whole 8 bytes are reversed. Swapping them as two 4-byte words would put 4 here.
    EXPECT_EQ(eight[0], 8);
}

// Follows one reader through its states: no stream, a loaded stream and then a detached one. Calls
// without a stream return false and do not crash.
TEST(ReaderLifecycle, AttachDropsCodecsAndNullStreamFails) {
    dpx::Reader reader;
    EXPECT_FALSE(reader.loadHeader());
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(reader.decodeImage(out.data(), SampleType::UInt8, 50));
    Layout l;
    l.bitDepth = 10;
    l.packing = 1;
    l.width = 2;
    l.height = 2;
    const auto samples = randomSamples(l, 9);
    MemoryInStream stream(file(l, samples));
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    ASSERT_TRUE(reader.decodeImage(out.data(), SampleType::UInt16, 50));
    // Decoding 10-bit samples goes through a codec, which the reader keeps in the element's slot.
    // An 8-bit image read as UInt8 needs no conversion and would not suit this check.
    EXPECT_NE(reader.codecs[0], nullptr);
    reader.attachStream(nullptr);
    // The kept codec and the element stream belong to the stream just detached, so both must be
    // gone before another one is attached.
    EXPECT_EQ(reader.codecs[0], nullptr);
    EXPECT_EQ(reader.elementStream, nullptr);
    EXPECT_FALSE(reader.decodeImage(out.data(), SampleType::UInt16, 50));
}

// Whole-rows byte swapping in chunks: every sample of every type reversed,
// including the last, partial chunk; 8-bit samples left alone.
TEST(ReaderRoutes, SwapChunksCoverEverySample) {
    for (SampleType t : kTypes) {
        const size_t size = typeSize(t);
        const uint64_t chunk = static_cast<uint64_t>(dpx::swapChunkSamples(size));
        // Covers less than one chunk, exactly one, one with a partial chunk after it, and two
        // followed by a single sample. For 16-bit samples a chunk is 131072, so the last count is
        // 262145.
        for (uint64_t samples : {uint64_t(1), uint64_t(5000), chunk, chunk + 904, 2 * chunk + 1}) {
            SCOPED_TRACE(::testing::Message() << int(t) << " x " << samples);
            std::vector<uint8_t> data(samples * size);
            // Steps of 7 give the bytes within a sample different values, so a sample that was not
            // reversed, or reversed twice, cannot look right.
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
            std::vector<uint8_t> want = data;
            if (size > 1)
                for (size_t i = 0; i < samples; ++i) std::reverse(want.begin() + i * size, want.begin() + (i + 1) * size);
            // The length is given in samples, not bytes; the type number tells how many bytes each
            // one has.
            dpx::swapImageBuffer(static_cast<int32_t>(t), data.data(), samples);
            EXPECT_EQ(data, want);
        }
    }
}

// The codec takes only regions inside the raster as stored, even where the
// data after the element would serve the rows asked for.
TEST(ReaderRoutes, CodecRefusesRegionsOutsideTheRaster) {
    for (uint8_t depth : {8, 10, 16}) {
        SCOPED_TRACE(int(depth));
        Layout l = sized(3, 2);
        l.bitDepth = depth;
        l.endOfImagePadding = 4096;  // bytes enough for rows and columns past the raster
        MemoryInStream stream(file(l, rampSamples(l)));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        // Each region breaks a bound by one step, lies wholly outside, or has a right edge at the
        // largest int32_t, where computing right + 1 in 32 bits would overflow. The codec does not
        // clip or reorder a region.
        const Region regions[] = {
            {0, 0, 3, 1},    // right == width
            {0, 0, 2, 2},    // bottom == height
            {-1, 0, 2, 1},   // negative left
            {0, -1, 2, 1},   // negative top
            {-4, -4, -1, -1},
            {3, 0, 3, 0},    // one column just past
            {0, 2, 2, 2},    // one row just past
            {0, 0, 2147483647, 1},
        };
        for (const Region& r : regions) {
            SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
            std::vector<uint16_t> out(64, 0xABCD);
            const int reads = stream.reads, seeks = stream.seeks;
            // A new codec for each region, so the reason it reports cannot be left over from the
            // previous one.
            dpx::Codec codec;
            EXPECT_FALSE(codec.decode(reader.header, *reader.elementStream, 0, r, out.data(), SampleType::UInt16));
            EXPECT_EQ(dpx::ReadError::RegionOutsideImage, codec.failure());
            EXPECT_EQ(reads, stream.reads);
            EXPECT_EQ(seeks, stream.seeks);
            EXPECT_EQ(std::vector<uint16_t>(64, 0xABCD), out);
        }
        // The whole 3 x 2 raster decodes from the same stream, which shows that the refusals above
        // come from the regions and not from the file.
        std::vector<uint16_t> out(64);
        dpx::Codec codec;
        EXPECT_TRUE(codec.decode(reader.header, *reader.elementStream, 0, {0, 0, 2, 1}, out.data(), SampleType::UInt16));
    }
}

// Tight 12 and 16-bit lines whose size is no whole number of words read back
// as the writer wrote them, whatever the other records say: the data of an
// element past numberOfElements (element 0 unused), or an element defined and
// never written, whose undefined data offset bounds nothing.
TEST(ReaderLayouts, TightLinesBesideOtherRecords) {
    // The tested element is element 1 in the first shape and element 0 in the other two, and what
    // varies is which of the records around it are defined or written.
    enum class Shape { ZeroUnusedNextFollows, NeverWritten, NeverWrittenNextFollows };
    struct Case {
        const char* name;
        Shape shape;
    } shapes[] = {{"element 0 unused, element 2 after", Shape::ZeroUnusedNextFollows},
                  {"element 1 never written", Shape::NeverWritten},
                  {"element 1 never written, element 2 after", Shape::NeverWrittenNextFollows}};
    const std::pair<uint8_t, uint16_t> depths[] = {{12, 1}, {12, 2}, {16, 0}};
    for (const Case& c : shapes)
        for (auto [depth, packing] : depths) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << int(depth) << "/" << packing);
            // Tight, the element takes 4 x 6 = 24 bytes; with lines padded to 8 bytes it would
            // need 3 x 8 + 6 = 30. The data of a following element could fill that gap, so the
            // reader has to recognise where that element begins.
            Layout tested = sized(3, 4);  // lines of 6 bytes
            tested.descriptor = 6;
            tested.bitDepth = depth;
            tested.packing = packing;
            Layout other = tested;
            other.descriptor = 4;
            other.bitDepth = 16;
            other.packing = 0;
            // With index 1 the other element becomes element 2 and element 0 stays undefined.
            const int index = c.shape == Shape::ZeroUnusedNextFollows ? 1 : 0;
            std::vector<uint16_t> samples, next(12, 0x5A5A);
            // Samples are widened to 16 bits with their own top bits repeated, so they survive the
            // trip through 12 bits exactly: 0xABCA is stored as 0xABC and widens to 0xABCA again.
            // An arbitrary value such as 0xABCD would come back changed.
            for (uint64_t s : randomSamples(tested, 7)) samples.push_back(static_cast<uint16_t>(widen16(depth, s)));

            kestrix::test::MemoryOutStream out;
            dpx::Writer w;
            w.setOutStream(&out);
            w.setFileInformation("tight.dpx", "2026:01:02:03:04:05UTC", nullptr, nullptr, nullptr, 0xFFFFFFFF, false);
            w.setImageSize(3, 4);
            defineElement(w, index, tested);
            defineElement(w, index + 1, other);
            // Here element 1 is defined but never written, and element 2 is the one whose data
            // follows.
            if (c.shape == Shape::NeverWrittenNextFollows) defineElement(w, 2, other);
            ASSERT_TRUE(w.writeHeader());
            ASSERT_TRUE(w.writeElement(index, samples.data(), SampleType::UInt16));
            // In the remaining shape the file ends with the tested element, and the record of
            // element 1 keeps its undefined offset.
            if (c.shape != Shape::NeverWritten) {
                ASSERT_TRUE(w.writeElement(2, next.data(), SampleType::UInt16));
            }
            ASSERT_TRUE(w.finish());

            MemoryInStream stream(out.bytes);
            dpx::Reader reader;
            reader.attachStream(&stream);
            ASSERT_TRUE(reader.loadHeader());
            // Filled with 1 so that samples the decode does not write are unlikely to match.
            std::vector<uint16_t> decoded(samples.size(), 1);
            ASSERT_TRUE(reader.decodeElementImage(index, decoded.data())) << dpx::readErrorText(reader.lastError());
            EXPECT_EQ(samples, decoded);
        }
}
