// Every orientation code decodes as the picture it shows: row 0 at the top,
// column 0 at the left, through every decoding route, in bands that fail
// cleanly, with any number of pool threads.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "dpx/reader.h"
#include "internal/orientation.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"

using dpx::ReadError;
using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

struct PoolSize {
    explicit PoolSize(int n) { IlmThread::ThreadPool::globalThreadPool().setNumThreads(n); }
    ~PoolSize() { IlmThread::ThreadPool::globalThreadPool().setNumThreads(0); }
};

const uint16_t kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFF, 9};

// Regions of a 7 x 5 picture, some given with their corners the other way round.
const Region kRegions[] = {
    {0, 0, 6, 4},  // whole picture
    {2, 1, 5, 3},  // inside
    {5, 3, 1, 1},  // corners swapped
    {0, 2, 6, 2},  // one full row
    {3, 4, 5, 4},  // part of the last row
    {4, 0, 4, 4},  // one full column
    {0, 1, 0, 3},  // part of the first column
    {6, 0, 6, 0},  // the top right pixel
};

struct Route {
    const char* name;
    uint8_t depth;
    uint16_t packing;
    uint8_t descriptor;
    SampleType type;
};
const Route kRoutes[] = {
    {"8-bit whole rows", 8, 0, 50, SampleType::UInt8},
    {"8-bit luma whole rows", 8, 0, 6, SampleType::UInt8},
    {"16-bit whole rows", 16, 0, 51, SampleType::UInt16},
    {"8-bit as UInt16", 8, 0, 50, SampleType::UInt16},
    {"16-bit luma as Float32", 16, 0, 6, SampleType::Float32},
    {"16-bit as UInt8", 16, 0, 50, SampleType::UInt8},
    {"10-bit filled A", 10, 1, 50, SampleType::UInt16},
    {"10-bit filled B as UInt8", 10, 2, 51, SampleType::UInt8},
    {"10-bit packed", 10, 0, 50, SampleType::UInt16},
    {"12-bit packed as UInt32", 12, 0, 51, SampleType::UInt32},
    {"12-bit filled B as Float64", 12, 2, 50, SampleType::Float64},
};

// Decodes every region of the picture stored with every code and compares it
// with the region cut from the picture itself.
TEST(Orientation, EveryCodeEveryRouteGivesThePictureAsSeen) {
    for (int threads : {0, 4}) {
        PoolSize pool(threads);
        for (const Route& route : kRoutes) {
            for (bool big : {false, true}) {
                Layout picture = sized(7, 5, big);
                picture.bitDepth = route.depth;
                picture.packing = route.packing;
                picture.descriptor = route.descriptor;
                const auto samples = randomSamples(picture, 11);
                for (uint16_t code : kCodes) {
                    const Layout stored = orientedLayout(picture, code);
                    const auto bytes = file(stored, storedSamples(picture, code, samples));
                    for (Region region : kRegions) {
                        SCOPED_TRACE(::testing::Message()
                                     << route.name << (big ? ", big-endian" : ", little-endian")
                                     << ", code " << code << ", " << threads << " threads, region "
                                     << region.left << "," << region.top << "," << region.right << ","
                                     << region.bottom);
                        bool ok = false;
                        const auto got = decode(bytes, route.type, region, &ok);
                        ASSERT_TRUE(ok);
                        region.normalise();
                        ASSERT_EQ(got, expected(picture, samples, route.type, region));
                    }
                }
            }
        }
    }
}

// Sizes and queries are the picture's; a region past the picture is refused.
TEST(Orientation, QueriesAndBoundsAreThePictures) {
    const Layout picture = sized(7, 5);
    const auto samples = randomSamples(picture, 3);
    for (uint16_t code : kCodes) {
        SCOPED_TRACE(code);
        MemoryInStream stream(file(orientedLayout(picture, code), storedSamples(picture, code, samples)));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        EXPECT_EQ(reader.header.imageWidth(), 7u);
        EXPECT_EQ(reader.header.imageHeight(), 5u);
        uint64_t bytes = 0;
        EXPECT_TRUE(reader.regionBufferSize(0, {0, 0, 6, 4}, SampleType::UInt8, bytes));
        EXPECT_EQ(bytes, 7u * 5 * 3);
        std::vector<uint8_t> out(7 * 5 * 3, 0xCD);
        Region outside{0, 0, 4, 6};  // the stored size
        EXPECT_FALSE(reader.decodeRegion(out.data(), SampleType::UInt8, outside, 50));
        EXPECT_EQ(reader.lastError(), ReadError::RegionOutsideImage);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
        EXPECT_TRUE(reader.decodeImage(out.data(), SampleType::UInt8, 50));
        EXPECT_EQ(out, expected(picture, samples, SampleType::UInt8, {0, 0, 6, 4}));
    }
}

