// The flat scan lists of a window's tree and the marking of scans near a box.
#include "ThreeDrawClass.h"

#include "ActiveThreeDrawWindow.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/EntityListViewItem.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/XYZim.h"

#include "core/LUDecomposition.h"
#include "core/MatrixStack.h"

#include <cmath>
#include <cstring>

namespace {

// The entry of every scan node, in list order: (index, viewpoint, scan node).
template <class F>
void forEachScanEntry(RotVkNode* root, F&& f)
{
    if (root == nullptr) return;
    // Numbering starts at 1; slot 0 belongs to no viewpoint or scan. With two viewpoints holding
    // two and one scans, the viewpoints take 1 and 4 and the scans 2, 3 and 5.
    int index = 1;
    for (int a = 0; a < root->getChildCount(); ++a) {
        RotVkNode* viewpoint = root->getChildNode(a);
        ++index;  // the viewpoint's own entry
        // A null viewpoint still uses up its own number but has no scans, just as
        // scanListEntryCount counts it; the two must agree or callers would index past their
        // lists.
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) f(index++, viewpoint, viewpoint->getChildNode(j));
    }
}

// The scan a shown scan node under a shown viewpoint holds loaded, or null.
ImageInterface* shownLoadedScan(const RotVkNode* viewpoint, RotVkNode* node)
{
    // A non-null result also proves that the node is an ImageNode, which the static_casts in the
    // two list methods rely on.
    auto* scan = dynamic_cast<ImageNode*>(node);
    if (scan == nullptr || !viewpoint->isVisible() || !scan->isVisible()) return nullptr;
    return scan->getImage();
}

// Column-major 4 x 4 product (GL's glMultMatrix order): out = a b.
void multiply(const double a[16], const double b[16], double out[16])
{
    // The product is built in a local array because out may be one of the inputs: applyNode passes
    // m as both.
    double r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

// m times the node's rotation, then its translation.
void applyNode(double m[16], const RotVkNode* node)
{
    multiply(m, node->getRotationMatrix(), m);
    // In column form the matrix multiplied last acts first, so a point is moved by the node's
    // translation and then turned by its rotation.
    multiply(m, node->getTranslationMatrix(), m);
}

}  // namespace

// The size of each list indexed by forEachScanEntry: slot 0, one per viewpoint and one per child
// of a viewpoint. Hidden and unloaded scans count too, so an index does not shift when visibility
// changes. Without a root, slot 0 alone remains.
int threeDrawClass_c::scanListEntryCount() const
{
    if (getRootNode() == nullptr) return 1;
    int count = 1;
    for (int a = 0; a < getRootNode()->getChildCount(); ++a) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(a);
        count += 1 + (viewpoint != nullptr ? viewpoint->getChildCount() : 0);
    }
    return count;
}

int threeDrawClass_c::listScanImages(std::vector<ImageInterface*>& images, std::vector<twoDrawClass_c*>& windows,
                                     std::vector<RotVkNode*>& nodes) const
{
    const auto n = static_cast<std::size_t>(scanListEntryCount());
    images.assign(n, nullptr);
    windows.assign(n, nullptr);
    nodes.assign(n, nullptr);
    // Every index comes from the same walk that sized the lists.
    forEachScanEntry(getRootNode(), [&](int index, RotVkNode* viewpoint, RotVkNode* node) {
        const auto i = static_cast<std::size_t>(index);
        // The node is entered even when its scan is hidden or not loaded, so a set node says
        // nothing about images[i], which may still be null.
        nodes[i] = node;
        if (ImageInterface* image = shownLoadedScan(viewpoint, node)) {
            images[i] = image;
            if (image->isPointGrid()) windows[i] = static_cast<ImageNode*>(node)->getTwoDWindow();
        }
    });
    return static_cast<int>(n);
}

// Uses the same numbering as listScanImages, so one index means the same scan in all four lists.
// Whatever the caller's lists held before is overwritten.
int threeDrawClass_c::listLoadedScans(LoadedScanLists& lists) const
{
    const auto n = static_cast<std::size_t>(scanListEntryCount());
    lists.pointImages.assign(n, nullptr);
    lists.scanImages.assign(n, nullptr);
    lists.windows.assign(n, nullptr);
    lists.nodes.assign(n, nullptr);
    forEachScanEntry(getRootNode(), [&](int index, RotVkNode* viewpoint, RotVkNode* node) {
        const auto i = static_cast<std::size_t>(index);
        lists.nodes[i] = node;
        ImageInterface* image = shownLoadedScan(viewpoint, node);
        if (image == nullptr) return;
        lists.scanImages[i] = image;
        if (image->isPointGrid()) {
            // Stays null if the point grid is not an XYZim, although scanImages has the scan at
            // the same index.
            lists.pointImages[i] = dynamic_cast<XYZim*>(image);
            lists.windows[i] = static_cast<ImageNode*>(node)->getTwoDWindow();
        }
    });
    return static_cast<int>(n);
}

