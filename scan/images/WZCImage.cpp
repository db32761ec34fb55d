/*
 * Adds to the core scan image what a view needs: a reduced overview grid, partial boxes with their
 * own grids, point clouds, and range and intensity limits. Loading passes through one
 * loadScanFile, which runs the core's reader and then builds the overview unless display is off.
 * Box grids are kept in a map keyed by the address of the box, so box and grid have to go
 * together. Limits are taken from the scan header when it has them, and are written there when it
 * does not. Linked scans and the raw scan are found through the image's own path, with the
 * extension exchanged.
 */
#include "WZCImage.h"

#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include "core/NativeFile.h"
#include "core/ReplaceFile.h"
#include "core/PlaneLineGeometry.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

// Extension after the last '.' that follows the last separator replaced, or appended.
std::string withExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of("/\\");
    // A dot in a folder name is no extension: "a.b/c" becomes "a.b/c.wzc", not "a.wzc".
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + extension;
    return path + extension;
}

}  // namespace

int WZCImage::defaultMessageHook(const char* text, int kind)
{
    std::cout << (text ? text : "") << " " << kind << std::endl;
    return 1;
}

WZCImage::WZCImage() : WZCImageCore(false)
{
    // Both ends start at zero here, unlike the base class, whose upper end is 65535. The limit
    // pointers refer to this object's own fields and select which pair, intensity or range, the
    // box grids are drawn with.
    ImageCore::intensityMin = 0;
    ImageCore::intensityMax = 0;
    limitLow = &(this->ImageCore::intensityMin);
    limitHigh = &(this->ImageCore::intensityMax);
}

// The core base is built empty, so only what is assigned below comes across; partial boxes and
// clouds do not, and copyScanState is the way to add them.
WZCImage::WZCImage(const WZCImage& other) : ImageCore(), WZCImageCore(false), ImageInterface()
{
    overviewGrid = other.overviewGrid;
    ImageCore::intensityMin = other.ImageCore::intensityMin;
    ImageCore::intensityMax = other.ImageCore::intensityMax;
    ImageCore::rangeMin = other.ImageCore::rangeMin;
    ImageCore::rangeMax = other.ImageCore::rangeMax;
    overviewSource = other.overviewSource;
    overviewCellSize = other.overviewCellSize;
    // The pointers cannot be copied as they are, for they would point into the other image and
    // dangle once it is gone. The choice of range or intensity is read off and made again on this
    // image's fields.
    const bool onRange = other.limitLow == &(other.ImageCore::rangeMin);
    limitLow = onRange ? &(this->ImageCore::rangeMin) : &(this->ImageCore::intensityMin);
    limitHigh = onRange ? &(this->ImageCore::rangeMax) : &(this->ImageCore::intensityMax);
    for (const ImageMask* mask : other.masks)
        addMask(new ImageMask(*mask));
    drawMask = other.drawMask;
    if (other.maskCodeFactor > 0 && other.maskCodeImage) {
        // One byte for each block of factor x factor pixels: 1000 x 800 pixels at factor 4 make
        // 50000 bytes.
        const size_t n = size_t(other.getSizeX()) * size_t(other.getSizeY()) /
                         (size_t(other.maskCodeFactor) * size_t(other.maskCodeFactor));
        maskCodeImage.reset(new uint8_t[n ? n : 1]);
        std::memcpy(maskCodeImage.get(), other.maskCodeImage.get(), n);
        maskCodeFactor = other.maskCodeFactor;
    }
}

WZCImage::~WZCImage()
{
    resetImageState();
}

