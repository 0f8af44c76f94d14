// A decode that runs out of memory: std::bad_alloc leaves the reader, with
// OutOfMemory as its reason, and the reader stays usable. This program
// replaces operator new so that large allocations fail on request; it is a
// test program of its own for that reason.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"

namespace {

std::atomic<bool> gRefuseLarge{false};
constexpr std::size_t kLarge = std::size_t(1) << 30;

}  // namespace

void* operator new(std::size_t size) {
    if (gRefuseLarge && size >= kLarge) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using dpx::ReadError;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// A 4 x 2 luma element of 64-bit samples whose header then says its lines
// hold 2^27 samples, so that decoding `huge` needs a buffer of 1 GiB. It is
// refused before anything is read into the caller's buffer (a small one
// stands in for what the region needs); afterwards the same reader decodes
// `real` of the true image.
void expectRefusedThenUsable(uint16_t orientation, dpx::Region huge, SampleType type, dpx::Region real) {
    Layout l;
    l.descriptor = 6;
    l.bitDepth = 64;
    l.width = 4;
    l.height = 2;
    l.orientation = orientation;
    const auto data = elementData(l, std::vector<uint64_t>(8, 0));
    MemoryInStream stream(file(header(l, data.size()), data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    reader.header.pixelsPerLine = uint32_t(1) << 27;

    std::vector<uint8_t> out(64, 0xCD);
    gRefuseLarge = true;
    EXPECT_THROW(reader.decodeRegion(out.data(), type, huge, 6), std::bad_alloc);
    gRefuseLarge = false;
    EXPECT_EQ(reader.lastError(), ReadError::OutOfMemory);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));

    reader.header.pixelsPerLine = 4;
    EXPECT_TRUE(reader.decodeRegion(out.data(), type, real, 6));
    EXPECT_EQ(reader.lastError(), ReadError::None);
}

}  // namespace

// One line of 2^27 64-bit samples: a converting row needs a 1 GiB buffer.
TEST(ReaderMemory, RowBufferThatCannotBeHadThrowsWithItsReason) {
    expectRefusedThenUsable(0, {0, 0, (1 << 27) - 1, 0}, SampleType::UInt8, {0, 0, 3, 1});
}

// Orientation 4: one picture column is one stored line of 2^27 samples, and
// the band it is transposed from takes 1 GiB. The picture is 2 x 4.
TEST(ReaderMemory, TransposingBandThatCannotBeHadThrowsWithItsReason) {
    expectRefusedThenUsable(4, {0, 0, 0, (1 << 27) - 1}, SampleType::Float64, {0, 0, 1, 3});
}
