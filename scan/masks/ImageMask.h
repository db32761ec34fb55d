#pragma once

#include "core/List.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

class QDataStream;

enum MaskType : int {
    UnspecifiedMask = 0,
    NullMask = 1,
    DrawMask = 2,
    DeletionMask = 3,
    MixedPixelMask = 4,
    ThinPointsMask = 5,
    CombinedOredMask = 6,
    ClipMask = 7,
    VolumeClipMask = 8,
    PartialMask = 9,
    LoadSectorMask = 10,
    TooNearMask = 11,
    TooFarMask = 12,
    TooLowMask = 13,
    TooHighMask = 14,
    LongRangeMask = 15,
};

// The display name of a mask type; "(none)" for codes outside the table.
const char* maskTypeName(int type);

// The code a limit mask gives a pixel it leaves out: 'E' too near or too
// low, 'D' too far or too high, 0 for any other kind of mask.
inline int limitCodeOfMaskType(int type)
{
    switch (type) {
    case TooNearMask:
    case TooLowMask:
        return 'E';
    case TooFarMask:
    case TooHighMask:
        return 'D';
    default:
        return 0;
    }
}

// A named, typed bit set, one bit per pixel: a set bit keeps the pixel.
// Pixel (row, column) is bit row * width + column, most significant first.
class ImageMask : public MyNode<ImageMask> {
public:
    using MessageHook = int (*)(const char* text, int kind);

    ImageMask();
    ImageMask(const char* name, int type, int width, int height, bool active, bool visible);
    ImageMask(const char* name, int type, int width, int height, const uint32_t* words, bool active, bool visible);
    ImageMask(const ImageMask& other);
    ImageMask& operator=(const ImageMask& other);
    ~ImageMask() override;

    bool init(const char* name, int type, int width, int height, bool active, bool visible);
    bool initFromWords(const char* name, int type, int width, int height, const uint32_t* words, bool active, bool visible);
    void release();
    void copyFrom(const ImageMask& other);

    int getId() const { return id; }
    int getType() const { return type; }
    const char* getTypeName() const { return maskTypeName(type); }
    const char* getImageName() const { return imageName; }
    const char* getDescription() const { return description; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    bool isActive() const { return active != 0; }
    bool isVisible() const { return visible != 0; }
    int getWordCount() const { return wordCount; }
    // The words to write: the mask counts as changed.
    uint32_t* getWords()
    {
        changed();
        return words;
    }
    const uint32_t* getWords() const { return words; }
    bool isAllocationOk() const { return allocationOk != 0; }
    static int getLastId() { return lastId.load(); }
    // A number that differs from every earlier one of any mask once this
    // mask's bits or size changed: what was drawn from the mask under one
    // stamp needs no redraw while the stamp stays. Never 0.
    uint64_t changeStamp() const;

    void setFlag(bool value) { active = value ? 1 : 0; }
    void toggleActive() { active = active ? 0 : 1; }
    void toggleVisible() { visible = visible ? 0 : 1; }
    void setImageName(const char* text);
    // The older names of the two flags: fill is active, inverted is visible.
    bool getFillFlag() const { return isActive(); }
    void toggleFillFlag() { toggleActive(); }
    bool getInvertFlag() const { return isVisible(); }
    void toggleInvert() { toggleVisible(); }

    // Pixels outside the mask read as clear and are never written.
    int testPixel(int row, int column) const
    {
        if (!inside(row, column))
            return 0;
        const uint64_t i = uint64_t(row) * uint64_t(width) + uint64_t(column);
        return (words[i >> 5] & (0x80000000u >> (i & 31))) ? 1 : 0;
    }
    // The first column from `column` on, below `end`, whose pixel is set
    // (set) or clear (!set) as testPixel reads it, or `end` when there is
    // none: a word of the row at a time, for walking the row's runs.
    int findInRow(int row, int column, int end, bool set) const;
    void setPixel(int row, int column)
    {
        if (inside(row, column))
            setBit(uint64_t(row) * uint64_t(width) + uint64_t(column));
    }
    void clearPixel(int row, int column)
    {
        if (inside(row, column))
            clearBit(uint64_t(row) * uint64_t(width) + uint64_t(column));
    }
    void setBit(uint64_t index)
    {
        if (index < uint64_t(wordCount) * 32) {
            words[index >> 5] |= 0x80000000u >> (index & 31);
            changed();
        }
    }
    void clearBit(uint64_t index)
    {
        if (index < uint64_t(wordCount) * 32) {
            words[index >> 5] &= ~(0x80000000u >> (index & 31));
            changed();
        }
    }
    void setAll(int value);

    ImageMask& operator|=(const ImageMask& other);
    ImageMask& realBitwiseOr(const ImageMask& other);
    ImageMask* operator|(const ImageMask& other) const;

    void getPartial(const ImageMask& source, int column0, int row0, int column1, int row1, bool padWithOnes);
    void subsample(int factor);

    void writeToStream(QDataStream& stream) const;
    bool readFromStream(QDataStream& stream);
    void writeCompressedToStream(QDataStream& stream) const;
    int readCompressedFromStream(QDataStream& stream);
    // A compressed record read in two steps: its fields and its words still
    // compressed, then inflated into a mask. A file's records are read one
    // after another and inflated side by side.
    struct CompressedRecord {
        int width = 0, height = 0, flags = 0, type = 0;
        uint32_t wordCount = 0;
        char name[256] = {};
        std::unique_ptr<uint8_t[]> block;
        uint32_t length = 0;
    };
    // 0 when the record was read whole, 29 when it is damaged or its memory
    // cannot be had (readCompressedFromStream's answers).
    static int readCompressedRecord(QDataStream& stream, CompressedRecord& record);
    // The mask becomes the record, its words inflated: 0, or 29 when the
    // words do not inflate to the record's size (the mask is then as it
    // was). Masks may take their records on several threads at once.
    int takeCompressedRecord(const CompressedRecord& record);
    void writeRecord(std::ostream& stream) const;
    bool readRecord(std::istream& stream, bool swapBytes);

    static void setMessageHook(MessageHook hook) { messageHook = hook; }
    // Whether a host set its own hook (the default says nothing).
    static bool messageHookSet();

    static constexpr const char* unknownImageName = "(XYZim unknown/non-existant.)";

private:
    void changed() { stamp.store(0, std::memory_order_relaxed); }
    bool inside(int row, int column) const
    {
        return words && row >= 0 && column >= 0 && row < height && column < width;
    }
    void buildDescription();
    void storeName(const char* name, const char* nullName);
    bool replaceWords(uint32_t* fresh, int newWidth, int newHeight, int newWordCount);
    static int wordsFor(int width, int height);
    static int message(const char* text);
    // Reads items 1 to 5 of both data-stream records.
    static bool readStreamHeader(QDataStream& stream, int& w, int& h, int& flags, int& t, uint32_t& n, char* name);

    int id = 0;
    int type = NullMask;
    char imageName[256] = {};
    char description[300] = {};
    int width = 0;
    int height = 0;
    uint8_t active = 1;
    uint8_t visible = 1;
    int wordCount = 0;
    uint32_t* words = nullptr;
    uint8_t allocationOk = 1;
    // 0 until read after a change. Atomic: a drawing thread reads the stamp
    // of a mask that a worker may be marking.
    mutable std::atomic<uint64_t> stamp = 0;

    // Masks are made and let go by scans on several threads at once.
    static std::atomic<int> lastId;
    // Installed by the program at start-up, before any worker; read after.
    static MessageHook messageHook;
};
