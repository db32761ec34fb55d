#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Large planes of equal size kept in temporary files with only a band of
// rows (the window) of each in memory. The window may wrap past the last
// row; moving it writes every plane's window back and reads the rows that
// enter it, keeping the rows the old and new window share. The files lie in
// the processor's private working folder.
class TempTileStore {
public:
    TempTileStore();
    ~TempTileStore();
    TempTileStore(const TempTileStore&) = delete;
    TempTileStore& operator=(const TempTileStore&) = delete;

    void setImageSize(int32_t columns, int32_t rows);
    void setWindowSize(int32_t columns, int32_t rows);
    // Allocate a zeroed window into *buffer (freeing what it held), create the
    // plane's file at full size and register the plane; the plane's index,
    // -1 for a null address, or the failed allocation's code. The store frees
    // the window and nulls *buffer when it ends, so *buffer must outlive it.
    int addFloatPlane(float** buffer);
    int addShortPlane(uint16_t** buffer);
    int addBytePlane(uint8_t** buffer);
    int allocateWindow(float** buffer);

    int64_t windowIndex(int32_t row, int32_t column) const;
    bool ensureInWindow(int32_t row, int32_t column);
    bool setDiskMode(bool on);
    void deleteFiles();

    uint32_t getFileId() const { return fileId; }
    int32_t getStartRow() const { return startRow; }
    int32_t getEndRow() const { return endRow; }
    // The file of plane `index` of the list with `tag` ("-F", "-S", "-C").
    std::string planeFileName(const char* tag, int index) const;

private:
    struct Plane {
        void** buffer;
        int width;
        const char* tag;
        int index;
    };
    template <typename T>
    int addPlane(T** buffer, std::vector<Plane>& list, const char* tag);
    bool rowInside(int32_t row) const;
    bool columnInside(int32_t column) const;
    int swapWindows();
    int writeWindow(const Plane& plane);
    int readWindow(const Plane& plane);
    void removePlane(Plane& plane);

    uint32_t fileId = 0;
    bool diskMode = true;
    int32_t fullColumns = 0, fullRows = 0;
    int32_t windowColumns = 0, windowRows = 0;
    int32_t startRow = 0, endRow = 0;
    int32_t startColumn = 0, endColumn = 0;
    int32_t rowShift = 0, columnShift = 0;
    std::string folder;
    std::vector<Plane> floatPlanes, shortPlanes, bytePlanes;
};