// The column-major matrix from each node's frame to the view, numbered like the scan lists, except
// that slot 0 holds the root's matrix and each viewpoint's slot holds that viewpoint's.
std::vector<std::array<double, 16>> threeDrawClass_c::collectNodeViewMatrices() const
{
    std::vector<std::array<double, 16>> out(static_cast<std::size_t>(scanListEntryCount()));
    for (auto& m : out) m.fill(0.0);
    double model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiply(model, viewRotation, model);
    multiply(model, viewTranslation, model);
    if (getRootNode() != nullptr) applyNode(model, getRootNode());
    std::memcpy(out[0].data(), model, sizeof model);
    if (getRootNode() == nullptr) return out;
    std::size_t index = 1;
    for (int a = 0; a < getRootNode()->getChildCount(); ++a) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(a);
        double vp[16];
        // Each viewpoint starts from a fresh copy of the root's matrix, and each scan below from a
        // copy of its viewpoint's, so siblings do not add up.
        std::memcpy(vp, model, sizeof vp);
        applyNode(vp, viewpoint);
        std::memcpy(out[index++].data(), vp, sizeof vp);
        for (int j = 0; j < viewpoint->getChildCount(); ++j, ++index) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            // The loop header still advances index here, so a hidden scan keeps its slot, left all
            // zero, and later scans keep their numbers.
            if (!scan->isVisible()) continue;
            double s[16];
            std::memcpy(s, vp, sizeof s);
            applyNode(s, scan);
            std::memcpy(out[index].data(), s, sizeof s);
        }
    }
    return out;
}

// Works on the active window, which need not be the one it is called on. A scan counts as near
// when at least one corner of the box lies closer than distance to the origin of the scan's own
// frame.
void threeDrawClass_c::highlightScansNearPoint(const Vector& centre, double sizeX, double sizeY, double sizeZ,
                                               double distance)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return;
    // The box, its bounds in order whatever the sign of a size.
    const double size[3] = {sizeX, sizeY, sizeZ};
    const double mid[3] = {centre.x, centre.y, centre.z};
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = mid[i] - size[i] / 2;
        hi[i] = mid[i] + size[i] / 2;
        // A centre of 10 with a size of -4 gives 12 and 8, swapped here to 8 and 12.
        if (lo[i] > hi[i]) std::swap(lo[i], hi[i]);
    }
    Vector corners[8];
    // The three low bits of c pick the high or low bound for x, y and z: c = 5 is high x, low y,
    // high z.
    for (int c = 0; c < 8; ++c)
        corners[c] = Vector((c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]);

    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    window->listScanImages(images, windows, nodes);
    // Only the nodes list is used, and it includes hidden scans and empty slots, hence the tests
    // for null and visibility below.
    for (RotVkNode* node : nodes) {
        if (node == nullptr) continue;
        RotVkNode* viewpoint = node->getParentNode();
        const char* name = node->getName();
        if (viewpoint == nullptr || !viewpoint->isVisible() || !node->isVisible() || name == nullptr ||
            std::strstr(name, ".wzc") == nullptr)
            continue;
        // The node's transform to the world (row-vector form), as a column
        // form matrix, inverted: world into the scan's frame.
        double m[16];
        node->getCombinedTransform(m, 0);
        // The transpose moves the translation from the last row to the last column, where the
        // product with each corner below expects it.
        mtranssq(4, m);
        double inverse[16];
        // A transform that cannot be inverted gives no position in the scan's frame, so the scan
        // is passed over and its marks stay as they are.
        if (minv(4, m, inverse) == nullptr) continue;
        bool near = false;
        for (const Vector& p : corners) {
            const double in[4] = {p.x, p.y, p.z, 1.0};
            double q[3];
            for (int r = 0; r < 3; ++r)
                q[r] = inverse[r * 4] * in[0] + inverse[r * 4 + 1] * in[1] + inverse[r * 4 + 2] * in[2] +
                       inverse[r * 4 + 3] * in[3];
            // The comparison is strict: a corner exactly at distance does not count, and a
            // distance of zero marks nothing.
            if (std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) < distance) {
                near = true;
                break;
            }
        }
        for (RotVkNode* marked : {node, viewpoint}) {
            // The result is passed on whether true or false, so a scan that is no longer near
            // loses an earlier mark.
            EntityListViewItem::setHighlighted(marked->getBrowserItem(), near);
            EntityListViewItem::setHighlighted(marked->getModellingControlItem(), near);
        }
    }
}
