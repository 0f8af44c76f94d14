#include "internal/orientation.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "dpx/header_record.h"
#include "internal/task_sync.h"

namespace dpx {

bool storedRegion(const OrientationMapping& mapping, const Region& picture, uint32_t width,
                  uint32_t height, Region& stored) {
    // Coordinates along a stored line and across the lines, in the picture.
    const bool t = mapping.transposed;
    const int64_t along0 = t ? picture.top : picture.left;
    const int64_t along1 = t ? picture.bottom : picture.right;
    const int64_t across0 = t ? picture.left : picture.top;
    const int64_t across1 = t ? picture.right : picture.bottom;
    const int64_t lastPixel = static_cast<int64_t>(t ? height : width) - 1;  // pixelsPerLine - 1
    const int64_t lastLine = static_cast<int64_t>(t ? width : height) - 1;   // linesPerElement - 1
    const int64_t left = mapping.pixelsReversed ? lastPixel - along1 : along0;
    const int64_t right = mapping.pixelsReversed ? lastPixel - along0 : along1;
    const int64_t top = mapping.linesReversed ? lastLine - across1 : across0;
    const int64_t bottom = mapping.linesReversed ? lastLine - across0 : across1;
    if (left < 0 || top < 0 || right > INT32_MAX || bottom > INT32_MAX) return false;
    stored = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
              static_cast<int32_t>(bottom)};
    return true;
}

