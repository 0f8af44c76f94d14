// Fuzz target: reading a header and every query derived from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "tests/support/memory_streams.h"

// Parses the input from an in-memory stream and, if the header reads, runs its queries on whatever
// values it holds. Results are summed rather than compared, so a finding shows as a crash or
// sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::HeaderRecord header;
    if (!header.readFrom(stream)) return 0;
    // Volatile keeps the optimizer from dropping query results that nothing else uses.
    volatile uint64_t sink = 0;
    // Runs from -1 through kMaxElements, so the queries also meet an index just outside each end.
    for (int e = -1; e <= dpx::kMaxElements; ++e) {
        sink = sink + header.componentCount(e) + header.componentSize(e) +
               static_cast<int>(header.sampleTypeOf(e)) + header.endOfImagePaddingBytes(e) +
               header.endOfLinePaddingBytes(e) + header.isRunLengthEncoded(e);
    }
    sink = sink + header.imageWidth() + header.imageHeight() + header.elementCount() +
           header.requiresByteSwap();
    char text[17];
    sink = sink + header.timeCodeText(text) + header.userBitsText(text);
    header.filmEdgeCodeText(text);
    sink = sink + header.timeCodeText().size() + header.filmEdgeCodeText().size();
    // Converting twice gives back the file's bytes.
    dpx::HeaderRecord copy = header;
    copy.convertByteOrder();
    copy.convertByteOrder();
    (void)sink;
    return 0;
}
