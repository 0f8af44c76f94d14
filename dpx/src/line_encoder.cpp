#include "internal/line_encoder.h"

#include <algorithm>
#include <type_traits>

#include "internal/bit_packing.h"
#include "internal/block_writer.h"
#include "internal/working_sample.h"

namespace dpx {

namespace {

// Encodes every line in the block writer's block: converted to the working
// form there when it is not the caller's, and packed in place over it.
template <typename Src, typename Layout, bool Swap>
bool encodeAll(const LineEncoderInput& in) {
    using Work = typename Layout::WorkType;
    constexpr bool direct = std::is_same_v<Src, Work>;
    // No conversion, no layout change, no reversal: the caller's line goes out as it is.
    constexpr bool asIs = direct && Layout::kPlain && (!Swap || sizeof(Work) == 1);

    BlockWriter& out = *in.out;
    const size_t n = static_cast<size_t>(in.width) * static_cast<size_t>(in.components);
    const size_t lineSize = static_cast<size_t>(lineBytes(Layout::kStorage, n));
    const size_t stride = n * sizeof(Src) + in.eol;
    const uint8_t* data = static_cast<const uint8_t*>(in.data);

    if constexpr (asIs) {
        // Tight lines in the caller's buffer and in the file: all of them at once.
        if (in.eol == 0 && in.linePadding == 0) return out.put(data, lineSize * in.height);
    }
    // Room for the working form too when the samples are converted first.
    const size_t room = direct ? lineSize : std::max(n * sizeof(Work), lineSize);
    for (uint32_t k = 0; k < in.height; ++k) {
        const uint8_t* line = data + static_cast<size_t>(k) * stride;
        if constexpr (asIs) {
            if (!out.put(line, lineSize)) return false;
        } else {
            uint8_t* slot = out.room(room);
            if (!slot) return false;
            const uint8_t* work = line;
            if constexpr (!direct) {
                convertLine<Work, Src>(line, slot, n);
                work = slot;
            }
            Layout::template pack<Swap>(work, slot, n);
            out.keep(lineSize);
        }
        if (in.linePadding != 0 && !out.zeros(in.linePadding)) return false;
    }
    return true;
}

template <typename Layout, bool Swap>
bool forSource(const LineEncoderInput& in) {
    switch (in.type) {
    case SampleType::UInt8: return encodeAll<uint8_t, Layout, Swap>(in);
    case SampleType::UInt16: return encodeAll<uint16_t, Layout, Swap>(in);
    case SampleType::Float32: return encodeAll<float, Layout, Swap>(in);
    case SampleType::Float64: return encodeAll<double, Layout, Swap>(in);
    default: return false;  // no encoder takes UInt32 samples
    }
}

template <typename Layout>
bool withLayout(const LineEncoderInput& in) {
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
bool filled10(const LineEncoderInput& in) {
    return filled10Reversed(in.components) ? withLayout<Filled10Layout<S, true>>(in)
                                           : withLayout<Filled10Layout<S, false>>(in);
}

}  // namespace

bool hasLineEncoder(Storage storage, SampleType type) {
    return storage != Storage::None && isKnownType(type);
}

bool encodeLines(const LineEncoderInput& in) {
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
    default: return true;
    }
}

}  // namespace dpx
