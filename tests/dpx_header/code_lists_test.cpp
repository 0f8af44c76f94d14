/*
 * Pins the texts, component counts and numeric values that the code lists give, with literals
 * typed in here as the reference. Spot checks cover fallback answers and exact punctuation, while
 * one table-driven sweep walks the full code range of four lists and expects either a distinct
 * text or the fallback. Packing and encoding are not in that sweep, so they rest on the
 * single-value checks. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "dpx/code_lists.h"

namespace {

TEST(CodeLists, FallbackTextsForCodesOutsideTheLists) {
    EXPECT_STREQ("Other", dpx::orientationText(8));
    EXPECT_STREQ("Other", dpx::orientationText(0xFFFE));
    // For orientation 0xFFFF has a text of its own, whereas packing and encoding below answer it
    // with their fallback.
    EXPECT_STREQ("Undefined Orientation", dpx::orientationText(0xFFFF));
    EXPECT_STREQ("Unknown Descriptor", dpx::descriptorText(5));
    EXPECT_STREQ("Unknown Descriptor", dpx::descriptorText(157));
    EXPECT_STREQ("Undefined Descriptor", dpx::descriptorText(255));
    EXPECT_STREQ("Unknown", dpx::transferText(13));
    EXPECT_STREQ("Undefined", dpx::transferText(255));
    EXPECT_STREQ("Unknown", dpx::packingText(3));
    EXPECT_STREQ("Unknown", dpx::packingText(0xFFFF));
    EXPECT_STREQ("Other", dpx::encodingText(2));
    EXPECT_STREQ("Other", dpx::encodingText(0xFFFF));
    EXPECT_STREQ("Unknown", dpx::videoSignalText(5));
    EXPECT_STREQ("Unknown", dpx::videoSignalText(255));
}

TEST(CodeLists, TextsThatCarryPunctuationAreExact) {
    // The trailing tab belongs to the expected text and the comparison is exact, so trimming it in
    // the list fails here.
    EXPECT_STREQ("YCbCr 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 240M)\t",
                 dpx::videoSignalText(153));
    EXPECT_STREQ("YCbCr 1125-line, 2:1 interlace, 16:9 aspect ratio (SMPTE 274M)",
                 dpx::videoSignalText(151));
    EXPECT_STREQ("Cb,Y,A,Cr,Y,A (4:2:2:4)", dpx::descriptorText(101));
    EXPECT_STREQ("R, G, B, A", dpx::descriptorText(51));
    EXPECT_STREQ("Top to Bottom, Right to Left", dpx::orientationText(5));
    EXPECT_STREQ("Z depth homogeneous, transfer only", dpx::transferText(12));
    EXPECT_STREQ("Filled to 32-bit words, method B", dpx::packingText(2));
    EXPECT_STREQ("RLE", dpx::encodingText(1));
    EXPECT_STREQ("None", dpx::encodingText(0));
}

TEST(CodeLists, EveryListedCodeHasItsOwnText) {
    // Each code of a list maps to a distinct text, and none to the fallback.
    struct List {
        const char* name;
        std::set<int> codes;
        // Captureless lambdas convert to this plain pointer, which gives lookups on 8-bit and
        // 16-bit codes one common int signature.
        const char* (*text)(int);
        const char* fallback;
    };
    const List lists[] = {
        {"orientation", {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFF},
         [](int c) { return dpx::orientationText(uint16_t(c)); }, "Other"},
        {"descriptor", {0, 1, 2, 3, 4, 6, 7, 8, 9, 50, 51, 52, 100, 101, 102, 103, 150, 151, 152, 153, 154,
                        155, 156, 255},
         [](int c) { return dpx::descriptorText(uint8_t(c)); }, "Unknown Descriptor"},
        {"transfer", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255},
         [](int c) { return dpx::transferText(uint8_t(c)); }, "Unknown"},
        {"video signal", {0, 1, 2, 3, 4, 50, 51, 100, 101, 150, 151, 152, 153, 200, 201, 202, 203},
         [](int c) { return dpx::videoSignalText(uint8_t(c)); }, "Unknown"},
    };
    for (const List& l : lists) {
        std::set<std::string> texts;
        // Only the orientation list holds 0xFFFF, so it is swept over 16 bits and the others stop
        // at 255. Going further would wrap in the uint8_t cast: 256 would become 0 and return a
        // listed text where the fallback is expected.
        const int last = l.codes.count(0xFFFF) ? 0xFFFF : 255;
        for (int c = 0; c <= last; ++c) {
            const std::string t = l.text(c);
            if (l.codes.count(c)) {
                EXPECT_NE(l.fallback, t) << l.name << " " << c;
                // The insertion reports false when an earlier code already gave this text, so a
                // repeated entry fails and names the later code.
                EXPECT_TRUE(texts.insert(t).second) << l.name << " " << c << " repeats " << t;
            } else {
                EXPECT_EQ(l.fallback, t) << l.name << " " << c;
            }
        }
    }
}

TEST(CodeLists, ComponentCountsFollowTheDescriptor) {
    struct Case { uint8_t code; int components; };
    // Codes 150 to 156 step from 2 to 8 components; the unlisted 5 and 157 count as 1, like 255.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{5, 1}, Case{9, 1}, Case{50, 3}, Case{51, 4}, Case{52, 4},
                   Case{100, 2}, Case{101, 3}, Case{102, 3}, Case{103, 4}, Case{150, 2}, Case{151, 3},
                   Case{152, 4}, Case{153, 5}, Case{154, 6}, Case{155, 7}, Case{156, 8}, Case{157, 1},
                   Case{255, 1}}) {
        // Without the cast a uint8_t would print as a character, not a number.
        EXPECT_EQ(c.components, dpx::descriptorComponentCount(c.code)) << int(c.code);
    }
}

TEST(CodeLists, EnumsCarryTheCodeValues) {
    EXPECT_EQ(5, static_cast<int>(dpx::Orientation::TopToBottomRightToLeft));
    EXPECT_EQ(0xFFFF, static_cast<int>(dpx::Orientation::Undefined));
    EXPECT_EQ(50, static_cast<int>(dpx::Descriptor::RGB));
    EXPECT_EQ(103, static_cast<int>(dpx::Descriptor::CbYCrA4444));
    EXPECT_EQ(156, static_cast<int>(dpx::Descriptor::UserDefined8Component));
    EXPECT_EQ(6, static_cast<int>(dpx::TransferCode::ItuR709_4));
    EXPECT_EQ(2, static_cast<int>(dpx::PackingCode::FilledMethodB));
    EXPECT_EQ(1, static_cast<int>(dpx::EncodingCode::RunLength));
    EXPECT_EQ(153, static_cast<int>(dpx::VideoSignal::YCbCr1125Interlaced16x9_240M));
    EXPECT_EQ(203, static_cast<int>(dpx::VideoSignal::YCbCr1125Progressive16x9_274M));
}

}  // namespace
