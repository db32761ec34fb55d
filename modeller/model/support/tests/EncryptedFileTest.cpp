/*
 * Checks that EncryptedFile writes the kernel's text as enciphered hexadecimal lines and reads the
 * same tokens back, alone and through saveEncryptedKernelFile and restoreKernelFile. The fixture
 * starts the modeller, sets a test key and gives each test its own directory. Expected cipher text
 * comes from referenceLines, which does the chaining itself with libgcrypt, so the writer is not
 * checked against its own code. Later tests cover the limits of reading and writing, saves that
 * fail and must leave the old file, a second file opened beside the first, and the trace in the
 * run log.
 */
#include "core/GcryptLibrary.h"
#include "core/NativePath.h"
#include "core/StringCipher.h"
#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/model/support/EncryptedFile.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include <gcrypt.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// NIST SP 800-38A AES-256 key; the tests set their own key, the program's
// comes from its configuration.
CipherKey nistKey()
{
    const char* hex = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
    CipherKey key{};
    // Two digits make one byte, the high digit first; the loop is bounded by the key's size, so
    // the string needs at least twice as many digits.
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    return key;
}

std::vector<unsigned char> padded(const std::string& line)
{
    std::vector<unsigned char> bytes(line.begin(), line.end());
    // The zero byte ends the text and is added even when the line already fills its blocks: 15
    // characters become 16 bytes, but 16 characters become 32, the zero byte being followed by 15
    // blanks.
    bytes.push_back(0);
    while (bytes.size() % 16 != 0)
        bytes.push_back(' ');
    return bytes;
}

// AES-256 in ECB mode, chained by hand from a zero vector across all lines:
// the file's lines, hexadecimal, as an independent reference.
std::vector<std::string> referenceLines(const std::vector<std::string>& plain)
{
    // The library has to be initialised before the first cipher handle is opened.
    EXPECT_TRUE(ensureGcryptReady());
    gcry_cipher_hd_t ecb = nullptr;
    EXPECT_EQ(gcry_cipher_open(&ecb, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_ECB, 0), 0u);
    const CipherKey key = nistKey();
    EXPECT_EQ(gcry_cipher_setkey(ecb, key.data(), key.size()), 0u);
    // Lives outside the loop over the lines, so the last cipher block of one line enters the first
    // block of the next. Starting it afresh for each line would match only the first line of a
    // file.
    unsigned char chain[16] = {};
    std::vector<std::string> out;
    for (const std::string& line : plain) {
        const std::vector<unsigned char> bytes = padded(line);
        std::string hex;
        for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
            unsigned char block[16];
            for (int i = 0; i < 16; ++i)
                block[i] = bytes[offset + i] ^ chain[i];
            // A null input of length 0 makes libgcrypt encrypt the buffer in place. The cipher
            // block is then copied to chain, ready to be XORed into the next plain block.
            gcry_cipher_encrypt(ecb, block, 16, nullptr, 0);
            std::memcpy(chain, block, 16);
            // Two hexadecimal digits and the terminating zero that snprintf writes.
            char digits[3];
            for (unsigned char b : block) {
                std::snprintf(digits, sizeof digits, "%02x", b);
                hex += digits;
            }
        }
        out.push_back(hex);
    }
    gcry_cipher_close(ecb);
    return out;
}

