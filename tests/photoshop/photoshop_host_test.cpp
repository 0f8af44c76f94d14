// Kestrix.8bi opened through the simulated Photoshop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "hosts/common/png_file.h"
#include "hosts/photoshop/photoshop_host.h"
#include "photoshop/metadata_packet.h"
#include "plugin_common/host_range.h"
#include "sdk/photoshop/pi_format_selectors.h"
#include "sdk/photoshop/pi_image_modes.h"
#include "sdk/photoshop/pi_result_codes.h"
#include "sdk/win32/win32_keyboard.h"
#include "tests/photoshop/xml_check.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

namespace ps = kestrix::host::photoshop;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::TempDir;

// Drives the built plug-in through a simulated Photoshop and compares the report of an open with
// what the written file should give. A test lays out a DPX file, may change its header, sets keys,
// stored records or host faults in OpenOptions, and calls open. The report then holds the calls
// made with their results, the bands and progress, the finished document and anything left behind.
// The host remembers the revert record of a path between opens, so tests that reuse a path either
// rely on that record or pass one of their own.
const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

// Maps file samples the way the plug-in should for a 16-bit document. 8-bit documents are compared
// without it, since their samples arrive unchanged.
std::vector<uint16_t> toHost(const std::vector<uint16_t>& samples) {
    std::vector<uint16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = kestrix::plugin::toHost16(samples[i]);
    return out;
}

// Gives the result of the first call with this selector. The 1 for a call that was not made stays
// apart from noErr and from the negative error codes the tests expect.
int16_t resultOf(const ps::OpenReport& report, int16_t selector) {
    for (const ps::SelectorResult& s : report.selectors)
        if (s.selector == selector) return s.result;
    return 1;  // not called
}

bool called(const ps::OpenReport& report, int16_t selector) { return resultOf(report, selector) != 1; }

// GoogleTest builds a new object of this class for each test, so stored revert records, memory
// limits and counters do not carry over from one test to another.
class PhotoshopHostTest : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<ps::PhotoshopHost>(kPlugin); }

    // Writes a file of `layout` holding its ramp of samples, with the header
    // edited last when `edit` is given.
    std::string file(const std::string& name, const Layout& layout, std::vector<uint16_t>* samples = nullptr,
                     const fixture::HeaderEdit& edit = {}) {
        // The same name gives the same path, so a second call with it overwrites the file while
        // the host may still hold a revert record for that path.
        const std::string path = dir.file(name);
        const std::vector<uint64_t> ramp = fixture::rampSamples(layout);
        kestrix::test::writeFile(path, fixture::file(layout, ramp, edit));
        if (samples) samples->assign(ramp.begin(), ramp.end());
        return path;
    }

    // The checks every open must pass, whatever its result.
    static void expectClean(const ps::OpenReport& report) {
        // These are EXPECTs, so one report can show several kinds of leftover at once.
        EXPECT_EQ(report.buffersOutstanding, 0u);
        EXPECT_EQ(report.handlesOutstanding, 0u);
        EXPECT_EQ(report.handlesLeftLocked, 0u);
        EXPECT_TRUE(report.dataLeftNull);
        EXPECT_TRUE(report.suitesUnreleased.empty());
        EXPECT_EQ(report.fileHandlesLeftOpen, 0);
    }

    // A file the plug-in refuses in read start, before anything is decoded.
    static void expectRefusedAtReadStart(const ps::OpenReport& report) {
        // The magic number is intact in these files, so the filter accepts them and the refusal
        // has to come from read start. No read continue call and no band may follow.
        EXPECT_EQ(resultOf(report, formatSelectorFilterFile), noErr);
        EXPECT_EQ(resultOf(report, formatSelectorReadStart), formatCannotRead);
        EXPECT_FALSE(called(report, formatSelectorReadContinue));
        EXPECT_TRUE(report.bands.empty());
        EXPECT_TRUE(report.refused);
        expectClean(report);
    }

    // Members are destroyed in reverse order, so the host goes first and the directory outlives
    // it.
    TempDir dir;
    std::unique_ptr<ps::PhotoshopHost> host;
};

TEST_F(PhotoshopHostTest, PiPLDeclaresEveryProperty) {
    const ps::PluginInfo& info = host->plugin();
    const std::vector<std::string> keys = {"kind", "name", "catg", "prty", "vers", "8664", "fmTC",
                                           "RdTy", "RdEx", "fmtf", "ms32", "mxsz", "mxch"};
    // The loop indexes both lists together, so a difference in length has to stop the test. The
    // order of the properties is checked too, not just their presence.
    ASSERT_EQ(info.keys.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(kestrix::host::fourCCText(info.keys[i]), keys[i]);
    EXPECT_EQ(kestrix::host::fourCCText(info.kind), "8BIF");
    EXPECT_EQ(info.name, "Kestrix");
    EXPECT_EQ(info.category, "DPX");
    EXPECT_EQ(info.priority, 1);
    EXPECT_EQ(info.version, 0x00010000);
    EXPECT_EQ(info.entryPoint, "PluginMain");
    // Four-character codes are padded with spaces, so DPX carries one at the end.
    EXPECT_EQ(kestrix::host::fourCCText(int32_t(info.fileType)), "DPX ");
    EXPECT_EQ(kestrix::host::fourCCText(int32_t(info.fileCreator)), "8BIM");
    ASSERT_EQ(info.readTypes.size(), 1u);
    EXPECT_EQ(kestrix::host::fourCCText(int32_t(info.readTypes[0].first)), "DPX ");
    EXPECT_EQ(kestrix::host::fourCCText(int32_t(info.readTypes[0].second)), "    ");
    EXPECT_EQ(info.readExtensions, std::vector<std::string>{"DPX"});
    EXPECT_EQ(info.formatFlags, 0x2C);
    // The 32-bit limits reach 2^31 - 1, while the older pair below stops at 32767.
    // ImageWiderThan32767 opens a file that lies between the two.
    EXPECT_EQ(info.maxWidth32, 2147483647);
    EXPECT_EQ(info.maxHeight32, 2147483647);
    EXPECT_EQ(info.maxWidth, 32767);
    EXPECT_EQ(info.maxHeight, 32767);
    // Per mode, in the host's order: grey (1) and Gray16 (10), RGB (3) and RGB48 (11).
    EXPECT_EQ(info.maxChannels, (std::vector<int16_t>{0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 3, 5}));
}

TEST_F(PhotoshopHostTest, OpensAnRgbFileWithItsSamplesAndPacket) {
    Layout f;
    f.width = 7;
    f.height = 5;
    f.bigEndian = true;
    std::vector<uint16_t> samples;
    const std::string path = file("rgb8.dpx", f, &samples);
    const ps::OpenReport report = host->open(path);
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    expectClean(report);
    const std::vector<int16_t> order = {formatSelectorFilterFile, formatSelectorReadPrepare, formatSelectorReadStart,
                                        formatSelectorReadContinue, formatSelectorReadFinish};
    // A successful open is exactly these five calls in this order; a sixth call or a missing one
    // fails here before the loop indexes the list.
    ASSERT_EQ(report.selectors.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(report.selectors[i].selector, order[i]);
        EXPECT_EQ(report.selectors[i].result, noErr);
    }
    const ps::Document& d = report.document;
    EXPECT_EQ(d.width, 7);
    EXPECT_EQ(d.height, 5);
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.imageMode, plugInModeRGBColor);
    EXPECT_EQ(d.planes, 3);
    // 8-bit samples arrive as stored, with no mapping to a host range.
    EXPECT_EQ(d.samples, samples);

    // The XMP property is the packet of the file's header, byte for byte.
    dpx::HeaderRecord header;
    // The header is read again straight from the file, so the expected packet does not depend on
    // anything the plug-in handed over.
    InStream in;
    ASSERT_TRUE(in.open(path.c_str()));
    ASSERT_TRUE(header.readFrom(in));
    in.close();
    const std::string packet = kestrix::buildMetadataPacket(header);
    ASSERT_TRUE(d.hasXmp);
    EXPECT_EQ(std::string(d.xmp.begin(), d.xmp.end()), packet);
}

