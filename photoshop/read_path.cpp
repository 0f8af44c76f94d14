/*
 * Carries out the read steps. filterFile looks only at the magic number; readStart settles the
 * alpha settings, declares the document's size, mode and planes and attaches the metadata;
 * readContinue decodes the image in horizontal bands and passes each to the host through
 * advanceState. Start and continue each open the file and work out the layout afresh, so no stream
 * or reader survives between calls. Exceptions end as formatCannotRead.
 */
#include "photoshop/read_path.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "dpx/reader.h"
#include "hoststreams/kestrix_instream.h"
#include "photoshop/document_layout.h"
#include "photoshop/host_utilities.h"
#include "photoshop/metadata_packet.h"
#include "plugin_common/host_range.h"
#include "sdk/photoshop/pi_result_codes.h"
#include "sdk/win32/windows.h"

namespace kestrix {

namespace {

constexpr int32_t kSettingsSize = static_cast<int32_t>(sizeof(OpenSettings));
// Photoshop's 16-bit samples run from 0 to 32768, not to 65535, so samples must pass through
// mapToHostRange to agree with this maximum.
constexpr int32_t kMaxValue16 = 32768;

HANDLE fileOf(const FormatRecord& record) {
    return reinterpret_cast<HANDLE>(record.dataFork);
}

// The high bit means the key is down at this moment; the mask drops the low bit, which tells of
// earlier presses.
bool keyHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// The document's stored settings, or the keys held now (then stored).
void chooseSettings(FormatRecord& record, HostHandles& handles, OpenSettings& settings) {
    // The size is the only sign that the stored data is an OpenSettings; any other size counts as
    // nothing stored, and so does a failed lock.
    if (record.revertInfo && handles.size(record.revertInfo) == kSettingsSize) {
        if (const Ptr stored = handles.lock(record.revertInfo)) {
            std::memcpy(&settings, stored, sizeof settings);
            handles.unlock(record.revertInfo);
            return;
        }
    }
    const bool shift = keyHeld(VK_LSHIFT) || keyHeld(VK_RSHIFT);
    const bool ctrl = keyHeld(VK_LCONTROL) || keyHeld(VK_RCONTROL);
    settings = OpenSettings{};  // nothing of an earlier document's record
    settings.alphaHandling = shift ? AlphaAsTransparency : AlphaAsChannel;
    settings.premultiplied = ctrl ? 1 : 0;

    // From here on a failure only means that the choice is not stored; `settings` already holds it
    // for this opening.
    if (!record.hostNewHdl) return;
    if (record.revertInfo) {
        if (!handles.resize(record.revertInfo, kSettingsSize)) return;
    } else {
        record.revertInfo = handles.create(kSettingsSize);
        if (!record.revertInfo) return;
    }
    if (const Ptr stored = handles.lock(record.revertInfo)) {
        std::memcpy(stored, &settings, sizeof settings);
        handles.unlock(record.revertInfo);
    }
}

void describeDocument(FormatRecord& record, const DocumentLayout& layout,
                      const OpenSettings& settings) {
    // Tells the host to use the 32-bit fields. The 16-bit ones receive just the low bits: a width
    // of 70000 leaves 4464 there.
    record.PluginUsing32BitCoordinates = 1;
    record.imageSize32.h = layout.width;
    record.imageSize.h = static_cast<int16_t>(layout.width & 0xFFFF);
    record.imageSize32.v = layout.height;
    record.imageSize.v = static_cast<int16_t>(layout.height & 0xFFFF);
    record.depth = static_cast<int16_t>(layout.depth);
    record.imageMode = layout.imageMode;
    record.planes = static_cast<int16_t>(layout.planes);
    // A fourth plane must exist before it can be transparency. Planes count from zero, so it is
    // plane 3; in all other cases the matting is 0 too, whatever the settings say.
    const bool transparency = settings.alphaHandling == AlphaAsTransparency && layout.planes == 4;
    record.transparencyPlane = transparency ? 3 : 0;
    record.transparencyMatting = transparency ? settings.premultiplied : 0;
}

// Hands the packet to the host as the document's XMP property.
// Without a property suite no handle is made: nobody would take it over.
void attachMetadata(FormatRecord& record, HostHandles& handles, const dpx::HeaderRecord& header) {
    const PropertyProcs* properties = record.propertyProcs;
    // The setter is the second entry of the suite, so a count below 2 means it is not there.
    if (!properties || properties->numPropertyProcs < 2 || !properties->setPropertyProc) return;
    const std::string packet = buildMetadataPacket(header);
    if (packet.size() > static_cast<size_t>(INT32_MAX)) return;
    Handle h = handles.create(static_cast<int32_t>(packet.size()));
    if (!h) return;
    if (const Ptr bytes = handles.lock(h)) {
        std::memcpy(bytes, packet.data(), packet.size());
        handles.unlock(h);
    }
    properties->setPropertyProc(kPhotoshopSignature, propXMP, 0, 0, h);
}

// A, B, G, R pixels become R, G, B, A in place.
template <typename Sample>
void reverseComponents(void* buffer, size_t pixels) {
    // Works on whole samples, so 16-bit components change places without their bytes being
    // swapped. Each pixel must have exactly four.
    Sample* s = static_cast<Sample*>(buffer);
    for (size_t i = 0; i < pixels; ++i, s += 4) {
        std::swap(s[0], s[3]);
        std::swap(s[1], s[2]);
    }
}

void mapToHostRange(void* buffer, size_t samples) {
    uint16_t* s = static_cast<uint16_t*>(buffer);
    for (size_t i = 0; i < samples; ++i) s[i] = plugin::toHost16(s[i]);
}

// The host buffer of one band; freed on every way out.
class BandBuffer {
public:
    explicit BandBuffer(const FormatRecord& record) : procs_(record.bufferProcs) {}
    ~BandBuffer() {
        // A non-null id implies that allocate found a buffer suite, so procs_ needs no check here.
        if (id_ && procs_->freeProc) procs_->freeProc(id_);
    }
    BandBuffer(const BandBuffer&) = delete;
    BandBuffer& operator=(const BandBuffer&) = delete;

