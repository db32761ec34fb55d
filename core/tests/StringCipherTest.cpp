/*
 * Checks a cipher that turns text into hexadecimal digits and back, comparing it with AES blocks
 * chained by hand and with a published vector. The cipher is global state: a key is set or loaded,
 * opening starts a chain at zero, and each call then continues that chain until the next open.
 * Encrypting and decrypting must therefore begin from a fresh open and run in the same order. The
 * fixture puts the keys, the selected table and the environment variable into a known state before
 * each test, and closes the cipher afterwards.
 */
#include "StringCipher.h"

#include "GcryptLibrary.h"
#include "NativePath.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads two digits per byte and drops an odd last one. Writing the test as i + 1 < size also keeps
// an empty string from wrapping around, as size - 1 would.
std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string toHex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < n; ++i) {
        // The high half comes first: 0x5a gives digits 5 and 10 of the table, hence "5a".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

CipherKey keyFromHex(const std::string& hex)
{
    CipherKey key{};
    const std::vector<std::uint8_t> bytes = fromHex(hex);
    // The copy has no bound of its own, so hex must not describe more bytes than a key holds. A
    // shorter one would leave zeros at the end.
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// NIST SP 800-38A AES-256 key.
const char* const nistKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const otherKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Independent reference: AES-256 in ECB mode, chained by hand from a zero
// initial vector.
std::string referenceCbcHex(const CipherKey& key, const std::vector<std::uint8_t>& plain)
{
    // The library has to be initialized before a handle is opened.
    EXPECT_TRUE(ensureGcryptReady());
    gcry_cipher_hd_t ecb = nullptr;
    EXPECT_EQ(0u, gcry_cipher_open(&ecb, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_ECB, 0));
    EXPECT_EQ(0u, gcry_cipher_setkey(ecb, key.data(), key.size()));
    unsigned char chain[16] = {};
    std::string hex;
    // plain must be a multiple of 16 bytes long, as paddedText makes it, or the last block would
    // read past its end.
    for (std::size_t offset = 0; offset < plain.size(); offset += 16) {
        unsigned char block[16];
        for (int i = 0; i < 16; ++i) block[i] = plain[offset + i] ^ chain[i];
        // A null input with length 0 tells libgcrypt to encrypt the block in place.
        gcry_cipher_encrypt(ecb, block, 16, nullptr, 0);
        // The ciphertext just made is mixed into the next plaintext block. This is all that CBC
        // adds to ECB.
        std::memcpy(chain, block, 16);
        hex += toHex(block, 16);
    }
    gcry_cipher_close(ecb);
    return hex;
}

// Repeats the layout that encryptToHexString uses: the text, one nul, then blanks up to a multiple
// of 16. The nul marks where the text ends, so blanks belonging to the text survive.
std::vector<std::uint8_t> paddedText(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    while (bytes.size() % 16 != 0) bytes.push_back(' ');
    return bytes;
}

class StringCipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable inherited from the shell could otherwise name a key file and supply a key in
        // the tests that expect none.
        unsetenv(cipherKeyFileVariable);
        clearCipherKeys();
        selectCipherKeyTable(0);
        setCipherKey(keyFromHex(nistKey));
    }
    void TearDown() override
    {
        // Several tests end with the cipher still open, and closing one that is already closed
        // does no harm.
        closeStringCipher();
        clearCipherKeys();
        unsetenv(cipherKeyFileVariable);
        for (const std::string& path : written) std::remove(path.c_str());
    }
    std::string writeFile(const std::string& name, const std::string& content)
    {
        // The process id keeps test programs running at the same time from overwriting each
        // other's files.
        const std::string path = testing::TempDir() + "cipher_" + std::to_string(getpid()) + "_" + name;
        // The temporary stream is destroyed at the end of this statement, so the content is
        // written out before the path is returned. Binary mode keeps the line ends of the key
        // files as given.
        std::ofstream(path, std::ios::binary) << content;
        // The path is remembered in the form the stream used, since std::remove needs that one and
        // not the form returned to the caller.
        written.push_back(path);
        return suitePath(path);
    }
    std::vector<std::string> written;
};

}  // namespace