// A UTF-8 file name and a Latin-1 project reach the document's metadata as
// the characters they are, in a packet an XML parser reads.
TEST_F(PhotoshopHostTest, HeaderTextReachesTheDocumentAsUtf8) {
    const fixture::HeaderEdit edit = [](dpx::HeaderRecord& h) {
        // C3 A5 is already valid UTF-8 for one letter and has to pass through unchanged.
        h.setFileName("pl\xC3\xA5t_0001.dpx");
        // E9 is a Latin-1 letter and not valid UTF-8 here, 01 is a control character XML 1.0
        // cannot hold, and the angle brackets would break the markup if written raw. The space
        // after E9 also ends that hex escape.
        h.setProject("Caf\xE9 \x01<1>");
    };
    const ps::OpenReport report = host->open(file("text.dpx", Layout(), nullptr, edit));
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    ASSERT_TRUE(report.document.hasXmp);
    const kestrix::test::ParsedXmp xmp =
        kestrix::test::parseXmp(std::string(report.document.xmp.begin(), report.document.xmp.end()));
    // The description can be trusted to be complete only when the packet parsed, so this check
    // stands before the searches.
    ASSERT_TRUE(xmp.wellFormed) << xmp.error;
    EXPECT_NE(xmp.description.find("\nFile Name: pl\xC3\xA5t_0001.dpx\n"), std::string::npos) << xmp.description;
    // E9 has become C3 A9, the control character is replaced by U+FFFD (EF BF BD), and the
    // brackets come back as plain text after parsing.
    EXPECT_NE(xmp.description.find("\nProject: Caf\xC3\xA9 \xEF\xBF\xBD<1>\n"), std::string::npos) << xmp.description;
}

TEST_F(PhotoshopHostTest, ModifierKeysChooseTheFourthChannel) {
    // The last two columns are the first two bytes of the revert record: 1 for transparency or 2
    // for an extra channel, then 1 for premultiplied or 0.
    struct Case {
        uint8_t descriptor;
        bool shift, ctrl;
        int planes, transparencyPlane, matting;
        uint8_t alphaHandling, premultiplied;
    };
    // The record keeps what the keys asked for, even where it has no effect. With both keys,
    // descriptor 51 gives plane 3 and matting 1, while descriptor 50 has no fourth channel and
    // gives 0 and 0, yet both store 1, 1.
    const Case cases[] = {
        {51, false, false, 4, 0, 0, 2, 0}, {51, true, false, 4, 3, 0, 1, 0},
        {51, true, true, 4, 3, 1, 1, 1},   {51, false, true, 4, 0, 0, 2, 1},
        {50, false, false, 3, 0, 0, 2, 0}, {50, true, false, 3, 0, 0, 1, 0},
        {50, true, true, 3, 0, 0, 1, 1},   {50, false, true, 3, 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "descriptor " << int(c.descriptor) << " shift " << c.shift
                                          << " ctrl " << c.ctrl);
        Layout f;
        f.width = 3;
        f.height = 2;
        f.descriptor = c.descriptor;
        std::vector<uint16_t> samples;
        // The name differs in each case, for example keys5110.dpx for descriptor 51 with Shift
        // alone. With a shared path the record stored by the first case would overrule the keys of
        // the later ones.
        const std::string path = file("keys" + std::to_string(c.descriptor) + std::to_string(c.shift) +
                                          std::to_string(c.ctrl) + ".dpx",
                                      f, &samples);
        ps::OpenOptions options;
        options.shift = c.shift;
        options.ctrl = c.ctrl;
        const ps::OpenReport report = host->open(path, options);
        ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
        expectClean(report);
        EXPECT_EQ(report.document.planes, c.planes);
        EXPECT_EQ(report.document.transparencyPlane, c.transparencyPlane);
        EXPECT_EQ(report.document.transparencyMatting, c.matting);
        EXPECT_EQ(report.document.samples, samples);
        // The two bytes are read by index below, so the size has to be right first.
        ASSERT_EQ(report.document.revertInfo.size(), 32u);
        EXPECT_EQ(report.document.revertInfo[0], c.alphaHandling);
        EXPECT_EQ(report.document.revertInfo[1], c.premultiplied);
    }
}

