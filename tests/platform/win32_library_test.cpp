/*
 * Loads the fixture plug-in as a host does and checks each step: a resource is found, parsed as a
 * property list, and the entry point it names is looked up and called. Other tests use the loader
 * calls directly for resources, exports, the module path and a missing library. The last one gives
 * hand-built bytes to the list reader and needs no library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/host_error.h"
#include "hosts/common/pipl_reader.h"
#include "hosts/common/plugin_library.h"
#include "sdk/pica/pipl.h"
#include "sdk/win32/windows.h"

namespace {

using kestrix::host::PluginLibrary;

using FixtureMain = int (*)(HINSTANCE, int*);

TEST(Win32Library, LoadAttachesOnceAndFindsTheEntryPointThroughThePiPL) {
    PluginLibrary library(KESTRIX_FIXTURE_PLUGIN);
    auto pipl = library.resource(kPIPLResourceType, kPIPLResourceID);
    // Fatal checks from here on, because the lines after them dereference the result.
    ASSERT_TRUE(pipl);
    std::string error;
    auto list = kestrix::host::readPiPL(pipl.data, pipl.size, &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(3u, list->properties.size());
    EXPECT_EQ(SP_FOURCC('8', 'B', 'I', 'F'), list->find(PIKindProperty)->number());
    EXPECT_EQ("Fixture", list->find(PINameProperty)->pascalString());
    ASSERT_EQ("FixtureMain", list->entryPointName());

    auto entry = library.entryPoint<FixtureMain>(list->entryPointName());
    ASSERT_NE(nullptr, entry);
    // Starts at -1 so that the 0 expected below proves the entry point wrote it. Its return value
    // is the number of attaches.
    int detaches = -1;
    EXPECT_EQ(1, entry(library.module(), &detaches)) << "one attach, with the module the loader returned";
    EXPECT_EQ(0, detaches);

    // A second load of the same library is a reference, not a second attach.
    HMODULE again = LoadLibraryA(KESTRIX_FIXTURE_PLUGIN);
    EXPECT_EQ(library.module(), again);
    EXPECT_EQ(1, entry(library.module(), &detaches));
    // Releases only the extra reference. The one held by library keeps the code loaded, so entry
    // can still be called and no detach is counted.
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(1, entry(library.module(), &detaches));
    EXPECT_EQ(0, detaches);

    EXPECT_EQ(nullptr, library.symbol("DllMain")) << "the entry point is not exported";
    // A lookup that also searched the library's dependencies, as dlsym does, would find malloc.
    EXPECT_EQ(nullptr, library.symbol("malloc")) << "only the library's own exports";
}

TEST(Win32Library, ResourcesByNameAndType) {
    PluginLibrary library(KESTRIX_FIXTURE_PLUGIN);
    HMODULE m = library.module();
    HRSRC r = FindResourceW(m, u"greeting", RT_RCDATA);  // names match case-insensitively
    ASSERT_NE(nullptr, r);
    // Five letters and the terminator, which the string comparison below relies on.
    EXPECT_EQ(6u, SizeofResource(m, r));
    EXPECT_STREQ("hello", static_cast<const char*>(LockResource(LoadResource(m, r))));
    // "#16000" is the text form of the integer ID 16000, and the type name matches in lower case
    // too.
    EXPECT_NE(nullptr, FindResourceW(m, u"#16000", u"pipl"));
    auto impt = library.resource(u"IMPT", 1000);
    ASSERT_TRUE(impt);
    EXPECT_EQ(6u, impt.size);
    EXPECT_EQ(0, std::memcmp(impt.data + 2, "xtsK", 4));

    // The type exists but the ID does not, so the error is about the name. A type the module
    // lacks, such as 99 below, gives the type error instead.
    EXPECT_EQ(nullptr, FindResourceW(m, MAKEINTRESOURCEW(16001), u"PIPL"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    EXPECT_NE(nullptr, FindResourceW(m, u"outdialog", RT_DIALOG));
    EXPECT_EQ(nullptr, FindResourceW(nullptr, u"OUTDIALOG", RT_DIALOG)) << "the program has no resources";
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, FindResourceW(m, u"OUTDIALOG", MAKEINTRESOURCEW(99)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
}

TEST(Win32Library, ExportsOnlyItsEntryPoint) {
    // Compares the whole list, so an additional export fails the test as well.
    EXPECT_EQ(std::vector<std::string>{"FixtureMain"}, kestrix::host::exportedFunctions(KESTRIX_FIXTURE_PLUGIN));
}

// Buffers around the path's length, with guard units after each: the path is
// cut to nSize - 1 units and a terminator, never written past nSize.
TEST(Win32Library, ModuleFileNameFitsItsBuffer) {
    PluginLibrary library(KESTRIX_FIXTURE_PLUGIN);
    std::vector<char16_t> big(4096, 0);
    const DWORD length = GetModuleFileNameW(library.module(), big.data(), static_cast<DWORD>(big.size()));
    // Keeps length - 1 above 1, so the five buffer sizes below are all different.
    ASSERT_GT(length, 2u);
    const std::u16string path(big.data(), length);
    const std::string narrow = KESTRIX_FIXTURE_PLUGIN;
    // Must be fatal: std::equal below gets no end for narrow and would read past it if narrow were
    // shorter.
    ASSERT_EQ(path.size(), narrow.size());
    EXPECT_TRUE(std::equal(path.begin(), path.end(), narrow.begin())) << "the path the library was loaded from";

    constexpr char16_t kGuard = 0xBEEF;
    for (DWORD size : {length + 1, length, length - 1, DWORD(1), DWORD(0)}) {
        SCOPED_TRACE(::testing::Message() << "buffer of " << size << " for a path of " << length);
        // The four extra units hold the guards, and also give a buffer of size 0 real memory to
        // point to.
        std::vector<char16_t> buffer(size + 4, kGuard);
        SetLastError(ERROR_SUCCESS);
        const DWORD result = GetModuleFileNameW(library.module(), buffer.data(), size);
        // Saved before the checks that follow, so nothing they call can change it.
        const DWORD error = GetLastError();
        for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "written past the buffer at " << i;
        // The terminator needs a unit of its own, so a buffer of exactly length units already
        // counts as too small.
        if (size > length) {
            EXPECT_EQ(result, length);
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
        } else {
            EXPECT_EQ(result, size);
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        }
        // With no room even for a terminator there is nothing more to check, and size - 1 would
        // wrap round to a huge value.
        if (size == 0) continue;
        // For a path of 20 units, a buffer of 21 keeps 20, one of 20 keeps 19, and one of 1 keeps
        // only the terminator.
        const size_t kept = std::min<size_t>(size - 1, length);
        EXPECT_EQ(std::u16string(buffer.data(), kept), path.substr(0, kept));
        EXPECT_EQ(buffer[kept], 0) << "terminated";
    }
}

TEST(Win32Library, MissingLibrary) {
    EXPECT_EQ(nullptr, LoadLibraryA("/no/such/library.8bi"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    char why[256];
    EXPECT_GT(KestrixImage_LastLoadError(why, sizeof why), 0);
    // The wrapper throws where LoadLibraryA returns null, so a PluginLibrary that was constructed
    // has a loaded module.
    EXPECT_THROW(PluginLibrary("/no/such/library.8bi"), kestrix::host::HostError);
}

TEST(PiPLReader, RefusesMalformedLists) {
    const uint8_t truncated[] = {0, 0, 0, 0, 1, 0, 0, 0, 'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 8, 0, 0, 0, 1, 2};
    EXPECT_FALSE(kestrix::host::readPiPL(truncated, sizeof truncated));
    const uint8_t negative[] = {0, 0, 0, 0, 1, 0, 0, 0, 'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(kestrix::host::readPiPL(negative, sizeof negative));
    // The count is 0x7FFFFFFF in little-endian order with no property behind it, so the reader
    // must refuse it against the bytes it was given.
    const uint8_t many[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(kestrix::host::readPiPL(many, sizeof many));
    // A count of zero is valid: the list is returned, and its entry point name is empty rather
    // than an error.
    const uint8_t empty[] = {0, 0, 0, 0, 0, 0, 0, 0};
    auto list = kestrix::host::readPiPL(empty, sizeof empty);
    ASSERT_TRUE(list);
    EXPECT_EQ("", list->entryPointName());
}

}  // namespace
