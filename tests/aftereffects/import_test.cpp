// DPX files imported into the simulated After Effects: which files it takes,
// the footage it describes, the frames it draws at every depth and size, and
// how a draw fails.
#include <gtest/gtest.h>

#include <cstring>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "sdk/aftereffects/ae_errors.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;
using fixture::Layout;

// Starts from fixture::sized and overwrites three fields, so every field not named here keeps that
// helper's default. Nothing is validated: the refusal test passes combinations such as 10 bits
// with packing 5 through it on purpose.
Layout layout(uint32_t w, uint32_t h, uint8_t descriptor, uint8_t bits, uint16_t packing, bool bigEndian) {
    Layout l = fixture::sized(w, h, bigEndian);
    l.descriptor = descriptor;
    l.bitDepth = bits;
    l.packing = packing;
    return l;
}

// GoogleTest builds a new fixture object for every test, so each test has its own folder and can
// use short file names without meeting another test's files.
class Import : public PluginTest {
protected:
    // For tests that check what the footage says about the file. With drawFrame off the report has
    // no drawn frame worth comparing, so read the in-spec, info and options from it instead.
    static ae::ImportOptions noDraw() {
        ae::ImportOptions o;
        o.drawFrame = false;
        return o;
    }

    // Width and height left at 0 give a world of the footage's own size, which is what the
    // sample-exact tests rely on. Any other size sends the draw through the host's scaling copy,
    // where a comparison with the full frame no longer fits directly.
    static ae::ImportOptions drawAt(ae::WorldDepth depth, A_long width = 0, A_long height = 0) {
        ae::ImportOptions o;
        o.draw.depth = depth;
        o.draw.width = width;
        o.draw.height = height;
        return o;
    }

    TempDir dir;
};

// The decision rests on the first four bytes, in either byte order. A file holding just SDPX
// passes although it has no header to load, while two bytes, an empty file and a PNG signature do
// not.
TEST_F(Import, DpxMagicMakesAFileImportable) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The answer expected in the out-parameter; the call's own result is 0 for all the cases.
        bool importable;
    } const cases[] = {
        {"little.dpx", fixture::file(fixture::sized(2, 2), fixture::rampSamples(fixture::sized(2, 2))), true},
        {"big.dpx", fixture::file(fixture::sized(2, 2, true), fixture::rampSamples(fixture::sized(2, 2))), true},
        {"sdpx.dpx", {'S', 'D', 'P', 'X'}, true},
        {"xpds.dpx", {'X', 'P', 'D', 'S', 0}, true},
        {"two.dpx", {'S', 'D'}, false},
        {"empty.dpx", {}, false},
        {"png.dpx", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false},
    };
    for (const Case& c : cases) {
        kestrix::test::writeFile(dir.file(c.name), c.bytes);
        // Preset to the opposite of the expected answer, so a call that returns 0 without writing
        // its out-parameter fails the comparison below.
        bool importable = !c.importable;
        EXPECT_EQ(h.verifyFileImportable(dir.file(c.name), importable), 0) << c.name;
        EXPECT_EQ(importable, c.importable) << c.name;
    }
    // A missing file is handled like a foreign one: result 0 and the answer no. Starting from true
    // shows that the answer was really written.
    bool importable = true;
    EXPECT_EQ(h.verifyFileImportable(dir.file("missing.dpx"), importable), 0);
    EXPECT_FALSE(importable);
}

