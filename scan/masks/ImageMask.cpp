/*
 * Keeps one bit per pixel in 32-bit words, the first pixel in the most significant bit and the
 * rows following each other without padding. Most operations build a complete new word array and
 * hand it to replaceWords, which frees the old one and sets the size with it, so width, height and
 * wordCount stay in step. Code that changes type or name has to rebuild the cached description.
 * Masks travel as plain or compressed QDataStream records, or as a binary record in the writer's
 * own byte order. Memory failures are noted in allocationOk or reported by the return value or
 * stream status.
 */
#include "ImageMask.h"

#include "core/Seam.h"
#include "scan/formats/LargeBuffer.h"
#include "scan/support/ScanUtilities.h"
#include "scan/formats/StreamLimits.h"
#include "scan/formats/ZlibBlock.h"

#include <QDataStream>
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

namespace {

// Indexed by the mask type number, so the order of the names must follow the numbering.
const char* const typeNames[16] = {
    "UnspecifiedMask",
    "NullMask",
    "DrawMask",
    "DeletionMask",
    "MixedPixelMask",
    "ThinPointsMask",
    "CombinedOredMask",
    "ClipMask",
    "VolumeClipMask",
    "PartialMask",
    "LoadSectorMask",
    "TooNearMask",
    "TooFarMask",
    "TooLowMask",
    "TooHighMask",
    "LongRangeMask",
};

// Default hook: it drops the text and returns 1, the same answer message() gives without a hook.
// messageHookSet compares against its address.
int silentMessage(const char*, int)
{
    return 1;
}

// Word arrays of a large scan's masks run to megabytes, and a scan load
// makes several: they come from largeAllocate, and go back through freeWords.
uint32_t* allocWords(int count)
{
    // An empty mask still asks for 4 bytes, so a null result means failure and not zero words.
    // Callers fill the words themselves.
    return static_cast<uint32_t*>(largeAllocate(count > 0 ? size_t(count) * 4 : 4));
}

void freeWords(uint32_t* words)
{
    largeFree(words);
}

// The word array travels in little-endian byte order.
void wordsToFileOrder(uint32_t* w, int n)
{
    // Swapping twice restores a word, so the writers and the readers share this function.
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < n; ++i)
            w[i] = __builtin_bswap32(w[i]);
    } else {
        (void)w;
        (void)n;
    }
}

// Unlike wordsToFileOrder this swaps on any machine: 640, or 0x00000280, becomes 0x80020000.
// readRecord uses it when its caller asks for swapping.
uint32_t swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

}  // namespace

// The id given out last. Constructors count it up and the destructor may count it down, possibly
// on different threads.
std::atomic<int> ImageMask::lastId = 0;

// Returns the first column from column up to, but not including, end whose pixel is set or clear
// as asked, or end if there is none. It tests a word at a time: in row 1 of a mask 40 wide the
// search starts at bit 40, so word 1 is shifted left by 8; five leading zeros then mean bit 45,
// which is column 5.
int ImageMask::findInRow(int row, int column, int end, bool set) const
{
    column = std::max(column, 0);
    if (column >= end)
        return end;
    // Pixels outside the mask read as clear.
    if (!words || row < 0 || row >= height || column >= width)
        return set ? end : column;
    const uint64_t base = uint64_t(row) * uint64_t(width);
    const int limit = std::min(end, width);
    const uint64_t stop = base + uint64_t(limit);
    // Searching for a clear pixel is searching for a set bit of the
    // complement; the first pixel of a word is its most significant bit.
    const uint32_t flip = set ? 0u : ~0u;
    // The step goes to the start of the next word, from bit 40 to bit 64. Only the first word can
    // be entered in the middle.
    for (uint64_t i = base + uint64_t(column); i < stop; i = (i | 31u) + 1) {
        // The flip comes before the shift, so the zeros shifted in at the low end do not count as
        // matches.
        const uint32_t bits = (words[i >> 5] ^ flip) << (i & 31u);
        if (bits != 0) {
            const uint64_t found = i + uint64_t(std::countl_zero(bits));
            // Rows share words, so the match may already belong to the next row.
            if (found < stop)
                return int(found - base);
            break;
        }
    }
    // Past the mask's width every pixel reads as clear.
    return set ? end : limit;
}

