#include "NativePath.h"

#include <gtest/gtest.h>

TEST(NativePath, ConvertsSeparatorsBothWays) {
    struct Case {
        const char* suite;
        const char* native;
    };
    const Case cases[] = {
        {"", ""},
        {"scan.wzc", "scan.wzc"},
        {"\\tmp\\job\\scan.wzc", "/tmp/job/scan.wzc"},
        {"models\\", "models/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.native, nativePath(c.suite)) << c.suite;
        EXPECT_EQ(c.suite, suitePath(c.native)) << c.native;
    }
}
