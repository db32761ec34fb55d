// Drawing and small geometry shared by the modelling tools.
#include "ToolDrawing.h"

#include "kernel/Geometry.h"
#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/BranchOrdering.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double ringStep = 0.3490658503988659;  // 20 degrees

// R = Ry(atan2(d.x, d.z)) * Rx(-atan2(d.y, sqrt(d.x^2 + d.z^2))) applied to v.
Vector turnOntoAxis(const Vector& d, const Vector& v)
{
    // The turn takes (0, 0, 1) to d when d has unit length. For d = (1, 0, 0), a is 90 degrees and
    // b is 0, so v becomes (v.z, v.y, -v.x) and the z axis lands on x. For d = (0, 1, 0), a is 0
    // and b is -90 degrees, so the z axis lands on y. A zero d gives two zero angles and leaves v
    // as it is.
    const double a = std::atan2(d.x, d.z);
    const double b = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // Rx(b) first.
    const Vector x(v.x, v.y * std::cos(b) - v.z * std::sin(b), v.y * std::sin(b) + v.z * std::cos(b));
    // Then Ry(a).
    return Vector(x.x * std::cos(a) + x.z * std::sin(a), x.y, -x.x * std::sin(a) + x.z * std::cos(a));
}

Vector unitOf(const Vector& v)
{
    // A zero vector comes back unchanged instead of being divided by zero. A marker with a zero
    // axis therefore keeps its ring parallel to the xy plane, and every offset along the axis
    // vanishes.
    const double l = std::sqrt(v * v);
    return l > 0 ? v / l : v;
}

void vertex(const Vector& p) { glVertex3d(p.x, p.y, p.z); }

void drawEdges(const std::array<BoxEdge, 12>& edges)
{
    // Indexed by BoxEdge::axis, so the order of the rows has to follow the axis numbers 0, 1 and
    // 2.
    static const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glBegin(GL_LINES);
    for (const BoxEdge& e : edges) {
        glColor3fv(colours[e.axis]);
        vertex(e.from);
        vertex(e.to);
    }
    glEnd();
}

}  // namespace

Vector transformDirection(const Vector& direction, const SPAtransf& transform)
{
    const SPAvector out = SPAvector(direction.x, direction.y, direction.z) * transform.affine();
    return Vector(out.x(), out.y(), out.z());
}

std::array<Vector, 18> connectorMarkerRing(const Vector& base, double radius, const Vector& axis)
{
    const Vector d = unitOf(axis);
    std::array<Vector, 18> ring;
    for (int i = 0; i < 18; ++i) {
        const double t = i * ringStep;
        // The circle is built around the origin in the xy plane, then turned, and only then moved,
        // because turnOntoAxis rotates about the origin. With radius 2, axis (0, 0, 5) and base
        // (1, 1, 0), point 0 is (3, 1, 0.001). The small lift keeps the ring out of the plane
        // through the base.
        ring[static_cast<std::size_t>(i)] =
            turnOntoAxis(d, Vector(radius * std::cos(t), radius * std::sin(t), 0)) + base + d * 0.001;
    }
    return ring;
}

void drawConnectorMarker(const Vector& base, double radius, const Vector& axis, double length, int mode)
{
    // The axis is scaled to unit length here as well, so that length is a true distance whatever
    // the length of the axis passed in.
    const Vector d = unitOf(axis);
    const std::array<Vector, 18> ring = connectorMarkerRing(base, radius, axis);
    glBegin(GL_TRIANGLE_STRIP);
    // Each ring point gives the strip two vertices, front and back, so neighbouring points span a
    // quad of two triangles. GL keeps the current colour until it is changed, which is why it is
    // set again before every vertex.
    for (const Vector& p : ring) {
        if (mode == 1)
            glColor3f(1, 0, 0);
        else
            glColor3f(0, 0, 1);
        vertex(p);
        glColor3f(1, 1, 0);
        vertex(p - d * length);
    }
    glEnd();
    if (mode == 0) {
        // The strip leaves yellow as the current colour, so blue has to be set again before the
        // cap. Modes other than 0 and 1 draw the blue tube without a cap.
        glColor3f(0, 0, 1);
        glBegin(GL_POLYGON);
        for (const Vector& p : ring) vertex(p);
        glEnd();
    }
}

std::array<BoxEdge, 12> boxEdges(const float first[3], const float second[3])
{
    // The first corner becomes the per-axis maximum, the second the minimum.
    const double hi[3] = {std::max(first[0], second[0]), std::max(first[1], second[1]), std::max(first[2], second[2])};
    const double lo[3] = {std::min(first[0], second[0]), std::min(first[1], second[1]), std::min(first[2], second[2])};
    std::array<BoxEdge, 12> edges;
    std::size_t n = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // u and v are the other two axes in cyclic order. Along the edge only the coordinate of
        // axis runs from lo to hi, while bit 0 of k fixes u and bit 1 fixes v, which gives the
        // four parallel edges. For a box from (0, 0, 0) to (1, 2, 3), axis 0 with k = 2 gives the
        // edge (0, 0, 3) to (1, 0, 3).
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            double a[3], b[3];
            a[axis] = lo[axis];
            b[axis] = hi[axis];
            a[u] = b[u] = (k & 1) ? hi[u] : lo[u];
            a[v] = b[v] = (k & 2) ? hi[v] : lo[v];
            edges[n++] = BoxEdge{Vector(a[0], a[1], a[2]), Vector(b[0], b[1], b[2]), axis};
        }
    }
    return edges;
}

