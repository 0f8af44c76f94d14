// The plug-in's only export: the host calls it with a selector for every step.
#include <cstring>

#include "photoshop/host_utilities.h"
#include "photoshop/plugin_globals.h"
#include "photoshop/read_path.h"
#include "sdk/photoshop/pi_about_record.h"
#include "sdk/photoshop/pi_entry.h"
#include "sdk/photoshop/pi_format_record.h"
#include "sdk/photoshop/pi_format_selectors.h"
#include "sdk/photoshop/pi_result_codes.h"

namespace {

using kestrix::PluginGlobals;

// The globals handle, created on the first call that finds none.
PluginGlobals* lockGlobals(kestrix::HostHandles& handles, intptr_t* data, int16_t* result) {
    // Remembers that the handle is new, because its memory can be filled in only after the lock
    // below.
    bool created = false;
    if (*data == 0) {
        const Handle h = handles.create(static_cast<int32_t>(sizeof(PluginGlobals)));
        if (!h) {
            *result = memFullErr;
            return nullptr;
        }
        *data = reinterpret_cast<intptr_t>(h);
        created = true;
    }
    // The handle is what lasts between calls; the address holds only while it is locked, so it is
    // fetched again each time.
    auto* globals = reinterpret_cast<PluginGlobals*>(handles.lock(reinterpret_cast<Handle>(*data)));
    if (!globals) {
        *result = memFullErr;
        return nullptr;
    }
    // Only a new handle is cleared and given defaults; on later calls the settings already there
    // are kept.
    if (created) {
        std::memset(globals, 0, sizeof *globals);
        globals->settings.alphaHandling = kestrix::AlphaAsChannel;
        globals->settings.premultiplied = 0;
    }
    return globals;
}

void dispatch(int16_t selector, FormatRecord& record, PluginGlobals& globals, int16_t* result) {
    OSErr err = noErr;
    switch (selector) {
    case formatSelectorReadPrepare:
        record.maxData = 0;
        break;
    case formatSelectorReadStart:
        err = kestrix::readStart(globals, record);
        break;
    case formatSelectorReadContinue:
        err = kestrix::readContinue(globals, record);
        break;
    // Nothing to release: readStart and readContinue each close their own file, and the band
    // buffer goes with readContinue.
    case formatSelectorReadFinish:
        break;
    case formatSelectorFilterFile:
        err = kestrix::filterFile(record);
        break;
    default:
        err = formatBadParameters;
        break;
    }
    // Written only on failure, so success leaves the host's result value untouched.
    if (err != noErr) *result = err;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector,
                                                                  void* parameterBlock,
                                                                  intptr_t* data,
                                                                  int16_t* result) {
    if (!parameterBlock || !data || !result) return;
    try {
        // This selector comes with an AboutRecord, so it has to be handled before the block is
        // cast to a FormatRecord. It needs no globals and creates none.
        if (selector == formatSelectorAbout) {
            kestrix::recordHost(*static_cast<AboutRecord*>(parameterBlock));
            return;
        }
        FormatRecord& record = *static_cast<FormatRecord*>(parameterBlock);
        // Has to come before any use of the handles, whose fallback looks up the basic suite
        // recorded here.
        kestrix::recordHost(record);
        kestrix::HostHandles handles(record);
        PluginGlobals* globals = lockGlobals(handles, data, result);
        if (!globals) return;
        // Both pointers belong to the current call, so they are renewed every time and must not be
        // relied on from an earlier one.
        globals->result = result;
        globals->formatRecord = &record;
        dispatch(selector, record, *globals, result);
        if (*data != 0) handles.unlock(reinterpret_cast<Handle>(*data));
    } catch (...) {
        // Nothing may leave the entry point; the selectors catch their own.
        *result = selector == formatSelectorFilterFile || selector == formatSelectorReadStart ||
                          selector == formatSelectorReadContinue
                      ? formatCannotRead
                      : memFullErr;
    }
}
