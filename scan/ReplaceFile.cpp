#include "ReplaceFile.h"

#include "core/NativePath.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {
std::atomic<unsigned> temporaryCounter{0};
}

ReplaceFile::ReplaceFile(const std::string& target, bool text) : targetPath(nativePath(target))
{
    temporaryPath = targetPath + ".part" + std::to_string(::getpid()) + "_" + std::to_string(temporaryCounter++);
    stream.open(temporaryPath, text ? std::ios::out | std::ios::trunc
                                    : std::ios::out | std::ios::binary | std::ios::trunc);
}

ReplaceFile::~ReplaceFile()
{
    discard();
}

bool ReplaceFile::commit()
{
    if (done)
        return false;
    stream.flush();
    const bool good = stream.good();
    stream.close();
    done = true;
    if (!good || stream.fail() || std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        std::remove(temporaryPath.c_str());
        return false;
    }
    return true;
}

void ReplaceFile::discard()
{
    if (done)
        return;
    if (stream.is_open())
        stream.close();
    std::remove(temporaryPath.c_str());
    done = true;
}

bool fileExists(const std::string& path)
{
    std::FILE* f = std::fopen(nativePath(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}