// Boxes and clouds are added to those already here, while the masks are replaced. A copied box
// takes its corners and grid step and counts as unprocessed again.
void WZCImage::copyScanState(const WZCImage& other)
{
    overviewCellSize = other.overviewCellSize;
    for (Node<PartialBox>* n = other.partialBoxes.head; n; n = n->next) {
        const PartialBox* box = n->element;
        PartialBox* copy = addPartialBox(box->column0, box->row0, box->column1, box->row1);
        copy->gridStep = box->gridStep;
    }
    // A copied cloud first joins its source's owner; walk only the clouds
    // that were there before, and move each copy over to this scan.
    Node<SubMask>* n = other.clouds.head;
    for (int i = other.clouds.length(); i > 0 && n; --i, n = n->next) {
        SubMask* copy = new SubMask(*n->element);
        if (copy->getScanOwner() == this)
            continue;
        // A copy that has joined some owner is moved by attachToScan; one without an owner is in
        // no scan's list yet and is added directly.
        if (copy->getScanOwner() || copy->getGridOwner())
            copy->attachToScan(this);
        else
            clouds.addTail(copy);
    }
    for (ImageMask* mask : masks)
        delete mask;
    masks.clear();
    for (const ImageMask* mask : other.masks)
        addMask(new ImageMask(*mask));
    drawMask = other.drawMask;
}

void WZCImage::resetImageState()
{
    overviewGrid.clear();
    overviewSource = 0;
    overviewCellSize = 32;
    clearPartialBoxes();
    clouds.freeNodes(1);
    maskCodeImage.reset();
    maskCodeFactor = 0;
    std::memset(selectionBox, 0, sizeof selectionBox);
    freeImageData(false);
}

// ---- loading ------------------------------------------------------------------------

int WZCImage::loadScanFile(const std::string& path, LoadBoxList& boxes, bool noDisplay, int rawParameter)
{
    int status = WZCImageCore::loadScanFile(path, boxes, noDisplay, rawParameter);
    // The two success codes are folded into one, so callers of this class need only compare with
    // ScanRead.
    if (status == ScanOperationSuccessful)
        status = ScanRead;
    lastStatus = status;
    if (noDisplay || status != ScanRead)
        return status;
    setupOverviewGrid();
    return ScanRead;
}

void WZCImage::setupOverviewGrid()
{
    const int w = getSizeX(), h = getSizeY();
    const uint64_t pixels = uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0);
    int f = 32;
    // Halves the cell size until the overview has at least 20000 cells. For 4000 x 2000 pixels, 32
    // gives 7812 cells and 16 gives 31250, so the grid becomes 250 x 125. An image below 20000
    // pixels, or an empty one, ends at 1; the reset from 0 also keeps the division defined.
    while (pixels / (uint64_t(f) * uint64_t(f)) < 20000) {
        f /= 2;
        if (f < 1) {
            f = 1;
            break;
        }
    }
    overviewCellSize = f;
    if (overviewGrid.allocate(w, h, 0, 0, w / f, h / f, f, f, this) && !overviewGrid.isEmpty()) {
        overviewGrid.setIntensityWindow(ImageCore::intensityMin, ImageCore::intensityMax, lookupTable);
        overviewGrid.fill(lookupTable, false);
    }
}

int WZCImage::loadFile(const std::string& path, bool noDisplay, int rawParameter)
{
    LoadBoxList none;
    const int status = loadScanFile(path, none, noDisplay, rawParameter);
    wholeScanLoaded = 1;
    return status;
}

int WZCImage::loadScanFile(const std::string& path, int, int noDisplay, int rawParameter)
{
    LoadBoxList none;
    return loadScanFile(path, none, noDisplay != 0, rawParameter);
}

int WZCImage::loadFile(const std::string& path, int noDisplay, float rawParameter)
{
    // The conversions to bool and int select the other overload; with the arguments passed on
    // unchanged this method would call itself without end.
    return loadFile(path, noDisplay != 0, int(rawParameter));
}

void WZCImage::updatePartials(LoadBoxList& boxes)
{
    // The load-box record holds a column range only; the rows of a box
    // are not kept there.
    for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next)
        boxes.push_back(LoadBox{n->element->column0, n->element->column1, n->element->processed});
}

