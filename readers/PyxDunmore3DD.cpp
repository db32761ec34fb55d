/*
 * Converts a scan to a grid through a COM library that is read point by point, and prints its size
 * or whether its transform is the identity. Each public operation is self-contained: it reaches
 * the library, opens the file, does its work, closes the file and leaves the library. Reaching and
 * leaving must balance, since they start and end COM around the one shared scan pointer. Failed
 * calls arrive as exceptions, while a refused file shows up as a success code other than S_OK.
 */
#include "PyxDunmore3DD.h"

#include "ReaderFrame.h"

#include "scanexchange/SimpleScanXLCore.h"

#include <cmath>
#include <iostream>

PyxDunmore3DD::~PyxDunmore3DD()
{
    scan_.reset();
}

namespace {
constexpr const char* kNotA3dd = "not a 3DD scan the library can open (its header or size does not match the file)";
constexpr const char* kNotReady = "the library reports the scan not ready to be read";
}  // namespace

// True leaves COM initialised, and the caller owes one leaveLibrary. False has already undone it,
// so the caller just returns.
bool PyxDunmore3DD::reachLibrary()
{
    CoInitialize(nullptr);
    ComPtr<IUnknown> object;
    if (SUCCEEDED(CoCreateInstance(CLSID_Riegl3ddLibrary, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   object.out())) &&
        SUCCEEDED(OleRun(object.get())) &&
        SUCCEEDED(object->QueryInterface(IID_I3ddScan, scan_.out())) && scan_)
        return true;
    // The local pointer would otherwise be released at the end of the function, after COM has
    // gone.
    object.reset();
    scan_.reset();
    CoUninitialize();
    return false;
}

void PyxDunmore3DD::leaveLibrary()
{
    scan_.reset();
    CoUninitialize();
}

// Returns the code because comCheck lets success codes such as S_FALSE through; callers must
// compare it with S_OK.
HRESULT PyxDunmore3DD::openFile()
{
    return comCheck(scan_->open(ComString(getInputFileName()), ComString(std::string()), 0, 0, 0));
}

// Transposes the library's matrix, so given[12], given[13] and given[14] land in matrix16[3], [7]
// and [11].
void PyxDunmore3DD::readTransform(double* matrix16)
{
    double given[16];
    comCheck(scan_->transform(given));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix16[4 * r + c] = given[4 * c + r];
}

int16_t PyxDunmore3DD::intensityOf(float length, float amplitude)
{
    // Written as a negated comparison so that a length that is no number also gives 0.
    if (!(double(length) > 0.01))
        return 0;
    // An amplitude that is no number counts as none; negative sums stay 0
    // instead of wrapping to the top of the scale.
    const double a = std::isnan(amplitude) ? 0.0 : double(amplitude);
    // An amplitude of 0 gives 20000, 0.25 gives 8192 + 20000 = 28192, and 0.5 gives 36384, which
    // is cut to 32768.
    double value = std::trunc(32768.0 * double(float(a))) + 20000.0;
    if (value > 32768.0)
        value = 32768.0;
    if (value < 0.0)
        value = 0.0;
    // The result carries unsigned bits: 32768 is stored as 0x8000, which reads as -32768 in the
    // signed type.
    return int16_t(uint16_t(value));
}

int PyxDunmore3DD::convert()
{
    int code = readerOtherError;
    bool refused = false;
    {
        SimpleScanXLCore writer;
        if (!reachLibrary())
            return readerNoLibrary;
        try {
            if (openFile() != S_OK) {
                noteReaderFailure(kNotA3dd);
                // This return skips the leaveLibrary at the end, so it has to leave by itself.
                leaveLibrary();
                return readerDataError;
            }
            int lines = 0, points = 0;
            comCheck(scan_->size(&lines, &points));
            if (comCheck(scan_->ready()) == S_OK) {
                double transform[16];
                readTransform(transform);
                writer.setTransform(transform);
                writer.setSize(lines, points);
                if (refuseEmptyGrid(lines, points)) {
                    code = readerImageSizeError;
                    // Closing comes before leaving: if close throws, the handler falls through to
                    // the final leaveLibrary, and the library is still left only once.
                    comCheck(scan_->close());
                    leaveLibrary();
                    return code;
                }
                writer.beginBlocks(100, getOutputFileName());
                ReaderProgress progress(0);
                bool accepted = true;
                for (int i = 0; i < lines && accepted; ++i)
                    for (int j = 0; j < points && accepted; ++j) {
                        const int number = i * points + j;
                        int status = 0;
                        float xyz[3] = {0, 0, 0};
                        float amplitude = 0;
                        comCheck(scan_->readPoints(&status, xyz, 4, 3, number, 1));
                        comCheck(scan_->readAmplitudes(&status, &amplitude, number, 1));
                        const float sum = xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2];
                        const float length = std::sqrt(sum);
                        accepted = writer.putPoint(i, j, xyz[0], xyz[1], xyz[2],
                                                   intensityOf(length, amplitude), 0.0f);
                        progress.report(i, j, lines, points);
                    }
                // A refused point and a failed close of the grid end the same way, with the
                // unfinished grid dropped.
                if (accepted && writer.closeXyzFile()) {
                    code = readerNoError;
                } else {
                    // Remembered so that a later exception, for instance from closing the scan,
                    // does not replace the write error with readerOtherError.
                    refused = true;
                    code = readerCannotWrite;
                    writer.freeArrays(0x40);
                }
            } else {
                // The code stays readerOtherError here, and the scan is still closed below.
                noteReaderFailure(kNotReady);
            }
            comCheck(scan_->close());
        } catch (const std::exception& e) {
            noteReaderFailure(e.what());
            code = refused ? readerCannotWrite : readerOtherError;
        }
        leaveLibrary();
    }
    return code;
}

int PyxDunmore3DD::printRegistered()
{
    if (!reachLibrary())
        return readerNoLibrary;
    int code = readerOtherError;
    try {
        if (openFile() != S_OK) {
            noteReaderFailure(kNotA3dd);
            leaveLibrary();
            return readerDataError;
        }
        if (comCheck(scan_->ready()) == S_OK) {
            double transform[16];
            readTransform(transform);
            std::cout << (isIdentityTransform(transform) ? "1" : "0") << '\n'
                      << std::flush;
            code = readerNoError;
        } else {
            noteReaderFailure(kNotReady);
        }
        comCheck(scan_->close());
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        code = readerOtherError;
    }
    leaveLibrary();
    return code;
}

int PyxDunmore3DD::printSize()
{
    if (!reachLibrary())
        return readerNoLibrary;
    int code = readerOtherError;
    try {
        if (openFile() != S_OK) {
            noteReaderFailure(kNotA3dd);
            leaveLibrary();
            return readerDataError;
        }
        int lines = 0, points = 0;
        comCheck(scan_->size(&lines, &points));
        comCheck(scan_->close());
        // Printed only after the scan has closed, so a failing call leaves no partial output.
        std::cout << lines << '\n'
                  << points << '\n'
                  << std::flush;
        code = readerNoError;
    } catch (const std::exception& e) {
        noteReaderFailure(e.what());
        code = readerOtherError;
    }
    leaveLibrary();
    return code;
}

// Each call opens and leaves the scan on its own, so the file is opened twice; the two size lines
// come before the identity flag.
int PyxDunmore3DD::describe()
{
    printSize();
    return printRegistered();
}
