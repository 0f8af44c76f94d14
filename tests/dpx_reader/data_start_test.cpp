// Where the reader takes an element's data from: files whose data begin
// inside the 2048-byte header, shorter than it, and element 0 whose data
// offset is 0 or undefined.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"

using dpx::ReadError;
using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// The header cut to its first 1664 bytes, the data right after it, as ffmpeg
// writes its files.
std::vector<uint8_t> dataAt1664(const Layout& l, const std::vector<uint64_t>& samples,
                                void (*edit)(dpx::HeaderRecord&) = nullptr) {
    const std::vector<uint8_t> data = elementData(l, samples);
    dpx::HeaderRecord h = header(l, data.size());
    h.imageOffset = 1664;
    h.elements[0].dataOffset = 1664;
    h.fileSize = static_cast<uint32_t>(1664 + data.size());
    if (edit) edit(h);
    std::vector<uint8_t> bytes = file(h, {});
    bytes.resize(1664);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The reason a decode of element 0 of `bytes` fails, None when it decodes as
// `samples` say; canDecode agrees, and a refused decode leaves the buffer.
ReadError decodeReason(const std::vector<uint8_t>& bytes, const Layout& l, const std::vector<uint64_t>& samples,
                       SampleType type) {
    MemoryInStream stream(bytes);
    dpx::Reader reader;
    reader.attachStream(&stream);
    EXPECT_TRUE(reader.loadHeader());
    const bool decodable = reader.canDecode(0, type);
    const ReadError refusal = reader.lastError();
    const Region r = whole(l);
    std::vector<uint8_t> out(static_cast<size_t>(l.width) * l.height * components(l) * typeSize(type), 0xCD);
    const bool done = reader.decodeImage(out.data(), type, l.descriptor);
    EXPECT_EQ(done, reader.lastError() == ReadError::None);
    if (!decodable) {
        EXPECT_EQ(refusal, reader.lastError());
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
    }
    if (done) {
        EXPECT_EQ(expected(l, samples, type, r), out);
    }
    return reader.lastError();
}

Layout layout(uint32_t width, uint32_t height, uint8_t depth, uint16_t packing, uint8_t descriptor, bool big) {
    Layout l = sized(width, height, big);
    l.bitDepth = depth;
    l.packing = packing;
    l.descriptor = descriptor;
    l.wordAlignLines = depth == 8;  // as ffmpeg writes 8-bit lines
    return l;
}

}  // namespace

// Files smaller than the header, data at 1664: every depth and layout that
// ffmpeg writes that small decodes, on both routes and in both byte orders.
TEST(DataStart, FilesShorterThanTheHeaderDecode) {
    const Layout layouts[] = {
        layout(5, 1, 8, 0, 50, false),   layout(1, 3, 8, 0, 50, false),  layout(67, 5, 8, 0, 6, false),
        layout(7, 3, 8, 0, 51, false),   layout(8, 8, 10, 1, 50, false), layout(8, 8, 10, 1, 50, true),
        layout(13, 5, 10, 1, 6, false),  layout(4, 3, 12, 1, 50, true),  layout(4, 3, 16, 0, 50, true),
        layout(9, 2, 16, 0, 6, false),
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(::testing::Message() << l.width << "x" << l.height << " " << int(l.bitDepth) << "-bit, "
                                          << components(l) << " components" << (l.bigEndian ? ", big-endian" : ""));
        const auto samples = randomSamples(l, l.width * 31 + l.height);
        const std::vector<uint8_t> bytes = dataAt1664(l, samples);
        ASSERT_LT(bytes.size(), 2048u);
        for (SampleType type : {SampleType::UInt8, SampleType::UInt16, SampleType::Float32})
            EXPECT_EQ(ReadError::None, decodeReason(bytes, l, samples, type)) << int(type);
        // A band in the middle, as a host decodes.
        if (l.height > 2) {
            const Region band{0, 1, static_cast<int32_t>(l.width) - 1, 1};
            bool ok = false;
            EXPECT_EQ(expected(l, samples, SampleType::UInt16, band), decode(bytes, SampleType::UInt16, band, &ok));
            EXPECT_TRUE(ok);
        }
        // Half the data missing: the decode fails, the header still reads.
        std::vector<uint8_t> cut = bytes;
        cut.resize(1664 + (bytes.size() - 1664) / 2);
        EXPECT_EQ(ReadError::DataPastEndOfFile, decodeReason(cut, l, samples, SampleType::UInt16));
    }
}