std::vector<std::string> fileLines(const std::string& path)
{
    std::ifstream in(nativePath(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string fileText(const std::string& path)
{
    // Binary mode leaves line ends as they are, so the tests compare the exact bytes of a file.
    std::ifstream in(nativePath(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class EncryptedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(api_start_modeller(0).ok());
        api_set_int_option("show_warning_msg", 0);
        selectCipherKeyTable(0);
        // Set again for every test, because some tests change the key or clear it and TearDown
        // clears it as well.
        setCipherKey(nistKey(), 0);
        // The process id and the test name keep the directories of test programs running at the
        // same time apart.
        dir = fs::temp_directory_path() / ("sae_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave the string cipher open, so it is closed
        // here before the next test starts.
        closeStringCipher();
        clearCipherKeys();
        api_stop_modeller();
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return suitePath((dir / name).string()); }

    // A .sae file of the given plain lines (the end marker added), enciphered
    // as the writer does.
    std::string writeSae(const std::string& name, std::vector<std::string> plain, bool withEnd = true)
    {
        // The marker is optional for a restore: PathsThatAreNotRestored writes a body's lines
        // without it and expects the body back.
        if (withEnd)
            plain.push_back("End-of-ACIS-data");
        // The stream closes as the function returns, so the caller finds the whole file on disk.
        std::ofstream out(nativePath(path(name)));
        for (const std::string& line : referenceLines(plain))
            out << line << '\n';
        return path(name);
    }

    // A small body's plain lines as the kernel writes them.
    std::vector<std::string> bodyLines(const char* product = nullptr)
    {
        BODY* body = nullptr;
        EXPECT_TRUE(api_make_cuboid(1, 2, 3, body).ok());
        ENTITY_LIST list;
        list.add(body);
        // The file info is set before the save, so that the product id is part of the lines
        // returned. With a null product the info stays as it is.
        if (product) {
            FileInfo info;
            info.set_product_id(product);
            api_set_file_info(FileInfo::FileId, info);
        }
        EncryptedFile writer(path("lines.sae"), EncryptedFile::Writing);
        EXPECT_TRUE(api_save_entity_list_file(&writer, list).ok());
        // Copied before the writer is discarded: only the plain lines are wanted here, not a file.
        // They end with the body's last record, without the end marker.
        std::vector<std::string> lines = writer.lines();
        writer.discard();
        return lines;
    }

    fs::path dir;
};

TEST_F(EncryptedFiles, LinesArePaddedToWholeBlocksAndChainedThroughTheFile)
{
    const std::string fifteen = " abcdefghijklmn";   // 15 characters
    const std::string sixteen = " abcdefghijklmno";  // 16 characters
    {
        EncryptedFile writer(path("blocks.sae"), EncryptedFile::Writing);
        ASSERT_TRUE(writer.usable());
        // The leading blank is skipped because the writer puts one before each token itself; the
        // line in the file then equals the whole string.
        writer.write_id(fifteen.c_str() + 1, 0);
        writer.write_newline();
        writer.write_id(sixteen.c_str() + 1, 0);
        writer.write_newline();
        // finish adds the end marker, which is why two written lines give three in the file.
        ASSERT_TRUE(writer.finish());
    }
    const std::vector<std::string> lines = fileLines(path("blocks.sae"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 32u);  // 15 characters and the zero byte
    EXPECT_EQ(lines[1].size(), 64u);  // 16 characters, then the zero byte and 15 blanks
    EXPECT_EQ(lines, referenceLines({fifteen, sixteen, "End-of-ACIS-data"}));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), std::string::npos);

    // The second line's second block holds the zero byte and 15 blanks.
    ASSERT_EQ(openStringCipher(), 1);
    std::string text;
    EXPECT_TRUE(decryptHexString(lines[0], text));
    EXPECT_EQ(text, fifteen);
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < lines[1].size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(lines[1].substr(i, 2), nullptr, 16)));
    // The second line goes through cipherBlocks as raw bytes, because the text from
    // decryptHexString ends before the zero byte and would not show the padding.
    int length = static_cast<int>(bytes.size());
    unsigned char* plain = cipherBlocks(bytes.data(), length, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 16), sixteen);
    EXPECT_EQ(plain[16], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain) + 17, 15), std::string(15, ' '));
    // The caller owns the array that cipherBlocks returns.
    delete[] plain;
    closeStringCipher();
}

TEST_F(EncryptedFiles, ALineDecipheredWithoutItsPredecessorLosesOnlyItsFirstBlock)
{
    const std::string second = " 0123456789abcdefghijklmnopqrstuvwxyz";
    const std::vector<std::string> lines = referenceLines({" first line", second});
    ASSERT_EQ(openStringCipher(), 1);
    std::string text;
    // A plain block is the deciphered block XORed with the cipher block before it. For the first
    // block that predecessor is in the skipped line, so its 16 characters are lost. The 37
    // characters and the zero byte fill three blocks, and the second and third find their
    // predecessors within the line.
    decryptHexString(lines[1], text);
    closeStringCipher();
    // Without this check a shorter text would make substr throw instead of failing the test.
    ASSERT_GE(text.size(), 16u);
    EXPECT_NE(text.substr(0, 16), second.substr(0, 16));
    EXPECT_EQ(text.substr(16), second.substr(16));
}

