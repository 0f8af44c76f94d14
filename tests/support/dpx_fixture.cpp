/*
 * Lays DPX files out by hand: elementData packs samples line by line, header describes the
 * elements with data offsets counted up from 2048, and file joins the two. Samples and header
 * fields stay plain machine values until the last step, where encodeLine writes the samples byte
 * by byte and file converts a copy of the header. The sample generators size and mask their values
 * to a Layout, and storedSamples rearranges a picture for an orientation code. startFile and
 * defineElement hand the same Layout to the library's writer instead.
 */
#include "tests/support/dpx_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace kestrix::test::fixture {

namespace {

// Shifts the bytes out of the value, so the result does not depend on the machine's own order:
// 0x1234 in 2 bytes goes out as 12 34 big-endian and as 34 12 little-endian.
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
            // Packing 2 keeps the sample in the low 12 bits and other filled packings move it to
            // the high 12, so 0xABC is stored as 0x0ABC or 0xABC0. With rawUnits the value goes
            // out unshifted, filler bits included.
            const uint64_t unit = l.rawUnits ? s[i] : (l.packing == 2 ? s[i] : s[i] << 4);
            putUnit(out, unit, 2, l.bigEndian);
        }
        return;
    }
    // Samples run on across word boundaries: at 10 bits the fourth sample takes bits 30 and 31 of
    // the first word and bits 0 to 7 of the second. The words are built per call, so each line
    // starts on a fresh one.
    if (l.packing == 0 || l.bitDepth != 10) {  // bit string, least significant bit first
        // Rounds up to whole words: four 10-bit samples are 40 bits and take two words, with the
        // unused bits left zero.
        std::vector<uint32_t> words((n * l.bitDepth + 31) / 32, 0);
        for (size_t i = 0; i < n; ++i) {
            // A sample has 64 bits and a shift by 64 or more is undefined, hence the second bound.
            for (int b = 0; b < l.bitDepth && b < 64; ++b) {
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
            // Position p sits at bit 22, 12 or 2 with packing 1, and at bit 20, 10 or 0 otherwise.
            // A one-component line fills these from the lowest up, so its first sample lands at
            // bit 2 or 0. When n is not a multiple of three, the positions left over in the last
            // word stay zero.
            w |= static_cast<uint32_t>(s[i + k] & 0x3FF) << (20 + low - 10 * p);
        }
        putUnit(out, w, 4, l.bigEndian);
    }
}

size_t sampleCount(const Layout& l) { return static_cast<size_t>(l.width) * l.height * components(l); }

// Shifting by 64 is undefined, so the full mask is a case of its own; 10 bits give 0x3FF.
uint64_t sampleMask(const Layout& l) { return l.bitDepth >= 64 ? ~0ull : (1ull << l.bitDepth) - 1; }

void describeElement(dpx::ElementRecord& e, const Layout& l, uint32_t dataOffset) {
    e.dataSign = l.dataSign;
    e.lowData = l.lowData;
    e.lowQuantity = l.lowQuantity;
    e.highData = l.highData;
    e.highQuantity = l.highQuantity;
    e.descriptor = l.descriptor;
    e.transfer = l.transfer;
    e.colorimetric = l.colorimetric;
    e.bitDepth = l.bitDepth;
    e.packing = l.packing;
    e.encoding = l.encoding;
    e.dataOffset = dataOffset;
    e.endOfLinePadding = l.endOfLinePadding;
    e.endOfImagePadding = l.endOfImagePadding;
}

}  // namespace

std::vector<uint8_t> elementData(const Layout& l, const std::vector<uint64_t>& samples) {
    // encodeLine reads from a bare pointer and cannot see the end of the samples, so the count has
    // to be exact before any line is packed.
    if (samples.size() != sampleCount(l)) throw std::invalid_argument("fixture samples do not match the layout");
    const size_t n = static_cast<size_t>(l.width) * components(l);
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < l.height; ++y) {
        const size_t start = out.size();
        encodeLine(l, samples.data() + y * n, n, out);
        // Alignment counts from the start of this line, so padding after earlier lines does not
        // affect it. One 8-bit RGB pixel is 3 bytes and gets one filler byte; the declared padding
        // then follows.
        if (l.wordAlignLines)
            while ((out.size() - start) % 4) out.push_back(0xEE);
        out.insert(out.end(), l.endOfLinePadding, 0xEE);
    }
    out.insert(out.end(), l.endOfImagePadding, 0xEE);
    return out;
}

