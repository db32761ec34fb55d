// The point grid's own file format (.XYZim), its masks and its cloud lists.

#include "scan/images/XYZim.h"

#include "core/ReplaceFile.h"
#include "scan/support/ScanStatusCode.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

namespace {

const char* const overwriteQuestion = "A file with this name already exists\nDo you wish to overwrite existing file?";

// Number of 32-bit words that hold n mask bits, rounded up: 1000 bits take 32 words. Zero or a
// negative count gives 0.
int64_t maskWords(int64_t n)
{
    return n <= 0 ? 0 : int64_t(std::ceil(double(n) / 32.0));
}

bool endsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    // tolower is defined only for unsigned char values and EOF, so both characters are cast before
    // the call.
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// Finds the length by seeking to the end and then returns to the old position, so it can be called
// in the middle of reading. A stream that cannot be measured gives -1.
int64_t streamLength(std::istream& in)
{
    const std::streampos here = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end == std::streampos(-1) ? -1 : int64_t(end);
}

// The count is in single values, not points: a block of n points has 3 * n coordinates to swap.
template <class T> void swapArray(T* values, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        swapBytes(int(sizeof(T)), &values[i]);
}

// Reads the window (c0, r0)-(c1, r1) of a block of W x H elements of `size`
// bytes that starts at `start`; leaves the stream at the end of the block.
bool readWindow(std::istream& in, int64_t start, int size, int64_t W, int64_t H, int c0, int r0, int c1, int r1,
                char* out)
{
    const int64_t w = c1 - c0;
    // A window as wide as the grid is contiguous in the file and needs one read; any other is read
    // row by row. With W = 100, size 2, c0 = 10 and r0 = 3, the first row starts 620 bytes into
    // the block.
    if (c0 == 0 && w == W) {
        in.seekg(std::streamoff(start + int64_t(r0) * W * size));
        in.read(out, std::streamsize(w * (r1 - r0) * size));
    } else {
        for (int r = r0; r < r1 && in; ++r) {
            in.seekg(std::streamoff(start + (int64_t(r) * W + c0) * size));
            in.read(out + int64_t(r - r0) * w * size, std::streamsize(w * size));
        }
    }
    if (!in)
        return false;
    in.seekg(std::streamoff(start + W * H * size));
    return bool(in);
}

}  // namespace

// Adds up the bytes the header implies and compares them with the real length. Returns 0 on a
// match, 1 on a mismatch or impossible sizes, and 2 for an unknown version, the one case that sets
// statusOut. It reads the member header, so a caller that wants to check another header must put
// it there first, as rewriteMask does.
int XYZim::checkFileLength(int version, int64_t length, int64_t& expected, int& statusOut)
{
    if (version != 3 && version != 4) {
        statusOut = fail(ScanUnknownFormat);
        return 2;
    }
    const int64_t w = header.SizeXY[0], h = header.SizeXY[1];
    expected = -1;
    if (w < 0 || h < 0 || header.maskCount < 0)
        return 1;
    // Two 32-bit sizes can multiply to nearly 2^62, and 24 bytes per point would then overflow 64
    // bits. The sum is therefore kept in 128 bits and compared with INT64_MAX before it is
    // narrowed.
    const unsigned __int128 n = (unsigned __int128)w * (unsigned __int128)h;
    unsigned __int128 total = version == 3 ? 480 : 352;
    if (header.IntensityImagePresent == 1)
        total += 2 * n;
    if (header.RangeImagePresent == 1)
        total += 2 * n;
    if (header.XYZImagePresent == 1) {
        if (header.Precision == 0)
            total += 12 * n;
        else if (header.Precision == 1)
            total += 24 * n;
        // Masks are counted only together with points. Version 3 has one bare mask behind the
        // points, and further masks are records of 273 bytes plus their words. A version 4 file of
        // 100 x 10 float points and one mask thus has 352 + 12000 + 273 + 128 = 12753 bytes.
        const unsigned __int128 words = (unsigned __int128)maskWords(int64_t(n));
        if (version == 3)
            total += 4 * words;
        total += (unsigned __int128)header.maskCount * (4 * words + 273);
    }
    if (total > (unsigned __int128)INT64_MAX)
        return 1;
    expected = int64_t(total);
    return expected == length ? 0 : 1;
}