void drawBoxEdges(const float first[3], const float second[3]) { drawEdges(boxEdges(first, second)); }

void drawTransformedBoxEdges(const float first[3], const float second[3], const double matrix[16])
{
    glPushMatrix();
    // In this layout the translation sits in elements 3, 7 and 11. The push and pop work on
    // whichever matrix stack is current, so the caller must have the modelview selected.
    glMultTransposeMatrixd(matrix);
    drawEdges(boxEdges(first, second));
    glPopMatrix();
}

void orderGroupBranch(ThreeDEntity* group)
{
    if (group != nullptr) orderBranchByConnectivity(*group, false);
}

void forgetCachedObject(ThreeDEntity* object, bool a, bool b)
{
    // The bend drag is looked up in the active window, while the cache that gets cleared belongs
    // to the object's own window. The two need not be the same.
    threeDrawClass_c* active = activeThreeDrawWindow();
    if (active != nullptr && active->isInBendManipulation()) return;
    if (object == nullptr || object->getHostNode() == nullptr) return;
    threeDrawClass_c* window = object->getHostNode()->getWindow();
    if (window == nullptr) return;
    if (b)
        window->setCachedObject(a ? 0 : 2, nullptr);
    else if (a)
        window->setCachedObject(1, nullptr);
}

bool nearestPlanarFace(BODY* body, const Vector& point, Vector& normal, double& offset)
{
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr) return false;
    // This is also a limit: a plane 1000000 or more away from the point is not taken, and if there
    // is no nearer one the result is false.
    double best = 1000000.0;
    bool found = false;
    for (FACE* face = body->lump()->shell()->face(); face != nullptr; face = face->next()) {
        // The cast gives null for curved surfaces, which are skipped. Only the first shell of the
        // first lump is walked.
        const auto* plane = dynamic_cast<const PLANE*>(face->geometry());
        if (plane == nullptr) continue;
        const Vector n(plane->normal().x(), plane->normal().y(), plane->normal().z());
        const Vector r(plane->root_point().x(), plane->root_point().y(), plane->root_point().z());
        // With a unit normal this is the distance to the unbounded plane, so a face can win
        // although the point lies far outside its edges. For the plane z = 5 and the point (1, 2,
        // 3) the gap is 2 and the offset returned is 3: it describes the parallel plane through
        // the point, not the face's own plane. On equal gaps the earlier face stays.
        const double gap = std::fabs(n * r - n * point);
        if (gap < best) {
            best = gap;
            normal = n;
            offset = n * point;
            found = true;
        }
    }
    return found;
}

std::vector<ChainLabel> pointChainLabels(const threeDrawClass_c& window, const std::vector<Vector>& points)
{
    std::vector<ChainLabel> labels;
    // This return also protects the reserve below: for zero points, size() * 2 - 1 would wrap
    // around to a huge unsigned number.
    if (points.empty()) return labels;
    const std::string units = printUnits();
    labels.reserve(points.size() * 2 - 1);
    for (const Vector& p : points)
        labels.push_back({p, "[" + window.formatPosition(p, nullptr, 0, 0) + "]" + units});
    // All point labels come first, then the segment labels, so n points give 2n - 1 entries. The
    // points (0, 0, 0) and (3, 4, 0) yield a length of 5 placed at (1.5, 2, 0).
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vector d = points[i] - points[i - 1];
        labels.push_back({(points[i] + points[i - 1]) / 2, filterUnitsString(std::sqrt(d * d), false)});
    }
    return labels;
}

void threeDrawClass_c::getFittingValues(double& inlier, double& trial, double& minimumInliers, int& count,
                                        double& convergence, double& sixth) const
{
    inlier = inlierThreshold;
    trial = trialFraction;
    minimumInliers = minimumInlierFraction;
    count = iterations;
    convergence = convergenceRatio;
    sixth = sixthFittingValue;
}

bool threeDrawClass_c::showNamedScans(const char* name)
{
    if (name == nullptr || getRootNode() == nullptr) return false;
    bool any = false;
    for (int i = 0; i < getRootNode()->getChildCount() && !any; ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        if (viewpoint == nullptr) continue;
        // A case-sensitive substring test, so "Scan1" also matches a node called "Scan10". Nodes
        // without a name do not match.
        auto matches = [name](const RotVkNode* n) {
            return n != nullptr && n->getName() != nullptr && std::strstr(n->getName(), name) != nullptr;
        };
        any = matches(viewpoint);
        // The search covers the root's children and their children, no deeper, and ends at the
        // first match. It only decides whether there is anything to show; the showing itself is
        // left to showScansOfNode, which gets the same name.
        for (int j = 0; j < viewpoint->getChildCount() && !any; ++j) any = matches(viewpoint->getChildNode(j));
    }
    if (any) showScansOfNode(this, name);
    return any;
}

void threeDrawClass_c::drawPointChainLabels(const std::vector<Vector>& points)
{
    for (const ChainLabel& label : pointChainLabels(*this, points))
        drawLabel(label.at.x, label.at.y, label.at.z, label.text.c_str());
}
