#include "PyxPtxRead.h"

#include "ProcessingHooks.h"
#include "PtxText.h"
#include "SimpleScanXLCore.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"

#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The grid holds this many points per block at most, so a scan of very long
// lines does not ask for 100 of them at once.
constexpr uint64_t kBlockPointBudget = uint64_t(1) << 22;

int16_t scaledIntensity(double value)
{
    const double v = std::trunc(value * 32767.0);
    if (!(v == v))
        return 0;
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

bool saveJpeg(const QImage& picture, const std::string& name)
{
    ReplaceFile file(name);
    if (!file.isOpen())
        return false;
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

} // namespace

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
    PtxTextFile file;
    if (!file.open(getInputFileName()))
        return -2;
    try {
        return convertParts(file);
    } catch (...) {
        return -1;
    }
}

int PyxPtxRead::convertParts(PtxTextFile& file)
{
    int result = 0;
    std::string line;
    PtxFields fields;
    std::vector<std::string> written;   // part grids, for the rename

    while (!file.failed() && !file.atEnd()) {
        // Each part's header gives its own sizes; a size left over from the
        // part before must not pass for one of this part's.
        lineCount_ = pointsPerLine_ = 0;
        for (int h = 1; h <= 10; ++h) {
            if (!file.readLine(line))
                break;
            fields.split(line);
            if ((h == 1 || h == 2) && !fields.at(0).empty()) {
                const int64_t value = fields.integer(0);
                const int32_t size = value >= INT32_MIN && value <= INT32_MAX ? int32_t(value) : 0;
                (h == 1 ? lineCount_ : pointsPerLine_) = size;
            }
            if (lineCount_ == 1 || pointsPerLine_ == 1) {
                result = -3;
                if (pointsPerLine_ > lineCount_)
                    std::swap(lineCount_, pointsPerLine_);
            }
            if (h >= 7 && fields.count > 3)
                for (int c = 0; c < 4; ++c)
                    transform_[4 * (h - 7) + c] = fields.number(c);
        }
        if (file.failed() || file.atEnd())
            break;

        // Every point takes a line of its own (at least its line end), so a
        // header that announces more points than the text left can hold is
        // refused before the grid file or its blocks exist.
        const uint64_t n = uint64_t(int64_t(lineCount_)) * uint64_t(int64_t(pointsPerLine_));
        if (lineCount_ <= 0 || pointsPerLine_ <= 0 || n >= (uint64_t(1) << 32) ||
            n > uint64_t(file.bytesLeft()) + 1) {
            std::cout << "PTX part size " << lineCount_ << " x " << pointsPerLine_
                      << " does not fit the file" << std::endl;
            return -1;
        }

        ++partCount_;
        resetProcessingProgress(lineCount_ / 50);
        std::string status = "Extracting Ptx data ";
        if (partCount_ > 1)
            status += "(part " + intToString(partCount_) + ") ";
        status += "from file: " + fileNameOf(getInputFileName());
        setProcessingStatus(status);

        SimpleScanXLCore grid;
        const double* t = transform_;
        if (t[3] == 0 && t[7] == 0 && t[11] == 0 && !(t[12] == 0 && t[13] == 0 && t[14] == 0)) {
            double turned[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    turned[4 * c + r] = transform_[4 * r + c];
            std::copy(turned, turned + 16, transform_);
        }
        grid.setTransform(transform_);

        if (detectRowOrder(file) < 0)
            return partCount_ - 1;

        grid.setSize(lineCount_, pointsPerLine_);
        const uint64_t blockLines =
            std::clamp<uint64_t>(kBlockPointBudget / uint64_t(pointsPerLine_), 1, 100);
        const std::string partName = partFileName();
        grid.beginBlocks(uint32_t(blockLines), partName);
        if (!grid.planesValid())
            return -1;
        written.push_back(partName);

        QImage picture;
        if (hasColour_) {
            picture = QImage(lineCount_, pointsPerLine_, QImage::Format_RGB32);
            if (picture.isNull())
                std::cout << "No memory for the colour picture of " << partName << std::endl;
        }

        int k = 0;
        for (int32_t j = 0; j < lineCount_ && !file.failed() && !file.atEnd(); ++j) {
            if (j % 50 == 1)
                setProcessingProgressValue(k++);
            for (int32_t i = 0; i < pointsPerLine_ && !file.failed() && !file.atEnd(); ++i) {
                if (!file.readLine(line))
                    break;
                fields.split(line);
                const double x = fields.number(0);
                const double y = fields.number(1);
                const double z = fields.number(2);
                const double intensity = fields.count > 3 ? fields.number(3) : 0.5;
                const int32_t r = rowsInFileOrder_ ? i : pointsPerLine_ - 1 - i;
                if (!picture.isNull() && fields.count > 6)
                    picture.setPixel(j, r,
                                     qRgb(int(fields.integer(4) & 0xFF), int(fields.integer(5) & 0xFF),
                                          int(fields.integer(6) & 0xFF)));
                grid.putPoint(j, r, x, y, z, scaledIntensity(intensity), 0.0f);
            }
        }

        if (!picture.isNull() && !saveJpeg(picture, replaceExtension(partName, ".jpg")))
            logLine("Cannot write the colour picture " + replaceExtension(partName, ".jpg"));
        if (!grid.closeXyzFile())
            logLine("Cannot write the grid file " + partName);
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
