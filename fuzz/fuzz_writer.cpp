// Fuzz target: dpx::Writer with settings taken from the input (image size,
// byte order, one to three elements at any index with any descriptor, depth,
// packing, encoding, paddings, sample type and element-writing call, and the
// order of the calls) onto a stream that never fails, stops short or fails at
// a byte the input picks, or refuses a seek. It aborts when
//   - a call during which the stream failed reports success;
//   - a call that reports failure without a stream fault wrote anything;
//   - every call reported success, yet the file does not read back through
//     dpx::Reader with the writer's header and the samples sample_type.h
//     documents for each written element (its raw bytes for
//     writeElementBytes), or no element was written at all. (An element
//     defined but never written keeps its undefined data offset.)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/reader.h"
#include "dpx/saturating_cast.h"
#include "dpx/writer.h"
#include "fuzz/faulty_out_stream.h"
#include "fuzz/input_bytes.h"
#include "tests/support/memory_streams.h"

namespace {

using kestrix::fuzz::FaultyOutStream;
using kestrix::fuzz::InputBytes;

// The order matters: readElement casts 0, 1 or 2 straight to this type. Typed hands the writer the
// type in Element, Natural lets the header's sampleTypeOf choose it, and Bytes goes through
// writeElementBytes with no sample type.
enum class Call : uint8_t { Typed, Natural, Bytes };

// One defineElement call and the way its data is written later. Several of these may carry the
// same index, so the header, not this struct, says how an index ends up defined.
struct Element {
    int index = 0;
    uint8_t descriptor = 50;
    uint8_t bitDepth = 8;
    uint16_t packing = 0;
    int encoding = 0;
    uint32_t eol = 0, eoi = 0;
    dpx::SampleType type = dpx::SampleType::UInt8;
    Call call = Call::Typed;
    size_t byteCount = 0;  // writeElementBytes
};

// What a successful write of an element handed over.
struct Written {
    // Set after the writer returned true, so a failed attempt leaves the record of an earlier
    // write to the same index in place.
    bool done = false;
    dpx::SampleType type = dpx::SampleType::UInt8;
    std::vector<uint8_t> data;  // the caller's buffer
    bool raw = false;           // written with writeElementBytes
};

// Global so that fail can reach it from any depth. It outlives one input and has to be cleared at
// the start of the next.
std::string gTrace;  // the calls so far, for the report

// Points into the Writer local to LLVMFuzzerTestOneInput, so it may be followed only while that
// call runs. It is set before the first check that can call fail.
const dpx::HeaderRecord* gHeader = nullptr;  // the writer's, for the report

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_writer: %s\n  calls: %s\n", what.c_str(), gTrace.c_str());
    if (gHeader) {
        std::fprintf(stderr, "  image %ux%u, magic %08x, fileSize %u, imageOffset %u\n", gHeader->pixelsPerLine,
                     gHeader->linesPerElement, gHeader->magic, gHeader->fileSize, gHeader->imageOffset);
        for (int i = 0; i < 8; ++i) {
            const dpx::ElementRecord& e = gHeader->elements[i];
            // Descriptor 0xFF is taken as an unused slot, which keeps the report to the elements
            // that matter.
            if (e.descriptor == 0xFF) continue;
            std::fprintf(stderr,
                         "  element %d: descriptor %u, %u bits, packing %u, encoding %u, offset %u, eol %u, eoi %u\n",
                         i, e.descriptor, e.bitDepth, e.packing, e.encoding, e.dataOffset, e.endOfLinePadding,
                         e.endOfImagePadding);
        }
    }
    std::abort();
}

