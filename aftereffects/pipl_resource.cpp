/*
 * Assembles the plug-in's PiPL from a short list of properties on first use and keeps the bytes
 * for later calls.
 */
#include "aftereffects/pipl_resource.h"

#include "plugin_common/property_list.h"
#include "sdk/aftereffects/ae_pipl.h"

namespace kestrix::aftereffects {

namespace {

std::vector<uint8_t> buildPiPL() {
    plugin::PropertyListBuilder pipl(PIAdobeVendorID);
    pipl.addInt32(PIKindProperty, PIAEGeneralPluginKind);
    pipl.addPascalString(PINameProperty, "Kestrix");
    pipl.addPascalString(PICategoryProperty, "General Plugin");
    pipl.addInt32(PIVersionProperty, 0x00010000);
    // The host looks up the entry point by this name, so it has to match the exported function.
    pipl.addCString(PIWin64X86CodeProperty, kEntryPointName);
    return pipl.finish();
}

}  // namespace

const std::vector<uint8_t>& piplResource() {
    // Returned by reference and not changed afterwards, so pointers into it remain valid for the
    // resource table.
    static const std::vector<uint8_t> bytes = buildPiPL();
    return bytes;
}

}  // namespace kestrix::aftereffects
