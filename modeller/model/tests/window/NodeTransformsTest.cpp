/*
 * Checks the arithmetic of node placements: a rotation vector and a translation become two 4x4
 * matrices, are chained from a node up to the world view, and are taken apart again. Points are
 * row vectors, so the translation of a combined matrix sits in elements 12 to 14 of the flat
 * array. Many expected values rest on a quarter turn about z and a small shift, which can be
 * followed by hand. The last tests cover stepped rotations, the window's view and the markers.
 */
#include "ModelTreeFixture.h"

#include "core/Matrix.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/NodeTransforms.h"

#include <cmath>
#include <numbers>

namespace {
class NodeTransformsTest : public ModelTreeTest {};

constexpr double halfPi = std::numbers::pi / 2;

// p (row vector) times a row-major 4x4.
Vector rowTimes(const Vector& p, const double m[16])
{
    // Elements 3, 7, 11 and 15 are not read, so m has to be an affine matrix.
    return Vector(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                  p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

// A tolerance of 0 demands equal components. The tests use it where a value must be passed through
// untouched.
void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Hangs a viewpoint under the root. refreshMatrices has to follow setTransform, so that the
// matrices the tests read belong to the new vectors.
RotVkNode* placedViewpoint(threeDrawClass_c& window, const Vector& r, const Vector& t)
{
    auto* node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    node->setName("V");
    node->setTransform(r, t);
    node->refreshMatrices();
    return node;
}
}  // namespace

TEST_F(NodeTransformsTest, QuarterTurnAndShiftMapsAPointIntoTheParent)
{
    threeDrawMulti_c window;
    RotVkNode* node = placedViewpoint(window, Vector(0, 0, halfPi), Vector(1, 0, 0));
    // p' = p translationMatrix rotationMatrix
    double product[16];
    multiply4(node->getTranslationMatrix(), node->getRotationMatrix(), product);
    // The quarter turn takes (1,0,0) to (0,1,0), and the shift by 1 in x then gives (1,1,0). The
    // node's rotation therefore acts before its translation.
    expectNear(rowTimes(Vector(1, 0, 0), product), Vector(1, 1, 0));
    double combined[16];
    node->getCombinedTransform(combined, 0);
    expectNear(rowTimes(Vector(1, 0, 0), combined), Vector(1, 1, 0));
    node->getCombinedTransform(combined, 0, false, true);
    expectNear(rowTimes(Vector(1, 0, 0), combined), Vector(1, 1, 0));
    // The kernel node carries the vectors.
    EXPECT_DOUBLE_EQ(node->getAcisNode()->rotation[2], halfPi);
    EXPECT_DOUBLE_EQ(node->getAcisNode()->translation[0], 1.0);
}

TEST_F(NodeTransformsTest, CombinedTransformAppliesTheScanFirst)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    world->setTransform(Vector(), Vector(0, 0, 10));
    world->refreshMatrices();
    RotVkNode* viewpoint = placedViewpoint(window, Vector(0, 0, halfPi), Vector(1, 0, 0));
    auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
    scan->setTransform(Vector(), Vector(2, 0, 0));
    scan->refreshMatrices();
    double m[16];
    scan->getCombinedTransform(m, 0);
    // scan: (0,0,0) -> (2,0,0); viewpoint: -> (1,2,0); world: -> (1,2,10)
    expectNear(rowTimes(Vector(0, 0, 0), m), Vector(1, 2, 10));
    // The second argument is the level of the last node included: 0 goes through the world view
    // and its shift of 10, while 1 stops at the viewpoint and leaves z at 0.
    scan->getCombinedTransform(m, 1);
    expectNear(rowTimes(Vector(0, 0, 0), m), Vector(1, 2, 0));
    // The same transform for column vectors, so the translation is found in column 3 instead of
    // row 3.
    Matrix column = scan->getCombinedRT(0, false, false);
    EXPECT_NEAR(column(0, 3), 1.0, 1e-12);
    EXPECT_NEAR(column(1, 3), 2.0, 1e-12);
    EXPECT_NEAR(column(2, 3), 10.0, 1e-12);
    Vector world0;
    scan->getWorldPosition(world0);
    expectNear(world0, Vector(1, 2, 10));
    // A node that is not visible reports the zero vector, although its placement has not changed.
    scan->setVisible(false);
    scan->getWorldPosition(world0);
    expectNear(world0, Vector(0, 0, 0), 0);
}

TEST_F(NodeTransformsTest, MatricesGiveTheVectorsBack)
{
    // The length of a rotation vector is its angle in radians. The zero turn has no axis, and 3.0
    // lies just below pi, beyond which the same turn would come back as a shorter vector pointing
    // the other way.
    const Vector cases[][2] = {{Vector(0.1, -0.2, 0.3), Vector(1, 2, 3)},
                               {Vector(0, 0, 0), Vector(-4, 0, 0.5)},
                               {Vector(0, 3.0, 0), Vector(0, 0, 0)}};
    for (const auto& c : cases) {
        double rm[16], tm[16];
        rigidTransformMatrices(c[0], c[1], rm, tm);
        Vector r, t;
        rigidTransformFromMatrices(rm, tm, r, t);
        expectNear(r, c[0], 1e-9);
        expectNear(t, c[1], 1e-9);
    }
}

TEST_F(NodeTransformsTest, IgnoringTranslationGivesAPureRotation)
{
    threeDrawMulti_c window;
    RotVkNode* node = placedViewpoint(window, Vector(0.3, 0, 0), Vector(5, 6, 7));
    double m[16];
    node->getCombinedTransform(m, 0, true);
    EXPECT_EQ(m[12], 0.0);
    EXPECT_EQ(m[13], 0.0);
    EXPECT_EQ(m[14], 0.0);
    // For a turn about x the y-y element is the cosine of the angle, so the rotation is still
    // there when the shift is dropped.
    EXPECT_NEAR(m[5], std::cos(0.3), 1e-12);
}

TEST_F(NodeTransformsTest, PointsCarriedBetweenNodes)
{
    threeDrawMulti_c window;
    RotVkNode* a = placedViewpoint(window, Vector(0, 0, halfPi), Vector(1, 0, 0));
    RotVkNode* b = placedViewpoint(window, Vector(), Vector(0, 5, 0));
    Vector out;
    // Source and destination are the same node, so the point must come back exactly.
    a->transformPointTo(out, a, Vector(3, 4, 5), 0);
    expectNear(out, Vector(3, 4, 5), 0);
    // a's (1,0,0) is world (1,1,0), which is b's (1,-4,0).
    b->transformPointTo(out, a, Vector(1, 0, 0), -2);
    expectNear(out, Vector(1, -4, 0));
    b->transformPointTo(out, a, Vector(1, 0, 0), 0);
    expectNear(out, Vector(1, -4, 0));
    EXPECT_EQ(findCommonAncestorOfTwo(a, b), window.getRootNode());
    threeDrawMulti_c other;
    // Nodes of two windows share no root, which gives null.
    EXPECT_EQ(findCommonAncestorOfTwo(a, other.getRootNode()), nullptr);
    RotVkNode* nodes[] = {a, b};
    EXPECT_EQ(findCommonAncestor(nodes, 2), window.getRootNode());
    // A single node counts as its own common ancestor, and an empty array has none.
    EXPECT_EQ(findCommonAncestor(nodes, 1), a);
    EXPECT_EQ(findCommonAncestor(nodes, 0), nullptr);
    EXPECT_EQ(findCommonAncestorOfSet({a}), a);
    EXPECT_EQ(findCommonAncestorOfSet({a, b}), window.getRootNode());
}

TEST_F(NodeTransformsTest, ComposeAppendsATranslationOnTheParentSide)
{
    double rm[16], tm[16], q[16], s[16], ro[16], to[16];
    rigidTransformMatrices(Vector(0, 0, halfPi), Vector(1, 0, 0), rm, tm);
    identityMatrix(q);
    identityMatrix(s);
    s[12] = 10;
    s[13] = 20;
    // s adds its (10,20) to the existing (1,0) unturned, giving (11,20). On the node's own side
    // the quarter turn would have acted on it first, and the result would be (-19,10).
    composeRigidTransform(rm, q, tm, s, ro, to);
    Vector r, t;
    rigidTransformFromMatrices(ro, to, r, t);
    expectNear(r, Vector(0, 0, halfPi), 1e-12);
    expectNear(t, Vector(11, 20, 0), 1e-12);
}

TEST_F(NodeTransformsTest, RelativeTransformOfTwoNodes)
{
    threeDrawMulti_c window;
    RotVkNode* a = placedViewpoint(window, Vector(0, 0, halfPi), Vector(1, 0, 0));
    RotVkNode* b = placedViewpoint(window, Vector(0, 0, halfPi), Vector(1, 3, 0));
    Vector r, t;
    relativeNodeTransform(a, b, r, t);
    // Both nodes carry the same quarter turn, so it cancels out.
    expectNear(r, Vector(0, 0, 0), 1e-12);
    // b's origin in a's frame: a^-1 (1,3,0) = Rot(-90)(0,3,0) = (3,0,0)
    expectNear(t, Vector(3, 0, 0), 1e-12);
}

TEST_F(NodeTransformsTest, StepRotationOnlyForTheThreeComponents)
{
    threeDrawMulti_c window;
    RotVkNode* node = placedViewpoint(window, Vector(), Vector());
    const int before = window.getRepaintCount();
    // Component 3 is outside x, y and z, so the rotation stays as it is, yet a repaint is still
    // requested.
    stepNodeRotation(3, node, 90);
    expectNear(node->getRotation(), Vector(), 0);
    EXPECT_GT(window.getRepaintCount(), before);
    // The step is given in degrees, and 90 arrives as pi/2 in y. It reaches the kernel node at
    // once, unlike an edit in the placement dialog.
    stepNodeRotation(1, node, 90);
    expectNear(node->getRotation(), Vector(0, halfPi, 0), 1e-15);
    EXPECT_NEAR(node->getAcisNode()->rotation[1], halfPi, 1e-15);
}

TEST_F(NodeTransformsTest, ViewsFromNodesAndTargets)
{
    threeDrawMulti_c window;
    RotVkNode* node = placedViewpoint(window, Vector(), Vector(0, 0, 0));
    node->viewFromNode();
    EXPECT_EQ(window.getViewingNode(), node);
    TargetPos target("T1", FloatVector(3, 0, 0), FloatVector(0, 0, 0), 0);
    node->moveToTarget(&target);
    // The node is at 0 and the target at 3 on the x axis. The eye ends between them at 2 and looks
    // along x.
    expectNear(window.getEyePosition(), Vector(2, 0, 0));
    expectNear(window.getViewCentre(), Vector(3, 0, 0));
    expectNear(window.getViewDirection(), Vector(1, 0, 0));
    expectNear(window.getViewUp(), Vector(0, 0, 1));
    node->moveToTarget(nullptr);
    expectNear(window.getViewCentre(), Vector(3, 0, 0));
    // Deleting the node must also clear the window's viewing node, or the window would keep a
    // pointer to freed memory.
    rvkDelete(node);
    EXPECT_EQ(window.getViewingNode(), nullptr);
}

TEST_F(NodeTransformsTest, MarkersOnlyWhileSwitchedOnAndAtMostAHundred)
{
    threeDrawMulti_c window;
    RotVkNode* node = placedViewpoint(window, Vector(), Vector());
    node->addMarkerLine(Vector(1, 2, 3), Vector(1, 0, 0));
    EXPECT_EQ(node->getMarkerCount(), 0);
    modelTree::markersOn = 1;
    for (int i = 0; i < 105; ++i) node->addMarkerLine(Vector(i, 0, 0), Vector(1, 0, 0));
    // The switch is shared by all windows, so it is turned off as soon as the loop is done.
    modelTree::markersOn = 0;
    EXPECT_EQ(node->getMarkerCount(), 100);
    // Of 105 lines the first 100 are kept: index 99 holds x = 99. Had later lines pushed out older
    // ones, it would be 104.
    EXPECT_EQ(node->getMarkerPosition(99).x, 99.0);
    node->clearMarkers();
    EXPECT_EQ(node->getMarkerCount(), 0);
}