// Reads the settings in a fixed order, so adding, removing or moving a read changes what existing
// corpus files mean. On a used-up input the reads give zero: index -1, descriptor 0, depth 0 and,
// because below(8) is then 0, encoding 1.
Element readElement(InputBytes& in) {
    static const uint8_t kDescriptors[] = {50, 51, 52, 6, 1, 4, 100, 102, 103, 156, 157, 0, 0xFF, 0x7E};
    static const uint8_t kDepths[] = {8, 10, 12, 16, 32, 64, 8, 10, 12, 16, 1, 0};
    static const uint32_t kPaddings[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF0};
    static const uint32_t kImagePaddings[] = {0, 0, 0, 1, 4, 100, 3000, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF0};  // the last two past 32 bits
    Element e;
    e.index = int(in.below(10)) - 1;  // -1 to 8: two outside the range
    // One byte decides between the list and a free value, so listed descriptors stay frequent
    // while all 256 values remain reachable. The depth is drawn the same way.
    e.descriptor = in.flag() ? in.pick(kDescriptors) : in.byte();
    e.bitDepth = in.flag() ? in.pick(kDepths) : in.byte();
    // Not static, unlike the tables above: the last entry is drawn afresh here, and its two bytes
    // are consumed even when another entry is picked.
    const uint16_t packings[] = {0, 1, 2, 3, 0xFFFF, in.u16()};
    e.packing = in.pick(packings);
    e.encoding = in.below(8) == 0 ? 1 : 0;
    e.eol = in.pick(kPaddings);
    e.eoi = in.pick(kImagePaddings);
    e.type = dpx::SampleType(in.below(5));
    e.call = Call(in.below(3));
    // Counts above 256 make below read four bytes instead of one. They are consumed for the other
    // kinds of call too.
    e.byteCount = in.below(5000);
    return e;
}

// The caller's buffer for the element as the header now defines it: lines of
// width x components samples followed by the end-of-line gap.
bool bufferBytes(const dpx::HeaderRecord& h, int index, dpx::SampleType type, size_t& bytes) {
    // Worked out in 64 bits, as a padding near 2^32 times the line count would wrap in 32. With 4
    // pixels of 3 components as UInt16, 2 lines and a gap of 5 bytes, a line is 24 + 5 = 29 bytes
    // and the buffer 58; the last line has its gap too.
    const uint64_t n = uint64_t(h.pixelsPerLine) * uint64_t(h.componentCount(index));
    const uint64_t line = n * uint64_t(dpx::HeaderRecord::sampleTypeSize(type)) + h.endOfLinePaddingBytes(index);
    const uint64_t total = line * h.linesPerElement;
    // Above 4 MiB the caller gives up the whole input, and bytes is left as it was.
    if (total > (uint64_t(1) << 22)) return false;
    bytes = size_t(total);
    return true;
}

// Sample i of line k of a caller's buffer, as a double (exact for every type).
template <typename T>
T sampleAt(const std::vector<uint8_t>& data, size_t offset) {
    // Copied rather than read through a cast pointer, because an end-of-line gap of 1 or 3 bytes
    // leaves later lines misaligned for T. The offset is in bytes and is not checked, so the
    // buffer must have been sized by bufferBytes.
    T v;
    std::memcpy(&v, data.data() + offset, sizeof v);
    return v;
}

