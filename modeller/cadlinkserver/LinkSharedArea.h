#pragma once
// The CAD link's named shared memory areas ("mapfile" for pictures,
// "renderMap" for triangles), in place of the host's named file mappings:
// POSIX shared memory named from the user id and the area name, exactly
// kLinkAreaSize bytes, readable and writable by its owner only. A peer of
// another user cannot attach, and an object of that name that this user
// does not own, that others may open, or that is not a plain shared memory
// object is refused rather than used.

#include <cstddef>
#include <string>

class LinkSharedArea
{
public:
    LinkSharedArea() = default;
    ~LinkSharedArea();
    LinkSharedArea(const LinkSharedArea&) = delete;
    LinkSharedArea& operator=(const LinkSharedArea&) = delete;

    // Creates the area anew (its old contents cleared), maps it and stores
    // the marker 43 at offset 0. False, and no area, on any failure.
    bool create(const std::string& areaName);
    // Attaches to an existing area of this user, as a peer does.
    bool attach(const std::string& areaName);
    void close();

    unsigned char* data() const { return data_; }
    std::size_t size() const { return data_ ? size_ : 0; }
    const std::string& errorText() const { return error_; }

    // The shared memory object's name for an area: "/vandrel.<uid>.<area>".
    static std::string objectName(const std::string& areaName);
    // Removes this user's object of that name (tests, and a clean exit).
    static void unlink(const std::string& areaName);

private:
    bool open(const std::string& areaName, bool creating);

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

// The picture area: "mapfile"; the render area: "renderMap".
LinkSharedArea* createPictureSharedMemory();
LinkSharedArea* createNamedSharedMemory(const std::string& fileName, const std::string& mappingName);
