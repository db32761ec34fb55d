/*
 * Adds, relabels, searches and transforms the targets of a scan, reads and writes them as target
 * files, and fits a plane to the points around a pixel. The tables behind getTargets,
 * getExtraTargets and getReferenceTargets are the shared state; insertKeeping holds the size limit
 * and keeps the target already filed under a name. A file is decoded into a separate list before
 * any record enters a table. The plane fit draws its points from growRegion, which walks outwards
 * over ringOffsets.
 */
#include "scan/images/WZCImage.h"

#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include "core/NativeFile.h"
#include "core/ReplaceFile.h"
#include "core/PrincipalAxes.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>

#include <cmath>

namespace {

constexpr size_t maxTargets = 512;

// Inserts a copy under its name; an existing name stays, a full table refuses.
TargetPos* insertKeeping(TargetTable& table, const TargetPos& target)
{
    // Null means either a full table or a name already taken; with 512 entries even a known name
    // gets it.
    if (table.size() >= maxTargets)
        return nullptr;
    auto [it, added] = table.emplace(target.name, target);
    // The copy still points at the table of its source.
    if (added)
        it->second.ownerList = &table;
    return added ? &it->second : nullptr;
}

// Target records carry 4-byte floats in big-endian order.
void prepareTargetStream(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_3_3);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

}  // namespace

// ---- table operations --------------------------------------------------------------------

void WZCImage::removeTarget(const std::string& name)
{
    getTargets().erase(name);
}

bool WZCImage::addTarget(const TargetPos& target)
{
    insertKeeping(getTargets(), target);
    return false;
}

bool WZCImage::relabelTargetChecked(const std::string& name, const std::string& label)
{
    TargetTable& table = getTargets();
    auto it = table.find(name);
    if (it == table.end())
        return false;
    // The owner is set first because setName checks for duplicates only with one. A refused label
    // leaves this entry's name and key as they were, so there is normally nothing to move and the
    // result is false. A successful rekey erases the entry, and the iterator with it.
    it->second.ownerList = &table;
    it->second.setName(label, false);
    return it->second.rekeyOwner();
}

void WZCImage::clearTargets()
{
    // hasTargets reads this header parameter rather than the table, so both are reset together.
    setHeaderParameter(15901, int32_t(0));
    getTargets().clear();
    getExtraTargets().clear();
    getReferenceTargets().clear();
}

void WZCImage::clearReferenceTargets()
{
    getReferenceTargets().clear();
}

bool WZCImage::hasTargets() const
{
    return getHeaderInt(15901, 0) != 0;
}

bool WZCImage::collectTransformedTargets(const TargetTable& a, TargetTable& b, const double* m)
{
    for (const auto& [name, target] : getTargets()) {
        if (!target.usedForRegistration)
            continue;
        TargetPos copy = target;
        const FloatVector p = copy.position;
        // m is read row by row as 3 by 4, the last of each row being the shift: with ones on the
        // diagonal, m[3] = 10 and the rest 0, an x of 2 becomes 12.
        copy.position = FloatVector(float(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]),
                                    float(m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]),
                                    float(m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]));
        if (copy.hasOrientation) {
            // A direction takes no shift, so m[3], m[7] and m[11] stay out.
            const FloatVector o = copy.orientation;
            copy.orientation = FloatVector(float(m[0] * o.x + m[1] * o.y + m[2] * o.z),
                                           float(m[4] * o.x + m[5] * o.y + m[6] * o.z),
                                           float(m[8] * o.x + m[9] * o.y + m[10] * o.z));
        }
        if (!a.count(name)) {
            copy.ownerList = nullptr;
            insertKeeping(b, copy);
        }
    }
    return false;
}

TargetPos* WZCImage::flagTargetEntry(const std::string& name)
{
    auto it = getTargets().find(name);
    if (it == getTargets().end())
        return nullptr;
    it->second.activeMark = 1;
    return &it->second;
}

bool WZCImage::setTargetUsedChecked(const std::string& name, bool flag)
{
    auto it = getTargets().find(name);
    if (it == getTargets().end())
        return false;
    return TargetPos::setUseForRegistration(&it->second, flag);
}

void WZCImage::copyTargetsTo(TargetTable& table)
{
    for (const auto& [name, target] : getTargets()) {
        auto [it, added] = table.emplace(name, target);
        if (added)
            it->second.ownerList = &table;
    }
}

int WZCImage::countUsedTargets() const
{
    int n = 0;
    for (const auto& entry : const_cast<WZCImage*>(this)->getTargets())
        if (entry.second.usedForRegistration)
            ++n;
    return n;
}

// ---- target files --------------------------------------------------------------------------