    OSErr allocate(int32_t size) {
        // Four entries reach as far as freeProc, which the destructor needs.
        if (!procs_ || procs_->numBufferProcs < 4 || !procs_->allocateProc) return memFullErr;
        const OSErr err = procs_->allocateProc(size, &id_);
        if (err != noErr) return err;
        // A buffer that is not there would leave the document empty.
        if (!id_ || !procs_->lockProc) return memFullErr;
        address_ = procs_->lockProc(id_, 1);
        return address_ ? noErr : memFullErr;
    }
    Ptr address() const { return address_; }

private:
    const BufferProcs* procs_;
    BufferID id_ = nullptr;
    Ptr address_ = nullptr;
};

// Sets the record's band pointer to null when the read continue ends.
struct ClearData {
    FormatRecord& record;
    ~ClearData() { record.data = nullptr; }
};

// Sets what is the same for every band once, then decodes, converts and hands over one band at a
// time, reusing a single buffer.
OSErr deliverBands(FormatRecord& record, dpx::Reader& reader, const DocumentLayout& layout) {
    record.planeBytes = layout.planeBytes;
    record.colBytes = static_cast<int16_t>(layout.colBytes);
    record.rowBytes = layout.rowBytes;
    // At 8 bits the host's own maximum is left alone.
    if (layout.depth == 16) record.maxValue = kMaxValue16;
    record.loPlane = 0;
    // Inclusive: four planes give 0 to 3, all delivered together as interleaved pixels.
    record.hiPlane = static_cast<int16_t>(layout.planes - 1);
    record.theRect32.left = 0;
    record.theRect32.right = layout.width;
    record.theRect.left = 0;
    record.theRect.right = static_cast<int16_t>(layout.width & 0xFFFF);

    const int32_t bandHeight = bandHeightFor(layout, record.tileHeight);
    BandBuffer buffer(record);
    // The product stays within 32 bits only because bandHeightFor limits the rows to what fits a
    // host buffer.
    OSErr result = buffer.allocate(bandHeight * layout.rowBytes);
    if (result != noErr) return result;
    record.data = buffer.address();

    for (int32_t row = 0; row < layout.height && result == noErr;) {
        const int32_t first = row;
        // Computed in 64 bits, since first plus the band height could pass the 32-bit limit near
        // the end of a very tall image. With 600 rows and bands of 256 the bands are 0-255,
        // 256-511 and 512-599.
        const int32_t last = static_cast<int32_t>(
            std::min<int64_t>(int64_t(first) + bandHeight - 1, int64_t(layout.height) - 1));
        dpx::Region region{0, first, layout.width - 1, last};
        if (!reader.decodeRegion(buffer.address(), layout.sampleType, region, layout.descriptor)) {
            return formatCannotRead;
        }
        const size_t pixels = size_t(last - first + 1) * size_t(layout.width);
        if (layout.channels == plugin::ChannelLayout::ABGR) {
            if (layout.depth == 16) reverseComponents<uint16_t>(buffer.address(), pixels);
            else reverseComponents<uint8_t>(buffer.address(), pixels);
        }
        // Counts samples, not pixels: 256 rows of 1920 RGB pixels make 1474560. This relies on
        // rows lying in the buffer without gaps.
        if (layout.depth == 16) mapToHostRange(buffer.address(), pixels * size_t(layout.planes));

        record.theRect32.top = first;
        // The host's rectangle excludes its bottom row while the decoded region includes its last,
        // hence the one added.
        record.theRect32.bottom = last + 1;
        record.theRect.top = static_cast<int16_t>(first & 0xFFFF);
        record.theRect.bottom = static_cast<int16_t>((last + 1) & 0xFFFF);
        // The host takes the band during this call, after which the buffer may be overwritten. An
        // error, such as a cancel by the user, ends the loop and is returned.
        result = record.advanceState ? record.advanceState() : noErr;
        if (record.progressProc) record.progressProc(first, layout.height);
        row = last + 1;
    }
    return result;
}

// The record's file with a reader on it; the reader goes before the stream.
struct OpenedFile {
    // The reader holds the address of this object's own stream, so an OpenedFile must not be
    // copied or moved.
    explicit OpenedFile(const FormatRecord& record) : stream(fileOf(record)) { reader.attachStream(&stream); }

