// Writes one DPX file: the header, the image data of each element, and at the
// end the header fields that depend on where the data landed.
//
// Use: setOutStream, setFileInformation, setImageSize, further fields straight
// into `header`, defineElement, writeHeader, writeElement for each element,
// finish. Any false result leaves what was written so far in the file.
//
// Order: the writer keeps a state (see WriterState) and refuses a call made
// out of order with false, touching neither the stream, the header nor
// fileOffset: an element before the header, the header once an element is
// out, an element written twice, finish before any element, anything after
// finish, and anything after a write the stream failed inside an element or
// finish. A refused writeHeader (a seek or write the stream refused) leaves
// no header written and may be tried again. setOutStream, setFileInformation,
// setImageSize and defineElement after writeHeader change the header to be
// written: writeHeader must then run again before an element. Once an
// element is out (and after finish or a failure) they are ignored and change
// nothing, since the file's layout is already fixed. Fields stored straight
// into `header` after writeHeader reach the file only as far as finish
// rewrites them.
//
// Ownership: the caller owns the stream (which must outlive the writer) and
// the sample buffers, which are only read. The writer never closes the stream.
//
// Threads: a writer runs entirely on its caller's thread and starts no tasks;
// one writer and its stream must not be used from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dpx/header_record.h"
#include "dpx/sample_type.h"

class OutStream;

namespace dpx {

enum class WriterState : int {
    Ready,            // the header may change; nothing usable written yet
    HeaderWritten,    // the header as it stands is in the file; elements may follow
    ElementsWritten,  // at least one element is out; more elements, then finish
    Finished,         // finish patched the header: the file is complete
    Failed,           // the stream failed inside an element or finish
};

class Writer {
public:
    Writer();
    virtual ~Writer();  // neither finishes the file nor closes the stream

    // The stream written to; not owned.
    void setOutStream(OutStream* stream);

    // Null texts leave their fields as they are, except the creation date
    // (the current time) and the creator ("Kestrix DPX library").
    // otherByteOrder reverses the file's byte order (each true call again).
    void setFileInformation(const char* fileName, const char* creationDate, const char* creator,
                            const char* project, const char* copyright, uint32_t encryptKey,
                            bool otherByteOrder);

    void setImageSize(uint32_t width, uint32_t height);

    // Fills element `index` (0 to 7; others are ignored) and recounts the elements.
    void defineElement(int index, uint8_t descriptor, uint8_t bitDepth, uint8_t transfer,
                       uint8_t colorimetric, uint16_t packing, int encoding, uint32_t dataSign,
                       uint32_t lowData, float lowQuantity, uint32_t highData, float highQuantity,
                       uint32_t endOfLinePadding, uint32_t endOfImagePadding);

    // Writes the header at position 0; the data of the elements follow it.
    bool writeHeader();

    // Bytes that writeElement(index, ...) writes for the element as now
    // defined: every line with the zero bytes after it (the declared
    // end-of-line padding; without one, 8-bit lines end on a 32-bit word),
    // then the end-of-image padding; in checked 64-bit arithmetic. False for an index outside 0 to
    // 7, an unused element, run-length encoding, a bit depth other than 8, 10,
    // 12, 16, 32 or 64, a packing other than 0, 1 or 2 at 10 and 12 bits, an
    // empty image, or a size past 2^64 - 1. Offsets and
    // the file size are 32-bit: writeElement refuses an element that would end
    // past byte 2^32 - 1 of the file.
    bool elementDataSize(int index, uint64_t& bytes) const;

    // Writes element `index` from the caller's samples of `type`: the lines
    // as stored, linesPerElement of them, each pixelsPerLine x components
    // samples (components adjacent, in the element's order) followed by
    // end-of-line padding bytes that are skipped. setImageSize stores
    // orientation 0, so these are the picture's rows from the top.
    // Samples are converted to the element's depth as sample_type.h says;
    // UInt32 samples are refused. The data go to the stream in blocks of
    // about 1 MiB (a tight element of samples stored as they are, in machine
    // order, in one write); a write the stream takes short ends the element
    // with false, fileOffset then counting only the bytes the stream took.
    bool writeElement(int index, const void* data, SampleType type);
    bool writeElement(int index, const void* data);  // with sampleTypeOf(index)

    // Writes `count` bytes as they are, as the data of element `index` (for
    // element 0 also the image offset, as writeElement). No bytes (count 0
    // or no data) are refused. A write the stream takes short fails, and
    // fileOffset counts only the bytes it took.
    bool writeElementBytes(int index, const void* data, size_t count);

    // Sets fileSize and patches the final header fields in place.
    bool finish();

    WriterState state() const { return state_; }

    HeaderRecord header;    // the header being written
    uint32_t fileOffset;    // where the next byte of image data goes
    OutStream* outStream;   // not owned; null until setOutStream

    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

private:
    bool usable(int index) const;
    bool reserve(uint64_t bytes) const;
    bool headerMayChange();  // and, once written, must be written again
    bool elementMayFollow(int index) const;
    void elementDone(int index, bool ok);

    WriterState state_;
    uint8_t written_;  // a bit for each element index already written
};

}  // namespace dpx