// What the reader gives, as the bits of a UInt16, Float32 or Float64 sample,
// for caller sample at `offset` written to an element of `depth`.
uint64_t expectedSample(const std::vector<uint8_t>& data, size_t offset, dpx::SampleType type, int depth) {
    // Float depths take the number as it is, without scaling: a UInt8 of 200 is expected as 200.0,
    // not as a fraction of 255. The result is the bit pattern, 0x3F800000 for 1.0f, so the
    // comparison is exact and tells -0 from +0.
    if (depth == 32 || depth == 64) {
        double v = 0;
        switch (type) {
        case dpx::SampleType::UInt8: v = sampleAt<uint8_t>(data, offset); break;
        case dpx::SampleType::UInt16: v = sampleAt<uint16_t>(data, offset); break;
        case dpx::SampleType::Float32: v = sampleAt<float>(data, offset); break;
        default: v = sampleAt<double>(data, offset); break;
        }
        if (depth == 32) {
            const float f = type == dpx::SampleType::Float32 ? sampleAt<float>(data, offset) : float(v);
            if (std::isnan(f)) return 0x7FC00000;  // any NaN matches any NaN
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            return bits;
        }
        if (type == dpx::SampleType::Float64) v = sampleAt<double>(data, offset);
        // The same constant as in decodedSample, so NaNs with different payloads compare equal.
        if (std::isnan(v)) return 0x7FF8000000000000;
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return bits;
    }
    // Integer depths: a 16-bit value first (8 bits: the byte), its top bits kept.
    uint32_t stored = 0;
    // Wider integers are cut, not rounded: a UInt16 of 0x12FF is stored as 0x12.
    if (depth == 8) {
        switch (type) {
        case dpx::SampleType::UInt8: stored = sampleAt<uint8_t>(data, offset); break;
        case dpx::SampleType::UInt16: stored = sampleAt<uint16_t>(data, offset) >> 8; break;
        case dpx::SampleType::Float32: stored = dpx::saturatingCast<uint8_t>(sampleAt<float>(data, offset)); break;
        default: stored = dpx::saturatingCast<uint8_t>(sampleAt<double>(data, offset)); break;
        }
        // Times 257 repeats the byte in both halves, 0x12 giving 0x1212 and 255 giving 65535,
        // which is how an 8-bit sample is expected back as UInt16.
        return stored * 257;
    }
    uint32_t w = 0;
    switch (type) {
    case dpx::SampleType::UInt8: w = sampleAt<uint8_t>(data, offset) * 257u; break;
    case dpx::SampleType::UInt16: w = sampleAt<uint16_t>(data, offset); break;
    case dpx::SampleType::Float32: w = dpx::saturatingCast<uint16_t>(sampleAt<float>(data, offset)); break;
    default: w = dpx::saturatingCast<uint16_t>(sampleAt<double>(data, offset)); break;
    }
    // Keeps the top bits, then the cases below refill the low ones from the top so that full scale
    // stays 65535. A UInt8 of 0x80 becomes w = 0x8080; at 10 bits it is stored as 0x202 and
    // expected as 0x8080 | 0x20 = 0x80A0, at 12 bits stored as 0x808 and expected as 0x8088. At 16
    // bits the shift is zero.
    stored = w >> (16 - depth);
    switch (depth) {
    case 10: return (stored << 6) | (stored >> 4);
    case 12: return (stored << 4) | (stored >> 8);
    default: return stored;
    }
}

// The counterpart of expectedSample for the reader's output. Here i counts samples, not bytes,
// since the decoded buffer has no gaps between lines. The sample widths must match the readType
// that checkFile picks for the same depth.
uint64_t decodedSample(const std::vector<uint8_t>& decoded, size_t i, int depth) {
    if (depth == 64) {
        const double v = sampleAt<double>(decoded, i * 8);
        if (std::isnan(v)) return 0x7FF8000000000000;
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return bits;
    }
    if (depth == 32) {
        const float v = sampleAt<float>(decoded, i * 4);
        if (std::isnan(v)) return 0x7FC00000;
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    }
    return sampleAt<uint16_t>(decoded, i * 2);
}

std::vector<uint8_t> headerBytes(const dpx::HeaderRecord& header) {
    // Serialises a copy, so that checking cannot alter the writer's header.
    dpx::HeaderRecord copy = header;
    kestrix::test::MemoryOutStream out;
    if (!copy.writeTo(out)) fail("a header does not serialise");
    return out.bytes;
}