// A stamp is drawn only when someone asks for it and the stored value is 0. All masks draw from
// one counter, so two masks do not draw the same number.
uint64_t ImageMask::changeStamp() const
{
    static std::atomic<uint64_t> lastStamp{0};
    uint64_t now = stamp.load(std::memory_order_relaxed);
    if (now != 0)
        return now;
    // Two readers may both find it 0: the first stamp stored is the one.
    const uint64_t fresh = ++lastStamp;
    // A failed exchange loads the stored value into now, so the reader that came second returns
    // the stamp of the first.
    return stamp.compare_exchange_strong(now, fresh, std::memory_order_relaxed) ? fresh : now;
}
ImageMask::MessageHook ImageMask::messageHook = silentMessage;

// True only for a hook other than the silent default; null counts as not set.
bool ImageMask::messageHookSet() { return messageHook && messageHook != silentMessage; }

const char* maskTypeName(int type)
{
    return (type >= 0 && type < 16) ? typeNames[type] : "(none)";
}

// Gives the words needed for w * h bits, rounded up: 100 x 3 pixels are 300 bits, so 331 / 32 = 10
// words. An empty size needs 0 words and is valid; -1 marks a size that cannot be held.
int ImageMask::wordsFor(int w, int h)
{
    if (w < 0 || h < 0)
        return -1;
    const uint64_t bits = uint64_t(w) * uint64_t(h);
    const uint64_t n = (bits + 31) / 32;
    // The limit keeps the size in bytes within an int, which the stream calls take as their
    // length.
    return n > uint64_t(INT_MAX / 4) ? -1 : int(n);
}

int ImageMask::message(const char* text)
{
    return messageHook ? messageHook(text, 0) : 1;
}

void ImageMask::storeName(const char* name, const char* nullName)
{
    const char* source = name ? name : nullName;
    // strncpy fills the rest of the 255 bytes with zeros. The writers store the whole array, so no
    // remains of a longer earlier name get into a file.
    std::strncpy(imageName, source, 255);
    imageName[255] = '\0';
}

void ImageMask::setImageName(const char* text)
{
    storeName(text, "");
    buildDescription();
}

// The text is a cached copy of type, id and name, so it must be rebuilt whenever the type or name
// changes. An overlong text is cut by snprintf.
void ImageMask::buildDescription()
{
    const char* third;
    if (std::strcmp(imageName, unknownImageName) == 0)
        third = "(XYZim unknown.)";
    else if (std::strcmp(imageName, "(none)") == 0)
        third = "(none.)";
    else
        third = baseName(imageName);
    std::snprintf(description, sizeof description, "%s ; %i ; %s", getTypeName(), id, third);
}

ImageMask::ImageMask() : id(++lastId)
{
    storeName("(none)", "(none)");
    buildDescription();
}

// A constructor cannot return a failure, so the mask ends up empty with allocationOk at 0 and the
// caller has to ask isAllocationOk().
ImageMask::ImageMask(const char* name, int t, int w, int h, bool act, bool vis) : id(++lastId)
{
    if (!init(name ? name : unknownImageName, t, w, h, act, vis)) {
        release();
        allocationOk = 0;
    }
}

// The source must hold wordsFor(w, h) words in this class's bit order and is copied; a null source
// gives a mask with all pixels set.
ImageMask::ImageMask(const char* name, int t, int w, int h, const uint32_t* source, bool act, bool vis)
    : id(++lastId)
{
    if (!initFromWords(name ? name : "(none)", t, w, h, source, act, vis)) {
        release();
        allocationOk = 0;
    }
}

// The copy gets an id of its own, and its description shows that id.
ImageMask::ImageMask(const ImageMask& other) : MyNode<ImageMask>(other), id(++lastId)
{
    *this = other;
}

// If the copy of the words fails, this mask keeps its old pixels and size but already has the
// other's type, name and flags.
ImageMask& ImageMask::operator=(const ImageMask& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    std::memcpy(imageName, other.imageName, sizeof imageName);
    active = other.active;
    visible = other.visible;
    allocationOk = 1;
    uint32_t* fresh = nullptr;
    // A source without words leaves fresh null, which is a valid empty result here and not a
    // failure.
    if (other.words) {
        fresh = allocWords(other.wordCount);
        if (!fresh) {
            allocationOk = 0;
            buildDescription();
            return *this;
        }
        std::memcpy(fresh, other.words, size_t(other.wordCount) * 4);
    }
    freeWords(words);
    words = fresh;
    changed();
    width = other.width;
    height = other.height;
    wordCount = other.wordCount;
    buildDescription();
    return *this;
}

