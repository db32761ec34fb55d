#pragma once

#include "Com.h"

// Riegl's 3DD library as dunmore reaches it: a COM server with one scan
// interface. This stand-in serves the stand-in 3DD container
// (StandInScans.md).

extern const CLSID CLSID_Riegl3ddLibrary;
extern const IID IID_I3ddScan;

// The operations dunmore calls, in their table order.
class I3ddScan : public IUnknown {
public:
    // S_OK for a readable stand-in scan; S_FALSE for a file that is none (a
    // maker's file, a wrong magic, sizes that disagree with the length);
    // STG_E_FILENOTFOUND when it cannot be opened. `options` and the three
    // numbers are not looked at.
    virtual HRESULT open(BSTR path, BSTR options, int a, int b, int c) = 0;
    virtual HRESULT close() = 0;
    // S_OK when the point data can be read, S_FALSE when the scan is not
    // ready.
    virtual HRESULT ready() = 0;
    virtual HRESULT size(int* lines, int* pointsPerLine) = 0;
    // `count` points of `components` values of `bytes` bytes from point
    // number `first` on; dunmore asks for one point of three 4-byte values.
    virtual HRESULT readPoints(int* status, float* xyz, int bytes, int components, int first,
                               int count) = 0;
    virtual HRESULT readAmplitudes(int* status, float* amplitude, int first, int count) = 0;
    // The scan's transform, columns first.
    virtual HRESULT transform(double* matrix16) = 0;

protected:
    ~I3ddScan() = default;
};

void registerRiegl3ddLibrary();
