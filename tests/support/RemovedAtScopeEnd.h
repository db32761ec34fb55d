#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// Removes a file or folder by the bytes of its name when the scope ends.
// A QTemporaryDir removes what it holds through QString names, which cannot
// carry bytes that are not UTF-8: a test's file of such a name would be left
// behind, and the temporary folder with it.
class RemovedAtScopeEnd {
public:
    explicit RemovedAtScopeEnd(std::string path) : path_(std::move(path)) {}
    ~RemovedAtScopeEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RemovedAtScopeEnd(const RemovedAtScopeEnd&) = delete;
    RemovedAtScopeEnd& operator=(const RemovedAtScopeEnd&) = delete;

private:
    std::string path_;
};