TEST_F(StringCipherTest, RoundTripsAndHexLengths)
{
    struct Case {
        std::string text;
        std::size_t hexDigits;
    };
    // The nul counts towards the length. Fifteen characters fill one block, which is 32 digits,
    // while sixteen need 17 bytes and so two blocks, or 64 digits. Likewise 47 characters fill
    // exactly three blocks.
    const std::vector<Case> cases = {
        {"", 32},
        {"a", 32},
        {"fifteen chars!!", 32},
        {"sixteen chars!!!", 64},
        {"SPEC+A1-SIZE+100", 64},
        {std::string(47, 'x'), 96},
        {"key \"string\" <with> & symbols ~", 64},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(1, openStringCipher());
        const std::string hex = encryptToHexString(c.text);
        closeStringCipher();
        EXPECT_EQ(c.hexDigits, hex.size()) << c.text;
        EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef")) << hex;

        // Decryption has to start from the same zero chain as encryption did, hence the second
        // open.
        ASSERT_EQ(1, openStringCipher());
        // The old content shows that the result replaces the string, even when the text is empty.
        std::string back = "stale";
        EXPECT_TRUE(decryptHexString(hex, back));
        closeStringCipher();
        EXPECT_EQ(c.text, back);
    }
}

TEST_F(StringCipherTest, TextIsCutAtItsFirstNul)
{
    ASSERT_EQ(1, openStringCipher());
    // The explicit length keeps the nul and the three letters after it in the string. Without it
    // the constructor would stop at the nul, and the test would compare "abc" with itself.
    const std::string withNul = encryptToHexString(std::string("abc\0def", 7));
    // Opening again without closing restarts the chain. Otherwise the two results would differ
    // even for equal text.
    ASSERT_EQ(1, openStringCipher());
    EXPECT_EQ(encryptToHexString("abc"), withNul);
}

TEST_F(StringCipherTest, KnownAnswerAgainstHandChainedAes)
{
    const CipherKey key = keyFromHex(nistKey);
    for (const std::string text : {"", "hello", "a text that spans three blocks of sixteen"}) {
        ASSERT_EQ(1, openStringCipher());
        EXPECT_EQ(referenceCbcHex(key, paddedText(text)), encryptToHexString(text)) << text;
        closeStringCipher();
    }
}

TEST_F(StringCipherTest, PublishedCbcVector)
{
    // SP 800-38A F.2.5 with its initial vector folded into the first block,
    // since the chain itself starts from zero.
    std::vector<std::uint8_t> plain = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // The published initial vector is the bytes 0 to 15, so byte i is combined with i.
    for (int i = 0; i < 16; ++i) plain[i] ^= static_cast<std::uint8_t>(i);
    ASSERT_EQ(1, openStringCipher());
    int length = static_cast<int>(plain.size());
    // length goes in as the number of input bytes and comes back as the number of output bytes.
    // The returned array belongs to the caller.
    unsigned char* cipher = cipherBlocks(plain.data(), length, true);
    ASSERT_NE(nullptr, cipher);
    EXPECT_EQ(64, length);
    EXPECT_EQ(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
        toHex(cipher, 64));
    // A zero byte follows the output and isn't counted in length.
    EXPECT_EQ(0, cipher[64]);
    delete[] cipher;
}

TEST_F(StringCipherTest, CipherBlocksPadsAndRounds)
{
    struct Case {
        int length;
        int rounded;
    };
    // A zero or negative length is no error: it gives a buffer holding just the closing zero byte,
    // and length becomes 0.
    const Case cases[] = {{0, 0}, {-4, 0}, {1, 16}, {16, 16}, {17, 32}};
    const std::vector<std::uint8_t> data(32, 'q');
    for (const Case& c : cases) {
        ASSERT_EQ(1, openStringCipher());
        int length = c.length;
        unsigned char* out = cipherBlocks(data.data(), length, true);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.rounded, length) << c.length;
        EXPECT_EQ(0, out[length]);
        if (c.length > 0) {
            // The output is deciphered from a fresh chain, as it was made.
            ASSERT_EQ(1, openStringCipher());
            int back = length;
            unsigned char* plain = cipherBlocks(out, back, false);
            ASSERT_NE(nullptr, plain);
            // At this level the padding is blanks alone, with no nul, so it stays in the result:
            // one q comes back as q and fifteen blanks.
            std::string expected(static_cast<std::size_t>(c.length), 'q');
            expected.resize(static_cast<std::size_t>(c.rounded), ' ');
            EXPECT_EQ(expected, std::string(reinterpret_cast<char*>(plain), back));
            delete[] plain;
        }
        delete[] out;
    }
}

