#include "NativePath.h"

#include <QString>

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

TEST(NativePath, QtFormIsTheNativeFormAndComesBackAsTheSuitePath) {
    const char* cases[] = {"scan.wzc", "\\tmp\\job\\scan.wzc", "\\tmp\\Ma\xC3\xBF\xC3\xA9\\x.wzc"};
    for (const char* suite : cases) {
        const QString shown = nativeQPath(suite);
        EXPECT_EQ(nativePath(suite), shown.toUtf8().toStdString()) << suite;
        EXPECT_EQ(suite, pathFromQString(shown)) << suite;
    }
}
