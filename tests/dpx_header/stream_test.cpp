#include <gtest/gtest.h>

#include "dpx/stream.h"
#include "tests/support/testing.h"

namespace {

TEST(DefaultStreams, WriteThenReadBack) {
    kestrix_test::TempDir dir;
    const std::string path = dir.file("a.bin");
    OutStream out;
    ASSERT_TRUE(out.open(path.c_str()));
    EXPECT_EQ(5u, out.write("hello", 5));
    EXPECT_TRUE(out.seek(0, FromStart));
    EXPECT_EQ(1u, out.write("j", 1));
    out.close();

    InStream in;
    ASSERT_TRUE(in.open(path.c_str()));
    char buf[8] = {};
    EXPECT_EQ(5u, in.read(buf, 8));
    EXPECT_STREQ("jello", buf);
    EXPECT_TRUE(in.endOfFile());
    EXPECT_TRUE(in.seek(-2, FromEnd));
    EXPECT_EQ(2u, in.readRaw(buf, 2));
    EXPECT_EQ('l', buf[0]);
    in.close();
    EXPECT_TRUE(in.endOfFile());
    EXPECT_EQ(0u, in.read(buf, 1));
}

}  // namespace
