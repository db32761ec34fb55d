/*
 * Checks the MD5 class against known digests, fed in one piece, in several pieces or from a
 * stream, and then its handling of misuse and of a libgcrypt handle that cannot be opened. A
 * digest goes through update and finalize before it can be read, and the stream constructor does
 * all of that at once. Errors appear as stderr text and as null or empty results, not as
 * exceptions. The failure test swaps the static MD5::openHandle, state shared by all digests, for
 * a limited scope.
 */
#include "MD5.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// raw_digest hands over a 16-byte array that the caller must delete[]; null becomes an empty
// string, so a missing digest cannot match a real one. The high half of each byte comes first:
// 0x90 gives '9', then '0'.
std::string hexOf(const MD5& md5)
{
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

// Makes every digest opened while it lives fail to get a libgcrypt handle.
class FailingOpen {
public:
    // The previous function is saved before the replacement goes in, and the destructor puts it
    // back even if a test returns early. Copying is disabled because each copy would restore the
    // pointer again at its own end.
    FailingOpen() : saved(MD5::openHandle) { MD5::openHandle = &failToOpen; }
    ~FailingOpen() { MD5::openHandle = saved; }
    FailingOpen(const FailingOpen&) = delete;
    FailingOpen& operator=(const FailingOpen&) = delete;

private:
    // Reports failure in both ways a caller can see: a null handle and a nonzero code.
    static unsigned int failToOpen(gcry_md_handle** handle)
    {
        *handle = nullptr;
        return 1;  // any libgcrypt error code
    }
    MD5::OpenFunction saved;
};

std::string digestOf(const std::string& text)
{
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

TEST(MD5, KnownDigests)
{
    // MD5 works in 64-byte blocks and adds at least one padding byte and an 8-byte length. So 55
    // bytes just fit one block (55 + 1 + 8 = 64), 56 need a second, and 64 fill a block before any
    // padding.
    for (const DigestCase& c : digestCases) {
        // The digest is read both through raw_digest and through hex_digest, which must agree.
        EXPECT_EQ(c.digest, digestOf(c.input)) << c.input;
        MD5 md5;
        md5.update(c.input.data(), c.input.size());
        md5.finalize();
        EXPECT_TRUE(md5.ok()) << c.input;
        EXPECT_FALSE(md5.failed()) << c.input;
        EXPECT_EQ(c.digest, md5.hex_digest()) << c.input;
    }
}

TEST(MD5, StreamConstructorReadsEverything)
{
    for (const DigestCase& c : digestCases) {
        std::istringstream stream(c.input);
        MD5 md5(stream);
        EXPECT_TRUE(md5.isFinalized());
        EXPECT_EQ(c.digest, hexOf(md5)) << c.input;
    }
    // Longer than one 1024-byte read.
    const std::string big(3000, 'z');
    // 3000 bytes take two full reads and a partial one of 952, whose shorter length must be
    // respected.
    std::istringstream stream(big);
    MD5 md5(stream);
    EXPECT_EQ(digestOf(big), hexOf(md5));
}

TEST(MD5, PiecesGiveTheSameDigest)
{
    MD5 md5;
    // Covers both pointer overloads, and a zero-length piece that must leave the state alone.
    md5.update("a", 1);
    md5.update(reinterpret_cast<const unsigned char*>("bc"), 2);
    md5.update("", 0);
    md5.finalize();
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(md5));
}

TEST(MD5, MisuseIsReportedAndChangesNothing)
{
    MD5 md5;
    md5.update("abc", 3);
    testing::internal::CaptureStderr();
    // Asking too early returns null but does not spoil the digest: it can still be finalized, and
    // gives the right value below.
    EXPECT_EQ(nullptr, md5.raw_digest());
    EXPECT_EQ("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n",
              testing::internal::GetCapturedStderr());
    md5.finalize();

    struct Case {
        std::function<void()> misuse;
        const char* message;
    };
    // The lambdas hold md5 by reference, so every misuse hits the same finalized digest, and its
    // value is checked again after each one.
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

TEST(MD5, DigestThatCannotOpenReportsFailureInsteadOfADigest)
{
    const std::string openMessage = "MD5::MD5:  MD5 is not available from libgcrypt: ";
    const std::string noDigest = "MD5::raw_digest:  No digest: MD5 failed\n";
    struct Case {
        const char* name;
        // A function rather than a finished object, because the digest must be built later, while
        // the failing open is installed.
        std::function<std::unique_ptr<MD5>()> make;  // builds and finalizes a digest
    };
    // Captured by reference and read once, by the stream case; a second reader would find it at
    // its end.
    std::istringstream streamInput("abc");
    const std::vector<Case> cases = {
        {"empty message",
         [] {
             auto md5 = std::make_unique<MD5>();
             md5->finalize();
             return md5;
         }},
        {"pieces",
         [] {
             auto md5 = std::make_unique<MD5>();
             md5->update("ab", 2);
             md5->update(reinterpret_cast<const unsigned char*>("c"), 1);
             md5->finalize();
             return md5;
         }},
        {"stream", [&] { return std::make_unique<MD5>(streamInput); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MD5> md5;
        {
            // Lives only to the end of this block. The checks after it run with the real open
            // function back, so the failure they see is stored in the digest itself.
            FailingOpen failing;
            testing::internal::CaptureStderr();
            md5 = c.make();
            // rfind with position 0 matches only at the start, so this tests the prefix and leaves
            // the text after it open.
            EXPECT_EQ(0u, testing::internal::GetCapturedStderr().rfind(openMessage, 0)) << c.name;
        }
        ASSERT_NE(nullptr, md5);
        EXPECT_TRUE(md5->isFinalized()) << c.name;
        EXPECT_TRUE(md5->failed()) << c.name;
        EXPECT_FALSE(md5->ok()) << c.name;

        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, md5->raw_digest()) << c.name;
        EXPECT_EQ("", md5->hex_digest()) << c.name;
        // The message is expected twice, once from raw_digest and once from hex_digest.
        EXPECT_EQ(noDigest + noDigest, testing::internal::GetCapturedStderr()) << c.name;

        // Misuse of a failed digest is still reported and still yields nothing.
        testing::internal::CaptureStderr();
        // A failed digest still counts as finalized, so these calls report that state, and the
        // failure flag must survive them.
        md5->update("more", 4);
        md5->finalize();
        EXPECT_EQ(
            "MD5::update:  Can't update a finalized digest!\n"
            "MD5::finalize:  Already finalized this digest!\n",
            testing::internal::GetCapturedStderr())
            << c.name;
        EXPECT_TRUE(md5->failed()) << c.name;
    }

    // The failure belongs to the digests made while the open failed, not to
    // the process: the next digest works again.
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", digestOf("abc"));
}
