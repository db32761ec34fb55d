#include "MD5.h"

#include "GcryptLibrary.h"

#include <gcrypt.h>

#include <cstring>
#include <iostream>

MD5::MD5() {
    if (!ensureGcryptReady() || gcry_md_open(&handle, GCRY_MD_MD5, 0) != 0) {
        handle = nullptr;
        std::cerr << "MD5::MD5:  MD5 is not available from libgcrypt" << std::endl;
    }
}

MD5::MD5(std::istream& stream) : MD5() {
    update(stream);
    finalize();
}

MD5::~MD5() {
    if (handle != nullptr) gcry_md_close(handle);
}

void MD5::update(const unsigned char* input, std::size_t length) {
    if (finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    if (handle != nullptr && input != nullptr && length > 0) gcry_md_write(handle, input, length);
}

void MD5::update(const char* input, std::size_t length) {
    update(reinterpret_cast<const unsigned char*>(input), length);
}

void MD5::update(std::istream& stream) {
    char block[1024];
    while (stream.good()) {
        stream.read(block, sizeof block);
        update(block, static_cast<std::size_t>(stream.gcount()));
    }
}

void MD5::finalize() {
    if (finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    if (handle != nullptr) {
        const unsigned char* result = gcry_md_read(handle, GCRY_MD_MD5);
        if (result != nullptr) std::memcpy(digest, result, sizeof digest);
    }
    finalized = 1;
}

unsigned char* MD5::raw_digest() const {
    if (!finalized) {
        std::cerr << "MD5::raw_digest:  Can't get digest if you haven't "
                  << "finalized the digest!" << std::endl;
        return nullptr;
    }
    unsigned char* copy = new unsigned char[sizeof digest];
    std::memcpy(copy, digest, sizeof digest);
    return copy;
}
