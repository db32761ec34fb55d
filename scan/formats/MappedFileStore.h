#pragma once

#include <cstdint>
#include <string>

// Process-wide store of memory-mapped views of scan working files (bubble
// images above all). One mapping per file name and kind (writable or
// read-only) is shared by all views of that file and closed when its last
// view is unmapped.
class MappedFileStore {
public:
    // Maps `size` bytes of the file from `offset` (0 = to the end) and answers
    // the view's address, or null. `create`: make or extend the file to
    // offset + size bytes and map it writable. `readOnly`: map for reading
    // only; a missing file is then refused (nothing is created).
    static void* mapScanFile(const std::string& fileName, uint32_t offset, uint32_t size,
                             bool create, bool readOnly);
    // Flushes the first `bytesToFlush` bytes of a view made by mapScanFile,
    // unmaps it and releases its mapping's count. An address the store did
    // not hand out is reported ("oops") and left alone.
    static void unmapScanFile(const std::string& fileName, void* base, uint32_t bytesToFlush);

    // Live views, and the number of views of the mapping registered for a
    // file name (-1 when the name has none).
    static int32_t viewCount();
    static int32_t mappingViews(const std::string& fileName, bool readOnly);
};
