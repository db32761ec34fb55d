#pragma once
// The bytes of a file, for tests that check what was written; empty when it
// cannot be read.

#include "core/NativePath.h"

#include <fstream>
#include <iterator>
#include <string>

inline std::string fileContents(const std::string& path)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
