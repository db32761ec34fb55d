#pragma once

// RFC 1321 message digest over bytes given in pieces or read from a stream,
// computed by libgcrypt. Open until finalize(); a digest is never reopened.

#include <cstddef>
#include <istream>

struct gcry_md_handle;

class MD5 {
public:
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
    // with a message on the error stream, before finalize().
    unsigned char* raw_digest() const;
    bool isFinalized() const { return finalized != 0; }

private:
    gcry_md_handle* handle = nullptr;
    unsigned char digest[16] = {};
    unsigned char finalized = 0;
};