TEST_F(EncryptedFiles, ABodyComesBackAndItsPlainLinesAreTheKernelsText)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, body).ok());
    ENTITY_LIST list;
    list.add(body);
    ASSERT_TRUE(saveEncryptedKernelFile(path("box.sae"), list));

    std::string sat;
    // The same entities in the kernel's plain text form, as the reference for the deciphered
    // lines.
    ASSERT_TRUE(save_entity_list_to_string(sat, TRUE, list).ok());
    std::vector<std::string> satLines;
    std::istringstream in(sat);
    for (std::string line; std::getline(in, line);)
        satLines.push_back(line);

    ASSERT_EQ(openStringCipher(), 1);
    std::vector<std::string> plain;
    // Every line is deciphered, even the info line that is not compared, because the chain needs
    // each predecessor.
    for (const std::string& hex : fileLines(path("box.sae"))) {
        std::string text;
        decryptHexString(hex, text);
        plain.push_back(text);
    }
    closeStringCipher();
    // An ASSERT, since the loop below indexes both vectors by the size of the first.
    ASSERT_EQ(plain.size(), satLines.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i != 1) {  // the info line holds the time of the save
            EXPECT_EQ(plain[i], satLines[i]) << i;
        }
    }
    EXPECT_EQ(plain.back(), "End-of-ACIS-data");

    // Restored, with the empty product id the default file info carries.
    ENTITY_LIST back;
    ASSERT_TRUE(restoreKernelFile(path("box.sae"), back));
    ASSERT_EQ(back.count(), 1);
    EXPECT_NE(dynamic_cast<BODY*>(back[0]), nullptr);
    FileInfo info;
    api_get_file_info(info);
    EXPECT_STREQ(info.product_id(), "");
    EXPECT_STREQ(info.acis_version(), "kernel 6.0");

    // The same entities from the plain text file.
    std::ofstream(nativePath(path("box.sat"))) << sat;
    ENTITY_LIST fromText;
    ASSERT_TRUE(restoreKernelFile(path("box.sat"), fromText));
    EXPECT_EQ(fromText.count(), 1);
}

TEST_F(EncryptedFiles, PathsThatAreNotRestored)
{
    const std::vector<std::string> lines = bodyLines("Pyx");
    writeSae("valve.sae", lines, false);
    // The copy has the same bytes, so its refusal further down is due to the name alone.
    fs::copy_file(dir / "valve.sae", dir / "valve.SAE");
    ENTITY_LIST list;
    EXPECT_TRUE(restoreKernelFile(path("valve.sae"), list));
    EXPECT_EQ(list.count(), 1);
    FileInfo info;
    api_get_file_info(info);
    EXPECT_STREQ(info.product_id(), "Pyx");

    // "sae" is compared exactly: the upper-case name is read as plain text.
    ENTITY_LIST other;
    EXPECT_FALSE(restoreKernelFile(path("valve.SAE"), other));
    EXPECT_FALSE(restoreKernelFile("", other));
    EXPECT_FALSE(restoreKernelFile(path("missing.sae"), other));
    EXPECT_FALSE(restoreKernelFile(path("missing.sat"), other));
    // A restore that fails adds nothing to the caller's list, and four of them have run by now.
    EXPECT_EQ(other.count(), 0);

    // Another key deciphers nothing the kernel can read.
    CipherKey wrong = nistKey();
    // One changed bit is enough, as AES gives unrelated blocks for a different key.
    wrong[0] ^= 1;
    setCipherKey(wrong, 0);
    EXPECT_FALSE(restoreKernelFile(path("valve.sae"), other));
    // No key configured: nothing is read.
    clearCipherKeys();
    EXPECT_FALSE(restoreKernelFile(path("valve.sae"), other));
    EXPECT_EQ(other.count(), 0);
}

