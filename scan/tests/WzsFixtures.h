#pragma once

// Builds raw scan files (.wzs) byte by byte from the record layouts, and
// reads arbitrary bytes as one (for the fuzz target and its corpus).

#include "scan/images/WZCImageCore.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

struct WzsBuilder {
    std::vector<uint8_t> entries;
    std::vector<uint8_t> body;

    void entryHead(int16_t key, uint8_t length, uint8_t text)
    {
        const uint8_t head[16] = {uint8_t(key & 0xFF), uint8_t((uint16_t(key) >> 8) & 0xFF), length, text};
        entries.insert(entries.end(), std::begin(head), std::end(head));
    }
    void addInt(int16_t key, int32_t value)
    {
        entryHead(key, 4, 0);
        std::memcpy(&entries[entries.size() - 12], &value, 4);
    }
    void addDouble(int16_t key, double value)
    {
        entryHead(key, 8, 0);
        std::memcpy(&entries[entries.size() - 12], &value, 8);
    }
    void addString(int16_t key, const std::string& text)
    {
        entryHead(key, uint8_t(text.size()), 1);
        const size_t units = text.size() / 16 + 1;
        const size_t at = entries.size();
        entries.resize(at + units * 16, 0);
        std::memcpy(&entries[at], text.data(), text.size());
    }
    std::vector<uint8_t> header() const
    {
        const uint8_t start[8] = {'W', 'Z', 'S'};
        const uint8_t end[16] = {0xFF, 0xFF};
        // Sized once and copied into (the tail of 8 zero bytes is the
        // vector's own): inserts into a reserved vector make gcc 12 at -O3
        // warn of an overflow on a path it cannot rule out.
        std::vector<uint8_t> h(sizeof start + entries.size() + sizeof end + 8, 0);
        std::memcpy(h.data(), start, sizeof start);
        if (!entries.empty())
            std::memcpy(h.data() + sizeof start, entries.data(), entries.size());
        std::memcpy(h.data() + sizeof start + entries.size(), end, sizeof end);
        h[5] = uint8_t(h.size() & 0xFF);
        h[6] = uint8_t(h.size() >> 8);
        return h;
    }
    static void put32(std::vector<uint8_t>& out, int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t((uint32_t(v) >> (8 * i)) & 0xFF));
    }
    // Direct form of format 14: three header words and 5-byte records.
    void addDirectLine(int32_t w0, int32_t w1, int32_t w2, const std::vector<uint8_t>& records)
    {
        put32(body, w0);
        put32(body, w1);
        put32(body, w2);
        body.insert(body.end(), records.begin(), records.end());
    }
    // A block: header words (h bytes) then the stored sample bytes;
    // compressed blocks are preceded by their stored length.
    void addBlock(const std::vector<int32_t>& words, const std::vector<uint8_t>& stored, bool compressed)
    {
        std::vector<uint8_t> plain;
        for (int32_t w : words)
            put32(plain, w);
        plain.insert(plain.end(), stored.begin(), stored.end());
        if (!compressed) {
            body.insert(body.end(), plain.begin(), plain.end());
            return;
        }
        uLongf n = compressBound(uLong(plain.size()));
        std::vector<uint8_t> packed(n);
        compress(packed.data(), &n, plain.data(), uLong(plain.size()));
        put32(body, int32_t(n));
        body.insert(body.end(), packed.begin(), packed.begin() + long(n));
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> all = header();
        all.insert(all.end(), body.begin(), body.end());
        return all;
    }
    bool write(const std::string& path) const
    {
        const std::vector<uint8_t> all = bytes();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(all.data()), std::streamsize(all.size()));
        return bool(out);
    }
};

// Planes of `records` (interleaved, `size` bytes each) in the stored order:
// planes of the given byte widths, taken from the record in `order`.
inline std::vector<uint8_t> toPlanes(const std::vector<uint8_t>& records, int size,
                                     const std::vector<std::pair<int, int>>& planes)
{
    const size_t n = records.size() / size_t(size);
    std::vector<uint8_t> out;
    for (const auto& [offset, width] : planes)
        for (size_t i = 0; i < n; ++i)
            for (int b = 0; b < width; ++b)
                out.push_back(records[i * size_t(size) + size_t(offset + b)]);
    return out;
}

// Reads the bytes as a raw scan file through the load dispatcher and uses
// what it read; answers the status.
inline int exerciseWzsBytes(const uint8_t* data, size_t size)
{
    char name[] = "/tmp/wzs_exerciseXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return -1;
    close(fd);
    const std::string path = std::string(name) + ".wzs";
    std::rename(name, path.c_str());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    int status = 0;
    {
        WZCImageCore scan;
        LoadBoxList boxes;
        status = scan.loadScanFile(path, boxes, false, 0);
        if (status == 30) {
            volatile uint32_t sum = 0;
            for (int x = 0; x < scan.getSizeX(); ++x)
                for (int y = 0; y < scan.getSizeY(); ++y)
                    sum = sum + scan.rangeAt(x, y) + scan.intensityAt(x, y);
        }
    }
    std::filesystem::remove(path);
    return status;
}
