// The library loader (dlopen, the image section, process attach) and the
// resource lookup in the image section's table.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/win32/internal/common.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_image.h"
#include "sdk/win32/win32_library.h"
#include "sdk/win32/win32_resources.h"

// The program's own image section, when the program defines one.
extern "C" const KESTRIX_IMAGE KestrixImageSection __attribute__((weak));

// What an HMODULE points to. `references` counts successful loads not yet freed; `path` is the
// name as passed to the loader and stays empty for the program's own entry; `image` is null when
// the module has no image section.
struct HINSTANCE__ {
    void* dl = nullptr;  // null for the program itself
    const KESTRIX_IMAGE* image = nullptr;
    int references = 0;
    std::string path;
};

namespace {

using kestrix::win32::fail;

// Recursive because entry points run with it held and may call back into the loader or the
// resource lookup on the same thread.
std::recursive_mutex modulesMutex;
// Handles are the addresses of these entries, so each is allocated separately: growing or erasing
// in the vector must not move the others.
std::vector<std::unique_ptr<HINSTANCE__>> modules;
HINSTANCE__* programModule = nullptr;
// Per thread, so a failed load on one thread does not overwrite the text another is about to read.
thread_local std::string lastLoadError;

struct ContainingObject {
    const void* address;
    ElfW(Addr) bias;
    bool found;
};

// The load bias of the loaded object whose segments contain an address.
bool loadBiasOf(const void* address, ElfW(Addr)& bias) {
    ContainingObject query{address, 0, false};
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            auto* q = static_cast<ContainingObject*>(data);
            const auto a = reinterpret_cast<ElfW(Addr)>(q->address);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD) continue;
                ElfW(Addr) start = info->dlpi_addr + ph.p_vaddr;
                // p_memsz rather than the size in the file, so zero-initialised data counts as
                // part of the object too.
                if (a >= start && a < start + ph.p_memsz) {
                    q->bias = info->dlpi_addr;
                    q->found = true;
                    // A non-zero return ends the walk at the first match.
                    return 1;
                }
            }
            return 0;
        },
        &query);
    bias = query.bias;
    return query.found;
}

// A symbol defined by the library itself, not found in one of its dependencies.
void* ownSymbol(void* dl, const char* name) {
    // dlsym on a handle also searches the library's dependencies, so a hit may belong to another
    // object. Comparing the load bias of the object holding the address with the library's own
    // l_addr tells the two apart. Without this, a plug-in lacking an image section could be given
    // that of a library it links to.
    void* symbol = dlsym(dl, name);
    if (!symbol) return nullptr;
    struct link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    ElfW(Addr) bias;
    if (!loadBiasOf(symbol, bias) || bias != map->l_addr) return nullptr;
    return symbol;
}

bool validImage(const KESTRIX_IMAGE* image) {
    if (image->signature != KESTRIX_IMAGE_SIGNATURE || image->version != KESTRIX_IMAGE_VERSION) return false;
    if (image->resourceCount > 0xFFFF) return false;
    // A count of zero may come with a null table; any other count needs one, because the lookup
    // indexes it without a further check.
    if (image->resourceCount && !image->resources) return false;
    return true;
}

// Maps a handle to its entry; the caller must hold modulesMutex. Null means the program itself,
// whose entry is created on first use. Other handles are only compared as pointers, never
// dereferenced, so an unknown one gives null instead of a bad read.
HINSTANCE__* registered(HMODULE module) {
    if (!module) {
        if (!programModule) {
            modules.push_back(std::make_unique<HINSTANCE__>());
            programModule = modules.back().get();
            programModule->references = 1;
            // The symbol is weak: its address is null when the program defines no image section.
            const KESTRIX_IMAGE* image = &KestrixImageSection;
            if (image && validImage(image)) programModule->image = image;
        }
        return programModule;
    }
    for (auto& m : modules)
        if (m.get() == module) return m.get();
    return nullptr;
}

// Folds ASCII letters only; other characters must match exactly.
char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// "#123" as a number, or -1.
long numericName(LPCWSTR s) {
    if (s[0] != u'#' || !s[1]) return -1;
    long value = 0;
    for (const char16_t* p = s + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9') return -1;
        value = value * 10 + (*p - u'0');
        // Checked at every digit, so a long string cannot overflow: "#70000" stops here with -1,
        // while "#0123" gives 123. A lone "#" is already refused above.
        if (value > 0xFFFF) return -1;
    }
    return value;
}