ImageMask::~ImageMask()
{
    release();
    // The newest mask gives its id back; a mask made since keeps the count.
    int expected = id;
    // If mask 7 is the newest, the counter goes back to 6 and the next mask is 7 again. If mask 8
    // has been made since, the counter is 8 and the exchange does nothing.
    lastId.compare_exchange_strong(expected, id - 1);
}

// Takes ownership of fresh, which must come from allocWords and must not be the current array,
// since that is freed first. The size must be the one fresh was allocated for.
bool ImageMask::replaceWords(uint32_t* fresh, int newWidth, int newHeight, int newWordCount)
{
    freeWords(words);
    words = fresh;
    changed();
    width = newWidth;
    height = newHeight;
    wordCount = newWordCount;
    return true;
}

// Starts with all pixels set. An impossible size leaves the old contents alone, while a failed
// allocation empties the mask.
bool ImageMask::init(const char* name, int t, int w, int h, bool act, bool vis)
{
    const int n = wordsFor(w, h);
    if (n < 0) {
        allocationOk = 0;
        return false;
    }
    uint32_t* fresh = allocWords(n);
    if (!fresh) {
        release();
        allocationOk = 0;
        return false;
    }
    std::memset(fresh, 0xFF, size_t(n) * 4);
    replaceWords(fresh, w, h, n);
    storeName(name, "(none)");
    type = t;
    active = act ? 1 : 0;
    visible = vis ? 1 : 0;
    allocationOk = 1;
    buildDescription();
    return true;
}

// Unlike init, a failure of either kind leaves the old contents in place and only clears
// allocationOk.
bool ImageMask::initFromWords(const char* name, int t, int w, int h, const uint32_t* source, bool act, bool vis)
{
    const int n = wordsFor(w, h);
    uint32_t* fresh = n >= 0 ? allocWords(n) : nullptr;
    if (!fresh) {
        allocationOk = 0;
        return false;
    }
    if (source)
        std::memcpy(fresh, source, size_t(n) * 4);
    else
        std::memset(fresh, 0xFF, size_t(n) * 4);
    replaceWords(fresh, w, h, n);
    storeName(name, unknownImageName);
    type = t;
    active = act ? 1 : 0;
    visible = vis ? 1 : 0;
    allocationOk = 1;
    buildDescription();
    return true;
}

// Empties the mask and makes it a NullMask, but keeps its name and does not touch allocationOk, so
// callers that release after a failure set that themselves.
void ImageMask::release()
{
    type = NullMask;
    freeWords(words);
    // replaceWords and the destructor free whatever words points at, so a stale pointer would be
    // freed twice.
    words = nullptr;
    changed();
    width = height = wordCount = 0;
    buildDescription();
}

// Takes over pixels and size only; type, name, id and flags remain this mask's own. Without memory
// the old pixels stay.
void ImageMask::copyFrom(const ImageMask& other)
{
    uint32_t* fresh = allocWords(other.wordCount);
    if (!fresh) {
        allocationOk = 0;
        return;
    }
    if (other.words)
        std::memcpy(fresh, other.words, size_t(other.wordCount) * 4);
    else
        std::memset(fresh, 0xFF, size_t(other.wordCount) * 4);
    replaceWords(fresh, other.width, other.height, other.wordCount);
}

void ImageMask::setAll(int value)
{
    // Only the value 1 sets the pixels; every other value clears them. Unused bits of the last
    // word change too.
    if (words)
        std::memset(words, value == 1 ? 0xFF : 0x00, size_t(wordCount) * 4);
    changed();
}

// Combines with a bitwise and, so a pixel stays set only if it is set in both masks: 1100 and 1010
// give 1000. Masks of different size are reported and this one is left as it is.
ImageMask& ImageMask::operator|=(const ImageMask& other)
{
    if (other.width != width || other.height != height) {
        message("ImageMask::operator|=() ==> Attempting to bitwise-or two masks with different sizes!!");
        return *this;
    }
    if (words && other.words)
        for (int i = 0; i < wordCount; ++i)
            words[i] &= other.words[i];
    changed();
    return *this;
}

// Combines the bits with a real or, so 1100 and 1010 give 1110, where operator|= gives 1000.
ImageMask& ImageMask::realBitwiseOr(const ImageMask& other)
{
    if (other.width != width || other.height != height) {
        message("ImageMask::realBitwiseOr() ==> Attempting to real-bitwise-or two masks with different sizes!!");
        return *this;
    }
    if (words && other.words)
        for (int i = 0; i < wordCount; ++i)
            words[i] |= other.words[i];
    changed();
    return *this;
}

