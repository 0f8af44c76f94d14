/*
 * Turns the bytes of a property list into a PiPL value and answers lookups on it. readPiPL walks
 * the records in order, checking sizes before it reads, and copies their data, so the result does
 * not depend on the input buffer afterwards. The accessors then read numbers and strings out of
 * one property and tolerate data that is too short.
 */
#include "hosts/common/pipl_reader.h"

#include <cstring>

#include "sdk/pica/pipl.h"

namespace kestrix::host {

namespace {

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters: 64 6E 69
// 6B gives 0x6B696E64.
int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::optional<PiPL> failWith(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

int32_t PiPLProperty::number(size_t offset) const {
    // Subtracting after the first test keeps a huge offset from wrapping, as offset + 4 could.
    if (offset > data.size() || data.size() - offset < 4) return 0;
    return le32(data.data() + offset);
}

std::string PiPLProperty::pascalString() const {
    if (data.empty()) return {};
    size_t n = data[0];
    // A length byte larger than the data is cut to what is there: 5, 'a', 'b' gives "ab".
    if (n > data.size() - 1) n = data.size() - 1;
    return std::string(reinterpret_cast<const char*>(data.data()) + 1, n);
}

std::string PiPLProperty::cString() const {
    const char* start = reinterpret_cast<const char*>(data.data());
    return std::string(start, strnlen(start, data.size()));
}

const PiPLProperty* PiPL::find(int32_t key) const {
    for (const auto& p : properties)
        if (p.key == key) return &p;
    return nullptr;
}

std::string PiPL::entryPointName() const {
    const PiPLProperty* code = find(PIWin64X86CodeProperty);
    return code ? code->cString() : std::string();
}

std::optional<PiPL> readPiPL(const uint8_t* data, size_t size, std::string* error) {
    if (!data || size < sizeof(PIPropertyList)) return failWith(error, "property list shorter than its header");
    PiPL out;
    out.version = le32(data);
    const int32_t count = le32(data + 4);
    if (out.version != kPIPropertiesVersion) return failWith(error, "property list version " + std::to_string(out.version));
    if (count < 0) return failWith(error, "negative property count");
    size_t at = sizeof(PIPropertyList);
    for (int32_t i = 0; i < count; ++i) {
        // at never exceeds size: it starts at a checked header size and grows by checked amounts,
        // so size - at cannot wrap. An overstated count ends here.
        if (size - at < sizeof(PIProperty))
            return failWith(error, "property " + std::to_string(i) + " runs past the end");
        PiPLProperty p;
        p.vendor = le32(data + at);
        p.key = le32(data + at + 4);
        p.id = le32(data + at + 8);
        const int32_t length = le32(data + at + 12);
        at += sizeof(PIProperty);
        if (length < 0) return failWith(error, "negative length of property " + fourCCText(p.key));
        // Data is padded to a multiple of 4: length 5 takes 8 bytes, of which 5 are kept. The sum
        // is done in 64 bits because a length near the 32-bit maximum would overflow.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3) & ~uint64_t(3);
        if (padded > size - at) return failWith(error, "property " + fourCCText(p.key) + " runs past the end");
        p.data.assign(data + at, data + at + length);
        at += static_cast<size_t>(padded);
        out.properties.push_back(std::move(p));
    }
    return out;
}

std::string fourCCText(int32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The high byte comes first, so 0x6B696E64 reads "kind"; bytes outside printable ASCII
        // become '?'.
        char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

}  // namespace kestrix::host
