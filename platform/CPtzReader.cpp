/*
 * Decodes scan points straight out of a memory-mapped file, in steps that must come in order. Open
 * maps the file and checks its magic, ReadHeader checks the sizes and copies the transform, and
 * ReadPoint aims a pointer at one record. IsValid, GetPoint and GetIntensity then decode from that
 * pointer. A step taken too early throws PtzError.
 */
#include "CPtzReader.h"

#include "StandInFormat.h"

#include <cerrno>
#include <climits>
#include <cstring>

using namespace standin;

namespace {
std::function<void(int, int)>& readPointObserver()
{
    // One observer serves all readers. Being local, it is built on first use, so setting it does
    // not depend on static initialisation order.
    static std::function<void(int, int)> observer;
    return observer;
}
}  // namespace

CPtzReader::CPtzReader() = default;
CPtzReader::~CPtzReader() = default;

void CPtzReader::setReadPointObserver(std::function<void(int, int)> observer)
{
    readPointObserver() = std::move(observer);
}

void CPtzReader::Open(const char* path, PtzReadMode mode)
{
    // Cleared before any check, because opening another file unmaps the one point_ leads into.
    headerRead_ = false;
    point_ = nullptr;
    if (!path)
        throw PtzError("no file name");
    if (mode != PtzReadDefault)
        throw PtzError("unsupported read mode");
    if (!file_.open(path))
        throw PtzError(std::string("cannot open ") + path + ": " + std::strerror(errno));
    if (!hasMagic(file_.data(), file_.size(), kPtzMagic)) {
        // With the file closed, a later ReadHeader throws instead of parsing foreign bytes.
        file_.close();
        throw PtzError(std::string("not a PTZ scan: ") + path);
    }
}

void CPtzReader::ReadHeader()
{
    if (!file_.isOpen())
        throw PtzError("no file open");
    const unsigned char* d = file_.data();
    const uint64_t size = file_.size();
    if (size < kPtzHeaderSize || get<uint32_t>(d + 8) != kVersion)
        throw PtzError("unreadable PTZ header");
    const uint64_t columns = get<uint32_t>(d + 12);
    const uint64_t rows = get<uint32_t>(d + 16);
    // By division: columns x rows x the record size wraps 64 bits for sizes
    // near 2^31 and could then match a short file.
    const uint64_t body = size - kPtzHeaderSize;
    // The remainder matters: 3 columns by 4 rows need 12 records, and 13 / 3 also gives 4, but 13
    // % 3 is 1 and is refused. An empty grid must have an empty body and is split off first, as it
    // would divide by zero.
    if (columns > INT_MAX || rows > INT_MAX || body % kPtzPointSize != 0 ||
        (columns == 0 || rows == 0 ? body != 0
                                   : body / kPtzPointSize / columns != rows ||
                                         body / kPtzPointSize % columns != 0))
        throw PtzError("PTZ sizes do not match the file");
    columns_ = int(columns);
    rows_ = int(rows);
    for (int k = 0; k < 16; ++k)
        transform_[k] = get<double>(d + 24 + 8 * k);
    headerRead_ = true;
}

int CPtzReader::GetCols() const
{
    if (!headerRead_)
        throw PtzError("header not read");
    return columns_;
}

int CPtzReader::GetRows() const
{
    if (!headerRead_)
        throw PtzError("header not read");
    return rows_;
}

void CPtzReader::GetTransformation(double (&matrix)[4][4]) const
{
    if (!headerRead_)
        throw PtzError("header not read");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = transform_[4 * r + c];
}

void CPtzReader::ReadPoint(int column, int row)
{
    // Called ahead of the checks, so it also sees calls that then throw.
    if (const auto& observer = readPointObserver())
        observer(column, row);
    if (!headerRead_)
        throw PtzError("header not read");
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
        throw PtzError("point outside the scan");
    // Points are stored column after column: with 4 rows, column 2, row 1 is record 9. Widening
    // first keeps the product from overflowing int.
    point_ = file_.data() + kPtzHeaderSize +
             (uint64_t(column) * uint64_t(rows_) + uint64_t(row)) * kPtzPointSize;
}

// A ReadPoint that throws leaves the earlier point current.
const unsigned char* CPtzReader::current() const
{
    if (!point_)
        throw PtzError("no current point");
    return point_;
}

bool CPtzReader::IsValid() const
{
    return (get<uint32_t>(current() + 16) & kPtzValidFlag) != 0;
}

void CPtzReader::GetPoint(double (&xyz)[3]) const
{
    const unsigned char* p = current();
    for (int k = 0; k < 3; ++k)
        xyz[k] = get<float>(p + 4 * k);
}

void CPtzReader::GetIntensity(float& intensity) const
{
    intensity = get<float>(current() + 12);
}