void WZCImage::printStatus()
{
    WZCImageCore::printStatus();
}

std::string WZCImage::scanInformation(bool full)
{
    std::string text = dumpHeader();
    if (full)
        return text;
    // The short form stops after the line with the image size. If that line or its end is not
    // found, the whole text is returned.
    const std::size_t size = text.find("SizeXY = ");
    const std::size_t end = size == std::string::npos ? std::string::npos : text.find('\n', size);
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

int WZCImage::readMaskSet(const std::string& path)
{
    // The core's reader alone: the source is never shown. Its masks follow
    // its images in the file, so the whole file is read.
    WZCImage source;
    const int status = source.WZCImageCore::loadFile(path, false, 24);
    if (status != ScanRead && status != ScanOperationSuccessful)
        return status;
    // Masks only fit an image of the same width and height. Since they were read into a separate
    // image, a failure up to here leaves this image's masks as they were.
    if (source.getSizeX() != getSizeX() || source.getSizeY() != getSizeY())
        return ScanLengthMismatch;
    takeMasksFrom(source);
    // The mask codes shown over the picture follow the new masks.
    if (maskCodeFactor > 0)
        subsampleImage(-1);
    return ScanRead;
}

// ---- partial boxes and clouds --------------------------------------------------------

PartialBox* WZCImage::addPartialBox(int x0, int y0, int x1, int y1)
{
    auto* box = new PartialBox;
    box->column0 = x0;
    box->row0 = y0;
    box->column1 = x1;
    box->row1 = y1;
    box->gridStep = 1;
    box->processed = 0;
    partialBoxes.addTail(box);
    return box;
}

PartialBox* WZCImage::addPartialBoxWithGrid(int x0, int y0, int x1, int y1)
{
    PartialBox* box = addPartialBox(x0, y0, x1, y1);
    setUpBoxGrid(box, 1);
    return box;
}

// Fills the box's grid anew, making it on first use. The returned reference holds until the box or
// its grid is removed.
CartImage& WZCImage::setUpBoxGrid(const PartialBox* box, int step)
{
    step = std::max(step, 1);
    const double rowAngle = double(elevationDegreesPerCount) * rowStepValue;
    if (rowAngle != 0.0) {
        // Keeps the fraction of a row by which the elevation offset misses a whole row: 10.25 over
        // 0.5 is 20.5 and gives 0.5. Because floor rounds down, a negative offset also gives a
        // value from 0 up to 1.
        const double q = elevationOffset / rowAngle;
        setSensorValue(q - std::floor(q));
    }
    CartImage& grid = gridOfBox(box);
    // The cell counts round down: a box 105 columns wide at step 10 gets 10 cells, and its last 5
    // columns are not shown.
    grid.allocate(getSizeX(), getSizeY(), box->column0, box->row0, (box->column1 - box->column0) / step,
                  (box->row1 - box->row0) / step, step, step, this);
    grid.setIntensityWindow(*limitLow, *limitHigh, lookupTable);
    grid.fill(lookupTable, false);
    return grid;
}

// The list receives copies, so work on them does not touch the image's own boxes. If it is still
// empty afterwards, because there are no boxes or all are processed, one box over the whole image
// stands in. A list that came in filled gets no such box.
int WZCImage::appendPartialBoxes(List<PartialBox>& list)
{
    appendUnprocessedBoxes(list);
    if (list.length() == 0) {
        auto* whole = new PartialBox;
        whole->column1 = getSizeX();
        whole->row1 = getSizeY();
        whole->gridStep = 1;
        list.addTail(whole);
    }
    return list.length();
}

int WZCImage::appendUnprocessedBoxes(List<PartialBox>& list)
{
    for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next)
        if (!n->element->processed)
            list.addTail(new PartialBox(*n->element));
    // This counts all boxes of the image, processed ones too, so it can be larger than the number
    // appended.
    return partialBoxes.length();
}

