#pragma once

// Shared by the reader fuzz targets: the input becomes a stand-in scan file
// in a temporary folder, which a reader converts into a grid there.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace reader_fuzz {

// The folder of this process, made on first use and removed with all that
// the readers left in it (calder's picture, replace-on-commit files) when
// the process ends, so that fuzzing leaves nothing behind.
class Folder {
public:
    Folder() : path_(base() / ("reader_fuzz_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    // Every grid is made durable when it is closed; on a disk that flush,
    // not the reading, would set the pace. A memory file system makes it
    // free, so it is taken unless TMPDIR names another place.
    static std::filesystem::path base()
    {
        const char* chosen = std::getenv("TMPDIR");
        if ((!chosen || !*chosen) && ::access("/dev/shm", W_OK | X_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

inline const std::filesystem::path& folder()
{
    static const Folder dir;
    return dir.path();
}

inline std::string writeInput(const uint8_t* data, size_t size, const char* extension)
{
    const std::string path = (folder() / (std::string("scan") + extension)).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// Progress and messages are not the point; keep the fuzzer's output clean.
class Quiet {
public:
    Quiet() : out_(std::cout.rdbuf(sink_.rdbuf())), err_(std::cerr.rdbuf(sink_.rdbuf())) {}
    ~Quiet()
    {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }

private:
    std::ostringstream sink_;
    std::streambuf* out_;
    std::streambuf* err_;
};

template <class Reader>
void convertAndDescribe(const uint8_t* data, size_t size, const char* extension)
{
    const std::string in = writeInput(data, size, extension);
    if (in.empty())
        return;
    const std::string out = (folder() / "grid.xyz").string();
    Quiet quiet;
    {
        Reader reader(in, out, true);
        reader.convert();
    }
    {
        Reader reader(in, out, false);
        reader.describe();
    }
    // Each input starts from an empty folder: no grid or picture of the
    // previous one stays to be read or replaced.
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(folder() / "grid.JPG", ignored);
}

}  // namespace reader_fuzz