// Either Shift key alone makes the fourth channel transparency, either Control
// key alone marks it premultiplied; other keys change nothing.
TEST_F(PhotoshopHostTest, EachModifierKeyOnItsOwnAndTogether) {
    // Here the keys are given one by one as virtual-key codes, in place of the shift and ctrl
    // switches, so the left and right keys can be told apart.
    struct Case {
        const char* what;
        std::vector<int> keys;
        bool transparency, premultiplied;
    };
    const Case cases[] = {
        {"no key", {}, false, false},
        {"left Shift", {VK_LSHIFT}, true, false},
        {"right Shift", {VK_RSHIFT}, true, false},
        {"left Control", {VK_LCONTROL}, false, true},
        {"right Control", {VK_RCONTROL}, false, true},
        {"both Shift keys", {VK_LSHIFT, VK_RSHIFT}, true, false},
        {"both Control keys", {VK_LCONTROL, VK_RCONTROL}, false, true},
        {"left Shift, left Control", {VK_LSHIFT, VK_LCONTROL}, true, true},
        {"right Shift, right Control", {VK_RSHIFT, VK_RCONTROL}, true, true},
        {"right Shift, left Control", {VK_RSHIFT, VK_LCONTROL}, true, true},
        {"all four", {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL}, true, true},
        {"Alt keys, Return, Escape, A", {VK_LMENU, VK_RMENU, VK_MENU, VK_RETURN, VK_ESCAPE, 'A'}, false, false},
        {"right Shift and Alt", {VK_RSHIFT, VK_RMENU}, true, false},
        {"right Control and Escape", {VK_ESCAPE, VK_RCONTROL}, false, true},
    };
    Layout f;
    f.width = 3;
    f.height = 2;
    f.descriptor = 51;
    std::vector<uint16_t> samples;
    const std::string path = file("keys.dpx", f, &samples);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ps::OpenOptions options;
        options.keys = c.keys;
        // All cases share one path, so the host would otherwise hand back the record of the case
        // before. An empty record has the wrong size and is ignored, which leaves the choice to
        // the keys.
        options.revertInfo = std::vector<uint8_t>();  // no earlier open decides
        const ps::OpenReport report = host->open(path, options);
        ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
        expectClean(report);
        EXPECT_EQ(report.document.planes, 4);
        EXPECT_EQ(report.document.transparencyPlane, c.transparency ? 3 : 0);
        // Matting needs both choices: Control alone marks the record as premultiplied but leaves
        // the document's matting at 0.
        EXPECT_EQ(report.document.transparencyMatting, c.transparency && c.premultiplied ? 1 : 0);
        EXPECT_EQ(report.document.samples, samples);
        ASSERT_EQ(report.document.revertInfo.size(), 32u);
        EXPECT_EQ(report.document.revertInfo[0], c.transparency ? 1 : 2);
        EXPECT_EQ(report.document.revertInfo[1], c.premultiplied ? 1 : 0);
    }
}

TEST_F(PhotoshopHostTest, RevertKeepsTheFirstInterpretation) {
    Layout f;
    f.width = 4;
    f.height = 3;
    f.descriptor = 51;
    const std::string path = file("rgba.dpx", f);
    ps::OpenOptions first;
    // Shift without Control stores transparency that is not premultiplied, the state the later
    // opens have to repeat.
    first.shift = true;
    const ps::OpenReport opened = host->open(path, first);
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(opened.document.transparencyPlane, 3);

    // The host hands the stored revertInfo back: keys held now do not matter.
    for (const auto& [shift, ctrl] : {std::pair{false, false}, {false, true}, {true, true}}) {
        // revertInfo is left unset, which lets the host supply the record it stored for this path.
        ps::OpenOptions again;
        again.shift = shift;
        again.ctrl = ctrl;
        const ps::OpenReport reverted = host->open(path, again);
        ASSERT_TRUE(reverted.opened);
        expectClean(reverted);
        EXPECT_EQ(reverted.document.transparencyPlane, 3);
        // Control is held in two of the three rounds, yet matting stays 0 because the stored
        // record says so.
        EXPECT_EQ(reverted.document.transparencyMatting, 0);
        EXPECT_EQ(reverted.document.revertInfo, opened.document.revertInfo);
    }
}

// The stored record is read under a lock that is given back, on the first
// open and on every revert, with the record kept as it was.
TEST_F(PhotoshopHostTest, RevertLeavesNoHandleLocked) {
    Layout f;
    f.descriptor = 51;
    const std::string path = file("rgba.dpx", f);
    ps::OpenOptions first;
    // Both choices differ from what no keys would give, so the reverts below cannot reach the same
    // result by default.
    first.keys = {VK_RSHIFT, VK_LCONTROL};
    const ps::OpenReport opened = host->open(path, first);
    ASSERT_TRUE(opened.opened) << ::testing::PrintToString(opened.problems);
    EXPECT_EQ(opened.handlesLeftLocked, 0u);
    // Two rounds, because a lock kept by the first revert would still be there during the second.
    for (int revert = 0; revert < 2; ++revert) {
        SCOPED_TRACE(revert);
        const ps::OpenReport reverted = host->open(path);
        ASSERT_TRUE(reverted.opened) << ::testing::PrintToString(reverted.problems);
        EXPECT_EQ(reverted.handlesLeftLocked, 0u);
        EXPECT_EQ(reverted.document.transparencyMatting, 1);
        EXPECT_EQ(reverted.document.revertInfo, opened.document.revertInfo);
    }
    // Looks at the blocks still alive between opens, after the last report was made, and not just
    // at the count inside a report.
    for (const kestrix::host::BlockInfo& b : host->memory().outstanding()) EXPECT_EQ(b.locks, 0) << b.description;
}

// A live handle locked more often than unlocked when the open ends is named.
TEST_F(PhotoshopHostTest, AHandleLeftLockedIsReported) {
    const std::string path = file("rgb.dpx", Layout());
    kestrix::host::HostMemory& memory = host->memory();
    // The handle is made directly in the host's memory, so the plug-in has no part in the
    // imbalance that follows.
    const kestrix::host::HostMemory::Handle stray = memory.newHandle(8, "plug-in", "stray");
    ASSERT_NE(stray, nullptr);
    memory.lockHandle(stray);
    memory.lockHandle(stray);
    const ps::OpenReport report = host->open(path);
    // The file itself is good. A handle left locked is enough for the host not to count the open
    // as a success.
    EXPECT_FALSE(report.opened);
    // This counts handles, not locks: one handle locked twice gives 1 here, and the 2 appears in
    // the text of the problem.
    EXPECT_EQ(report.handlesLeftLocked, 1u);
    EXPECT_NE(std::find(report.problems.begin(), report.problems.end(),
                        "handle of 8 bytes owned by plug-in (stray) left locked 2 time(s)"),
              report.problems.end())
        << ::testing::PrintToString(report.problems);
    // Two unlocks match the two locks. The open after them succeeds with the same file, which ties
    // the earlier failure to the handle.
    memory.unlockHandle(stray);
    memory.unlockHandle(stray);
    memory.disposeHandle(stray);
    const ps::OpenReport clean = host->open(path);
    EXPECT_TRUE(clean.opened) << ::testing::PrintToString(clean.problems);
    EXPECT_EQ(clean.handlesLeftLocked, 0u);
}

