/*
 * Turns a set of output options into one DPX file with a single element. addWriteOptions ties a
 * subcommand's options to a WriteSettings and refuses bad combinations when the parse ends;
 * writeDpxFile then fills the header, defines element 0, converts the samples where integers meet
 * floats, and streams header, user data and image data to a temporary file. The size check and the
 * conversion come before the output is created, so a failure there touches no file. The file takes
 * its final name only in the last step, once its size on disk matches the header.
 */
#include "write_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

#include "dpx/checked_math.h"
#include "dpx/code_lists.h"
#include "dpx/stream.h"
#include "dpx/text_field.h"
#include "dpx/writer.h"
#include "output_file.h"
#include "sample_scale.h"

namespace kestrix::dpx_cli {

// An empty packing is resolved by depth: 10 and 12 bits give 1, the other depths 0. "a" and "b"
// give their code at any depth, so check() has to refuse them for the other depths beforehand.
uint16_t WriteSettings::packingCode() const {
    if (packing == "packed") return 0;
    if (packing == "a") return 1;
    if (packing == "b") return 2;
    return bits == 10 || bits == 12 ? 1 : 0;
}

std::string WriteSettings::check() const {
    // Only an explicit a or b can clash with the depth. An empty packing passes, since
    // packingCode() picks one that fits.
    const bool filled = packing == "a" || packing == "b";
    if (filled && bits != 10 && bits != 12) {
        return "--packing " + packing + ": " + std::to_string(bits) +
               "-bit samples are only packed; filling to 32-bit words by method a or b applies to 10 and 12 bits only";
    }
    return std::string();
}

void addWriteOptions(CLI::App& command, WriteSettings& settings, const std::string& keptCodes) {
    command.add_option("--bits", settings.bits, "bits per sample")
        ->required()
        ->check(CLI::IsMember({8, 10, 12, 16, 32, 64}));
    command.add_option("--packing", settings.packing,
                       "packed, or for 10 and 12 bits filled to 32-bit words by method a (their default) or b")
        ->check(CLI::IsMember({"packed", "a", "b"}));
    command.add_option("--endian", settings.endian, "byte order of the file (default big)")
        ->check(CLI::IsMember({"little", "big"}));
    addElementCodeOptions(command, settings.codes, keptCodes);
    addScaleOption(command, settings.scale);
    // A combination the options cannot write is a usage error like any other.
    command.parse_complete_callback([&settings] {
        // Depth and packing can come in either order on the command line, so they are compared
        // only once both are parsed. The lambda and the options hold `settings` by reference, so
        // it must outlive the parse.
        const std::string wrong = settings.check();
        if (!wrong.empty()) throw CLI::ValidationError(wrong);
    });
}

namespace {

// "out/shot.dpx" gives "shot.dpx", and a path without a slash comes back whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The source's samples as the element takes them: integers meeting a
// floating-point element, or floats an integer one, on the 0-1 scale unless
// --scale raw. Empty text, or what went wrong.
std::string elementSamples(const ElementSource& source, const WriteSettings& settings, std::vector<uint8_t>& storage,
                           ElementSource& element) {
    // Starts as a shallow copy that still points at the caller's samples. `storage` is left alone
    // unless a conversion is needed.
    element = source;
    if (isFloat(source.type) == settings.floatElement() || rawScale(settings.scale)) return std::string();
    // 10, 12 and 16 bits all use 16-bit samples; for the first two the value sits in the top bits,
    // as unitToIntegers stores it.
    const dpx::SampleType to = settings.bits == 8    ? dpx::SampleType::UInt8
                               : settings.bits == 32 ? dpx::SampleType::Float32
                               : settings.bits == 64 ? dpx::SampleType::Float64
                                                     : dpx::SampleType::UInt16;
    uint64_t n, bytes;
    // The product of two 32-bit sizes fits in 64 bits, but the factors for components and sample
    // size might not, so those steps are checked. The SIZE_MAX test keeps the casts to size_t
    // below from cutting the count where size_t is 32 bits wide.
    if (!dpx::checkedMul(uint64_t(source.width) * source.height, dpx::descriptorComponentCount(source.descriptor), n) ||
        !dpx::checkedMul(n, dpx::HeaderRecord::sampleTypeSize(to), bytes) || bytes > SIZE_MAX)
        return "the image is too large";
    try {
        storage.resize(static_cast<size_t>(bytes));
    } catch (const std::exception&) {
        return "not enough memory for " + std::to_string(bytes) + " bytes of samples";
    }
    if (settings.floatElement())
        integersToUnit(source.data, source.type, source.bits, storage.data(), to, static_cast<size_t>(n));
    else
        unitToIntegers(source.data, source.type, storage.data(), to, settings.bits, static_cast<size_t>(n));
    // The element now points into `storage`, which must stay alive and unresized until the element
    // is written.
    element.data = storage.data();
    element.type = to;
    return std::string();
}

void defineElement(dpx::Writer& writer, const ElementSource& source, const WriteSettings& settings,
                   const SourceFile* from) {
    const uint8_t bits = static_cast<uint8_t>(settings.bits);
    const ElementCodes& given = settings.codes;
    if (from) {
        // The source's codes unless given; its reference code values at the new depth.
        const dpx::ElementRecord& e = from->header.elements[0];
        // kNotGiven is tested rather than 0, because 0 is a code that can be asked for and must
        // then replace the source's.
        const int transfer = given.transfer != ElementCodes::kNotGiven ? given.transfer : e.transfer;
        const int colorimetric = given.colorimetric != ElementCodes::kNotGiven ? given.colorimetric : e.colorimetric;
        // Only the reference codes depend on the depth: a 10-bit 64 becomes 64 * 255 / 1023,
        // rounded to 16, at 8 bits. The quantities belonging to them are carried over unchanged.
        writer.defineElement(0, source.descriptor, bits, static_cast<uint8_t>(transfer),
                             static_cast<uint8_t>(colorimetric), settings.packingCode(), 0, e.dataSign,
                             scaleCodeValue(e.lowData, e.bitDepth, bits), e.lowQuantity,
                             scaleCodeValue(e.highData, e.bitDepth, bits), e.highQuantity, 0, 0);
        // The description is not among defineElement's arguments, so it goes into the header
        // directly. It is read from the source's header because writeDpxFile has already reset the
        // writer's own elements.
        std::copy(std::begin(e.description), std::end(e.description), writer.header.elements[0].description);
    } else {
        // Nothing is known of the samples' meaning unless given: user defined.
        const int transfer = given.transfer != ElementCodes::kNotGiven ? given.transfer : 0;
        const int colorimetric = given.colorimetric != ElementCodes::kNotGiven ? given.colorimetric : 0;
        writer.defineElement(0, source.descriptor, bits, static_cast<uint8_t>(transfer),
                             static_cast<uint8_t>(colorimetric), settings.packingCode(), 0, 0, 0xFFFFFFFF, NAN,
                             0xFFFFFFFF, NAN, 0, 0);
    }
}

// A file that cannot be examined counts as having the wrong size.
bool fileSizeIs(const std::string& path, uint64_t size) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) == size;
}

}  // namespace