// The file every call reported written, read back.
void checkFile(const dpx::Writer& writer, const std::vector<uint8_t>& file, const Written (&written)[8]) {
    const dpx::HeaderRecord& h = writer.header;
    if (file.size() != h.fileSize)
        fail("the file holds " + std::to_string(file.size()) + " bytes, its header says " + std::to_string(h.fileSize));
    // A script can consist of successful header and finish calls alone; this is where such a run
    // is reported.
    bool any = false;
    for (const Written& w : written) any = any || w.done;
    if (!any) fail("finish reported a file without image data as written");

    kestrix::test::MemoryInStream in(file);
    dpx::Reader reader;
    reader.attachStream(&in);
    if (!reader.loadHeader()) fail("the reader refuses the header: error " + std::to_string(int(reader.lastError())));
    // Comparing serialised bytes covers whatever writeTo puts out without a list of fields. The
    // next check compares the file itself, which would show a header in the file that went stale
    // after later changes to the writer's.
    if (headerBytes(reader.header) != headerBytes(h)) fail("the header read back differs from the writer's");
    if (!std::equal(file.begin(), file.begin() + 2048, headerBytes(h).begin()))
        fail("the header in the file differs from the writer's");

    for (int i = 0; i < 8; ++i) {
        const Written& w = written[i];
        if (!w.done) continue;
        const dpx::ElementRecord& e = h.elements[i];
        if (w.raw) {
            // The bounds test has to come first, as it keeps the comparison inside the file. The
            // 64-bit sum stops a data offset near 2^32 from wrapping to a small number.
            if (uint64_t(e.dataOffset) + w.data.size() > file.size() ||
                !std::equal(w.data.begin(), w.data.end(), file.begin() + e.dataOffset))
                fail("the bytes of element " + std::to_string(i) + " are not where its data offset says");
            continue;
        }
        // decodeImage is asked by descriptor, not by index. If elements 2 and 5 share one and
        // findElement gives 2, decoding for 5 would compare against the wrong samples.
        if (reader.findElement(e.descriptor) != i) continue;  // another element of this descriptor comes first
        const int depth = e.bitDepth;
        // Integer depths are read as UInt16 and float depths in their own width, the forms in
        // which expectedSample states its result.
        const dpx::SampleType readType = depth == 64   ? dpx::SampleType::Float64
                                         : depth == 32 ? dpx::SampleType::Float32
                                                       : dpx::SampleType::UInt16;
        if (!reader.canDecode(i, readType))
            fail("element " + std::to_string(i) + " (" + std::to_string(depth) + " bits, packing " +
                 std::to_string(e.packing) + ") was written but the reader cannot decode it: error " +
                 std::to_string(int(reader.lastError())));
        const size_t n = size_t(h.pixelsPerLine) * size_t(h.componentCount(i));
        const size_t count = n * h.linesPerElement;
        std::vector<uint8_t> decoded(count * size_t(dpx::HeaderRecord::sampleTypeSize(readType)));
        if (!reader.decodeImage(decoded.data(), readType, e.descriptor))
            fail("element " + std::to_string(i) + " does not decode: error " + std::to_string(int(reader.lastError())));
        const size_t size = size_t(dpx::HeaderRecord::sampleTypeSize(w.type));
        const size_t stride = n * size + h.endOfLinePaddingBytes(i);
        for (size_t k = 0; k < h.linesPerElement; ++k)
            for (size_t s = 0; s < n; ++s) {
                const uint64_t want = expectedSample(w.data, k * stride + s * size, w.type, depth);
                const uint64_t got = decodedSample(decoded, k * n + s, depth);
                if (want != got) {
                    std::string given;
                    // Printed in memory order, so on a little-endian machine a UInt16 of 0x1234
                    // shows as 3412.
                    for (size_t b = 0; b < size; ++b) {
                        char hex[4];
                        std::snprintf(hex, sizeof hex, "%02x", w.data[k * stride + s * size + b]);
                        given += hex;
                    }
                    fail("element " + std::to_string(i) + " (" + std::to_string(depth) + " bits, packing " +
                         std::to_string(e.packing) + ", type " + std::to_string(int(w.type)) + "), line " +
                         std::to_string(k) + " sample " + std::to_string(s) + ": given bytes " + given +
                         ", expected " + std::to_string(want) + ", read " + std::to_string(got));
                }
            }
    }
    reader.attachStream(nullptr);
}

}  // namespace