// A mirrored line longer than 2^31 pixels: its first pixel seen is stored
// where no Region reaches. Refused before anything is read.
TEST(Orientation, StoredCornerPastARegionsReachIsRefused) {
    Layout l = sized(4, 1);
    l.descriptor = 6;
    l.orientation = 1;
    const auto data = elementData(l, randomSamples(l, 1));
    MemoryInStream stream(file(header(l, data.size()), data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    reader.header.pixelsPerLine = 0xC0000000u;
    uint8_t out = 0xCD;
    Region first{0, 0, 0, 0};
    EXPECT_FALSE(reader.decodeRegion(&out, SampleType::UInt8, first, 6));
    EXPECT_EQ(reader.lastError(), ReadError::SizeTooLarge);
    EXPECT_EQ(out, 0xCD);
}

// A failed read: transposed codes leave the picture untouched (one band
// here); the others keep the failure rule of their route.
TEST(Orientation, FailedReadLeavesTransposedPicturesUntouched) {
    Layout picture = sized(6, 10);
    picture.bitDepth = 10;
    picture.packing = 1;
    const auto samples = randomSamples(picture, 5);
    for (uint16_t code : {4, 5, 6, 7}) {
        SCOPED_TRACE(code);
        const Layout stored = orientedLayout(picture, code);
        const auto data = elementData(stored, storedSamples(picture, code, samples));
        MemoryInStream stream(file(header(stored, data.size()), data));
        stream.failFrom = 2048 + data.size() / 2;
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        std::vector<uint8_t> out(6 * 10 * 3 * 2, 0xCD);
        EXPECT_FALSE(reader.decodeImage(out.data(), SampleType::UInt16, 50));
        EXPECT_EQ(reader.lastError(), ReadError::StreamFailed);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xCD));
    }
}

// The stored raster of a picture of `pixel`-byte pixels, as a decoder of
// stored rectangles that can be told to fail at its n-th call.
class StoredRaster : public dpx::StoredDecoder {
public:
    StoredRaster(const Layout& stored, size_t pixel, std::vector<uint8_t> bytes)
        : stored_(stored), pixel_(pixel), bytes_(std::move(bytes)) {}

    dpx::ReadError decode(const Region& r, void* buffer) const override {
        if (++calls == failAt) return ReadError::StreamFailed;
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LT(static_cast<uint32_t>(r.right), stored_.width);
        EXPECT_LT(static_cast<uint32_t>(r.bottom), stored_.height);
        unsigned char* out = static_cast<unsigned char*>(buffer);
        const size_t run = (static_cast<size_t>(r.right) - r.left + 1) * pixel_;
        for (int32_t v = r.top; v <= r.bottom; ++v, out += run)
            std::memcpy(out, bytes_.data() + (static_cast<size_t>(v) * stored_.width + r.left) * pixel_, run);
        return ReadError::None;
    }

    mutable int calls = 0;
    int failAt = 0;

private:
    Layout stored_;
    size_t pixel_;
    std::vector<uint8_t> bytes_;
};

// Pixels of `pixel` random bytes each, of a picture the size of `layout`.
std::vector<uint8_t> randomPixels(const Layout& layout, size_t pixel, uint32_t seed) {
    Layout bytes = layout;
    bytes.descriptor = 0;  // one component: one byte a sample
    bytes.width = layout.width * static_cast<uint32_t>(pixel);
    const auto samples = randomSamples(bytes, seed);
    return std::vector<uint8_t>(samples.begin(), samples.end());
}

// The picture's pixels laid out as orientation `code` stores them.
std::vector<uint8_t> storedPixels(const Layout& layout, uint16_t code, const std::vector<uint8_t>& picture,
                                  size_t pixel) {
    Layout indexes = layout;  // one sample a pixel: its index in the picture
    indexes.descriptor = 6;
    std::vector<uint64_t> index(static_cast<size_t>(layout.width) * layout.height);
    for (size_t i = 0; i < index.size(); ++i) index[i] = i;
    const auto where = storedSamples(indexes, code, index);
    std::vector<uint8_t> stored(picture.size());
    for (size_t k = 0; k < where.size(); ++k)
        std::copy_n(picture.begin() + where[k] * pixel, pixel, stored.begin() + k * pixel);
    return stored;
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& picture, uint32_t width, size_t pixel, const Region& r) {
    std::vector<uint8_t> out;
    const size_t run = (static_cast<size_t>(r.right) - r.left + 1) * pixel;
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        const auto row = picture.begin() + (static_cast<size_t>(y) * width + r.left) * pixel;
        out.insert(out.end(), row, row + run);
    }
    return out;
}

