// Decodes a region of one element row by row into the caller's sample type.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/read_error.h"
#include "dpx/region.h"
#include "dpx/sample_type.h"

namespace dpx {

struct HeaderRecord;
class ElementReadStream;

// Why element `element` cannot be decoded into `type`, or ReadError::None:
// the one place that says which elements and types have a decoder.
ReadError decodeRefusal(const HeaderRecord& header, int32_t element, SampleType type);

class Codec {
public:
    Codec();
    virtual ~Codec();
    virtual void reset();  // drops decoding state; this codec keeps none

    // `region` is normalised and inside the raster as stored (pixelsPerLine
    // x linesPerElement, whatever the orientation). False when the element has
    // no decoder for `type` or a row cannot be read.
    virtual bool decode(const HeaderRecord& header, ElementReadStream& stream, int32_t element,
                        const Region& region, void* buffer, SampleType type);

    // Why the last decode returned false; None after one that succeeded.
    ReadError failure() const { return failure_; }

    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

private:
    bool fail(ReadError error);  // records `error`, returns false

    ReadError failure_ = ReadError::None;
};

}  // namespace dpx