TEST_F(PhotoshopHostTest, RevertInfoOfAnotherSizeIsReplaced) {
    Layout f;
    f.descriptor = 51;
    const std::string path = file("rgba.dpx", f);
    ps::OpenOptions stored;
    // 32 bytes is the size the plug-in accepts. No key is held, so transparency and matting below
    // can come only from these bytes.
    stored.revertInfo = std::vector<uint8_t>(32, 0);
    (*stored.revertInfo)[0] = 1;
    (*stored.revertInfo)[1] = 1;
    (*stored.revertInfo)[31] = 0x5A;  // reserved bytes come back as they were
    const ps::OpenReport report = host->open(path, stored);
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.document.transparencyPlane, 3);
    EXPECT_EQ(report.document.transparencyMatting, 1);
    EXPECT_EQ(report.document.revertInfo, *stored.revertInfo);

    // Any other size is ignored: the keys decide, and a fresh record replaces it.
    for (size_t size : {0u, 2u, 31u, 33u, 64u}) {
        SCOPED_TRACE(size);
        ps::OpenOptions options;
        // With all bytes set to 1, a plug-in that read the record despite its size would report
        // plane 3; without keys the right answer is 0.
        options.revertInfo = std::vector<uint8_t>(size, 1);  // would mean transparency, premultiplied
        const ps::OpenReport replaced = host->open(path, options);
        ASSERT_TRUE(replaced.opened);
        expectClean(replaced);
        EXPECT_EQ(replaced.document.transparencyPlane, 0);
        // This is the record of an open with no keys: 2 for an extra channel, 0 for not
        // premultiplied, and 30 zero bytes.
        std::vector<uint8_t> fresh(32, 0);
        fresh[0] = 2;
        EXPECT_EQ(replaced.document.revertInfo, fresh);
    }
}

TEST_F(PhotoshopHostTest, HostWithoutRevertSupportStoresNothing) {
    Layout f;
    f.descriptor = 51;
    const std::string path = file("rgba.dpx", f);
    ps::OpenOptions options;
    options.shift = true;
    // The keys still decide how the fourth channel opens; what is lost is the record, so a later
    // open has nothing to go back to.
    options.faults.noRevertSupport = true;
    const ps::OpenReport report = host->open(path, options);
    ASSERT_TRUE(report.opened);
    expectClean(report);
    EXPECT_EQ(report.document.transparencyPlane, 3);
    EXPECT_FALSE(report.document.hasRevertInfo);
}

TEST_F(PhotoshopHostTest, BandsAndProgress) {
    Layout f;
    f.width = 5;
    f.height = 600;
    f.bitDepth = 16;
    std::vector<uint16_t> samples;
    const std::string path = file("tall.dpx", f, &samples);
    // Bands hold the first and last row, both included. Progress holds the first row of the band
    // and the height of the image.
    struct Case {
        int32_t tileHeight;
        std::vector<std::pair<int32_t, int32_t>> bands, progress;
    };
    // With tile height 0 the plug-in falls back to 256 rows: 600 rows give 0-255, 256-511 and a
    // last band of 88 rows. A tile height of 1000 is cut to the 600 rows there are.
    const Case cases[] = {
        {0, {{0, 255}, {256, 511}, {512, 599}}, {{0, 600}, {256, 600}, {512, 600}}},
        {250, {{0, 249}, {250, 499}, {500, 599}}, {{0, 600}, {250, 600}, {500, 600}}},
        {600, {{0, 599}}, {{0, 600}}},
        {1000, {{0, 599}}, {{0, 600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileHeight);
        ps::OpenOptions options;
        options.tileHeight = c.tileHeight;
        const ps::OpenReport report = host->open(path, options);
        ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
        expectClean(report);
        EXPECT_EQ(report.bands, c.bands);
        EXPECT_EQ(report.progress, c.progress);
        // The samples have to be the same however the rows were split, so a band written at the
        // wrong row shows up here.
        EXPECT_EQ(report.document.samples, toHost(samples));
    }
}

TEST_F(PhotoshopHostTest, SixteenBitSamplesMapOntoTheHostRange) {
    Layout f;
    f.width = 3;
    f.height = 3;
    f.bitDepth = 16;
    f.bigEndian = true;
    // 27 values fill 3 x 3 pixels of three components. They gather around both ends and the middle
    // of the range, where rounding mistakes show first.
    const std::vector<uint16_t> stored = {0, 1, 2, 16384, 32767, 32768, 32769, 32770, 49151, 49152, 65532, 65533,
                                          65534, 65535, 0x0101, 0x8000, 0x8001, 0xFFFE, 0xFFFF, 7, 8, 9, 10, 11,
                                          12, 13, 14};
    const std::string path = dir.file("range.dpx");
    kestrix::test::writeFile(path, fixture::file(f, std::vector<uint64_t>(stored.begin(), stored.end())));
    const ps::OpenReport report = host->open(path);
    ASSERT_TRUE(report.opened);
    const ps::Document& d = report.document;
    EXPECT_EQ(d.depth, 16);
    EXPECT_EQ(d.imageMode, plugInModeRGB48);
    EXPECT_EQ(d.samples, toHost(stored));
    // The comparison above uses toHost16 itself and would follow a change in it. These literals
    // fix the mapping on its own: the middle, 32768, becomes 16384, and the top, 65535, becomes
    // 32768 and not 32767.
    EXPECT_EQ(d.samples[5], 16384);   // 32768
    EXPECT_EQ(d.samples[6], 16385);   // 32769
    EXPECT_EQ(d.samples[12], 32767);  // 65534
    EXPECT_EQ(d.samples[13], 32768);  // 65535
}

// One component opens as a Grayscale document of one plane: 8-bit samples as
// they are, deeper ones widened to 16 bits and mapped through toHost16.
TEST_F(PhotoshopHostTest, OneComponentOpensAsGrey) {
    struct Case {
        uint8_t descriptor, bitDepth;
        int imageMode;
    };
    // 10-bit and 12-bit samples open in the 16-bit grey mode. The other one-component descriptors
    // behave like 6, at either depth.
    const Case cases[] = {
        {6, 8, plugInModeGrayScale}, {6, 16, plugInModeGray16}, {6, 10, plugInModeGray16},
        {6, 12, plugInModeGray16},   {1, 8, plugInModeGrayScale}, {2, 16, plugInModeGray16},
        {3, 8, plugInModeGrayScale}, {4, 16, plugInModeGray16},   {8, 8, plugInModeGrayScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "descriptor " << int(c.descriptor) << ", " << int(c.bitDepth) << " bits");
        Layout f;
        f.width = 9;
        f.height = 4;
        f.descriptor = c.descriptor;
        f.bitDepth = c.bitDepth;
        // The 12-bit file uses packing 1 and the 10-bit one packing 0, so both layouts are read.
        f.packing = c.bitDepth == 12 ? 1 : 0;
        const std::vector<uint64_t> stored = fixture::randomSamples(f, c.descriptor * 100u + c.bitDepth);
        const std::string path = dir.file("grey.dpx");
        kestrix::test::writeFile(path, fixture::file(f, stored));
        ps::OpenOptions options;
        options.tileHeight = 3;  // a band that does not divide the image
        const ps::OpenReport report = host->open(path, options);
        ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
        expectClean(report);
        const ps::Document& d = report.document;
        EXPECT_EQ(d.imageMode, c.imageMode);
        EXPECT_EQ(d.depth, c.bitDepth == 8 ? 8 : 16);
        EXPECT_EQ(d.planes, 1);
        EXPECT_EQ(d.transparencyPlane, 0);
        // The order matters: a deep sample is first widened to 16 bits and then mapped to the host
        // range, as toHost16 takes 16-bit input.
        std::vector<uint16_t> expected;
        for (uint64_t v : stored)
            expected.push_back(c.bitDepth == 8 ? uint16_t(v)
                                               : kestrix::plugin::toHost16(uint16_t(fixture::widen16(c.bitDepth, v))));
        EXPECT_EQ(d.samples, expected);
        // Four rows at a tile height of 3 leave a last band of one row.
        EXPECT_EQ(report.bands, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {3, 3}}));
    }
}