// Covers the mapping from element descriptor and bit depth to the host's depth code. Anything
// above 8 bits takes 16-bit channels, so 10-bit RGB (descriptor 50) becomes 3 x 16 = 48 and 12-bit
// ABGR (52) becomes 4 x 16 = 64. Luma (6) has grey codes of its own, with 10 bits again going to
// the 16-bit one.
TEST_F(Import, FootageDescribesTheFile) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        Layout layout;
        A_short depth;
        // The text names bit depth, packing and byte order but not the channels, so RGB and luma
        // files with the same storage share a description.
        const char* subType;
    } const cases[] = {
        {layout(5, 3, 50, 8, 0, false), AEIO_Depth_24, "8-bit, Packed, Little Endian"},
        {layout(5, 3, 51, 8, 0, true), AEIO_Depth_32, "8-bit, Packed, Big Endian"},
        {layout(5, 3, 50, 10, 1, true), AEIO_Depth_48, "10-bit, Fill Method A, Big Endian"},
        {layout(5, 3, 50, 10, 0, false), AEIO_Depth_48, "10-bit, Packed, Little Endian"},
        {layout(5, 3, 52, 12, 2, false), AEIO_Depth_64, "12-bit, Fill Method B, Little Endian"},
        {layout(5, 3, 51, 16, 0, true), AEIO_Depth_64, "16-bit, Packed, Big Endian"},
        {layout(5, 3, 6, 8, 0, false), AEIO_Depth_GRAY_8, "8-bit, Packed, Little Endian"},
        {layout(5, 3, 6, 16, 0, true), AEIO_Depth_GRAY_16, "16-bit, Packed, Big Endian"},
        {layout(5, 3, 6, 10, 1, false), AEIO_Depth_GRAY_16, "10-bit, Fill Method A, Little Endian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subType);
        // The same name is rewritten for each case, so facts kept from the previous file would
        // show up as a mismatch.
        const std::string path = dir.file("facts.dpx");
        writeDpx(path, c.layout);
        const ae::ImportReport report = h.importFile(path, noDraw());
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(report.inSpec.depth, c.depth);
        EXPECT_EQ(report.inSpec.width, 5);
        EXPECT_EQ(report.inSpec.height, 3);
        // The size is that of the whole file on disk, headers included, and not of the pixel data.
        EXPECT_EQ(report.inSpec.size, kestrix::test::readFile(path).size());
        // The duration is optional, so its presence is asserted before it is dereferenced. The
        // expected time is 0 over a scale of 100, which is zero length but still has a usable
        // scale.
        ASSERT_TRUE(report.inSpec.duration);
        EXPECT_EQ(report.inSpec.duration->value, 0);
        EXPECT_EQ(report.inSpec.duration->scale, 100u);
        EXPECT_FALSE(report.inSpec.hsf) << "square pixels set no ratio";
        EXPECT_EQ(report.info.type, "Kestrix file");
        EXPECT_EQ(report.info.subType, c.subType);
        ASSERT_TRUE(report.options);
        // The options hold the same three facts as the description: bit depth, packing and byte
        // order. The record is compared whole, so a change to its other bytes fails here too.
        EXPECT_EQ(*report.options, optionsRecord(c.layout.bitDepth, uint8_t(c.layout.packing), c.layout.bigEndian));
    }
}

// Orientations 4 to 7 exchange lines and columns, so a 6x4 file becomes 4x6 footage; 0 to 3 only
// mirror and keep 6x4. The sides must differ for the swap to be visible.
TEST_F(Import, TransposedOrientationsSwapTheFootageSides) {
    ae::AfterEffectsHost& h = load();
    for (uint16_t orientation = 0; orientation < 8; ++orientation) {
        Layout l = fixture::sized(6, 4);
        l.orientation = orientation;
        writeDpx(dir.file("o.dpx"), l);
        const ae::ImportReport report = h.importFile(dir.file("o.dpx"), noDraw());
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(report.inSpec.width, orientation >= 4 ? 4 : 6) << orientation;
        EXPECT_EQ(report.inSpec.height, orientation >= 4 ? 6 : 4) << orientation;
    }
}

