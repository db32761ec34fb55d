#pragma once
// A converted scan file with its intensity image block damaged, as a file
// hurt on a disk or cut by a copy leaves it: the first line's record
// claiming 0x7FFFFFFF bytes, or one byte more than the rest of the file
// with its head (its block alone would fit), or the image claiming 2^31-1
// columns (its size and its line table both).

#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanStatusCode.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <string>

enum class WzcDamage {
    LineRecordLength,
    LineRecordPastTheEndByItsHead,
    ColumnCount
};

// The bytes of the sound file at `path` with the damage done; empty when
// the file does not read or has no intensity image.
inline QByteArray damagedWzcBytes(const std::string& path, WzcDamage damage)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    WZCImageCore scan;
    if (scan.loadFile(path, false, 0) != ScanRead || !scan.hasIntensity())
        return {};
    const std::vector<uint32_t>& offsets = scan.intensityImageRef().getLineOffsets();
    if (offsets.size() < 2)
        return {};
    auto be32 = [&](qint64 at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | uint8_t(bytes[int(at + i)]);
        return v;
    };
    auto put = [&](qint64 at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[int(at + i)] = char(v >> (24 - 8 * i));
    };
    const qint64 first = offsets[0];
    if (damage == WzcDamage::LineRecordLength || damage == WzcDamage::LineRecordPastTheEndByItsHead) {
        // The record's length follows its statistics when the file has them.
        for (const qint64 head : {4, 20})
            if (first + head + qint64(be32(first + head - 4)) == qint64(offsets[1])) {
                const qint64 pastTheEnd = qint64(bytes.size()) - first - head + 1;
                put(first + head - 4,
                    damage == WzcDamage::LineRecordLength ? 0x7FFFFFFFu : uint32_t(pastTheEnd));
                return bytes;
            }
        return {};
    }
    // The block: columns, rows, the table's count and its positions, then
    // the records.
    const qint64 columns = first - 4 * qint64(offsets.size()) - 12;
    if (columns < 0 || be32(columns) != offsets.size())
        return {};
    put(columns, 0x7FFFFFFFu);
    put(columns + 8, 0x7FFFFFFFu);
    return bytes;
}
