// Picking of scan points in the 3D view, the point pick over objects or
// scans, and the view's own pickers behind the tool framework.
#include "OglClass.h"
#include "PickingStore.h"
#include "ScanHitChoice.h"
#include "ThreeDrawClass.h"
#include "ToolFramework.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "scan/images/CartImage.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/SubMask.h"

#include "modeller/model/ModelServices.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Selection records of one scan-point pass: a record per point, three names
// each (scan entry, 8, point index), so 6 words a record.
constexpr int scanSelectionWords = 60000;

// One try of the scan-point selection with a square pick window of size
// pixels; the hit count (negative when the buffer overflowed).
int selectScanPoints(OglClass& view, threeDrawClass_c& window, int x, int y, int size, GLuint* buffer,
                     const threeDrawClass_c::LoadedScanLists& lists, const std::vector<std::array<double, 16>>& matrices)
{
    GLint viewport[4];
    for (int i = 0; i < 4; ++i)
        viewport[i] = view.getViewport()[i];
    // Selection mode needs its buffer named beforehand, and the name stack can only be reset once
    // the mode is on, so these three calls keep this order.
    glSelectBuffer(scanSelectionWords, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick region multiplies the current matrix, so it goes onto the identity before the
    // view's own projection is added. It counts y from the bottom while the pointer's y counts
    // from the top: in a viewport 600 high, y = 10 becomes 590.
    gluPickMatrix(x, viewport[3] - y, size, size, viewport);
    view.setProjection(1, -1);
    glMatrixMode(GL_MODELVIEW);
    const int stride = window.getOglClassSubDraw();
    const int skipImage = window.isCloudsOnly() ? 1 : 0;
    for (std::size_t i = 0; i < lists.pointImages.size() && i < matrices.size(); ++i) {
        XYZim* grid = lists.pointImages[i];
        if (grid == nullptr)
            continue;
        // The first name is the slot in lists.pointImages, not a count of the grids drawn. Skipped
        // null slots therefore leave gaps, and pickScanPoint can use the name directly as an index
        // into the grids, matrices and nodes.
        glPushName(static_cast<GLuint>(i));
        glPushName(8);
        glLoadMatrixd(matrices[i].data());
        grid->drawForPicking(skipImage, stride);
        glPopName();
        glPopName();
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Leaving selection mode is what yields the hit count; it is negative when the records did not
    // fit into the buffer.
    return glRenderMode(GL_RENDER);
}

}  // namespace

// Fills visit with the display grids of the loaded converted scans and returns their number. grids
// and gridNodes grow in step, so one index serves both; the masks are a separate list and do not
// count towards the result. Each grid taken also has its matrix set to the current view matrix of
// its slot, so the visit has to be repeated after the view changes.
int threeDrawClass_c::visitScanImagesOfNode(ScanImageVisit& visit) const
{
    visit = ScanImageVisit();
    LoadedScanLists lists;
    listLoadedScans(lists);
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();
    // Scans, nodes and matrices are matched by slot, so a scan that is not a WZCImage is skipped
    // without shifting the others.
    for (std::size_t slot = 0; slot < lists.scanImages.size() && slot < matrices.size(); ++slot) {
        auto* scan = dynamic_cast<WZCImage*>(lists.scanImages[slot]);
        if (scan == nullptr)
            continue;
        auto take = [&](CartImage* grid) {
            grid->setMatrix(matrices[slot].data());
            visit.grids.push_back(grid);
            visit.gridNodes.push_back(lists.nodes[slot]);
        };
        if (scanDrawing && !scan->overviewGrid.isEmpty())
            take(&scan->overviewGrid);
        Node<PartialBox>* box = scan->partialBoxes.head;
        for (int b = 0; b < scan->partialBoxes.count && box != nullptr; ++b, box = box->nextNode()) {
            // A partial box contributes only when the scan has a grid for it and that grid has an
            // owner; other boxes are passed over.
            const CartImage* grid = scan->findGridOfBox(box->element);
            if (grid != nullptr && grid->owner() != nullptr)
                take(const_cast<CartImage*>(grid));
        }
        Node<SubMask>* cloud = scan->clouds.head;
        for (int k = 0; k < scan->clouds.count && cloud != nullptr; ++k, cloud = cloud->nextNode())
            visit.masks.push_back(cloud->element);
    }
    return static_cast<int>(visit.grids.size());
}

// Finds the scan point under the pointer, in the scan's own coordinates, with its node. If
// converted scans offer any grid, their search alone decides and a miss there ends the pick.
// Otherwise the point images are drawn in selection mode with a growing window. lastPickColumn and
// lastPickRow belong to this pick only while lastPickGridCell is true, which only the grid search
// sets.
bool threeDrawClass_c::pickScanPoint(int x, int y, Vector& point, RotVkNode*& scanNode)
{
    scanNode = nullptr;
    lastPickGridCell = false;
    OglClass* view = oglClass;
    if (view == nullptr)
        return false;
    // Converted scans are searched through their display grids, on the CPU:
    // the nearest grid point to the pointer in a 6 x 6 window answers.
    ScanImageVisit visit;
    if (visitScanImagesOfNode(visit) > 0) {
        // A lasso outline under way would turn the search into marking.
        std::vector<Vector> outline;
        // The outline is parked in a local vector for the length of the search and swapped back
        // before the result is tested, so the early returns below cannot lose it.
        std::swap(outline, view->getLassoPoints());
        Vector found;
        ImageCore* owner = nullptr;
        const int hit = selectGridPoints(visit.grids, x, y, 6, 6, &found, &owner, 0);
        std::swap(outline, view->getLassoPoints());
        if (hit != 1)
            return false;
        // The search reports the grid it selected, not its position in the list; the position is
        // needed to find the matching node.
        const auto at = std::find(visit.grids.begin(), visit.grids.end(), getSelectedGrid());
        if (at == visit.grids.end())
            return false;
        point = found;
        scanNode = visit.gridNodes[static_cast<std::size_t>(at - visit.grids.begin())];
        (*at)->currentCellPosition(lastPickColumn, lastPickRow);
        lastPickGridCell = true;
        return true;
    }
    if (!view->isValid())
        return false;
    LoadedScanLists lists;
    listLoadedScans(lists);
    bool anyGrid = false;
    // Without a single point image there is nothing to draw, so the selection passes and their
    // changes to the GL state are avoided.
    for (XYZim* grid : lists.pointImages)
        anyGrid = anyGrid || grid != nullptr;
    if (!anyGrid)
        return false;
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();

    view->makeCurrent();
    glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
    // The view's projection, read back once for projecting the hits.
    glMatrixMode(GL_PROJECTION);
    // The projection is built on a pushed matrix without the pick region, because gluProject must
    // give positions in the whole viewport rather than in the small pick window.
    glPushMatrix();
    glLoadIdentity();
    view->setProjection(1, -1);
    double projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint viewport[4] = {0, 0, view->pixelWidth(), view->pixelHeight()};

    std::vector<GLuint> buffer(scanSelectionWords);
    std::vector<ScanHitCandidate> candidates;
    struct HitPoint {
        std::size_t entry;
        Vector scanPoint;
    };
    std::vector<HitPoint> hitPoints;
    bool found = false;
    // The window grows through 3, 9, 15 and so on up to 51 pixels, nine tries at most. The first
    // size that yields a winner ends the search, so a close point is found before distant ones
    // fill the buffer.
    for (int size = 3; size <= 51 && !found; size += 6) {
        const int hits = selectScanPoints(*view, *this, x, y, size, buffer.data(), lists, matrices);
        if (hits < 0) {
            modelMessage("Selection buffer overflow\nPlease report.", 0);
            break;
        }
        if (hits == 0)
            continue;
        candidates.clear();
        hitPoints.clear();
        const GLuint* record = buffer.data();
        const GLuint* end = buffer.data() + buffer.size();
        // A record holds the name count, the minimum and maximum depth, then the names. Its length
        // varies with the count, so both the header and the names are checked against the end of
        // the buffer before they are read.
        for (int h = 0; h < hits && record + 3 <= end; ++h) {
            const GLuint names = record[0];
            const GLuint minDepth = record[1];
            if (record + 3 + names > end)
                break;
            if (names == 3) {
                const std::size_t entry = record[3];
                const std::int64_t index = record[5];
                XYZim* grid = entry < lists.pointImages.size() ? lists.pointImages[entry] : nullptr;
                // The product is formed in 64 bits so that a large grid cannot overflow the bound
                // the index is tested against.
                if (grid != nullptr && index >= 0 && index < std::int64_t(grid->width()) * grid->height()) {
                    const Vector p = grid->getPointVectorAt(index);
                    double wx = 0, wy = 0, wz = 0;
                    if (gluProject(p.x, p.y, p.z, matrices[entry].data(), projection, viewport, &wx, &wy, &wz) ==
                        GL_TRUE) {
                        // gluProject answers with y from the bottom, the pointer has it from the
                        // top: with a height of 600, wy = 590 lies 10 pixels below the top edge.
                        const double dx = wx - x, dy = (viewport[3] - wy) - y;
                        candidates.push_back({std::sqrt(dx * dx + dy * dy), minDepth});
                        // Pushed together with the candidate, so the index chosen below fits both
                        // lists.
                        hitPoints.push_back({entry, p});
                    }
                }
            }
            record += 3 + names;
        }
        const int best = chooseNearestScanHit(candidates);
        if (best >= 0) {
            const HitPoint& hit = hitPoints[static_cast<std::size_t>(best)];
            point = hit.scanPoint;
            scanNode = lists.nodes[hit.entry];
            found = true;
        }
    }
    // The view's own projection again (the passes left the pick region's).
    glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
    view->reloadProjection(1, -1);
    return found;
}

// Picks on objects when asked to or when points are hidden, otherwise on scan points. frameNode
// works both ways: a node passed in is the frame point is converted to, while null is replaced by
// the node that was hit and point stays in that node's coordinates. object is set only by an
// object hit, which lets the caller tell the two cases apart.
bool threeDrawClass_c::pickPointOnObjectOrScan(int x, int y, RotVkNode*& frameNode, ThreeDEntity*& object,
                                               bool objectsOnly, Vector& point)
{
    object = nullptr;
    lastPickGridCell = false;
    const bool pointsHidden = oglClass == nullptr || oglClass->getPointsShown() == 0;
    RotVkNode* hitNode = nullptr;
    Vector local;
    if (pointsHidden || objectsOnly) {
        // The object pass answers the point in the object's node and group frame.
        Vector own;
        ThreeDEntity* hit = pickAtPixel(x, y, 0, &own);
        if (hit == nullptr)
            return false;
        object = hit;
        hitNode = hit->getHostNode();
        if (frameNode == nullptr) {
            frameNode = hitNode;
            point = own;
            return true;
        }
        Vector world;
        // The world point stored for this pixel is preferred; when there is none, the object's own
        // point is taken through its host node, or used unchanged if it has no node.
        if (oglClass == nullptr || !oglClass->getPickStore().pointAt(x, y, world)) {
            world = own;
            if (hitNode != nullptr)
                hitNode->localToWorld(world, own.x, own.y, own.z, 0, 0);
        }
        frameNode->worldToLocal(point, world.x, world.y, world.z, 0, 0);
        Global3DEntity::worldToGroupFrame(hit, point, point, false);
        return true;
    }
    if (!pickScanPoint(x, y, local, hitNode) || hitNode == nullptr)
        return false;
    if (frameNode != nullptr) {
        Vector world;
        hitNode->localToWorld(world, local.x, local.y, local.z, 0, 0);
        frameNode->worldToLocal(point, world.x, world.y, world.z, 0, 0);
    } else {
        frameNode = hitNode;
        point = local;
    }
    return true;
}

// ---------------------------------------------------------------- the tool framework's pickers

namespace {

// Draws just the given candidates in an object pass and reads back which one covers the pixel. The
// answer is an index into the caller's table, -1 for a miss or unusable arguments. worldPoint may
// be null; on a hit with no stored point it receives a default Vector.
int viewCandidatePicker(threeDrawClass_c* window, int x, int y, ThreeDEntity* const* candidates, int count,
                        Vector* worldPoint)
{
    OglClass* view = window != nullptr ? window->getOglClass() : nullptr;
    if (view == nullptr || !view->isValid() || candidates == nullptr || count <= 0)
        return -1;
    std::vector<ThreeDEntity*> table(candidates, candidates + count);
    if (!view->runObjectPass(std::move(table), false))
        return -1;
    PickingStore& store = view->getPickStore();
    int part = 0;
    const int index = store.indexAt(x, y, part);
    // The index is checked against count because the caller will use it on its own table.
    if (index < 0 || index >= count)
        return -1;
    if (worldPoint != nullptr && !store.pointAt(x, y, *worldPoint))
        *worldPoint = Vector();
    return index;
}

// Answers in world coordinates, or with a default Vector when nothing is hit. Passing a null frame
// makes the pick return the hit's own node, through which a scan point is then brought to world
// coordinates.
Vector viewScreenPointPicker(threeDrawClass_c* window, int x, int y)
{
    if (window == nullptr || window->getOglClass() == nullptr)
        return Vector();
    RotVkNode* frame = nullptr;
    ThreeDEntity* object = nullptr;
    Vector local;
    const bool objectsOnly = window->getOglClass()->getPointsShown() == 0;
    if (!window->pickPointOnObjectOrScan(x, y, frame, object, objectsOnly, local))
        return Vector();
    if (object != nullptr) {
        // An object hit: the world point under the pixel, from the pass just run.
        Vector world;
        if (window->getOglClass()->getPickStore().pointAt(x, y, world))
            return world;
        return Vector();
    }
    Vector world = local;
    if (frame != nullptr)
        frame->localToWorld(world, local.x, local.y, local.z, 0, 0);
    return world;
}

}  // namespace

// Fills only the empty slots, so a picker installed earlier stays in place and a second call
// changes nothing.
void installViewPickers()
{
    if (candidatePixelPicker() == nullptr)
        setCandidatePixelPicker(viewCandidatePicker);
    if (screenPointPicker() == nullptr)
        setScreenPointPicker(viewScreenPointPicker);
}

CandidatePixelPicker viewCandidatePixelPicker() { return viewCandidatePicker; }
ScreenPointPicker viewScreenPicker() { return viewScreenPointPicker; }