// Every orientation draws the picture as the reader delivers it, at the
// footage's (transposed) size.
TEST_F(Import, EveryOrientationDrawsThePictureAsSeen) {
    ae::AfterEffectsHost& h = load();
    for (uint16_t orientation = 0; orientation < 8; ++orientation) {
        SCOPED_TRACE(orientation);
        Layout l = fixture::sized(6, 4);
        l.orientation = orientation;
        const std::string path = dir.file("o.dpx");
        // The seed changes with the orientation, so a frame left over from the previous pass
        // cannot match the new picture.
        writeDpx(path, l, orientation + 1u);
        // The expected picture comes from decoding the file directly with dpx::Reader, apart from
        // the plug-in. The test therefore shows that plug-in and reader agree, not that the
        // reader's idea of an orientation is right.
        InStream in;
        ASSERT_TRUE(in.open(path.c_str()));
        dpx::Reader reader;
        reader.attachStream(&in);
        ASSERT_TRUE(reader.loadHeader());
        // These are the sides after orientation, 4x6 for the transposed ones, and they size both
        // the decode buffer and the expected world. The stored line length would give the wrong
        // row stride for orientations 4 to 7.
        const int32_t w = int32_t(reader.header.imageWidth()), hgt = int32_t(reader.header.imageHeight());
        std::vector<uint8_t> picture(size_t(w) * size_t(hgt) * 3);
        // Descriptor 50 asks for RGB, so the buffer holds three bytes per pixel.
        ASSERT_TRUE(reader.decodeImage(picture.data(), dpx::SampleType::UInt8, 50));
        // The reader holds a pointer to the stream, so it is detached before the stream closes.
        reader.attachStream(nullptr);
        in.close();
        ae::WorldImage expected(w, hgt, ae::WorldDepth::Bits8);
        // The decoded bytes are interleaved without row padding. With w = 6, green at x = 2, y = 1
        // is byte (1 * 6 + 2) * 3 + 1 = 25.
        for (int32_t y = 0; y < hgt; ++y)
            for (int32_t x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c)
                    expected.at(x, y, ae::kRed + c) = picture[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)];
                // An RGB file has no alpha, so the world must be filled with full opacity, 255 at
                // 8 bits.
                expected.at(x, y, ae::kAlpha) = 255;
            }
        const ae::ImportReport report = h.importFile(path, drawAt(ae::WorldDepth::Bits8));
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(firstDifference(report.frame, expected), -1);
    }
}

// A ratio is set only when both numbers are usable and differ from square: 2:1 and 10:11 are kept,
// while 1:1, a zero and the undefined value 0xFFFFFFFF on either side set none. Only an interlaced
// byte of exactly 1 means interlaced; 0, 2 and 255 all give frame-rendered footage.
TEST_F(Import, PixelAspectAndInterlaceComeFromTheHeader) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        uint32_t aspect[2];
        uint8_t interlaced;
        // Whether the in-spec should carry a pixel ratio at all; the numbers themselves are
        // checked against the aspect pair.
        bool ratio;
        A_u_long type;
    } const cases[] = {
        {{2, 1}, 0, true, FIEL_Type_FRAME_RENDERED},  {{10, 11}, 1, true, FIEL_Type_INTERLACED},
        {{1, 1}, 255, false, FIEL_Type_FRAME_RENDERED}, {{0xFFFFFFFF, 0xFFFFFFFF}, 1, false, FIEL_Type_INTERLACED},
        {{0, 1}, 2, false, FIEL_Type_FRAME_RENDERED},   {{2, 0xFFFFFFFF}, 0, false, FIEL_Type_FRAME_RENDERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.aspect[0]) + ":" + std::to_string(c.aspect[1]));
        // The callback edits the header before it is written, which allows values that the layout
        // has no field for.
        writeDpx(dir.file("a.dpx"), fixture::sized(2, 2), 1, [&](dpx::HeaderRecord& header) {
            header.pixelAspectRatio[0] = c.aspect[0];
            header.pixelAspectRatio[1] = c.aspect[1];
            header.interlaced = c.interlaced;
        });
        const ae::ImportReport report = h.importFile(dir.file("a.dpx"), noDraw());
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        // Must be an ASSERT: the block below dereferences hsf, which is empty if the plug-in set
        // no ratio.
        ASSERT_EQ(bool(report.inSpec.hsf), c.ratio);
        if (c.ratio) {
            EXPECT_EQ(report.inSpec.hsf->num, A_long(c.aspect[0]));
            EXPECT_EQ(report.inSpec.hsf->den, c.aspect[1]);
        }
        ASSERT_TRUE(report.inSpec.interlace);
        const FIEL_Label label = *report.inSpec.interlace;  // packed: its fields are read by value
        const std::vector<uint32_t> fields = {label.signature, uint32_t(label.version), label.type, label.order,
                                              label.reserved};
        // The label is set for progressive files too, and its order stays LOWER_FIRST whatever the
        // type. Comparing the fields as one vector prints all five when any differs.
        EXPECT_EQ(fields, (std::vector<uint32_t>{uint32_t(FIEL_Tag), FIEL_Label_VERSION, c.type,
                                                 FIEL_Order_LOWER_FIRST, 0}));
    }
}