// Reads the version 3 layout first to learn the byte order and version. For version 3 the result
// is converted into the member header; for version 4 the stream is rewound and the header read
// again in its own layout. Returns 0, or the status code for the caller to report.
int XYZim::readHeader(std::istream& in, bool& swap, int& version)
{
    ImageHeaderThree three;
    // A short file leaves the rest of the structure at zero instead of undefined.
    std::memset(static_cast<void*>(&three), 0, sizeof three);
    in.read(reinterpret_cast<char*>(&three), sizeof three);
    const std::streamsize got = in.gcount();
    fileByteOrder = three.byteOrder;
    // The byte order is a single byte and can be judged before swapping; the version is taken only
    // after the swap.
    swap = three.byteOrder != uint8_t(machineByteOrder());
    if (swap)
        swapHeaderThree(three);
    version = three.version;
    // With fewer than 8 bytes read the version field is not relied on, and the file ends up as an
    // unknown format.
    if (got < 8)
        version = 0;
    if (version == 3) {
        if (got < std::streamsize(sizeof three))
            return ScanLengthMismatch;
        header.fromHeaderThree(three);
    } else if (version == 4) {
        // A file shorter than the version 3 header has set the stream's fail state, which must be
        // cleared before it can be read again from the start.
        in.clear();
        in.seekg(0);
        in.read(reinterpret_cast<char*>(&header), sizeof header);
        if (in.gcount() != std::streamsize(sizeof header))
            return ScanLengthMismatch;
        if (swap)
            header.swapBytes();
        header.XYZimVersionNumber = 4;
    } else {
        return ScanUnknownFormat;
    }
    return 0;
}

// Allocates straight into the members without freeing what they held, so earlier data must have
// been released. On failure the arrays already allocated stay in place, and the callers release
// them when they see ScanNoMemory.
bool XYZim::allocateArrays(bool intensity, bool range, bool pointArray, int64_t n)
{
    if (intensity && !(intensityImage = static_cast<uint16_t*>(std::malloc(size_t(n) * 2))))
        return false;
    if (range && !(rangeImage = static_cast<uint16_t*>(std::malloc(size_t(n) * 2))))
        return false;
    if (pointArray && header.Precision != 0 && !(pointsDouble = static_cast<double*>(std::malloc(size_t(n) * 24))))
        return false;
    if (pointArray && header.Precision == 0 && !(points = static_cast<float*>(std::malloc(size_t(n) * 12))))
        return false;
    return true;
}

