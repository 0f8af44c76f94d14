/*
 * Turns one rendered host world into a DPX file. outputFrame runs inside moduleCall, collects the
 * options record, the path and the frame facts from the output spec, and hands them to
 * writeFrameFromWorld. That function checks the record, the pixel format and the buffer size
 * before it opens the stream, then writes the header, converts the world into a locked host memory
 * buffer, and writes that buffer as element 0. Nothing is kept between calls; handles and locks
 * belong to scoped objects, so an early return or an exception gives them back.
 */
#include "aftereffects/export.h"

#include <limits>

#include "aftereffects/depth_codes.h"
#include "aftereffects/host_suites.h"
#include "aftereffects/pixel_conversion.h"
#include "aftereffects/spec_access.h"
#include "dpx/checked_math.h"
#include "dpx/code_lists.h"
#include "dpx/header_undefined.h"
#include "dpx/writer.h"
#include "hoststreams/kestrix_outstream.h"

namespace kestrix::aftereffects {

namespace {

constexpr char kCreator[] = "Kestrix for Adobe After Effects";
// 16.16 fixed point: the whole part sits in the upper 16 bits, so 24 frames per second is 24 *
// 65536 = 1572864.
constexpr A_Fixed kDefaultRate = A_Fixed(24) << 16;
constexpr uint8_t kTransfer = 3;
constexpr uint8_t kColorimetric = 3;

FrameFacts frameFacts(HostSuites& suites, AEIO_OutSpecH outH) {
    const AEGP_IOOutSuite7& io = suites.ioOut();
    A_short depth = 0;
    io.AEGP_GetOutSpecDepth(outH, &depth);
    // The results of the getters are not checked, so each value starts with a usable default that
    // stays if the host leaves it untouched. A depth left at 0 counts as 3 channels.
    FrameFacts facts{channelCount(depth) == 4 ? 4 : 3, {1, 1}, FIEL_Type_FRAME_RENDERED, 24.0f};
    io.AEGP_GetOutSpecHSF(outH, &facts.pixelAspect);
    FIEL_Label label{FIEL_Tag, FIEL_Label_VERSION, FIEL_Type_FRAME_RENDERED, FIEL_Order_UPPER_FIRST, 0};
    io.AEGP_GetOutSpecInterlaceLabel(outH, &label);
    facts.interlaceType = label.type;
    A_Fixed rate = kDefaultRate;
    io.AEGP_GetOutSpecFPS(outH, &rate);
    // Back from 16.16 fixed point: 1638400 / 65536 gives 25.0.
    facts.frameRate = static_cast<float>(double(rate) / 65536.0);
    return facts;
}

// The rows of the frame as the writer takes them: `bytes` for the whole frame.
bool frameBufferSize(const PF_EffectWorld& world, int components, int sampleBytes, uint64_t& rowBytes,
                     uint64_t& bytes) {
    // The signs are tested before the casts, since a negative size would become a huge unsigned
    // one. A 1920 x 1080 RGB world with 2-byte samples gives rows of 11520 bytes and 12441600 in
    // all. The row size must also fit int64_t, the type in which the conversion takes it.
    return world.width > 0 && world.height > 0 &&
           dpx::checkedMul(uint64_t(world.width), uint64_t(components) * uint64_t(sampleBytes), rowBytes) &&
           dpx::checkedMul(rowBytes, uint64_t(world.height), bytes) && rowBytes <= uint64_t(INT64_MAX);
}

// Writes `world` to a new file at `path`. 0, A_Err_ALLOC when the buffer does
// not lock, AEIO_Err_WRITE_FAILED, or the result of the conversion.
A_Err writeFrameFromWorld(HostSuites& suites, const char16_t* path, const FrameFacts& facts,
                          const DpxOptionsRecord* record, const PF_EffectWorld& world) {
    // Refused before a file is made: no record to write by, one that names no
    // writable format, or a world whose pixels are not 8 or 16-bit.
    if (!record || !writableOutput(*record)) return AEIO_Err_WRITE_FAILED;
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    suites.world().PF_GetPixelFormat(&world, &format);
    if (format != PF_PixelFormat_ARGB32 && format != PF_PixelFormat_ARGB64) return AEIO_Err_WRITE_FAILED;
    // The world's format sets the sample size in the buffer, and the record sets the bit depth in
    // the file. The two are independent: a 10-bit file can be written from 8-bit or 16-bit
    // samples.
    const bool wide = format == PF_PixelFormat_ARGB64;
    const uint8_t descriptor = static_cast<uint8_t>(facts.channels == 4 ? dpx::Descriptor::RGBA : dpx::Descriptor::RGB);
    uint64_t rowBytes = 0, bytes = 0;
    if (!frameBufferSize(world, facts.channels, wide ? 2 : 1, rowBytes, bytes)) return AEIO_Err_WRITE_FAILED;

    Kestrix_OutStream stream;
    if (!stream.open(path)) return AEIO_Err_WRITE_FAILED;
    dpx::Writer writer;
    writer.setOutStream(&stream);
    writer.setFileInformation(stream.path.c_str(), nullptr, kCreator, nullptr, nullptr, dpx::kUndefinedU32,
                              record->bigEndian != 0);
    writer.setImageSize(static_cast<uint32_t>(world.width), static_cast<uint32_t>(world.height));
    writer.header.pixelAspectRatio[0] = static_cast<uint32_t>(facts.pixelAspect.num);
    writer.header.pixelAspectRatio[1] = facts.pixelAspect.den;
    writer.header.frameRate = facts.frameRate;
    writer.header.interlaced = facts.interlaceType != FIEL_Type_FRAME_RENDERED ? 1 : 0;
    const uint8_t bitDepth = record->bitDepth;
    // Must agree with hasPacking in the descriptions, or the host would show a packing that the
    // file does not have.
    const uint16_t packing = bitDepth == 8 || bitDepth == 16 ? 0 : record->packing;
    const float undefined = std::numeric_limits<float>::quiet_NaN();
    writer.defineElement(0, descriptor, bitDepth, kTransfer, kColorimetric, packing, 0, 0, dpx::kUndefinedU32,
                         undefined, dpx::kUndefinedU32, undefined, 0, 0);
    if (!writer.writeHeader()) return AEIO_Err_WRITE_FAILED;

    const AEGP_MemorySuite1& memory = suites.memory();
    // Declared before the lock, so that it is destroyed after it: the handle is unlocked first and
    // freed second.
    OwnedHandle buffer(memory, newHandle(memory, kDpxBufferWhat, bytes));
    if (!buffer.get()) return AEIO_Err_WRITE_FAILED;
    HandleLock lock(memory, buffer.get());
    if (!lock.data()) return A_Err_ALLOC;

    // The last flag gives the direction: false here, where the world fills the buffer, and true on
    // import, where the buffer fills the world. The context takes a non-const world for both,
    // hence the cast.
    const RowConversionContext context{nullptr, lock.as<uint8_t>(), static_cast<int64_t>(rowBytes), descriptor,
                                       const_cast<PF_EffectWorld*>(&world), false};
    if (const A_Err err = convertRows(suites, context)) return err;  // no image from a failed conversion
    const dpx::SampleType type = wide ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8;
    // finish() runs only after the element has been written; a failure of either fails the frame.
    if (!writer.writeElement(0, lock.data(), type) || !writer.finish()) return AEIO_Err_WRITE_FAILED;
    return A_Err_NONE;
}

}  // namespace

A_Err getDepths(AEIO_BasicData*, AEIO_OutSpecH, AEIO_SupportedDepthFlags* which) {
    // The answer does not depend on the output spec and needs no suite, so this entry does without
    // moduleCall.
    if (!which) return PF_Err_BAD_CALLBACK_PARAM;
    *which = kWrittenDepths;
    return A_Err_NONE;
}

A_Err outputFrame(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld* wP) {
    return moduleCall(basic_dataP, AEIO_Err_WRITE_FAILED, [&](HostSuites& suites) -> A_Err {
        if (!wP) return PF_Err_BAD_CALLBACK_PARAM;
        // May hold no record; writeFrameFromWorld then refuses the frame before a file is made.
        const SpecRecord record(suites, outH);
        const HostPath path(suites.memory(), specPath(suites, outH));
        if (!path.text()) return AEIO_Err_NO_FILE;
        const FrameFacts facts = frameFacts(suites, outH);
        return writeFrameFromWorld(suites, path.text(), facts, record.get(), *wP);
    });
}

}  // namespace kestrix::aftereffects
