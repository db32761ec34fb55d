/*
 * Encrypts strings to hexadecimal text and back with AES-256 in CBC mode through libgcrypt. One
 * handle serves the whole process: openStringCipher must succeed before encryptToHexString or
 * decryptHexString, which both go through cipherBlocks, and closeStringCipher ends the session.
 * The handle carries the CBC chain from one call to the next, so strings must be decrypted in the
 * order they were encrypted, each sequence starting from a fresh open. Keys come from setCipherKey
 * or from a key file named in the environment.
 */
#include "StringCipher.h"

#include "GcryptLibrary.h"
#include "NativePath.h"

#include <gcrypt.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string.h>

namespace {

constexpr std::size_t blockSize = 16;
constexpr std::size_t keyFileLimit = 4096;  // a key file is tiny

// set is kept apart from the key because no key value is reserved to mean "none".
struct KeySource {
    CipherKey key{};
    bool set = false;
};

// The cipher, its keys and the told-once state belong to the modelling
// program's GUI thread: the model's save and read, the kernel's key
// attributes and the catalogue values encipher there, never on a worker.
gcry_cipher_hd_t cipherHandle = nullptr;
KeySource keySources[2];
int selectedTable = 0;
// Every model save opens the cipher: why there is no key is told once, and
// again only when the reason changes (or the keys are cleared).
bool missingKeyTold = false;
CipherKeyFileStatus missingKeyReason = CipherKeyFileStatus::Loaded;

// Table 1 maps to the first slot and any other number to the second, so the initial selection 0
// shares its slot with table 2.
KeySource& source(int table) { return keySources[table == 1 ? 0 : 1]; }

void printLibraryError(gcry_error_t error)
{
    std::cout << (gcry_err_code(error) & 0xFFFF) << std::endl;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Takes effect at the next openStringCipher; a handle already open keeps the key it was given.
void selectCipherKeyTable(int table) { selectedTable = table; }

void setCipherKey(const CipherKey& key, int table)
{
    KeySource& s = source(table);
    s.key = key;
    s.set = true;
}

bool hasCipherKey(int table) { return source(table).set; }

// explicit_bzero is used because the compiler may drop an ordinary memset of data that is not read
// again. An open handle still holds its own key until closeStringCipher.
void clearCipherKeys()
{
    for (KeySource& s : keySources) {
        explicit_bzero(s.key.data(), s.key.size());
        s.set = false;
    }
    missingKeyTold = false;
}

const char* cipherKeyFileStatusText(CipherKeyFileStatus status)
{
    switch (status) {
    case CipherKeyFileStatus::Loaded:
        return "Cipher key loaded";
    case CipherKeyFileStatus::NoFileNamed:
        return "No cipher key file is named (set VANDREL_CIPHER_KEY_FILE)";
    case CipherKeyFileStatus::CannotOpen:
        return "Cannot open the cipher key file";
    case CipherKeyFileStatus::WrongLength:
        return "The cipher key file must hold exactly 64 hexadecimal digits";
    case CipherKeyFileStatus::NotHexadecimal:
        return "The cipher key file holds a character that is not a hexadecimal digit";
    }
    return "";
}

// The slot changes only when the whole file is valid, so a failed load keeps an earlier key.
CipherKeyFileStatus loadCipherKeyFile(const std::string& path, int table)
{
    if (path.empty()) return CipherKeyFileStatus::NoFileNamed;
    std::ifstream file(nativePath(path), std::ios::binary);
    if (!file) return CipherKeyFileStatus::CannotOpen;
    // Bounds what is read, however large the named file is.
    std::string text(keyFileLimit + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));

    // White space is dropped at both ends only, so a final newline is accepted but a gap between
    // digits counts as a character that is not hexadecimal.
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;

    CipherKeyFileStatus status = CipherKeyFileStatus::Loaded;
    // Characters are checked before the length, so a short file containing a "g" is reported as
    // NotHexadecimal, and an empty one as WrongLength.
    for (std::size_t i = begin; i < end && status == CipherKeyFileStatus::Loaded; ++i)
        if (hexValue(text[i]) < 0) status = CipherKeyFileStatus::NotHexadecimal;
    if (status == CipherKeyFileStatus::Loaded && end - begin != 2 * CipherKey().size())
        status = CipherKeyFileStatus::WrongLength;

    if (status == CipherKeyFileStatus::Loaded) {
        CipherKey key{};
        // Two digits make one byte, the high half first: "a7" gives 10 * 16 + 7 = 167. Both are
        // known to be valid here, so hexValue cannot return -1.
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<std::uint8_t>(hexValue(text[begin + 2 * i]) * 16 +
                                               hexValue(text[begin + 2 * i + 1]));
        setCipherKey(key, table);
        explicit_bzero(key.data(), key.size());
    }
    explicit_bzero(text.data(), text.size());
    return status;
}

CipherKeyFileStatus loadCipherKeyFromEnvironment(int table)
{
    const char* path = std::getenv(cipherKeyFileVariable);
    if (path == nullptr || *path == '\0') return CipherKeyFileStatus::NoFileNamed;
    return loadCipherKeyFile(suitePath(path), table);
}

// Returns 1 when the cipher is ready and 0 otherwise. The old handle is closed first, so after a
// failure no handle is open.
int openStringCipher()
{
    closeStringCipher();  // a fresh open always starts a fresh chain
    if (!ensureGcryptReady()) {
        std::cout << "openStringCipher ==> libgcrypt could not be initialised" << std::endl;
        return 0;
    }
    // A key already in the slot wins over the environment. A key loaded here is stored, so later
    // opens do not read the file again until clearCipherKeys.
    if (!source(selectedTable).set) {
        const CipherKeyFileStatus status = loadCipherKeyFromEnvironment(selectedTable);
        if (status != CipherKeyFileStatus::Loaded) {
            if (!missingKeyTold || missingKeyReason != status)
                std::cerr << "openStringCipher ==> no cipher key: " << cipherKeyFileStatusText(status)
                          << std::endl;
            missingKeyTold = true;
            missingKeyReason = status;
            return 0;
        }
    }

    gcry_error_t error = gcry_cipher_open(&cipherHandle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0);
    if (error != 0 && gcry_err_code(error) == GPG_ERR_CIPHER_ALGO) {
        // The library registers its ciphers when initialised; try once more.
        ensureGcryptReady();
        error = gcry_cipher_open(&cipherHandle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_CBC, 0);
    }
    if (error != 0) {
        printLibraryError(error);
        cipherHandle = nullptr;
        return 0;
    }

    CipherKey key = source(selectedTable).key;
    error = gcry_cipher_setkey(cipherHandle, key.data(), key.size());
    explicit_bzero(key.data(), key.size());
    if (error != 0) {
        printLibraryError(error);
        // Closed so that cipherBlocks cannot run on a handle that has no key.
        closeStringCipher();
        return 0;
    }
    return 1;
}

void closeStringCipher()
{
    if (cipherHandle == nullptr) return;
    gcry_cipher_close(cipherHandle);
    cipherHandle = nullptr;
}

// Returns a new[] buffer that the caller must delete[], and sets length to the padded size; on
// failure it returns null and leaves length alone. The length is rounded up to whole blocks: 17
// becomes (17 + 15) / 16 * 16 = 32. Input of no length gives an empty buffer even when the cipher
// is closed.
unsigned char* cipherBlocks(const unsigned char* buffer, int& length, bool encrypt)
{
    const int n = length;
    const int m = n <= 0 ? 0 : ((n + static_cast<int>(blockSize) - 1) / static_cast<int>(blockSize)) * static_cast<int>(blockSize);
    if (n > 0 && (buffer == nullptr || cipherHandle == nullptr)) {
        std::cout << "cipherBlocks ==> the string cipher is not open" << std::endl;
        return nullptr;
    }
    // The extra zeroed byte lets decryptHexString read the result as a C string even when the
    // plain text fills its last block.
    unsigned char* out = new unsigned char[static_cast<std::size_t>(m) + 1]();
    if (n <= 0) {
        length = m;
        return out;
    }
    unsigned char block[blockSize];
    for (int offset = 0; offset < m; offset += static_cast<int>(blockSize)) {
        const int remaining = n - offset;
        const std::size_t take = remaining >= static_cast<int>(blockSize)
                                     ? blockSize
                                     : static_cast<std::size_t>(remaining);
        // Working on a copy leaves the caller's buffer unchanged, and a short last block is filled
        // up with spaces.
        std::memcpy(block, buffer + offset, take);
        std::memset(block + take, ' ', blockSize - take);
        // A null input makes libgcrypt work in place on block. The chain lives in the handle, so
        // going block by block gives the same bytes as one long call.
        const gcry_error_t error =
            encrypt ? gcry_cipher_encrypt(cipherHandle, block, blockSize, nullptr, 0)
                    : gcry_cipher_decrypt(cipherHandle, block, blockSize, nullptr, 0);
        if (error != 0) {
            printLibraryError(error);
            delete[] out;
            return nullptr;
        }
        std::memcpy(out + offset, block, blockSize);
    }
    length = m;
    return out;
}

std::string encryptToHexString(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    // The text counts up to its first NUL, and that NUL is encrypted too, so decryption can tell
    // the text from the padding. "abc" takes 4 bytes, one block and 32 digits; 16 characters take
    // 17 bytes, two blocks and 64 digits.
    const std::size_t textLength = std::strlen(text.c_str());
    int length = static_cast<int>(textLength + 1);
    unsigned char* plain = new unsigned char[textLength + 1];
    std::memcpy(plain, text.c_str(), textLength + 1);
    unsigned char* cipher = cipherBlocks(plain, length, true);
    delete[] plain;
    if (cipher == nullptr) return std::string();
    std::string hex;
    hex.reserve(2 * static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        hex += digits[cipher[i] >> 4];
        hex += digits[cipher[i] & 0x0F];
    }
    delete[] cipher;
    return hex;
}

// Returns false without text when the cipher fails. It also returns false, with text filled in,
// when a decrypted byte is neither NUL nor printable ASCII, as a wrong key or a chain out of step
// will usually produce. Tabs and accented letters fail this test too. An odd last digit is
// ignored.
bool decryptHexString(const std::string& hex, std::string& text)
{
    text.clear();
    const std::size_t pairs = hex.size() / 2;
    unsigned char* bytes = new unsigned char[pairs + 1]();
    for (std::size_t i = 0; i < pairs; ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        bytes[i] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
    int length = static_cast<int>(pairs);
    unsigned char* plain = cipherBlocks(bytes, length, false);
    delete[] bytes;
    if (plain == nullptr) return false;
    bool printable = true;
    for (int i = 0; i < length; ++i)
        if (plain[i] != 0 && (plain[i] < 0x20 || plain[i] > 0x7E)) printable = false;
    text = reinterpret_cast<const char*>(plain);  // up to the first NUL; m + 1 is always NUL
    delete[] plain;
    return printable;
}
