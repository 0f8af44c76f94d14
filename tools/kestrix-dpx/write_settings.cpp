#include "write_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dpx/checked_math.h"
#include "dpx/stream.h"
#include "dpx/writer.h"

namespace kestrix::dpx_cli {

uint16_t WriteSettings::packingCode() const {
    if (packing == "packed") return 0;
    if (packing == "a") return 1;
    if (packing == "b") return 2;
    return bits == 10 || bits == 12 ? 1 : 0;
}

std::string WriteSettings::check() const {
    const bool filled = packing == "a" || packing == "b";
    if (filled && bits != 10 && bits != 12) {
        return "--packing " + packing + ": " + std::to_string(bits) +
               "-bit samples are only packed; filling to 32-bit words by method a or b applies to 10 and 12 bits only";
    }
    return std::string();
}

void addWriteOptions(CLI::App& command, WriteSettings& settings) {
    command.add_option("--bits", settings.bits, "bits per sample")
        ->required()
        ->check(CLI::IsMember({8, 10, 12, 16, 32, 64}));
    command.add_option("--packing", settings.packing,
                       "packed, or for 10 and 12 bits filled to 32-bit words by method a (their default) or b")
        ->check(CLI::IsMember({"packed", "a", "b"}));
    command.add_option("--endian", settings.endian, "byte order of the file (default big)")
        ->check(CLI::IsMember({"little", "big"}));
    // A combination the options cannot write is a usage error like any other.
    command.parse_complete_callback([&settings] {
        const std::string wrong = settings.check();
        if (!wrong.empty()) throw CLI::ValidationError(wrong);
    });
}

namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// A field's text with a terminator, since a full field has none.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

}  // namespace

std::string writeDpxFile(const std::string& path, const ElementSource& source, const WriteSettings& settings,
                         const dpx::HeaderRecord* base) {
    dpx::Writer writer;
    const std::string name = baseName(path);
    const uint8_t bits = static_cast<uint8_t>(settings.bits);
    if (base) {
        // Keep the source's information, source, film and television fields;
        // the layout fields and the elements are this file's own.
        const dpx::HeaderRecord fresh;
        writer.header = *base;
        writer.header.magic = fresh.magic;
        writer.header.imageOffset = fresh.imageOffset;
        writer.header.fileSize = fresh.fileSize;
        writer.header.genericSize = fresh.genericSize;
        writer.header.industrySize = fresh.industrySize;
        writer.header.userSize = fresh.userSize;
        std::copy(std::begin(fresh.elements), std::end(fresh.elements), std::begin(writer.header.elements));
        writer.header.recountElements();
        const std::string date = fieldText(base->creationDate);
        const std::string creator = fieldText(base->creator);
        writer.setFileInformation(name.c_str(), date.c_str(), creator.c_str(), nullptr, nullptr, base->encryptKey,
                                  settings.bigEndian());
        writer.setImageSize(source.width, source.height);
        writer.header.imageOrientation = base->imageOrientation;
        writer.header.pixelsPerLine = base->pixelsPerLine;
        writer.header.linesPerElement = base->linesPerElement;
        const dpx::ElementRecord& e = base->elements[0];
        writer.defineElement(0, source.descriptor, bits, e.transfer, e.colorimetric, settings.packingCode(), 0,
                             e.dataSign, 0xFFFFFFFF, e.lowQuantity, 0xFFFFFFFF, e.highQuantity, 0, 0);
        std::copy(std::begin(e.description), std::end(e.description), writer.header.elements[0].description);
    } else {
        writer.setFileInformation(name.c_str(), nullptr, "kestrix-dpx", nullptr, nullptr, 0xFFFFFFFF,
                                  settings.bigEndian());
        writer.setImageSize(source.width, source.height);
        writer.defineElement(0, source.descriptor, bits, 3, 3, settings.packingCode(), 0, 0, 0xFFFFFFFF, NAN,
                             0xFFFFFFFF, NAN, 0, 0);
    }

    // DPX offsets are 32-bit: refuse what cannot fit before creating anything.
    uint64_t data, total;
    if (!writer.elementDataSize(0, data) || !dpx::checkedAdd(data, sizeof(dpx::HeaderRecord), total) ||
        total > 0xFFFFFFFFu) {
        return "a " + std::to_string(source.width) + "x" + std::to_string(source.height) + " image at " +
               std::to_string(settings.bits) + " bits does not fit in a DPX file";
    }
    OutStream out;
    if (!out.open(path.c_str())) return "cannot create " + path;
    writer.setOutStream(&out);
    const bool ok = writer.writeHeader() && writer.writeElement(0, source.data, source.type) && writer.finish();
    out.close();
    return ok ? std::string() : "cannot write " + path + " (what was written so far stays)";
}

}  // namespace kestrix::dpx_cli
