/*
 * Pairs a fixed version text with the host's version number, an atomic that reads 0 until it is
 * set.
 */
#include "ScanLibraryVersion.h"

#include <atomic>

namespace {
std::atomic<int32_t> programVersion{0};
}

const char* scanLibraryVersionText()
{
    return "01.00.00.06";
}

void setScanLibraryProgramVersion(int32_t version)
{
    programVersion.store(version, std::memory_order_relaxed);
}

int32_t scanLibraryProgramVersion()
{
    return programVersion.load(std::memory_order_relaxed);
}
