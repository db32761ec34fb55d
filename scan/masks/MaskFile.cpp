// The sub-mask record and the mask files that hold one record each.

#include "SubMask.h"

#include "core/ReplaceFile.h"

#include "core/NativePath.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <vector>

// Core fields, words, outline points and boxes go to and from the stream as raw memory without
// byte swapping, so a big-endian build has to stop here.
static_assert(std::endian::native == std::endian::little, "sub-mask records are little-endian memory images");

// The image is the object's first recordSize bytes, so the order and size of the core fields are
// the file layout.
void SubMaskCore::encode(unsigned char* out) const
{
    std::memcpy(out, this, recordSize);
    // Bytes 116 to 119 go out as zero whatever the object holds there.
    std::memset(out + 116, 0, 4);
}

void SubMaskCore::decode(const unsigned char* in)
{
    std::memcpy(static_cast<void*>(this), in, recordSize);
}

namespace {

// Bytes left between the stream's position and its end; -1 when unknown.
int64_t remainingBytes(std::istream& stream)
{
    const std::streampos here = stream.tellg();
    if (here == std::streampos(-1))
        return -1;
    stream.seekg(0, std::ios::end);
    const std::streampos end = stream.tellg();
    // The position is put back before the result is judged, because readRecord goes on reading
    // from it.
    stream.seekg(here);
    if (end == std::streampos(-1) || !stream)
        return -1;
    return int64_t(end - here);
}

}  // namespace

// Adds up what writeRecord emits, so the two have to change together. With 2 words, four 2D
// outline points and no inversion the core is followed by 8 + 16 = 24 bytes; an inverted record
// with one box has 4 + 16 more.
int64_t SubMask::recordSize() const
{
    int64_t size = SubMaskCore::recordSize + int64_t(std::max(0, wordCount)) * 4;
    if (outlineCount > 0)
        size += int64_t(outlineCount) * (outlineIs3D ? 24 : 4);
    if (inverted)
        size += 4 + int64_t(partials.count) * 16;
    return size;
}

// The order is core, words, outline, boxes, and readRecord depends on it. The result is recordOk
// in every case; a write error shows in the state of the stream.
int SubMask::writeRecord(std::ostream& stream) const
{
    unsigned char core[SubMaskCore::recordSize];
    encode(core);
    stream.write(reinterpret_cast<const char*>(core), sizeof core);
    if (wordCount > 0 && words)
        stream.write(reinterpret_cast<const char*>(words), std::streamsize(wordCount) * 4);
    if (outlineCount > 0) {
        if (outlineIs3D && outline3D)
            stream.write(reinterpret_cast<const char*>(outline3D), std::streamsize(outlineCount) * 24);
        else if (!outlineIs3D && outline2D)
            stream.write(reinterpret_cast<const char*>(outline2D), std::streamsize(outlineCount) * 4);
    }
    // Boxes belong to the record only when the inverted flag is set. Their count goes first
    // because readRecord sizes its buffer from it.
    if (inverted) {
        const int32_t n = partials.count;
        stream.write(reinterpret_cast<const char*>(&n), 4);
        Node<PartialInfo_c>* node = partials.head;
        for (int i = 0; i < n && node; ++i, node = node->nextNode()) {
            const int32_t box[4] = {node->element->column0, node->element->row0, node->element->column1,
                                    node->element->row1};
            stream.write(reinterpret_cast<const char*>(box), sizeof box);
        }
    }
    return recordOk;
}

