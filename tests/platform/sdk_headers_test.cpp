// The interface headers under sdk/ are plain C: each one compiles as the only
// include of a translation unit, twice for its include guard, as C11 with
// pedantic errors, and as C++17. The stand-in's own implementation headers
// (sdk/*/internal/) are C++ and are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testing.h"

namespace {

namespace fs = std::filesystem;

struct Language {
    const char* name;
    const char* compiler;
    const char* flags;
    const char* suffix;
};

const Language kLanguages[] = {
    {"C11", KESTRIX_C_COMPILER, "-x c -std=c11 -pedantic-errors -Wall -Wextra", ".c"},
    {"C++17", KESTRIX_CXX_COMPILER, "-x c++ -std=c++17 -pedantic-errors -Wall -Wextra", ".cpp"},
};

// Every header below sdk/ outside an internal/ folder, as "sdk/...".
std::vector<std::string> interfaceHeaders() {
    const fs::path source(KESTRIX_SOURCE_DIR);
    std::vector<std::string> headers;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "sdk")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        const fs::path relative = entry.path().lexically_relative(source);
        if (std::find(relative.begin(), relative.end(), fs::path("internal")) != relative.end()) continue;
        headers.push_back(relative.generic_string());
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

TEST(SdkHeaders, EachCompilesAloneAsPlainCAndAsCxx) {
    const std::vector<std::string> headers = interfaceHeaders();
    // The folders the stand-in is made of are all seen.
    for (const char* one : {"sdk/pica/sp_basic_suite.h", "sdk/photoshop/pi_format_record.h",
                            "sdk/premiere/export_file_suite.h", "sdk/win32/windows.h"})
        EXPECT_NE(std::find(headers.begin(), headers.end(), one), headers.end()) << one;

    kestrix::test::TempDir dir;
    for (const Language& language : kLanguages) {
        for (const std::string& header : headers) {
            const std::string unit = dir.file("unit") + language.suffix;
            {
                std::ofstream out(unit);
                out << "#include \"" << header << "\"\n#include \"" << header << "\"\n";
            }
            std::string log;
            const int status = kestrix::test::run(std::string(language.compiler) + " " + language.flags +
                                                     " -fsyntax-only -I " + kestrix::test::shellQuote(KESTRIX_SOURCE_DIR) +
                                                     " " + kestrix::test::shellQuote(unit),
                                                 &log);
            EXPECT_EQ(0, status) << header << " as " << language.name << ":\n" << log;
        }
    }
}

}  // namespace