// Reads the blocks of an open file whose header is in place, window
// (c0, r0)-(c1, r1) of the file's W x H grid.
int XYZim::readBlocks(std::istream& in, bool swap, int version, int c0, int r0, int c1, int r1, bool imagesOnly)
{
    // Capital W, H and N describe the grid in the file and give the offsets; lower-case w, h and n
    // describe the window and give the array sizes.
    const int64_t W = header.SizeXY[0], H = header.SizeXY[1];
    const int64_t w = c1 - c0, h = r1 - r0, n = w * h;
    const int64_t N = W * H;
    const bool wantI = header.IntensityImagePresent == 1;
    const bool wantR = header.RangeImagePresent == 1;
    // With imagesOnly the points are left out, and so are the masks, since the function returns
    // before it reaches them.
    const bool wantP = !imagesOnly && header.XYZImagePresent == 1;
    int64_t at = version == 3 ? 480 : 352;
    // The length rule leaves points of an unknown precision uncounted,
    // though they are read as float64: every block must lie in the file
    // before anything is allocated for it.
    if (N < 0 || N > (int64_t(1) << 40))
        return ScanLengthMismatch;
    // Any nonzero Precision counts as 24 bytes per point here, just as allocateArrays and the read
    // below treat it.
    const int64_t blocks = (wantI ? 2 * N : 0) + (wantR ? 2 * N : 0) + (wantP ? (header.Precision ? 24 : 12) * N : 0);
    const int64_t length = streamLength(in);
    if (length < 0 || at + blocks > length)
        return ScanLengthMismatch;
    if (!allocateArrays(wantI, wantR, wantP, n))
        return ScanNoMemory;
    if (wantI) {
        if (!readWindow(in, at, 2, W, H, c0, r0, c1, r1, reinterpret_cast<char*>(intensityImage)))
            return ScanLengthMismatch;
        if (swap)
            swapArray(intensityImage, n);
        at += 2 * N;
        progressStep();
    }
    if (wantR) {
        if (!readWindow(in, at, 2, W, H, c0, r0, c1, r1, reinterpret_cast<char*>(rangeImage)))
            return ScanLengthMismatch;
        if (swap)
            swapArray(rangeImage, n);
        at += 2 * N;
        progressStep();
    }
    if (!wantP)
        return 0;
    if (header.Precision != 0) {
        if (!readWindow(in, at, 24, W, H, c0, r0, c1, r1, reinterpret_cast<char*>(pointsDouble)))
            return ScanLengthMismatch;
        if (swap)
            swapArray(pointsDouble, 3 * n);
        at += 24 * N;
        // pointsDouble holds only the window's points, so the header shows the window's size while
        // they are converted. The file's size is put back before the result is checked, so a
        // failure leaves it in place too.
        header.SizeXY[0] = int32_t(w);
        header.SizeXY[1] = int32_t(h);
        const bool converted = convertPointsToFloat();
        header.SizeXY[0] = int32_t(W);
        header.SizeXY[1] = int32_t(H);
        if (!converted)
            return ScanNoMemory;
        if (PointGridMessageHook hook = pointGridMessageHook())
            hook("Image has been converted from DOUBLE to FLOAT", 1);
    } else {
        if (!readWindow(in, at, 12, W, H, c0, r0, c1, r1, reinterpret_cast<char*>(points)))
            return ScanLengthMismatch;
        if (swap)
            swapArray(points, 3 * n);
        at += 12 * N;
    }
    progressStep();
    // True when less than the whole grid is read; the masks, which the file stores for the full
    // grid, must then be cut to the window.
    const bool window = c0 != 0 || r0 != 0 || w != W || h != H;
    const int64_t wordCount = maskWords(N);
    const std::string maskName = getName() ? getName() : "";
    if (version == 3) {
        std::vector<uint32_t> words;
        // Mask bits run on across rows without padding, so the whole mask is read even for a
        // window and cut afterwards.
        words.resize(size_t(wordCount));
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(words.data()), std::streamsize(wordCount * 4));
        if (!in)
            return ScanLengthMismatch;
        if (swap)
            swapArray(words.data(), wordCount);
        at += 4 * wordCount;
        ImageMask full(maskName.c_str(), DeletionMask, int(W), int(H), words.data(), true, true);
        if (!full.isAllocationOk())
            return ScanNoMemory;
        ImageMask* mask = new ImageMask(full);
        if (window)
            mask->getPartial(full, c0, r0, c1, r1, false);
        masks.addTail(mask);
    }
    // Records have a fixed size that depends on the full grid, so record k is found by its offset:
    // with 1000 points a record takes 401 bytes and the third starts at 802.
    const int64_t recordBytes = 273 + 4 * wordCount;
    // The smaller of the two header counts, and not below zero, so the loop stays within the
    // records that checkFileLength has counted.
    const int records = std::max(0, std::min(header.maskRecordCount, header.maskCount));
    for (int k = 0; k < records; ++k) {
        // A failed read of the previous record would otherwise make this seek and the following
        // reads fail as well.
        in.clear();
        in.seekg(std::streamoff(at + k * recordBytes));
        ImageMask record;
        // An unreadable record, or one of another size than the grid, is skipped; because of the
        // fixed offsets the next one is not affected.
        if (!record.readRecord(in, swap) || record.getWidth() != W || record.getHeight() != H)
            continue;
        ImageMask* mask = new ImageMask(record);
        if (window)
            mask->getPartial(record, c0, r0, c1, r1, false);
        masks.addTail(mask);
    }
    in.clear();
    // The draw mask and the mask list are set up while the header shows the window's size. The
    // file's size is restored afterwards, and readXYZimWindow sets the final size itself once
    // everything has succeeded.
    header.SizeXY[0] = int32_t(w);
    header.SizeXY[1] = int32_t(h);
    drawMask.init(maskName.c_str(), DrawMask, int(w), int(h), true, true);
    syncMaskList();
    header.SizeXY[0] = int32_t(W);
    header.SizeXY[1] = int32_t(H);
    progressStep();
    return 0;
}

