/*
 * Loads a plug-in through the Win32 calls and, separately, lists the functions a library file
 * defines. A PluginLibrary holds its module from construction to destruction, and resources and
 * symbols obtained from it point into that module. exportedFunctions works on the file's bytes
 * instead, walking the ELF section headers to the dynamic symbol table, so it needs no loaded
 * module.
 */
#include "hosts/common/plugin_library.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/common/host_error.h"

namespace kestrix::host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path), module_(nullptr) {
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        char why[1024];
        KestrixImage_LastLoadError(why, sizeof why);
        // The destructor does not run after this throw, and there is no module to free. The
        // numeric error is used when the loader's text is empty.
        throw HostError("cannot load plug-in " + path + ": " + (why[0] ? why : "error " + std::to_string(GetLastError())));
    }
}

PluginLibrary::~PluginLibrary() {
    if (module_) FreeLibrary(module_);
}

ResourceData PluginLibrary::resource(LPCWSTR type, LPCWSTR name) const {
    ResourceData out;
    // FindResourceW takes the name before the type, the reverse of this method's own parameters.
    HRSRC info = FindResourceW(module_, name, type);
    if (!info) return out;
    HGLOBAL loaded = LoadResource(module_, info);
    if (!loaded) return out;
    out.data = static_cast<const uint8_t*>(LockResource(loaded));
    out.size = SizeofResource(module_, info);
    return out;
}

void* PluginLibrary::symbol(const std::string& name) const {
    FARPROC proc = GetProcAddress(module_, name.c_str());
    void* out;
    // Copies the pointer's bits, since a cast from function to object pointer is only
    // conditionally supported in C++. A null result stays null.
    std::memcpy(&out, &proc, sizeof out);
    return out;
}

namespace {

template <typename T>
bool readAt(const std::vector<uint8_t>& file, uint64_t offset, T& out) {
    // With 100 bytes, offset 90 and a 16-byte T, 10 are left and the read is refused.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::vector<std::string> exportedFunctions(const std::string& libraryPath) {
    std::ifstream in(libraryPath, std::ios::binary);
    if (!in) throw HostError("cannot read " + libraryPath);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    Elf64_Ehdr eh;
    if (!readAt(file, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        throw HostError(libraryPath + " is not a 64-bit ELF library");
    std::vector<std::string> names;
    for (uint64_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        // A header out of range ends the scan without an error; names gathered so far are
        // returned.
        if (!readAt(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sh)) break;
        if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize != sizeof(Elf64_Sym)) continue;
        Elf64_Shdr strings;
        // For a symbol table, sh_link is the index of the section holding its names.
        if (!readAt(file, eh.e_shoff + uint64_t(sh.sh_link) * sizeof(Elf64_Shdr), strings)) break;
        if (strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size) break;
        // Entry 0 of an ELF symbol table is reserved and names nothing.
        for (uint64_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            if (!readAt(file, sh.sh_offset + k * sizeof(Elf64_Sym), sym)) break;
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) != STT_FUNC) continue;
            if (sym.st_name >= strings.sh_size) continue;
            const char* start = reinterpret_cast<const char*>(file.data() + strings.sh_offset + sym.st_name);
            // Bounds the name by its string table, in case no terminating zero follows.
            size_t max = strings.sh_size - sym.st_name;
            names.emplace_back(start, strnlen(start, max));
        }
    }
    return names;
}

}  // namespace kestrix::host