// Returns a new mask that the caller owns, combined like operator|=. Different sizes give an empty
// mask instead of null, so the result can be tested without a null check.
ImageMask* ImageMask::operator|(const ImageMask& other) const
{
    if (other.width != width || other.height != height) {
        message("imageMask.cc ==> operator|() ==> Attempting to bitwise-or two masks with different sizes!!");
        return new ImageMask();
    }
    ImageMask* result = new ImageMask("(Created with bitwise-or |.)", CombinedOredMask, width, height, true, true);
    if (!result->isAllocationOk())
        return result;
    // The result starts with all pixels set and stays that way if either operand has no words.
    if (words && other.words)
        for (int i = 0; i < wordCount; ++i)
            result->words[i] = words[i] & other.words[i];
    return result;
}

// Cuts out the box from column0, row0 up to, but not including, column1, row1. The source may be
// this mask itself, because its words are replaced only after the last pixel has been read.
void ImageMask::getPartial(const ImageMask& source, int column0, int row0, int column1, int row1, bool padWithOnes)
{
    const int w = column1 - column0;
    const int h = row1 - row0;
    if (w < 0 || w > source.width || h < 0 || h > source.height || column0 < 0 || row0 < 0 || column1 > source.width || row1 > source.height) {
        message("ImageMask::getPartial() ==> Attempting to extract partial mask with invalid dimensions!!");
        return;
    }
    const int n = wordsFor(w, h);
    uint32_t* fresh = allocWords(n);
    if (!fresh) {
        allocationOk = 0;
        return;
    }
    std::memset(fresh, 0, size_t(n) * 4);
    // k counts the pixels of the cut-out without a gap between rows: in a box 10 wide, the third
    // pixel of the fourth row is k = 32, the top bit of word 1.
    uint64_t k = 0;
    for (int r = row0; r < row1; ++r)
        for (int c = column0; c < column1; ++c, ++k)
            if (source.testPixel(r, c))
                fresh[k >> 5] |= 0x80000000u >> (k & 31);
    // After 300 pixels k & 31 is 12, so the last 20 bits of word 9 are set. When k & 31 is 0 no
    // word is partly filled and k >> 5 would lie behind the array.
    if (padWithOnes && (k & 31))
        fresh[k >> 5] |= (0xFFFFFFFFu >> (k & 31));
    replaceWords(fresh, w, h, n);
}

// Keeps the first pixel of each factor x factor block instead of combining the block. A factor
// larger than the mask leaves an empty one.
void ImageMask::subsample(int factor)
{
    if (factor < 1)
        return;
    const int h = height / factor;
    // The new width is rounded down to an even number: 1007 / 4 = 251 becomes 250.
    const int w = 2 * ((width / factor) / 2);
    const int n = wordsFor(w, h);
    uint32_t* fresh = allocWords(n);
    if (!fresh) {
        allocationOk = 0;
        return;
    }
    std::memset(fresh, 0, size_t(n) * 4);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            if (testPixel(factor * i, factor * j)) {
                const uint64_t k = uint64_t(i) * w + j;
                fresh[k >> 5] |= 0x80000000u >> (k & 31);
            }
    replaceWords(fresh, w, h, n);
}

// ---- Data-stream records ---------------------------------------------------

void ImageMask::writeToStream(QDataStream& stream) const
{
    // writeBytes puts a 32-bit length before the bytes, which readStreamHeader reads first. The
    // whole name array is written, not just the text.
    stream.writeBytes(imageName, sizeof imageName);
    stream << qint32(width) << qint32(height) << qint32((active ? 1 : 0) | (visible ? 2 : 0)) << qint32(type)
           << qint32(wordCount);
    // The words are put into file order in place, so this works on a copy and the mask itself
    // stays usable.
    uint32_t* copy = allocWords(wordCount);
    if (!copy) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    if (words)
        std::memcpy(copy, words, size_t(wordCount) * 4);
    else
        std::memset(copy, 0xFF, size_t(wordCount) * 4);
    wordsToFileOrder(copy, wordCount);
    stream.writeBytes(reinterpret_cast<const char*>(copy), uint(wordCount) * 4);
    freeWords(copy);
}

