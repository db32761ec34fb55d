#pragma once

// Short texts enciphered with AES-256-CBC into lower-case hexadecimal and back.
// One process-wide handle: open, run a sequence of calls, close. Every block
// between an open and the next close belongs to one CBC chain starting from an
// all-zero initial vector, so enciphered data is read back by opening afresh
// and repeating the same calls in the same order.
//
// The key is configuration, never part of the program: set it with
// setCipherKey, or load it (64 hexadecimal digits) from a key file with
// loadCipherKeyFile. When the selected key is not set at open, the file named
// by the environment variable VANDREL_CIPHER_KEY_FILE is loaded.
// Keys are never printed or logged.

#include <array>
#include <cstdint>
#include <string>

inline constexpr const char* cipherKeyFileVariable = "VANDREL_CIPHER_KEY_FILE";

using CipherKey = std::array<std::uint8_t, 32>;

// Key sources: table 1 is the first, any other value the second (the
// modelling program selects 0 and so always uses the second).
void selectCipherKeyTable(int table);
void setCipherKey(const CipherKey& key, int table = 0);
bool hasCipherKey(int table = 0);
// Wipes both key sources; a missing key is told again at the next open.
void clearCipherKeys();

enum class CipherKeyFileStatus {
    Loaded,
    NoFileNamed,  // empty path, or the environment variable is not set
    CannotOpen,
    WrongLength,  // not 64 hexadecimal digits
    NotHexadecimal,
};
const char* cipherKeyFileStatusText(CipherKeyFileStatus status);
// The file holds 64 hexadecimal digits (either case), optionally surrounded
// by white space. `path` is a stored (backslash) path. On failure the table
// keeps its previous key.
CipherKeyFileStatus loadCipherKeyFile(const std::string& path, int table = 0);
CipherKeyFileStatus loadCipherKeyFromEnvironment(int table = 0);

// 1 when the handle is open and keyed, 0 on failure. Why no key could be
// had goes to standard error once, and again only when the reason changes.
int openStringCipher();
void closeStringCipher();

// Text up to its first NUL, enciphered with one NUL and blank padding to the
// next 16 bytes; empty on failure.
std::string encryptToHexString(const std::string& text);
// True when the deciphered bytes are all NUL or printable ASCII; `text` gets
// them up to the first NUL (empty on a cipher failure).
bool decryptHexString(const std::string& hex, std::string& text);
// Enciphers or deciphers `length` bytes in 16-byte blocks (the last padded
// with blanks), continuing the open chain. Returns a new[] buffer of the
// rounded length plus one zero byte and sets `length` to the rounded length;
// null on a cipher failure.
unsigned char* cipherBlocks(const unsigned char* buffer, int& length, bool encrypt);
