// What the user does in the output options dialog, picked by a fuzz input:
// up to eight actions in the stand-in's script form (kestrix_user.h).
#pragma once

#include <string>

#include "fuzz/input_bytes.h"

namespace kestrix::fuzz {

inline std::string pickDialogScript(InputBytes& in) {
    std::string script;
    const uint32_t n = in.below(9);
    for (uint32_t i = 0; i < n; ++i) {
        switch (in.below(7)) {
        case 0: script += "click " + std::to_string(in.below(9) + 1); break;  // buttons, radios, 9: none
        case 1: script += "choose 7 " + std::to_string(in.below(4)); break;
        case 2: script += std::string("check 8 ") + (in.flag() ? "on" : "off"); break;
        case 3: script += "check " + std::to_string(in.below(4) + 3) + " on"; break;
        case 4: script += "ok"; break;
        case 5: script += "cancel"; break;
        default: script += "close"; break;
        }
        script += "; ";
    }
    return script;
}

}  // namespace kestrix::fuzz