// Bands of a few rows and every pixel size from 1 to 64 bytes (1 to 8
// components of every sample type): the bands put together are the picture.
TEST(Orientation, BandsOfEveryPixelSizeMakeThePicture) {
    PoolSize pool(3);
    const SampleType types[] = {SampleType::UInt8, SampleType::UInt16, SampleType::Float32,
                                SampleType::Float64};
    const uint8_t descriptors[] = {6, 150, 50, 51, 153, 154, 155, 156};  // 1 to 8 components
    for (SampleType type : types) {
        for (uint8_t descriptor : descriptors) {
            Layout layout = sized(37, 23);
            layout.descriptor = descriptor;
            const size_t pixel = typeSize(type) * static_cast<size_t>(components(layout));
            const auto picture = randomPixels(layout, pixel, 7);
            for (uint16_t code : kCodes) {
                const Layout stored = orientedLayout(layout, code);
                const dpx::HeaderRecord h = header(stored, 0);
                const auto raster = storedPixels(layout, code, picture, pixel);
                for (const Region& small : kRegions) {
                    Region r = small;  // grown to the 37 x 23 picture
                    r.normalise();
                    r = {r.left * 5, r.top * 4, r.right * 5 + 4, r.bottom * 4 + 2};
                    const size_t rowBytes = (static_cast<size_t>(r.right) - r.left + 1) * pixel;
                    for (size_t band : {size_t(1), 3 * rowBytes + 1, size_t(1) << 30}) {
                        SCOPED_TRACE(::testing::Message() << "pixel " << pixel << ", code " << code
                                                          << ", band bytes " << band << ", region "
                                                          << r.left << "," << r.top << "," << r.right << ","
                                                          << r.bottom);
                        StoredRaster source(stored, pixel, raster);
                        std::vector<uint8_t> out(rowBytes * (r.bottom - r.top + 1), 0xCD);
                        ASSERT_EQ(dpx::decodeSeen(h, 0, type, r, out.data(), source, band), ReadError::None);
                        ASSERT_EQ(out, cut(picture, layout.width, pixel, r));
                    }
                }
            }
        }
    }
}

// A band larger than one task's share is turned round by several tasks.
TEST(Orientation, LargeBandsSplitAmongTasks) {
    PoolSize pool(4);
    Layout layout = sized(301, 203);  // 16-bit RGB: 367 kB, two tasks
    const size_t pixel = 6;
    const auto picture = randomPixels(layout, pixel, 13);
    const Region all{0, 0, 300, 202};
    for (uint16_t code : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(code);
        const Layout stored = orientedLayout(layout, code);
        StoredRaster source(stored, pixel, storedPixels(layout, code, picture, pixel));
        std::vector<uint8_t> out(picture.size(), 0xCD);
        ASSERT_EQ(dpx::decodeSeen(header(stored, 0), 0, SampleType::UInt16, all, out.data(), source),
                  ReadError::None);
        EXPECT_EQ(source.calls, 1);
        EXPECT_EQ(out, picture);
    }
}

// A failure in the third band: the two bands before it are in place, the
// ones after it untouched (and the failing one, into which nothing was read).
// Mirrors and flips take bands of rows, transpositions bands of columns.
TEST(Orientation, FailingBandKeepsTheBandsAfterItUntouched) {
    const Layout layout = sized(9, 12);
    const size_t pixel = 3;
    const auto picture = randomPixels(layout, pixel, 9);
    for (uint16_t code : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(code);
        const bool columns = code >= 4;
        const Layout stored = orientedLayout(layout, code);
        StoredRaster source(stored, pixel, storedPixels(layout, code, picture, pixel));
        source.failAt = 3;
        std::vector<uint8_t> out(picture.size(), 0xCD);
        // Four rows, or four columns, a band: the third is rows 8-11, or column 8.
        const size_t band = 4 * pixel * (columns ? layout.height : layout.width);
        EXPECT_EQ(dpx::decodeSeen(header(stored, 0), 0, SampleType::UInt8, {0, 0, 8, 11}, out.data(), source, band),
                  ReadError::StreamFailed);
        EXPECT_EQ(source.calls, 3);
        for (uint32_t y = 0; y < layout.height; ++y) {
            for (uint32_t x = 0; x < layout.width; ++x) {
                const bool done = columns ? x < 8 : y < 8;
                const size_t at = (static_cast<size_t>(y) * layout.width + x) * pixel;
                for (size_t k = 0; k < pixel; ++k)
                    ASSERT_EQ(out[at + k], done ? picture[at + k] : 0xCD) << x << "," << y;
            }
        }
    }
}

}  // namespace