// Element 0 whose data offset is 0 or undefined starts at imageOffset, when
// that lies past the generic header; otherwise it is refused, before anything
// is read. Only element 0 falls back, and only from those two values.
TEST(DataStart, ElementZeroWithoutDataOffsetTakesImageOffset) {
    struct Case {
        const char* name;
        uint32_t imageOffset;
        uint32_t dataOffset;
        ReadError reason;
    };
    const Case cases[] = {
        {"data offset 0", 2048, 0, ReadError::None},
        {"data offset undefined", 2048, 0xFFFFFFFF, ReadError::None},
        {"both 0", 0, 0, ReadError::NoDataOffset},
        {"imageOffset inside the generic header", 100, 0, ReadError::NoDataOffset},
        {"imageOffset one byte short of its end", 1663, 0xFFFFFFFF, ReadError::NoDataOffset},
        {"both undefined", 0xFFFFFFFF, 0xFFFFFFFF, ReadError::NoDataOffset},
        {"imageOffset past the end of the file", 100000, 0, ReadError::DataPastEndOfFile},
        {"data offset inside the header: no fallback", 2048, 100, ReadError::NoDataOffset},
        {"data offset 1663: no fallback", 2048, 1663, ReadError::NoDataOffset},
        {"imageOffset differs from data offset: the data offset holds", 4000, 2048, ReadError::None},
    };
    for (const Case& c : cases) {
        for (bool big : {false, true}) {
            // 8-bit as UInt8 reads whole rows; as UInt16, and 10-bit, row by row.
            for (const Layout& l : {layout(6, 4, 8, 0, 50, big), layout(7, 3, 10, 1, 50, big)}) {
                SCOPED_TRACE(::testing::Message() << c.name << ", " << int(l.bitDepth) << "-bit"
                                                  << (big ? ", big-endian" : ""));
                const auto samples = randomSamples(l, 11);
                const uint32_t imageOffset = c.imageOffset, dataOffset = c.dataOffset;
                std::vector<uint8_t> bytes = file(l, samples, [&](dpx::HeaderRecord& h) {
                    h.imageOffset = imageOffset;
                    h.elements[0].dataOffset = dataOffset;
                });
                for (SampleType type : {SampleType::UInt8, SampleType::UInt16})
                    EXPECT_EQ(c.reason, decodeReason(bytes, l, samples, type)) << int(type);
            }
        }
    }
}

// ffmpeg's small frames with data offset 0: the header read and the decode
// both go by imageOffset.
TEST(DataStart, ShortFileWithDataOffsetZero) {
    const Layout l = layout(5, 1, 8, 0, 50, false);
    const auto samples = randomSamples(l, 3);
    const auto bytes = dataAt1664(l, samples, [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0; });
    EXPECT_EQ(ReadError::None, decodeReason(bytes, l, samples, SampleType::UInt8));
}

// Elements other than 0 never fall back to imageOffset.
TEST(DataStart, OtherElementsNeedTheirOwnOffset) {
    Layout rgb = layout(4, 2, 8, 0, 50, false);
    Layout alpha = rgb;
    alpha.descriptor = 4;
    const std::vector<std::vector<uint64_t>> samples = {randomSamples(rgb, 1), randomSamples(alpha, 2)};
    for (uint32_t offset : {0u, 100u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(offset);
        MemoryInStream stream(file({rgb, alpha}, samples, [offset](dpx::HeaderRecord& h) {
            h.elements[1].dataOffset = offset;
        }));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        std::vector<uint8_t> out(4 * 2 * 3);
        EXPECT_TRUE(reader.decodeElementImage(0, out.data()));
        EXPECT_FALSE(reader.canDecode(1, SampleType::UInt8));
        EXPECT_EQ(ReadError::NoDataOffset, reader.lastError());
        EXPECT_FALSE(reader.decodeElementImage(1, out.data()));
        EXPECT_EQ(ReadError::NoDataOffset, reader.lastError());
    }
}
