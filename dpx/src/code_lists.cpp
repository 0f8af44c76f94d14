#include "dpx/code_lists.h"

namespace dpx {

namespace {

// Each text names the direction of the pixels within a stored line, then the
// order of the lines. A line that runs top to bottom is a column of the
// picture: the picture is the stored raster transposed.
struct OrientationEntry {
    uint16_t code;
    const char* text;
    OrientationMapping mapping;  // transposed, pixelsReversed, linesReversed
};

constexpr OrientationEntry kOrientations[] = {
    // Rows from the left, the top row first: the picture as stored.
    {0, "Left to Right, Top to Bottom", {false, false, false}},
    // Rows from the right: each row mirrored.
    {1, "Right to Left, Top to Bottom", {false, true, false}},
    // The bottom row first: the rows in reverse order.
    {2, "Left to Right, Bottom to Top", {false, false, true}},
    // Rows from the right, the bottom row first: turned half a turn.
    {3, "Right to Left, Bottom to Top", {false, true, true}},
    // Columns from the top, the leftmost column first.
    {4, "Top to Bottom, Left to Right", {true, false, false}},
    // Columns from the top, the rightmost column first.
    {5, "Top to Bottom, Right to Left", {true, false, true}},
    // Columns from the bottom, the leftmost column first.
    {6, "Bottom to Top, Left to Right", {true, true, false}},
    // Columns from the bottom, the rightmost column first.
    {7, "Bottom to Top, Right to Left", {true, true, true}},
    // No orientation given: the picture as stored.
    {0xFFFF, "Undefined Orientation", {false, false, false}},
};

const OrientationEntry* findOrientation(uint16_t code) {
    for (const OrientationEntry& e : kOrientations)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

const char* orientationText(uint16_t code) {
    const OrientationEntry* e = findOrientation(code);
    return e ? e->text : "Other";
}

OrientationMapping orientationMapping(uint16_t code) {
    const OrientationEntry* e = findOrientation(code);
    return e ? e->mapping : OrientationMapping{false, false, false};
}

namespace {

struct DescriptorEntry {
    uint8_t code;
    uint8_t components;
    const char* text;
};

constexpr DescriptorEntry kDescriptors[] = {
    {0, 1, "User Defined Descriptor"},
    {1, 1, "Red"},
    {2, 1, "Green"},
    {3, 1, "Blue"},
    {4, 1, "Alpha"},
    {6, 1, "Luma"},
    {7, 1, "Color Difference"},
    {8, 1, "Depth"},
    {9, 1, "Composite Video"},
    {50, 3, "R, G, B"},
    {51, 4, "R, G, B, A"},
    {52, 4, "A, B, G, R"},
    {100, 2, "Cb,Y,Cr,Y (4:2:2)"},
    {101, 3, "Cb,Y,A,Cr,Y,A (4:2:2:4)"},
    {102, 3, "Cb,Y,Cr (4:4:4)"},
    {103, 4, "Cb,Y,Cr,A (4:4:4:4)"},
    {150, 2, "User defined 2 component element"},
    {151, 3, "User defined 3 component element"},
    {152, 4, "User defined 4 component element"},
    {153, 5, "User defined 5 component element"},
    {154, 6, "User defined 6 component element"},
    {155, 7, "User defined 7 component element"},
    {156, 8, "User defined 8 component element"},
    {255, 1, "Undefined Descriptor"},
};

const DescriptorEntry* findDescriptor(uint8_t code) {
    for (const DescriptorEntry& e : kDescriptors)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

const char* descriptorText(uint8_t code) {
    const DescriptorEntry* e = findDescriptor(code);
    return e ? e->text : "Unknown Descriptor";
}

int descriptorComponentCount(uint8_t code) {
    const DescriptorEntry* e = findDescriptor(code);
    return e ? e->components : 1;
}

const char* transferText(uint8_t code) {
    switch (code) {
    case 0: return "User defined";
    case 1: return "Printing density";
    case 2: return "Linear";
    case 3: return "Logarithmic";
    case 4: return "Unspecified video";
    case 5: return "SMPTE 274M";
    case 6: return "ITU-R 709-4";
    case 7: return "ITU-R 601-5 system B or G";
    case 8: return "ITU-R 601-5 system M";
    case 9: return "NTSC composite video";
    case 10: return "PAL composite video";
    case 11: return "Z depth linear, transfer only";
    case 12: return "Z depth homogeneous, transfer only";
    case 255: return "Undefined";
    default: return "Unknown";
    }
}

const char* packingText(uint16_t code) {
    switch (code) {
    case 0: return "Packed into 32-bit words";
    case 1: return "Filled to 32-bit words, method A";
    case 2: return "Filled to 32-bit words, method B";
    default: return "Unknown";
    }
}

const char* encodingText(uint16_t code) {
    switch (code) {
    case 0: return "None";
    case 1: return "RLE";
    default: return "Other";
    }
}

const char* videoSignalText(uint8_t code) {
    switch (code) {
    case 0: return "Undefined";
    case 1: return "NTSC";
    case 2: return "PAL";
    case 3: return "PAL-M";
    case 4: return "SECAM";
    case 50: return "YCbCr ITU-R 601-5 525-line, 2:1 interlace, 4:3 aspect ratio";
    case 51: return "YCbCr ITU-R 601-5 625-line, 2:1 interlace, 4:3 aspect ratio";
    case 100: return "YCbCr ITU-R 601-5 525-line, 2:1 interlace, 16:9 aspect ratio";
    case 101: return "YCbCr ITU-R 601-5 625-line, 2:1 interlace, 16:9 aspect ratio";
    case 150: return "YCbCr 1050-line, 2:1 interlace, 16:9 aspect ratio";
    case 151: return "YCbCr 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 274M)";
    case 152: return "YCbCr 1250-line, 2:1 interlace, 16:9 aspect ratio";
    // The tab belongs to this text.
    case 153: return "YCbCr 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 240M)\t";
    case 200: return "YCbCr 525-line, 1:1 progressive, 16:9 aspect ratio";
    case 201: return "YCbCr 625-line, 1:1 progressive, 16:9 aspect ratio";
    case 202: return "YCbCr 750-line, 1:1 progressive, 16:9 aspect ratio (SMPTE 296M)";
    case 203: return "YCbCr 1125-line, 1:1 progressive, 16:9 aspect ratio (SMPTE 274M)";
    default: return "Unknown";
    }
}

}  // namespace dpx
