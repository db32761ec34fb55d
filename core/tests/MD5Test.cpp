#include "MD5.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string hexOf(const MD5& md5) {
    unsigned char* raw = md5.raw_digest();
    if (raw == nullptr) return "";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        hex += digits[raw[i] >> 4];
        hex += digits[raw[i] & 15];
    }
    delete[] raw;
    return hex;
}

std::string digestOf(const std::string& text) {
    MD5 md5;
    md5.update(text.data(), text.size());
    md5.finalize();
    return hexOf(md5);
}

struct DigestCase {
    std::string input;
    const char* digest;
};

// RFC 1321 test suite, and inputs around the padding boundary.
const std::vector<DigestCase> digestCases = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
};

}  // namespace

TEST(MD5, KnownDigests) {
    for (const DigestCase& c : digestCases) EXPECT_EQ(c.digest, digestOf(c.input)) << c.input;
}

TEST(MD5, StreamConstructorReadsEverything) {
    for (const DigestCase& c : digestCases) {
        std::istringstream stream(c.input);
        MD5 md5(stream);
        EXPECT_TRUE(md5.isFinalized());
        EXPECT_EQ(c.digest, hexOf(md5)) << c.input;
    }
    // Longer than one 1024-byte read.
    const std::string big(3000, 'z');
    std::istringstream stream(big);
    MD5 md5(stream);
    EXPECT_EQ(digestOf(big), hexOf(md5));
}

TEST(MD5, PiecesGiveTheSameDigest) {
    MD5 md5;
    md5.update("a", 1);
    md5.update(reinterpret_cast<const unsigned char*>("bc"), 2);
    md5.update("", 0);
    md5.finalize();
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(md5));
}

TEST(MD5, MisuseIsReportedAndChangesNothing) {
    MD5 md5;
    md5.update("abc", 3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, md5.raw_digest());
    EXPECT_EQ("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n",
              testing::internal::GetCapturedStderr());
    md5.finalize();

    struct Case {
        std::function<void()> misuse;
        const char* message;
    };
    const std::vector<Case> cases = {
        {[&] { md5.update("more", 4); }, "MD5::update:  Can't update a finalized digest!\n"},
        {[&] {
             std::istringstream s("more");
             md5.update(s);
         },
         "MD5::update:  Can't update a finalized digest!\n"},
        {[&] { md5.finalize(); }, "MD5::finalize:  Already finalized this digest!\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        c.misuse();
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
        EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(md5));
    }
}
