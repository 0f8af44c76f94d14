#include "photoshop/pipl_resource.h"

#include <cstring>
#include <string>

#include "sdk/photoshop/pi_image_modes.h"
#include "sdk/photoshop/pi_pipl.h"

namespace kestrix {

namespace {

class PropertyListBuilder {
public:
    PropertyListBuilder() { bytes_.resize(sizeof(PIPropertyList)); }

    void add(int32_t key, const void* data, size_t length) {
        PIProperty property{PIPhotoshopVendorID, static_cast<int32_t>(key), 0, static_cast<int32_t>(length)};
        append(&property, sizeof property);
        append(data, length);
        bytes_.resize((bytes_.size() + 3) & ~size_t(3), 0);
        ++count_;
    }
    void addOSType(int32_t key, OSType value) { add(key, &value, sizeof value); }
    void addInt32(int32_t key, int32_t value) { add(key, &value, sizeof value); }
    void addPascalString(int32_t key, const char* text) {
        std::string data(1, static_cast<char>(std::strlen(text)));
        data += text;
        add(key, data.data(), data.size());
    }
    void addCString(int32_t key, const char* text) { add(key, text, std::strlen(text) + 1); }

    std::vector<uint8_t> finish() {
        const PIPropertyList list{kPIPropertiesVersion, count_};
        std::memcpy(bytes_.data(), &list, sizeof list);
        return bytes_;
    }

private:
    void append(const void* data, size_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + length);
    }

    std::vector<uint8_t> bytes_;
    int32_t count_ = 0;
};

std::vector<uint8_t> buildPiPL() {
    PropertyListBuilder pipl;
    pipl.addOSType(PIKindProperty, static_cast<OSType>(PIFileFormatKind));
    pipl.addPascalString(PINameProperty, "Kestrix");
    pipl.addPascalString(PICategoryProperty, "DPX");
    pipl.addInt32(PIPriorityProperty, 1);
    pipl.addInt32(PIVersionProperty, (1 << 16) | 0);
    pipl.addCString(PIWin64X86CodeProperty, "PluginMain");
    const PITypeCreatorPair fileType{PIFourCC("DPX "), PIFourCC("8BIM")};
    pipl.add(PIFmtFileTypeProperty, &fileType, sizeof fileType);
    const PITypeCreatorPair readType{PIFourCC("DPX "), PIFourCC("    ")};
    pipl.add(PIReadTypesProperty, &readType, sizeof readType);
    pipl.addOSType(PIReadExtProperty, PIFourCC("DPX "));
    pipl.addInt32(PIFmtFlagsProperty, 0x2C);
    const PIPointLimit32 maxSize32{2147483647, 2147483647};
    pipl.add(PIFmtMaxSize32Property, &maxSize32, sizeof maxSize32);
    const PIPointLimit16 maxSize{32767, 32767};
    pipl.add(PIFmtMaxSizeProperty, &maxSize, sizeof maxSize);
    // The documents it opens: grey and RGB, at 8 bits and at 16.
    int16_t maxChannels[plugInModeCount] = {};
    maxChannels[plugInModeGrayScale] = 3;
    maxChannels[plugInModeGray16] = 3;
    maxChannels[plugInModeRGBColor] = 5;
    maxChannels[plugInModeRGB48] = 5;
    pipl.add(PIFmtMaxChannelsProperty, maxChannels, sizeof maxChannels);
    return pipl.finish();
}

}  // namespace

const std::vector<uint8_t>& piplResource() {
    static const std::vector<uint8_t> bytes = buildPiPL();
    return bytes;
}

}  // namespace kestrix
