#include "NativePath.h"

#include <algorithm>

std::string nativePath(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string suitePath(const std::string& nativeForm) {
    std::string result = nativeForm;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}