// Draws all settings first, then runs the calls while checking each against the stream's fault
// count, and reads the file back at the end. Sample data is drawn during the calls from what the
// settings left of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputBytes in(data, size);
    gTrace.clear();

    // 0 to 23 pixels by 0 to 8 lines: small enough to run fast, with empty images included.
    const uint32_t width = in.below(24), height = in.below(9);
    const bool otherByteOrder = in.flag();

    FaultyOutStream stream;
    stream.mode = FaultyOutStream::Mode(in.below(5));
    // 0 to 11999, so a fault can fall within the 2048-byte header or in the data after it.
    stream.faultByte = in.u16() % 12000;
    stream.persistent = in.flag();
    stream.faultSeek = int(in.below(6)) + 1;

    Element elements[3];
    const int count = int(in.below(3)) + 1;
    for (int i = 0; i < count; ++i) elements[i] = readElement(in);

    // The calls: the callers' order, or a script of up to eight.
    enum Op : uint8_t { Header, Finish, WriteElement0 };
    std::vector<uint8_t> ops;
    // Three byte values in four give the usual order. A used-up input takes the other branch and
    // yields a single writeHeader.
    if (in.below(4) != 0) {
        ops.push_back(Header);
        for (int i = 0; i < count; ++i) ops.push_back(uint8_t(WriteElement0 + i));
        ops.push_back(Finish);
    } else {
        const uint32_t n = in.below(8) + 1;
        // Relies on the values of Op: with three elements the range is 0 to 4, where 4 stands for
        // elements[2]. Finishing early, repeated calls and writes before the header all occur.
        for (uint32_t i = 0; i < n; ++i) ops.push_back(uint8_t(in.below(uint32_t(count) + 2)));
    }

    dpx::Writer writer;
    gHeader = &writer.header;
    writer.setOutStream(&stream);
    writer.setFileInformation("fuzz.dpx", "2027:01:04:12:00:00Z", nullptr, "project", nullptr, 0xFFFFFFFF,
                              otherByteOrder);
    writer.setImageSize(width, height);
    // The results are not looked at, since indices outside 0 to 7 are passed on purpose; the write
    // calls below are what gets judged.
    for (int i = 0; i < count; ++i) {
        const Element& e = elements[i];
        writer.defineElement(e.index, e.descriptor, e.bitDepth, 3, 3, e.packing, e.encoding, 0, 0xFFFFFFFF, NAN,
                             0xFFFFFFFF, NAN, e.eol, e.eoi);
    }

    Written written[8];
    bool allTrue = true, headerDone = false, finished = false;
    for (uint8_t op : ops) {
        // Snapshots for this one call, so that a fault or a write in an earlier call is not blamed
        // on it.
        const std::vector<uint8_t> before = stream.bytes;
        const uint64_t bytesBefore = stream.bytesWritten;
        const int faultsBefore = stream.faults;
        bool result = false;
        Written attempt;
        int index = -1;
        if (op == Header) {
            gTrace += "writeHeader";
            result = writer.writeHeader();
            headerDone = headerDone || result;
        } else if (op == Finish) {
            gTrace += "finish";
            result = writer.finish();
            finished = result;
        } else {
            const Element& e = elements[op - WriteElement0];
            index = e.index;
            if (e.call == Call::Bytes) {
                gTrace += "writeElementBytes(" + std::to_string(index) + ", " + std::to_string(e.byteCount) + ")";
                attempt.raw = true;
                attempt.data = in.fill(e.byteCount);
                result = writer.writeElementBytes(index, attempt.data.data(), attempt.data.size());
            } else {
                // The range test guards the header lookup; for index -1 or 8 a Natural call
                // becomes a typed one.
                const bool natural = e.call == Call::Natural && index >= 0 && index < 8;
                attempt.type = natural ? writer.header.sampleTypeOf(index) : e.type;
                size_t bytes = 0;
                if (index >= 0 && index < 8 && !bufferBytes(writer.header, index, attempt.type, bytes)) return 0;
                // An index out of range leaves bytes at 0. One byte is still allocated, so the
                // pointer handed over is not null.
                attempt.data = in.fill(bytes ? bytes : 1);
                gTrace += std::string(natural ? "writeElement(" : "writeElement typed(") + std::to_string(index) +
                          ", type " + std::to_string(int(attempt.type)) + ")";
                result = natural ? writer.writeElement(index, attempt.data.data())
                                 : writer.writeElement(index, attempt.data.data(), attempt.type);
            }
            // Data written after finish needs another finish before the file counts as complete:
            // header, finish, element 0 is not read back.
            finished = false;
        }
        gTrace += result ? " -> true; " : " -> false; ";
        const bool faulted = stream.faults != faultsBefore;
        if (result && faulted) fail("a call during which the stream failed reported success");
        // After a stream fault partial output is accepted; without one, a refused call must leave
        // both the contents and the byte count unchanged.
        if (!result && !faulted && (stream.bytes != before || stream.bytesWritten != bytesBefore))
            fail("a call that failed without a stream fault wrote " +
                 std::to_string(stream.bytesWritten - bytesBefore) + " bytes");
        // Header and finish calls keep index at -1 and record nothing. A second successful write
        // to an index replaces the first, so the file is compared with the latest data.
        if (result && index >= 0 && index < 8) {
            attempt.done = true;
            written[index] = std::move(attempt);
        }
        allTrue = allTrue && result;
    }

    // One failed call anywhere rules out the read-back, even if later calls succeeded.
    if (allTrue && headerDone && finished) checkFile(writer, stream.bytes, written);
    return 0;
}