// Names are either integer IDs carried in the pointer value or strings. Two IDs compare as values,
// and an ID equals its "#" spelling, so 10 matches "#10". Two strings compare as text ignoring
// ASCII case, so "#10" and "#010" differ from each other though both match ID 10.
bool sameResourceName(LPCWSTR a, LPCWSTR b) {
    const bool aId = IS_INTRESOURCE(a), bId = IS_INTRESOURCE(b);
    if (aId && bId) return a == b;
    if (aId || bId) {
        LPCWSTR text = aId ? b : a;
        auto id = static_cast<long>(reinterpret_cast<ULONG_PTR>(aId ? a : b));
        return numericName(text) == id;
    }
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    // True only if both strings ended together; "ICON" against "ICONS" leaves one at its
    // terminator and the other at 'S'.
    return *a == *b;
}

}  // namespace

namespace kestrix::win32 {

const KESTRIX_RESOURCE* findResource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    HINSTANCE__* m = registered(module);
    if (!m) return fail(ERROR_INVALID_HANDLE, nullptr);
    // A null name or type would otherwise read as the integer ID 0.
    if (!name || !type) return fail(ERROR_INVALID_PARAMETER, nullptr);
    // Remembers whether any entry had the requested type, which decides between the two not-found
    // errors.
    bool typeSeen = false;
    if (m->image) {
        for (DWORD i = 0; i < m->image->resourceCount; ++i) {
            const KESTRIX_RESOURCE& r = m->image->resources[i];
            if (!r.type || !r.name || !sameResourceName(r.type, type)) continue;
            typeSeen = true;
            // The first match in table order wins. The result points into the image's own table,
            // so it is valid only while the module stays loaded.
            if (sameResourceName(r.name, name)) return &r;
        }
    }
    return fail(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND, nullptr);
}

}  // namespace kestrix::win32

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    lastLoadError.clear();
    if (!lpLibFileName || !*lpLibFileName) return fail(ERROR_INVALID_PARAMETER, nullptr);
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded afterwards.
    void* dl = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const char* why = dlerror();
        lastLoadError = why ? why : "cannot load library";
        return fail(ERROR_MOD_NOT_FOUND, nullptr);
    }
    // dlopen returns the same handle for an object that is already loaded, so a repeated load
    // finds its entry here. It only adds a reference; the entry point is not called again.
    for (auto& m : modules) {
        if (m->dl == dl) {
            ++m->references;
            return m.get();  // dlopen's own count matches ours
        }
    }
    auto module = std::make_unique<HINSTANCE__>();
    module->dl = dl;
    module->path = lpLibFileName;
    if (void* symbol = ownSymbol(dl, KESTRIX_IMAGE_SYMBOL)) {
        const auto* image = static_cast<const KESTRIX_IMAGE*>(symbol);
        if (!validImage(image)) {
            // Gives back the reference dlopen just took; the module has not been registered yet,
            // so nothing else needs undoing.
            dlclose(dl);
            lastLoadError = "malformed image section";
            return fail(ERROR_BAD_EXE_FORMAT, nullptr);
        }
        module->image = image;
    }
    module->references = 1;
    HINSTANCE__* handle = module.get();
    // Registered before the entry point runs, so that the handle it receives already works in
    // calls such as FindResourceW.
    modules.push_back(std::move(module));
    if (handle->image && handle->image->entryPoint) {
        if (!handle->image->entryPoint(handle, DLL_PROCESS_ATTACH, nullptr)) {
            // A refused attach is still followed by a detach, and this must come before dlclose,
            // which may unmap the entry point's code.
            handle->image->entryPoint(handle, DLL_PROCESS_DETACH, nullptr);
            modules.pop_back();
            dlclose(dl);
            lastLoadError = "the library's entry point refused process attach";
            return fail(ERROR_DLL_INIT_FAILED, nullptr);
        }
    }
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return handle;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    std::string path;
    if (!lpLibFileName) return fail(ERROR_INVALID_PARAMETER, nullptr);
    if (!kestrix::win32::utf16ToUtf8(lpLibFileName, path)) return fail(ERROR_INVALID_NAME, nullptr);
    return LoadLibraryA(path.c_str());
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    HINSTANCE__* m = hLibModule ? registered(hLibModule) : nullptr;
    // The program's own entry has no dl handle, so it can never be freed.
    if (!m || !m->dl) return fail(ERROR_INVALID_HANDLE, FALSE);
    // Copied first because erasing the entry below destroys `m`.
    void* dl = m->dl;
    if (--m->references == 0) {
        // Detach runs only for the last reference, while the entry is still registered and the
        // code still mapped.
        if (m->image && m->image->entryPoint) m->image->entryPoint(m, DLL_PROCESS_DETACH, nullptr);
        for (auto it = modules.begin(); it != modules.end(); ++it) {
            if (it->get() == m) {
                modules.erase(it);
                break;
            }
        }
    }
    // Done on every call, not just the last, since each successful load made its own dlopen.
    dlclose(dl);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    HINSTANCE__* m = registered(hModule);
    if (!m) return fail(ERROR_INVALID_HANDLE, nullptr);
    // Lookup by ordinal is not supported; a small integer in place of a name must not reach dlsym
    // as a pointer.
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) return fail(ERROR_PROC_NOT_FOUND, nullptr);
    // A library answers only for symbols it defines itself; the program's handle searches the
    // global scope.
    void* symbol = m->dl ? ownSymbol(m->dl, lpProcName) : dlsym(RTLD_DEFAULT, lpProcName);
    if (!symbol) return fail(ERROR_PROC_NOT_FOUND, nullptr);
    FARPROC proc;
    static_assert(sizeof(proc) == sizeof(symbol), "function and data pointers differ");
    // Copies the bits because C++ does not guarantee a direct cast from an object pointer to a
    // function pointer.
    std::memcpy(&proc, &symbol, sizeof(proc));
    return proc;
}

