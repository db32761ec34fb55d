#pragma once

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <cstdint>

// Checks that protect the readers from lengths and counts that the file
// cannot hold: nothing is allocated for more bytes than remain in it.

// A file opened for one reader's pass: its size is taken once, at the first
// question after opening, instead of from the file system at each of the
// checks below (a scan's target records ask it once each).
class ReaderFile : public QFile {
public:
    qint64 size() const override
    {
        if (!isOpen())
            return QFile::size();
        if (known < 0)
            known = QFile::size();
        return known;
    }
    void close() override
    {
        known = -1;
        QFile::close();
    }

private:
    mutable qint64 known = -1;
};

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