// Footage the host could never draw is refused when it is made: nothing is
// set on the in-spec and nothing is left allocated.
TEST_F(Import, FilesTheHostCannotShowAreRefusedAsFootage) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        const char* name;
        Layout layout;
    };
    std::vector<Case> cases;
    // Every descriptor here is refused even in the plainest storage, 8-bit packed. Descriptors 1,
    // 4 and 8 are missing from the list because they do draw; see
    // FramesDrawSampleExactAtEveryWorldDepth.
    for (uint8_t d : {0, 7, 9, 100, 101, 102, 103, 150, 151, 152, 153, 154, 155, 156, 5, 200})
        cases.push_back({"descriptor", layout(4, 2, d, 8, 0, false)});
    // The remaining cases use a descriptor or size that is otherwise accepted and break one
    // storage property each: encoding, bit depth or packing.
    Layout rle = fixture::sized(4, 2);
    rle.encoding = 1;
    cases.push_back({"run-length encoded", rle});
    cases.push_back({"1-bit", layout(4, 2, 6, 1, 0, false)});
    cases.push_back({"10-bit packing 5", layout(4, 2, 50, 10, 5, false)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.layout.descriptor));
        const std::string path = dir.file("refused.dpx");
        kestrix::test::writeFile(path, fixture::file(c.layout, fixture::rampSamples(c.layout)));
        // Each case gets a new in-spec, so the empty fields checked below cannot be hidden by
        // values from an earlier case.
        ae::InSpec& in = h.newInSpec();
        EXPECT_EQ(h.initInSpecFromFile(in, path), AEIO_Err_UNREADABLE_FILE);
        // The refusal has to come before anything is written. A depth or width left behind would
        // describe footage that cannot be drawn.
        EXPECT_FALSE(in.depth);
        EXPECT_FALSE(in.width);
        EXPECT_EQ(in.options, nullptr);
        // No options were attached, so there is nothing to dispose; the in-spec is marked as
        // finished by hand instead of through disposeInSpec.
        in.disposed = true;
    }
    // Checked once after the loop, so a problem from any of the refused files fails the test.
    EXPECT_TRUE(h.problems().empty()) << joined(h.problems());
}

TEST_F(Import, UnreadableAndMissingFilesMakeNoFootage) {
    ae::AfterEffectsHost& h = load();
    // Six bytes are enough for the magic but far short of a header. The file is therefore reported
    // importable and then fails when the footage is made.
    kestrix::test::writeFile(dir.file("short.dpx"), {'S', 'D', 'P', 'X', 0, 0});
    const ae::ImportReport report = h.importFile(dir.file("short.dpx"));
    EXPECT_TRUE(report.importable);
    EXPECT_EQ(report.resultOf("AEIO_InitInSpecFromFile"), AEIO_Err_UNREADABLE_FILE);
    EXPECT_TRUE(report.problems.empty()) << joined(report.problems);

    ae::InSpec& in = h.newInSpec();
    // A file that is not there has its own error, distinct from the one for a file that exists but
    // cannot be read.
    EXPECT_EQ(h.initInSpecFromFile(in, dir.file("missing.dpx")), AEIO_Err_NO_FILE);
    EXPECT_EQ(in.options, nullptr);
    in.disposed = true;
}

