/*
 * Owns the pixel arrays, masks, boxes and cloud list of a point grid and hands out points, windows
 * and converted copies of them. allocateGrid, copyWindowOf and the copy constructor fill a grid;
 * when memory runs short they empty it with releaseData and then report through fail, which stores
 * the status and calls the process-wide message hook. Pixel arrays and the name come from malloc
 * and go back through free, while the two window buffers and the index list use new and delete.
 * The single-pixel getters check neither the position nor that the array exists, so callers must
 * see to both.
 */
#include "XYZim.h"

#include "scan/support/ScanHooks.h"
#include "core/Seam.h"
#include "scan/support/ScanStatusCode.h"

#include "core/MatrixStack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace {

// Installed by the host at start-up; atomic, and never installed by a grid,
// because grids are made on workers (the images' threads, the readers) while
// another thread may set it. Unset, the grid's messages reach nobody and its
// questions count as answered yes, as the default hook's do.
std::atomic<PointGridMessageHook> messageHook{nullptr};

// Gives uninitialised memory that must be released with free. A count of zero or less, or one
// whose byte size would overflow, returns null just as a failed allocation does.
template <class T> T* allocArray(int64_t n)
{
    if (n <= 0 || uint64_t(n) > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(std::malloc(size_t(n) * sizeof(T)));
}

// The copy includes the terminator and belongs to the caller, who releases it with free; null when
// memory is short.
char* copyText(const std::string& text)
{
    char* t = static_cast<char*>(std::malloc(text.size() + 1));
    if (t)
        std::memcpy(t, text.c_str(), text.size() + 1);
    return t;
}

// The angle of a direction about the vertical axis, in degrees from the y axis.
double azimuthDegrees(const Vector& v)
{
    // Negating x makes the angle grow from +y towards -x: (0, 1) gives 0, (-1, 0) gives 90, and
    // (1, 0) gives -90, which is lifted to 270.
    double a = std::atan2(-v.x, v.y) * 180.0 / M_PI;
    if (a < 0)
        a += 360.0;
    return a;
}

}  // namespace

// ---- module hooks --------------------------------------------------------------

int pointGridDefaultMessageHook(const char*, int)
{
    return 1;
}

void setPointGridMessageHook(PointGridMessageHook hook)
{
    messageHook = hook;
}

PointGridMessageHook pointGridMessageHook()
{
    return messageHook;
}

namespace {
// Filled when the host set its own; the default a first grid installs shows nothing.
const SeamListing listedMessageHook("setPointGridMessageHook",
                                    [] {
                                        // One load, so that both tests judge the same hook even if
                                        // another thread replaces it in between.
                                        const PointGridMessageHook hook = messageHook;
                                        return hook && hook != pointGridDefaultMessageHook;
                                    });
}  // namespace

const char* pointGridFileWord()
{
    return "XYZim";
}

// Drops the old entries and makes room for n uninitialised ones. It does not set count to n;
// whoever fills the list must. An n of zero or less leaves no array and still counts as success.
bool IndexList::resize(int n)
{
    if (indices) {
        delete[] indices;
        indices = nullptr;
        count = 0;
    }
    if (n > 0) {
        indices = new (std::nothrow) int32_t[size_t(n)];
        return indices != nullptr;
    }
    return true;
}

// Splits each index by the grid width w, which must not be zero. With w = 10, the indices 23 and
// 41 are (3, 2) and (1, 4), so the box starts at column 1, row 2 and spans 3 columns and 3 rows.
// The first entry seeds the limits, as zeros would pull the minimum to the origin.
void IndexList::boundingBox(int w, int& column0, int& row0, int& columns, int& rows) const
{
    int minC = 0, maxC = 0, minR = 0, maxR = 0;
    for (int i = 0; i < count; ++i) {
        const int r = indices[i] / w, c = indices[i] % w;
        if (i == 0) {
            minC = maxC = c;
            minR = maxR = r;
        }
        minC = std::min(minC, c);
        maxC = std::max(maxC, c);
        minR = std::min(minR, r);
        maxR = std::max(maxR, r);
    }
    column0 = minC;
    row0 = minR;
    columns = maxC - minC + 1;
    rows = maxR - minR + 1;
}

