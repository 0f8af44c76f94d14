// The simulated After Effects' footage (in-specs) and outputs (out-specs): what
// the host knows of each and what the module set on it through the IO suites.
// The host owns them; a test may change the host's fields before a call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/aeio_depths.h"
#include "sdk/aftereffects/aeio_types.h"
#include "sdk/aftereffects/fiel_label.h"

namespace kestrix::host::aftereffects {

struct InSpec {
    std::string path;                   // host: the footage's file (UTF-8); empty: none
    // Set by the module (AEGP_SetInSpec...), or restored by the host from a project.
    std::optional<A_short> depth;
    std::optional<A_long> width;
    std::optional<A_long> height;
    std::optional<AEIO_FileSize> size;
    std::optional<A_Time> duration;
    std::optional<FIEL_Label> interlace;
    std::optional<A_Ratio> hsf;
    AEGP_MemHandle options = nullptr;   // the attached options handle
    bool disposed = false;              // AEIO_DisposeInSpec was called; no further calls
};

struct OutSpec {
    std::string path;                   // host: the file of the frame to write now (UTF-8); empty: none
    A_short depth = AEIO_Depth_32;      // host, and the module through AEGP_SetOutSpecDepth
    std::optional<A_Fixed> fps = A_Fixed(24) << 16;  // host; unset: AEGP_GetOutSpecFPS leaves its value
    FIEL_Label interlace = {FIEL_Tag, FIEL_Label_VERSION, FIEL_Type_FRAME_RENDERED, FIEL_Order_UPPER_FIRST, 0};
    A_Ratio hsf = {1, 1};
    AEGP_MemHandle options = nullptr;   // the attached options handle
    std::vector<A_short> depthsSet;     // every AEGP_SetOutSpecDepth, in order
    bool disposed = false;              // its options were handed to AEIO_DisposeOutputOptions
};

}  // namespace kestrix::host::aftereffects