// Every depth and packing, both byte orders, drawn into each world depth at
// the footage's size: each sample as the reader widens it, in the host's range.
TEST_F(Import, FramesDrawSampleExactAtEveryWorldDepth) {
    ae::AfterEffectsHost& h = load();
    // Descriptors 50, 51 and 52 are spread over the bit depths and packings, and the last two rows
    // hold the single-component ones. The odd width matters: a packed 10-bit RGB line takes 7 * 3
    // * 10 = 210 bits, six whole 32-bit words and 18 bits of a seventh, so mistakes at line ends
    // show.
    const Layout layouts[] = {
        layout(7, 5, 50, 8, 0, false),   layout(7, 5, 51, 8, 0, true),    layout(7, 5, 52, 8, 0, false),
        layout(7, 5, 50, 10, 0, true),   layout(7, 5, 51, 10, 1, false),  layout(7, 5, 50, 10, 2, true),
        layout(7, 5, 50, 12, 0, false),  layout(7, 5, 51, 12, 1, true),   layout(7, 5, 52, 12, 2, false),
        layout(7, 5, 50, 16, 0, true),   layout(7, 5, 51, 16, 0, false),  layout(7, 5, 52, 16, 0, true),
        layout(7, 5, 6, 8, 0, false),    layout(7, 5, 6, 10, 1, true),    layout(7, 5, 6, 16, 0, false),
        layout(7, 5, 1, 12, 0, false),   layout(7, 5, 8, 16, 0, false),   layout(7, 5, 4, 8, 0, true),
    };
    uint32_t seed = 1;
    for (const Layout& l : layouts) {
        const std::string path = dir.file("frame.dpx");
        // The samples returned by the writer are the source for the expected frame, so the
        // expectation does not depend on reading the file back.
        const std::vector<uint64_t> samples = writeDpx(path, l, seed++);
        // One file serves all three worlds, so the result at each depth is derived from the same
        // stored samples.
        for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
            SCOPED_TRACE("descriptor " + std::to_string(l.descriptor) + ", " + std::to_string(l.bitDepth) +
                         " bits, packing " + std::to_string(l.packing) + (l.bigEndian ? ", big" : ", little") +
                         ", world " + ae::worldDepthName(depth));
            const ae::ImportReport report = h.importFile(path, drawAt(depth));
            ASSERT_TRUE(report.ok()) << joined(report.problems);
            const ae::WorldImage expected = expectedFrame(l, samples, depth);
            const long diff = firstDifference(report.frame, expected);
            // The difference is -1 when the frames agree, so the message tests the sign before
            // using it as an index.
            EXPECT_EQ(diff, -1) << "sample " << diff << ": " << (diff >= 0 ? report.frame.argb[size_t(diff)] : 0)
                                << " for " << (diff >= 0 ? expected.argb[size_t(diff)] : 0);
        }
    }
}

// A world of another size gets the full frame through the host's copy; a
// float world through a 16-bit one.
TEST_F(Import, FramesDrawScaledThroughTheHostsCopy) {
    ae::AfterEffectsHost& h = load();
    // Twice the world's size on both sides, which gives every target pixel an exact block of 2x2
    // source pixels.
    const Layout l = layout(8, 6, 51, 10, 1, false);
    const std::vector<uint64_t> samples = writeDpx(dir.file("big.dpx"), l);
    for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        const ae::ImportReport report = h.importFile(dir.file("big.dpx"), drawAt(depth, 4, 3));
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        const ae::WorldImage full = expectedFrame(l, samples, depth);
        ASSERT_EQ(report.frame.width, 4);
        ASSERT_EQ(report.frame.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(report.frame.at(x, y, c), full.at(2 * x + 1, 2 * y + 1, c))  // the host's nearest sample
                        << x << "," << y << "," << c;
    }
}

