/*
 * Converts a scan to a grid by driving a COM scan library, and can also print its size and whether
 * its placement is the identity. A conversion gets the interfaces, settles the colour mode, loads
 * the scan, then reads one column at a time and hands each point to the writer, filling a picture
 * beside it when colour is on. The print calls share an open and close pair instead. The interface
 * pointers are members that outlive each COM session, so they must be released before the session
 * ends.
 */
#include "PyxCalder.h"

#include "ReaderFrame.h"

#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"
#include "core/Vector.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QImage>

#include <iostream>
#include <vector>

#ifndef CALDER_TEST_SCAN
#define CALDER_TEST_SCAN ""
#endif

namespace {

// COM is initialised for one operation; interfaces go before it ends.
class ComSession {
public:
    ComSession() { CoInitialize(nullptr); }
    ~ComSession() { CoUninitialize(); }
    // A copy would run a second CoUninitialize for a single CoInitialize.
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;
};

constexpr const char* kColourAttribute = "#app/ScanLoadColor";
// The step applies to columns and rows alike, so detection looks at one point in 2500.
constexpr int kDetectionStep = 50;
constexpr int kDetectionSamples = 100;

}  // namespace

PyxCalder::PyxCalder(const std::string& in, const std::string& out, bool colour)
    : PyxRead(in, out, colour)
{
}

// After a finished conversion the pointers are already empty. Anything still held here needs COM
// to be initialised yet, so the object must not outlive the session it was used in.
PyxCalder::~PyxCalder()
{
    releaseInterfaces();
}

// OleRun puts the object in its running state before it is asked for the interface. Only
// E_NOINTERFACE gives false; the check after it turns other failures into exceptions.
bool PyxCalder::createLibrary()
{
    ComPtr<IUnknown> object;
    comCheck(CoCreateInstance(CLSID_FaroScanLibrary, nullptr, CLSCTX_ALL, IID_IUnknown,
                              object.out()));
    comCheck(OleRun(object.get()));
    const HRESULT hr = object->QueryInterface(IID_IFaroScanLibrary, library_.out());
    if (hr == E_NOINTERFACE)
        return false;
    comCheck(hr);
    return true;
}

// Needs library_ to be filled, because the scan interface is queried from that same object.
void PyxCalder::getScanInterface()
{
    comCheck(library_->QueryInterface(IID_IFaroScan, scan_.out()));
}

void PyxCalder::releaseInterfaces()
{
    scan_.reset();
    library_.reset();
}

void PyxCalder::loadFile(const std::string& path)
{
    int status = 0;
    comCheck(scan_->load(ComString(path), &status));
}

void PyxCalder::setAttribute(const std::string& name, const std::string& value)
{
    int status = 0;
    comCheck(scan_->setAttribute(ComString(name), ComString(value), &status));
}

// Must run before the load that reads the points. Detection leaves the library set to colour, so
// the grey branch has to switch both settings back explicitly.
void PyxCalder::setColourMode()
{
    colourMode_ = wantsColour() ? detectColour() : false;
    if (colourMode_) {
        setAttribute(kColourAttribute, "1");
        comCheck(scan_->setColourMode(2));
    } else {
        setAttribute(kColourAttribute, "0");
        comCheck(scan_->setColourMode(1));
    }
}

// Loads the scan with colour on and samples it until one kind reaches 100. With 1000 rows a column
// gives 20 samples, so the answer comes at the fifth sampled column at the earliest. A scan too
// small to give 100 of either kind counts as grey.
bool PyxCalder::detectColour()
{
    setAttribute(kColourAttribute, "1");
    comCheck(scan_->setColourMode(2));
    loadFile(getInputFileName());
    int columns = 0, rows = 0;
    comCheck(scan_->getNumCols(0, &columns));
    comCheck(scan_->getNumRows(0, &rows));
    if (columns < 1 || rows < 1)
        return false;
    std::vector<double> xyz(3 * size_t(rows));
    std::vector<uint32_t> values(static_cast<size_t>(rows));
    int grey = 0, coloured = 0;
    for (int i = 0; i < columns; i += kDetectionStep) {
        int status = 0;
        comCheck(scan_->getXYZScanPoints(0, 0, i, rows, xyz.data(), values.data(), &status));
        for (int j = 0; j < rows; j += kDetectionStep) {
            const uint32_t v = values[size_t(j)];
            const uint32_t b0 = v & 0xff, b1 = v >> 8 & 0xff, b2 = v >> 16 & 0xff;
            // Equal low three bytes mean grey: 0x404040 is grey, 0x404140 is coloured. A value of
            // zero also counts as grey.
            if (b0 == b1 && b1 == b2) {
                if (++grey >= kDetectionSamples)
                    return false;
            } else if (++coloured >= kDetectionSamples) {
                return true;
            }
        }
    }
    return false;
}

