// What the host fuzz targets share: the plug-in kept loaded for the whole run,
// and each input written to a file of its own, as the hosts open files by path.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sdk/win32/windows.h"

namespace kestrix::fuzz {

// Loads the plug-in once and keeps it, as a host keeps its plug-ins: each
// input's host then loads and unloads it without unmapping its code.
inline void pinPlugin(const char* target, const char* plugin) {
    static const HMODULE pinned = LoadLibraryA(plugin);
    if (!pinned) {
        std::fprintf(stderr, "%s: cannot load %s\n", target, plugin);
        std::abort();
    }
}

// The file in $TMPDIR (else /tmp) that holds each input of this process.
inline const std::string& inputPath(const char* target) {
    static const std::string path = [target] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/" + target + "-" + std::to_string(getpid()) + ".dpx";
    }();
    return path;
}

inline void writeInput(const char* target, const uint8_t* data, size_t size) {
    std::ofstream out(inputPath(target), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", target, inputPath(target).c_str());
        std::abort();
    }
}

}  // namespace kestrix::fuzz
