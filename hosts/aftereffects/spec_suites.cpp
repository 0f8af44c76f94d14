/*
 * Implements the function tables through which a plug-in reads and changes the host's in-specs and
 * out-specs. The table functions are plain C functions without a context argument, so they reach
 * the host through one file-wide pointer, which activate sets and the destructor clears. Each
 * function first resolves its handle with find, which logs the call and refuses unknown or
 * disposed specs, and then reads or writes that spec. Options handles pass through attach and file
 * paths through pathHandle, since both deal with memory handles of the memory suite.
 */
#include "hosts/aftereffects/spec_suites.h"

#include "hosts/common/utf16_text.h"
#include "sdk/aftereffects/ae_errors.h"

namespace kestrix::host::aftereffects {

namespace {

// The instance the table functions act on: the one activated last. While it is null they answer
// A_Err_GENERIC and log nothing.
SpecSuites* gSpecs = nullptr;

// The in-spec or out-spec of a handle for one suite function, noting the call; returns from
// the function when there is none.
#define KESTRIX_IN_SPEC(name)                                  \
    if (!gSpecs) return A_Err_GENERIC;                         \
    InSpec* spec = gSpecs->find(inH, name);                    \
    if (!spec) return A_Err_PARAMETER
// Both macros declare a local named spec and expect the handle parameter to be named inH or outH,
// so each belongs at the start of a function body, once.
#define KESTRIX_OUT_SPEC(name)                                 \
    if (!gSpecs) return A_Err_GENERIC;                         \
    OutSpec* spec = gSpecs->find(outH, name);                  \
    if (!spec) return A_Err_PARAMETER

extern "C" {

A_Err getInSpecOptionsHandle(AEIO_InSpecH inH, void** options) {
    KESTRIX_IN_SPEC("AEGP_GetInSpecOptionsHandle");
    // Tested after the lookup, so a call with a null pointer is still in the log.
    if (!options) return A_Err_PARAMETER;
    *options = spec->options;
    return A_Err_NONE;
}

// The new handle must be live or null; attach does the check and hands back the previous one.
A_Err setInSpecOptionsHandle(AEIO_InSpecH inH, void* options, void** old) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecOptionsHandle");
    return gSpecs->attach(spec->options, options, old, "AEGP_SetInSpecOptionsHandle");
}

A_Err getInSpecFilePath(AEIO_InSpecH inH, AEGP_MemHandle* path) {
    KESTRIX_IN_SPEC("AEGP_GetInSpecFilePath");
    return gSpecs->pathHandle(spec->path, path, "AEGP_GetInSpecFilePath");
}

// A depth that was never set reads as 0 with a success result, not as an error.
A_Err getInSpecDepth(AEIO_InSpecH inH, A_short* depth) {
    KESTRIX_IN_SPEC("AEGP_GetInSpecDepth");
    if (!depth) return A_Err_PARAMETER;
    *depth = spec->depth.value_or(0);
    return A_Err_NONE;
}

A_Err setInSpecDepth(AEIO_InSpecH inH, A_short depth) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecDepth");
    // Stored without a range check. Assigning makes the optional set, so even a 0 counts as set
    // from here on.
    spec->depth = depth;
    return A_Err_NONE;
}

A_Err setInSpecSize(AEIO_InSpecH inH, AEIO_FileSize size) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecSize");
    spec->size = size;
    return A_Err_NONE;
}

A_Err setInSpecInterlaceLabel(AEIO_InSpecH inH, const FIEL_Label* label) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecInterlaceLabel");
    if (!label) return A_Err_PARAMETER;
    // The label is copied, so the plug-in's pointer needs to stay valid only during the call.
    // Duration and HSF are handled the same way.
    spec->interlace = *label;
    return A_Err_NONE;
}

A_Err setInSpecDuration(AEIO_InSpecH inH, const A_Time* duration) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecDuration");
    if (!duration) return A_Err_PARAMETER;
    spec->duration = *duration;
    return A_Err_NONE;
}