bool ImageMask::readStreamHeader(QDataStream& stream, int& w, int& h, int& flags, int& t, uint32_t& n, char* name)
{
    quint32 nameLength = 0;
    stream >> nameLength;
    if (!streamCanHold(stream, nameLength))
        return false;
    char block[256] = {};
    quint32 left = nameLength;
    quint32 taken = 0;
    // The whole name is consumed even though only 255 bytes are kept; otherwise the fields after
    // it would be read from the wrong place.
    while (left) {
        char chunk[256];
        const int part = int(std::min<quint32>(left, sizeof chunk));
        if (stream.readRawData(chunk, part) != part)
            return false;
        for (int i = 0; i < part && taken < 255; ++i)
            block[taken++] = chunk[i];
        left -= quint32(part);
    }
    std::memcpy(name, block, 255);
    name[255] = '\0';
    qint32 qw = 0, qh = 0, qf = 0, qt = 0;
    quint32 qn = 0;
    stream >> qw >> qh >> qf >> qt >> qn;
    // One check is enough for all five fields, because QDataStream keeps its first error status.
    if (stream.status() != QDataStream::Ok)
        return false;
    w = qw;
    h = qh;
    flags = qf;
    t = qt;
    n = qn;
    // The word count must be the one the size needs.
    const int expected = wordsFor(w, h);
    return expected >= 0 && uint32_t(expected) == n;
}

// Everything is read into locals first, so a short or inconsistent record leaves the pixels, name
// and flags of this mask unchanged.
bool ImageMask::readFromStream(QDataStream& stream)
{
    int w = 0, h = 0, flags = 0, t = 0;
    uint32_t n = 0;
    char name[256];
    if (!readStreamHeader(stream, w, h, flags, t, n, name))
        return false;
    quint32 length = 0;
    stream >> length;
    // The header check has limited n, so n * 4 cannot overflow here.
    if (length != n * 4 || !streamCanHold(stream, length))
        return false;
    uint32_t* fresh = allocWords(int(n));
    if (!fresh) {
        allocationOk = 0;
        return false;
    }
    if (n && stream.readRawData(reinterpret_cast<char*>(fresh), int(length)) != int(length)) {
        freeWords(fresh);
        return false;
    }
    wordsToFileOrder(fresh, int(n));
    replaceWords(fresh, w, h, int(n));
    std::memcpy(imageName, name, sizeof imageName);
    active = flags != 0 ? 1 : 0;
    if (t >= 0 && t <= 10)
        type = t;
    buildDescription();
    return true;
}

// Same header as the plain record, but the length before the data is that of the compressed block.
// The reader gets the plain size from the word count.
void ImageMask::writeCompressedToStream(QDataStream& stream) const
{
    stream.writeBytes(imageName, sizeof imageName);
    stream << qint32(width) << qint32(height) << qint32((active ? 1 : 0) | (visible ? 2 : 0)) << qint32(type)
           << qint32(wordCount);
    const size_t plain = size_t(wordCount) * 4;
    uint32_t* copy = allocWords(wordCount);
    if (!copy) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    if (words)
        std::memcpy(copy, words, plain);
    else
        std::memset(copy, 0xFF, plain);
    wordsToFileOrder(copy, wordCount);
    size_t produced = 0;
    uint8_t* out = deflateFlushedBlock(copy, plain, produced);
    freeWords(copy);
    if (!out)
        stream.setStatus(QDataStream::WriteFailed);
    else
        stream.writeBytes(reinterpret_cast<const char*>(out), uint(produced));
    std::free(out);
}

// Reads a record without unpacking it or touching the pixels of a mask; takeCompressedRecord does
// that. Returns 0 on success and 29 on any failure, and record is assigned only on success.
int ImageMask::readCompressedRecord(QDataStream& stream, CompressedRecord& record)
{
    CompressedRecord read;
    if (!readStreamHeader(stream, read.width, read.height, read.flags, read.type, read.wordCount, read.name))
        return 29;
    quint32 length = 0;
    stream >> length;
    // Checked before the allocation, so a length that does not fit the stream or the word count
    // costs no memory.
    if (!streamCanHold(stream, length) || !inflatedSizePlausible(length, uint64_t(read.wordCount) * 4))
        return 29;
    read.block.reset(new (std::nothrow) uint8_t[length ? length : 1]);
    if (!read.block)
        return 29;
    read.length = length;
    if (length != 0 && stream.readRawData(reinterpret_cast<char*>(read.block.get()), int(length)) != int(length))
        return 29;
    record = std::move(read);
    return 0;
}

