#pragma once

#include "scan/images/PartialBox.h"

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

class CartImage;
class ImageCore;
class WZCImage;
class XYZim;

// The plain record of a sub-mask as its files store it: 120 bytes,
// little-endian, fields in this order.
struct SubMaskCore {
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t column0 = 0;
    int32_t row0 = 0;
    int32_t regionWidth = 0;
    int32_t regionHeight = 0;
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;
    int32_t setCellCount = 0;
    int32_t wordCount = 0;
    int32_t outlineIs3D = 0;
    int32_t outlineCount = 0;
    int32_t reserved48 = 0;
    int32_t inverted = 0;
    int32_t reserved56 = 0;
    int32_t reserved60 = 0;
    Vector vectorA;
    Vector vectorB;
    int32_t reserved112 = 0;
    int32_t padding116 = 0;

    static constexpr int recordSize = 120;
    void encode(unsigned char* out) const;
    void decode(const unsigned char* in);
};
static_assert(sizeof(SubMaskCore) == SubMaskCore::recordSize);

// An outline point held as a pixel pair.
struct OutlinePixel {
    int16_t column = 0;
    int16_t row = 0;
};

// A selection of pixels of one image (a cloud): a bit set over a region of
// the image, one bit per cell of cellWidth x cellHeight pixels, most
// significant bit first. An inverted sub-mask stands for the pixels whose
// cells are clear, and for every pixel outside its region.
class SubMask : public MyNode<SubMask>, public SubMaskCore {
public:
    SubMask(int column0, int row0, int regionWidth, int regionHeight, int imageWidth, int imageHeight);
    SubMask(int column0, int row0, int regionWidth, int regionHeight, int imageWidth, int imageHeight,
            int cellWidth, int cellHeight);
    // The whole grid, its combined mask words as the bits; the grid is the
    // owner but the sub-mask is not put in its cloud list.
    explicit SubMask(XYZim* grid);
    // A named, empty sub-mask that a record is read into.
    explicit SubMask(const char* name);
    SubMask(const SubMask& other);
    SubMask& operator=(const SubMask&) = delete;
    ~SubMask() override;

    // Ownership.
    void attachToGrid(XYZim* grid);
    void attachToScan(WZCImage* scan);
    bool attachToImage(ImageCore* image);
    void detachOwner()
    {
        gridOwner = nullptr;
        scanOwner = nullptr;
    }
    // Leaves the owner's list of masks too: for a mask deleted by whoever
    // made it rather than by its owner.
    void leaveOwner();
    XYZim* getGridOwner() const { return gridOwner; }
    WZCImage* getScanOwner() const { return scanOwner; }
    std::string getOwnerName() const;
    void getOwnerWindow(int& c0, int& r0, int& c1, int& r1) const;

    // Bits and counts.
    bool testPixel(int row, int column) const;
    int setPixel(int row, int column);
    int clearPixel(int row, int column);
    void clearAll();
    void setAll();
    void invert();
    int andWith(const SubMask& other);
    int recount();
    void keepOnly(const int* flags);
    int fillSquare(int row, int column, int size);
    // Cells of the region: the last cell index a pixel of the region reaches, plus one.
    int64_t cellCount() const;

    // Building from a point grid.
    void fillFromGrid(bool selectAll, XYZim* grid);
    void fillFromIndexList(bool select, const int32_t* indices, int count);
    int copyPartialsFrom(const List<PartialInfo_c>& list);

    // Name and flags.
    const char* getName() const { return name.c_str(); }
    void setName(const char* text);
    bool isActive() const { return active != 0; }
    void setActive(bool value) { active = value ? 1 : 0; }
    bool isModified() const { return modified != 0; }
    bool isSaved() const { return saved != 0; }
    void setTag(intptr_t value) { tag = value; }
    intptr_t getTag() const { return tag; }
    bool isInverted() const { return inverted != 0; }

    uint32_t* getWords() { return words; }
    const uint32_t* getWords() const { return words; }
    const OutlinePixel* getOutline2D() const { return outline2D; }
    const Vector* getOutline3D() const { return outline3D; }
    bool setOutline(const OutlinePixel* points, int count);
    bool setOutline(const Vector* points, int count);
    List<PartialInfo_c>& getPartials() { return partials; }
    const List<PartialInfo_c>& getPartials() const { return partials; }

    // Points through the Cartesian grid of the owning scan image that
    // matches the sub-mask; nothing happens for an inactive sub-mask, without
    // a scan image owner or without a matching grid. drawPoints emits
    // coloured vertices inside the caller's point batch; drawForPicking one
    // named point batch per pixel.
    void drawPoints() const;
    void drawForPicking() const;
    int writeAscii(std::ostream& out, const double* matrix, bool withIntensity) const;
    void deletePoints(bool visible);
    void restorePoints();

    // Records and mask files. The record readers answer 42 on success and
    // 0 (the sub-mask unchanged) for a record that is damaged or cut short.
    int writeRecord(std::ostream& stream) const;
    int readRecord(std::istream& stream);
    int64_t recordSize() const;
    int saveFile(const std::string& path);
    int loadFile(const std::string& path);
    int loadFromDirectory(const std::string& directory);

    static constexpr int recordOk = 42;

private:
    void forEachScanPixel(const std::function<void(const CartImage&, int64_t)>& visit) const;
    void changeDeletionMask(bool keep, bool visible, bool setVisible);
    bool cellBit(int64_t& word, uint32_t& bit, int row, int column) const;
    void freeOutline();

    int active = 1;
    int modified = 1;
    int saved = 0;
    std::string name;
    uint32_t* words = nullptr;
    OutlinePixel* outline2D = nullptr;
    Vector* outline3D = nullptr;
    XYZim* gridOwner = nullptr;
    WZCImage* scanOwner = nullptr;
    intptr_t tag = 0;
    List<PartialInfo_c> partials;
};