void WZCImage::clearPartialBoxes()
{
    // The map's keys are box addresses. A grid left behind could be taken for that of a later box
    // allocated at the same address.
    boxGrids.clear();
    partialBoxes.freeNodes(1);
}

int WZCImage::removeVolumeBoxes()
{
    // The boxes are gathered first because deleting one takes its node out of the list being
    // walked.
    std::vector<PartialBox*> marked;
    for (Node<PartialBox>* node = partialBoxes.head; node != nullptr; node = node->next)
        if (node->element != nullptr && node->element->volumeMark != 0)
            marked.push_back(node->element);
    for (PartialBox* box : marked) {
        boxGrids.erase(box);
        // A box leaves every list it is in as it goes.
        delete box;
    }
    return static_cast<int>(marked.size());
}

// Without boxes the whole image is answered, so unlike the base method this one returns 1 in
// either case.
int WZCImage::getFirstPartialBox(int& x0, int& y0, int& x1, int& y1)
{
    if (partialBoxes.head) {
        const PartialBox* box = partialBoxes.head->element;
        x0 = box->column0;
        y0 = box->row0;
        x1 = box->column1;
        y1 = box->row1;
    } else {
        x0 = 0;
        y0 = 0;
        x1 = getSizeX();
        y1 = getSizeY();
    }
    return 1;
}

CartImage& WZCImage::gridOfBox(const PartialBox* box)
{
    // The lookup itself creates an empty entry, which is then filled; findGridOfBox is the one to
    // use where a missing grid must stay missing. The grid lives behind a pointer, so entries
    // added or erased for other boxes do not move it.
    std::unique_ptr<CartImage>& grid = boxGrids[box];
    if (!grid)
        grid = std::make_unique<CartImage>();
    return *grid;
}

const CartImage* WZCImage::findGridOfBox(const PartialBox* box) const
{
    const auto it = boxGrids.find(box);
    return it == boxGrids.end() ? nullptr : it->second.get();
}

int WZCImage::countActiveClouds() const
{
    int n = 0;
    for (Node<SubMask>* node = clouds.head; node; node = node->next)
        if (node->element->isActive())
            ++n;
    return n;
}

const CartImage* WZCImage::findPartialInfo(const SubMask& cloud) const
{
    // Sizes are compared as whole cells, since a grid drops the rest: a box 1000 columns wide at
    // step 3 has 333 cells and matches a cloud region of 999, not 1000.
    auto matches = [&](const CartImage& g) {
        return !g.isEmpty() && g.startColumn() == cloud.column0 && g.startRow() == cloud.row0 &&
               g.cellsAcross() * g.columnStep() == cloud.regionWidth &&
               g.cellsDown() * g.rowStep() == cloud.regionHeight && g.columnStep() == cloud.cellWidth &&
               g.rowStep() == cloud.cellHeight;
    };
    if (matches(overviewGrid))
        return &overviewGrid;
    for (Node<PartialBox>* n = partialBoxes.head; n; n = n->next)
        if (const CartImage* g = findGridOfBox(n->element); g && matches(*g))
            return g;
    return nullptr;
}

// Walks in a circle: after the last node comes the head again, so a caller's loop must notice its
// own starting point. Null comes back only for a null node or one whose list is gone or empty.
Node<PartialBox>* WZCImage::listNext(Node<PartialBox>* node)
{
    if (!node)
        return nullptr;
    if (!node->list || node->list->count == 0) {
        std::cerr << "List contains => " << (node->list ? node->list->count : 0) << " nodes\n"
                  << std::endl;
        return nullptr;
    }
    return node->next ? node->next : node->list->head;
}

// ---- small accessors --------------------------------------------------------------------

int WZCImage::isInside(int row, int column) const
{
    // Outside is -1, which also counts as true in a condition; callers have to compare with 1 or
    // test the sign.
    return (column >= 0 && column < getSizeX() && row >= 0 && row < getSizeY()) ? 1 : -1;
}