// The in-spec keeps the size found at import while the file beneath it changes. A draw must
// compare the two before writing, because the world was made for 6x4.
TEST_F(Import, ADrawOfAFileReplacedByAnotherSizeFails) {
    ae::AfterEffectsHost& h = load();
    const std::string path = dir.file("plate.dpx");
    writeDpx(path, fixture::sized(6, 4));
    ae::InSpec& in = h.newInSpec();
    ASSERT_EQ(h.initInSpecFromFile(in, path), 0);
    ae::DrawRequest request;
    ae::WorldImage frame;
    // The replacements differ in width alone, in height alone, and in both, so checking just one
    // side would let a case through.
    for (const Layout& replacement : {fixture::sized(4, 4), fixture::sized(6, 9), fixture::sized(60, 40)}) {
        writeDpx(path, replacement);
        EXPECT_EQ(h.drawSparseFrame(in, request, frame), AEIO_Err_UNREADABLE_FILE);
        // The world still has the footage's width, and none of its samples were written before the
        // draw gave up.
        EXPECT_EQ(frame.width, 6);
        EXPECT_TRUE(untouched(frame));
    }
    // The same size with other samples draws them.
    const Layout same = fixture::sized(6, 4);
    // The size is all that has to match: new samples in a 6x4 file are drawn as they now are, so
    // the plug-in reads the file at draw time and keeps no pixels from the import.
    const std::vector<uint64_t> samples = writeDpx(path, same, 9);
    ASSERT_EQ(h.drawSparseFrame(in, request, frame), 0);
    EXPECT_EQ(firstDifference(frame, expectedFrame(same, samples, ae::WorldDepth::Bits8)), -1);
    // Gone: no file.
    std::remove(path.c_str());
    EXPECT_EQ(h.drawSparseFrame(in, request, frame), AEIO_Err_NO_FILE);
    // Disposed only after the last draw, and before the problem list is read, so that anything the
    // disposal reports is included.
    h.disposeInSpec(in);
    EXPECT_TRUE(h.problems().empty()) << joined(h.problems());
}

