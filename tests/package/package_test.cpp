// `cmake --install` into a fresh prefix, then a project of its own built on the
// installed package, and the installed programs and plug-in run from there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testing.h"

namespace {

namespace fs = std::filesystem;
using kestrix::test::run;
using kestrix::test::shellQuote;

// Quoted once here, so the commands below can append arguments to it directly.
const std::string kCMake = shellQuote(KESTRIX_CMAKE_COMMAND);

// The names of the headers in a folder, sorted.
std::vector<std::string> headersIn(const fs::path& folder) {
    std::vector<std::string> names;
    // Paths are kept relative to the folder and with forward slashes, so lists from two different
    // roots can be compared. Directory iteration has no fixed order, hence the sort below.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, so a search in the result fails the
// expectation rather than throwing.
std::string textOf(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Package, ConsumerBuildsOnTheInstalledTree) {
    kestrix::test::TempDir dir;
    const fs::path prefix = fs::path(dir.path()) / "prefix";
    std::string log;
    // Every later step uses this prefix, so a failed install ends the test here and shows the
    // command's output.
    ASSERT_EQ(0, run(kCMake + " --install " + shellQuote(KESTRIX_BINARY_DIR) + " --prefix " + shellQuote(prefix), &log))
        << log;

    // The public headers, all of them and nothing else.
    const fs::path include = prefix / KESTRIX_INSTALL_INCLUDEDIR;
    // Comparing the two sorted lists whole catches a header that was not installed as well as one
    // that should not have been.
    EXPECT_EQ(headersIn(fs::path(KESTRIX_SOURCE_DIR) / "dpx/include"), headersIn(include));
    const fs::path lib = prefix / KESTRIX_INSTALL_LIBDIR;
    const fs::path bin = prefix / KESTRIX_INSTALL_BINDIR;
    for (const fs::path& file : {lib / "libkestrix_dpx.a", lib / "cmake/Kestrix/KestrixConfig.cmake",
                                 lib / "cmake/Kestrix/KestrixConfigVersion.cmake", lib / "libkestrix_win32.so",
                                 bin / "kestrix-dpx", bin / "kestrix-host", bin / "Kestrix.8bi",
                                 bin / "Kestrix.aex", bin / "Kestrix.prm"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;

    // A project that knows only the prefix.
    const fs::path build = fs::path(dir.path()) / "consumer-build";
    // The consumer links a static library, so it is configured with the same generator, compiler,
    // build type and flags as the build that produced it. Differing flags could break the link for
    // reasons unrelated to the package.
    ASSERT_EQ(0, run(kCMake + " -S " + shellQuote(KESTRIX_SOURCE_DIR "/tests/package/consumer") + " -B " +
                         shellQuote(build) + " -G " + shellQuote(KESTRIX_CMAKE_GENERATOR) +
                         " -DCMAKE_MAKE_PROGRAM=" + shellQuote(KESTRIX_MAKE_PROGRAM) +
                         " -DCMAKE_PREFIX_PATH=" + shellQuote(prefix) +
                         " -DCMAKE_BUILD_TYPE=" + shellQuote(KESTRIX_BUILD_TYPE) +
                         " -DCMAKE_CXX_COMPILER=" + shellQuote(KESTRIX_CXX_COMPILER) +
                         " -DCMAKE_CXX_FLAGS=" + shellQuote(KESTRIX_CXX_FLAGS) +
                         " -DCMAKE_EXE_LINKER_FLAGS=" + shellQuote(KESTRIX_EXE_LINKER_FLAGS),
                     &log))
        << log;
    // The cache records where find_package found the configuration. Without this check, a copy
    // installed elsewhere on the machine could satisfy the consumer and hide a broken prefix.
    EXPECT_NE(std::string::npos,
              textOf(build / "CMakeCache.txt").find("Kestrix_DIR:PATH=" + (lib / "cmake/Kestrix").string()));
    ASSERT_EQ(0, run(kCMake + " --build " + shellQuote(build), &log)) << log;

    const std::string dpx = dir.file("consumer.dpx");
    ASSERT_EQ(0, run(shellQuote(build / "consumer") + " " + shellQuote(dpx), &log)) << log;
    // Pixels come row by row: (1,1), (2,1), (1,2), (2,2). The first is 1000 x 1 + 100 x 1 = 1100
    // plus its component; the second has x = 2 and starts at 2100.
    EXPECT_EQ("1100 1101 1102\n2100 2101 2102\n1200 1201 1202\n2200 2201 2202\n", log);

    // The installed programs run from the prefix, not from the build tree.
    for (const fs::path& file : {bin / "kestrix-host", bin / "Kestrix.8bi", bin / "Kestrix.aex", bin / "Kestrix.prm"}) {
        // The dynamic section lists library search paths. A build tree path there would let the
        // program load libraries from the build tree and pass even if the installed ones were
        // unusable.
        ASSERT_EQ(0, run("readelf -d " + shellQuote(file), &log)) << log;
        EXPECT_EQ(std::string::npos, log.find(KESTRIX_BINARY_DIR)) << file << "\n" << log;
    }
    ASSERT_EQ(0, run(shellQuote(bin / "kestrix-dpx") + " --version", &log));
    EXPECT_EQ("kestrix-dpx " KESTRIX_VERSION "\n", log);
    // Standard error is dropped so that messages cannot mix with the JSON parsed next.
    ASSERT_EQ(0, run(shellQuote(bin / "kestrix-dpx") + " info " + shellQuote(dpx) + " 2>/dev/null", &log)) << log;
    EXPECT_EQ(4, nlohmann::json::parse(log)["imageWidth"]);
    ASSERT_EQ(0, run(shellQuote(bin / "kestrix-host") + " photoshop open " + shellQuote(dpx) + " --json", &log))
        << log;
    const nlohmann::json report = nlohmann::json::parse(log);
    EXPECT_EQ(true, report["opened"]);
    // Width 4 above and height 3 here are the consumer's frame size, so both installed programs
    // have read the file it wrote.
    EXPECT_EQ(3, report["height"]);
}

}  // namespace