Vector WZCImage::printPoint(int column, int row)
{
    float p[3] = {0, 0, 0};
    pixelPoint(column, row, p);
    std::cout << "X: " << p[0] << " Y: " << p[1] << " Z " << p[2] << std::endl;
    if (hasIntensity())
        std::cout << "Intensity " << getIntensity(column, row) << std::endl;
    return Vector(p[0], p[1], p[2]);
}

float WZCImage::recordAzimuth(int i) const
{
    if (i < 0 || size_t(i) >= encoders.size())
        return -1.0f;
    // The encoder value is in hundredths, so 12345 gives 123.45; -1 marks an index without a
    // record.
    return float(encoders[size_t(i)].w2 / 100.0);
}

void WZCImage::getSelectionBox(int& x0, int& y0, int& x1, int& y1)
{
    x0 = selectionBox[0];
    y0 = selectionBox[1];
    x1 = selectionBox[2];
    y1 = selectionBox[3];
}

int WZCImage::saveScanFile(const std::string& path, int a, int b)
{
    lastStatus = saveWzcFile(path, a != 0, b != 0);
    return lastStatus;
}

void WZCImage::getValidPoint(int column, int row, float* out)
{
    // The row goes first in isValid and second in getPoint. For an invalid pixel the output is
    // left as the caller set it.
    if (isValid(row, column))
        getPoint(column, row, out);
}

void WZCImage::getPointInRange(int column, int row, double nearLimit, double farLimit, float* out)
{
    const double r = getRange(column, row);
    // Both limits are exclusive: a range equal to either one is rejected, and so is NaN, which
    // fails every comparison.
    if (nearLimit < r && r < farLimit && isValid(row, column))
        getValidPoint(column, row, out);
}

int WZCImage::setPoseAndSave(const std::string& path, const Vector& position, const Vector& orientation)
{
    // The pose has to be set before the save for the file to carry it. It stays on the image even
    // when saving fails; the answer is the status of the save.
    setScannerPose(position, orientation, true);
    return saveScanFile(path, 1, 0);
}

bool WZCImage::writeScanStream(QDataStream& stream, LoadBoxList& options)
{
    return writeWzcStream(stream, options, 2);
}

// ---- limits -------------------------------------------------------------------------------

int WZCImage::setLimits(int intensityLow, int intensityHigh, int rangeNear, int rangeFar)
{
    // The class inherits two sets of fields with these names, so each use is qualified: these are
    // the clipping limits, while those of ImageCore serve the display.
    ClipOptions::rangeMin = rangeNear;
    ClipOptions::rangeMax = rangeFar;
    ClipOptions::intensityMin = intensityLow;
    ClipOptions::intensityMax = intensityHigh;
    // Limits already in the header win over the arguments. If a first call stores 20000 as the far
    // range, a later call with 30000 still clips at 20000. Only the first parameter of each pair
    // is tested; if its partner is missing, the argument fills in.
    if (findParameter(15050)) {
        ClipOptions::rangeMin = getHeaderInt(15050, rangeNear);
        ClipOptions::rangeMax = getHeaderInt(15051, rangeFar);
    } else {
        setHeaderParameter(15050, int32_t(rangeNear));
        setHeaderParameter(15051, int32_t(rangeFar));
    }
    if (findParameter(15052)) {
        ClipOptions::intensityMax = getHeaderInt(15052, intensityHigh);
        ClipOptions::intensityMin = getHeaderInt(15053, intensityLow);
    } else {
        setHeaderParameter(15052, int32_t(intensityHigh));
        setHeaderParameter(15053, int32_t(intensityLow));
    }
    // With both switches off, the limits are recorded but no pixel is clipped.
    if (ClipOptions::rangeLimitOn || ClipOptions::intensityLimitOn) {
        limitRangeIntensity(uint8_t(ClipOptions::rangeLimitOn ? 1 : 0), ClipOptions::intensityLimitOn ? 1 : 0, 0);
        syncMasks();
    }
    return 1;
}

