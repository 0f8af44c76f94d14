#include "internal/codec.h"

#include <type_traits>

#include "dpx/checked_math.h"
#include "internal/element_read_stream.h"
#include "dpx/header_record.h"
#include "internal/line_layout.h"
#include "internal/read_10bit_filled_task.h"
#include "internal/read_12bit_filled_task.h"
#include "internal/read_block_types_task.h"
#include "internal/read_packed_task.h"
#include "internal/row_decoder.h"

namespace dpx {

namespace {

uint64_t ceilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// What every row decoder of one decode shares.
struct RowJob {
    const HeaderRecord& header;
    ElementReadStream& stream;
    int32_t element;
    const Region& region;
    int32_t rows;        // region rows
    int32_t components;  // samples per pixel
    int32_t count;       // samples per region row
    uint64_t q;          // index in the line of the region's first sample
    LineLayout layout;
};

// Offset of the region's first row: line `top` plus `extra` bytes into it;
// a value past any reachable offset when it does not fit.
uint64_t firstRowOffset(const RowJob& job, uint64_t extra) {
    uint64_t at;
    if (!checkedMul(static_cast<uint64_t>(job.region.top), job.layout.stride, at) ||
        !checkedAdd(at, extra, at))
        return UINT64_MAX;
    return at;
}

// Rows of whole-byte (or 12-bit filled) samples: offset and size from the
// sample size.
RowFetch byteRows(const RowJob& job, uint64_t sampleBytes) {
    RowFetch f;
    f.stride = job.layout.stride;
    f.firstOffset = firstRowOffset(job, job.q * sampleBytes);
    f.bytes = static_cast<size_t>(static_cast<uint64_t>(job.count) * sampleBytes);
    return f;
}

template <class BUF>
bool plainRows(const RowJob& job, BUF* out, uint64_t sampleBytes) {
    const RowFetch f = byteRows(job, sampleBytes);
    for (int32_t r = 0; r < job.rows; ++r) {
        uint32_t offset;
        if (!rowOffset(f, r, offset)) return false;
        BUF* dest = out + static_cast<size_t>(r) * static_cast<size_t>(job.count);
        if (!job.stream.fetchRaw(job.header, job.element, offset, dest, f.bytes)) return false;
    }
    return true;
}

template <class IR, class BUF>
bool blockRows(const RowJob& job, BUF* out) {
    using Task = ReadBlockTypesTask<ElementReadStream, IR, BUF>;
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, byteRows(job, sizeof(IR)),
                          [&](IlmThread::TaskGroup* g, int32_t r, unsigned char* rowBytes) {
                              return new Task(g, out, r, job.count, rowBytes);
                          });
}

template <class BUF, class IR>
bool wholeByteRows(const RowJob& job, BUF* out) {
    if constexpr (std::is_same_v<IR, BUF>)
        return plainRows(job, out, sizeof(IR));
    else
        return blockRows<IR, BUF>(job, out);
}

template <class BUF, int LOWALIGNED>
bool filled12Rows(const RowJob& job, BUF* out) {
    using Task = Read12bitFilledTask<ElementReadStream, BUF, LOWALIGNED>;
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, byteRows(job, 2),
                          [&](IlmThread::TaskGroup* g, int32_t r, unsigned char* rowBytes) {
                              return new Task(g, out, r, job.count, rowBytes);
                          });
}

template <class BUF, unsigned MASK, int A, int B, int C>
bool packedRows(const RowJob& job, BUF* out, int depth) {
    using Task = ReadPackedTask<ElementReadStream, BUF, MASK, A, B, C>;
    const uint64_t b0 = job.q * static_cast<uint64_t>(depth);
    RowFetch f;
    f.stride = job.layout.stride;
    f.firstOffset = firstRowOffset(job, 4 * (b0 / 32));
    f.bytes = static_cast<size_t>(
        4 * ceilDiv(static_cast<uint64_t>(job.count) * depth + b0 % 32, 32));
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, f,
                          [&](IlmThread::TaskGroup* g, int32_t r, unsigned char* rowBytes) {
                              return new Task(g, &job.region, out, r, job.components, depth,
                                              rowBytes);
                          });
}

template <class BUF, int LOWBITS>
bool filled10Rows(const RowJob& job, BUF* out) {
    using Task = Read10bitFilledTask<ElementReadStream, BUF, LOWBITS>;
    RowFetch f;
    f.stride = job.layout.stride;
    f.firstOffset = firstRowOffset(job, 4 * (job.q / 3));
    f.bytes = static_cast<size_t>(4 * ceilDiv(job.q % 3 + static_cast<uint64_t>(job.count), 3));
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, f,
                          [&](IlmThread::TaskGroup* g, int32_t r, unsigned char* rowBytes) {
                              return new Task(g, &job.region, out, r, job.components, rowBytes);
                          });
}