// Reads everything into locals and touches the object only after the last read and the allocation
// of the new words have succeeded, so a result of 0 leaves the sub-mask as it was.
int SubMask::readRecord(std::istream& stream)
{
    unsigned char raw[SubMaskCore::recordSize];
    if (!stream.read(reinterpret_cast<char*>(raw), sizeof raw))
        return 0;
    SubMaskCore record;
    record.decode(raw);

    // Every count is checked against the region and what is left of the
    // stream before anything is allocated.
    if (record.regionWidth < 0 || record.regionHeight < 0 || record.cellWidth <= 0 || record.cellHeight <= 0)
        return 0;
    // The same formula as wordsForRegion: a 100 by 50 region with 2 by 2 cells gives 5000 / 128 =
    // 39.06, so 40 words, and any other stored count is refused. Doubles keep the products from
    // overflowing an integer.
    const double expectedWords =
        (record.regionWidth == 0 || record.regionHeight == 0)
            ? 0.0
            : std::ceil(double(record.regionWidth) * double(record.regionHeight) / (32.0 * double(record.cellWidth) * double(record.cellHeight)));
    if (record.wordCount < 0 || double(record.wordCount) != expectedWords)
        return 0;
    const int64_t left = remainingBytes(stream);
    const int64_t outlineBytes = record.outlineCount > 0 ? int64_t(record.outlineCount) * (record.outlineIs3D ? 24 : 4) : 0;
    // An inverted record can be asked only for its 4-byte box count here; the boxes are checked
    // once that count is read. An unknown length (-1) skips both checks.
    const int64_t needed = int64_t(record.wordCount) * 4 + outlineBytes + (record.inverted ? 4 : 0);
    if (left >= 0 && left < needed)
        return 0;

    std::vector<uint32_t> bits(size_t(record.wordCount));
    if (record.wordCount > 0 && !stream.read(reinterpret_cast<char*>(bits.data()), std::streamsize(record.wordCount) * 4))
        return 0;
    std::vector<Vector> outline3(record.outlineCount > 0 && record.outlineIs3D ? size_t(record.outlineCount) : 0);
    std::vector<OutlinePixel> outline2(record.outlineCount > 0 && !record.outlineIs3D ? size_t(record.outlineCount) : 0);
    if (!outline3.empty() && !stream.read(reinterpret_cast<char*>(outline3.data()), std::streamsize(outline3.size()) * 24))
        return 0;
    if (!outline2.empty() && !stream.read(reinterpret_cast<char*>(outline2.data()), std::streamsize(outline2.size()) * 4))
        return 0;
    std::vector<int32_t> boxes;
    if (record.inverted) {
        int32_t n = 0;
        if (!stream.read(reinterpret_cast<char*>(&n), 4) || n < 0)
            return 0;
        const int64_t rest = remainingBytes(stream);
        if (rest >= 0 && rest < int64_t(n) * 16)
            return 0;
        boxes.resize(size_t(n) * 4);
        if (n > 0 && !stream.read(reinterpret_cast<char*>(boxes.data()), std::streamsize(n) * 16))
            return 0;
    }

    uint32_t* fresh = nullptr;
    if (record.wordCount > 0) {
        fresh = new (std::nothrow) uint32_t[size_t(record.wordCount)];
        if (!fresh)
            return 0;
        std::memcpy(fresh, bits.data(), size_t(record.wordCount) * 4);
    }
    delete[] words;
    words = fresh;
    // This also brings in the record's outlineCount and outlineIs3D; setOutline below sets both
    // again to match the array it allocates.
    static_cast<SubMaskCore&>(*this) = record;
    if (!outline3.empty())
        setOutline(outline3.data(), int(outline3.size()));
    else if (!outline2.empty())
        setOutline(outline2.data(), int(outline2.size()));
    else {
        // Pixel pairs are 16-bit: corners of larger regions wrap as stored.
        const int16_t left = int16_t(column0), top = int16_t(row0);
        const int16_t right = int16_t(int64_t(column0) + regionWidth - 1);
        const int16_t bottom = int16_t(int64_t(row0) + regionHeight - 1);
        const OutlinePixel corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        setOutline(corners, 4);
    }
    partials.freeNodes(1);
    for (size_t i = 0; i + 3 < boxes.size(); i += 4)
        partials.addTail(new PartialInfo_c(boxes[i], boxes[i + 1], boxes[i + 2], boxes[i + 3]));
    return recordOk;
}

// The flags change only after the commit succeeds, so a failed save leaves modified as it was.
int SubMask::saveFile(const std::string& path)
{
    ReplaceFile file(path);
    if (!file.isOpen())
        return 0;
    writeRecord(file.out());
    if (!file.commit())
        return 0;
    saved = 1;
    modified = 0;
    return 1;
}

// Binary mode keeps line-end translation away from the raw bytes. Anything after the record is not
// looked at.
int SubMask::loadFile(const std::string& path)
{
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        return 0;
    if (readRecord(in) != recordOk)
        return 0;
    saved = 1;
    modified = 0;
    return 1;
}

// The parts are joined as they are, so the directory must bring its own separator: "masks/" and
// the name "roof" give "masks/roof.msk".
int SubMask::loadFromDirectory(const std::string& directory)
{
    return loadFile(directory + name + ".msk");
}