A_Err getInSpecDimensions(AEIO_InSpecH inH, A_long* width, A_long* height) {
    KESTRIX_IN_SPEC("AEGP_GetInSpecDimensions");
    // Either pointer may be null when the caller wants just one dimension; an unset dimension
    // reads as 0.
    if (width) *width = spec->width.value_or(0);
    if (height) *height = spec->height.value_or(0);
    return A_Err_NONE;
}

A_Err setInSpecDimensions(AEIO_InSpecH inH, A_long width, A_long height) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecDimensions");
    spec->width = width;
    spec->height = height;
    return A_Err_NONE;
}

A_Err setInSpecHSF(AEIO_InSpecH inH, const A_Ratio* hsf) {
    KESTRIX_IN_SPEC("AEGP_SetInSpecHSF");
    if (!hsf) return A_Err_PARAMETER;
    spec->hsf = *hsf;
    return A_Err_NONE;
}

A_Err getOutSpecOptionsHandle(AEIO_OutSpecH outH, void** options) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecOptionsHandle");
    if (!options) return A_Err_PARAMETER;
    *options = spec->options;
    return A_Err_NONE;
}

A_Err setOutSpecOptionsHandle(AEIO_OutSpecH outH, void* options, void** old) {
    KESTRIX_OUT_SPEC("AEGP_SetOutSpecOptionsHandle");
    return gSpecs->attach(spec->options, options, old, "AEGP_SetOutSpecOptionsHandle");
}

A_Err getOutSpecFilePath(AEIO_OutSpecH outH, AEGP_MemHandle* path) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecFilePath");
    return gSpecs->pathHandle(spec->path, path, "AEGP_GetOutSpecFilePath");
}

A_Err getOutSpecFPS(AEIO_OutSpecH outH, A_Fixed* fps) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecFPS");
    if (!fps) return A_Err_PARAMETER;
    // The value is 16.16 fixed point, so 24 frames per second is 24 << 16 = 1572864. When the rate
    // is unset the result is still A_Err_NONE, so the caller should initialise its variable first.
    if (spec->fps) *fps = *spec->fps;
    return A_Err_NONE;
}

A_Err getOutSpecDepth(AEIO_OutSpecH outH, A_short* depth) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecDepth");
    if (!depth) return A_Err_PARAMETER;
    *depth = spec->depth;
    return A_Err_NONE;
}

A_Err setOutSpecDepth(AEIO_OutSpecH outH, A_short depth) {
    KESTRIX_OUT_SPEC("AEGP_SetOutSpecDepth");
    // depth keeps only the latest value, while depthsSet gathers each one in order; the depth the
    // host started with is not in that list.
    spec->depth = depth;
    spec->depthsSet.push_back(depth);
    return A_Err_NONE;
}

A_Err getOutSpecInterlaceLabel(AEIO_OutSpecH outH, FIEL_Label* label) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecInterlaceLabel");
    if (!label) return A_Err_PARAMETER;
    *label = spec->interlace;
    return A_Err_NONE;
}

A_Err getOutSpecHSF(AEIO_OutSpecH outH, A_Ratio* hsf) {
    KESTRIX_OUT_SPEC("AEGP_GetOutSpecHSF");
    if (!hsf) return A_Err_PARAMETER;
    *hsf = spec->hsf;
    return A_Err_NONE;
}

}  // extern "C"

#undef KESTRIX_IN_SPEC
#undef KESTRIX_OUT_SPEC

}  // namespace

// The tables are filled by position, so the order here must match the member order of the SDK
// structs. Two functions of the same signature could be swapped without a compile error.
// Construction does not make the instance active; activate must follow before a plug-in uses the
// tables.
SpecSuites::SpecSuites(MemorySuite& memory, CallLog& log)
    : memory_(memory),
      log_(log),
      inTable_{getInSpecOptionsHandle, setInSpecOptionsHandle, getInSpecFilePath, getInSpecDepth,
               setInSpecDepth, setInSpecSize, setInSpecInterlaceLabel, setInSpecDuration,
               getInSpecDimensions, setInSpecDimensions, setInSpecHSF},
      outTable_{getOutSpecOptionsHandle, setOutSpecOptionsHandle, getOutSpecFilePath, getOutSpecFPS,
                getOutSpecDepth, setOutSpecDepth, getOutSpecInterlaceLabel, getOutSpecHSF} {}

