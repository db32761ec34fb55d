/*
 * Builds grid files in memory from a short specification, stores and loads them as raw bytes, and
 * gives a test its own directory to keep them in. buildGridFile writes the header and the planes
 * through the put functions; a test can then alter single fields by byte offset before writeBytes,
 * or look at the bytes from readBytes with the get functions. Numbers are copied in the byte order
 * of the machine. Neither put nor get checks an offset, so the caller keeps the whole value inside
 * the vector.
 */
#pragma once

// Byte-level helpers for building and inspecting simple-scan grid files
// in the tests.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace gridfixture {

using Bytes = std::vector<unsigned char>;

// memcpy is used because fields need not be aligned: the doubles of the header start at offset 12,
// which is no multiple of 8.
inline void putI32(Bytes& b, std::size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }
inline void putU32(Bytes& b, std::size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void putF32(Bytes& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); }
inline void putF64(Bytes& b, std::size_t at, double v) { std::memcpy(&b[at], &v, 8); }
inline void putI16(Bytes& b, std::size_t at, int16_t v) { std::memcpy(&b[at], &v, 2); }

inline int32_t getI32(const Bytes& b, std::size_t at)
{
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
inline uint32_t getU32(const Bytes& b, std::size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
inline float getF32(const Bytes& b, std::size_t at)
{
    float v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
inline int16_t getI16(const Bytes& b, std::size_t at)
{
    int16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

// What a grid file announces; the planes are filled by `value`.
struct GridSpec {
    // From version 2 on, buildGridFile also writes byteScale and the image sizes into the header.
    int32_t version = 2;
    int32_t lines = 2;
    int32_t points = 3;
    int32_t storageOrder = 1;
    // Start of the planes. The version 2 header fields reach up to byte 168, so a smaller offset
    // would let the planes overwrite them.
    int32_t dataOffset = 1024;
    uint32_t colourEntries = 0;
    // A value above 0 also appends the range plane, 4 bytes per point.
    float byteScale = 0.0f;
    int32_t imageColumns = 0;
    int32_t imageRows = 0;
    // Written as given, not counted from the points that buildGridFile fills in.
    uint32_t nonZero = 0;
};

// Element i holds intensity 100 + i and point (i, 10 + i, 20 + i); colour
// entry j is 0xC0000000 + j; range element i has value byte 7 * i.
inline Bytes buildGridFile(const GridSpec& s)
{
    const std::size_t n = std::size_t(s.lines) * std::size_t(s.points);
    const std::size_t base = std::size_t(s.dataOffset);
    // Each point takes 14 bytes: 2 for its intensity and 12 for three floats. The default 2 x 3
    // grid has 1024 + 14 * 6 = 1108 bytes, and a range plane adds 24.
    std::size_t size = base + 14 * n + 4 * s.colourEntries + (s.byteScale > 0 ? 4 * n : 0);
    Bytes b(size, 0);
    putI32(b, 0, s.version);
    putI32(b, 4, s.lines);
    putI32(b, 8, s.points);
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity matrix. Its 16 doubles
    // fill bytes 12 to 139, right up to the next field at 140.
    for (int i = 0; i < 16; ++i)
        putF64(b, 12 + 8 * i, i % 5 == 0 ? 1.0 : 0.0);
    putU32(b, 140, s.colourEntries);
    putU32(b, 144, s.nonZero);
    putI32(b, 148, s.dataOffset);
    putI32(b, 152, s.storageOrder);
    if (s.version >= 2) {
        putF32(b, 156, s.byteScale);
        putI32(b, 160, s.imageColumns);
        putI32(b, 164, s.imageRows);
    }
    // Each plane is stored whole before the next. With six points the coordinates start at 1024 +
    // 12 = 1036, and point 1 at 1048.
    for (std::size_t i = 0; i < n; ++i) {
        putI16(b, base + 2 * i, int16_t(100 + i));
        putF32(b, base + 2 * n + 12 * i, float(i));
        putF32(b, base + 2 * n + 12 * i + 4, float(10 + i));
        putF32(b, base + 2 * n + 12 * i + 8, float(20 + i));
    }
    for (uint32_t j = 0; j < s.colourEntries; ++j)
        putU32(b, base + 14 * n + 4 * j, 0xC0000000u + j);
    // Only the first byte of each 4-byte element is set, the rest stay 0. The cast wraps above
    // 255: element 37 gets 259 - 256 = 3.
    if (s.byteScale > 0)
        for (std::size_t i = 0; i < n; ++i)
            b[base + 14 * n + 4 * s.colourEntries + 4 * i] = (unsigned char)(7 * i);
    return b;
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh directory for one test, removed with its files at the end.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/simplescan-test-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        const std::string command = "rm -rf '" + path_ + "'";
        // The empty branch uses up the result of system(): a directory that could not be removed
        // does not fail the test.
        if (std::system(command.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // The names in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        // Directory iteration has no specified order; sorting lets a test compare against a fixed
        // list.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::string path_;
};

}  // namespace gridfixture
