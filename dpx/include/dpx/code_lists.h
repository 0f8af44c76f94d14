// The code lists that give header fields their meaning, and their texts.
// Texts are exact; codes outside a list get the list's fallback text.
#pragma once

#include <cstdint>

namespace dpx {

// Field `imageOrientation`.
enum class Orientation : uint16_t {
    LeftToRightTopToBottom = 0,
    RightToLeftTopToBottom = 1,
    LeftToRightBottomToTop = 2,
    RightToLeftBottomToTop = 3,
    TopToBottomLeftToRight = 4,
    TopToBottomRightToLeft = 5,
    BottomToTopLeftToRight = 6,
    BottomToTopRightToLeft = 7,
    Undefined = 0xFFFF,
};

// Element field `descriptor`; 0xFF marks an unused element.
enum class Descriptor : uint8_t {
    UserDefined = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    Alpha = 4,
    Luma = 6,
    ColorDifference = 7,
    Depth = 8,
    CompositeVideo = 9,
    RGB = 50,
    RGBA = 51,
    ABGR = 52,
    CbYCrY422 = 100,
    CbYACrYA4224 = 101,
    CbYCr444 = 102,
    CbYCrA4444 = 103,
    UserDefined2Component = 150,
    UserDefined3Component = 151,
    UserDefined4Component = 152,
    UserDefined5Component = 153,
    UserDefined6Component = 154,
    UserDefined7Component = 155,
    UserDefined8Component = 156,
    Undefined = 255,
};

// Element fields `transfer` and `colorimetric`.
enum class TransferCode : uint8_t {
    UserDefined = 0,
    PrintingDensity = 1,
    Linear = 2,
    Logarithmic = 3,
    UnspecifiedVideo = 4,
    Smpte274M = 5,
    ItuR709_4 = 6,
    ItuR601_5SystemBG = 7,
    ItuR601_5SystemM = 8,
    NtscCompositeVideo = 9,
    PalCompositeVideo = 10,
    ZDepthLinear = 11,
    ZDepthHomogeneous = 12,
    Undefined = 255,
};

// Element field `packing`.
enum class PackingCode : uint16_t {
    Packed = 0,         // packed into 32-bit words
    FilledMethodA = 1,  // filled to 32-bit words, method A
    FilledMethodB = 2,  // filled to 32-bit words, method B
};

// Element field `encoding`.
enum class EncodingCode : uint16_t {
    None = 0,
    RunLength = 1,
};

// Field `videoSignal`.
enum class VideoSignal : uint8_t {
    Undefined = 0,
    Ntsc = 1,
    Pal = 2,
    PalM = 3,
    Secam = 4,
    YCbCr601_525Interlaced4x3 = 50,
    YCbCr601_625Interlaced4x3 = 51,
    YCbCr601_525Interlaced16x9 = 100,
    YCbCr601_625Interlaced16x9 = 101,
    YCbCr1050Interlaced16x9 = 150,
    YCbCr1125Interlaced16x9_274M = 151,
    YCbCr1250Interlaced16x9 = 152,
    YCbCr1125Interlaced16x9_240M = 153,
    YCbCr525Progressive16x9 = 200,
    YCbCr625Progressive16x9 = 201,
    YCbCr750Progressive16x9_296M = 202,
    YCbCr1125Progressive16x9_274M = 203,
};

// How the stored raster of an element lies in the picture it shows, as an
// orientation code says. Codes outside the list (and 0xFFFF) read as 0: the
// picture as stored.
struct OrientationMapping {
    bool transposed;      // a stored line is a column of the picture (codes 4 to 7)
    bool pixelsReversed;  // a line runs right to left, or bottom to top
    bool linesReversed;   // the lines follow each other bottom to top, or right to left

    bool asStored() const { return !transposed && !pixelsReversed && !linesReversed; }
};
OrientationMapping orientationMapping(uint16_t code);

// Texts of the codes. Never null; unknown codes give the fallback text.
const char* orientationText(uint16_t code);   // "Other"
const char* descriptorText(uint8_t code);     // "Unknown Descriptor"
const char* transferText(uint8_t code);       // "Unknown"
const char* packingText(uint16_t code);       // "Unknown"
const char* encodingText(uint16_t code);      // "Other"
const char* videoSignalText(uint8_t code);    // "Unknown"

// Components per pixel of an element with this descriptor: 1 to 8,
// 1 for codes outside the list.
int descriptorComponentCount(uint8_t code);

}  // namespace dpx