// ---- construction ------------------------------------------------------------

XYZim::XYZim(bool)
{
    header.byteOrder = machineByteOrder();
    header.XYZimVersionNumber = 4;
    drawMask.init(nullptr, DrawMask, 0, 0, true, true);
    intensityMax = 65535;
    intensityMin = 0;
    rangeMax = 8000;
    rangeMin = 1000;
    // The display limits are pointers to the grid's own intensity limits, so a later change of
    // those shows without being copied over.
    displayMax = &intensityMax;
    displayMin = &intensityMin;
}

// Makes a deep copy of the images, float points, masks, boxes and name. Clouds, the index list and
// the window buffers are not taken along; the copy starts without them.
XYZim::XYZim(const XYZim& other) : ImageCore(other), MyNode<XYZim>(other)
{
    header = other.header;
    fileByteOrder = other.fileByteOrder;
    status = other.status;
    // These must point into the new grid. The source's addresses would dangle once the source is
    // destroyed.
    displayMax = &intensityMax;
    displayMin = &intensityMin;
    const int64_t n = other.pixelCount();
    bool ok = true;
    // Copies one array with per values for each pixel; an absent source array stays absent. A
    // failed allocation is only noted here, and the end of the constructor cleans up once for all
    // arrays.
    auto dup = [&](auto* source, auto*& target, int per) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(target)>>;
        if (!source)
            return;
        target = allocArray<T>(n * per);
        if (!target) {
            ok = false;
            return;
        }
        std::memcpy(target, source, size_t(n * per) * sizeof(T));
    };
    dup(other.intensityImage, intensityImage, 1);
    dup(other.rangeImage, rangeImage, 1);
    dup(other.lineIntensityImage, lineIntensityImage, 1);
    dup(other.points, points, 3);
    if (other.lineIntensityImage) {
        intensityMax = other.intensityMax;
        intensityMin = other.intensityMin;
        lineImageMax = other.lineImageMax;
        lineImageMin = other.lineImageMin;
    }
    drawMask.init(nullptr, DrawMask, 0, 0, true, true);
    if (other.masks.count > 0) {
        Node<ImageMask>* node = other.masks.head;
        for (int i = 0; i < other.masks.count; ++i, node = node->nextNode())
            masks.addTail(new ImageMask(*node->element));
        drawMask.release();
        drawMask = other.drawMask;
    } else if (other.drawMask.getWords()) {
        drawMask = other.drawMask;
    }
    // The copy shows its own intensity image, whichever image the source was displaying.
    displayImage = intensityImage;
    copyPartialInfoList(other.partialBoxes, partialBoxes);
    if (other.gridName)
        gridName = copyText(other.gridName);
    int c0, r0, c1, r1;
    const_cast<XYZim&>(other).getFirstPartialBox(c0, r0, c1, r1);
    setWindow(c0, r0, c1, r1);
    // A constructor has no result to return, so a failed copy ends as an empty grid whose status
    // says why; callers find out through isLoaded.
    if (!ok) {
        releaseData();
        fail(ScanNoMemory);
    }
}

XYZim::~XYZim()
{
    // This has to come before ownClouds is freed, because it still calls detachOwner on the listed
    // clouds, and those may be the grid's own.
    releaseData();
    ownClouds.freeNodes(1);
}

void XYZim::freeArrays()
{
    std::free(pointsDouble);
    std::free(points);
    std::free(intensityImage);
    std::free(rangeImage);
    pointsDouble = nullptr;
    points = nullptr;
    intensityImage = nullptr;
    rangeImage = nullptr;
}