std::string writeDpxFile(const std::string& path, const ElementSource& source, const WriteSettings& settings,
                         const SourceFile* from) {
    dpx::Writer writer;
    const std::string name = baseName(path);
    const uint64_t userBytes = from ? from->userData.size() : 0;
    if (from) {
        // Keep the source's information, source, film and television fields;
        // the layout fields and the elements are this file's own.
        const dpx::HeaderRecord& base = from->header;
        const dpx::HeaderRecord fresh;
        // The whole header is copied first and single fields are then put back to a fresh record's
        // values, so a header field not named below is carried over from the source.
        writer.header = base;
        writer.header.magic = fresh.magic;
        writer.header.imageOffset = fresh.imageOffset;
        writer.header.fileSize = fresh.fileSize;
        writer.header.genericSize = fresh.genericSize;
        writer.header.industrySize = fresh.industrySize;
        // The cast could cut a size of 4 GiB or more, but the total checked further down includes
        // userBytes and refuses such a file before anything is written.
        writer.header.userSize = static_cast<uint32_t>(userBytes);
        // A source may have several elements. All are cleared and recounted, so that only the one
        // defined below is described.
        std::copy(std::begin(fresh.elements), std::end(fresh.elements), std::begin(writer.header.elements));
        writer.header.recountElements();
        // With a terminator, since a full field has none.
        const std::string date = dpx::textFieldString(base.creationDate);
        const std::string creator = dpx::textFieldString(base.creator);
        writer.setFileInformation(name.c_str(), date.c_str(), creator.c_str(), nullptr, nullptr, base.encryptKey,
                                  settings.bigEndian());
        // The samples are the picture as seen: orientation 0.
        writer.setImageSize(source.width, source.height);
    } else {
        writer.setFileInformation(name.c_str(), nullptr, "kestrix-dpx", nullptr, nullptr, 0xFFFFFFFF,
                                  settings.bigEndian());
        writer.setImageSize(source.width, source.height);
    }
    defineElement(writer, source, settings, from);

    // DPX offsets are 32-bit: refuse what cannot fit before creating anything.
    uint64_t data, total;
    // The total covers header, user data and image data, and may be at most 4294967295. The
    // element must already be defined, as its data size follows from depth, packing and image
    // size.
    if (!writer.elementDataSize(0, data) || !dpx::checkedAdd(data, sizeof(dpx::HeaderRecord) + userBytes, total) ||
        total > 0xFFFFFFFFu) {
        return "a " + std::to_string(source.width) + "x" + std::to_string(source.height) + " image at " +
               std::to_string(settings.bits) + " bits does not fit in a DPX file";
    }
    // Declared at function level because element.data may point into it until writeElement has
    // run.
    std::vector<uint8_t> storage;
    ElementSource element;
    const std::string wrong = elementSamples(source, settings, storage, element);
    if (!wrong.empty()) return wrong;

    // Nothing appears under `path` before commit() at the end; the returns in between leave the
    // output uncommitted.
    OutputFile file;
    std::string error;
    if (!file.create(path, error)) return error;
    OutStream out;
    if (!out.open(file.temporaryPath().c_str())) return "cannot create " + path;
    writer.setOutStream(&out);
    bool ok = writer.writeHeader();
    // The user data lie between the header and the image data.
    if (ok && userBytes != 0) {
        // These bytes bypass the writer, so its running offset is moved on by hand to match the
        // stream.
        ok = out.write(from->userData.data(), static_cast<size_t>(userBytes)) == userBytes;
        writer.fileOffset += static_cast<uint32_t>(userBytes);
    }
    // The && chain stops at the first failure, so finish() runs only after the header, user data
    // and element were all written.
    ok = ok && writer.writeElement(0, element.data, element.type) && writer.finish();
    // Closing flushes what is still buffered, so it must come before the size is looked up and the
    // file renamed.
    out.close();
    // A buffered write that failed only when the file was closed shows in its size.
    if (!ok || !fileSizeIs(file.temporaryPath(), writer.header.fileSize)) return "cannot write " + path;
    return file.commit(error) ? std::string() : error;
}

}  // namespace kestrix::dpx_cli
