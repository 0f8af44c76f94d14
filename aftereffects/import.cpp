/*
 * Recognises DPX files, sets up the host's in-spec from a file's header, and decodes the frame
 * into a host world when asked to draw. Nothing about an open file is kept between calls: drawing
 * gets the path back from the in-spec and opens and checks the file again. Import and drawing both
 * go through footageFacts, so they refuse footage by the same rule. Decoding fills a module-owned
 * buffer, which convertRows then turns into world pixels. Except in verifyFileImportable, errors
 * and exceptions end in moduleCall, while scoped owners free handles, locks and worlds on each way
 * out.
 */
#include "aftereffects/import.h"

#include <limits>

#include "aftereffects/depth_codes.h"
#include "aftereffects/host_suites.h"
#include "aftereffects/pixel_conversion.h"
#include "aftereffects/spec_access.h"
#include "dpx/reader.h"
#include "hoststreams/kestrix_instream.h"
#include "plugin_common/channel_layout.h"
#include "sdk/win32/windows.h"

namespace kestrix::aftereffects {

namespace {

// Sides up to this value can be cast to A_long without turning negative.
constexpr uint32_t kMaxSide = std::numeric_limits<A_long>::max();

dpx::SampleType sampleTypeFor(int bitsPerChannel) {
    return bitsPerChannel == 16 ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
}

// The file's size in bytes; 0 when it cannot be opened.
uint64_t fileSizeOf(const char16_t* path) {
    // Sharing for reading only makes the open fail while another handle has the file open for
    // writing; the size is then 0.
    const HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER size{};
    const bool known = GetFileSizeEx(file, &size) && size.QuadPart > 0;
    CloseHandle(file);
    return known ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// A ratio only for two defined, non-zero values that differ.
bool aspectRatioOf(const FileFacts& facts, A_Ratio& ratio) {
    // The test on h also catches an undefined 0xFFFFFFFF, which is above kMaxSide. Values 2 and 1
    // give the ratio 2/1; 1 and 1 give none, and the caller then sets no ratio.
    const uint32_t h = facts.pixelAspect[0], v = facts.pixelAspect[1];
    if (h == v || h == 0 || v == 0 || h > kMaxSide || v == 0xFFFFFFFF) return false;
    ratio = A_Ratio{static_cast<A_long>(h), v};
    return true;
}

// The file at `path` with a reader on its loaded header; the reader goes
// before the stream.
struct OpenedFile {
    // 0, AEIO_Err_NO_FILE or AEIO_Err_UNREADABLE_FILE.
    A_Err open(const char16_t* path) {
        if (!stream.open(path)) return AEIO_Err_NO_FILE;
        reader.attachStream(&stream);
        return reader.loadHeader() ? A_Err(A_Err_NONE) : A_Err(AEIO_Err_UNREADABLE_FILE);
    }

    // Members are destroyed in reverse order, so the stream must stay declared first to outlive
    // the reader that was given its address.
    Kestrix_InStream stream;
    dpx::Reader reader;
};

// Decodes element 0 of the file at `path` into `world` (ARGB32 or ARGB64, the
// file's size). 0, AEIO_Err_NO_FILE, AEIO_Err_UNREADABLE_FILE, or the result
// of the conversion.
A_Err readFrameIntoWorld(HostSuites& suites, const AEIO_DrawSparseFramePB* params, PF_EffectWorld& world,
                         const char16_t* path) {
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (const A_Err err = suites.world().PF_GetPixelFormat(&world, &format)) return err;
    // Float worlds are refused here; drawSparseFrame hands over an ARGB64 world in their place.
    if (format != PF_PixelFormat_ARGB32 && format != PF_PixelFormat_ARGB64) return PF_Err_BAD_CALLBACK_PARAM;
    OpenedFile file;
    if (const A_Err err = file.open(path)) return err;

    FileFacts facts;
    // The world's format picks the sample size, not the file's depth: a 10-bit file drawn into an
    // ARGB32 world is decoded to 8-bit samples.
    const dpx::SampleType type = format == PF_PixelFormat_ARGB64 ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
    // A file replaced on disk since the footage was made may no longer fit the
    // world; nothing is allocated for a frame the size rule refuses.
    uint64_t bytes = 0;
    // footageFacts must come first, since it fills the facts compared next. It checks the frame at
    // the file's own sample size; the second checkFrame uses the size decoded here and yields the
    // byte count for the buffer.
    if (!footageFacts(file.reader, facts) || facts.width != world.width || facts.height != world.height ||
        !file.reader.checkFrame(0, type, bytes))
        return AEIO_Err_UNREADABLE_FILE;
    // The corners are inclusive: a 1920 by 1080 frame gives 0, 0, 1919, 1079.
    dpx::Region region{0, 0, facts.width - 1, facts.height - 1};

    const AEGP_MemorySuite1& memory = suites.memory();
    OwnedHandle buffer(memory, newHandle(memory, kDpxBufferWhat, bytes));
    if (!buffer.get()) return AEIO_Err_UNREADABLE_FILE;
    // Declared after the buffer's owner, so the handle is unlocked before it is freed.
    HandleLock lock(memory, buffer.get());
    if (!lock.data()) return AEIO_Err_UNREADABLE_FILE;

    const uint8_t descriptor = file.reader.header.elements[0].descriptor;
    if (!file.reader.decodeRegion(lock.data(), type, region, descriptor)) return AEIO_Err_UNREADABLE_FILE;
    // The row stride is the frame's bytes shared over its rows: 12,441,600 bytes in 1080 rows give
    // 11,520. The height cannot be zero, as footageFacts has refused that.
    const RowConversionContext context{params, lock.as<uint8_t>(), static_cast<int64_t>(bytes / uint64_t(facts.height)),
                                       descriptor, &world, true};
    return convertRows(suites, context);
}

}  // namespace

// The facts are written only after every check has passed, so a refusal leaves them as they were.
bool footageFacts(dpx::Reader& reader, FileFacts& facts) {
    const dpx::HeaderRecord& header = reader.header;
    const dpx::ElementRecord& element = header.elements[0];
    const plugin::ChannelLayout layout = plugin::channelLayout(element.descriptor);
    if (layout == plugin::ChannelLayout::NotShowable) return false;
    // Depths of 10 or 12 bits are shown as 16; 8 and below as 8.
    const int bits = element.bitDepth > 8 ? 16 : 8;
    uint64_t frameBytes;
    if (!reader.checkFrame(0, sampleTypeFor(bits), frameBytes)) return false;
    const uint32_t width = header.imageWidth();
    const uint32_t height = header.imageHeight();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;

    facts.width = static_cast<A_long>(width);
    facts.height = static_cast<A_long>(height);
    facts.components = plugin::channelCount(layout);
    facts.bitsPerChannel = bits;
    facts.pixelAspect[0] = header.pixelAspectRatio[0];
    facts.pixelAspect[1] = header.pixelAspectRatio[1];
    // Only the value 1 counts as interlaced; anything else, an undefined field included, is
    // reported as frame rendered.
    facts.interlaceType = header.interlaced == 1 ? A_u_long(FIEL_Type_INTERLACED) : A_u_long(FIEL_Type_FRAME_RENDERED);
    return true;
}

// The record's other fields stay as the caller set them, and a failure changes nothing in it. The
// bit depth stored is the file's own, so a 10-bit file gives 10 here but 16 in the facts.
A_Err readFileInfo(const char16_t* path, FileFacts& facts, DpxOptionsRecord& options) {
    OpenedFile file;
    if (const A_Err err = file.open(path)) return err;
    if (!footageFacts(file.reader, facts)) return AEIO_Err_UNREADABLE_FILE;
    const dpx::HeaderRecord& header = file.reader.header;
    options.bitDepth = header.elements[0].bitDepth;
    options.packing = static_cast<uint8_t>(header.elements[0].packing & 0xFF);
    options.bigEndian = header.magic != dpx::kMagicMachine ? 1 : 0;
    return A_Err_NONE;
}

A_Err verifyFileImportable(AEIO_BasicData*, AEIO_ModuleSignature, const A_UTF16Char* file_pathZ,
                           A_Boolean* importablePB) {
    if (!importablePB) return PF_Err_BAD_CALLBACK_PARAM;
    *importablePB = false;
    // Only the magic number is read, so a file accepted here can still be refused by
    // initInSpecFromFile. The local catch also resets the answer, which guarded would not do.
    try {
        Kestrix_InStream stream;
        // A file that does not open is answered with "not importable", not with an error.
        if (!file_pathZ || !stream.open(file_pathZ)) return A_Err_NONE;
        uint32_t magic = 0;
        stream.read(&magic, sizeof magic);
        *importablePB = dpx::HeaderRecord::isDpxMagic(magic);
        stream.close();
        return A_Err_NONE;
    } catch (...) {
        *importablePB = false;
        return AEIO_Err_NO_FILE;
    }
}

A_Err initInSpecFromFile(AEIO_BasicData* basic_dataP, const A_UTF16Char* file_pathZ, AEIO_InSpecH inH) {
    return moduleCall(basic_dataP, AEIO_Err_UNREADABLE_FILE, [&](HostSuites& suites) -> A_Err {
        if (!file_pathZ) return AEIO_Err_NO_FILE;
        const uint64_t fileSize = fileSizeOf(file_pathZ);

        const AEGP_MemorySuite1& memory = suites.memory();
        A_Err err = A_Err_NONE;
        OwnedHandle options(memory, newHandle(memory, kInputOptionsWhat, kOptionsRecordSize, &err));
        if (!options.get()) return err;
        HandleLock lock(memory, options.get());
        // A lock that reports success but gives no data must still end in an error, hence
        // A_Err_ALLOC.
        if (!lock.data()) return lock.result() != A_Err_NONE ? lock.result() : A_Err_ALLOC;
        DpxOptionsRecord& record = *lock.as<DpxOptionsRecord>();
        record = inputPlaceholders();

        FileFacts facts;
        // The in-spec is first changed after this point, so a refused file leaves it untouched.
        if (const A_Err code = readFileInfo(file_pathZ, facts, record)) return code;  // the handle is freed

        const AEGP_IOInSuite5& io = suites.ioIn();
        // For example, 10-bit RGB arrives as 3 components of 16 bits and becomes depth 48; 8-bit
        // RGBA becomes 32.
        io.AEGP_SetInSpecDepth(inH, depthCodeOf(facts.components, facts.bitsPerChannel));
        io.AEGP_SetInSpecDimensions(inH, facts.width, facts.height);
        const A_Time duration{0, 100};
        A_Err status = io.AEGP_SetInSpecDuration(inH, &duration);
        if (status == A_Err_NONE) {
            const FIEL_Label label{FIEL_Tag, FIEL_Label_VERSION, facts.interlaceType, FIEL_Order_LOWER_FIRST, 0};
            status = io.AEGP_SetInSpecInterlaceLabel(inH, &label);
        }
        A_Ratio ratio;
        if (aspectRatioOf(facts, ratio)) status = io.AEGP_SetInSpecHSF(inH, &ratio);
        if (fileSize != 0) status = io.AEGP_SetInSpecSize(inH, fileSize);

        // Unlocked before the hand-over, because the handle may belong to the host afterwards;
        // `record` must not be used from here on.
        lock.unlock();
        void* previous = nullptr;  // the host's; left alone
        // Ownership passes only when the host accepts the handle; otherwise `options` frees it on
        // return.
        if (io.AEGP_SetInSpecOptionsHandle(inH, options.get(), &previous) == A_Err_NONE) options.release();
        return status;
    });
}

A_Err disposeInSpec(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH) {
    return moduleCall(basic_dataP, A_Err_GENERIC, [&](HostSuites& suites) -> A_Err {
        A_Err err;
        const AEGP_MemHandle options = specOptions(suites, inH, err);
        // An in-spec without options is no error: the host's result is returned and nothing is
        // freed.
        if (err != A_Err_NONE || !options) return err;
        return suites.memory().AEGP_FreeMemHandle(options);
    });
}

A_Err drawSparseFrame(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, const AEIO_DrawSparseFramePB* sparse_framePPB,
                      PF_EffectWorld* wP, AEIO_DrawingFlags*) {
    return moduleCall(basic_dataP, AEIO_Err_UNREADABLE_FILE, [&](HostSuites& suites) -> A_Err {
        if (!wP) return PF_Err_BAD_CALLBACK_PARAM;
        // Owns the path handle until the body returns, which keeps the text valid for the decoding
        // below.
        const HostPath path(suites.memory(), specPath(suites, inH));
        if (!path.text()) return AEIO_Err_NO_FILE;

        A_long width = 0, height = 0;
        A_short depth = 0;
        suites.ioIn().AEGP_GetInSpecDimensions(inH, &width, &height);
        suites.ioIn().AEGP_GetInSpecDepth(inH, &depth);
        PF_PixelFormat format = PF_PixelFormat_INVALID;
        if (const A_Err err = suites.world().PF_GetPixelFormat(wP, &format)) return err;

        // Straight into the host's world when it has the footage's size and an
        // integer depth; otherwise into a world of the footage's size, then
        // converted (and scaled by the host) into the host's.
        const bool direct = width == wP->width && height == wP->height && format != PF_PixelFormat_ARGB128;
        // Holds no pixels until make is called, so a direct draw costs no extra world.
        OwnedWorld temporary(suites.world());
        if (!direct) {
            // A float host world is drawn in 16 bits first, and convertWorld then turns that into
            // float.
            const PF_PixelFormat drawn = format == PF_PixelFormat_ARGB128 ? PF_PixelFormat_ARGB64 : format;
            if (const A_Err err = temporary.make(width, height, drawn)) return err;
        }
        PF_EffectWorld& drawing = direct ? *wP : temporary.world();
        if (const A_Err err = readFrameIntoWorld(suites, sparse_framePPB, drawing, path.text())) return err;
        // A grey buffer fills only red, so red must be spread before convertWorld copies the
        // pixels on. The depth is the one stored in the in-spec at import.
        if (channelCount(depth) == 1) {
            if (const A_Err err = spreadRedChannel(suites, drawing)) return err;
        }
        return direct ? A_Err_NONE : convertWorld(suites, temporary.world(), *wP);
    });
}

A_Err seqOptionsDialog(AEIO_BasicData* basic_dataP, AEIO_InSpecH inH, A_Boolean*) {
    return moduleCall(basic_dataP, A_Err_GENERIC, [&](HostSuites& suites) -> A_Err {
        A_Err status;
        const AEGP_MemHandle options = specOptions(suites, inH, status);
        if (!options) return status;
        HandleLock lock(suites.memory(), options);
        // The message appears only when the options handle exists and locks; without a handle the
        // call returns the host's result.
        if (status == A_Err_NONE && lock.data() && basic_dataP->msg_func)
            status = basic_dataP->msg_func(0, "IO: Here's my sequence options dialog!");
        return status;
    });
}

}  // namespace kestrix::aftereffects
