/*
 * Generates the DPX seed files and their shortened copies. writeSeed turns a Seed into a fixture
 * layout, fills it with repeatable samples and passes header and one element through dpx::Writer.
 * writeCut and fileSize both load the source whole through readAll, to which a missing file looks
 * the same as an empty one.
 */
#include "fuzz/seed_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "dpx/stream.h"
#include "dpx/writer.h"

namespace kestrix::fuzz {

namespace {

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool writeSeed(const Seed& s, const std::string& path, const kestrix::test::fixture::HeaderEdit& edit) {
    kestrix::test::fixture::Layout layout = kestrix::test::fixture::sized(s.width, s.height, s.bigEndian);
    // The largest code value of the bit depth: 1023 for 10 bits, 65535 for 16.
    const uint32_t top = (1u << s.bitDepth) - 1;
    layout.descriptor = s.descriptor;
    layout.bitDepth = s.bitDepth;
    layout.packing = s.packing;
    layout.transfer = 2;
    layout.colorimetric = 2;
    layout.lowData = 0;
    layout.lowQuantity = 0.0f;
    layout.highData = top;
    layout.highQuantity = 2.048f;
    const size_t count = size_t(s.width) * s.height * size_t(kestrix::test::fixture::components(layout));
    std::vector<uint16_t> wide(count);
    std::vector<uint8_t> narrow(count);
    for (size_t i = 0; i < count; ++i) {
        // The remainder keeps samples within 0 to top, and the odd factor makes neighbours differ:
        // at 8 bits the first two are 13 and 2732 % 256 = 172.
        wide[i] = static_cast<uint16_t>((i * 2719 + 13) % (top + 1));
        narrow[i] = static_cast<uint8_t>(wide[i]);
    }
    OutStream out;
    if (!out.open(path.c_str())) return false;
    dpx::Writer w;
    kestrix::test::fixture::startFile(w, out, layout, s.name, "2026:12:22:08:00:00Z");
    if (edit) edit(w.header);
    const bool ok = w.writeHeader() &&
                    (s.bitDepth == 8 ? w.writeElement(0, narrow.data(), dpx::SampleType::UInt8)
                                     : w.writeElement(0, wide.data(), dpx::SampleType::UInt16)) &&
                    w.finish();
    out.close();
    return ok;
}

bool writeCut(const std::string& from, const std::string& to, size_t keep) {
    const std::vector<char> bytes = readAll(from);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(std::min(keep, bytes.size())));
    // An empty source counts as a failure, because readAll gives no bytes for a file it could not
    // open.
    return !bytes.empty() && bool(out);
}

size_t fileSize(const std::string& path) { return readAll(path).size(); }

}  // namespace kestrix::fuzz