namespace {

// Bytes of the picture handed to one task of a band's turning round.
constexpr size_t kTaskBytes = size_t(256) << 10;
// Side of the blocks a transposition copies, in pixels: the block's lines
// and rows stay in the cache while it is copied.
constexpr size_t kBlock = 32;
// A pixel is at most 8 components of 8 bytes.
constexpr size_t kMaxPixelBytes = 64;

// One band turned round: what its tasks share.
struct BandTurn;
using TurnKernel = void (*)(const BandTurn& turn, size_t first, size_t end);

struct BandTurn {
    unsigned char* out;       // the band's first pixel in the caller's buffer
    size_t outStride;         // bytes from one picture row to the next
    size_t rows;              // picture rows of the band
    size_t columns;           // picture columns of the band
    size_t pixel;             // bytes per pixel: its components stay in file order
    const unsigned char* in;  // transposed: the band's stored lines, one per column
    bool pixelsReversed;
    bool linesReversed;
    TurnKernel kernel;        // over units first to end - 1
    size_t units;             // picture rows, or pairs of rows for a flip
    size_t unitsPerTask;
};

// N: bytes per pixel, or 0 for the band's own count.
template <size_t N>
inline size_t pixelBytes(const BandTurn& turn) {
    return N ? N : turn.pixel;
}

// Both pixels are loaded before either is stored, so that fixed sizes stay
// in registers.
template <size_t N>
inline void swapPixels(unsigned char* a, unsigned char* b, size_t n) {
    unsigned char ta[N ? N : kMaxPixelBytes], tb[N ? N : kMaxPixelBytes];
    std::memcpy(ta, a, N ? N : n);
    std::memcpy(tb, b, N ? N : n);
    std::memcpy(a, tb, N ? N : n);
    std::memcpy(b, ta, N ? N : n);
}

// Row a, left to right, exchanged with row b, right to left; a == b mirrors it.
template <size_t N>
inline void exchangeMirrored(unsigned char* a, unsigned char* b, size_t columns, size_t n) {
    const size_t pairs = a == b ? columns / 2 : columns;
    for (size_t j = 0; j < pairs; ++j) swapPixels<N>(a + j * n, b + (columns - 1 - j) * n, n);
}

inline void exchangeRows(unsigned char* a, unsigned char* b, size_t bytes) {
    unsigned char t[1024];
    for (size_t at = 0; at < bytes; at += sizeof t) {
        const size_t k = std::min(sizeof t, bytes - at);
        std::memcpy(t, a + at, k);
        std::memcpy(a + at, b + at, k);
        std::memcpy(b + at, t, k);
    }
}

// Rows first to end - 1, each mirrored in place.
template <size_t N>
void mirrorRows(const BandTurn& turn, size_t first, size_t end) {
    const size_t n = pixelBytes<N>(turn);
    for (size_t i = first; i < end; ++i) {
        unsigned char* row = turn.out + i * turn.outStride;
        exchangeMirrored<N>(row, row, turn.columns, n);
    }
}

// Row pairs first to end - 1: row i changes places with row rows - 1 - i,
// mirrored too when the pixels run reversed.
template <size_t N>
void flipRows(const BandTurn& turn, size_t first, size_t end) {
    const size_t n = pixelBytes<N>(turn);
    for (size_t i = first; i < end; ++i) {
        unsigned char* a = turn.out + i * turn.outStride;
        unsigned char* b = turn.out + (turn.rows - 1 - i) * turn.outStride;
        if (turn.pixelsReversed)
            exchangeMirrored<N>(a, b, turn.columns, n);
        else if (a != b)
            exchangeRows(a, b, turn.columns * n);
    }
}

// Picture rows first to end - 1 of the band's columns, from its stored
// lines: line k holds column k (the last first when the lines run
// reversed), its pixel i row i (the last first when the pixels run reversed).
template <size_t N>
void transposeRows(const BandTurn& turn, size_t first, size_t end) {
    const size_t n = pixelBytes<N>(turn);
    const size_t lineBytes = turn.rows * n;
    for (size_t i0 = first; i0 < end; i0 += kBlock) {
        const size_t i1 = std::min(end, i0 + kBlock);
        for (size_t j0 = 0; j0 < turn.columns; j0 += kBlock) {
            const size_t j1 = std::min(turn.columns, j0 + kBlock);
            for (size_t j = j0; j < j1; ++j) {
                const size_t line = turn.linesReversed ? turn.columns - 1 - j : j;
                const unsigned char* from = turn.in + line * lineBytes;
                unsigned char* to = turn.out + j * n;
                for (size_t i = i0; i < i1; ++i) {
                    const size_t pixel = turn.pixelsReversed ? turn.rows - 1 - i : i;
                    std::memcpy(to + i * turn.outStride, from + pixel * n, n);
                }
            }
        }
    }
}

enum class Turn { Mirror, Flip, Transpose };

template <size_t N>
TurnKernel kernelOf(Turn turn) {
    switch (turn) {
    case Turn::Mirror: return &mirrorRows<N>;
    case Turn::Flip: return &flipRows<N>;
    default: return &transposeRows<N>;
    }
}

// Fixed-size copies for the pixel sizes of 1, 3 and 4 components.
TurnKernel kernelFor(Turn turn, size_t pixel) {
    switch (pixel) {
    case 1: return kernelOf<1>(turn);
    case 2: return kernelOf<2>(turn);
    case 3: return kernelOf<3>(turn);
    case 4: return kernelOf<4>(turn);
    case 6: return kernelOf<6>(turn);
    case 8: return kernelOf<8>(turn);
    case 12: return kernelOf<12>(turn);
    case 16: return kernelOf<16>(turn);
    case 24: return kernelOf<24>(turn);
    case 32: return kernelOf<32>(turn);
    default: return kernelOf<0>(turn);
    }
}

class BandTurnTask : public IlmThread::Task {
public:
    BandTurnTask(IlmThread::TaskGroup* group, const BandTurn& turn, size_t first, size_t end)
        : IlmThread::Task(group), turn_(turn), first_(first), end_(end) {}

