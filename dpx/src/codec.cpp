/*
 * Decodes a rectangular region of one image element into a caller's buffer, in one of five sample
 * types. Codec::decode checks the request, gets the line layout from readFormat, and puts it with
 * the region in a RowJob that the helpers share. decodeAs then picks a row decoder by storage:
 * samples already stored in the output type are read straight into the buffer, and others go
 * through tasks handed to decodeRowTasks. The result is a bool, with the reason kept in failure_,
 * which each decode clears at its start.
 */
#include "internal/codec.h"

#include <memory>
#include <type_traits>
#include <utility>

#include "dpx/checked_math.h"
#include "internal/element_read_stream.h"
#include "dpx/header_record.h"
#include "internal/data_start.h"
#include "internal/element_format.h"
#include "internal/read_10bit_filled_task.h"
#include "internal/read_12bit_filled_task.h"
#include "internal/read_block_types_task.h"
#include "internal/read_packed_task.h"
#include "internal/row_decoder.h"

namespace dpx {

namespace {

// What every row decoder of one decode shares.
struct RowJob {
    // These refer to the arguments of decode(), so a job, and a task given &job.region, must not
    // outlive that call.
    const HeaderRecord& header;
    ElementReadStream& stream;
    int32_t element;
    const Region& region;
    int32_t rows;        // region rows
    int32_t components;  // samples per pixel
    int32_t count;       // samples per region row
    uint64_t q;          // index in the line of the region's first sample
    ElementFormat format;
};

// Where the region's rows lie: line `top` onwards, each row the units of its
// line that hold the region's samples. The first offset is past any reachable
// one when it does not fit.
RowFetch regionRows(const RowJob& job) {
    // For 10-bit packed data with q = 15 and count = 15, the samples start at bit 150, so the span
    // begins at word 4, byte 16, and covers 6 words, 24 bytes. The task then has to skip the first
    // 150 % 32 = 22 bits itself.
    const LineSpan span = lineSpan(job.format.storage, job.q, static_cast<uint64_t>(job.count));
    RowFetch f;
    f.stride = job.format.stride;
    if (!checkedMul(static_cast<uint64_t>(job.region.top), f.stride, f.firstOffset) ||
        !checkedAdd(f.firstOffset, span.offset, f.firstOffset))
        f.firstOffset = UINT64_MAX;
    f.bytes = static_cast<size_t>(span.bytes);
    f.unit = static_cast<size_t>(unitBytes(job.format.storage));
    return f;
}

// Reads each row directly into its place in the output, with no buffer between. This needs BUF to
// be the stored type, so that f.bytes equals count * sizeof(BUF); fetchRaw still corrects the byte
// order. Rows lie count samples apart with no gap, and a failure leaves the rows before it
// written.
template <class BUF>
bool plainRows(const RowJob& job, BUF* out) {
    const RowFetch f = regionRows(job);
    for (int32_t r = 0; r < job.rows; ++r) {
        uint32_t offset;
        if (!rowOffset(f, r, offset)) return false;
        BUF* dest = out + static_cast<size_t>(r) * static_cast<size_t>(job.count);
        if (!job.stream.fetchRaw(job.header, job.element, offset, dest, f.bytes)) return false;
    }
    return true;
}

// Rows whose tasks take the samples per region row.
template <class TASK, class BUF>
bool countedRows(const RowJob& job, BUF* out) {
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, regionRows(job),
                          [&](IlmThread::TaskGroup* g, RowBand band) {
                              return std::make_unique<TASK>(g, out, job.count, std::move(band));
                          });
}

// Rows whose tasks take the region and the samples per pixel (and `more`).
template <class TASK, class BUF, class... MORE>
bool regionRowTasks(const RowJob& job, BUF* out, MORE... more) {
    return decodeRowTasks(job.header, job.stream, job.element, job.rows, regionRows(job),
                          [&](IlmThread::TaskGroup* g, RowBand band) {
                              return std::make_unique<TASK>(g, &job.region, out, job.components,
                                                            more..., std::move(band));
                          });
}

// IR is the type of the stored unit. When it differs from BUF, a task converts the samples; 32-bit
// units count as float, so unsigned int output is converted from every whole-unit storage.
template <class BUF, class IR>
bool wholeByteRows(const RowJob& job, BUF* out) {
    if constexpr (std::is_same_v<IR, BUF>)
        return plainRows(job, out);
    else
        return countedRows<ReadBlockTypesTask<ElementReadStream, IR, BUF>>(job, out);
}

// The second half of the type choice: decode() has fixed BUF, and the storage now selects the
// stored type or the unpacking task. Storage::None does not get this far, because readFormat
// refuses it.
template <class BUF>
bool decodeAs(const RowJob& job, void* buffer) {
    BUF* out = static_cast<BUF*>(buffer);
    switch (job.format.storage) {
    case Storage::Unit8: return wholeByteRows<BUF, unsigned char>(job, out);
    case Storage::Unit16: return wholeByteRows<BUF, unsigned short>(job, out);
    case Storage::Unit32: return wholeByteRows<BUF, float>(job, out);
    case Storage::Unit64: return wholeByteRows<BUF, double>(job, out);
    case Storage::Packed10:
        return regionRowTasks<ReadPackedTask<ElementReadStream, BUF, 0xFFC0, 2, 4, 6>>(job, out, 10);
    case Storage::Packed12:
        return regionRowTasks<ReadPackedTask<ElementReadStream, BUF, 0xFFF0, 4, 1, 3>>(job, out, 12);
    case Storage::Filled10A:
        return regionRowTasks<
            Read10bitFilledTask<ElementReadStream, BUF, filled10LowBits(Storage::Filled10A)>>(job, out);
    case Storage::Filled10B:
        return regionRowTasks<
            Read10bitFilledTask<ElementReadStream, BUF, filled10LowBits(Storage::Filled10B)>>(job, out);
    case Storage::Filled12A:
        return countedRows<Read12bitFilledTask<ElementReadStream, BUF, 0>>(job, out);
    case Storage::Filled12B:
        return countedRows<Read12bitFilledTask<ElementReadStream, BUF, 1>>(job, out);
    default: return false;
    }
}

}  // namespace