// The library gives the rotation as an axis and an angle. Scaling the axis by the angle packs both
// into one vector: axis (0, 0, 1) with angle 0.5 becomes (0, 0, 0.5).
void PyxCalder::buildTransform(double* matrix16)
{
    double x = 0, y = 0, z = 0, ax = 0, ay = 0, az = 0, angle = 0;
    int status = 0;
    comCheck(scan_->getScanPosition(0, &x, &y, &z, &status));
    comCheck(scan_->getScanOrientation(0, &ax, &ay, &az, &angle, &status));
    transformFromRotvec(Vector(ax * angle, ay * angle, az * angle), Vector(x, y, z), matrix16);
}

void PyxCalder::createColourImage(int columns, int rows)
{
    colourImage_.reset();
    if (colourMode_) {
        colourImage_ = std::make_unique<QImage>(columns, rows, QImage::Format_RGB32);
        // QImage is null when the size is invalid or memory runs out. The conversion then goes on
        // without a picture.
        if (colourImage_->isNull())
            colourImage_.reset();
        else
            colourImage_->fill(0u);
    }
}

void PyxCalder::saveColourImage()
{
    if (!colourMode_ || !colourImage_)
        return;
    ReplaceFile file(replaceExtension(getOutputFileName(), ".JPG"));
    if (!file.isOpen())
        return;
    // The library's values go into the image unchanged, but Format_RGB32 keeps red in bits 16 to
    // 23. The swap makes the low byte red, so 0x0000ff is saved as red, not blue. The file is
    // committed only if encoding succeeded.
    if (colourImage_->rgbSwapped().save(&file.device(), "JPG", 100))
        file.commit();
}