template <class BUF>
bool decodeAs(const RowJob& job, void* buffer) {
    BUF* out = static_cast<BUF*>(buffer);
    const ElementRecord& e = job.header.elements[job.element];
    switch (e.bitDepth) {
    case 10:
        switch (e.packing) {
        case 0: return packedRows<BUF, 0xFFC0, 2, 4, 6>(job, out, 10);
        case 1: return filled10Rows<BUF, 2>(job, out);
        case 2: return filled10Rows<BUF, 0>(job, out);
        default: return false;
        }
    case 12:
        switch (e.packing) {
        case 0: return packedRows<BUF, 0xFFF0, 4, 1, 3>(job, out, 12);
        case 2: return filled12Rows<BUF, 1>(job, out);
        default: return filled12Rows<BUF, 0>(job, out);
        }
    case 8: return wholeByteRows<BUF, unsigned char>(job, out);
    case 16: return wholeByteRows<BUF, unsigned short>(job, out);
    case 32: return wholeByteRows<BUF, float>(job, out);
    case 64: return wholeByteRows<BUF, double>(job, out);
    default: return false;
    }
}

}  // namespace

ReadError decodeRefusal(const HeaderRecord& header, int32_t element, SampleType type) {
    if (element < 0 || element >= kMaxElements) return ReadError::NoSuchElement;
    const int t = static_cast<int>(type);
    if (t < 0 || t > 4) return ReadError::InvalidArgument;
    if (header.isRunLengthEncoded(element)) return ReadError::RunLengthEncoded;
    const ElementRecord& e = header.elements[element];
    switch (e.bitDepth) {
    case 8: case 12: case 16: case 32: case 64: return ReadError::None;
    case 10: return e.packing <= 2 ? ReadError::None : ReadError::UnsupportedDepthOrPacking;
    default: return ReadError::UnsupportedDepthOrPacking;
    }
}

Codec::Codec() = default;

Codec::~Codec() = default;

void Codec::reset() {}

bool Codec::fail(ReadError error) {
    failure_ = error;
    return false;
}

bool Codec::decode(const HeaderRecord& header, ElementReadStream& stream, int32_t element,
                   const Region& region, void* buffer, SampleType type) {
    failure_ = ReadError::None;
    if (!buffer) return fail(ReadError::InvalidArgument);
    if (const ReadError refusal = decodeRefusal(header, element, type); refusal != ReadError::None)
        return fail(refusal);
    if (region.left < 0 || region.top < 0 || region.left > region.right ||
        region.top > region.bottom)
        return fail(ReadError::RegionOutsideImage);
    if (static_cast<uint64_t>(region.right) >= header.imageWidth() ||
        static_cast<uint64_t>(region.bottom) >= header.imageHeight())
        return fail(ReadError::RegionOutsideImage);

    LineLayout layout;
    if (!elementLineLayout(header, element, stream, layout)) return fail(ReadError::SizeTooLarge);
    const int32_t components = header.componentCount(element);
    const uint64_t count =
        (static_cast<uint64_t>(region.right) - static_cast<uint64_t>(region.left) + 1) *
        static_cast<uint64_t>(components);
    const int64_t rows = static_cast<int64_t>(region.bottom) - region.top + 1;
    // Tasks count samples and rows in 32 bits.
    if (count > 0x7FFFFFFF || rows > 0x7FFFFFFF) return fail(ReadError::SizeTooLarge);

    const RowJob job{header,
                     stream,
                     element,
                     region,
                     static_cast<int32_t>(rows),
                     components,
                     static_cast<int32_t>(count),
                     static_cast<uint64_t>(region.left) * static_cast<uint64_t>(components),
                     layout};
    stream.clearFailure();
    bool done = false;
    switch (type) {
    case SampleType::UInt8: done = decodeAs<unsigned char>(job, buffer); break;
    case SampleType::UInt16: done = decodeAs<unsigned short>(job, buffer); break;
    case SampleType::UInt32: done = decodeAs<unsigned int>(job, buffer); break;
    case SampleType::Float32: done = decodeAs<float>(job, buffer); break;
    case SampleType::Float64: done = decodeAs<double>(job, buffer); break;
    }
    if (done) return true;
    // A row whose offset 32 bits cannot hold fails before any fetch of it.
    const ReadError fetchFailure = stream.failure();
    return fail(fetchFailure != ReadError::None ? fetchFailure : ReadError::DataPastEndOfFile);
}

}  // namespace dpx