// One fault is injected per case. Whatever was acquired before the fault has to be released again,
// and the world must keep its initial contents.
TEST_F(Import, DrawFailuresReportTheirCauseAndLeaveNothingBehind) {
    ae::AfterEffectsHost& h = load();
    writeDpx(dir.file("f.dpx"), fixture::sized(8, 6));
    struct Case {
        const char* name;
        ae::HostFaults faults;
        ae::ImportOptions options;
        A_Err result;
    };
    // Limits the fault to the draw call. Without that, the same fault could strike while the
    // footage is being made and the draw would not be reached.
    auto faulted = [](ae::HostFaults f, ae::ImportOptions o) {
        f.during = "AEIO_DrawSparseFrame";
        o.faults = f;
        return o;
    };
    ae::HostFaults noWorld;
    noWorld.newWorldFails = true;
    // Memory faults are selected by the description given to the allocation, so this text must
    // match the plug-in's label exactly; otherwise no fault occurs and the case fails.
    ae::HostFaults noBuffer;
    noBuffer.memory.refuseDescription = "DPX Buffer";
    ae::HostFaults noLock;
    noLock.memory.lockFailsDescription = "DPX Buffer";
    ae::HostFaults noIterate;
    noIterate.missingSuites = {"AEGP Iterate Suite"};
    ae::HostFaults unreadable;
    unreadable.disk.failReadFile = 1;
    // The temporary-world fault is paired with the draws that go through one: a 4x3 world for 8x6
    // footage, and a float world at full size. Failing to get or lock the buffer is reported as an
    // unreadable file, not as a lack of memory.
    const Case cases[] = {
        {"no temporary world", noWorld, faulted(noWorld, drawAt(ae::WorldDepth::Bits8, 4, 3)), PF_Err_OUT_OF_MEMORY},
        {"no float stage", noWorld, faulted(noWorld, drawAt(ae::WorldDepth::Float32)), PF_Err_OUT_OF_MEMORY},
        {"no buffer", noBuffer, faulted(noBuffer, drawAt(ae::WorldDepth::Bits16)), AEIO_Err_UNREADABLE_FILE},
        {"buffer not locked", noLock, faulted(noLock, drawAt(ae::WorldDepth::Bits8)), AEIO_Err_UNREADABLE_FILE},
        {"no iterate suite", noIterate, faulted(noIterate, drawAt(ae::WorldDepth::Bits8)), PF_Err_BAD_CALLBACK_PARAM},
        {"header unreadable", unreadable, faulted(unreadable, drawAt(ae::WorldDepth::Bits8)), AEIO_Err_UNREADABLE_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ae::ImportReport report = h.importFile(dir.file("f.dpx"), c.options);
        EXPECT_EQ(report.resultOf("AEIO_DrawSparseFrame"), c.result);
        EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
        EXPECT_TRUE(untouched(report.frame));
    }
}

TEST_F(Import, FootageWithoutAPathDrawsNothing) {
    ae::AfterEffectsHost& h = load();
    writeDpx(dir.file("p.dpx"), fixture::sized(3, 3));
    ae::InSpec& in = h.newInSpec();
    ASSERT_EQ(h.initInSpecFromFile(in, dir.file("p.dpx")), 0);
    // Cleared after a successful import, so the options are still attached and the empty path is
    // the one thing that stops the draw.
    in.path.clear();
    ae::WorldImage frame;
    EXPECT_EQ(h.drawSparseFrame(in, ae::DrawRequest{}, frame), AEIO_Err_NO_FILE);
    h.disposeInSpec(in);
}

// A full draw first shows how often the host is polled, then a second draw of the same file is
// cancelled.
TEST_F(Import, TheAbortCheckStopsADrawFromTheCallingThreadOnly) {
    ae::LoadOptions options;
    options.iterateThreads = 4;
    ae::AfterEffectsHost& h = load(options);
    // Many short lines give the four iterate threads rows to share and the abort check many
    // chances to run.
    writeDpx(dir.file("long.dpx"), fixture::sized(16, 64));
    ae::ImportOptions draw = drawAt(ae::WorldDepth::Bits8);
    const ae::ImportReport whole = h.importFile(dir.file("long.dpx"), draw);
    ASSERT_TRUE(whole.ok()) << joined(whole.problems);
    // The host must be asked at least once, or cancelling would have no effect, and at most once
    // per line of the 64.
    EXPECT_GE(whole.draw.abortPolls, 1);
    EXPECT_LE(whole.draw.abortPolls, 64);

    draw.draw.abortAtRow = 0;
    const ae::ImportReport stopped = h.importFile(dir.file("long.dpx"), draw);
    // The cancel code has to come back unchanged; turning it into a read error would look like a
    // damaged file.
    EXPECT_EQ(stopped.resultOf("AEIO_DrawSparseFrame"), PF_Interrupt_CANCEL);
    EXPECT_GE(stopped.draw.abortAnsweredAfterRow, 0);
    EXPECT_TRUE(stopped.problems.empty()) << joined(stopped.problems);
}

TEST_F(Import, SequenceOptionsShowTheHostsMessage) {
    ae::AfterEffectsHost& h = load();
    writeDpx(dir.file("s.dpx"), fixture::sized(2, 2));
    ae::ImportOptions options = noDraw();
    options.sequenceOptions = true;
    const ae::ImportReport report = h.importFile(dir.file("s.dpx"), options);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0].error, 0);
    EXPECT_EQ(report.messages[0].text, "IO: Here's my sequence options dialog!");

    // Footage without options shows nothing.
    ae::InSpec& bare = h.newInSpec(dir.file("s.dpx"));
    std::optional<bool> interacted;
    EXPECT_EQ(h.seqOptionsDialog(bare, &interacted), 0);
    // Tests that the optional is empty, meaning no answer was given. An answer of false would fail
    // here.
    EXPECT_FALSE(interacted);
    // Still the one message from the first dialog.
    EXPECT_EQ(h.messages().size(), 1u);
    bare.disposed = true;
}