bool WZCImage::readTargetFileBytes(const QByteArray& bytes, std::vector<TargetPos>& out)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&buffer);
    prepareTargetStream(stream);
    // Two targets make 4 + 2 * 164 = 332 bytes; the product below is formed in 64 bits so that a
    // large count cannot wrap.
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0)
        return false;
    // The count must match the bytes that follow before anything is read.
    if (qint64(count) * TargetPos::recordSize != bytes.size() - qint64(sizeof(qint32)))
        return false;
    out.reserve(out.size() + size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        // Name blocks carry their own length, so one of 100 bytes and one of 156 would still add
        // up to the right total; each record is therefore measured too. On failure, out keeps the
        // records read before.
        const qint64 before = buffer.pos();
        TargetPos target;
        if (!target.readRecord(stream) || buffer.pos() - before != TargetPos::recordSize)
            return false;
        out.push_back(target);
    }
    return true;
}

QByteArray WZCImage::targetFileBytes(const TargetTable& table)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    prepareTargetStream(stream);
    stream << qint32(table.size());
    for (const auto& entry : table)
        entry.second.writeRecord(stream);
    return bytes;
}

int WZCImage::readTargetFileRecords(const std::string& path, std::vector<TargetPos>& out)
{
    const std::string name = baseName(path.c_str());
    int status = ScanOperationSuccessful;
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        status = ScanCannotOpen;
    // No target file comes near this size; a larger file is not read into memory.
    else if (file.size() > qint64(64) * 1024 * 1024 || !readTargetFileBytes(file.readAll(), out))
        status = ScanLengthMismatch;
    if (status != ScanOperationSuccessful)
        scanMessage(formatScanStatus(status, name), ScanMessageInformation);
    return status;
}

int WZCImage::loadTargetFile(const std::string& path, bool stored)
{
    std::vector<TargetPos> records;
    if (const int status = readTargetFileRecords(path, records); status != ScanOperationSuccessful) {
        lastStatus = status;
        return status;
    }
    TargetTable& table = stored ? getExtraTargets() : getTargets();
    for (const TargetPos& target : records)
        insertKeeping(table, target);
    return ScanOperationSuccessful;
}

int WZCImage::writeTargetFile(const std::string& path)
{
    ReplaceFile file(path);
    const QByteArray bytes = targetFileBytes(getTargets());
    if (!file.isOpen() || !file.out().write(bytes.constData(), bytes.size()) || !file.commit()) {
        lastStatus = ScanCannotWrite;
        tell(formatScanStatus(ScanCannotWrite, baseName(path.c_str())), ScanMessageInformation);
        return ScanCannotWrite;
    }
    return ScanWritten;
}

int WZCImage::saveTargetsIfWritten(const std::string& path)
{
    const int status = writeTargetFile(path);
    // The extra table becomes a copy of the targets just written; after a failed write it stays as
    // it was.
    if (status == ScanWritten) {
        TargetTable& stored = getExtraTargets();
        stored.clear();
        for (const auto& entry : getTargets())
            insertKeeping(stored, entry.second);
    }
    return status;
}

// ---- searches and edits ----------------------------------------------------------------------

bool WZCImage::findNearestTarget(float radius, TargetPos& target)
{
    // Fixed before the search, since target is overwritten by the finds and the distances must
    // keep the same centre. Both are truncated: x 10.9 searches around 10.
    const int tx = int(target.x), ty = int(target.y);
    auto distance = [&](const TargetPos& c) {
        const double dx = double(c.x) - tx, dy = double(c.y) - ty;
        return std::sqrt(dx * dx + dy * dy);
    };
    const double best0 = radius;
    // A target of the wanted name within the radius wins over nearer ones of other names. The
    // comparison is strict, so one exactly at the radius is not found.
    if (!target.name.empty()) {
        const std::string wanted = target.name;
        for (TargetTable* table : {&getTargets(), &getReferenceTargets()})
            for (const auto& [name, candidate] : *table)
                if (candidate.name == wanted && distance(candidate) < best0) {
                    target = candidate;
                    return true;
                }
    }
    // Reference targets are searched only when the scan's own table has none in reach: with radius
    // 5, a target 4.9 away beats a reference target 0.1 away.
    for (TargetTable* table : {&getTargets(), &getReferenceTargets()}) {
        double best = best0;
        bool found = false;
        for (const auto& [name, candidate] : *table) {
            const double d = distance(candidate);
            if (d < best) {
                best = d;
                target = candidate;
                found = true;
            }
        }
        if (found)
            return true;
    }
    return false;
}

