#pragma once

#include "NativePath.h"

#include <memory>
#include <ostream>
#include <string>

class QIODevice;

// A user file written in full before it takes the place of any older file
// of that name: a failed, cancelled or killed save leaves the old file as it
// was, and no partial file behind.
//
// Where the file system supports unnamed temporary files (O_TMPFILE: ext4,
// xfs, btrfs, tmpfs) the new contents live in one until commit, so a killed
// save leaves nothing at all. Elsewhere (network shares, FAT) they go to
// "<name>.saving" beside the target (for a name too long to take the suffix,
// the name cut short with a hash of the whole name), locked while a save owns
// it; a later save of the same target takes over and removes a stale one, so
// stale temporaries never pile up: at most that one file per target survives
// a killed save. Commit syncs the data to disk before the rename, keeps the
// permission bits of the file it replaces (0666 less the umask for a new
// file) and, for a symbolic link, replaces the file the link points to.
//
// Names are used as bytes: a name that is not UTF-8 is written as given.
class ReplaceFile {
public:
    // What a target that is a symbolic link gets: its linked file replaced
    // (the link stays), or the save refused, for shared folders such as the
    // temporary one where anybody may plant a link.
    enum LinkHandling {
        FollowLinks,
        RefuseLinks
    };

    // `target` is a suite path. `text` is accepted for the callers' sake:
    // text and binary writes are the same on this platform.
    explicit ReplaceFile(const std::string& target, bool text = false, LinkHandling links = FollowLinks);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    bool isOpen() const;
    // Three ways to write the new contents; a writer uses one of them only
    // (the two streams each keep their own buffer, and both may seek).
    std::ostream& out();
    QIODevice& device();
    // For writers that map the new file or write it at offsets themselves:
    // its descriptor (open for reading and writing, -1 when not open). It
    // belongs to this object: do not close it, and unmap any view of it
    // before commit.
    int descriptor() const;
    // Flushes, syncs and puts the file in place; false (target untouched,
    // temporary gone) when any write or the rename failed.
    bool commit();
    // Drops the new contents.
    void discard();
    // For a working file that its run deletes again (the scan processor's
    // grids and pictures in its temporary folder): commit still puts it in
    // place whole, but does not wait for its data to reach the disk. A power
    // cut may then lose it, which the run survives by making it again; waiting
    // would write gigabytes of short-lived grids that deleting them spares.
    void skipDiskSync();
    // Why the last step failed, for messages; empty after success.
    const std::string& errorText() const;

    // Makes `copy` hold what `source` holds now, replacing any older copy
    // whole; a link to the source is followed. Where the file system allows
    // it the copy is a second name of the same file, which costs neither time
    // nor space: a later save of the source through this class puts a new
    // file in its place and leaves the copy as it was. Elsewhere the bytes are
    // copied. A link under the copy's name is replaced, or where the bytes
    // are copied the copy refused, never written through. False (any older
    // copy untouched) when no copy could be made.
    static bool keepCopy(const std::string& source, const std::string& copy);

    // For tests: false makes saves use the named temporary, as on a file
    // system without unnamed temporaries.
    static void setUnnamedTemporariesAllowed(bool allowed);

private:
    struct State;
    std::unique_ptr<State> d;
};