dpx::HeaderRecord header(const std::vector<Layout>& elements, const std::vector<size_t>& dataBytes) {
    if (elements.empty() || elements.size() > dpx::kMaxElements || dataBytes.size() != elements.size())
        throw std::invalid_argument("a fixture holds 1 to 8 elements, each with its data size");
    const Layout& image = elements[0];
    dpx::HeaderRecord h;
    // Only marks the byte order. The fields below stay in machine order, and file() looks at this
    // magic to decide whether to convert them.
    if (image.bigEndian) h.magic = dpx::kMagicSwapped;
    h.imageOffset = 2048;
    h.imageOrientation = image.orientation;
    h.numberOfElements = static_cast<uint16_t>(elements.size());
    h.pixelsPerLine = image.width;
    h.linesPerElement = image.height;
    uint64_t offset = 2048;
    // Each element starts where the one before it ends: sizes of 12 and 8 bytes give offsets 2048
    // and 2060 and a file size of 2068.
    for (size_t i = 0; i < elements.size(); ++i) {
        describeElement(h.elements[i], elements[i], static_cast<uint32_t>(offset));
        offset += dataBytes[i];
    }
    h.fileSize = static_cast<uint32_t>(offset);
    return h;
}

dpx::HeaderRecord header(const Layout& layout, size_t dataBytes) {
    return header(std::vector<Layout>{layout}, std::vector<size_t>{dataBytes});
}

std::vector<uint8_t> file(const dpx::HeaderRecord& header, const std::vector<uint8_t>& data) {
    dpx::HeaderRecord h = header;
    // Converts the copy, so the caller's header stays readable. An edit that replaces the swapped
    // magic also turns this conversion off.
    if (h.magic == dpx::kMagicSwapped) h.convertByteOrder();  // into file order
    // The data go straight after the record, so the offsets header() counts from 2048 hold only
    // while the record is 2048 bytes long.
    std::vector<uint8_t> out(sizeof h + data.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!data.empty()) std::memcpy(out.data() + sizeof h, data.data(), data.size());
    return out;
}

std::vector<uint8_t> file(const std::vector<Layout>& elements, const std::vector<std::vector<uint64_t>>& samples,
                          const HeaderEdit& edit) {
    if (samples.size() != elements.size()) throw std::invalid_argument("one set of samples per fixture element");
    std::vector<uint8_t> data;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < elements.size(); ++i) {
        // Element i needs samples for the first element's size but for its own component count;
        // elementData throws on any other number.
        Layout element = elements[i];  // in the image of the first
        element.width = elements[0].width;
        element.height = elements[0].height;
        element.bigEndian = elements[0].bigEndian;
        const std::vector<uint8_t> one = elementData(element, samples[i]);
        data.insert(data.end(), one.begin(), one.end());
        sizes.push_back(one.size());
    }
    dpx::HeaderRecord h = header(elements, sizes);
    // Runs after the offsets and file size are filled in and before conversion, so an edit can
    // override any of them and works on machine-order values.
    if (edit) edit(h);
    return file(h, data);
}

std::vector<uint8_t> file(const Layout& layout, const std::vector<uint64_t>& samples, const HeaderEdit& edit) {
    return file(std::vector<Layout>{layout}, std::vector<std::vector<uint64_t>>{samples}, edit);
}

namespace {

bool transposedCode(uint16_t code) { return code >= 4 && code <= 7; }

}  // namespace

Layout orientedLayout(const Layout& picture, uint16_t code) {
    Layout stored = picture;
    stored.orientation = code;
    if (transposedCode(code)) {
        stored.width = picture.height;
        stored.height = picture.width;
    }
    return stored;
}

