#include "RegistrationPreparation.h"

#include "ProcessorLog.h"

#include "core/PrincipalAxes.h"
#include "core/ReplaceFile.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scanexchange/HashWZ.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>

void RegistrationBuffers::release()
{
    std::vector<uint8_t>().swap(pixelFlags);
    std::vector<Vector>().swap(neighbours);
    tree.reset();
    std::vector<std::array<float, 3>>().swap(planes);
}

std::vector<int32_t> registrationRangeTable(WZCImage& scan, double spacing)
{
    const double step = double(scan.lineAzimuth(1)) - double(scan.lineAzimuth(0));
    const double t = std::tan(step * M_PI / 180.0);
    std::vector<int32_t> table(200, 0);
    for (int i = 1; i < 200; ++i) {
        const double width = 2.0 * spacing / (t * 0.5 * i);
        int32_t entry = std::isfinite(width) ? int32_t(std::clamp(width, -2e9, 2e9)) : 2;
        table[size_t(i)] = std::max(entry, int32_t(2));
    }
    return table;
}

int registrationStartRow(WZCImage& scan, std::vector<int32_t>* bands)
{
    const int rows = scan.getSizeY();
    if (bands)
        bands->assign(size_t(std::max(rows, 0)), 0);
    int first = 0;
    for (int r = 0; r < rows; ++r) {
        float p[3] = {0, 0, 0};
        scan.getPointAt(0.0f, float(r), p);
        const float horizontal = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        // A point at the origin has no elevation: it counts as level.
        const float elevation = horizontal > 0 || p[2] != 0
                                    ? float(std::atan(p[2] / horizontal) * 180.0 / M_PI)
                                    : 0.0f;
        if (bands)
            (*bands)[size_t(r)] = int32_t(elevation / 5);
        if (elevation > 70 && elevation < 90)
            first = r;
    }
    return first;
}

bool neighbourhoodPlane(PrincipalAxes& axes, std::vector<Vector>& points, const Vector& candidate, float plane[3])
{
    if (points.size() < 12)
        return false;
    axes.points = points.data();
    axes.setPointCount(int(points.size()));
    double covariance[9], vectors[9];
    axes.computeCovariance(covariance);
    axes.fromCovariance(covariance, vectors);
    axes.points = nullptr;
    axes.setPointCount(0);
    Vector normal(vectors[6], vectors[7], vectors[8]);
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (length > 0)
        normal = Vector(normal.x / length, normal.y / length, normal.z / length);
    float d = float(axes.centroid.x * normal.x + axes.centroid.y * normal.y + axes.centroid.z * normal.z);
    if (d < 0) {
        normal = Vector(-normal.x, -normal.y, -normal.z);
        d = -d;
    }
    Vector u = candidate;
    const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (ul > 0)
        u = Vector(u.x / ul, u.y / ul, u.z / ul);
    const double cosine = std::clamp(normal.x * u.x + normal.y * u.y + normal.z * u.z, -1.0, 1.0);
    if (!(std::acos(cosine) < 1.396))
        return false;
    plane[0] = float(d * normal.x);
    plane[1] = float(d * normal.y);
    plane[2] = float(d * normal.z);
    return true;
}

