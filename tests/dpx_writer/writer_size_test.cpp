// Writer::elementDataSize: the bytes writeElement writes, asked beforehand,
// for every depth and packing; and the elements it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/dpx_fixture.h"

namespace {

namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::MemoryOutStream;

// A 16 x 3 luma element: line sizes tell packed from filled 10-bit data.
TEST(WriterSize, EveryDepthAndPackingMatchesWhatIsWritten) {
  // The byte counts are worked out by hand as line bytes times 3 lines plus paddings. Sixteen
  // 10-bit samples packed are 160 bits, 20 bytes; filled, three to a word, they need six words, 24
  // bytes. Filled 12-bit samples take two bytes each, 32 a line.
  struct Case {
    const char *name;
    uint8_t depth;
    uint16_t packing;
    uint32_t eol, eoi;
    uint64_t bytes;
  } cases[] = {
      {"8-bit", 8, 0, 0, 0, 16 * 3},
      {"8-bit, padding", 8, 0, 3, 100, (16 + 3) * 3 + 100},
      {"10-bit packed", 10, 0, 0, 0, 20 * 3},
      {"10-bit filled A", 10, 1, 0, 0, 24 * 3},
      {"10-bit filled B", 10, 2, 0, 0, 24 * 3},
      {"12-bit packed", 12, 0, 0, 0, 24 * 3},
      {"12-bit filled A", 12, 1, 0, 0, 32 * 3},
      {"12-bit filled B, padding", 12, 2, 4, 8, (32 + 4) * 3 + 8},
      {"16-bit", 16, 0, 0, 0, 32 * 3},
      {"32-bit", 32, 0, 0, 0, 64 * 3},
      {"64-bit", 64, 0, 0, 0, 128 * 3},
  };
  const std::vector<uint16_t> samples(16 * 3 * 2,
                                      0x1234); // room for any end-of-line gap
  for (const Case &c : cases) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << (big ? ", big-endian" : ""));
      MemoryOutStream out;
      dpx::Writer w;
      Layout setup;
      setup.descriptor = 6;
      setup.bitDepth = c.depth;
      setup.packing = c.packing;
      setup.endOfLinePadding = c.eol;
      setup.endOfImagePadding = c.eoi;
      setup.width = 16;
      setup.height = 3;
      setup.bigEndian = big;
      fixture::startFile(w, out, setup);
      uint64_t bytes = 0;
      // The size is asked for before writeHeader: it needs only the element definition and the
      // image size.
      ASSERT_TRUE(w.elementDataSize(0, bytes));
      EXPECT_EQ(bytes, c.bytes);
      ASSERT_TRUE(w.writeHeader());
      ASSERT_TRUE(w.writeElement(0, samples.data(), dpx::SampleType::UInt16));
      // Checked against the stream as well as the table, so the answer and the actual writing
      // cannot drift apart.
      EXPECT_EQ(out.afterHeader().size(), bytes);
      EXPECT_EQ(w.fileOffset, 2048 + bytes);
    }
  }
}

// Each row has one reason to be refused, so a lost check shows under its own name. In the last row
// width times height is already close to 2^64, and eight bytes a sample take it past what a
// uint64_t can count.
TEST(WriterSize, Refusals) {
  struct Case {
    const char *name;
    int index;
    uint8_t depth;
    int encoding;
    uint32_t width, height;
    uint8_t descriptor;
  } cases[] = {
      {"index 8", 8, 8, 0, 4, 2, 50},
      {"index -1", -1, 8, 0, 4, 2, 50},
      {"unused element", 1, 8, 0, 4, 2, 50},
      {"run-length encoded", 0, 8, 1, 4, 2, 50},
      {"1-bit", 0, 1, 0, 4, 2, 50},
      {"24-bit", 0, 24, 0, 4, 2, 50},
      {"no width", 0, 8, 0, 0, 2, 50},
      {"no height", 0, 16, 0, 4, 0, 50},
      {"past 64 bits", 0, 64, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 156},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryOutStream out;
    dpx::Writer w;
    Layout setup;
    setup.descriptor = c.descriptor;
    setup.bitDepth = c.depth;
    setup.encoding = c.encoding;
    setup.width = c.width;
    setup.height = c.height;
    setup.bigEndian = false;
    fixture::startFile(w, out, setup);
    // A marker that no refusal may overwrite: callers keep their old value when the result is
    // false.
    uint64_t bytes = 777;
    EXPECT_FALSE(w.elementDataSize(c.index, bytes));
    EXPECT_EQ(bytes, 777u);
  }
  // Countable but past the 32-bit file size: the size is given, and
  // writeElement refuses the element before writing any of it.
  MemoryOutStream out;
  dpx::Writer w;
  Layout setup;
  setup.descriptor = 6;
  setup.width = 0xFFFFFFFFu;
  setup.height = 0xFFFFFFFFu;
  setup.bigEndian = false;
  fixture::startFile(w, out, setup);
  uint64_t bytes = 0;
  ASSERT_TRUE(w.elementDataSize(0, bytes));
  // A line of 2^32 - 1 bytes is rounded up to 2^32, and that many lines give 2^64 - 2^32, which
  // still fits.
  EXPECT_EQ(bytes,
            uint64_t(0x100000000u) * 0xFFFFFFFFu); // lines padded to a word
  ASSERT_TRUE(w.writeHeader());
  // One byte is enough, because the refusal must come before the buffer is read.
  const uint8_t one = 0;
  EXPECT_FALSE(w.writeElement(0, &one, dpx::SampleType::UInt8));
  EXPECT_EQ(out.afterHeader().size(), 0u);
}

} // namespace
