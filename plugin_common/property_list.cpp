/*
 * Collects properties in one byte vector that starts with a gap for the list header. The typed add
 * methods all go through add, which counts them, and finish fills the gap in.
 */
#include "plugin_common/property_list.h"

#include <cstring>
#include <string>

#include "sdk/pica/pipl.h"

namespace kestrix::plugin {

PropertyListBuilder::PropertyListBuilder(int32_t vendor) : vendor_(vendor), bytes_(sizeof(PIPropertyList)) {}

void PropertyListBuilder::add(int32_t key, const void* data, size_t length) {
    // The recorded length is that of the data alone, without the padding added below.
    const PIProperty property{vendor_, key, 0, static_cast<int32_t>(length)};
    const auto* head = reinterpret_cast<const uint8_t*>(&property);
    bytes_.insert(bytes_.end(), head, head + sizeof property);
    const auto* bytes = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    // Rounds the whole size up: 21 bytes become 24, and 24 stay 24.
    bytes_.resize((bytes_.size() + 3) & ~size_t(3), 0);
    ++count_;
}

void PropertyListBuilder::addInt32(int32_t key, int32_t value) { add(key, &value, sizeof value); }

void PropertyListBuilder::addPascalString(int32_t key, const char* text) {
    const size_t length = std::strlen(text);
    std::string data(1, static_cast<char>(length > 255 ? 255 : length));
    // The cast matters where char is signed: a length of 200 would otherwise read back as -56.
    data.append(text, static_cast<uint8_t>(data[0]));
    add(key, data.data(), data.size());
}

void PropertyListBuilder::addCString(int32_t key, const char* text) { add(key, text, std::strlen(text) + 1); }

std::vector<uint8_t> PropertyListBuilder::finish() const {
    const PIPropertyList list{kPIPropertiesVersion, count_};
    std::vector<uint8_t> bytes = bytes_;
    std::memcpy(bytes.data(), &list, sizeof list);
    return bytes;
}

}  // namespace kestrix::plugin
