#pragma once

#include "Com.h"

#include <cstdint>

// The FARO scan library as calder reaches it: a COM server with a main
// interface and a scan interface. This stand-in serves the stand-in FARO
// container (StandInScans.md); a maker's file is not one and is refused.

extern const CLSID CLSID_FaroScanLibrary;  // the library object's class
extern const IID IID_IFaroScanLibrary;     // its main interface
extern const IID IID_IFaroScan;            // the scan interface

// The main interface: calder only asks it for the scan interface.
class IFaroScanLibrary : public IUnknown {
protected:
    ~IFaroScanLibrary() = default;
};

// The scan interface: the operations calder calls, in their table order.
// Every one answers an HRESULT; the out int is the library's own status.
class IFaroScan : public IUnknown {
public:
    // Loads a scan file; a file that is no stand-in FARO scan (or whose sizes
    // disagree with its length) raises std::runtime_error, as a library
    // failing inside its decoder would; a file that cannot be opened fails
    // with STG_E_FILENOTFOUND.
    virtual HRESULT load(BSTR path, int* status) = 0;
    // "#app/ScanLoadColor" "1" or "0" chooses colour for the next load.
    virtual HRESULT setAttribute(BSTR name, BSTR value, int* status) = 0;
    virtual HRESULT getNumRows(int scan, int* rows) = 0;
    virtual HRESULT getNumCols(int scan, int* columns) = 0;
    virtual HRESULT getScanPosition(int scan, double* x, double* y, double* z, int* status) = 0;
    virtual HRESULT getScanOrientation(int scan, double* axisX, double* axisY, double* axisZ,
                                       double* angle, int* status) = 0;
    // One column of `rows` points: 3 x rows doubles and rows 32-bit values
    // (intensity, or 0xRRGGBB in colour mode).
    virtual HRESULT getXYZScanPoints(int scan, int reserved, int column, int rows,
                                     double* xyz, uint32_t* values, int* status) = 0;
    // 2 reads colour (with the colour attribute set), 1 intensity.
    virtual HRESULT setColourMode(int mode) = 0;

protected:
    ~IFaroScan() = default;
};

// Puts the stand-in library under CLSID_FaroScanLibrary, as installing the
// maker's library would.
void registerFaroScanLibrary();
