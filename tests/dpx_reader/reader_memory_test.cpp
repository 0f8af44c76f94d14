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

TEST(ReaderMemory, RowBufferThatCannotBeHadThrowsWithItsReason) {
    // One line of 2^27 64-bit samples: a converting row needs a 1 GiB buffer.
    Layout l;
    l.descriptor = 6;
    l.bitDepth = 64;
    l.width = 4;
    l.height = 2;
    const auto data = elementData(l, std::vector<uint64_t>(8, 0));
    dpx::HeaderRecord h = header(l, data.size());
    MemoryInStream stream(file(h, data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    reader.header.pixelsPerLine = uint32_t(1) << 27;

    // The row buffer is refused before anything is read into the caller's
    // buffer, so a small one stands in for the 128 MiB the region needs.
    std::vector<uint8_t> out(64, 0xCD);
    dpx::Region row{0, 0, (1 << 27) - 1, 0};
    gRefuseLarge = true;
    EXPECT_THROW(reader.decodeRegion(out.data(), SampleType::UInt8, row, 6), std::bad_alloc);
    gRefuseLarge = false;
    EXPECT_EQ(reader.lastError(), ReadError::OutOfMemory);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));

    // The same reader decodes the real image afterwards.
    reader.header.pixelsPerLine = 4;
    dpx::Region image{0, 0, 3, 1};
    EXPECT_TRUE(reader.decodeRegion(out.data(), SampleType::UInt8, image, 6));
    EXPECT_EQ(reader.lastError(), ReadError::None);
}