// Loads a whole file and returns 0, with status 0, on success. The header, the zero-size test and
// the length check come before any array is allocated, so a file whose length contradicts its
// header is refused early.
int XYZim::readXYZimFile(const std::string& name)
{
    if (!endsWithNoCase(name, ".XYZim"))
        return fail(ScanBadExtension);
    std::ifstream in(nativePath(name), std::ios::binary);
    if (!in)
        return fail(ScanCannotOpen, name);
    if (status != 1) {
        releaseData();
        status = 1;
    }
    bool swap = false;
    int version = 0;
    int code = readHeader(in, swap, version);
    if (code != 0) {
        progressEnd();
        return fail(code, name);
    }
    std::cout << "Reading XYZim scan ... ";
    if (header.IntensityImagePresent)
        std::cout << "Intensity image present. ";
    if (header.RangeImagePresent)
        std::cout << "Range image present. ";
    if (header.XYZImagePresent)
        std::cout << "XYZim image present. ";
    std::cout << std::endl;
    // One step for the checks, one for each image, and two for the points with their masks.
    progressBegin("Loading " + name, 1 + (header.IntensityImagePresent ? 1 : 0) + (header.RangeImagePresent ? 1 : 0) + (header.XYZImagePresent ? 2 : 0));
    if (int64_t(header.SizeXY[0]) * header.SizeXY[1] == 0) {
        status = ScanZeroSize;
        progressEnd();
        return status;
    }
    int64_t expected = 0;
    int lengthStatus = 0;
    if (checkFileLength(version, streamLength(in), expected, lengthStatus) != 0) {
        progressEnd();
        return fail(ScanLengthMismatch, name);
    }
    progressStep();
    // The name must be set before the blocks are read, because readBlocks takes the masks' name
    // from getName().
    setName(name);
    code = readBlocks(in, swap, version, 0, 0, header.SizeXY[0], header.SizeXY[1], false);
    if (code != 0) {
        progressEnd();
        if (code == ScanNoMemory)
            releaseData();
        return fail(code, name);
    }
    // The old selection belongs to the previous grid's pixels and is dropped once the new data is
    // in place.
    std::free(selectionBuffer);
    selectionBuffer = nullptr;
    selectionCount = 0;
    status = 0;
    in.close();
    setName(name);
    setWindow(0, 0, width(), height());
    progressStep();
    progressEnd();
    autoContrast(1);
    return 0;
}