// Brings the grid back to empty and can be called repeatedly, since each freed pointer is nulled.
// It leaves the status alone, so callers set that themselves, and it keeps header fields such as
// the scanner pose.
void XYZim::releaseData()
{
    fileByteOrder = -1;
    partialBoxes.freeNodes(1);
    setWindow(0, 0, 0, 0);
    header.SizeXY[0] = header.SizeXY[1] = 0;
    freeArrays();
    header.XYZImagePresent = 0;
    header.IntensityImagePresent = 0;
    header.RangeImagePresent = 0;
    masks.freeNodes(1);
    drawMask.release();
    std::free(selectionBuffer);
    selectionBuffer = nullptr;
    selectionCount = 0;
    delete[] pointWindow;
    pointWindow = nullptr;
    pointWindowCapacity = 0;
    std::free(lineIntensityImage);
    lineIntensityImage = nullptr;
    // This only ever borrows one of the images, so it is cleared and not freed.
    displayImage = nullptr;
    // Each listed cloud lets go of its owner before the list is emptied. The clouds in ownClouds
    // stay until the destructor.
    Node<SubMask>* node = clouds.head;
    for (int i = 0; i < clouds.count && node; ++i, node = node->nextNode())
        node->element->detachOwner();
    clouds.removeAll();
    std::free(gridName);
    gridName = nullptr;
    delete[] rangeWindow;
    rangeWindow = nullptr;
    rangeWindowCapacity = 0;
    indexList.release();
    // release() nulls the array but keeps the count, and a count without an array would send a
    // walker through a null pointer.
    indexList.count = 0;
}

bool XYZim::allocateGrid(int w, int h, bool intensity, bool range, bool pointArray)
{
    releaseData();
    // This status remains when the size is refused, so a bad size can be told from a lack of
    // memory, which goes through fail.
    status = 1;
    if (w <= 0 || h <= 0)
        return false;
    // Widened before multiplying: 60000 x 40000 is 2.4 billion pixels, more than a 32-bit int
    // holds.
    const int64_t n = int64_t(w) * h;
    header.SizeXY[0] = w;
    header.SizeXY[1] = h;
    header.Precision = 0;
    if (!allocateArrays(intensity, range, pointArray, n)) {
        releaseData();
        fail(ScanNoMemory);
        return false;
    }
    // Fresh arrays hold arbitrary bytes. A sample takes 2 bytes and a point 12, which is three
    // floats.
    if (intensityImage)
        std::memset(intensityImage, 0, size_t(n) * 2);
    if (rangeImage)
        std::memset(rangeImage, 0, size_t(n) * 2);
    if (points)
        std::memset(points, 0, size_t(n) * 12);
    header.IntensityImagePresent = intensity;
    header.RangeImagePresent = range;
    header.XYZImagePresent = pointArray;
    drawMask.init(gridName, DrawMask, w, h, true, true);
    setWindow(0, 0, w, h);
    status = 0;
    return true;
}

