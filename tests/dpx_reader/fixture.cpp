/*
 * Builds DPX files in memory from a layout and a list of sample values. The samples are encoded
 * line by line into element data, a header describing them is filled in machine order, and the two
 * are joined with the header turned into file order. The swapped magic carries the byte order from
 * the header builder to the file builder, while the element data are already in file order when
 * they get there. Packing is computed here bit by bit, without the library's own format functions.
 */
#include "tests/dpx_reader/fixture.h"

#include <cstring>
#include <random>

namespace fixture {

namespace {

// Appends the low `bytes` bytes of value: 0x1234 in two bytes becomes 12 34 big-endian and 34 12
// little-endian.
void putUnit(std::vector<uint8_t>& out, uint64_t value, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// One line's bytes, machine values put in file order.
void encodeLine(const Layout& l, const uint64_t* s, size_t n, std::vector<uint8_t>& out) {
    switch (l.bitDepth) {
    case 8: for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(s[i])); return;
    case 16: for (size_t i = 0; i < n; ++i) putUnit(out, s[i], 2, l.bigEndian); return;
    case 32: for (size_t i = 0; i < n; ++i) putUnit(out, s[i], 4, l.bigEndian); return;
    case 64: for (size_t i = 0; i < n; ++i) putUnit(out, s[i], 8, l.bigEndian); return;
    default: break;
    }
    if (l.bitDepth == 12 && l.packing != 0) {
        for (size_t i = 0; i < n; ++i) {
            // Packing 2 leaves the sample in the low 12 bits; any other filled packing moves it to
            // the high bits, 0xABC to 0xABC0. Raw units go out untouched, so the caller also sets
            // the four spare bits.
            const uint64_t unit = l.rawUnits ? s[i] : (l.packing == 2 ? s[i] : s[i] << 4);
            putUnit(out, unit, 2, l.bigEndian);
        }
        return;
    }
    if (l.packing == 0) {  // bit string, least significant bit first
        // Rounded up to whole words, with unused bits left 0: three 12-bit samples make 36 bits
        // and take two words.
        std::vector<uint32_t> words((n * l.bitDepth + 31) / 32, 0);
        for (size_t i = 0; i < n; ++i) {
            for (int b = 0; b < l.bitDepth; ++b) {
                // A sample may straddle words: 12-bit sample 2 has bits 24 to 35, its low 8 bits
                // ending word 0 and its high 4 starting word 1.
                const size_t bit = i * l.bitDepth + b;
                if ((s[i] >> b) & 1) words[bit / 32] |= 1u << (bit % 32);
            }
        }
        for (uint32_t w : words) putUnit(out, w, 4, l.bigEndian);
        return;
    }
    // 10-bit filled, three to a word; one-component lines from position 2 down.
    const int low = l.packing == 1 ? 2 : 0;
    const bool reversed = components(l) == 1;
    for (size_t i = 0; i < n; i += 3) {
        uint32_t w = 0;
        for (size_t k = 0; k < 3 && i + k < n; ++k) {
            const int p = reversed ? 2 - static_cast<int>(k) : static_cast<int>(k);
            // Positions 0, 1 and 2 shift by 22, 12 and 2 with packing 1, otherwise by 20, 10 and
            // 0. A short last word leaves its unfilled positions 0.
            w |= static_cast<uint32_t>(s[i + k] & 0x3FF) << (20 + low - 10 * p);
        }
        putUnit(out, w, 4, l.bigEndian);
    }
}

}  // namespace

int components(const Layout& layout) {
    // The count comes from the header record itself, so descriptors mean the same here as in the
    // header under test.
    dpx::HeaderRecord h;
    h.elements[0].descriptor = layout.descriptor;
    return h.componentCount(0);
}

// samples must hold width x height x components values; the size is not checked.
std::vector<uint8_t> elementData(const Layout& l, const std::vector<uint64_t>& samples) {
    const size_t n = static_cast<size_t>(l.width) * components(l);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < l.height; ++y) {
        const size_t start = out.size();
        encodeLine(l, samples.data() + y * n, n, out);
        // Alignment is measured from the line's own start, and any declared padding follows it.
        // The filler is nonzero, so padding taken for samples does not pass as black.
        if (l.wordAlignLines)
            while ((out.size() - start) % 4) out.push_back(0xEE);
        for (uint32_t i = 0; i < l.endOfLinePadding; ++i) out.push_back(0xEE);
    }
    return out;
}

dpx::HeaderRecord header(const Layout& l, size_t dataBytes) {
    dpx::HeaderRecord h;
    h.imageOffset = 2048;
    h.fileSize = static_cast<uint32_t>(2048 + dataBytes);
    h.imageOrientation = 0;
    h.numberOfElements = 1;
    h.pixelsPerLine = l.width;
    h.linesPerElement = l.height;
    dpx::ElementRecord& e = h.elements[0];
    e.dataSign = 0;
    e.descriptor = l.descriptor;
    e.bitDepth = l.bitDepth;
    e.packing = l.packing;
    e.encoding = l.encoding;
    e.dataOffset = 2048;
    e.endOfLinePadding = l.endOfLinePadding;
    e.endOfImagePadding = 0;
    // Only the magic is swapped here; the other fields stay in machine order until file() converts
    // them.
    if (l.bigEndian) h.magic = dpx::kMagicSwapped;
    return h;
}

std::vector<uint8_t> file(const dpx::HeaderRecord& header, const std::vector<uint8_t>& data) {
    dpx::HeaderRecord h = header;
    if (h.magic == dpx::kMagicSwapped) h.convertByteOrder();  // into file order
    std::vector<uint8_t> out(sizeof h + data.size());
    std::memcpy(out.data(), &h, sizeof h);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!data.empty()) std::memcpy(out.data() + sizeof h, data.data(), data.size());
    return out;
}

std::vector<uint8_t> file(const Layout& layout, const std::vector<uint64_t>& samples) {
    const std::vector<uint8_t> data = elementData(layout, samples);
    return file(header(layout, data.size()), data);
}

std::vector<uint64_t> randomSamples(const Layout& l, uint32_t seed) {
    std::mt19937 rng(seed);
    const size_t n = static_cast<size_t>(l.width) * l.height * components(l);
    // Shifting a 64-bit value by 64 is undefined, so that depth gets its full mask separately.
    const uint64_t mask = l.bitDepth >= 64 ? ~0ull : (1ull << l.bitDepth) - 1;
    std::vector<uint64_t> s(n);
    for (uint64_t& v : s) v = ((static_cast<uint64_t>(rng()) << 32) | rng()) & mask;
    return s;
}

// The high bits are repeated below the sample so that full scale stays full scale: 10-bit 1023
// gives 65472 | 63 = 65535, and 8-bit 0xAB gives 0xABAB.
uint32_t widen16(uint8_t bitDepth, uint64_t v) {
    switch (bitDepth) {
    case 8: return static_cast<uint32_t>(v * 257);
    case 10: return static_cast<uint32_t>((v << 6) | (v >> 4));
    case 12: return static_cast<uint32_t>((v << 4) | (v >> 8));
    default: return static_cast<uint32_t>(v);
    }
}

}  // namespace fixture
