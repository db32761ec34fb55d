#include "PyxPtxRead.h"

#include "ProcessingHooks.h"
#include "PtxText.h"
#include "SimpleScanHeader.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <climits>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A block holds this many points at most (two blocks, each with its text,
// are in memory at a time), so a scan of very long lines does not ask for
// 100 of them at once.
constexpr uint64_t kBlockPointBudget = uint64_t(1) << 20;

int16_t scaledIntensity(double value)
{
    const double v = std::trunc(value * 32767.0);
    if (!(v == v))
        return 0;
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

// The grids and pictures a conversion writes are the scan processor's
// working files, read into its own scan and deleted: they are put in place
// whole but not waited for on the disk.
bool saveJpeg(const QImage& picture, const std::string& name)
{
    ReplaceFile file(name);
    if (!file.isOpen())
        return false;
    file.skipDiskSync();
    QImageWriter writer(&file.device(), "jpeg");
    writer.setQuality(100);
    if (!writer.write(picture)) {
        file.discard();
        return false;
    }
    return file.commit();
}

// Replaces `to` by `from`; logs a failure.
void renameOver(const std::string& from, const std::string& to)
{
    if (std::rename(nativePath(from).c_str(), nativePath(to).c_str()) != 0)
        logLine("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

// The name after the last separator; paths given by this system's own
// dialogs may use either.
std::string fileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PyxPtxRead::PyxPtxRead(const std::string& inputFileName, const std::string& outputFileName,
                       bool colourWanted)
    : PyxRead(inputFileName, outputFileName, colourWanted)
{
    std::copy(kIdentity, kIdentity + 16, transform_);
}

PyxPtxRead::~PyxPtxRead() = default;

std::string PyxPtxRead::partFileName() const
{
    return indexedFileName(getOutputFileName(), partCount_);
}

int PyxPtxRead::convert()
{
    partCount_ = 0;
    failureReason_.clear();
    warnings_.clear();
    PtxTextFile file;
    if (!file.open(getInputFileName())) {
        failureReason_ = "PTX file " + fileNameOf(getInputFileName()) + " cannot be opened";
        return -2;
    }
    try {
        // A file of no bytes never enters the parts' loop: it is told as the
        // check of an added file tells it, not as a file of no scan.
        const bool empty = file.atEnd() && !file.failed();
        const int parts = convertParts(file);
        if (parts == 0) {
            // An empty file, or one that ends in or just after its header:
            // nothing to convert is no success.
            if (failureReason_.empty())
                failureReason_ = "PTX file " + fileNameOf(getInputFileName()) + (empty ? " is empty" : " holds no scan");
            return -1;
        }
        return parts;
    } catch (const std::exception& error) {
        failureReason_ = "PTX file " + fileNameOf(getInputFileName()) + " could not be converted: " + error.what();
        return -1;
    } catch (...) {
        failureReason_ = "PTX file " + fileNameOf(getInputFileName()) + " could not be converted";
        return -1;
    }
}

namespace {

// One block of a part's grid: `lines` scan lines of every point, the planes
// as the grid file stores them (line-major), filled by the parse threads.
struct GridBlock {
    std::vector<int16_t> intensity;
    std::vector<float> cartesian;
    // Sized for `points`; every cell is written by the parse, so the
    // planes are not cleared between blocks.
    void reset(std::size_t points)
    {
        intensity.resize(points);
        cartesian.resize(3 * points);
    }
};

// Where the parse of one block's text puts its points.
struct BlockTarget {
    GridBlock* block = nullptr;
    int32_t pointsPerLine = 0;
    bool rowsInFileOrder = false;
    int32_t firstLine = 0;
    // The colour picture's pixels (lineCount x pointsPerLine), or null.
    uint32_t* picture = nullptr;
    std::size_t pictureStride = 0;  // in pixels
};

// The point lines of a block that are no point: their index in the block and
// their text (the first few only; the rest are counted).
struct GarbledLines {
    static constexpr std::size_t kKept = 5;
    std::vector<std::pair<std::size_t, std::string>> kept;
    std::size_t count = 0;
    void add(std::size_t k, std::string_view text)
    {
        if (kept.size() < kKept)
            kept.emplace_back(k, std::string(text));
        ++count;
    }
};

// Parses point lines [from, to) of a block's text (line k is the k-th point
// of the block, column after column) into the block; answers how many of
// them hold a point (not 0 0 0). A line whose x, y, z or intensity is not a
// number is no point (it would otherwise become a point with a coordinate
// made up as 0) and is noted in `garbled`.
uint32_t parsePointLines(const BlockTarget& t, const char* text, const std::size_t* ends, std::size_t from,
                         std::size_t to, GarbledLines& garbled)
{
    PtxFields fields;
    ptxtext::PlainPoint plain;
    uint32_t nonZero = 0;
    const std::size_t P = std::size_t(t.pointsPerLine);
    // The point's place in its line and its line, stepped rather than
    // divided out of k each time.
    std::size_t i = from % P, line = from / P;
    for (std::size_t k = from; k < to; ++k) {
        const std::size_t begin = k == 0 ? 0 : ends[k - 1] + 1;
        // Each number is read once, as it is checked.
        double v[4] = {0.0, 0.0, 0.0, 0.0};
        int count = 0;
        bool valid = true;
        const int64_t* colour = nullptr;
        int64_t colourFields[3] = {0, 0, 0};
        if (ptxtext::plainPoint(text + begin, text + ends[k], plain)) {
            // Nearly every line of a scan: read in one pass.
            count = plain.count;
            for (int f = 0; f < std::min(count, 4); ++f)
                v[f] = plain.number[f];
            colour = plain.whole;
        } else {
            std::string_view lineText(text + begin, ends[k] - begin);
            fields.split(lineText);
            valid = fields.count >= 3;
            for (int f = 0; valid && f < std::min(fields.count, 4); ++f)
                valid = fields.wholeNumber(f, v[f]);
            if (!valid) {
                while (!lineText.empty() && (lineText.back() == '\n' || lineText.back() == '\r'))
                    lineText.remove_suffix(1);
                garbled.add(k, lineText);
                fields.count = 0;
                v[0] = v[1] = v[2] = v[3] = 0.0;
            }
            count = fields.count;
            if (count > 6) {
                for (int f = 0; f < 3; ++f)
                    colourFields[f] = fields.integer(4 + f);
                colour = colourFields;
            }
        }
        const double x = v[0];
        const double y = v[1];
        const double z = v[2];
        const double intensity = count > 3 ? v[3] : (valid ? 0.5 : 0.0);
        const std::size_t r = t.rowsInFileOrder ? i : P - 1 - i;
        if (t.picture && count > 6)
            t.picture[r * t.pictureStride + std::size_t(t.firstLine) + line] =
                qRgb(int(colour[0] & 0xFF), int(colour[1] & 0xFF), int(colour[2] & 0xFF));
        const std::size_t e = line * P + r;
        // A point at the origin is no point: it keeps no intensity.
        const bool empty = x == 0.0 && y == 0.0 && z == 0.0;
        if (!empty)
            ++nonZero;
        t.block->intensity[e] = empty ? int16_t(0) : scaledIntensity(intensity);
        float* c = &t.block->cartesian[3 * e];
        c[0] = float(x);
        c[1] = float(y);
        c[2] = float(z);
        if (++i == P) {
            i = 0;
            ++line;
        }
    }
    return nonZero;
}

// How many threads parse a block: the lines split evenly, a few thousand
// lines at least each.
unsigned parseThreads(std::size_t lines)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t byWork = std::max<std::size_t>(1, lines / 4096);
    return unsigned(std::min<std::size_t>({hardware, 8, byWork}));
}

// Joins the threads it holds when it goes, however the scope is left. What
// a thread started through it throws is kept and rethrown by join on the
// starting thread, so that it ends the conversion as a failure instead of
// ending the program.
struct Joiner {
    std::vector<std::thread> threads;
    std::mutex errorLock;
    std::exception_ptr error;
    template <class Work>
    void start(Work work)
    {
        threads.emplace_back([this, work]() mutable {
            try {
                work();
            } catch (...) {
                const std::lock_guard<std::mutex> hold(errorLock);
                if (!error)
                    error = std::current_exception();
            }
        });
    }
    void joinAll()
    {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
        threads.clear();
    }
    void join()
    {
        joinAll();
        if (error)
            std::rethrow_exception(std::exchange(error, nullptr));
    }
    ~Joiner() { joinAll(); }
};

uint32_t parseBlock(const BlockTarget& t, const std::vector<char>& text, const std::vector<std::size_t>& ends,
                    GarbledLines& garbled)
{
    const std::size_t lines = ends.size();
    const unsigned n = parseThreads(lines);
    std::vector<uint32_t> counts(n, 0);
    std::vector<GarbledLines> found(n);
    // Each thread takes the lines from its first to the next one's first;
    // when fewer threads could be started, this one takes up the rest.
    std::vector<std::size_t> first(n + 1);
    for (unsigned w = 0; w <= n; ++w)
        first[w] = lines * w / n;
    unsigned started = 1;
    {
        Joiner workers;
        try {
            for (unsigned w = 1; w < n; ++w, ++started)
                workers.start([&, w] {
                    counts[w] = parsePointLines(t, text.data(), ends.data(), first[w], first[w + 1], found[w]);
                });
        } catch (const std::system_error&) {
        }
        counts[0] = parsePointLines(t, text.data(), ends.data(), 0, first[1], found[0]);
        if (started < n)
            counts[0] += parsePointLines(t, text.data(), ends.data(), first[started], lines, found[0]);
        workers.join();
    }
    uint32_t total = 0;
    for (uint32_t c : counts)
        total += c;
    // In line order: the threads' ranges follow each other (the last
    // started one's leftover range was parsed by this thread after its own).
    std::vector<std::pair<std::size_t, std::string>> all;
    for (GarbledLines& g : found) {
        garbled.count += g.count;
        all.insert(all.end(), g.kept.begin(), g.kept.end());
    }
    std::sort(all.begin(), all.end());
    for (auto& entry : all)
        if (garbled.kept.size() < GarbledLines::kKept)
            garbled.kept.push_back(std::move(entry));
    return total;
}

// Removes a part's grid and picture that a refused conversion must not leave.
void removePart(const std::string& grid)
{
    std::remove(nativePath(grid).c_str());
    std::remove(nativePath(replaceExtension(grid, ".jpg")).c_str());
}

}  // namespace

int PyxPtxRead::convertParts(PtxTextFile& file)
{
    int result = 0;
    std::string line;
    PtxFields fields;
    std::vector<std::string> written;  // part grids, for the rename
    int64_t partFirstLine = 0;         // lines of the file before this part
    // A refused file leaves none of its parts behind.
    auto refuse = [&]() {
        for (const std::string& part : written)
            removePart(part);
        return -1;
    };

    while (!file.failed() && !file.atEnd()) {
        // Each part's header gives its own sizes; a size left over from the
        // part before must not pass for one of this part's.
        lineCount_ = pointsPerLine_ = 0;
        int headerLines = 0;
        // A part of one line is told (-3) once it is converted: a header
        // that the file ends in, or that is refused, converts nothing.
        bool oneLine = false;
        // The sizes as the header gives them, for the messages: a part of
        // one line has them turned round below.
        int32_t declared[2] = {0, 0};
        for (int h = 1; h <= 10; ++h) {
            if (!file.readLine(line))
                break;
            headerLines = h;
            fields.split(line);
            if ((h == 1 || h == 2) && !fields.at(0).empty()) {
                const int64_t value = fields.integer(0);
                const int32_t size = value >= INT32_MIN && value <= INT32_MAX ? int32_t(value) : 0;
                (h == 1 ? lineCount_ : pointsPerLine_) = size;
                declared[h - 1] = size;
            }
            if (lineCount_ == 1 || pointsPerLine_ == 1) {
                oneLine = true;
                if (pointsPerLine_ > lineCount_)
                    std::swap(lineCount_, pointsPerLine_);
            }
            if (h >= 7 && fields.count > 3)
                for (int c = 0; c < 4; ++c)
                    transform_[4 * (h - 7) + c] = fields.number(c);
        }
        if (file.failed() || file.atEnd()) {
            // The file ends before the first part's points: tell which way.
            if (partCount_ == 0 && written.empty()) {
                const std::string name = fileNameOf(getInputFileName());
                if (file.failed())
                    failureReason_ = "PTX file " + name + " cannot be read";
                else if (headerLines == 0)
                    failureReason_ = "PTX file " + name + " is empty";
                else if (lineCount_ <= 0 || pointsPerLine_ <= 0)
                    failureReason_ = "PTX file corrupted: " + name +
                                     " part 1 does not begin with its sizes (two whole numbers above 0)";
                else if (headerLines < 10)
                    failureReason_ = "PTX file corrupted: " + name + " ends in its header (" +
                                     std::to_string(headerLines) + " of its 10 lines)";
                else
                    failureReason_ = "PTX file corrupted: " + name + " holds a header but no points";
            }
            break;
        }

        // Every point takes a line of its own (at least its line end), so a
        // header that announces more points than the text left can hold is
        // refused before the grid file or its blocks exist.
        const uint64_t n = uint64_t(int64_t(lineCount_)) * uint64_t(int64_t(pointsPerLine_));
        if (lineCount_ <= 0 || pointsPerLine_ <= 0 || n >= (uint64_t(1) << 32) ||
            n > uint64_t(file.bytesLeft()) + 1) {
            if (lineCount_ <= 0 || pointsPerLine_ <= 0)
                failureReason_ = "PTX file corrupted: " + fileNameOf(getInputFileName()) + " part " +
                                 intToString(partCount_ + 1) +
                                 " does not begin with its sizes (two whole numbers above 0)";
            else
                failureReason_ = "PTX file corrupted: " + fileNameOf(getInputFileName()) + " part " +
                                 intToString(partCount_ + 1) + " declares " + std::to_string(declared[0]) + " x " +
                                 std::to_string(declared[1]) + " points, which the file cannot hold";
            logLine(failureReason_);
            return refuse();
        }

        ++partCount_;
        resetProcessingProgress(lineCount_ / 50);
        std::string status = "Extracting Ptx data ";
        if (partCount_ > 1)
            status += "(part " + intToString(partCount_) + ") ";
        status += "from file: " + fileNameOf(getInputFileName());
        setProcessingStatus(status);

        const double* t = transform_;
        if (t[3] == 0 && t[7] == 0 && t[11] == 0 && !(t[12] == 0 && t[13] == 0 && t[14] == 0)) {
            double turned[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    turned[4 * c + r] = transform_[4 * r + c];
            std::copy(turned, turned + 16, transform_);
        }

        if (detectRowOrder(file) < 0)
            return partCount_ - 1;

        // The part's grid goes to a temporary and takes its name only once
        // every point is in: a failed or cut-short part leaves no grid.
        SimpleScanHeader header;
        header.version = 2;
        header.lineCount = lineCount_;
        header.pointsPerLine = pointsPerLine_;
        std::copy(transform_, transform_ + 16, header.transform);
        header.dataOffset = SimpleScanHeader::kDataOffset;
        header.storageOrder = 1;
        const std::string partName = partFileName();
        ReplaceFile grid(partName);
        if (!grid.isOpen()) {
            failureReason_ = "Cannot write the grid file " + partName + ": " + grid.errorText();
            logLine(failureReason_);
            return refuse();
        }
        grid.skipDiskSync();
        std::ostream& out = grid.out();
        const std::vector<char> zeros(SimpleScanHeader::kDataOffset, 0);
        out.write(zeros.data(), std::streamsize(zeros.size()));

        QImage picture;
        uint32_t* pixels = nullptr;
        if (hasColour_) {
            picture = QImage(lineCount_, pointsPerLine_, QImage::Format_RGB32);
            if (picture.isNull())
                std::cout << "No memory for the colour picture of " << partName << std::endl;
            else
                pixels = reinterpret_cast<uint32_t*>(picture.bits());
        }

        const uint64_t blockLines =
            std::clamp<uint64_t>(kBlockPointBudget / uint64_t(pointsPerLine_), 1, 100);
        const std::size_t P = std::size_t(pointsPerLine_);
        // Two blocks in turn: while the threads parse one, this thread
        // reads the text of the one after and a thread of its own writes
        // the one before.
        struct Slot {
            GridBlock block;
            std::vector<char> text;
            std::vector<std::size_t> ends;
            BlockTarget target;
            std::size_t points = 0;
        };
        Slot turns[2];
        for (Slot& slot : turns) {
            slot.target.block = &slot.block;
            slot.target.pointsPerLine = pointsPerLine_;
            slot.target.rowsInFileOrder = rowsInFileOrder_;
            slot.target.picture = pixels;
            slot.target.pictureStride = pixels ? std::size_t(picture.bytesPerLine() / 4) : 0;
        }
        uint32_t nonZero = 0;
        uint64_t pointsRead = 0;
        const int64_t intensityPlane = SimpleScanHeader::kDataOffset;
        const int64_t cartesianPlane = intensityPlane + 2 * int64_t(n);
        auto writeBlock = [&](const Slot& slot) {
            const int64_t e0 = int64_t(slot.target.firstLine) * int64_t(P);
            out.seekp(intensityPlane + 2 * e0);
            out.write(reinterpret_cast<const char*>(slot.block.intensity.data()), std::streamsize(2 * slot.points));
            out.seekp(cartesianPlane + 12 * e0);
            out.write(reinterpret_cast<const char*>(slot.block.cartesian.data()),
                      std::streamsize(12 * slot.points));
        };
        uint32_t parsedNonZero = 0;
        GarbledLines garbled, parsedGarbled;
        int64_t parsedBlockStart = 0;
        // The write of the block parsed before, while the next is read and
        // parsed; declared after the parser so that it is joined first.
        Joiner parser;  // the parse of the block in flight, if any
        Joiner writer;
        auto finishWrite = [&writer]() { writer.join(); };
        Slot* parsing = nullptr;
        auto finishParse = [&]() {
            if (!parsing)
                return;
            parser.join();
            nonZero += parsedNonZero;
            garbled.count += parsedGarbled.count;
            for (auto& entry : parsedGarbled.kept)
                if (garbled.kept.size() < GarbledLines::kKept) {
                    garbled.kept.emplace_back(entry.first + std::size_t(parsedBlockStart), std::move(entry.second));
                }
            parsedGarbled = GarbledLines();
        };
        int k = 0, current = 0;
        for (int32_t j = 0; j < lineCount_; j += int32_t(blockLines)) {
            const std::size_t lines = std::size_t(std::min<int64_t>(int64_t(blockLines), lineCount_ - j));
            for (int32_t c = j; c < j + int32_t(lines); ++c)
                if (c % 50 == 1)
                    setProcessingProgressValue(k++);
            Slot& slot = turns[current];
            const std::size_t wanted = lines * P;
            const std::size_t got = file.readLines(wanted, slot.text, slot.ends);
            pointsRead += got;
            finishParse();
            if (got < wanted || file.failed()) {
                parsing = nullptr;
                break;
            }
            Slot* previous = parsing;
            // The block's planes were written out by now (two turns ago).
            finishWrite();
            slot.block.reset(wanted);
            slot.points = wanted;
            slot.target.firstLine = j;
            parsedBlockStart = int64_t(j) * int64_t(P);
            parser.start([&slot, &parsedNonZero, &parsedGarbled] {
                parsedNonZero = parseBlock(slot.target, slot.text, slot.ends, parsedGarbled);
            });
            parsing = &slot;
            if (previous) {
                try {
                    writer.start([previous, &writeBlock] { writeBlock(*previous); });
                } catch (const std::system_error&) {
                    writeBlock(*previous);
                }
            }
            current ^= 1;
        }
        finishWrite();
        if (parsing) {
            finishParse();
            writeBlock(*parsing);
        }

        // A part with fewer points than its header declares is a damaged
        // file (cut short, most likely): refused as a whole, not converted
        // into a scan with holes.
        if (pointsRead < n) {
            const std::string reason = file.failed() ? "cannot be read" : "is truncated";
            const std::string text = "PTX file corrupted: " + fileNameOf(getInputFileName()) + " " + reason +
                                     " (part " + intToString(partCount_) + " holds " +
                                     std::to_string(pointsRead) + " of the " + std::to_string(n) +
                                     " points its header declares)";
            failureReason_ = text;
            logLine(text);
            grid.discard();
            return refuse();
        }

        // Lines that are no point are told with their line number in the
        // file (the part's header and the parts before it counted).
        for (const auto& [index, lineText] : garbled.kept) {
            const int64_t lineNumber = partFirstLine + 10 + int64_t(index) + 1;
            warnings_.push_back("PTX file " + fileNameOf(getInputFileName()) + " line " +
                                std::to_string(lineNumber) + ": \"" + lineText +
                                "\" is not a point of numbers (x y z intensity); it was taken as no point");
            logLine(warnings_.back());
        }
        if (garbled.count > garbled.kept.size()) {
            warnings_.push_back("PTX file " + fileNameOf(getInputFileName()) + ": " +
                                std::to_string(garbled.count - garbled.kept.size()) +
                                " more lines are no point; each was taken as no point");
            logLine(warnings_.back());
        }
        partFirstLine += 10 + int64_t(n);

        // The picture is complete: it is encoded while the grid is put in
        // place.
        const std::string pictureName = replaceExtension(partName, ".jpg");
        bool pictureSaved = true;
        Joiner pictureSaver;
        if (!picture.isNull()) {
            try {
                // A picture that cannot be encoded is one not saved.
                pictureSaver.threads.emplace_back([&picture, &pictureName, &pictureSaved] {
                    try {
                        pictureSaved = saveJpeg(picture, pictureName);
                    } catch (...) {
                        pictureSaved = false;
                    }
                });
            } catch (const std::system_error&) {
                pictureSaved = saveJpeg(picture, pictureName);
            }
        }
        header.nonZeroPoints = nonZero;
        unsigned char head[SimpleScanHeader::kFullBytes];
        header.encode(head, sizeof head);
        out.seekp(0);
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        const bool committed = out && grid.commit();
        for (std::thread& t : pictureSaver.threads)
            t.join();
        if (!committed) {
            failureReason_ = "Cannot write the grid file " + partName + ": " + grid.errorText();
            logLine(failureReason_);
            if (!picture.isNull())
                std::remove(nativePath(pictureName).c_str());
            return refuse();
        }
        written.push_back(partName);
        if (oneLine)
            result = -3;
        if (!pictureSaved)
            logLine("Cannot write the colour picture " + pictureName);
        setProcessingProgressValue(lineCount_ / 50);
    }

    if (partCount_ == 1 && written.size() == 1) {
        renameOver(written.front(), getOutputFileName());
        const std::string picture = replaceExtension(written.front(), ".jpg");
        if (pathExists(picture))
            renameOver(picture, replaceExtension(getOutputFileName(), ".jpg"));
    }
    return result < 0 ? result : partCount_;
}

int PyxPtxRead::detectRowOrder(PtxTextFile& file)
{
    if (file.failed() || pointsPerLine_ <= 0)
        return -1;
    if (wantsColour())
        detectColour(file);
    const int64_t start = file.tell();
    std::string line;
    PtxFields fields;
    double sum = 0.0;
    int64_t row = 0;
    int columns = 0;
    while (columns < 10 && !file.failed() && file.readLine(line)) {
        fields.split(line);
        if (fields.count > 3) {
            const double value = fields.number(3);
            const double weight = double(row) * double(row);
            if (value > 0)
                sum += weight;
            else if (value < 0)
                sum -= weight;
        }
        if (++row == pointsPerLine_) {
            row = 0;
            ++columns;
        }
    }
    file.seek(start);
    if (sum < 0)
        rowsInFileOrder_ = true;
    return rowsInFileOrder_ ? 1 : 0;
}

bool PyxPtxRead::detectColour(PtxTextFile& file)
{
    const int64_t start = file.tell();
    const int64_t wanted = pointsPerLine_ > 50 ? 5 : int64_t(0.75 * pointsPerLine_);
    std::string line;
    PtxFields fields;
    int64_t seen = 0;
    for (int64_t n = 0; n < pointsPerLine_ && seen < wanted && !file.failed(); ++n) {
        if (!file.readLine(line))
            break;
        fields.split(line);
        if (fields.count > 6) {
            const int64_t r = fields.integer(4), g = fields.integer(5), b = fields.integer(6);
            if (!(r == g && g == b))
                ++seen;
        }
    }
    file.seek(start);
    if (seen > 0) {
        hasColour_ = true;
        if (seen < wanted) {
            hasColour_ = false;
            std::cout << "Not able to establish colour content of ptx file" << std::endl;
        }
    }
    return hasColour_;
}

int PyxPtxRead::printSize()
{
    PtxTextFile file;
    if (!file.open(getInputFileName()))
        return 0;
    std::string line;
    PtxFields fields;
    int read = 0;
    for (; read < 2 && file.readLine(line); ++read) {
        fields.split(line);
        std::cout << fields.integer(0) << std::endl;
    }
    return read == 2 ? 1 : 0;
}

bool PyxPtxRead::isRegistered()
{
    double matrix[16];
    std::copy(kIdentity, kIdentity + 16, matrix);
    PtxTextFile file;
    if (file.open(getInputFileName())) {
        std::string line;
        PtxFields fields;
        for (int h = 1; h <= 10 && file.readLine(line); ++h) {
            fields.split(line);
            if (h >= 7 && fields.count > 3)
                for (int c = 0; c < 4; ++c)
                    matrix[4 * (h - 7) + c] = fields.number(c);
        }
    }
    registeredFlag_ = !isIdentityTransform(matrix);
    return registeredFlag_;
}

int PyxPtxRead::printRegistered()
{
    std::cout << (isRegistered() ? "IsRegistered::ISREGISTERED" : "IsRegistered::ISNOTREGISTERED")
              << std::endl;
    return 1;
}

int PyxPtxRead::describe()
{
    printSize();
    return printRegistered();
}

std::string ptxHeaderProblem(const std::string& path)
{
    const std::string name = fileNameOf(path);
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "files.ptx")
        return std::string();
    PtxTextFile file;
    if (!file.open(path))
        return "PTX file " + name + " cannot be opened";
    std::string line;
    PtxFields fields;
    int headerLines = 0;
    int64_t sizes[2] = {0, 0};
    while (headerLines < 10 && file.readLine(line)) {
        fields.split(line);
        if (headerLines < 2)
            sizes[headerLines] = fields.at(0).empty() ? 0 : fields.integer(0);
        ++headerLines;
    }
    if (file.failed())
        return "PTX file " + name + " cannot be read";
    if (headerLines == 0)
        return "PTX file " + name + " is empty";
    if (sizes[0] <= 0 || sizes[1] <= 0 || sizes[0] > INT32_MAX || sizes[1] > INT32_MAX)
        return "PTX file corrupted: " + name + " part 1 does not begin with its sizes (two whole numbers above 0)";
    if (headerLines < 10)
        return "PTX file corrupted: " + name + " ends in its header (" + std::to_string(headerLines) +
               " of its 10 lines)";
    if (file.atEnd())
        return "PTX file corrupted: " + name + " holds a header but no points";
    // Each part's points, one a line, are counted through to the end of the
    // file: a file cut short is told now, as the conversion would tell it.
    for (int part = 1;; ++part) {
        const uint64_t n = uint64_t(sizes[0]) * uint64_t(sizes[1]);
        const std::string partName = " part " + std::to_string(part);
        if (n >= (uint64_t(1) << 32) || n > uint64_t(file.bytesLeft()) + 1)
            return "PTX file corrupted: " + name + partName + " declares " + std::to_string(sizes[0]) + " x " +
                   std::to_string(sizes[1]) + " points, which the file cannot hold";
        const uint64_t points = file.skipLines(n);
        if (file.failed())
            return "PTX file " + name + " cannot be read";
        if (points < n)
            return "PTX file corrupted: " + name + " is truncated (" + partName.substr(1) + " holds " +
                   std::to_string(points) + " of the " + std::to_string(n) + " points its header declares)";
        // The next part's header; a file that ends in it ends the scan, as
        // for the conversion.
        headerLines = 0;
        sizes[0] = sizes[1] = 0;
        while (headerLines < 10 && file.readLine(line)) {
            fields.split(line);
            if (headerLines < 2)
                sizes[headerLines] = fields.at(0).empty() ? 0 : fields.integer(0);
            ++headerLines;
        }
        if (file.failed())
            return "PTX file " + name + " cannot be read";
        if (headerLines < 10 || file.atEnd())
            return std::string();
        if (sizes[0] <= 0 || sizes[1] <= 0 || sizes[0] > INT32_MAX || sizes[1] > INT32_MAX)
            return "PTX file corrupted: " + name + " part " + std::to_string(part + 1) +
                   " does not begin with its sizes (two whole numbers above 0)";
    }
}
