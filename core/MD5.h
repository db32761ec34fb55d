#pragma once

// RFC 1321 message digest over bytes given in pieces or read from a stream,
// computed by libgcrypt. Open until finalize(); a digest is never reopened.
//
// When libgcrypt cannot give a digest (the library will not initialise, the
// handle does not open, or the result cannot be read) the object is failed:
// it says so once on the error stream, failed() is true, raw_digest() returns
// null and hex_digest() an empty text. A failed digest never reads as some
// fixed value, so a caller comparing digests cannot take it for "unchanged".

#include <cstddef>
#include <istream>
#include <string>

struct gcry_md_handle;

class MD5 {
public:
    // Opens a libgcrypt MD5 handle into *handle and returns libgcrypt's error
    // code, 0 on success. Every new digest opens through openHandle, which is
    // the library's own open unless a test puts a failing one in its place.
    using OpenFunction = unsigned int (*)(gcry_md_handle** handle);
    static OpenFunction openHandle;
    static unsigned int openWithGcrypt(gcry_md_handle** handle);

    MD5();
    // Digests the whole stream, then finalizes.
    explicit MD5(std::istream& stream);
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void update(const unsigned char* input, std::size_t length);
    void update(const char* input, std::size_t length);
    void update(std::istream& stream);
    void finalize();

    // A new[] copy of the 16 digest bytes (the caller delete[]s it); null,
    // with a message on the error stream, before finalize() or when failed.
    unsigned char* raw_digest() const;
    // The 16 digest bytes as 32 lower-case hex digits; empty, with the same
    // messages as raw_digest(), before finalize() or when failed.
    std::string hex_digest() const;

    bool isFinalized() const { return finalized != 0; }
    // True when no digest can come from this object (see above).
    bool failed() const { return failure; }
    bool ok() const { return !failure; }

private:
    gcry_md_handle* handle = nullptr;
    unsigned char digest[16] = {};
    unsigned char finalized = 0;
    bool failure = false;
};
