// A plug-in library loaded the way its host loads it: through the system loader
// (dlopen underneath, with the process-attach notification), its resources looked
// up by type and name, its entry point found by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/win32/windows.h"

namespace kestrix::host {

struct ResourceData {
    const uint8_t* data = nullptr;  // inside the loaded library; valid while it is loaded
    size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

class PluginLibrary {
public:
    // Throws HostError with the loader's reason when the library cannot be loaded.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();  // unloads (process detach)
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const { return path_; }
    HMODULE module() const { return module_; }

    // Empty when the library has no such resource. Types and names as for
    // FindResourceW: text (u"PIPL") or MAKEINTRESOURCEW(id).
    ResourceData resource(LPCWSTR type, LPCWSTR name) const;
    ResourceData resource(LPCWSTR type, int id) const { return resource(type, MAKEINTRESOURCEW(id)); }

    // An exported function, or null.
    void* symbol(const std::string& name) const;
    template <typename Function>
    Function entryPoint(const std::string& name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    std::string path_;
    HMODULE module_;
};

// The functions the library exports (defined, in its dynamic symbol table).
// Used to check that a plug-in exports only its entry points.
std::vector<std::string> exportedFunctions(const std::string& libraryPath);

}  // namespace kestrix::host