bool WZCImage::addShiftedTargets(Vector v)
{
    if (v.z < 0)
        v = -v;
    // Gathered first, because "A_N" sorts after "A": inserted during the loop, it would be visited
    // itself and give "A_N_N", and so on.
    std::vector<TargetPos> copies;
    for (const auto& entry : getTargets()) {
        TargetPos copy = entry.second;
        // Without an owner, setName neither looks for duplicates nor tells the view of a rename
        // that the original did not have.
        copy.ownerList = nullptr;
        copy.setName(copy.name + "_N", false);
        copy.position = FloatVector(float(copy.position.x + v.x), float(copy.position.y + v.y),
                                    float(copy.position.z + v.z));
        copies.push_back(copy);
    }
    for (const TargetPos& copy : copies)
        insertKeeping(getTargets(), copy);
    return !copies.empty();
}

bool WZCImage::getUsedTargetPositions(int& count, Vector*& positions)
{
    count = countUsedTargets();
    positions = nullptr;
    if (count == 0)
        return false;
    // The caller owns this array and frees it with delete[]. Filling it tests the same flag as
    // countUsedTargets, so the count fits.
    positions = new Vector[size_t(count)];
    int i = 0;
    for (const auto& entry : getTargets())
        if (entry.second.usedForRegistration)
            positions[i++] = Vector(entry.second.position);
    return true;
}

// Gives the 8 * r offsets of the square ring at distance r. Each edge stops short of its last
// corner, which the next edge starts with, so no corner comes twice: r = 1 gives (-1,-1), (0,-1),
// (1,-1), (1,0), (1,1), (0,1), (-1,1), (-1,0).
std::vector<std::pair<int, int>> WZCImage::ringOffsets(int r)
{
    std::vector<std::pair<int, int>> ring;
    if (r <= 0)
        return ring;
    // Along the top edge, down the right, back along the bottom, up the left.
    for (int dx = -r; dx < r; ++dx)
        ring.emplace_back(dx, -r);
    for (int dy = -r; dy < r; ++dy)
        ring.emplace_back(r, dy);
    for (int dx = r; dx > -r; --dx)
        ring.emplace_back(dx, r);
    for (int dy = r; dy > -r; --dy)
        ring.emplace_back(-r, dy);
    return ring;
}

// Collects points ring by ring around the pixel and stops at the first ring that adds none, so a
// surface beyond a gap of one whole ring is not reached. Distances are taken from the seed point,
// not between neighbours; the seed itself is not added, and points is appended to.
bool WZCImage::growRegion(const int pixel[2], std::vector<Vector>& points, double distance)
{
    Vector seed;
    getPointDouble(pixel[0], pixel[1], seed);
    const int w = getSizeX(), h = getSizeY();
    const int limit = std::max(w, h);
    for (int r = 1; r <= limit; ++r) {
        bool added = false;
        for (const auto& [dx, dy] : ringOffsets(r)) {
            const int x = pixel[0] + dx, y = pixel[1] + dy;
            if (x < 0 || x >= w || y < 0 || y >= h || !isValid(y, x))
                continue;
            Vector p;
            getPointDouble(x, y, p);
            if (vectorLength(p - seed) < distance) {
                points.push_back(p);
                added = true;
            }
        }
        if (!added)
            break;
    }
    return true;
}

// Fits twice: a first plane from the points within half the radius, then a final one from those
// within the full radius that lie close to the first. With fewer than three points at either
// stage, normal and offset stay as the caller set them.
bool WZCImage::fitTargetPlane(const int pixel[2], Vector& normal, double& offset, double radius)
{
    std::vector<Vector> first;
    growRegion(pixel, first, radius / 2);
    if (first.size() < 3)
        return true;
    PrincipalAxes firstFit(int(first.size()), first.data());
    double cov[9], axes[9];
    firstFit.computeCovariance(cov);
    firstFit.fromCovariance(cov, axes);
    const Vector c = firstFit.centroid;

    std::vector<Vector> second;
    growRegion(pixel, second, radius);
    std::vector<Vector> kept;
    for (const Vector& p : second) {
        const Vector d = p - c;
        // The deviation along the third axis, which serves as the plane's normal: 0.02 is kept,
        // -0.05 is dropped.
        const double third = axes[6] * d.x + axes[7] * d.y + axes[8] * d.z;
        if (std::fabs(third) < 0.03)
            kept.push_back(d);
    }
    if (kept.size() < 3)
        return true;
    PrincipalAxes secondFit(int(kept.size()), kept.data());
    secondFit.computeCovariance(cov);
    secondFit.fromCovariance(cov, axes);
    normal = Vector(axes[6], axes[7], axes[8]);
    normaliseInPlace(normal);
    // The kept points were stored relative to c, so the second centroid must be shifted back.
    const Vector centre = c + secondFit.centroid;
    // Dot product with the unit normal, hence the normalising first: normal (0, 0, 1) and centre
    // (2, 3, 5) give 5.
    offset = normal * centre;
    return true;
}