// The index is tested first because it subscripts header.elements. Only 10-bit data are refused
// for a packing code above 2: readStorage gives them no storage, while it reads 12-bit data with
// such a code as method A, and the other depths ignore the code.
ReadError decodeRefusal(const HeaderRecord& header, int32_t element, SampleType type) {
    if (element < 0 || element >= kMaxElements) return ReadError::NoSuchElement;
    const int t = static_cast<int>(type);
    if (t < 0 || t > 4) return ReadError::InvalidArgument;
    if (header.isRunLengthEncoded(element)) return ReadError::RunLengthEncoded;
    const ElementRecord& e = header.elements[element];
    switch (e.bitDepth) {
    case 8: case 12: case 16: case 32: case 64: break;
    case 10:
        if (e.packing > 2) return ReadError::UnsupportedDepthOrPacking;
        break;
    default: return ReadError::UnsupportedDepthOrPacking;
    }
    // Data that would start in the header are header bytes, not samples.
    if (!hasDataStart(header, element)) return ReadError::NoDataOffset;
    return ReadError::None;
}

Codec::Codec() = default;

Codec::~Codec() = default;

void Codec::reset() {}

bool Codec::fail(ReadError error) {
    failure_ = error;
    return false;
}

// The buffer comes without a size, so the caller must make room for count * rows samples of the
// chosen type.
bool Codec::decode(const HeaderRecord& header, ElementReadStream& stream, int32_t element,
                   const Region& region, void* buffer, SampleType type) {
    failure_ = ReadError::None;
    if (!buffer) return fail(ReadError::InvalidArgument);
    if (const ReadError refusal = decodeRefusal(header, element, type); refusal != ReadError::None)
        return fail(refusal);
    // Negative corners are refused here, so the casts to unsigned below keep their values. Both
    // corners are inclusive: a line of 1920 pixels allows a right edge of 1919 at most.
    if (region.left < 0 || region.top < 0 || region.left > region.right ||
        region.top > region.bottom)
        return fail(ReadError::RegionOutsideImage);
    if (static_cast<uint64_t>(region.right) >= header.pixelsPerLine ||
        static_cast<uint64_t>(region.bottom) >= header.linesPerElement)
        return fail(ReadError::RegionOutsideImage);

    ElementFormat format;
    // decodeRefusal has already ruled out a bad index and an element without storage, so what can
    // still fail here is the product of pixels and components.
    if (!readFormat(header, element, stream, format)) return fail(ReadError::SizeTooLarge);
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
                     format};
    // readFormat may probe past the end of the file and leave a failure behind. Clearing it here
    // makes the failure read further down belong to the rows.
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