int WZCImage::loadFileAndLimit(const std::string& path, bool noDisplay, int rawParameter, int intensityLow,
                               int intensityHigh, int rangeNear, int rangeFar, int keepInflatedEvery)
{
    // The limits must be known before the reader starts, since they are meant to work during
    // loading. After a successful load setLimits runs as well, because the header may hold other
    // values.
    limitWhileLoading({intensityLow, intensityHigh, rangeNear, rangeFar, keepInflatedEvery});
    const int status = loadFile(path, noDisplay, rawParameter);
    if (status == ScanRead || status == ScanOperationSuccessful)
        setLimits(intensityLow, intensityHigh, rangeNear, rangeFar);
    // Reached after a failed load too, so that these limits do not carry over to the next file
    // read by this image.
    dropLimitsAhead();
    return status;
}

// ---- linked scans and raw headers ----------------------------------------------------------

std::vector<std::string> WZCImage::listLinkedScans() const
{
    std::vector<std::string> list;
    const std::string& full = ImageCore::path;
    const size_t cut = full.find_last_of("/\\");
    const std::string directory = cut == std::string::npos ? full : full.substr(0, cut + 1);
    // Parameter 510 holds the number of linked scans and their names follow from 511, so a count
    // of 2 reads 511 and 512. A missing count gives an empty list.
    const int n = getHeaderInt(510, 0);
    for (int i = 0; i < n; ++i) {
        const std::string name = getHeaderString(511 + i, std::string());
        list.push_back(withExtension(directory + name, ".wzc"));
    }
    return list;
}

int WZCImage::writePoseToRawScan()
{
    const std::string rawName = withExtension(ImageCore::path, ".wzs");
    double m[16];
    transformFromRotvec(getScannerOrientation(), getScannerPosition(), m);
    // The last four elements are set here to 0, 0, 0, 1, so that all sixteen written to the header
    // are defined.
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
    WZCImage raw;
    if (raw.loadFile(rawName, true, 24) != ScanRead)
        return 0;
    // Element k goes to parameter 320 + k, so m[3] lands in 323. This changes only the header in
    // memory; the file follows below.
    for (int k = 0; k < 16; ++k)
        raw.setHeaderDouble(320 + k, m[k]);
    // A raw file we may not write is passed over.
    QFile file;
    if (!openNativeFile(file, rawName, QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return 1;
    const std::vector<uint8_t>& block = raw.headerBlockBytes();
    // The stated length is held to the bytes really present, so that the write cannot run past the
    // end of the block.
    const qint64 length = std::min<qint64>(raw.getHeaderBlockLength(), qint64(block.size()));
    // The new header and the rest of the file go into a replacement of the
    // raw file: a write that fails or is killed leaves the old file whole,
    // never a header half old and half new.
    ReplaceFile out(rawName);
    bool written = out.isOpen();
    std::ostream& stream = out.out();
    stream.write(reinterpret_cast<const char*>(block.data()), length);
    if (written && file.size() > length) {
        std::vector<char> buffer(std::size_t(1) << 20);
        // Everything behind the header is copied unchanged from the old file, starting at the same
        // position and in pieces of 1 MiB.
        written = file.seek(length);
        while (written) {
            const qint64 got = file.read(buffer.data(), qint64(buffer.size()));
            if (got <= 0) {
                // Zero bytes mean the end was reached and the copy is complete; a negative count
                // is a read error and stops the replacement.
                written = got == 0;
                break;
            }
            written = bool(stream.write(buffer.data(), std::streamsize(got)));
        }
    }
    // The old file is closed before the commit, since Windows can refuse to replace a file that is
    // still open.
    file.close();
    if (!written || !out.commit()) {
        tell(formatScanStatus(ScanCannotWrite, baseName(rawName.c_str())), ScanMessageInformation);
        return 0;
    }
    return 1;
}