// Loads columns c0 to c1 - 1 and rows r0 to r1 - 1 of the file. Passing -1 for both c1 and r1
// stands for the grid's far edges.
int XYZim::readXYZimWindow(const std::string& name, int c0, int r0, int c1, int r1)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.substr(dot + 1) != "XYZim")
        return fail(ScanBadExtension);
    std::ifstream in(nativePath(name), std::ios::binary);
    if (!in)
        return fail(ScanCannotOpen, name);
    if (status != 1) {
        releaseData();
        status = 1;
    }
    bool swap = false;
    int version = 0;
    int code = readHeader(in, swap, version);
    if (code != 0)
        return fail(code, name);
    const int W = header.SizeXY[0], H = header.SizeXY[1];
    if (int64_t(W) * H == 0)
        return status = ScanZeroSize;
    int64_t expected = 0;
    int lengthStatus = 0;
    if (checkFileLength(version, streamLength(in), expected, lengthStatus) != 0)
        return fail(ScanLengthMismatch, name);
    if (c1 == -1 && r1 == -1) {
        c1 = W;
        r1 = H;
    }
    if (c0 < 0 || c0 >= W || r0 < 0 || r0 >= H || c1 < c0 || c1 > W || r1 < r0 || r1 > H) {
        // If the user agrees, only the bounds that do not fit are replaced. The start is corrected
        // before the end is compared with it: with W = 100, c0 = 120 and c1 = 90, c0 becomes 0 and
        // c1 then stays 90.
        if (!ask(21, scanStatusText(21)))
            return 21;
        if (c0 < 0 || c0 >= W)
            c0 = 0;
        if (r0 < 0 || r0 >= H)
            r0 = 0;
        if (c1 < c0 || c1 > W)
            c1 = W;
        if (r1 < r0 || r1 > H)
            r1 = H;
    }
    setName(name);
    code = readBlocks(in, swap, version, c0, r0, c1, r1, false);
    if (code != 0) {
        if (code == ScanNoMemory)
            releaseData();
        return fail(code, name);
    }
    // readBlocks leaves the file's dimensions in the header; from here on the header describes the
    // window that the arrays hold.
    header.SizeXY[0] = c1 - c0;
    header.SizeXY[1] = r1 - r0;
    status = 0;
    in.close();
    setName(name);
    setWindow(c0, r0, c1, r1);
    autoContrast(1);
    return 0;
}

// Loads the intensity and range images without points or masks. The length check still covers the
// complete file, so a file with a truncated point block is refused even though its points are not
// wanted.
int XYZim::readXYZimImages(const std::string& name)
{
    if (name.find("XYZim") == std::string::npos)
        return fail(ScanBadExtension);
    std::ifstream in(nativePath(name), std::ios::binary);
    if (!in)
        return fail(ScanCannotOpen, name);
    if (status != 1) {
        freeArrays();
        masks.freeNodes(1);
        drawMask.release();
        status = 1;
    }
    bool swap = false;
    int version = 0;
    int code = readHeader(in, swap, version);
    if (code != 0)
        return fail(code, name);
    if (int64_t(header.SizeXY[0]) * header.SizeXY[1] == 0)
        return status = ScanZeroSize;
    int64_t expected = 0;
    int lengthStatus = 0;
    if (checkFileLength(version, streamLength(in), expected, lengthStatus) != 0)
        return fail(ScanLengthMismatch, name);
    code = readBlocks(in, swap, version, 0, 0, header.SizeXY[0], header.SizeXY[1], true);
    if (code != 0) {
        if (code == ScanNoMemory)
            releaseData();
        return fail(code, name);
    }
    status = 0;
    in.close();
    setName(name);
    autoContrast(1);
    return 0;
}

// ---- writing -------------------------------------------------------------------

namespace {

// A copy of the name with ".XYZim" appended when its file name has no
// extension; empty when it has one without the word XYZim.
std::string writableName(const std::string& name)
{
    // The dot is looked for in the file name part only, so one in a directory name does not count
    // as an extension: "a.b/scan" becomes "a.b/scan.XYZim", while "scan.txt" gives an empty
    // string, which the callers turn into a failure.
    const std::string part = XYZim::fileNamePart(name);
    if (part.find('.') == std::string::npos)
        return name + ".XYZim";
    if (name.find("XYZim") == std::string::npos)
        return std::string();
    return name;
}

}  // namespace

