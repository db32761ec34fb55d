/*
 * Works out which column and row windows of each scan are needed for the image of the target
 * plane. One method calculates them: it takes the plane outline, optionally shrunk for the
 * scanner's position, builds a box-shaped volume around it and asks where that volume appears in
 * the scan. The other takes the boxes selected in the loaded scans. Both clear the shared window
 * list first and read images and nodes as parallel lists, matched by index. The calculated way
 * needs worldToPlane and the plane parameters to be set beforehand.
 */
#include "PlanViewGenerator.h"

#include "modeller/model/ImageNode.h"

#include "core/LUDecomposition.h"
#include "core/PlaneLineGeometry.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/volumes/FrustumWindow.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// Column-vector form with the translation in m[3], m[7] and m[11]. There is no division by w, so
// the last row must be 0 0 0 1.
Vector apply(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// scanToWorld is the transpose of the node's combined transform (row-vector
// form), worldToScan its inverse.
void nodeTransforms(const RotVkNode& node, double worldToScan[16], double scanToWorld[16])
{
    double m[16];
    node.getCombinedTransform(m, 0);
    // Swapping rows and columns moves the translation from m[12] to scanToWorld[3], where apply()
    // expects it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            scanToWorld[r * 4 + c] = m[c * 4 + r];
    minv(4, scanToWorld, worldToScan);
}

}  // namespace

bool PlanViewGenerator::calculatePartials()
{
    windows.clear();
    scanCount = 0;
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> views;
    std::vector<RotVkNode*> nodes;
    PlanViewWindowServices& services = planViewWindowServices();
    if (services.listScanImages)
        services.listScanImages(images, views, nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* node = dynamic_cast<ImageNode*>(nodes[i]);
        ImageInterface* loaded = i < images.size() ? images[i] : nullptr;
        if (node == nullptr)
            continue;
        // With loaded images, a scan counts if its image is present, whatever its visibility.
        // Otherwise both the node and its parent must be visible.
        if (parameters.useLoadedImages) {
            if (loaded == nullptr)
                continue;
        } else {
            RotVkNode* viewpoint = node->getParentNode();
            if (!node->isVisible() || viewpoint == nullptr || !viewpoint->isVisible())
                continue;
        }
        const std::string name = node->getNameString();
        std::cout << name << std::endl;
        if (name.find(".wzc") == std::string::npos)
            continue;
        double worldToScan[16], scanToWorld[16];
        nodeTransforms(*node, worldToScan, scanToWorld);
        std::vector<BoundaryPoint> outline;
        if (parameters.shrinkPlane) {
            // A false result means the scanner sees the plane too obliquely, so the scan gets no
            // window.
            if (!shrinkOutline(worldToScan, scanToWorld, node, outline))
                continue;
        } else {
            outline = parameters.planeOutline;
        }
        Frustum volume;
        buildCaptureVolume(outline, volume);
        frustumPrint(volume, true);
        // -1 stands for an unknown size; the size is asked for first without loading the image.
        int cols = -1, rows = -1;
        if (ImageInterface* image = loaded != nullptr ? loaded : node->getImage()) {
            cols = image->getSizeX();
            rows = image->getSizeY();
        } else {
            node->getScanSize(cols, rows);
        }
        if (cols == -1 || rows == -1)
            continue;
        // Counted before loading, so scanCount can exceed the number of scans that get windows.
        ++scanCount;
        ImageInterface* image = loaded;
        if (image == nullptr) {
            if (node->getImage() == nullptr)
                node->loadImage(true, nullptr);
            image = node->getImage();
        }
        if (image == nullptr)
            continue;
        int minCol = cols, maxCol = 0, minRow = rows, maxRow = 0;
        bool originWithinVolume = false, crossesStartLine = false, zPiercesFrustum = false;
        double minRange = 100000, maxRange = 0;
        frustumScanWindow(volume, worldToScan, image, minCol, maxCol, minRow, maxRow, originWithinVolume,
                          crossesStartLine, zPiercesFrustum, minRange, maxRange);
        std::cout << "partialMinX " << minCol << "\npartialMinY " << minRow << "\npartialMaxX " << maxCol
                  << "\npartialMaxY " << maxRow << "\noriginWithinVolume " << originWithinVolume
                  << "\ncrossesStartLine " << crossesStartLine << "\nzPiercesFrustum " << zPiercesFrustum
                  << "\nmin: " << minRange << "\nmax: " << maxRange << std::endl;
        auto add = [&](int c0, int r0, int c1, int r1) {
            windows.push_back(std::make_unique<ImagePartialInfo>(node, worldToScan, scanToWorld, c0, r0, c1, r1));
        };
        // The order of the tests matters. If the scan's z axis passes through the volume, the
        // volume surrounds the axis and all columns are needed; with the scanner inside it, all
        // rows too. A volume across the start column needs two windows: with 1000 columns, minCol
        // 900 and maxCol 100 give 0 to 100 and 900 to 1000.
        if (zPiercesFrustum && originWithinVolume)
            add(0, 0, cols, rows);
        else if (zPiercesFrustum)
            add(0, minRow, cols, maxRow);
        else if (crossesStartLine) {
            add(0, minRow, maxCol, maxRow);
            add(minCol, minRow, cols, maxRow);
        } else
            add(minCol, minRow, maxCol, maxRow);
    }
    return true;
}