// Makes this grid a cut-out of the source's first partial box, or of the whole source when it has
// none. The source must be another grid, because this one is emptied before anything is copied.
// The box is not clipped, so it must lie inside the source.
void XYZim::copyWindowOf(XYZim& source)
{
    int c0, r0, c1, r1;
    source.getFirstPartialBox(c0, r0, c1, r1);
    const int w = c1 - c0, h = r1 - r0;
    releaseData();
    fileByteOrder = source.fileByteOrder;
    // Has to follow releaseData, which would otherwise wipe the size and the present flags just
    // copied.
    header = source.header;
    status = 10;
    const int64_t n = int64_t(std::max(w, 0)) * std::max(h, 0);
    const int sw = source.width();
    // Copies row by row, because source rows are sw pixels apart and target rows only w. For a box
    // from (10, 5) to (30, 25), w is 20 and source pixel (12, 7) lands at column 2, row 2, index
    // 42.
    auto cut = [&](auto* from, auto*& to, int per) -> bool {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(to)>>;
        if (!from)
            return true;
        to = allocArray<T>(n * per);
        if (!to)
            return false;
        for (int r = r0; r < r1; ++r)
            std::memcpy(to + int64_t(r - r0) * w * per, from + (c0 + int64_t(r) * sw) * per, size_t(w) * per * sizeof(T));
        return true;
    };
    if (!cut(source.intensityImage, intensityImage, 1) || !cut(source.rangeImage, rangeImage, 1) || !cut(source.points, points, 3)) {
        releaseData();
        fail(ScanNoMemory);
        return;
    }
    if (source.masks.count > 0) {
        Node<ImageMask>* node = source.masks.head;
        for (int i = 0; i < source.masks.count; ++i, node = node->nextNode()) {
            ImageMask* m = new ImageMask(*node->element);
            m->getPartial(*node->element, c0, r0, c1, r1, false);
            masks.addTail(m);
        }
    }
    drawMask = source.drawMask;
    drawMask.getPartial(source.drawMask, c0, r0, c1, r1, false);
    displayImage = intensityImage;
    displayMax = &intensityMax;
    displayMin = &intensityMin;
    // The copied header still carries the source's size; from here on width() and height()
    // describe the cut-out.
    header.SizeXY[0] = w;
    header.SizeXY[1] = h;
    if (source.gridName)
        gridName = copyText(source.gridName);
    // The window is kept in the source's coordinates, so it tells where the cut-out came from.
    setWindow(c0, r0, c1, r1);
}

// ---- names, messages, progress ------------------------------------------------

std::string XYZim::fileNamePart(const std::string& path)
{
    // Accepts both kinds of separator, whichever comes last. A path that ends in one gives an
    // empty name.
    const size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

bool XYZim::setName(const std::string& path)
{
    setImageType(2);
    setNameAndPath(path);
    // The new name is made before the old one is freed, so a failed allocation leaves gridName as
    // it was.
    char* fresh = copyText(fileNamePart(path));
    if (!fresh) {
        fail(ScanNoMemory);
        return false;
    }
    std::free(gridName);
    gridName = fresh;
    return true;
}

// Returns the code it was given, so a caller can report and return in one statement. The status is
// set before the hook runs, and only the first placeholder in the text is replaced, by nothing if
// no file name is given.
int XYZim::fail(int code, const std::string& fileName)
{
    status = code;
    const char* text = scanStatusText(code);
    const PointGridMessageHook hook = messageHook;
    if (text && *text && hook) {
        std::string message = text;
        const size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, fileName);
        hook(message.c_str(), 0);
    }
    return code;
}

// Non-zero means yes. The status takes the code whatever the answer, so a caller that carries on
// must set it again.
int XYZim::ask(int code, const std::string& text)
{
    status = code;
    const PointGridMessageHook hook = messageHook;
    return hook ? hook(text.c_str(), 3) : 1;
}

void XYZim::progressBegin(const std::string& title, int steps)
{
    progressOwned = 0;
    progressValue = 0;
    if (!scanHooks.progressBegin)
        return;
    // Zero means that this call opened the progress display and owns it. Otherwise one is already
    // running, and the grid joins it at its current value and adds a step.
    if (scanHooks.progressBegin(title.c_str(), steps, 0) == 0) {
        progressOwned = 1;
    } else {
        progressValue = scanHooks.progressCurrent ? scanHooks.progressCurrent() : 0;
        progressStep();
    }
}

void XYZim::progressStep()
{
    ++progressValue;
    if (scanHooks.progressStep)
        scanHooks.progressStep(progressValue, 0, 0);
}

void XYZim::progressEnd(bool onlyWhenOwned)
{
    // Leaves a display that an enclosing operation opened running until that operation ends it.
    if (onlyWhenOwned && !progressOwned)
        return;
    if (scanHooks.progressEnd)
        scanHooks.progressEnd();
}

// ---- windows and boxes -----------------------------------------------------------

void XYZim::getWindow(int& c0, int& r0, int& c1, int& r1) const
{
    c0 = currentWindow[0];
    r0 = currentWindow[1];
    c1 = currentWindow[2];
    r1 = currentWindow[3];
}

