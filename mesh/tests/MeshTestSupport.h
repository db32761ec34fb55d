/*
 * Gives file-based mesh tests a scratch folder, helpers that read and write whole files byte for
 * byte, and two closed shapes as text. gtest calls SetUp before each test body and TearDown after
 * it, so folder names an existing directory only in between.
 */
#pragma once
// Small fixtures of the mesh tests: a temporary folder and file helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string readFile(const std::string& path)
{
    // A file that cannot be opened comes back as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class MeshFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mesh_test_XXXXXX";
        // mkdtemp fills in the X's in place, so pattern must be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // The names in the folder, sorted.
    std::string listing() const
    {
        std::string names;
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        for (const auto& n : all)
            names += n + " ";
        // A space follows the last name too: files a and b give "a b ".
        return names;
    }
    std::string folder;
};

inline const char* const tetrahedronSmf =
    "# four corners\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 1 4 3\n";
// Corners +-x, +-y, +-z; outward wound.
inline const char* const octahedronSmf =
    "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nv 0 0 -1\n"
    "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\nf 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";