    // False when the header cannot be read or the file is refused.
    bool load() { return reader.loadHeader() && layoutDocument(reader, layout); }

    Kestrix_InStream stream;
    dpx::Reader reader;
    DocumentLayout layout{};
};

}  // namespace

OSErr readStart(PluginGlobals& globals, FormatRecord& record) {
    try {
        HostHandles handles(record);
        chooseSettings(record, handles, globals.settings);

        OpenedFile file(record);
        if (!file.load()) return formatCannotRead;
        describeDocument(record, file.layout, globals.settings);
        attachMetadata(record, handles, file.reader.header);
        // Never dereferenced: a non-null pointer makes the host go on to the read continue step,
        // and ClearData's null later ends it.
        record.data = reinterpret_cast<void*>(intptr_t(1));
        return noErr;
    } catch (...) {
        return formatCannotRead;
    }
}

OSErr readContinue(PluginGlobals&, FormatRecord& record) {
    // Stands outside the try block so that the pointer is cleared on every way out, after the band
    // buffer it pointed to is freed.
    ClearData clear{record};
    try {
        OpenedFile file(record);
        if (!file.load()) return formatCannotRead;
        return deliverBands(record, file.reader, file.layout);
    } catch (...) {
        return formatCannotRead;
    }
}

OSErr filterFile(FormatRecord& record) {
    try {
        Kestrix_InStream stream(fileOf(record));
        uint32_t magic = 0;
        // A file shorter than the magic number is refused here. One that passes may still be
        // refused by readStart.
        if (stream.read(&magic, sizeof magic) != sizeof magic) return formatCannotRead;
        return dpx::HeaderRecord::isDpxMagic(magic) ? noErr : formatCannotRead;
    } catch (...) {
        return formatCannotRead;
    }
}

}  // namespace kestrix
