// kestrix-dpx decode and rewrite of small files whose headers claim huge
// images: refused with the reader's reason, exit 1, no output, and nothing
// large allocated on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

using namespace kestrix::test::fixture;
using kestrix::test::shellQuote;

namespace {

const std::string kTool = std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx";

// The command under a bound on what it may allocate: under AddressSanitizer
// any allocation past 64 MB is an error report (exit 66); elsewhere the
// address space is bounded to 4 GB.
std::string bounded(const std::string& command) {
#if defined(__SANITIZE_ADDRESS__)
    const char* given = std::getenv("ASAN_OPTIONS");
    // Options already in the environment come first because AddressSanitizer lets the later of two
    // settings win, so these limits hold whatever the caller set. A given "detect_leaks=0" becomes
    // "detect_leaks=0:max_allocation_size_mb=64:..."; unset or empty adds no leading colon. Exit
    // code 66 keeps a sanitizer report distinct from the 1 the test expects.
    const std::string options = std::string(given && *given ? std::string(given) + ":" : "") +
                                "max_allocation_size_mb=64:allocator_may_return_null=0:exitcode=66";
    return "ASAN_OPTIONS=" + shellQuote(options) + " " + command;
#elif defined(__SANITIZE_THREAD__)
    // ThreadSanitizer reserves far more address space than 4 GB for its shadow memory, so a limit
    // would stop the tool at startup.
    return command;
#else
    // The shell counts this limit in units of 1024 bytes: 4194304 * 1024 is 4 GB.
    return "ulimit -v 4194304; " + command;
#endif
}

}  // namespace

TEST(CliLimits, SmallFilesClaimingHugeImagesAreRefused) {
    struct Case {
        const char* name;
        HeaderEdit edit;
        const char* reason;
    };
    // 60000 x 60000 x 3 is 10.8e9 samples and 40000 x 40000 x 3 is 4.8e9; the frame limit lies
    // between them, so the second gets as far as the check against the file's length.
    const Case cases[] = {
        {"2^31 x 2^31", [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 0x80000000u; },
         "size too large"},
        {"60000 x 60000 RGB: past the largest frame",
         [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 60000; }, "size too large"},
        {"40000 x 40000 RGB: within it, the data missing",
         [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 40000; },
         "data past the end of the file"},
        {"data offset past the end", [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0x10000000u; },
         "data past the end of the file"},
    };
    kestrix::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout l = sized(4, 4);
        const std::string in = dir.file("in.dpx");
        const std::vector<uint8_t> bytes = file(l, rampSamples(l), c.edit);
        // With 2048 bytes taken by the header, under 52 are left for image data, so the huge sizes
        // exist only as claims.
        ASSERT_LT(bytes.size(), 2100u);
        kestrix::test::writeFile(in, bytes);
        const std::string expected = "cannot decode " + in + ": " + c.reason;
        for (const std::string& out : {dir.file("out.raw"), dir.file("out.png")}) {
            std::string log;
            EXPECT_EQ(1, kestrix::test::run(bounded(kTool + " decode " + shellQuote(in) + " " + shellQuote(out)),
                                            &log));
            EXPECT_NE(log.find("kestrix-dpx decode: " + expected), std::string::npos) << log;
            // Cases share these paths, so an output left by one would also fail the next.
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        std::string log;
        const std::string out = dir.file("out.dpx");
        EXPECT_EQ(1, kestrix::test::run(bounded(kTool + " rewrite " + shellQuote(in) + " " + shellQuote(out) + " --bits 16"), &log));
        // Only the part of the message after the command's own prefix is compared here.
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