std::vector<uint64_t> storedSamples(const Layout& picture, uint16_t code, const std::vector<uint64_t>& samples) {
    if (samples.size() != sampleCount(picture)) throw std::invalid_argument("fixture samples do not match the layout");
    const Layout stored = orientedLayout(picture, code);
    const int64_t w = picture.width, h = picture.height;
    const size_t c = static_cast<size_t>(components(picture));
    std::vector<uint64_t> out(samples.size());
    for (int64_t v = 0; v < stored.height; ++v) {      // stored line
        for (int64_t u = 0; u < stored.width; ++u) {   // pixel in it
            int64_t x = u, y = v;                      // the picture's pixel it holds
            // Goes from each stored position back to the picture, so every output pixel is written
            // once. A 3 x 2 picture with code 5 is stored 2 wide and 3 high, and its stored pixel
            // u = 1, v = 0 holds x = 2, y = 1.
            switch (code) {
            case 1: x = w - 1 - u; break;                       // Right to Left, Top to Bottom
            case 2: y = h - 1 - v; break;                       // Left to Right, Bottom to Top
            case 3: x = w - 1 - u; y = h - 1 - v; break;        // Right to Left, Bottom to Top
            case 4: x = v; y = u; break;                        // Top to Bottom, Left to Right
            case 5: x = w - 1 - v; y = u; break;                // Top to Bottom, Right to Left
            case 6: x = v; y = h - 1 - u; break;                // Bottom to Top, Left to Right
            case 7: x = w - 1 - v; y = h - 1 - u; break;        // Bottom to Top, Right to Left
            default: break;                                     // Left to Right, Top to Bottom; others
            }
            // The two indexes need different line widths, because codes 4 to 7 exchange the sides.
            // Whole pixels are copied, so the component order within them is kept.
            const size_t from = (static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * c;
            const size_t to = (static_cast<size_t>(v) * stored.width + static_cast<size_t>(u)) * c;
            std::copy(samples.begin() + from, samples.begin() + from + c, out.begin() + to);
        }
    }
    return out;
}

std::vector<uint64_t> randomSamples(const Layout& l, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint64_t mask = sampleMask(l);
    std::vector<uint64_t> s(sampleCount(l));
    for (uint64_t& v : s) v = ((static_cast<uint64_t>(rng()) << 32) | rng()) & mask;
    return s;
}

std::vector<uint64_t> rampSamples(const Layout& l) {
    const uint64_t mask = sampleMask(l);
    std::vector<uint64_t> s(sampleCount(l));
    // At 8 bits i * 37 alone would repeat every 256 samples; with i / 7 added, sample 256 is 36
    // and not 0 again.
    for (size_t i = 0; i < s.size(); ++i) s[i] = (i * 37 + i / 7) & mask;
    return s;
}

// Fills the new low bits with the sample's top bits, so zero stays zero and full scale becomes
// 0xFFFF: 10-bit 0x3FF gives 0xFFC0 | 0x3F, and 0x200 gives 0x8020. Other depths pass through, cut
// to 32 bits.
uint32_t widen16(uint8_t bitDepth, uint64_t v) {
    switch (bitDepth) {
    case 8: return static_cast<uint32_t>(v * 257);
    case 10: return static_cast<uint32_t>((v << 6) | (v >> 4));
    case 12: return static_cast<uint32_t>((v << 4) | (v >> 8));
    default: return static_cast<uint32_t>(v);
    }
}

void defineElement(dpx::Writer& w, int index, const Layout& l) {
    w.defineElement(index, l.descriptor, l.bitDepth, l.transfer, l.colorimetric, l.packing, l.encoding, l.dataSign,
                    l.lowData, l.lowQuantity, l.highData, l.highQuantity, l.endOfLinePadding, l.endOfImagePadding);
}

void startFile(dpx::Writer& w, OutStream& out, const Layout& l, const char* fileName, const char* creationDate) {
    w.setOutStream(&out);
    // The byte order is set here for the whole file and the size just below; defineElement passes
    // neither, so further elements need only their own call with the next index.
    w.setFileInformation(fileName, creationDate, nullptr, nullptr, nullptr, 0xFFFFFFFF, l.bigEndian);
    w.setImageSize(l.width, l.height);
    defineElement(w, 0, l);
}

}  // namespace kestrix::test::fixture