SpecSuites::~SpecSuites() {
    // Clears the pointer only if it still names this instance, so destroying an older one does not
    // cut off a newer one that was activated since.
    if (gSpecs == this) gSpecs = nullptr;
}

void SpecSuites::activate() { gSpecs = this; }

// The handle is the spec's address, so each spec has its own allocation and stays in place when
// the vector grows.
InSpec& SpecSuites::newInSpec() {
    inSpecs_.push_back(std::make_unique<InSpec>());
    return *inSpecs_.back();
}

OutSpec& SpecSuites::newOutSpec() {
    outSpecs_.push_back(std::make_unique<OutSpec>());
    return *outSpecs_.back();
}

// The handle is only compared with the addresses of the host's own specs and never dereferenced,
// so a stray pointer from the plug-in ends in a logged problem, not a crash. The call is noted
// before the search, so failed lookups are logged too.
InSpec* SpecSuites::find(AEIO_InSpecH handle, const char* function) {
    log_.note(function);
    for (auto& spec : inSpecs_) {
        if (handleOf(*spec) == handle) {
            // A disposed spec stays in the list but ends the search, and is reported like an
            // unknown handle.
            if (!spec->disposed) return spec.get();
            break;
        }
    }
    log_.problem(std::string(function) + " of an in-spec the host did not hand over");
    return nullptr;
}

OutSpec* SpecSuites::find(AEIO_OutSpecH handle, const char* function) {
    log_.note(function);
    for (auto& spec : outSpecs_) {
        if (handleOf(*spec) == handle) {
            if (!spec->disposed) return spec.get();
            break;
        }
    }
    log_.problem(std::string(function) + " of an out-spec the host did not hand over");
    return nullptr;
}

// Replaces the handle in slot and passes the previous one back through old. With A in the slot and
// B given, *old becomes A and the slot B. The host does not free A; that is left to the caller. A
// null options detaches the current handle.
A_Err SpecSuites::attach(AEGP_MemHandle& slot, void* options, void** old, const char* function) {
    auto handle = static_cast<AEGP_MemHandle>(options);
    // Refused before anything is written, so slot and *old keep their values.
    if (handle && !memory_.isLive(handle)) {
        log_.problem(std::string(function) + " with a handle that is not allocated");
        return A_Err_PARAMETER;
    }
    if (old) {
        *old = slot;
    } else if (slot && slot != handle) {
        // Only noted as a problem: the new handle is attached all the same. Setting the same
        // handle again, or filling an empty slot, loses nothing and is not reported.
        log_.problem(std::string(function) + " without a place for the previous handle, which is lost");
    }
    slot = handle;
    return A_Err_NONE;
}

// Makes a new handle on each call, owned by pathOwner_, so a plug-in that asks twice has two
// handles to free.
A_Err SpecSuites::pathHandle(const std::string& path, AEGP_MemHandle* out, const char* function) {
    if (!out) {
        log_.problem(std::string(function) + " without a place for the handle");
        return A_Err_PARAMETER;
    }
    *out = nullptr;
    // No path is not an error: the caller gets a null handle with A_Err_NONE and must test for it.
    if (path.empty()) return A_Err_NONE;
    std::u16string text = toUtf16(path);
    // The terminating zero is part of the block: "a.png" has 5 units, so 6 are stored, 12 bytes.
    text.push_back(u'\0');
    *out = memory_.newHostHandle(text.data(), text.size() * sizeof(char16_t), pathOwner_, "file path");
    return *out ? A_Err_NONE : A_Err_ALLOC;
}

}  // namespace kestrix::host::aftereffects
