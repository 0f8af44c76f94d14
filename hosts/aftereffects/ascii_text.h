// Texts a plug-in hands to the host are ASCII in this interface; what is not
// is shown with '?' (so reports stay valid UTF-8) and counted as a problem.
#pragma once

#include <string>

namespace kestrix::host::aftereffects {

// `text` with every byte above 127 replaced by '?'; `ascii` tells whether none was.
inline std::string asciiOnly(std::string text, bool* ascii = nullptr) {
    bool all = true;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) > 127) {
            c = '?';
            all = false;
        }
    }
    if (ascii) *ascii = all;
    return text;
}

}  // namespace kestrix::host::aftereffects