TEST_F(StringCipherTest, OneChainPerOpen)
{
    ASSERT_EQ(1, openStringCipher());
    const std::string first = encryptToHexString("same text");
    const std::string second = encryptToHexString("same text");
    // The second text is chained to the last block of the first, so equal texts give different
    // digits within one open.
    EXPECT_NE(first, second);
    closeStringCipher();
    ASSERT_EQ(1, openStringCipher());
    EXPECT_EQ(first, encryptToHexString("same text"));
    closeStringCipher();

    // Reading back in the same order restores both.
    ASSERT_EQ(1, openStringCipher());
    // The second string can be read only after the first, because its first block needs the last
    // cipher block of the one before.
    std::string a, b;
    EXPECT_TRUE(decryptHexString(first, a));
    EXPECT_TRUE(decryptHexString(second, b));
    EXPECT_EQ("same text", a);
    EXPECT_EQ("same text", b);
}

TEST_F(StringCipherTest, OddLastDigitIsIgnored)
{
    ASSERT_EQ(1, openStringCipher());
    const std::string hex = encryptToHexString("abc");
    ASSERT_EQ(1, openStringCipher());
    std::string back;
    // The 32 digits of one block become 33, and the unpaired one is dropped.
    EXPECT_TRUE(decryptHexString(hex + "7", back));
    EXPECT_EQ("abc", back);
}

TEST_F(StringCipherTest, WrongKeyIsNotText)
{
    ASSERT_EQ(1, openStringCipher());
    const std::string hex = encryptToHexString("catalogue value 12.5");
    closeStringCipher();
    // The new key takes effect with the open that follows.
    setCipherKey(keyFromHex(otherKey));
    ASSERT_EQ(1, openStringCipher());
    std::string back;
    // Deciphering with a wrong key gives meaningless bytes, not an error from AES, so the refusal
    // has to come from looking at the result.
    EXPECT_FALSE(decryptHexString(hex, back));
}

TEST_F(StringCipherTest, KeyTableSelection)
{
    setCipherKey(keyFromHex(otherKey), 1);
    // Table 7 was never given a key. Selecting it after table 0 must still cipher with the key of
    // table 0.
    for (int table : {1, 0, 7}) {
        selectCipherKeyTable(table);
        ASSERT_EQ(1, openStringCipher());
        const std::string expected =
            referenceCbcHex(keyFromHex(table == 1 ? otherKey : nistKey), paddedText("pick"));
        EXPECT_EQ(expected, encryptToHexString("pick")) << table;
        closeStringCipher();
    }
}