RegistrationPreparationResult prepareRegistrationData(RegistrationBuffers& buffers,
                                                      const std::string& outputBasePath, WZCImage& scan, int margin,
                                                      double spacing)
{
    RegistrationPreparationResult result;
    buffers.release();
    if (margin < 2)
        return result;
    const int columns = scan.getSizeX(), rows = scan.getSizeY();
    if (columns <= 0 || rows <= 0)
        return result;
    try {
        buffers.pixelFlags.assign(size_t(columns) * size_t(rows), 0);
    } catch (const std::bad_alloc&) {
        buffers.release();
        return result;
    }
    const int startRow = registrationStartRow(scan);
    ImageMask* sample = scan.findMask(5);
    if (!sample) {
        buffers.release();
        return result;
    }
    sample->setFlag(false);
    scan.rebuildDrawMask();
    sample->setFlag(true);
    scan.rebuildDrawMask();
    const std::vector<int32_t> rangeTable = registrationRangeTable(scan, spacing);

    // Phase 2: candidates.
    auto candidates = std::make_unique<HashWZ<Npoint>>();
    auto planes = std::make_unique<HashWZ<Npoint>>();
    if (!candidates->isAllocated() || !planes->isAllocated()) {
        buffers.release();
        return result;
    }
    processorlog::resetProcessingProgress(20);
    const int columnStep = std::max(1, columns / 20);
    for (int c = margin / 2; c < columns; ++c) {
        if (c % columnStep == 0)
            processorlog::stepProcessingProgress();
        for (int r = startRow; r < rows; ++r) {
            if (!scan.getDrawMask().testPixel(r, c))
                continue;
            buffers.pixelFlags[size_t(c) * size_t(rows) + size_t(r)] = 1;
            float p[3] = {0, 0, 0};
            scan.getPointAt(float(c), float(r), p);
            candidates->insert(int64_t(c) * rows + r, Npoint(uint16_t(c), uint16_t(r), p[0], p[1], p[2]));
        }
    }
    sample->setFlag(false);
    scan.rebuildDrawMask();

    // Phase 3: planes.
    const int64_t candidateCount = candidates->count();
    processorlog::resetProcessingProgress(20);
    processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 3");
    const int64_t candidateStep = std::max<int64_t>(1, candidateCount / 20);
    PrincipalAxes axes(0, nullptr, true);
    int64_t visited = 0;
    for (Npoint* candidate = candidates->first(); candidate; candidate = candidates->next()) {
        if (visited++ % candidateStep == 0)
            processorlog::stepProcessingProgress();
        const int c = candidate->column, r = candidate->row;
        const double range = scan.getRange(c, r);
        int index = std::isfinite(range) && range > 0 ? int(std::min(2.0 * range, 199.0)) : 0;
        const int h = rangeTable[size_t(index)];
        const int c0 = std::max(0, c - h), c1 = std::min(columns - 1, c + h + 1);
        const int r0 = std::max(0, r - h), r1 = std::min(rows - 1, r + h + 1);
        buffers.neighbours.clear();
        for (int x = c0; x < c1; ++x)
            for (int y = r0; y < r1; ++y) {
                if (!buffers.pixelFlags[size_t(x) * size_t(rows) + size_t(y)])
                    continue;
                // The walk below only reads the grid, which find leaves as it is.
                const Npoint* n = candidates->find(int64_t(x) * rows + y);
                if (n)
                    buffers.neighbours.emplace_back(n->x, n->y, n->z);
            }
        float plane[3];
        if (neighbourhoodPlane(axes, buffers.neighbours, Vector(candidate->x, candidate->y, candidate->z), plane))
            planes->insert(int64_t(c) * rows + r, Npoint(uint16_t(c), uint16_t(r), plane[0], plane[1], plane[2]));
    }
    axes.points = nullptr;
    axes.setPointCount(0);
    candidates.reset();
    const int64_t planeRecords = planes->count();
    std::cout << "livePixelCount " << planeRecords << std::endl;

    // Only records with a plane become nodes, so the tree and the file's node
    // count hold exactly those.
    std::vector<KdPoint> points, normals;
    try {
        points.reserve(size_t(planeRecords));
        normals.reserve(size_t(planeRecords));
        buffers.planes.reserve(size_t(planeRecords) + 1);
        buffers.planes.push_back({0, 0, 0});
    } catch (const std::bad_alloc&) {
        buffers.release();
        scan.rebuildDrawMask();
        return result;
    }
    processorlog::resetProcessingProgress(20);
    processorlog::setProcessingStatus("Prepare for Inter Cloud Registration: Phase 4");
    const int64_t recordStep = std::max<int64_t>(1, planeRecords / 20);
    int64_t walked = 0;
    for (Npoint* record = planes->first(); record; record = planes->next()) {
        if (walked++ % recordStep == 0)
            processorlog::stepProcessingProgress();
        const double D = std::sqrt(double(record->x) * record->x + double(record->y) * record->y +
                                   double(record->z) * record->z);
        if (!(D > 0))
            continue;
        float p[3] = {0, 0, 0};
        scan.pointOfPixel(record->column, record->row, p);
        KdPoint point(p[0], p[1], p[2]);
        point.imageX = record->column;
        point.imageY = record->row;
        points.push_back(point);
        normals.emplace_back(record->x, record->y, record->z);
        buffers.planes.push_back({record->x, record->y, record->z});
    }
    planes.reset();
    buffers.tree = std::make_unique<KdTree>();
    if (!points.empty() &&
        !buffers.tree->buildFromPoints(points.data(), int32_t(points.size()), 3, normals.data(), 1)) {
        buffers.release();
        scan.rebuildDrawMask();
        return result;
    }
    result.built = true;
    result.planeCount = int32_t(points.size());

    processorlog::setProcessingStatus("Saving Registration Data");
    ReplaceFile file(outputBasePath + ".wzr");
    if (file.isOpen()) {
        const bool streamed = writeKdTree(file.out(), *buffers.tree, "Saving Registration Data");
        result.written = streamed && file.commit();
        if (!streamed)
            file.discard();
    }
    buffers.release();
    scan.rebuildDrawMask();
    return result;
}
