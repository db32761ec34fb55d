/*
 * Feeds bytes into a libgcrypt MD5 handle and keeps the result in the object once finalize() has
 * read it. The constructor settles early whether a digest is possible: either handle is set or
 * failure is. All the update() overloads end in the unsigned char one, which holds the check
 * against late input. hex_digest() is built on raw_digest(), so both refuse in the same cases.
 */
#include "MD5.h"

#include "GcryptLibrary.h"

#include <gcrypt.h>

#include <cstring>
#include <iostream>

unsigned int MD5::openWithGcrypt(gcry_md_handle** handle)
{
    return gcry_md_open(handle, GCRY_MD_MD5, 0);
}

// Never written by the programs; a test replaces it with no other thread
// running.
MD5::OpenFunction MD5::openHandle = &MD5::openWithGcrypt;

MD5::MD5()
{
    if (!ensureGcryptReady()) {
        failure = true;
        std::cerr << "MD5::MD5:  MD5 is not available from libgcrypt" << std::endl;
        return;
    }
    gcry_md_handle* opened = nullptr;
    const unsigned int error = openHandle(&opened);
    if (error != 0 || opened == nullptr) {
        // An open that failed may still have written to its argument; we
        // own nothing it handed back.
        failure = true;
        std::cerr << "MD5::MD5:  MD5 is not available from libgcrypt: "
                  << gcry_strerror(error) << std::endl;
        // handle stays null here, so the destructor closes nothing and update() writes nothing.
        return;
    }
    handle = opened;
}

MD5::MD5(std::istream& stream) : MD5()
{
    update(stream);
    finalize();
}

MD5::~MD5()
{
    if (handle != nullptr) gcry_md_close(handle);
}

void MD5::update(const unsigned char* input, std::size_t length)
{
    if (finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    // A failed object has no handle, so its input is dropped without a second message.
    if (handle != nullptr && input != nullptr && length > 0) gcry_md_write(handle, input, length);
}

void MD5::update(const char* input, std::size_t length)
{
    update(reinterpret_cast<const unsigned char*>(input), length);
}

void MD5::update(std::istream& stream)
{
    char block[1024];
    // The last read usually comes up short and ends the loop, but gcount() still gives its bytes:
    // 2500 bytes go in as 1024, 1024 and 452.
    while (stream.good()) {
        stream.read(block, sizeof block);
        update(block, static_cast<std::size_t>(stream.gcount()));
    }
}

void MD5::finalize()
{
    if (finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    // Set before the failure test, so that raw_digest() on a failed object reports the failure and
    // not a missing finalize().
    finalized = 1;
    if (failure) return;  // already reported when the handle did not open
    const unsigned char* result = gcry_md_read(handle, GCRY_MD_MD5);
    if (result == nullptr) {
        failure = true;
        std::cerr << "MD5::finalize:  libgcrypt gave no MD5 result" << std::endl;
        return;
    }
    // The result memory belongs to the handle; the copy lets raw_digest() work without it.
    std::memcpy(digest, result, sizeof digest);
}

unsigned char* MD5::raw_digest() const
{
    if (!finalized) {
        std::cerr << "MD5::raw_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return nullptr;
    }
    if (failure) {
        std::cerr << "MD5::raw_digest:  No digest: MD5 failed" << std::endl;
        return nullptr;
    }
    unsigned char* copy = new unsigned char[sizeof digest];
    std::memcpy(copy, digest, sizeof digest);
    return copy;
}

std::string MD5::hex_digest() const
{
    unsigned char* raw = raw_digest();
    if (raw == nullptr) return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * sizeof digest);
    for (std::size_t i = 0; i < sizeof digest; ++i) {
        // High half first: byte 0x3a becomes '3', then 'a'.
        hex += digits[raw[i] >> 4];
        hex += digits[raw[i] & 15];
    }
    delete[] raw;
    return hex;
}