TEST_F(StringCipherTest, ClosingTwiceAndUsingClosedCipher)
{
    ASSERT_EQ(1, openStringCipher());
    closeStringCipher();
    closeStringCipher();
    testing::internal::CaptureStdout();
    EXPECT_EQ("", encryptToHexString("abc"));
    std::string back = "stale";
    // The digits form one complete block, so the closed cipher is the reason for the refusal and
    // not their length. The old content of back is cleared all the same.
    EXPECT_FALSE(decryptHexString("00112233445566778899aabbccddeeff", back));
    EXPECT_EQ("", back);
    EXPECT_EQ("cipherBlocks ==> the string cipher is not open\n"
              "cipherBlocks ==> the string cipher is not open\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(StringCipherTest, KeyFileLoading)
{
    struct Case {
        const char* name;
        std::string content;
        CipherKeyFileStatus status;
    };
    // White space around the digits is accepted, and so are capital letters. The nonhex case has
    // the right length, 64, to single out its last character. The split case has 65 characters but
    // is reported as not hexadecimal, so a bad character counts before a wrong length.
    const std::vector<Case> cases = {
        {"good", std::string(otherKey) + "\n", CipherKeyFileStatus::Loaded},
        {"upper", "  000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\n",
         CipherKeyFileStatus::Loaded},
        {"short", std::string(otherKey).substr(0, 62), CipherKeyFileStatus::WrongLength},
        {"long", std::string(otherKey) + "00", CipherKeyFileStatus::WrongLength},
        {"empty", "", CipherKeyFileStatus::WrongLength},
        {"nonhex", std::string(otherKey).substr(0, 63) + "g", CipherKeyFileStatus::NotHexadecimal},
        {"split", std::string(otherKey).substr(0, 32) + " " + std::string(otherKey).substr(32),
         CipherKeyFileStatus::NotHexadecimal},
    };
    for (const Case& c : cases) {
        // Each case starts again from the first key, so a failed load can be seen to leave the key
        // in use unchanged.
        clearCipherKeys();
        setCipherKey(keyFromHex(nistKey));
        EXPECT_EQ(c.status, loadCipherKeyFile(writeFile(c.name, c.content))) << c.name;
        EXPECT_TRUE(hasCipherKey());
        ASSERT_EQ(1, openStringCipher());
        const bool loaded = c.status == CipherKeyFileStatus::Loaded;
        EXPECT_EQ(referenceCbcHex(keyFromHex(loaded ? otherKey : nistKey), paddedText("k")),
                  encryptToHexString("k"))
            << c.name;
        closeStringCipher();
    }
    EXPECT_EQ(CipherKeyFileStatus::CannotOpen,
              loadCipherKeyFile(suitePath(testing::TempDir() + "cipher_missing_file")));
    EXPECT_EQ(CipherKeyFileStatus::NoFileNamed, loadCipherKeyFile(""));
    EXPECT_STRNE("", cipherKeyFileStatusText(CipherKeyFileStatus::CannotOpen));
}

TEST_F(StringCipherTest, OpenWithoutKeyFailsAndNeverPrintsAKey)
{
    clearCipherKeys();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, openStringCipher());
    // Both streams are compared in full, so any additional output, a key included, would fail the
    // test.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("openStringCipher ==> no cipher key: No cipher key file is named (set "
              "VANDREL_CIPHER_KEY_FILE)\n",
              testing::internal::GetCapturedStderr());

    // The variable takes a native path, so the result of writeFile is converted back. setenv
    // copies the text, which lets the temporary string go.
    setenv(cipherKeyFileVariable, nativePath(writeFile("env_bad", "abcd")).c_str(), 1);
    testing::internal::CaptureStderr();
    // The reason is now a wrong length instead of a missing file name, so a second message is due.
    EXPECT_EQ(0, openStringCipher());
    EXPECT_EQ("openStringCipher ==> no cipher key: The cipher key file must hold exactly 64 "
              "hexadecimal digits\n",
              testing::internal::GetCapturedStderr());
}

// Each save opens the cipher: a missing key is told once per run, and again
// only when the reason changes.
TEST_F(StringCipherTest, AMissingKeyIsToldOnceUntilTheReasonChanges)
{
    clearCipherKeys();
    unsetenv(cipherKeyFileVariable);
    testing::internal::CaptureStderr();
    // Three failed opens must produce the message once.
    for (int save = 0; save < 3; ++save) EXPECT_EQ(0, openStringCipher());
    EXPECT_EQ("openStringCipher ==> no cipher key: No cipher key file is named (set "
              "VANDREL_CIPHER_KEY_FILE)\n",
              testing::internal::GetCapturedStderr());

    setenv(cipherKeyFileVariable, nativePath(writeFile("env_short", "abcd")).c_str(), 1);
    testing::internal::CaptureStderr();
    // A new reason is told again, but also only once for both attempts.
    for (int save = 0; save < 2; ++save) EXPECT_EQ(0, openStringCipher());
    EXPECT_EQ("openStringCipher ==> no cipher key: The cipher key file must hold exactly 64 "
              "hexadecimal digits\n",
              testing::internal::GetCapturedStderr());
    unsetenv(cipherKeyFileVariable);
}

TEST_F(StringCipherTest, OpenLoadsKeyFileNamedByEnvironment)
{
    clearCipherKeys();
    setenv(cipherKeyFileVariable, nativePath(writeFile("env_good", otherKey)).c_str(), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // With no key set, opening itself loads the file that the variable names, and it succeeds
    // without a message.
    ASSERT_EQ(1, openStringCipher());
    const std::string hex = encryptToHexString("from the environment");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(hasCipherKey());
    EXPECT_EQ(referenceCbcHex(keyFromHex(otherKey), paddedText("from the environment")), hex);
}
