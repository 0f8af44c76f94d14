// The plug-in's PiPL resource (ID 16000) as bytes: an After Effects general
// plug-in named "Kestrix" whose entry point is GPMain_IO.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrix::aftereffects {

inline constexpr const char kEntryPointName[] = "GPMain_IO";

const std::vector<uint8_t>& piplResource();

}  // namespace kestrix::aftereffects
