/*
 * Runs the bytes through the reader twice, once whole and once limited to a single load box, and
 * after a read that succeeds decompresses the images, samples pixels and writes the scan back to
 * memory. The message hook and the load-progress switch are shared state, so they are silenced
 * first and put back before the return. The first pass alone decides the status returned.
 */
#pragma once

// Reads arbitrary bytes as a converted scan and, when they read, uses the
// result the way the programs do. Shared by the fuzz target and the test
// that reads its kept inputs back.

#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

inline int exerciseWzcBytes(const QByteArray& bytes)
{
    ScanMessageHook savedHook = scanHooks.message;
    scanHooks.message = [](const char*, int) { return 1; };
    const bool savedProgress = WZCImageCore::loadProgress();
    WZCImageCore::setLoadProgress(false);

    int result = 0;
    for (int pass = 0; pass < 2; ++pass) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        // From Qt 4.6 on the stream's default would take eight bytes for a float; this version
        // keeps four.
        in.setVersion(QDataStream::Qt_3_3);
        WZCImageCore scan;
        LoadBoxList boxes;
        if (pass == 1)
            boxes.push_back(LoadBox{1, 3, 0});
        const int status = scan.readWzcFile(in, boxes);
        if (pass == 0)
            result = status;
        if (status != 1 && status != ScanRead)
            continue;
        for (VxImage* image : {&scan.intensityImageRef(), &scan.rangeImageRef(), &scan.encoderImageRef(),
                               &scan.fineRangeImageRef()})
            image->decompressAll(1);
        const int sx = scan.getSizeX(), sy = scan.getSizeY();
        // The step limits the work to 16 samples a side: 100 lines give a step of 7 and 15
        // samples.
        for (int x = 0; x < sx; x += 1 + sx / 16)
            for (int y = 0; y < sy; y += 1 + sy / 16) {
                float p[3];
                scan.getPoint(x, y, p);
                scan.pointOfPixel(x, y, p);
                scan.getCorrectedIntensity(x, y);
                scan.rangeAt(x, y);
                // The row comes first here, unlike in the calls around it.
                scan.isValid(y, x);
                scan.maskCodeAt(x, y);
            }
        scan.lineAzimuth(sx / 2);
        scan.usableRows();
        scan.rebuildDrawMask();
        QByteArray copy;
        QBuffer out(&copy);
        out.open(QIODevice::WriteOnly);
        QDataStream stream(&out);
        stream.setVersion(QDataStream::Qt_3_3);
        LoadBoxList none;
        scan.writeWzcStream(stream, none, 2);
    }
    WZCImageCore::setLoadProgress(savedProgress);
    scanHooks.message = savedHook;
    return result;
}