bool PlanViewGenerator::collectSelectedPartials()
{
    windows.clear();
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> views;
    std::vector<RotVkNode*> nodes;
    PlanViewWindowServices& services = planViewWindowServices();
    if (services.listScanImages)
        services.listScanImages(images, views, nodes);
    // Stops at the shorter list. A null image or another image type fails the cast and is skipped.
    for (std::size_t i = 0; i < images.size() && i < nodes.size(); ++i) {
        auto* scan = dynamic_cast<WZCImage*>(images[i]);
        auto* node = dynamic_cast<ImageNode*>(nodes[i]);
        if (scan == nullptr || node == nullptr)
            continue;
        double worldToScan[16], scanToWorld[16];
        nodeTransforms(*node, worldToScan, scanToWorld);
        const int cols = scan->getSizeX(), rows = scan->getSizeY();
        List<PartialBox> boxes;
        scan->appendUnprocessedBoxes(boxes);
        for (Node<PartialBox>* n = boxes.head; n != nullptr; n = n->next) {
            const PartialBox& box = *n->element;
            // With 10000 columns, a box from 300 to 9600 becomes 0 to 10000, while one from 500 to
            // 9500 stays as it is.
            int minCol = box.column0, minRow = box.row0, maxCol = box.column1, maxRow = box.row1;
            // Boxes that come near an edge of the scan are stretched to it.
            if (minCol < 500)
                minCol = 0;
            if (minRow < 500)
                minRow = 0;
            if (maxCol > cols - 500)
                maxCol = cols;
            if (maxRow > rows - 500)
                maxRow = rows;
            windows.push_back(
                std::make_unique<ImagePartialInfo>(node, worldToScan, scanToWorld, minCol, minRow, maxCol, maxRow));
        }
        boxes.freeNodes(1);
    }
    return true;
}