// A, B, G, R pixels reach the document as R, G, B, A, so that the fourth
// plane is the alpha the keys make transparency of.
TEST_F(PhotoshopHostTest, AbgrOpensAsRgba) {
    for (uint8_t bitDepth : {8, 16}) {
        for (bool shift : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(bitDepth) << " bits, shift " << shift);
            Layout f;
            f.width = 5;
            f.height = 3;
            f.descriptor = 52;
            f.bitDepth = bitDepth;
            std::vector<uint16_t> abgr;
            const std::string path = file("abgr" + std::to_string(bitDepth) + ".dpx", f, &abgr);
            ps::OpenOptions options;
            options.shift = shift;
            // Both shift values use the same file name, so without this the record from the first
            // round would decide the second.
            options.revertInfo = std::vector<uint8_t>();  // no earlier open decides
            const ps::OpenReport report = host->open(path, options);
            ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
            expectClean(report);
            const ps::Document& d = report.document;
            EXPECT_EQ(d.imageMode, bitDepth == 8 ? plugInModeRGBColor : plugInModeRGB48);
            EXPECT_EQ(d.planes, 4);
            EXPECT_EQ(d.transparencyPlane, shift ? 3 : 0);
            // Reverses each group of four: k runs 3, 2, 1, 0, turning A, B, G, R into R, G, B, A.
            // Testing before the decrement keeps the unsigned index from wrapping below 0.
            std::vector<uint16_t> rgba;
            for (size_t i = 0; i < abgr.size(); i += 4)
                for (size_t k = 4; k-- > 0;) rgba.push_back(abgr[i + k]);
            EXPECT_EQ(d.samples, bitDepth == 8 ? rgba : toHost(rgba));
        }
    }
}

// Elements no host can show as grey or RGB are refused before anything is
// decoded: colour difference, composite video, user defined, the unused
// element and codes outside the list.
TEST_F(PhotoshopHostTest, ElementsThatCannotBeShownAreRefused) {
    // Besides the known codes, the list holds neighbours of accepted or listed ones, such as 49
    // and 53 beside 50 to 52, so a range check that is off by one is caught.
    const uint8_t descriptors[] = {0,   7,   9,   100, 101, 102, 103, 150, 151, 152, 153,
                                   154, 155, 156, 255, 5,   10,  49,  53,  104, 149, 157};
    for (uint8_t descriptor : descriptors) {
        for (uint8_t bitDepth : {8, 10, 16}) {
            SCOPED_TRACE(::testing::Message() << "descriptor " << int(descriptor) << ", " << int(bitDepth) << " bits");
            Layout f;
            f.width = 4;
            f.height = 3;
            f.descriptor = descriptor;
            f.bitDepth = bitDepth;
            // 22 descriptors at three depths make 66 files. The refusal must not depend on the
            // depth, so 8-bit files are refused like the deeper ones.
            expectRefusedAtReadStart(host->open(file("refused.dpx", f)));
        }
    }
}

TEST_F(PhotoshopHostTest, ImageWiderThan32767) {
    Layout f;
    // 40000 is past the 16-bit limit of 32767 but within the 32-bit one, so the open depends on
    // the plug-in using the wide size fields.
    f.width = 40000;
    f.height = 2;
    std::vector<uint16_t> samples;
    const std::string path = file("wide.dpx", f, &samples);
    const ps::OpenReport report = host->open(path);
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    expectClean(report);
    EXPECT_EQ(report.document.width, 40000);
    // The 16-bit field keeps the low 16 bits of the width: 40000 - 65536 = -25536. The real width
    // is the one checked above.
    EXPECT_EQ(report.document.imageSizeH16, int16_t(40000 & 0xFFFF));
    EXPECT_EQ(report.document.imageSizeV16, 2);
    EXPECT_EQ(report.document.samples, samples);
}

TEST_F(PhotoshopHostTest, TransposedOrientationSwapsTheSize) {
    Layout f;
    f.width = 4;  // as stored: 4 pixels per line, 6 lines, displayed 6 wide and 4 high
    f.height = 6;
    f.orientation = 4;
    const std::string path = file("transposed.dpx", f);
    const ps::OpenReport report = host->open(path);
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    expectClean(report);
    EXPECT_EQ(report.document.width, 6);
    EXPECT_EQ(report.document.height, 4);
    EXPECT_EQ(report.document.imageSizeH16, 6);
    EXPECT_EQ(report.document.imageSizeV16, 4);
    // The band counts displayed rows: four of them, 0 to 3, not the six lines stored in the file.
    EXPECT_EQ(report.bands, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}}));
}

