// Header fields of files we write, as ffprobe reads them: the time code with
// its drop-frame flag, and undefined R32 fields, which must read as unset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/dpx_header/field_table.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

using kestrix::test::shellQuote;

constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 3;

// The time code ffprobe reports for the file's frame, or "" for none.
std::string ffprobeTimeCode(const std::string& path) {
    std::string out;
    const int status = kestrix::test::run("ffprobe -v error -show_frames -show_streams " + shellQuote(path), &out);
    EXPECT_EQ(0, status) << out;
    const std::string key = "timecode=";
    const size_t at = out.find(key);
    if (at == std::string::npos) return std::string();
    return out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

// A small 10-bit RGB file through the library's writer; `edit` sets header
// fields before the header is written.
template <typename Edit>
void writeLibraryFile(const std::string& path, bool bigEndian, Edit edit) {
    OutStream out;
    ASSERT_TRUE(out.open(path.c_str()));
    dpx::Writer w;
    w.setOutStream(&out);
    w.setFileInformation("peer.dpx", nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF, bigEndian);
    w.setImageSize(kWidth, kHeight);
    kestrix::test::fixture::Layout element;
    element.bitDepth = 10;
    element.packing = 1;
    kestrix::test::fixture::defineElement(w, 0, element);
    edit(w.header);
    const std::vector<uint16_t> samples(kWidth * kHeight * 3, 512);
    ASSERT_TRUE(w.writeHeader() && w.writeElement(0, samples.data(), dpx::SampleType::UInt16) && w.finish());
    out.close();
}

dpx::HeaderRecord readHeader(const std::string& path) {
    InStream in;
    dpx::HeaderRecord h;
    EXPECT_TRUE(in.open(path.c_str()));
    EXPECT_TRUE(h.readFrom(in));
    in.close();
    return h;
}

// Our text and ffprobe's agree, drop frame written as ';' before the frames.
TEST(PeerHeader, TimeCodeReadsAsFfprobeReadsIt) {
    struct Case { const char* set; uint32_t value; const char* read; };
    const Case cases[] = {
        {"01:02:03:04", 0x01020304, "01:02:03:04"},
        {"23:59:59;29", 0x23595969, "23:59:59;29"},
        {"00;01;00;02", 0x00010042, "00:01:00;02"},
    };
    kestrix::test::TempDir dir;
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.set) + (big ? " big-endian" : " little-endian"));
            const std::string path = dir.file("tc.dpx");
            writeLibraryFile(path, big, [&](dpx::HeaderRecord& h) {
                EXPECT_EQ(c.value, h.setTimeCodeText(c.set));
                h.temporalFrameRate = 29.97f;
            });
            const dpx::HeaderRecord h = readHeader(path);
            EXPECT_EQ(c.value, h.timeCode);
            EXPECT_EQ(c.read, h.timeCodeText());
            EXPECT_EQ(c.read, ffprobeTimeCode(path));
        }
    }
}

// Every R32 field our writers leave undefined is all ones in the file, so a
// peer sees no frame rate and no time code; reading still gives NaN.
TEST(PeerHeader, UndefinedFloatsReadAsUnset) {
    kestrix::test::TempDir dir;
    const std::string tool = shellQuote(std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx");
    std::vector<std::string> files;
    for (bool big : {false, true}) {
        const std::string name = big ? "library-big.dpx" : "library-little.dpx";
        writeLibraryFile(dir.file(name), big, [](dpx::HeaderRecord&) {});
        files.push_back(name);
    }
    kestrix::test::writeFile(dir.file("in.raw"), std::vector<uint8_t>(kWidth * kHeight * 3 * 2, 0x40));
    std::string log;
    for (const char* endian : {"little", "big"}) {
        const std::string encoded = std::string("encode-") + endian + ".dpx";
        ASSERT_EQ(0, kestrix::test::run(tool + " encode " + shellQuote(dir.file("in.raw")) + " " +
                                           shellQuote(dir.file(encoded)) + " --bits 12 --width " +
                                           std::to_string(kWidth) + " --height " + std::to_string(kHeight) +
                                           " --endian " + endian,
                                       &log))
            << log;
        files.push_back(encoded);
        const std::string rewritten = std::string("rewrite-") + endian + ".dpx";
        ASSERT_EQ(0, kestrix::test::run(tool + " rewrite " + shellQuote(dir.file("library-big.dpx")) + " " +
                                           shellQuote(dir.file(rewritten)) + " --bits 16 --endian " + endian,
                                       &log))
            << log;
        files.push_back(rewritten);
    }
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const std::vector<uint8_t> bytes = kestrix::test::readFile(path);
        ASSERT_GE(bytes.size(), 2048u);
        const dpx::HeaderRecord h = readHeader(path);
        // Every R32 but the unused elements' reference quantities is undefined.
        size_t undefined = 0;
        for (const kestrix::test::dpx_header::FieldSpan& f : kestrix::test::dpx_header::floatFields()) {
            float value;
            std::memcpy(&value, reinterpret_cast<const uint8_t*>(&h) + f.offset, 4);
            if (!std::isnan(value)) continue;
            ++undefined;
            const uint8_t allOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(0, std::memcmp(&bytes[f.offset], allOnes, 4)) << f.name;
        }
        EXPECT_EQ(18u, undefined);
        EXPECT_TRUE(std::isnan(h.temporalFrameRate));
        EXPECT_TRUE(std::isnan(h.elements[0].lowQuantity));
        EXPECT_EQ("FF:FF:FF:FF", h.timeCodeText());
        EXPECT_EQ("", ffprobeTimeCode(path));
    }
}

}  // namespace
