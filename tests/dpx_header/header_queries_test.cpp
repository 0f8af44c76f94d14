// Values derived from the header.
#include <gtest/gtest.h>

#include "dpx/header_record.h"

namespace {

using dpx::HeaderRecord;
using dpx::SampleType;

// Orientations 4, 5 and 7 swap the stored sizes: 1080 pixels per line and 1920 lines read as 1920
// wide and 1080 high. The other cases, 0xFFFF among them, keep the sizes as stored.
TEST(HeaderQueries, WidthAndHeightFollowTheOrientation) {
    struct Case { uint16_t orientation; uint32_t width; uint32_t height; };
    for (Case c : {Case{0, 1080, 1920}, Case{3, 1080, 1920}, Case{4, 1920, 1080}, Case{5, 1920, 1080},
                   Case{7, 1920, 1080}, Case{8, 1080, 1920}, Case{0xFFFF, 1080, 1920}}) {
        HeaderRecord h;
        h.setImageOrientation(c.orientation);
        h.setPixelsPerLine(1080);
        h.setLinesPerElement(1920);
        EXPECT_EQ(c.width, h.imageWidth()) << c.orientation;
        EXPECT_EQ(c.height, h.imageHeight()) << c.orientation;
    }
}

// The stored number is used while it fits the eight elements; at 0, 9 or 0xFFFF the count comes
// from the descriptors. recountElements stores that count, or 0xFFFF when nothing is described.
TEST(HeaderQueries, ElementCountAndRecount) {
    HeaderRecord h;
    EXPECT_EQ(0, h.elementCount());
    h.recountElements();
    EXPECT_EQ(0xFFFF, h.numberOfElements);

    h.setDescriptor(0, 50);
    // Element 1 stays undescribed, so the count ends at that gap: 1, not 2.
    h.setDescriptor(2, 4);
    h.setNumberOfElements(0);
    EXPECT_EQ(1, h.elementCount());
    h.recountElements();
    EXPECT_EQ(1, h.numberOfElements);

    // 3 is in range and wins over the descriptors, which give 1.
    h.setNumberOfElements(3);
    EXPECT_EQ(3, h.elementCount());
    h.setNumberOfElements(9);
    EXPECT_EQ(1, h.elementCount());

    for (int i = 0; i < 8; ++i) h.setDescriptor(i, 6);
    h.setNumberOfElements(0xFFFF);
    EXPECT_EQ(8, h.elementCount());
    h.recountElements();
    EXPECT_EQ(8, h.numberOfElements);
}

// Depths 10 and 12 are held in 16-bit samples. 1 and 0xFF have no type of their own and come out
// as Float64.
TEST(HeaderQueries, ComponentSizeAndSampleTypeFromBitDepth) {
    struct Case { uint8_t bits; int size; SampleType type; };
    for (Case c : {Case{1, 8, SampleType::Float64}, Case{8, 1, SampleType::UInt8},
                   Case{10, 2, SampleType::UInt16}, Case{12, 2, SampleType::UInt16},
                   Case{16, 2, SampleType::UInt16}, Case{32, 4, SampleType::Float32},
                   Case{64, 8, SampleType::Float64}, Case{0xFF, 8, SampleType::Float64}}) {
        HeaderRecord h;
        h.setBitDepth(4, c.bits);
        EXPECT_EQ(c.size, h.componentSize(4)) << int(c.bits);
        EXPECT_EQ(c.type, h.sampleTypeOf(4)) << int(c.bits);
    }
    HeaderRecord h;
    // A bad index gives size 0 but still type UInt8, so the size is what tells a caller that the
    // element does not exist.
    EXPECT_EQ(0, h.componentSize(8));
    EXPECT_EQ(0, h.componentSize(-1));
    EXPECT_EQ(SampleType::UInt8, h.sampleTypeOf(8));
    EXPECT_EQ(1, HeaderRecord::sampleTypeSize(SampleType::UInt8));
    EXPECT_EQ(2, HeaderRecord::sampleTypeSize(SampleType::UInt16));
    EXPECT_EQ(4, HeaderRecord::sampleTypeSize(SampleType::UInt32));
    EXPECT_EQ(4, HeaderRecord::sampleTypeSize(SampleType::Float32));
    EXPECT_EQ(8, HeaderRecord::sampleTypeSize(SampleType::Float64));
}

TEST(HeaderQueries, ComponentCountPerElement) {
    HeaderRecord h;
    h.setDescriptor(1, 101);
    h.setDescriptor(2, 5);
    h.setDescriptor(3, 156);
    EXPECT_EQ(3, h.componentCount(1));
    EXPECT_EQ(1, h.componentCount(2));
    EXPECT_EQ(8, h.componentCount(3));
    // An element with no descriptor and an index out of range both count as one component, not 0.
    EXPECT_EQ(1, h.componentCount(0));
    EXPECT_EQ(1, h.componentCount(8));
    EXPECT_EQ(1, h.componentCount(-1));
}

TEST(HeaderQueries, PaddingAndRunLength) {
    HeaderRecord h;
    EXPECT_EQ(0u, h.endOfImagePaddingBytes(0));
    EXPECT_EQ(0u, h.endOfLinePaddingBytes(0));
    // All ones marks an index that does not exist; an existing element with no padding set reads
    // 0.
    EXPECT_EQ(0xFFFFFFFFu, h.endOfImagePaddingBytes(8));
    h.setEndOfImagePadding(0, 12);
    h.setEndOfLinePadding(0, 4);
    EXPECT_EQ(12u, h.endOfImagePaddingBytes(0));
    EXPECT_EQ(4u, h.endOfLinePaddingBytes(0));

    EXPECT_FALSE(h.isRunLengthEncoded(0));  // undefined encoding
    h.setEncoding(0, 5);
    EXPECT_TRUE(h.isRunLengthEncoded(0));
    // Written past the setter: a nonzero code is not enough, since 2 does not count as run-length.
    h.elements[1].encoding = 2;
    EXPECT_FALSE(h.isRunLengthEncoded(1));
    EXPECT_FALSE(h.isRunLengthEncoded(8));
    EXPECT_EQ(0xFFFFFFFFu, h.getDataOffset(8));
}

}  // namespace
