// Reads the header and decodes regions of image elements from a DPX stream.
#pragma once

#include <cstdint>

#include "dpx/header_record.h"
#include "dpx/region.h"
#include "dpx/sample_type.h"

class InStream;

namespace dpx {

class Codec;
class ElementReadStream;

class Reader {
public:
    Reader();
    virtual ~Reader();

    // Uses `stream` (not owned; may be null) from now on and drops every codec.
    void attachStream(InStream* stream);
    // Fills `header` from the attached stream.
    bool loadHeader();

    // Decodes `region` (normalised in place) of the lowest element whose
    // descriptor is `descriptor` into `buffer` as samples of `type`: rows top to
    // bottom without gaps, each column's components in file order. False, with
    // nothing read, for a region outside the image or an element that cannot be
    // decoded; false after a failed read, with the rows before it in place.
    bool decodeRegion(void* buffer, SampleType type, Region& region, uint8_t descriptor);
    bool decodeImage(void* buffer, SampleType type, uint8_t descriptor);
    // The same for element `element` in its natural sample type.
    bool decodeElementRegion(int32_t element, void* buffer, Region& region);
    bool decodeElementImage(int32_t element, void* buffer);

    // Reads the `userSize` bytes of user data that follow the header.
    bool loadUserData(void* buffer);

    HeaderRecord header;
    InStream* inStream;                 // not owned
    Codec* codecs[kMaxElements];        // owned, made on first use
    ElementReadStream* elementStream;   // owned

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    void dropStreams();
    bool readWholeRows(int32_t element, void* buffer, SampleType type, const Region& region);
};

}  // namespace dpx
