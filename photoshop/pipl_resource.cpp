/*
 * Assembles the property list from which Photoshop learns the plug-in's kind, names, entry point,
 * file types and limits. The bytes are built on the first call to piplResource and shared by later
 * ones.
 */
#include "photoshop/pipl_resource.h"

#include "plugin_common/property_list.h"
#include "sdk/photoshop/pi_image_modes.h"
#include "sdk/photoshop/pi_pipl.h"

namespace kestrix {

namespace {

std::vector<uint8_t> buildPiPL() {
    plugin::PropertyListBuilder pipl(PIPhotoshopVendorID);
    pipl.addInt32(PIKindProperty, PIFileFormatKind);
    pipl.addPascalString(PINameProperty, "Kestrix");
    pipl.addPascalString(PICategoryProperty, "DPX");
    pipl.addInt32(PIPriorityProperty, 1);
    // The high 16 bits hold 1 and the low 16 bits 0, which makes 65536.
    pipl.addInt32(PIVersionProperty, (1 << 16) | 0);
    // Must match the name of the exported function in plugin_main.cpp, or the host cannot find the
    // entry point.
    pipl.addCString(PIWin64X86CodeProperty, "PluginMain");
    const PITypeCreatorPair fileType{PIFourCC("DPX "), PIFourCC("8BIM")};
    pipl.add(PIFmtFileTypeProperty, &fileType, sizeof fileType);
    const PITypeCreatorPair readType{PIFourCC("DPX "), PIFourCC("    ")};
    pipl.add(PIReadTypesProperty, &readType, sizeof readType);
    pipl.addInt32(PIReadExtProperty, static_cast<int32_t>(PIFourCC("DPX ")));
    pipl.addInt32(PIFmtFlagsProperty, 0x2C);
    const PIPointLimit32 maxSize32{2147483647, 2147483647};
    pipl.add(PIFmtMaxSize32Property, &maxSize32, sizeof maxSize32);
    const PIPointLimit16 maxSize{32767, 32767};
    pipl.add(PIFmtMaxSizeProperty, &maxSize, sizeof maxSize);
    // The documents it opens: grey and RGB, at 8 bits and at 16.
    int16_t maxChannels[plugInModeCount] = {};
    // Modes not set here keep a maximum of zero channels.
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
