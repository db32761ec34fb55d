#pragma once

// Shared by the reader fuzz targets: the input becomes a stand-in scan file
// in a temporary folder, which a reader converts into a grid there.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace reader_fuzz {

inline const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("reader_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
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
    std::filesystem::remove(out);
}

} // namespace reader_fuzz