    void execute() override {
        turn_.kernel(turn_, first_, end_);
        taskFinished(_group);
    }

private:
    const BandTurn& turn_;
    size_t first_, end_;
};

// Runs the turn over its units in tasks and waits for them.
void turnBand(const BandTurn& turn) {
    GroupWait waited;  // names the group after its wait, a throw included
    {
        IlmThread::TaskGroup group;
        waited.name(&group);
        for (size_t first = 0; first < turn.units; first += turn.unitsPerTask)
            IlmThread::ThreadPool::addGlobalTask(
                new BandTurnTask(&group, turn, first, std::min(turn.units, first + turn.unitsPerTask)));
    }  // waits for every task
}

// Units of `unitBytes` bytes each task takes: about kTaskBytes, in whole
// multiples of `multiple`.
size_t unitsPerTask(size_t unitBytes, size_t multiple) {
    const size_t units = std::max<size_t>(1, kTaskBytes / std::max<size_t>(1, unitBytes));
    return (units + multiple - 1) / multiple * multiple;
}

// Mirrors and flips: bands of whole rows, decoded in place, turned there.
ReadError turnRowBands(const HeaderRecord& header, const OrientationMapping& mapping,
                       const Region& region, unsigned char* out, const StoredDecoder& stored,
                       BandTurn& turn, size_t bandBytes) {
    const size_t rowBytes = turn.columns * turn.pixel;
    const size_t rows = static_cast<size_t>(region.bottom) - static_cast<size_t>(region.top) + 1;
    const size_t bandRows = std::min(rows, std::max<size_t>(1, bandBytes / rowBytes));
    const bool flip = mapping.linesReversed;
    turn.kernel = kernelFor(flip ? Turn::Flip : Turn::Mirror, turn.pixel);
    turn.unitsPerTask = unitsPerTask(flip ? 2 * rowBytes : rowBytes, 1);
    for (size_t done = 0; done < rows; done += bandRows) {
        const size_t n = std::min(bandRows, rows - done);
        const Region band{region.left, region.top + static_cast<int32_t>(done), region.right,
                          region.top + static_cast<int32_t>(done + n - 1)};
        Region inStore;
        if (!storedRegion(mapping, band, header.imageWidth(), header.imageHeight(), inStore))
            return ReadError::SizeTooLarge;
        turn.out = out + done * rowBytes;
        if (const ReadError e = stored.decode(inStore, turn.out); e != ReadError::None) return e;
        turn.rows = n;
        turn.units = flip ? (n + 1) / 2 : n;
        turnBand(turn);
    }
    return ReadError::None;
}

// Transpositions: bands of whole columns, one stored line each, decoded into
// a scratch band and transposed into place.
ReadError transposeColumnBands(const HeaderRecord& header, const OrientationMapping& mapping,
                               const Region& region, unsigned char* out,
                               const StoredDecoder& stored, BandTurn& turn, size_t bandBytes) {
    const size_t columns = turn.columns;
    const size_t lineBytes = turn.rows * turn.pixel;  // a stored line of the region
    const size_t bandColumns = std::min(columns, std::max<size_t>(1, bandBytes / lineBytes));
    std::unique_ptr<unsigned char[]> scratch(new unsigned char[bandColumns * lineBytes]);
    turn.in = scratch.get();
    turn.kernel = kernelFor(Turn::Transpose, turn.pixel);
    turn.units = turn.rows;
    for (size_t done = 0; done < columns; done += bandColumns) {
        const size_t n = std::min(bandColumns, columns - done);
        const Region band{region.left + static_cast<int32_t>(done), region.top,
                          region.left + static_cast<int32_t>(done + n - 1), region.bottom};
        Region inStore;
        if (!storedRegion(mapping, band, header.imageWidth(), header.imageHeight(), inStore))
            return ReadError::SizeTooLarge;
        if (const ReadError e = stored.decode(inStore, scratch.get()); e != ReadError::None) return e;
        turn.out = out + done * turn.pixel;
        turn.columns = n;
        turn.unitsPerTask = unitsPerTask(n * turn.pixel, kBlock);
        turnBand(turn);
    }
    return ReadError::None;
}

}  // namespace

ReadError decodeSeen(const HeaderRecord& header, int32_t element, SampleType type,
                     const Region& region, void* buffer, const StoredDecoder& stored,
                     size_t bandBytes) {
    const OrientationMapping mapping = orientationMapping(header.imageOrientation);
    if (mapping.asStored()) return stored.decode(region, buffer);

    // The caller's buffer holds the region: none of these sizes overflows.
    BandTurn turn{};
    turn.pixel = static_cast<size_t>(header.componentCount(element)) *
                 static_cast<size_t>(HeaderRecord::sampleTypeSize(type));
    turn.columns = static_cast<size_t>(region.right) - static_cast<size_t>(region.left) + 1;
    turn.rows = static_cast<size_t>(region.bottom) - static_cast<size_t>(region.top) + 1;
    turn.outStride = turn.columns * turn.pixel;
    turn.pixelsReversed = mapping.pixelsReversed;
    turn.linesReversed = mapping.linesReversed;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    return mapping.transposed
               ? transposeColumnBands(header, mapping, region, out, stored, turn, bandBytes)
               : turnRowBands(header, mapping, region, out, stored, turn, bandBytes);
}

}  // namespace dpx