TEST_F(EncryptedFiles, EveryTokenReadsBackAsWritten)
{
    const std::string file = path("tokens.sae");
    {
        // The inner block ends the writer's life before the reader opens the same file.
        EncryptedFile w(file, EncryptedFile::Writing);
        ASSERT_TRUE(w.usable());
        w.write_header(600, 2, 1, 0);
        // Consecutive identifiers are joined by a hyphen: plane and surface read back as one
        // identifier of 5 + 1 + 7 = 13 characters.
        w.write_id("plane", 0);
        w.write_id("surface", 0);
        // The text for false comes first, so TRUE writes on and FALSE writes off. The reader has
        // to be given the texts in the same order.
        w.write_logical(TRUE, "off", "on");
        w.write_logical(FALSE, "off", "on");
        w.write_enum(REVERSED, sense_table);
        w.write_char('x');
        w.write_char(' ');
        w.write_short(-123);
        w.write_long(1234567890123L);
        // The reals are compared exactly on reading, so their text has to carry enough digits to
        // give the same float or double again.
        w.write_float(123456.789f);
        w.write_double(0.1);
        w.write_string("two words");
        w.write_string("", 0);
        w.write_long(5);
        // The count limits what is written: the reader gets cut with a length of 3.
        w.write_string("cut here", 3);
        w.write_position(SPAposition(1, -2.5, 1e-300));
        w.write_vector(SPAvector(0, 0, 1));
        w.write_pointer(12);
        w.write_pointer(-1);
        w.write_subtype_start();
        w.write_id("ref", 0);
        w.write_subtype_end();
        w.write_unknown_entity("ignored");
        w.write_terminator();
        // The header is one line and everything up to the terminator the other; the end marker
        // follows only with finish.
        ASSERT_EQ(w.lines().size(), 2u);
        // The 26 characters are 14 for the identifier and its blank, 3 for on, 4 for off and 5
        // that stop inside the enumeration's text.
        EXPECT_EQ(w.lines()[1].substr(0, 26), " plane-surface on off reve");
        ASSERT_TRUE(w.finish());
    }
    // From here the calls mirror the writes in order. Nothing in the file names a token's type, so
    // a read left out or swapped would shift all that follow.
    EncryptedFile r(file, EncryptedFile::Reading);
    ASSERT_TRUE(r.usable());
    int version = 0, records = 0, entities = 0, flags = -1;
    ASSERT_TRUE(r.read_header(version, records, entities, flags));
    EXPECT_EQ(version, 600);
    EXPECT_EQ(records, 2);
    EXPECT_EQ(entities, 1);
    EXPECT_EQ(flags, 0);
    char id[64];
    EXPECT_EQ(r.read_id(id, sizeof id), 13);
    EXPECT_STREQ(id, "plane-surface");
    EXPECT_TRUE(r.read_logical("off", "on"));
    EXPECT_FALSE(r.read_logical("off", "on"));
    EXPECT_EQ(r.read_enum(sense_table), REVERSED);
    EXPECT_EQ(r.read_char(), 'x');
    EXPECT_EQ(r.read_char(), ' ');
    EXPECT_EQ(r.read_short(), -123);
    EXPECT_EQ(r.read_long(), 1234567890123L);
    EXPECT_EQ(r.read_float(), 123456.789f);
    EXPECT_EQ(r.read_double(), 0.1);
    char text[32];
    EXPECT_EQ(r.read_string(text, sizeof text), 9);
    EXPECT_STREQ(text, "two words");
    std::strcpy(text, "stale");
    EXPECT_EQ(r.read_string(text, sizeof text), 0);
    EXPECT_STREQ(text, "");  // not what the buffer held
    EXPECT_EQ(r.read_long(), 5) << "an empty string is followed by the next token";
    int length = 0;
    char* block = r.read_string(length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(block, "cut");
    // The block returned by this form of read_string belongs to the caller and is freed with the
    // kernel's own delete.
    ACIS_DELETE[] block;
    const SPAposition p = r.read_position();
    EXPECT_EQ(p.x(), 1);
    EXPECT_EQ(p.y(), -2.5);
    EXPECT_EQ(p.z(), 1e-300);
    const SPAvector v = r.read_vector();
    EXPECT_EQ(v.z(), 1);
    EXPECT_EQ(r.read_pointer(), 12);
    EXPECT_EQ(r.read_pointer(), -1);
    EXPECT_TRUE(r.read_subtype_start());
    EXPECT_EQ(r.read_id(id, sizeof id), 3);
    EXPECT_STREQ(id, "ref");  // not joined inside a subtype block
    EXPECT_TRUE(r.read_subtype_end());
    EXPECT_EQ(r.read_unknown_entity(), 0);
    EXPECT_EQ(r.read_id(id, sizeof id), 1);
    EXPECT_STREQ(id, "#");
    EXPECT_EQ(r.read_id(id, sizeof id), 16);
    EXPECT_STREQ(id, "End-of-ACIS-data");

    // Past the last line every read gives its failure value.
    EXPECT_EQ(r.read_id(id, sizeof id), 0);
    EXPECT_EQ(r.read_long(), 0);
    EXPECT_EQ(r.read_double(), 0.0);
    EXPECT_EQ(r.read_pointer(), -1);
    EXPECT_EQ(r.read_sequence(), -1);
    EXPECT_FALSE(r.read_header(version, records, entities, flags));
    EXPECT_EQ(r.read_string(length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(EncryptedFiles, ASecondHeaderReplacesTheFirst)
{
    EncryptedFile w(path("header.sae"), EncryptedFile::Writing);
    w.write_header(600, 0, 0, 0);
    w.write_id("body", 0);
    w.write_terminator();
    w.write_header(600, 7, 1, 0);
    ASSERT_EQ(w.lines().size(), 2u);
    EXPECT_EQ(w.lines()[0], "600 7 1 0");
    EXPECT_EQ(w.lines()[1], " body #");
    ASSERT_TRUE(w.finish());
    EXPECT_EQ(fileLines(path("header.sae")), referenceLines({"600 7 1 0", " body #", "End-of-ACIS-data"}));
    EXPECT_FALSE(w.finish()) << "written once";
}

TEST_F(EncryptedFiles, SequenceNumbersStayInPlace)
{
    writeSae("sequence.sae", {"-42 $3"}, false);
    EncryptedFile r(path("sequence.sae"), EncryptedFile::Reading);
    // read_sequence looks at the token without taking it and returns it without its sign. Two
    // calls therefore agree, and read_id still finds all three characters of -42.
    EXPECT_EQ(r.read_sequence(), 42);
    EXPECT_EQ(r.read_sequence(), 42);
    char id[16];
    EXPECT_EQ(r.read_id(id, sizeof id), 3);
    EXPECT_STREQ(id, "-42");
    EXPECT_EQ(r.read_pointer(), 3);
}

// Each over-long or out-of-range input fails the read, and so the restore.
TEST_F(EncryptedFiles, ReadsAreBounded)
{
    struct Case {
        const char* what;
        std::string line;
        std::function<void(EncryptedFile&)> read;
    };
    const std::string longToken(300, '7');
    // A string is stored as its length, a blank and its bytes, so 20 short promises 20 bytes where
    // 5 remain, and 9 123456789 does not fit a buffer of 8. Among the numbers, 40000 exceeds
    // 32767, the largest 16-bit short, and 1e300 exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"token longer than the token buffer", " " + longToken, [](EncryptedFile& f) { f.read_long(); }},
        {"real longer than the token buffer", " 1." + longToken, [](EncryptedFile& f) { f.read_double(); }},
        {"identifier longer than the caller's buffer", " abcdefghijklmnopq", [](EncryptedFile& f) {
             char id[8];
             f.read_id(id, sizeof id);
         }},
        {"string longer than the caller's buffer", " 9 123456789", [](EncryptedFile& f) {
             char text[8];
             f.read_string(text, sizeof text);
         }},
        {"string running past its line", " 20 short", [](EncryptedFile& f) {
             char text[64];
             f.read_string(text, sizeof text);
         }},
        {"new string running past its line", " 20 short", [](EncryptedFile& f) {
             int n = 0;
             ACIS_DELETE[] f.read_string(n);
         }},
        {"negative string length", " -3 abc", [](EncryptedFile& f) {
             char text[64];
             f.read_string(text, sizeof text);
         }},
        {"short out of range", " 40000", [](EncryptedFile& f) { f.read_short(); }},
        {"long out of range", " 99999999999999999999", [](EncryptedFile& f) { f.read_long(); }},
        {"float out of range", " 1e300", [](EncryptedFile& f) { f.read_float(); }},
        {"header value out of range", "600 1 1 99999999999", [](EncryptedFile& f) {
             int a, b, c, d;
             f.read_header(a, b, c, d);
         }},
        {"unknown enumeration text", " sideways", [](EncryptedFile& f) { f.read_enum(sense_table); }},
        {"pointer without its mark", " 12", [](EncryptedFile& f) { f.read_pointer(); }},
    };
    for (const Case& c : cases) {
        writeSae("bounded.sae", {c.line}, false);
        EncryptedFile f(path("bounded.sae"), EncryptedFile::Reading);
        // Makes sure that the exception expected next comes from the read and not from a file that
        // failed to open.
        ASSERT_TRUE(f.usable());
        EXPECT_THROW(c.read(f), acis_exception) << c.what;
    }

    // A file line longer than the line buffer, through the whole restore:
    // tokens the kernel skips before a record's end, first within the bound,
    // then beyond it.
    std::vector<std::string> lines = bodyLines();
    ASSERT_GE(lines.size(), 3u);
    ENTITY_LIST list;
    std::vector<std::string> padded = lines;
    // A reference into the vector, so both insertions below change the line that writeSae gets.
    // The vector hides the function padded within this test.
    std::string& record = padded.back();
    ASSERT_EQ(record.substr(record.size() - 2), " #");
    std::string filler;
    // 3500 times two characters make 7000, or about 14000 hexadecimal digits in the file. The 2000
    // characters inserted later add another 4000 digits, which takes the line past lineBufferSize.
    for (int i = 0; i < 3500; ++i)
        filler += " q";
    // Inserted before the closing blank and hash, so that the record still ends with its
    // terminator.
    record.insert(record.size() - 2, filler);
    writeSae("long.sae", padded, false);
    EXPECT_TRUE(restoreKernelFile(path("long.sae"), list));
    EXPECT_EQ(list.count(), 1);
    // Emptied so that the count of 0 below speaks for the second restore alone.
    list.clear();
    record.insert(record.size() - 2, filler.substr(0, 2000));
    writeSae("long.sae", padded, false);
    EXPECT_GT(fileLines(path("long.sae")).back().size(), static_cast<std::size_t>(EncryptedFile::lineBufferSize));
    EXPECT_FALSE(restoreKernelFile(path("long.sae"), list));
    EXPECT_EQ(list.count(), 0);
    // An over-long string inside a record.
    lines[1] = " 5000 " + std::string(5000, 'p') + " 10 kernel 6.0 0 ";
    writeSae("string.sae", lines, false);
    EXPECT_FALSE(restoreKernelFile(path("string.sae"), list));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(EncryptedFiles, AWriteTheReaderCouldNotTakeBackFailsTheSaveAndKeepsTheOldFile)
{
    const std::string file = path("kept.sae");
    // The unnamed stream is destroyed at the end of this statement, so the old contents are on
    // disk before a writer is made.
    std::ofstream(nativePath(file)) << "old contents\n";
    struct Case {
        const char* what;
        std::function<void(EncryptedFile&)> write;
    } cases[] = {
        {"line longer than the reader's", [](EncryptedFile& w) {
             // The text alone has the greatest length a line may have; the count and the blanks
             // written with it take the line over.
             const std::string text(EncryptedFile::longestWrittenLine, 'q');
             w.write_string(text.c_str());
         }},
        {"zero character", [](EncryptedFile& w) { w.write_char('\0'); }},
        {"zero byte inside a counted string", [](EncryptedFile& w) { w.write_string("a\0b", 3); }},
        {"enumeration value without a text", [](EncryptedFile& w) { w.write_enum(7, sense_table); }},
    };
    // Opening a writer leaves the existing file alone, and after a refused write finish returns
    // false, so the old contents survive. The zero bytes are refused because a zero byte is what
    // ends a line's text on reading.
    for (const Case& c : cases) {
        EncryptedFile w(file, EncryptedFile::Writing);
        w.write_header(600, 0, 0, 0);
        EXPECT_THROW(c.write(w), acis_exception) << c.what;
        EXPECT_FALSE(w.finish()) << c.what;
        EXPECT_EQ(fileText(file), "old contents\n") << c.what;
    }

    // The longest line the reader takes back is written and read.
    {
        EncryptedFile w(file, EncryptedFile::Writing);
        // write_id adds one blank, so this text makes a line of exactly longestWrittenLine
        // characters. Enciphered, it fills the reader's line buffer to the last digit.
        const std::string text(EncryptedFile::longestWrittenLine - 1, 'q');
        w.write_id(text.c_str(), 0);
        w.write_newline();
        ASSERT_TRUE(w.finish());
    }
    EXPECT_EQ(fileLines(file)[0].size(), static_cast<std::size_t>(EncryptedFile::lineBufferSize));
    EncryptedFile r(file, EncryptedFile::Reading);
    std::vector<char> id(EncryptedFile::lineBufferSize);
    EXPECT_EQ(r.read_id(id.data(), static_cast<int>(id.size())), EncryptedFile::longestWrittenLine - 1);
}

TEST_F(EncryptedFiles, AFailedKernelSaveWritesNothing)
{
    const std::string file = path("failed.sae");
    std::ofstream(nativePath(file)) << "old contents\n";
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    ENTITY_LIST list;
    list.add(body);
    // The failure is used up by one call: the same save right after it succeeds and replaces the
    // file.
    kernel_fail_next("api_save_entity_list_file", 1401);
    EXPECT_FALSE(saveEncryptedKernelFile(file, list));
    EXPECT_EQ(fileText(file), "old contents\n");
    EXPECT_TRUE(saveEncryptedKernelFile(file, list));
    EXPECT_NE(fileText(file), "old contents\n");
}

TEST_F(EncryptedFiles, OnlyOneEncipheredFileIsOpenAtATime)
{
    writeSae("one.sae", bodyLines(), false);
    EncryptedFile first(path("one.sae"), EncryptedFile::Reading);
    ASSERT_TRUE(first.usable());
    // first is still open, so second is refused, and the restore through it fails without
    // advancing the chain that first depends on.
    EncryptedFile second(path("one.sae"), EncryptedFile::Reading);
    EXPECT_FALSE(second.usable());
    ENTITY_LIST list;
    EXPECT_FALSE(api_restore_entity_list_file(&second, list).ok());
    // The first one's chain is whole.
    EXPECT_TRUE(api_restore_entity_list_file(&first, list).ok());
    EXPECT_EQ(list.count(), 1);
}

}  // namespace

namespace {

TEST_F(EncryptedFiles, OpenedFilesAreTracedWhileTheTreesFlagIsSet)
{
    writeSae("traced.sae", bodyLines(), false);
    const std::string log = (dir / "run.log").string();
    // runLog is shared by the whole program, so it is closed before it is pointed at this test's
    // file. Closing a stream that is not open sets its fail bit, which clear removes.
    runLog.close();
    runLog.clear();
    runLog.open(log, std::ios::out | std::ios::trunc);
    ENTITY_LIST list;
    // The same restore runs with the flag off and then on. The log must hold exactly one line,
    // which shows that the first run wrote nothing.
    rotVkNodeDebug = false;
    EXPECT_TRUE(restoreKernelFile(path("traced.sae"), list));
    rotVkNodeDebug = true;
    EXPECT_TRUE(restoreKernelFile(path("traced.sae"), list));
    // The flag is global and would otherwise stay set for the tests that follow.
    rotVkNodeDebug = false;
    // Closing flushes the log, so the comparison below reads all of it.
    runLog.close();
    // The log names the file as this system writes paths.
    EXPECT_EQ(fileText(suitePath(log)), "Opened file: " + nativePath(path("traced.sae")) + "\n");
}

}  // namespace