// Writes the window as a version 4 file with float points. The member header is changed to
// describe the window, because checkFileLength reads it, and the exits after that change go
// through restore(). A failure puts the mask counts back too, while success keeps the new ones.
int XYZim::writeGrid(const std::string& name, int c0, int r0, int c1, int r1, bool whole)
{
    if (fileExists(name) && !ask(ScanFileExists, overwriteQuestion))
        return ScanFileExists;
    ReplaceFile file(name);
    if (!file.isOpen())
        return fail(ScanCannotWrite, name);
    std::ostream& out = file.out();
    const int W = width(), H = height();
    const int32_t keptCounts[2] = {header.maskCount, header.maskRecordCount};
    const int w = c1 - c0, h = r1 - r0;
    header.maskCount = header.maskRecordCount = masks.count;
    header.SizeXY[0] = w;
    header.SizeXY[1] = h;
    auto restore = [&](bool counts) {
        header.SizeXY[0] = W;
        header.SizeXY[1] = H;
        if (counts) {
            header.maskCount = keptCounts[0];
            header.maskRecordCount = keptCounts[1];
        }
    };
    // The copy that goes into the file states what is really written: native byte order, version 4
    // and float points, whatever the member header says.
    ImageHeaderFour written = header;
    written.byteOrder = machineByteOrder();
    written.XYZimVersionNumber = 4;
    written.Precision = 0;
    out.write(reinterpret_cast<const char*>(&written), sizeof written);
    if (!intensityImage && !rangeImage && !points) {
        file.discard();
        restore(true);
        return fail(ScanNothingToWrite);
    }
    auto writeRows = [&](const char* base, int size) {
        if (c0 == 0 && w == W) {
            out.write(base + int64_t(r0) * W * size, std::streamsize(int64_t(w) * h * size));
            return;
        }
        for (int r = r0; r < r1; ++r)
            out.write(base + (int64_t(r) * W + c0) * size, std::streamsize(int64_t(w) * size));
    };
    // checkFileLength counts a block by its header flag alone. A flag without its array therefore
    // leaves the file too short, and the check at the end rejects it.
    if (header.IntensityImagePresent == 1 && intensityImage)
        writeRows(reinterpret_cast<const char*>(intensityImage), 2);
    if (header.RangeImagePresent == 1 && rangeImage)
        writeRows(reinterpret_cast<const char*>(rangeImage), 2);
    if (header.XYZImagePresent == 1) {
        if (points && (whole || header.Precision == 0))
            writeRows(reinterpret_cast<const char*>(points), 12);
        Node<ImageMask>* node = masks.head;
        // Masks are written only along with points, as the length rule expects. For a window a
        // copy is cut, so the grid's own masks keep their size.
        for (int i = 0; i < masks.count && node; ++i, node = node->nextNode()) {
            if (whole) {
                node->element->writeRecord(out);
            } else {
                ImageMask cut(*node->element);
                cut.getPartial(*node->element, c0, r0, c1, r1, false);
                cut.writeRecord(out);
            }
        }
    }
    const int64_t length = int64_t(out.tellp());
    int64_t expected = 0;
    int lengthStatus = 0;
    // The written header describes the file; the length rule reads it.
    const int32_t precision = header.Precision;
    // The file was written with Precision 0, so the member takes that value for the check and gets
    // its own back right after.
    if (!whole || header.Precision != 0)
        header.Precision = 0;
    const int check = checkFileLength(4, length, expected, lengthStatus);
    header.Precision = precision;
    if (check != 0) {
        file.discard();
        restore(true);
        return fail(9, name);
    }
    if (!file.commit()) {
        restore(true);
        return fail(ScanCannotWrite, name);
    }
    restore(false);
    status = ScanWriteOk;
    return ScanWriteOk;
}

int XYZim::writeXYZimFile(const std::string& name)
{
    const std::string target = writableName(name);
    if (target.empty())
        return fail(5);
    return writeGrid(target, 0, 0, width(), height(), true);
}

int XYZim::writeXYZimWindow(const std::string& name, int c0, int r0, int c1, int r1)
{
    if (name.find("XYZim") == std::string::npos)
        return fail(5);
    // A window that reaches outside the grid is refused here rather than clipped, because
    // writeGrid uses the bounds as array offsets unchecked.
    if (c0 < 0 || r0 < 0 || c1 > width() || r1 > height() || c1 < c0 || r1 < r0)
        return fail(ScanNothingToWrite);
    return writeGrid(name, c0, r0, c1, r1, false);
}

