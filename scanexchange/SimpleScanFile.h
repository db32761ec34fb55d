#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ReplaceFile;

// One open file with a stream-like interface, used by the block-wise grid
// reader and writer. Mode bits follow the iostream ones: in 1, out 2,
// append 8 (binary is implied). Failures are kept as a state that good()
// reports; nothing throws.
class SimpleScanFile {
public:
    enum Mode : unsigned {
        In = 1,
        Out = 2,
        Append = 8
    };

    SimpleScanFile();
    ~SimpleScanFile();
    SimpleScanFile(const SimpleScanFile&) = delete;
    SimpleScanFile& operator=(const SimpleScanFile&) = delete;

    // Opens `name` (a suite path, translated here). In alone opens an existing
    // file for reading; In|Out opens an existing file for reading and writing;
    // Out alone creates or truncates; `createMissing` with In|Out creates a
    // missing file without truncating an existing one.
    bool open(const std::string& name, unsigned mode, bool createMissing = false);
    // Opens a new, empty file for reading and writing that takes `name`'s
    // place only at commit(): until then any file of that name stays as it
    // was, and a write that is dropped, fails or is killed leaves nothing.
    bool openReplacement(const std::string& name);
    bool isReplacement() const { return replacement_ != nullptr; }
    // Puts the replacement in place (false, and nothing replaced, after any
    // failed write); the file stays open, now under its name.
    bool commit();
    // Drops the replacement; close() and opening another file do the same.
    void discard();
    bool isOpen() const { return fd_ >= 0; }
    void close();
    // Waits for what was written to reach the disk, unless the open file is a
    // working file (skipDiskSync): then the writes are already visible to
    // every reader of the file, which is all a working file needs. A file
    // opened for reading alone never waits.
    void flush();
    // Marks the open file as a working file that its run deletes again, until
    // it is closed: flush and commit do not wait on the disk for it.
    void skipDiskSync();
    void clear()
    {
        failed_ = false;
        atEnd_ = false;
    }
    bool good() const { return fd_ >= 0 && !failed_; }
    bool atEnd() const;
    // origin 0: from the start of the file; 1: from the current position.
    void seek(int64_t offset, int origin);
    void seek(int64_t offset) { seek(offset, 0); }
    int64_t position() const { return pos_; }
    int64_t size() const;
    // Raw transfers at the current position; answer the number of bytes moved.
    // A short read marks the end of the file; a short write fails the device.
    int64_t read(void* buffer, int64_t count);
    int64_t write(const void* buffer, int64_t count);
    void release() { close(); }

private:
    std::unique_ptr<ReplaceFile> replacement_;
    int fd_ = -1;
    int64_t pos_ = 0;
    int64_t base_ = 0;
    bool failed_ = false;
    bool atEnd_ = false;
    bool synced_ = true;
};
