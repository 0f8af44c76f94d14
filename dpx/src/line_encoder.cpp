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
    const size_t lineSize = static_cast<size_t>(lineBytes(Layout::kStorage, n));
    const size_t stride = n * sizeof(Src) + in.eol;

    std::unique_ptr<uint8_t[]> buffer;
    if (!asIs) buffer.reset(new uint8_t[std::max(n * sizeof(Work), lineSize)]);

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
        if (in.stream->write(out, lineSize) != lineSize) {
            *in.status = false;
            return written;
        }
        written += lineSize;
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

template <Storage S>
uint64_t filled10(const LineEncoderInput& in) {
    return filled10Reversed(in.components) ? withLayout<Filled10Layout<S, true>>(in)
                                           : withLayout<Filled10Layout<S, false>>(in);
}

}  // namespace

bool hasLineEncoder(Storage storage, SampleType type) {
    return storage != Storage::None && isKnownType(type);
}

uint64_t encodeLines(const LineEncoderInput& in) {
    switch (in.storage) {
    case Storage::Unit8: return withLayout<PlainLayout<uint8_t>>(in);
    case Storage::Unit16: return withLayout<PlainLayout<uint16_t>>(in);
    case Storage::Unit32: return withLayout<PlainLayout<float>>(in);
    case Storage::Unit64: return withLayout<PlainLayout<double>>(in);
    case Storage::Packed10: return withLayout<PackedLayout<Storage::Packed10>>(in);
    case Storage::Packed12: return withLayout<PackedLayout<Storage::Packed12>>(in);
    case Storage::Filled10A: return filled10<Storage::Filled10A>(in);
    case Storage::Filled10B: return filled10<Storage::Filled10B>(in);
    case Storage::Filled12A: return withLayout<Filled12Layout<Storage::Filled12A>>(in);
    case Storage::Filled12B: return withLayout<Filled12Layout<Storage::Filled12B>>(in);
    default: return 0;
    }
}

}  // namespace dpx