int XYZim::writeCurrentWindow(const std::string& name)
{
    int c0, r0, c1, r1;
    getFirstPartialBox(c0, r0, c1, r1);
    return writeXYZimWindow(name, c0, r0, c1, r1);
}

int XYZim::readMask(const std::string&)
{
    std::cout << "XYZim::readMask(const char* name) NOT (fully) IMPLEMENTED!!!/n";
    return 67;
}

int XYZim::writeMask(const std::string&)
{
    std::cout << "XYZim::writeMask(const char* name) NOT (fully) IMPLEMENTED!!!/n";
    return 67;
}

// Replaces the masks of an existing version 4 file without touching its images. The header and
// data blocks are copied from the old file into a replacement, the current masks are appended, and
// the result is committed only if its length fits its header.
int XYZim::rewriteMask(const std::string& name)
{
    // Sets the status and shows the message if a hook is installed. The format may hold one %s for
    // the name; a format without it ignores the argument.
    auto say = [&](int code, const char* format) {
        status = code;
        char text[1200];
        std::snprintf(text, sizeof text, format, name.c_str());
        if (PointGridMessageHook hook = pointGridMessageHook())
            hook(text, 0);
        return code;
    };
    if (masks.count == 0)
        return say(25, "XYZim::rewriteMask ==> No masks to rewrite to file.");
    const std::string target = writableName(name);
    if (target.empty())
        return fail(5);
    std::ifstream in(nativePath(target), std::ios::binary);
    if (!in)
        return say(ScanCannotOpen, "XYZim::rewriteMask ==> File %s cannot be found.");
    {
        char question[1200];
        std::snprintf(question, sizeof question, "Do you wish to update %s ?", target.c_str());
        if (!ask(ScanFileExists, question))
            return ScanFileExists;
    }
    ImageHeaderFour old;
    in.read(reinterpret_cast<char*>(&old), sizeof old);
    if (in.gcount() != std::streamsize(sizeof old))
        return fail(ScanLengthMismatch, target);
    // The header fields are used and the blocks copied without swapping, so the file must have
    // this machine's byte order.
    if (uint8_t(old.byteOrder & 0xFF) != uint8_t(machineByteOrder()))
        return say(11, "XYZim::rewriteMask ==> File has been generated on a different architecture.\n"
                       "This function has been cancelled");
    if (old.XYZimVersionNumber != 4)
        return say(24, "XYZim::rewriteMask ==> Attempting to overwrite older version XYZim file %s (i.e. prior to "
                       "v4).\nMust first write full XYZim to file.");
    // Mask words are laid out by the grid's width and height, so masks of another size would not
    // match the points in the file.
    if (old.SizeXY[0] != width() || old.SizeXY[1] != height())
        return say(26, "XYZim::rewriteMask ==> Dimensions of image in file %s, and current mask dimensions are "
                       "inconsistent.");
    const int64_t n = int64_t(old.SizeXY[0]) * old.SizeXY[1];
    int64_t blocks = 0;
    if (old.IntensityImagePresent == 1)
        blocks += 2 * n;
    if (old.RangeImagePresent == 1)
        blocks += 2 * n;
    if (old.XYZImagePresent == 1)
        blocks += old.Precision == 1 ? 24 * n : old.Precision == 0 ? 12 * n
                                                                   : 0;
    // Only the header and data blocks have to be complete; the old masks behind them are not
    // copied and need not be intact.
    if (streamLength(in) < 352 + blocks)
        return fail(ScanLengthMismatch, target);
    ReplaceFile file(target);
    if (!file.isOpen())
        return fail(ScanCannotWrite, target);
    std::ostream& out = file.out();
    old.maskCount = old.maskRecordCount = masks.count;
    out.write(reinterpret_cast<const char*>(&old), sizeof old);
    std::vector<char> buffer(1 << 20);
    in.seekg(352);
    // Copies up to 1 MiB at a time. A short read writes just the bytes received and sets the fail
    // state, which ends the loop; the output is then too short and fails the length check.
    for (int64_t left = blocks; left > 0 && in && out;) {
        const int64_t chunk = std::min<int64_t>(left, int64_t(buffer.size()));
        in.read(buffer.data(), std::streamsize(chunk));
        out.write(buffer.data(), in.gcount());
        left -= chunk;
    }
    if (old.XYZImagePresent == 1) {
        Node<ImageMask>* node = masks.head;
        for (int i = 0; i < masks.count && node; ++i, node = node->nextNode())
            node->element->writeRecord(out);
    }
    // The old file is closed before commit() replaces it, since some platforms refuse to replace a
    // file that is still open.
    in.close();
    const int64_t length = int64_t(out.tellp());
    const ImageHeaderFour kept = header;
    // checkFileLength works on the member header, so the file's header takes its place for the
    // call. The grid's own is back before the result is examined.
    header = old;
    int64_t expected = 0;
    int lengthStatus = 0;
    const int check = checkFileLength(4, length, expected, lengthStatus);
    header = kept;
    if (check != 0) {
        file.discard();
        return fail(9, target);
    }
    if (!file.commit())
        return fail(ScanCannotWrite, target);
    // The grid's counts follow the file only after a successful commit.
    header.maskCount = header.maskRecordCount = masks.count;
    status = ScanWriteOk;
    return ScanWriteOk;
}