void XYZim::setWindow(int c0, int r0, int c1, int r1)
{
    currentWindow[0] = c0;
    currentWindow[1] = r0;
    currentWindow[2] = c1;
    currentWindow[3] = r1;
}

// c1 and r1 lie one past the last column and row. The list owns the new box.
void XYZim::addPartialBox(int c0, int r0, int c1, int r1)
{
    partialBoxes.addTail(new PartialInfo_c(c0, r0, c1, r1));
}

void XYZim::appendPartialBoxes(List<PartialInfo_c>& list) const
{
    // When no box is copied, the whole grid stands in as one, so readers of the list need no
    // special case.
    if (copyPartialInfoList(partialBoxes, list) == 0)
        list.addTail(new PartialInfo_c(0, 0, width(), height()));
}

int XYZim::countActiveClouds() const
{
    int n = 0;
    Node<SubMask>* node = clouds.head;
    for (int i = 0; i < clouds.count && node; ++i, node = node->nextNode())
        if (node->element->isActive())
            ++n;
    return n;
}

// Without a box the whole grid is given and the result is 0. With one the result is its end row,
// which is non-zero for a box that ends past row 0.
int XYZim::getFirstPartialBox(int& c0, int& r0, int& c1, int& r1)
{
    if (partialBoxes.count == 0 || !partialBoxes.head) {
        c0 = r0 = 0;
        c1 = width();
        r1 = height();
        return 0;
    }
    const PartialInfo_c* box = partialBoxes.head->element;
    c0 = box->column0;
    r0 = box->row0;
    c1 = box->column1;
    r1 = box->row1;
    return r1;
}

// ---- points --------------------------------------------------------------------

Vector XYZim::getPointVectorAt(int64_t index) const
{
    // The index counts pixels, not floats. In a grid 100 wide, pixel (5, 2) has index 205 and its
    // coordinates start at float 615.
    const float* p = points + 3 * index;
    return Vector(p[0], p[1], p[2]);
}

Vector XYZim::getPointVector(int column, int row) const
{
    return getPointVectorAt(column + int64_t(row) * width());
}

bool XYZim::getPointDouble(int column, int row, Vector& v)
{
    // Widens the stored float coordinates, so no precision is gained. The result is true even for
    // a masked pixel; isValid answers that question.
    v = getPointVector(column, row);
    return true;
}

bool XYZim::getPointByIndex(int64_t index, FloatVector& point)
{
    const float* p = points + 3 * index;
    point = FloatVector(p[0], p[1], p[2]);
    return true;
}

bool XYZim::getPoint(int column, int row, float* point)
{
    const float* p = points + 3 * (column + int64_t(row) * width());
    point[0] = p[0];
    point[1] = p[1];
    point[2] = p[2];
    return true;
}

Vector XYZim::getScannerPosition() const
{
    return Vector(header.ScannerPosition[0], header.ScannerPosition[1], header.ScannerPosition[2]);
}

Vector XYZim::getScannerOrientation() const
{
    return Vector(header.ScannerOrientation[0], header.ScannerOrientation[1], header.ScannerOrientation[2]);
}

namespace {

// Lowest means the smallest y. The first row seeds the search, and among equal values the earliest
// row stays. Masked pixels take part as well.
Vector lowestOfColumn(const XYZim& grid, int column)
{
    Vector best;
    bool first = true;
    for (int r = 0; r < grid.height(); ++r) {
        const Vector p = grid.getPointVector(column, r);
        if (first || p.y < best.y) {
            best = p;
            first = false;
        }
    }
    return best;
}

}  // namespace

Vector XYZim::lowestPointOfFirstColumn() const
{
    return points ? lowestOfColumn(*this, 0) : Vector();
}

Vector XYZim::lowestPointOfLastColumn() const
{
    return points ? lowestOfColumn(*this, width() - 1) : Vector();
}