// Pulls in the corners that the scanner sees at less than grazingLimit. The result goes to a
// separate list, so each corner is worked out from its original neighbours.
bool PlanViewGenerator::shrinkOutline(const double* worldToScan, const double* scanToWorld, ImageNode*,
                                      std::vector<BoundaryPoint>& out)
{
    out.clear();
    const std::vector<BoundaryPoint>& outline = parameters.planeOutline;
    if (outline.empty())
        return false;
    const Vector n(parameters.planeNormal.x, parameters.planeNormal.y, parameters.planeNormal.z);
    const Vector S = apply(scanToWorld, Vector(0, 0, 0));
    double offset = 0.0;
    // F is the point of the plane straight across from the scanner S, and h the distance between
    // them.
    const Vector F = projectOntoPlaneWithOffset(S, n, parameters.planeDistance, offset);
    const double h = std::fabs(offset);
    bool allInside = true;
    double nearest = 100000000;
    bool nearestMoved = false;
    const std::size_t count = outline.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vector V = outline[i].position;
        // Adding count before subtracting keeps the unsigned index from wrapping below zero:
        // corner 0 of 4 gets corner 3 as its predecessor.
        const Vector P = outline[(i + count - 1) % count].position;
        const Vector N = outline[(i + 1) % count].position;
        const double alpha = angleBetween(apply(worldToScan, F), apply(worldToScan, V));
        Vector moved = V;
        bool flagged = false;
        // The angle between sight line and plane is 90 degrees minus alpha. G lies on the line
        // from F to V where that angle equals the limit: with h = 2 and a limit of 45 degrees, 2
        // units from F. The corner then moves along one of its two edges, to whichever foot of G
        // is nearer.
        if (M_PI / 2 - alpha < grazingLimit && vectorLength(V - F) > 0) {
            const Vector G = F + (V - F) * ((h / std::tan(grazingLimit)) / vectorLength(V - F));
            auto footTowards = [&](const Vector& A) {
                const double len = vectorLength(A - V);
                // A neighbour at the same position gives no edge direction; V is returned to avoid
                // dividing by zero.
                if (len == 0.0)
                    return V;
                return V + ((A - V) / len) * (std::fabs((G - V) * (A - V)) / len);
            };
            const Vector Pp = footTowards(P), Pn = footTowards(N);
            moved = vectorLength(Pp - G) > vectorLength(Pn - G) ? Pn : Pp;
            flagged = true;
            std::cout << V << "\n"
                      << G << "\n"
                      << Pn << "\n"
                      << N << "\n"
                      << Pp << std::endl;
        }
        const double distance = vectorLength(V - S);
        if (distance < nearest) {
            nearest = distance;
            nearestMoved = flagged;
        }
        if (angleBetween(S - V, P - V) > 1.5707963267948966 || angleBetween(S - V, N - V) > 1.5707963267948966)
            allInside = false;
        out.emplace_back(moved, outline[i].tag);
    }
    // Fails only when even the nearest corner had to be moved and the scanner does not stand over
    // the outline.
    return !(nearestMoved && !allInside);
}

// Needs at least one vertex, as the limits otherwise keep their inverted start values. The
// vertices share one plane, so the x of the last serves for all.
void PlanViewGenerator::buildCaptureVolume(const std::vector<BoundaryPoint>& outline, Frustum& volume)
{
    float lowY = 1e32f, lowZ = 1e32f, highY = -1e32f, highZ = -1e32f;
    double x = 0.0;
    for (const BoundaryPoint& v : outline) {
        const Vector q = apply(worldToPlane, v.position);
        lowY = std::min(lowY, float(q.y));
        highY = std::max(highY, float(q.y));
        lowZ = std::min(lowZ, float(q.z));
        highZ = std::max(highZ, float(q.z));
        x = q.x;
        std::cout << "x " << q.x << std::endl;
    }
    FrustumBox box;
    // Forward extends towards lower x, backward towards higher: x = 5 with depths 0.5 and 0.2
    // gives 4.5 to 5.2.
    box.minimum = FloatVector(float(x - parameters.depthForward), lowY, lowZ);
    box.maximum = FloatVector(float(x + parameters.depthBackward), highY, highZ);
    frustumFromBox(volume, box);
    double toWorld[16];
    minv(4, worldToPlane, toWorld);
    for (Vector& corner : volume.cornerPoints)
        corner = apply(toWorld, corner);
    // The side planes must be rebuilt because the corners have just moved from plane to world
    // coordinates.
    frustumUpdatePlanes(volume);
}