// A 640 x 360 raster stored with orientation 4 (columns from the top, the
// leftmost first) opens as the 360 x 640 picture it shows, also in its PNG.
TEST_F(PhotoshopHostTest, TransposedOrientationOpensAsThePictureSeen) {
    // The two cases differ in more than the orientation: one is 8-bit in the default bands, the
    // other 10-bit with packing 1 in bands of 100 rows.
    struct Case {
        uint16_t code;
        uint8_t bitDepth;
        uint16_t packing;
        int32_t tileHeight;
    };
    for (const Case c : {Case{4, 8, 0, 0}, Case{7, 10, 1, 100}}) {
        SCOPED_TRACE(c.code);
        Layout picture;
        picture.width = 360;
        picture.height = 640;
        picture.bitDepth = c.bitDepth;
        picture.packing = c.packing;
        // Turns the wanted picture into the shape it has in the file, where width and height trade
        // places.
        const Layout stored = fixture::orientedLayout(picture, c.code);
        ASSERT_EQ(stored.width, 640u);
        ASSERT_EQ(stored.height, 360u);
        // The samples are made in the order of the picture. storedSamples rearranges them for the
        // file, so the document can be compared with them directly.
        const std::vector<uint64_t> samples = fixture::randomSamples(picture, 640);
        const std::string path = dir.file("oriented.dpx");
        kestrix::test::writeFile(path, fixture::file(stored, fixture::storedSamples(picture, c.code, samples)));
        ps::OpenOptions options;
        options.tileHeight = c.tileHeight;
        const ps::OpenReport report = host->open(path, options);
        ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
        expectClean(report);
        EXPECT_EQ(report.document.width, 360);
        EXPECT_EQ(report.document.height, 640);
        std::vector<uint16_t> want;
        for (uint64_t v : samples)
            want.push_back(c.bitDepth == 8 ? uint16_t(v)
                                           : kestrix::plugin::toHost16(uint16_t(fixture::widen16(c.bitDepth, v))));
        // Stops here on a mismatch, since the PNG is made from this document and would only repeat
        // the failure.
        ASSERT_EQ(report.document.samples, want);

        const std::string png = dir.file("oriented.png");
        std::string error;
        // The PNG is written from the finished document, so this checks that the writer takes the
        // displayed size and not the stored one.
        ASSERT_TRUE(ps::writeDocumentPng(report.document, png, error)) << error;
        kestrix::png::Image image;
        ASSERT_TRUE(kestrix::png::read(png, image, &error)) << error;
        EXPECT_EQ(image.width, 360u);
        EXPECT_EQ(image.height, 640u);
        ASSERT_EQ(image.sampleCount(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            // A deep sample is expected as it returns from the host range, not as the file held
            // it; 8-bit samples come back as they were.
            const uint16_t v = c.bitDepth == 8 ? uint16_t(samples[i])
                                               : kestrix::plugin::fromHost16(want[i]);
            // An ASSERT ends the test at the first wrong sample. The picture has 360 x 640 x 3 =
            // 691,200 of them, and an EXPECT could print a line for each.
            ASSERT_EQ(image.sample(i), v) << "sample " << i;
        }
    }
}

// 10-bit and 12-bit samples filled by method B (packing 2) open sample for
// sample, in both byte orders, with a last 10-bit word left part empty.
TEST_F(PhotoshopHostTest, FilledMethodBOpensSampleForSample) {
    for (uint8_t bitDepth : {10, 12}) {
        for (bool bigEndian : {false, true}) {
            for (uint8_t descriptor : {50, 51}) {
                SCOPED_TRACE(::testing::Message() << int(bitDepth) << " bits, " << (bigEndian ? "big" : "little")
                                                  << "-endian, descriptor " << int(descriptor));
                Layout f;
                // With three components the 21 samples of a row fill seven 10-bit words exactly,
                // so descriptors 50 and 51 cover both a full and a part-empty last word.
                f.width = 7;  // RGBA: 28 samples, the last 10-bit word holds one
                f.height = 5;
                f.bitDepth = bitDepth;
                f.packing = 2;
                f.bigEndian = bigEndian;
                f.descriptor = descriptor;
                const std::vector<uint64_t> stored = fixture::randomSamples(f, bitDepth * 10u + bigEndian);
                const std::string path = dir.file("filled-b.dpx");
                kestrix::test::writeFile(path, fixture::file(f, stored));
                ps::OpenOptions options;
                // Five rows in bands of two: the second and third bands have to start reading at
                // the right row of the file, and the last holds a single row.
                options.tileHeight = 2;
                const ps::OpenReport report = host->open(path, options);
                ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
                expectClean(report);
                const ps::Document& d = report.document;
                EXPECT_EQ(d.depth, 16);
                EXPECT_EQ(d.imageMode, plugInModeRGB48);
                EXPECT_EQ(d.planes, descriptor == 51 ? 4 : 3);
                // Both depths open as 16-bit documents, so the samples are widened first and then
                // mapped to the host range.
                std::vector<uint16_t> want;
                for (uint64_t v : stored)
                    want.push_back(kestrix::plugin::toHost16(uint16_t(fixture::widen16(bitDepth, v))));
                EXPECT_EQ(d.samples, want);
            }
        }
    }
}

// The host grants a band buffer of exactly its memory limit and refuses one
// byte more, which the plug-in reports as out of memory.
TEST_F(PhotoshopHostTest, BandBufferOfExactlyTheMemoryLimit) {
    Layout f;
    f.width = 3000;
    f.height = 2;
    std::vector<uint16_t> samples;
    const std::string path = file("limit.dpx", f, &samples);
    // 3000 x 3 x 2 = 18,000 bytes. Two rows fit in a single band, so this is the whole image.
    const size_t band = size_t(f.width) * 3 * f.height;  // one band of two rows of RGB bytes
    // An open without a limit shows that the metadata packet is smaller than the band. Otherwise
    // the limit set below could refuse the packet and the test would measure the wrong block.
    const ps::OpenReport plain = host->open(path);
    ASSERT_TRUE(plain.opened);
    ASSERT_LT(plain.document.xmp.size(), band) << "the band must be the largest block";

    host->memory().refuseAbove(band);
    const ps::OpenReport granted = host->open(path);
    ASSERT_TRUE(granted.opened) << ::testing::PrintToString(granted.problems);
    expectClean(granted);
    EXPECT_EQ(granted.document.samples, samples);
    EXPECT_EQ(host->memory().totals().refusals, 0u);

    // The limit is now 17,999 bytes, one less than the band needs.
    host->memory().refuseAbove(band - 1);
    const ps::OpenReport refused = host->open(path);
    EXPECT_EQ(resultOf(refused, formatSelectorReadContinue), memFullErr);
    EXPECT_TRUE(refused.bands.empty());
    expectClean(refused);
    // The count was 0 after the granted open, so the 1 is the band buffer: the plug-in gives up
    // after one refusal and does not ask again.
    EXPECT_EQ(host->memory().totals().refusals, 1u);
}

TEST_F(PhotoshopHostTest, FilterChecksTheMagicNumber) {
    Layout f;
    // The magic number is written in the byte order of the file, so its four bytes are reversed
    // between these two files and the filter has to know both.
    for (bool big : {false, true}) {
        f.bigEndian = big;
        const ps::OpenReport report = host->open(file(big ? "be.dpx" : "le.dpx", f));
        EXPECT_EQ(resultOf(report, formatSelectorFilterFile), noErr);
        EXPECT_TRUE(report.opened);
    }
    // Four wrong letters, a right start cut after three bytes, a mix of case and order, and an
    // empty file. The short ones must not be taken for a match or fail in another way.
    for (const std::string& start : {std::string("XXXX"), std::string("SDP"), std::string("dpxS"), std::string()}) {
        SCOPED_TRACE(start);
        const std::string path = dir.file("not.dpx");
        kestrix::test::writeFile(path, std::vector<uint8_t>(start.begin(), start.end()));
        const ps::OpenReport report = host->open(path);
        EXPECT_EQ(resultOf(report, formatSelectorFilterFile), formatCannotRead);
        // A refusal by the filter ends the open at once: read prepare and read start are not
        // called.
        EXPECT_EQ(report.selectors.size(), 1u);
        EXPECT_TRUE(report.refused);
        expectClean(report);
    }
}

TEST_F(PhotoshopHostTest, RefusedBeforeAnythingIsDecoded) {
    struct Case {
        const char* what;
        Layout layout;
        fixture::HeaderEdit edit;
    };
    // Builds a layout of 4 x 3 pixels and applies one change to it, so a case differs from an
    // ordinary file only in what its name says.
    auto make = [](auto change) {
        Layout f;
        f.width = 4;
        f.height = 3;
        change(f);
        return f;
    };
    const Layout plain = make([](Layout&) {});
    const Case cases[] = {
        {"1-bit", make([](Layout& f) { f.bitDepth = 1; }), {}},
        {"undefined depth", make([](Layout& f) { f.bitDepth = 0xFF; }), {}},
        {"10-bit unknown packing", plain,
         [](dpx::HeaderRecord& h) {
             // Set in the header after the samples are laid out, because the change is meant for
             // the reader and the file keeps the data of the plain layout.
             h.elements[0].bitDepth = 10;
             h.elements[0].packing = 3;
         }},
        {"run-length encoded", plain, [](dpx::HeaderRecord& h) { h.elements[0].encoding = 1; }},
        {"no width", plain, [](dpx::HeaderRecord& h) { h.pixelsPerLine = 0; }},
        {"undefined height", plain, [](dpx::HeaderRecord& h) { h.linesPerElement = 0xFFFFFFFF; }},
        {"width past 2^31 - 1", plain, [](dpx::HeaderRecord& h) { h.pixelsPerLine = 0x80000000u; }},
        {"row too long for a buffer", plain,
         [](dpx::HeaderRecord& h) {
             // This width is the largest allowed, so it is the row that fails: 2,147,483,647
             // pixels of three 16-bit samples need 12,884,901,882 bytes, more than a 32-bit size
             // can hold.
             h.pixelsPerLine = 0x7FFFFFFF;
             h.elements[0].bitDepth = 16;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefusedAtReadStart(host->open(file("refused.dpx", c.layout, nullptr, c.edit)));
    }
}

TEST_F(PhotoshopHostTest, OtherSelectorsAreRefused) {
    const std::vector<int16_t> selectors = {formatSelectorOptionsPrepare, formatSelectorEstimateStart,
                                            formatSelectorWritePrepare, formatSelectorWriteStart, 18, -1};
    // callSelector makes a single call outside an open. Options, estimate and write calls get the
    // same answer as the bare numbers 18 and -1.
    for (int16_t selector : selectors) {
        EXPECT_EQ(host->callSelector(selector), formatBadParameters) << selector;
    }
}

TEST_F(PhotoshopHostTest, AboutCreatesNoGlobals) {
    std::vector<std::string> problems;
    // The about call is made on its own, with no open around it, and the host lists in problems
    // what it finds wrong afterwards.
    EXPECT_EQ(host->about(&problems), noErr);
    EXPECT_TRUE(problems.empty());
}

TEST_F(PhotoshopHostTest, GlobalsThatCannotBeCreated) {
    Layout f;
    ps::OpenOptions options;
    // The first call of an open already needs a handle, so the failure shows in the filter call
    // and not later in the read.
    options.faults.handleNewFails = true;
    const ps::OpenReport report = host->open(file("a.dpx", f), options);
    EXPECT_EQ(resultOf(report, formatSelectorFilterFile), memFullErr);
    EXPECT_TRUE(report.refused);
    expectClean(report);
}

TEST_F(PhotoshopHostTest, BufferFailures) {
    struct Case {
        const char* what;
        // One fault is set in each case, so the result can be traced to it.
        ps::HostFaults faults;
        int16_t result;
    };
    auto faults = [](auto change) {
        ps::HostFaults f;
        change(f);
        return f;
    };
    // An error code from the host is passed on unchanged, as -4242 shows. Where the host gives no
    // code, because the suite, the procedure or the buffer is missing, the plug-in answers
    // memFullErr.
    const Case cases[] = {
        {"no buffer suite", faults([](ps::HostFaults& f) { f.noBufferSuite = true; }), memFullErr},
        {"three procedures", faults([](ps::HostFaults& f) { f.bufferProcCount = 3; }), memFullErr},
        {"no allocateProc", faults([](ps::HostFaults& f) { f.noAllocateProc = true; }), memFullErr},
        {"allocate fails", faults([](ps::HostFaults& f) { f.allocateError = -4242; }), -4242},
        {"allocate gives no buffer", faults([](ps::HostFaults& f) { f.allocateNoBuffer = true; }), memFullErr},
    };
    Layout f;
    f.width = 3;
    f.height = 300;
    const std::string path = file("bands.dpx", f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ps::OpenOptions options;
        options.faults = c.faults;
        const ps::OpenReport report = host->open(path, options);
        // Read start succeeds in all cases, since the band buffer is not asked for until read
        // continue.
        EXPECT_EQ(resultOf(report, formatSelectorReadStart), noErr);
        EXPECT_EQ(resultOf(report, formatSelectorReadContinue), c.result);
        EXPECT_TRUE(report.bands.empty());
        EXPECT_TRUE(report.refused);
        expectClean(report);
    }
    // Four procedures are enough.
    ps::OpenOptions four;
    // The other side of the limit tested above: with three procedures the suite is turned down,
    // with four it is used.
    four.faults.bufferProcCount = 4;
    EXPECT_TRUE(host->open(path, four).opened);
}

TEST_F(PhotoshopHostTest, HeaderUnreadable) {
    Layout f;
    f.width = 3;
    f.height = 3;
    // Read start: a file that ends inside its header.
    const std::string path = file("short.dpx", f);
    std::vector<uint8_t> bytes = kestrix::test::readFile(path);
    // 1000 bytes end inside the 2048-byte header but leave the magic number in place, so the
    // filter still accepts the file.
    bytes.resize(1000);
    const std::string cut = dir.file("cut.dpx");
    kestrix::test::writeFile(cut, bytes);
    const ps::OpenReport atStart = host->open(cut);
    EXPECT_EQ(resultOf(atStart, formatSelectorFilterFile), noErr);
    EXPECT_EQ(resultOf(atStart, formatSelectorReadStart), formatCannotRead);
    expectClean(atStart);

    // Read continue: the header read fails there.
    ps::OpenOptions options;
    // Read continue reads the header again instead of relying on read start, so it needs its own
    // check. The file is the intact one; the host makes the read fail.
    options.faults.failHeaderReadInContinue = true;
    const ps::OpenReport atContinue = host->open(path, options);
    EXPECT_EQ(resultOf(atContinue, formatSelectorReadStart), noErr);
    EXPECT_EQ(resultOf(atContinue, formatSelectorReadContinue), formatCannotRead);
    EXPECT_TRUE(atContinue.bands.empty());
    expectClean(atContinue);
}

TEST_F(PhotoshopHostTest, BandThatCannotBeReadStopsTheRead) {
    Layout f;
    f.width = 4;
    f.height = 600;
    std::vector<uint8_t> bytes = fixture::file(f, fixture::rampSamples(f));
    // 2048 bytes of header and 300 rows of 4 x 3 bytes: 5,648 bytes. The first band, rows 0 to
    // 255, is complete, and the second ends after 44 of its 256 rows.
    bytes.resize(2048 + 4 * 3 * 300);  // rows 0-299 only
    const std::string path = dir.file("truncated.dpx");
    kestrix::test::writeFile(path, bytes);
    const ps::OpenReport report = host->open(path);
    EXPECT_EQ(resultOf(report, formatSelectorReadContinue), formatCannotRead);
    // The part-filled second band is not handed to the host, and it adds no progress entry either,
    // so progress is reported after the rows of a band have been read.
    EXPECT_EQ(report.bands, (std::vector<std::pair<int32_t, int32_t>>{{0, 255}}));
    EXPECT_EQ(report.progress, (std::vector<std::pair<int32_t, int32_t>>{{0, 600}}));
    EXPECT_TRUE(report.refused);
    expectClean(report);
}

TEST_F(PhotoshopHostTest, CancelFromAdvanceStateStopsTheRead) {
    Layout f;
    f.width = 4;
    f.height = 600;
    ps::OpenOptions options;
    // Bands count from 0, so the cancel comes with the second one.
    options.faults.cancelAtBand = 1;
    const ps::OpenReport report = host->open(file("cancel.dpx", f), options);
    EXPECT_EQ(resultOf(report, formatSelectorReadContinue), userCanceledErr);
    // The second band had been handed over when the cancel came back, so it is listed; the third,
    // rows 512 to 599, is not started.
    EXPECT_EQ(report.bands, (std::vector<std::pair<int32_t, int32_t>>{{0, 255}, {256, 511}}));
    EXPECT_EQ(report.progress, (std::vector<std::pair<int32_t, int32_t>>{{0, 600}, {256, 600}}));
    // Read finish is called even after a cancel, which gives the plug-in the chance to free what
    // it holds before expectClean looks.
    EXPECT_TRUE(called(report, formatSelectorReadFinish));
    expectClean(report);
}

TEST_F(PhotoshopHostTest, WithoutAHandleSuiteThroughTheBasicSuite) {
    Layout f;
    f.width = 5;
    f.height = 5;
    f.descriptor = 51;
    std::vector<uint16_t> samples;
    const std::string path = file("nohandles.dpx", f, &samples);
    ps::OpenOptions options;
    // With the usual handle suite gone, the plug-in has to get its handles through the basic
    // suite. The packet and the revert record both have to work that way.
    options.faults.noHandleSuite = true;
    options.shift = true;
    const ps::OpenReport first = host->open(path, options);
    ASSERT_TRUE(first.opened) << ::testing::PrintToString(first.problems);
    expectClean(first);
    EXPECT_EQ(first.document.samples, samples);
    EXPECT_TRUE(first.document.hasXmp);
    EXPECT_EQ(first.document.transparencyPlane, 3);
    // Shift is released and the handle suite stays missing, so plane 3 on the second open shows
    // that the record was stored and read through the basic suite.
    options.shift = false;
    const ps::OpenReport reverted = host->open(path, options);
    ASSERT_TRUE(reverted.opened);
    EXPECT_EQ(reverted.document.transparencyPlane, 3);
    expectClean(reverted);
}

TEST_F(PhotoshopHostTest, NoHandlesAnywhereIsOutOfMemory) {
    Layout f;
    ps::OpenOptions options;
    options.faults.noHandleSuite = true;
    // Both ways to get a handle are closed, so the first call fails and no other follows.
    options.faults.noBasicHandleSuite = true;
    const ps::OpenReport report = host->open(file("nohandles.dpx", f), options);
    EXPECT_EQ(resultOf(report, formatSelectorFilterFile), memFullErr);
    EXPECT_EQ(report.selectors.size(), 1u);
    expectClean(report);
}

TEST_F(PhotoshopHostTest, WithoutAPropertySuiteTheDocumentHasNoMetadata) {
    Layout f;
    ps::OpenOptions options;
    // The property suite carries the XMP packet. Without it the picture still opens, and the
    // missing metadata is not counted as an error.
    options.faults.noPropertySuite = true;
    const ps::OpenReport report = host->open(file("noprops.dpx", f), options);
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    expectClean(report);
    EXPECT_FALSE(report.document.hasXmp);
}

}  // namespace
