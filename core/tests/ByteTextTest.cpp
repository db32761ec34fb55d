#include "core/ByteText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ByteText, EveryByteStringComesBackAsItsBytes)
{
    const std::vector<std::string> cases = {
        "",
        "Station 1",
        "caf\xE9 pl\xE4n.wzc",    // Latin-1
        "caf\xC3\xA9",            // UTF-8
        "\xEE\xBE\x81",           // U+EF81, inside the escape range
        "\xF0\x9F\x8F\xAD tank",  // outside the basic plane
        "\xC0\xAF",               // overlong
        "\xED\xA0\x80",           // a surrogate written as UTF-8
        "\xF4\x90\x80\x80",       // above U+10FFFF
        "cut \xE2\x82",           // a sequence cut short
        "\x80\xBF\xFF\xFE",       // lone continuation and lead bytes
        std::string("nul\0inside", 10),
    };
    for (const std::string& bytes : cases) {
        const QString text = byteTextToQString(bytes);
        EXPECT_EQ(byteTextFromQString(text), bytes) << bytes;
        // A string Qt can hand on unchanged: no lone surrogates.
        EXPECT_TRUE(text.isValidUtf16()) << bytes;
    }
}

TEST(ByteText, Utf8NamesReadAsQtReadsThem)
{
    for (const std::string utf8 : {"caf\xC3\xA9", "plant 1.sat", "\xE6\xB3\xB5 \xF0\x9F\x8F\xAD"}) {
        EXPECT_EQ(byteTextToQString(utf8), QString::fromStdString(utf8)) << utf8;
        EXPECT_EQ(byteTextFromQString(QString::fromStdString(utf8)), utf8) << utf8;
    }
    // Latin-1 bytes are not U+FFFD and not the characters of another name.
    const QString latin1 = byteTextToQString("caf\xE9");
    EXPECT_FALSE(latin1.contains(QChar(0xFFFD)));
    EXPECT_NE(latin1, QString::fromUtf8("caf\xC3\xA9"));
}

// What an XML parser hands over (the QString of a byte name, written as
// UTF-8) comes back as the name's bytes without going through QString.
TEST(ByteText, Utf8OfAByteTextGivesItsBytes)
{
    const std::vector<std::string> cases = {
        "",
        "Station 1",
        "caf\xE9 pl\xE4n.wzc",
        "caf\xC3\xA9",
        "\xEE\xBE\x81",
        "\xF0\x9F\x8F\xAD tank",
        "\xC0\xAF",
        "\x80\xBF\xFF\xFE",
        "cut \xE2\x82",
        "\xEE\xBF\xBF\xEE\xBD\xBF",
    };
    for (const std::string& bytes : cases) {
        const QByteArray utf8 = byteTextToQString(bytes).toUtf8();
        EXPECT_EQ(byteTextFromUtf8(std::string_view(utf8.constData(), size_t(utf8.size()))), bytes) << bytes;
        EXPECT_EQ(byteTextFromUtf8(utf8.toStdString()), byteTextFromQString(QString::fromUtf8(utf8))) << bytes;
    }
    EXPECT_EQ(byteTextFromUtf8("a\xFF"
                               "b"),
              "a\xEF\xBF\xBD"
              "b")
        << "a stray byte is one U+FFFD";
}

}  // namespace