void XYZim::getAngularExtent(double& start, double& span, double& standOff, double& ambiguity) const
{
    start = azimuthDegrees(lowestPointOfFirstColumn());
    double end = azimuthDegrees(lowestPointOfLastColumn());
    // Keeps the span from going negative when the grid crosses the y axis: from 350 to 20 degrees,
    // the end becomes 380 and the span 30.
    if (end < start)
        end += 360.0;
    span = end - start;
    standOff = header.standOffRange;
    // A zero interval in the header counts as not given, and the fixed value takes its place.
    ambiguity = header.ambiguityInterval != 0.0 ? header.ambiguityInterval : 12.5199;
}

// Fills a buffer that belongs to the grid and is overwritten by the next call, so callers must
// neither delete it nor keep it. Points are stored row after row. With step 1 and k = m = 3 around
// (10, 20), it covers columns 9 to 11 and rows 19 to 21; the window must lie inside the grid.
Vector* XYZim::getPointWindowStepped(int step, int column, int row, int k, int m)
{
    if (k <= 0 || m <= 0)
        return pointWindow;
    if (pointWindowCapacity < int64_t(k) * m) {
        delete[] pointWindow;
        pointWindow = new (std::nothrow) Vector[size_t(k) * size_t(m)];
        // A failed allocation resets the capacity to 0, so the next call tries again instead of
        // writing through null.
        pointWindowCapacity = pointWindow ? int64_t(k) * m : 0;
        if (!pointWindow)
            return nullptr;
    }
    if (!header.XYZImagePresent || !points)
        return pointWindow;
    const int c0 = column - k / 2, r0 = row - m / 2;
    int64_t out = 0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < m; ++j)
            pointWindow[out++] = getPointVector(c0 + j * step, r0 + i * step);
    return pointWindow;
}

Vector* XYZim::getPointWindow(int column, int row, int k, int m)
{
    return getPointWindowStepped(1, column, row, k, m);
}

// Follows the same buffer rules as the point window, with a buffer of its own. Samples become
// signed 16-bit values, so 32767 is the largest that keeps its value; 40000 comes out as -25536.
int16_t* XYZim::getRangeWindow(int column, int row, int k, int m)
{
    if (k <= 0 || m <= 0)
        return rangeWindow;
    if (rangeWindowCapacity < int64_t(k) * m) {
        delete[] rangeWindow;
        rangeWindow = new (std::nothrow) int16_t[size_t(k) * size_t(m)];
        rangeWindowCapacity = rangeWindow ? int64_t(k) * m : 0;
        if (!rangeWindow)
            return nullptr;
    }
    if (!rangeImage)
        return rangeWindow;
    const int c0 = column - k / 2, r0 = row - m / 2;
    int64_t out = 0;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < m; ++j)
            rangeWindow[out++] = int16_t(getRangeSample(c0 + j, r0 + i));
    return rangeWindow;
}

// One new array of Out, value(i) for each pixel; error 19 when it cannot be had.
template <class Out, class Value>
Out* XYZim::perPixel(Value value)
{
    // The caller owns the result and releases it with free. An empty grid also ends in the error,
    // because no array is made for zero pixels.
    const int64_t n = pixelCount();
    Out* out = allocArray<Out>(n);
    if (!out) {
        fail(19);
        return nullptr;
    }
    for (int64_t i = 0; i < n; ++i)
        out[i] = value(i);
    return out;
}

double* XYZim::intensityToDouble(const uint16_t* values)
{
    return perPixel<double>([values](int64_t i) { return double(values[i]); });
}

int16_t* XYZim::doubleToShort(const double* values)
{
    // The cast cuts off the fraction, 12.9 to 12 and -3.7 to -3. Values must fit in 16 signed
    // bits, as the conversion is undefined beyond them.
    return perPixel<int16_t>([values](int64_t i) { return int16_t(values[i]); });
}

double* XYZim::zValues(const Vector* values)
{
    return perPixel<double>([values](int64_t i) { return double(values[i].z); });
}

