#pragma once

#include "scan/images/WZCImageCore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

// Answers every question of the scan library with a fixed answer and
// records the last text it was shown.
struct MessageRecorder {
    static inline int answer = 1;
    static inline std::string last;
    static inline int count = 0;
    static int hook(const char* text, int)
    {
        last = text ? text : "";
        ++count;
        return answer;
    }
    MessageRecorder()
    {
        saved = scanHooks.message;
        scanHooks.message = hook;
        answer = 1;
        last.clear();
        count = 0;
    }
    ~MessageRecorder() { scanHooks.message = saved; }
    ScanMessageHook saved;
};

// A synthetic scan of sizeX lines by sizeY rows with all four images,
// encoder records, targets and masks. Pixel (x, y) of the intensity image is
// 2 * (x * 7 + y) + 1 (odd: counted by the contrast range).
inline void fillSyntheticScan(WZCImageCore& scan, int sx, int sy, int dataType = 14)
{
    scan.setSize(sx, sy);
    scan.setHasIntensity(true);
    scan.setHasRange(true);
    scan.setHasFineRange(true);
    scan.setHasEncoderImage(true);
    scan.titleString = "synthetic";
    scan.scannerID = 4711;
    scan.elevationVelocity = 25.0f;
    scan.filterBankValue = 125000;
    scan.startAngle = 0.25f;
    scan.setHeaderParameter(1, int32_t(dataType));
    scan.setHeaderParameter(4, int32_t(sx / 2));
    scan.setHeaderParameter(15005, 0.25);
    scan.setHeaderParameter(11304, int32_t(2009));
    scan.parseHeaderBlock();
    scan.intensityImageRef().createRaw(sx, sy, 0);
    scan.rangeImageRef().createRaw(sx, sy, 0);
    scan.encoderImageRef().createRaw(sx, sy, 0);
    scan.fineRangeImageRef().createRaw(sx, sy, 0);
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y) {
            scan.intensityImageRef().setPixel(x, y, uint32_t(2 * (x * 7 + y) + 1));
            scan.rangeImageRef().setPixel(x, y, uint32_t(1000 + 10 * x + y));
            scan.encoderImageRef().setPixel(x, y, uint32_t((y << 8) | (x & 0xFF)));
            scan.fineRangeImageRef().setPixel(x, y, uint32_t((x + y) % 16));
        }
    scan.fineRangeImageRef().pack(2, 2);
    for (int x = 0; x < sx; ++x)
        scan.encoderList().push_back(EncoderRecord{sy, x, 0, 100 * x, 0, 0});
    TargetPos plain;
    plain.name = "T1.1";
    plain.x = 3.5f;
    plain.y = 2.0f;
    plain.azimuth = 1200;
    plain.elevation = 9000;
    plain.position = FloatVector(1, 2, 3);
    plain.kind = 2;
    scan.insertTarget(plain, false);
    TargetPos oriented("T2", FloatVector(4, 5, 6), FloatVector(0, 0, 1), 0);
    oriented.setUseForRegistration(false);
    scan.insertTarget(oriented, false);
    ImageMask* deletion = scan.getImageMask(DeletionMask, false);
    deletion->clearPixel(1, 2);
    ImageMask* clip = scan.getImageMask(ClipMask, false);
    clip->clearPixel(0, 0);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Blanks the names of the filler target records of a written converted
// scan (version 2), which carry a running number and so differ from one
// write to the next.
inline QByteArray withoutFillerNames(QByteArray bytes, int realRecords)
{
    // The fixed header, the header block's length and block, the counts.
    constexpr int firstRecord = 223 + 4 + 8192 + 8;
    for (int i = realRecords; i < 512; ++i) {
        const int at = firstRecord + i * 164 + 4;
        for (int k = 0; k < 128 && at + k < bytes.size(); ++k)
            bytes[at + k] = 0;
    }
    return bytes;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(bytes) == bytes.size();
}
