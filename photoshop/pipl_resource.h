// The plug-in's PiPL resource (ID 16000) as bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrix {

// The property list, laid out as sdk/photoshop/pi_pipl.h describes.
const std::vector<uint8_t>& piplResource();

}  // namespace kestrix
