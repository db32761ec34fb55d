#pragma once
// Named shared memory areas between processes of one user, in place of the
// named file mappings of the CAD link's peers: POSIX shared memory named
// from the user id and the area name ("/vandrel.<uid>.<area>"), of exactly
// the size both sides agree on, readable and writable by its owner only.
// A peer of another user cannot attach, and an object of that name that
// this user does not own, that others may open, that is a symbolic link or
// not a plain shared memory object, or whose size is not the agreed one, is
// refused rather than used.

#include <cstddef>
#include <string>

#include <sys/types.h>

class SharedArea {
public:
    SharedArea() = default;
    ~SharedArea();
    SharedArea(const SharedArea&) = delete;
    SharedArea& operator=(const SharedArea&) = delete;

    // Creates the area anew (old contents cleared, sized exactly `size`
    // bytes) and maps it. False, and no area, on any failure.
    bool create(const std::string& areaName, std::size_t size);
    // Attaches to an existing area of this user, as a peer does; the area
    // must hold exactly `size` bytes.
    bool attach(const std::string& areaName, std::size_t size);
    // Unmaps the area; one made here with removeWhenClosed set is removed
    // too, as a named mapping vanishes with its last handle, unless its name
    // has since been given to another object.
    void close();
    // The side that made an area takes it away when it closes it (at the
    // latest when the program ends), so that no area is left behind in
    // shared memory. A peer that still maps it keeps its mapping.
    void removeWhenClosed() { remove_ = data_ != nullptr; }

    unsigned char* data() const { return data_; }
    std::size_t size() const { return data_ ? size_ : 0; }
    const std::string& errorText() const { return error_; }

    // The shared memory object's name for an area: "/vandrel.<uid>.<area>",
    // a '/' or control character of the area name read as '_'.
    static std::string objectName(const std::string& areaName);
    // Removes this user's object of that name (tests, and a clean exit).
    static void unlink(const std::string& areaName);

private:
    bool open(const std::string& areaName, std::size_t size, bool creating);

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
    std::string name_;
    // The object mapped, to tell it from a later one of the same name.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    bool remove_ = false;
};
