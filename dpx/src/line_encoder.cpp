#include "internal/line_encoder.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "internal/bit_packing.h"
#include "internal/padding_block.h"
#include "dpx/stream.h"
#include "internal/working_sample.h"

namespace dpx {

namespace {

// Encodes every line through one buffer that holds a line in its working form
// and, packed in place over it, in its file form.
template <typename Src, typename Layout, bool Swap>
uint64_t encodeAll(const LineEncoderInput& in) {
    using Work = typename Layout::WorkType;
    constexpr bool direct = std::is_same_v<Src, Work>;
    // No conversion, no layout change, no reversal: the caller's line goes out as it is.
    constexpr bool asIs = direct && Layout::kPlain && (!Swap || sizeof(Work) == 1);

    const size_t n = static_cast<size_t>(in.width) * static_cast<size_t>(in.components);
    const size_t lineBytes = static_cast<size_t>(Layout::lineBytes(n));
    const size_t stride = n * sizeof(Src) + in.eol;

    std::unique_ptr<uint8_t[]> buffer;
    if (!asIs) buffer.reset(new uint8_t[std::max(n * sizeof(Work), lineBytes)]);

    const uint8_t* data = static_cast<const uint8_t*>(in.data);
    uint64_t written = 0;
    for (uint32_t k = 0; k < in.height; ++k) {
        const uint8_t* line = data + static_cast<size_t>(k) * stride;
        const uint8_t* out = line;
        if constexpr (!asIs) {
            const uint8_t* work = line;
            if constexpr (!direct) {
                convertLine<Work, Src>(line, buffer.get(), n);
                work = buffer.get();
            }
            Layout::template pack<Swap>(work, buffer.get(), n);
            out = buffer.get();
        }
        if (in.stream->write(out, lineBytes) != lineBytes) {
            *in.status = false;
            return written;
        }
        written += lineBytes;
        if (in.linePadding != 0) {
            if (!in.padding->write(*in.stream, in.linePadding)) {
                *in.status = false;
                return written;
            }
            written += in.linePadding;
        }
    }
    return written;
}

template <typename Layout, bool Swap>
uint64_t forSource(const LineEncoderInput& in) {
    switch (in.type) {
    case SampleType::UInt8: return encodeAll<uint8_t, Layout, Swap>(in);
    case SampleType::UInt16: return encodeAll<uint16_t, Layout, Swap>(in);
    case SampleType::Float32: return encodeAll<float, Layout, Swap>(in);
    case SampleType::Float64: return encodeAll<double, Layout, Swap>(in);
    default:
        *in.status = false;  // no encoder takes UInt32 samples
        return 0;
    }
}

template <typename Layout>
uint64_t withLayout(const LineEncoderInput& in) {
    return in.swap ? forSource<Layout, true>(in) : forSource<Layout, false>(in);
}

bool isKnownType(SampleType type) {
    switch (type) {
    case SampleType::UInt8:
    case SampleType::UInt16:
    case SampleType::Float32:
    case SampleType::Float64: return true;
    default: return false;
    }
}

}  // namespace

bool hasLineEncoder(int bitDepth, SampleType type) {
    return encodedLineBytes(bitDepth, 0, 1) != 0 && isKnownType(type);
}

uint64_t encodedLineBytes(int bitDepth, uint16_t packing, uint64_t n) {
    switch (bitDepth) {
    case 8: return PlainLayout<uint8_t>::lineBytes(n);
    case 10: return packing == 0 ? PackedLayout<10>::lineBytes(n) : Filled10Layout<0, false>::lineBytes(n);
    case 12: return packing == 0 ? PackedLayout<12>::lineBytes(n) : Filled12Layout<false>::lineBytes(n);
    case 16: return PlainLayout<uint16_t>::lineBytes(n);
    case 32: return PlainLayout<float>::lineBytes(n);
    case 64: return PlainLayout<double>::lineBytes(n);
    default: return 0;
    }
}

uint32_t fileLinePadding(int bitDepth, uint64_t lineBytes, uint32_t eol) {
    if (eol != 0 || bitDepth != 8) return eol;
    return static_cast<uint32_t>((4 - lineBytes % 4) % 4);
}

uint64_t encode8bitLines(const LineEncoderInput& in) { return withLayout<PlainLayout<uint8_t>>(in); }

uint64_t encode10bitLines(const LineEncoderInput& in) {
    const bool luma = in.components == 1;
    if (in.packing == 0) return withLayout<PackedLayout<10>>(in);
    if (in.packing == 1) {
        return luma ? withLayout<Filled10Layout<2, true>>(in) : withLayout<Filled10Layout<2, false>>(in);
    }
    return luma ? withLayout<Filled10Layout<0, true>>(in) : withLayout<Filled10Layout<0, false>>(in);
}

uint64_t encode12bitLines(const LineEncoderInput& in) {
    if (in.packing == 0) return withLayout<PackedLayout<12>>(in);
    if (in.packing == 1) return withLayout<Filled12Layout<false>>(in);
    return withLayout<Filled12Layout<true>>(in);
}

uint64_t encode16bitLines(const LineEncoderInput& in) { return withLayout<PlainLayout<uint16_t>>(in); }
uint64_t encode32bitLines(const LineEncoderInput& in) { return withLayout<PlainLayout<float>>(in); }
uint64_t encode64bitLines(const LineEncoderInput& in) { return withLayout<PlainLayout<double>>(in); }

uint64_t encodeLines(int bitDepth, const LineEncoderInput& in) {
    switch (bitDepth) {
    case 8: return encode8bitLines(in);
    case 10: return encode10bitLines(in);
    case 12: return encode12bitLines(in);
    case 16: return encode16bitLines(in);
    case 32: return encode32bitLines(in);
    case 64: return encode64bitLines(in);
    default: return 0;
    }
}

}  // namespace dpx
