// What the simulated Photoshop learns from a format plug-in's PiPL.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/pipl_reader.h"

namespace kestrix::host::photoshop {

struct PluginInfo {
    int32_t kind = 0;                    // 'kind'
    std::string name;                    // 'name'
    std::string category;                // 'catg'
    int32_t priority = 0;                // 'prty'
    int32_t version = 0;                 // 'vers'
    std::string entryPoint;              // '8664'
    uint32_t fileType = 0;               // 'fmTC'
    uint32_t fileCreator = 0;
    std::vector<std::pair<uint32_t, uint32_t>> readTypes;  // 'RdTy'
    std::vector<std::string> readExtensions;               // 'RdEx', blanks trimmed
    int32_t formatFlags = 0;             // 'fmtf'
    int32_t maxWidth32 = 0, maxHeight32 = 0;  // 'ms32'
    int32_t maxWidth = 0, maxHeight = 0;      // 'mxsz'
    std::vector<int16_t> maxChannels;    // 'mxch', one per mode
    std::vector<int32_t> keys;           // every property key, in order
};

PluginInfo pluginInfoFrom(const PiPL& pipl);

}  // namespace kestrix::host::photoshop