// Measures the distance from the origin of the coordinates, not from the scanner position in the
// header: (3, 4, 12) gives 13.
double* XYZim::pointRanges(const float* xyz)
{
    return perPixel<double>([xyz](int64_t i) {
        const double x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
        return std::sqrt(x * x + y * y + z * z);
    });
}

bool XYZim::convertPointsToFloat()
{
    // Having nothing to convert counts as success.
    if (!header.Precision || !header.XYZImagePresent || !pointsDouble)
        return true;
    const int64_t n = pixelCount();
    float* fresh = allocArray<float>(3 * n);
    if (!fresh) {
        fail(ScanNoMemory);
        return false;
    }
    for (int64_t i = 0; i < 3 * n; ++i)
        fresh[i] = float(pointsDouble[i]);
    // The old arrays go only after the new one is complete, so a lack of memory leaves the points
    // and their precision flag unchanged.
    std::free(points);
    points = fresh;
    header.Precision = 0;
    std::free(pointsDouble);
    pointsDouble = nullptr;
    return true;
}

void XYZim::resetMasks()
{
    // A set bit means that the pixel is kept, so this brings back the deleted pixels in the
    // combined mask and in every typed one.
    drawMask.setAll(1);
    Node<ImageMask>* node = masks.head;
    for (int i = 0; i < masks.count && node; ++i, node = node->nextNode())
        node->element->setAll(1);
}

void XYZim::deletePixel(int row, int column)
{
    // Takes the row first, unlike the point getters. The bit is cleared in the deletion mask, not
    // in the combined mask that isValid reads, and without a deletion mask nothing happens.
    if (ImageMask* m = getImageMask(DeletionMask))
        m->clearBit(uint64_t(column) + uint64_t(row) * uint64_t(width()));
}

std::string XYZim::getHeaderText(bool indent)
{
    std::ostringstream s;
    const char* in = indent ? "\t\t" : "";
    const ImageHeaderFour& h = header;
    // The header's 80 title bytes need not end in a terminator, so the copy has one more byte to
    // hold it.
    char title[81];
    std::memcpy(title, h.TitleString, 80);
    title[80] = '\0';
    s << in << "XYZimVersionNumber =\"" << h.XYZimVersionNumber << "\"\n";
    s << in << "TitleString  =\"" << title << "\"\n";
    s << in << "SizeXY =\"" << h.SizeXY[0] << "," << h.SizeXY[1] << "\"\n";
    s << in << "H_FOV = \"" << h.H_FOV << "\"\n";
    s << in << "V_FOV = \"" << h.V_FOV << "\"\n";
    // The time is written from its highest element down, 3, 2, 1, while the date below runs
    // upwards from 0.
    s << in << "imageCaptureTime =\"" << h.imageCaptureTime[3] << ":" << h.imageCaptureTime[2] << ","
      << h.imageCaptureTime[1] << "\"\n";
    s << in << "imageCaptureDate =\"" << h.imageCaptureDate[0] << ":" << h.imageCaptureDate[1] << ","
      << h.imageCaptureDate[2] << "\"\n";
    s << in << "ScannerPosition =\"" << h.ScannerPosition[0] << "," << h.ScannerPosition[1] << ","
      << h.ScannerPosition[2] << "\"\n";
    s << in << "ScannerOrientation =\"" << h.ScannerOrientation[0] << "," << h.ScannerOrientation[1] << ","
      << h.ScannerOrientation[2] << "\"\n";
    s << in << "Precision = \"" << (h.Precision == 1 ? "Double" : "Float") << "\"\n";
    if (h.RangeImagePresent)
        s << in << "RangeImagePresent = \"Yes\"\n";
    if (h.IntensityImagePresent)
        s << in << "IntensityImagePresent = \"Yes\"\n";
    if (h.XYZImagePresent)
        s << in << "XYZImagePresent = \"Yes\"\n";
    s << in << ">\n";
    return s.str();
}