// Unpacks into a new array first, so a damaged block leaves this mask as it was. The record is not
// changed.
int ImageMask::takeCompressedRecord(const CompressedRecord& record)
{
    const uint32_t n = record.wordCount;
    uint32_t* fresh = allocWords(int(n));
    if (!fresh)
        return 29;
    if (!inflateFlushedBlock(record.block.get(), record.length, fresh, size_t(n) * 4)) {
        freeWords(fresh);
        return 29;
    }
    wordsToFileOrder(fresh, int(n));
    replaceWords(fresh, record.width, record.height, int(n));
    std::memcpy(imageName, record.name, sizeof imageName);
    const int t = record.type;
    if (t >= 0 && t <= 15)
        type = t;
    active = (record.flags & 1) ? 1 : 0;
    // For these types the stored visible flag is ignored: 12 to 15 come back hidden and a
    // PartialMask comes back shown.
    if (type >= 12 && type <= 15)
        visible = 0;
    else if (type == PartialMask)
        visible = 1;
    else
        visible = (record.flags & 2) ? 1 : 0;
    allocationOk = 1;
    buildDescription();
    return 0;
}

int ImageMask::readCompressedFromStream(QDataStream& stream)
{
    CompressedRecord record;
    const int read = readCompressedRecord(stream, record);
    return read != 0 ? read : takeCompressedRecord(record);
}

// ---- Binary record of the point grid files ---------------------------------

void ImageMask::writeRecord(std::ostream& stream) const
{
    // Fields are written in the machine's own byte order, which is why readRecord has its
    // swapBytes switch. The visible flag is not part of this record.
    stream.write(imageName, sizeof imageName);
    const int32_t fields[3] = {type, width, height};
    stream.write(reinterpret_cast<const char*>(fields), sizeof fields);
    const char act = char(active);
    stream.write(&act, 1);
    const int32_t n = wordCount;
    stream.write(reinterpret_cast<const char*>(&n), 4);
    if (words)
        stream.write(reinterpret_cast<const char*>(words), std::streamsize(wordCount) * 4);
}

bool ImageMask::readRecord(std::istream& stream, bool swapBytes)
{
    char name[256];
    int32_t fields[3];
    char act = 0;
    int32_t n = 0;
    stream.read(name, sizeof name);
    stream.read(reinterpret_cast<char*>(fields), sizeof fields);
    stream.read(&act, 1);
    stream.read(reinterpret_cast<char*>(&n), 4);
    if (!stream)
        return false;
    if (swapBytes) {
        for (int32_t& f : fields)
            f = int32_t(swap32(uint32_t(f)));
        n = int32_t(swap32(uint32_t(n)));
    }
    const int expected = wordsFor(fields[1], fields[2]);
    // The count must match the size, or testing pixels by row and column could go past the array.
    if (expected < 0 || expected != n)
        return false;
    // Refuse a word array longer than what is left of a seekable stream.
    const std::streampos here = stream.tellg();
    if (here != std::streampos(-1)) {
        // Measures what is left and returns to the old position, so that a damaged size is refused
        // before memory is allocated for it. A stream that cannot tell its position skips this
        // test.
        stream.seekg(0, std::ios::end);
        const std::streampos end = stream.tellg();
        stream.seekg(here);
        if (end != std::streampos(-1) && uint64_t(end - here) < uint64_t(n) * 4)
            return false;
    }
    uint32_t* target = words;
    // An array with the same word count is reused; otherwise the words go to a new one, which
    // replaces the old one after a complete read.
    if (n != wordCount || !words) {
        target = allocWords(n);
        if (!target) {
            release();
            allocationOk = 0;
            return false;
        }
    }
    changed();
    stream.read(reinterpret_cast<char*>(target), std::streamsize(n) * 4);
    if (!stream) {
        if (target != words)
            freeWords(target);
        return false;
    }
    if (swapBytes)
        for (int i = 0; i < n; ++i)
            target[i] = swap32(target[i]);
    if (target != words)
        freeWords(words);
    words = target;
    wordCount = n;
    std::memcpy(imageName, name, sizeof imageName);
    // The name in the file may fill all 256 bytes without an end mark, and buildDescription needs
    // one.
    imageName[255] = '\0';
    type = fields[0];
    width = fields[1];
    height = fields[2];
    active = act ? 1 : 0;
    buildDescription();
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda looks at the hook when it is called, not when this object is built, so a hook
// installed in between is seen.
const SeamListing listedSeam("ImageMask.messageHook", [] { return static_cast<bool>(ImageMask::messageHookSet()); });
}  // namespace
