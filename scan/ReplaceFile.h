#pragma once

#include <fstream>
#include <string>

// A binary file written beside its target and renamed over it only when
// complete, so that a failed write leaves any older file untouched.
class ReplaceFile
{
public:
    explicit ReplaceFile(const std::string& target, bool text = false);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool isOpen() const { return stream.is_open(); }
    std::ofstream& out() { return stream; }
    // Flushes, closes and renames; false (temporary removed) when any write failed.
    bool commit();
    // Drops the temporary.
    void discard();

private:
    std::string targetPath;
    std::string temporaryPath;
    std::ofstream stream;
    bool done = false;
};

// True when a file of that name can be opened for reading.
bool fileExists(const std::string& path);