int PyxCalder::convert()
{
    SimpleScanXLCore writer;
    ComSession com;
    int code = readerOtherError;
    bool unfinished = false;
    try {
        if (!createLibrary()) {
            // The early return ends the COM session, so the pointers have to go first.
            releaseInterfaces();
            return readerNoLibrary;
        }
        getScanInterface();
        setColourMode();
        // Loaded again even after detection, so that the points are read under the mode just
        // chosen.
        loadFile(getInputFileName());
        double transform[16];
        buildTransform(transform);
        writer.setTransform(transform);
        int columns = 0, rows = 0;
        comCheck(scan_->getNumCols(0, &columns));
        comCheck(scan_->getNumRows(0, &rows));
        writer.setSize(columns, rows);
        if (refuseEmptyGrid(columns, rows)) {
            code = readerImageSizeError;
        } else {
            writer.beginBlocks(100, getOutputFileName());
            createColourImage(columns, rows);
            // Holds one column and is reused for each. Widening rows before the multiplication
            // keeps the product out of int.
            std::vector<double> xyz(3 * size_t(rows));
            std::vector<uint32_t> values(static_cast<size_t>(rows));
            ReaderProgress progress(0);
            bool accepted = true;
            for (int i = 0; i < columns && accepted; ++i) {
                int status = 0;
                comCheck(scan_->getXYZScanPoints(0, 0, i, rows, xyz.data(), values.data(), &status));
                QRgb* pixel = nullptr;
                for (int j = 0; j < rows && accepted; ++j) {
                    const double x = xyz[3 * size_t(j)];
                    const double y = xyz[3 * size_t(j) + 1];
                    const double z = xyz[3 * size_t(j) + 2];
                    const uint32_t v = values[size_t(j)];
                    uint16_t intensity = 0;
                    uint32_t pixelValue = 0;
                    // Points nearer than 0.1 to the origin keep their coordinates but get
                    // intensity 0 and a black pixel.
                    if (x * x + y * y + z * z >= 0.01) {
                        if (colourMode_) {
                            // In colour the intensity is just the low 16 bits of the colour value.
                            // Otherwise the value is scaled by 128, so 200 becomes 25600.
                            intensity = uint16_t(v);
                            pixelValue = v;
                        } else {
                            intensity = uint16_t(v * 128u);
                        }
                    }
                    accepted = writer.putPoint(i, j, x, y, z, int16_t(intensity), 0.0f);
                    if (accepted && colourImage_) {
                        // Scan columns run along the picture's x axis and scan rows down its y
                        // axis, hence line j, pixel i.
                        pixel = reinterpret_cast<QRgb*>(colourImage_->scanLine(j));
                        pixel[i] = 0xff000000u | pixelValue;
                    }
                    progress.report(i, j, columns, rows);
                }
            }
            if (accepted) {
                const bool closed = writer.closeXyzFile();
                saveColourImage();
                code = closed ? readerNoError : readerCannotWrite;
            } else {
                code = readerCannotWrite;
            }
            unfinished = code == readerCannotWrite;
        }
    } catch (const ComError& e) {
        noteReaderFailure(e.what());
        code = readerOtherError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        code = readerDataError;
    }
    releaseInterfaces();
    // Dropping the unfinished grid leaves any older grid of that name whole.
    if (unfinished)
        writer.freeArrays(0x40);
    return code;
}

// On success COM stays initialised until closeScan. On failure everything is undone here, so
// callers return at once without calling closeScan.
int PyxCalder::openScan()
{
    CoInitialize(nullptr);
    try {
        createLibrary();
        getScanInterface();
        loadFile(getInputFileName());
        return readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        releaseInterfaces();
        CoUninitialize();
        return readerOtherError;
    }
}

int PyxCalder::closeScan()
{
    // The pointers must go before CoUninitialize, while the library can still be called.
    releaseInterfaces();
    CoUninitialize();
    return readerNoError;
}

int PyxCalder::printScanSize()
{
    if (!scan_)
        return readerOtherError;
    try {
        int columns = 0, rows = 0;
        comCheck(scan_->getNumCols(0, &columns));
        comCheck(scan_->getNumRows(0, &rows));
        std::cout << columns << '\n'
                  << rows << '\n'
                  << std::flush;
        return readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        return readerOtherError;
    }
}

int PyxCalder::printScanRegistration()
{
    if (!scan_)
        return readerOtherError;
    try {
        double transform[16];
        buildTransform(transform);
        std::cout << (isIdentityTransform(transform) ? "1" : "0") << '\n'
                  << std::flush;
        return readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        return readerOtherError;
    }
}

int PyxCalder::printRegistered()
{
    const int opened = openScan();
    if (opened != readerNoError)
        return opened;
    printScanRegistration();
    return closeScan();
}

int PyxCalder::printSize()
{
    const int opened = openScan();
    if (opened != readerNoError)
        return opened;
    printScanSize();
    return closeScan();
}

int PyxCalder::describe()
{
    const int opened = openScan();
    if (opened != readerNoError)
        return opened;
    printScanSize();
    printScanRegistration();
    return closeScan();
}

void PyxCalder::runTest()
{
    const std::string path = CALDER_TEST_SCAN;
    ComSession com;
    PyxCalder reader(path, std::string(), false);
    try {
        reader.createLibrary();
        reader.getScanInterface();
        reader.loadFile(path);
        int columns = 0, rows = 0;
        comCheck(reader.scan_->getNumCols(0, &columns));
        comCheck(reader.scan_->getNumRows(0, &rows));
        std::cout << path << " (" << columns << "," << rows << ")" << std::endl;
    } catch (const std::exception&) {
    }
    reader.releaseInterfaces();
}