// Takes no reference, so the caller must not free the result on its own account.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    if (!lpModuleName) return registered(nullptr);
    std::string path;
    if (!kestrix::win32::utf16ToUtf8(lpModuleName, path)) return fail(ERROR_INVALID_NAME, nullptr);
    for (auto& m : modules) {
        const std::string& p = m->path;
        if (!m->dl) continue;
        // Matches the full load path or its trailing components after a slash: "plugin.so" finds
        // "/opt/plugin.so" but not "/opt/myplugin.so". Case matters.
        if (p == path || (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                          p[p.size() - path.size() - 1] == '/'))
            return m.get();
    }
    return fail(ERROR_MOD_NOT_FOUND, nullptr);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(modulesMutex);
        HINSTANCE__* m = registered(hModule);
        if (!m) return fail(ERROR_INVALID_HANDLE, 0u);
        path = m->path;
    }
    // The program's entry has no path, so the kernel's link to the running executable is read.
    // readlink adds no terminator, hence the explicit length.
    if (path.empty()) {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) path.assign(buf, static_cast<size_t>(n));
    }
    std::u16string wide;
    if (!kestrix::win32::utf8ToUtf16(path.data(), path.size(), wide)) return fail(ERROR_INVALID_NAME, 0u);
    if (!lpFilename || nSize == 0) return fail(ERROR_INSUFFICIENT_BUFFER, 0u);
    // Truncates but still terminates: for a 6-unit path and nSize 5, 4 units and a zero are
    // written and 5 is returned. On success the returned length excludes the terminator.
    if (wide.size() + 1 > nSize) {
        std::memcpy(lpFilename, wide.data(), (nSize - 1) * sizeof(char16_t));
        lpFilename[nSize - 1] = 0;
        return fail(ERROR_INSUFFICIENT_BUFFER, nSize);
    }
    std::memcpy(lpFilename, wide.data(), wide.size() * sizeof(char16_t));
    lpFilename[wide.size()] = 0;
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    const KESTRIX_RESOURCE* r = kestrix::win32::findResource(hModule, lpName, lpType);
    // The HRSRC is simply the address of the table entry, which LoadResource and SizeofResource
    // cast back.
    return reinterpret_cast<HRSRC>(const_cast<KESTRIX_RESOURCE*>(r));
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) return fail(ERROR_INVALID_HANDLE, static_cast<HGLOBAL>(nullptr));
    const auto* r = reinterpret_cast<const KESTRIX_RESOURCE*>(hResInfo);
    if (!r->data) return fail(ERROR_RESOURCE_DATA_NOT_FOUND, static_cast<HGLOBAL>(nullptr));
    // Hands out the image's own data without copying, so callers must treat it as read-only and
    // there is nothing to free.
    return const_cast<void*>(r->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) return fail(ERROR_INVALID_HANDLE, 0u);
    return reinterpret_cast<const KESTRIX_RESOURCE*>(hResInfo)->size;
}

// Returns the full length even when the copy was cut, so a result of bufferSize or more means
// truncation. A null buffer just asks for the length.
int KestrixImage_LastLoadError(char* buffer, size_t bufferSize) {
    if (buffer && bufferSize) {
        size_t n = std::min(lastLoadError.size(), bufferSize - 1);
        std::memcpy(buffer, lastLoadError.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(lastLoadError.size());
}

const KESTRIX_IMAGE* KestrixImage_Of(HMODULE hModule) {
    std::lock_guard<std::recursive_mutex> lock(modulesMutex);
    HINSTANCE__* m = registered(hModule);
    return m ? m->image : nullptr;
}

}