// ---- cloud list files ------------------------------------------------------------

int XYZim::writeCloudFile(const std::string& name)
{
    status = ScanWriteOk;
    if (clouds.count == 0) {
        if (PointGridMessageHook hook = pointGridMessageHook())
            hook("No Masks, Aborting", 0);
        return ScanCannotWrite;
    }
    if (fileExists(name) && !ask(ScanFileExists, overwriteQuestion))
        return ScanFileExists;
    ReplaceFile file(name);
    if (!file.isOpen())
        return fail(ScanCannotWrite, name);
    // The count is stored twice, which makes 8 bytes in front of the records. readCloudFile reads
    // both values and goes by the second.
    const int32_t count = clouds.count;
    file.out().write(reinterpret_cast<const char*>(&count), 4);
    file.out().write(reinterpret_cast<const char*>(&count), 4);
    Node<SubMask>* node = clouds.head;
    for (int i = 0; i < clouds.count && node; ++i, node = node->nextNode())
        node->element->writeRecord(file.out());
    if (!file.commit())
        return fail(ScanCannotWrite, name);
    status = ScanWriteOk;
    return ScanWriteOk;
}

// Appends the clouds of a file to ownClouds and attaches each to this grid; clouds already in the
// list stay. If a record cannot be read, the ones before it have been added already and remain.
int XYZim::readCloudFile(const std::string& name)
{
    std::ifstream in(nativePath(name), std::ios::binary);
    if (!in)
        return fail(ScanCannotOpen, name);
    status = 0;
    int32_t counts[2] = {0, 0};
    in.read(reinterpret_cast<char*>(counts), sizeof counts);
    // Each record takes at least its fixed part, so the count is bounded
    // by the file's length.
    const int64_t length = streamLength(in);
    // The 8 bytes are the two counts. The product is taken in 64 bits so that a huge count cannot
    // wrap around and pass the test.
    if (!in || counts[1] < 0 || int64_t(counts[1]) * SubMaskCore::recordSize > length - 8)
        return fail(ScanLengthMismatch, name);
    for (int i = 0; i < counts[1]; ++i) {
        // The unique_ptr frees the cloud if its record fails to read; it gives up ownership only
        // when the cloud goes into the list.
        auto cloud = std::make_unique<SubMask>("");
        if (cloud->readRecord(in) != SubMask::recordOk)
            return fail(ScanLengthMismatch, name);
        SubMask* kept = cloud.release();
        ownClouds.addTail(kept);
        kept->attachToGrid(this);
    }
    return 0;
}