TEST_F(Import, OptionsSurviveAProjectByteForByte) {
    ae::AfterEffectsHost& h = load();
    // The bit depth, packing and byte order all differ from the placeholder record, so options
    // that fell back to placeholders on loading would not compare equal.
    writeDpx(dir.file("r.dpx"), layout(3, 2, 51, 12, 2, true));
    ae::ImportOptions options;
    options.projectRoundTrip = true;
    const ae::ImportReport report = h.importFile(dir.file("r.dpx"), options);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    // Both records are optional and are dereferenced next.
    ASSERT_TRUE(report.flatOptions && report.optionsAfterLoad);
    EXPECT_EQ(*report.flatOptions, *report.options);
    EXPECT_EQ(*report.optionsAfterLoad, *report.options);
    // The description is asked for again after the load, which shows that the restored options are
    // usable and not merely equal in bytes.
    EXPECT_EQ(report.infoAfterLoad.subType, "12-bit, Fill Method B, Big Endian");
    EXPECT_TRUE(report.drawn);
}

TEST_F(Import, AFlatRecordOfTheWrongSizeInflatesToThePlaceholders) {
    ae::AfterEffectsHost& h = load();
    writeDpx(dir.file("w.dpx"), fixture::sized(2, 2));
    ae::InSpec& first = h.newInSpec();
    ASSERT_EQ(h.initInSpecFromFile(first, dir.file("w.dpx")), 0);
    // Sizes 63 and 65 lie one byte either side of 64, so a check for a minimum or maximum length
    // alone would fail one of them. The empty record is a case of its own, different from having
    // no record at all.
    for (const size_t size : {size_t(0), size_t(4), size_t(63), size_t(65), size_t(128)}) {
        SCOPED_TRACE(size);
        ae::InSpec& loaded = h.restoreInSpec(first);
        // Cleared so that the options read afterwards can only come from the inflate call.
        loaded.options = nullptr;
        // A wrong size is not an error. The filler byte 0x42 would be visible in the options if
        // any part of the record were copied.
        EXPECT_EQ(h.inflateOptions(loaded, std::vector<uint8_t>(size, 0x42)), 0);
        EXPECT_EQ(h.optionsOf(loaded), optionsRecord(111, 3, 0));
        ae::Verbiage info;
        EXPECT_EQ(h.getInSpecInfo(loaded, info), 0);
        EXPECT_EQ(info.subType, "111-bit, ???, Little Endian");
        h.disposeInSpec(loaded);
    }
    // No flat record: nothing attached.
    ae::InSpec& none = h.restoreInSpec(first);
    none.options = nullptr;
    EXPECT_EQ(h.inflateOptions(none, std::nullopt), 0);
    EXPECT_FALSE(h.optionsOf(none));
    ae::Verbiage info;
    EXPECT_EQ(h.getInSpecInfo(none, info), 0);
    // Without options the type changes from file to sequence and the description is empty, while
    // the call still succeeds.
    EXPECT_EQ(info.type, "Kestrix sequence");
    EXPECT_EQ(info.subType, "");
    h.disposeInSpec(none);
    h.disposeInSpec(first);
}

}  // namespace
