#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A whole file mapped read-only, opened by the bytes of its suite path. The
// stand-in scan libraries read their containers through it: a column or a
// point is then a pointer into the mapping, with no copy and no allocation.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
    MappedFile& operator=(MappedFile&& other) noexcept;

    // False (errno set, nothing mapped) when the file cannot be opened or
    // mapped, or is a directory. An empty file opens with size 0.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return open_; }
    const unsigned char* data() const { return data_; }
    uint64_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    uint64_t size_ = 0;
    bool open_ = false;
};
