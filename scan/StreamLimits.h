#pragma once

#include <QDataStream>
#include <QIODevice>
#include <cstdint>

// Checks that protect the readers from lengths and counts that the file
// cannot hold: nothing is allocated for more bytes than remain in it.

inline uint64_t streamBytesLeft(const QDataStream& stream)
{
    QIODevice* device = stream.device();
    if (!device)
        return 0;
    if (device->isSequential())
        return UINT64_MAX;
    const qint64 left = device->size() - device->pos();
    return left > 0 ? static_cast<uint64_t>(left) : 0;
}

inline bool streamCanHold(const QDataStream& stream, uint64_t bytes)
{
    return stream.status() == QDataStream::Ok && bytes <= streamBytesLeft(stream);
}

inline uint64_t streamSize(const QDataStream& stream)
{
    QIODevice* device = stream.device();
    if (!device || device->isSequential())
        return UINT64_MAX;
    return static_cast<uint64_t>(device->size());
}

inline uint64_t streamPos(const QDataStream& stream)
{
    QIODevice* device = stream.device();
    return device ? static_cast<uint64_t>(device->pos()) : 0;
}

inline bool streamSeek(QDataStream& stream, uint64_t pos)
{
    QIODevice* device = stream.device();
    if (!device || pos > streamSize(stream))
        return false;
    return device->seek(static_cast<qint64>(pos));
}

// deflate never expands its input more than about 1032 times; a block that
// claims to inflate to more than this bound is corrupt.
inline bool inflatedSizePlausible(uint64_t compressedBytes, uint64_t inflatedBytes)
{
    return inflatedBytes <= (compressedBytes + 1) * 1040;
}
