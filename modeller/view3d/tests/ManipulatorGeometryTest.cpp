// The manipulator's geometry, mouse projection and controller state, on a
// fixed orthographic view (no GL context needed).

#include "modeller/entities/Constraint.h"
#include "modeller/view3d/ManipulatorShapes.h"
#include "modeller/view3d/ShapeChain.h"
#include "modeller/view3d/TransformFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// For amounts that come from whole pixels; expectNear uses a wider 1e-6 for positions.
constexpr double eps = 1e-9;

// Looking down -z at [-5, 5] x [-5, 5] on a 100 x 100 viewport: world (x, y)
// is at window (50 + 10x, 50 + 10y), the mouse y counted from the top.
ManipulatorView topView()
{
    ManipulatorView v{};
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so both start as the identity.
    for (int i = 0; i < 16; ++i)
        v.modelView[i] = v.projection[i] = (i % 5 == 0) ? 1.0 : 0.0;
    // A scale of 0.2 takes world 5 to the clip edge 1. World x = 2 becomes 0.4, and (0.4 + 1) / 2
    // * 100 is window 70.
    v.projection[0] = 0.2;
    v.projection[5] = 0.2;
    v.projection[10] = -0.1;
    v.viewport[0] = v.viewport[1] = 0;
    v.viewport[2] = v.viewport[3] = 100;
    return v;
}

// One pixel is 0.1 world units, so expected amounts are exact where the test points are multiples
// of 0.1; other values are rounded to the nearest pixel.
int mouseXAt(double x) { return static_cast<int>(std::lround(50 + 10 * x)); }
// The mouse counts y downwards: world y = 2 is at window 70 and so at mouse 30.
int mouseYAt(double y) { return static_cast<int>(std::lround(100 - (50 + 10 * y))); }

void expectNear(const Vector& a, const Vector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

// A chain around a cube of half-size 1 at the origin, its view fixed, its
// picks chosen by the test and its manipulations recorded.
struct Sent {
    Vector axis;
    // A distance in world units for a translation (kind 0), an angle in radians for a rotation
    // (kind 1).
    double amount;
    int kind;
    // True when the amount counts from the saved transforms, false when it goes on from the last
    // drag on the same handle.
    bool restart;
};

// The three hooks cut the chain loose from GL and from the model: the view is fixed, the handle
// under the mouse is whatever pick holds, and each manipulation lands in sent instead of moving a
// target.
struct ChainFixture : ::testing::Test {
    std::unique_ptr<ShapeChain> chain;
    int pick = 0;
    std::vector<Sent> sent;
    void SetUp() override
    {
        // The last four entries hold a translation of (5, 6, 7), there so that a test can see the
        // chain drop it from its frame matrix.
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
        chain = std::make_unique<ShapeChain>(nullptr, Vector(), Vector(), Vector(2, 2, 2), identity);
        chain->settings().setManipulateOnly(true);
        chain->settings().setTranslationEnabled(true);
        chain->settings().setRotationEnabled(true);
        chain->settings().setFreeTransformEnabled(true);
        chain->viewSource = [] { return topView(); };
        // pick is read at the time of the call, so a test can change the handle under the mouse
        // between two events. 0 means nothing is hit.
        chain->picker = [this](ShapeChain&) { return pick; };
        chain->targetSink = [this](const Vector& a, double amount, int kind, bool restart) {
            sent.push_back({a, amount, kind, restart});
        };
    }
    // Press on the handle at world (x0, y0), drag to (x1, y1), release.
    void drag(int handle, double x0, double y0, double x1, double y1)
    {
        // The move without a button comes first so that the handle is hovered when the button goes
        // down. The drag itself is a single move, which is why the tests expect one more entry in
        // sent for each call.
        pick = handle;
        chain->onMouseMove(mouseXAt(x0), mouseYAt(y0), false);
        chain->onMousePress(mouseXAt(x0), mouseYAt(y0), ShapeChain::leftButton);
        chain->onMouseMove(mouseXAt(x1), mouseYAt(y1), true);
        chain->onMouseRelease();
    }
};

}  // namespace

TEST(ManipulatorShapes, ABoxIsBuiltWithItsSizesCornersNormalsAndConsecutiveIds)
{
    // The chain uses up ids for its own boxes, so the expected ids are counted from the last one
    // handed out, not from 1.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    const int before = chain.lastId();
    // After the position come the half-axes in the order x, z, y. The same order holds for
    // getSize1 to getSize3, so 2 is the z half-size and 3 the y half-size.
    std::unique_ptr<BboxObject> box(buildBox(Vector(4, 5, 6), Vector(1, 0, 0), Vector(0, 0, 2), Vector(0, 3, 0), &chain));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getSize1(), 1.0);
    EXPECT_EQ(box->getSize2(), 2.0);
    EXPECT_EQ(box->getSize3(), 3.0);
    // Vertices are kept relative to the box's position: the corner is (1, 3, 2) although the box
    // sits at (4, 5, 6).
    expectNear(box->getVertex(1)->position, Vector(1, 3, 2));
    expectNear(box->getFace(0)->normal, Vector(0, 0, 1));
    expectNear(box->getPosition(), Vector(4, 5, 6));
    EXPECT_EQ(box->kind, boxKind);
    // Shape, 8 vertices, 12 edges, 6 faces: 27 consecutive ids.
    int id = before + 1;
    EXPECT_EQ(box->id, id++);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(box->getVertex(i)->id, id++);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(box->getEdge(i)->id, id++);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box->getFace(i)->id, id++);
    EXPECT_EQ(chain.lastId(), before + 27);
    // Every face normal points outward, every edge direction is non-negative.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(box->getFace(i)->centroid * box->getFace(i)->normal, 0.0);
    // The direction along an edge has no natural sign, so the builder settles on the non-negative
    // one.
    for (int i = 0; i < 12; ++i) {
        const Vector d = box->getEdge(i)->direction;
        EXPECT_TRUE(d.x >= 0 && d.y >= 0 && d.z >= 0) << i;
    }
    // The bounds are local too and do not include the position (4, 5, 6).
    Vector lo, hi;
    box->getBounds(lo, hi);
    expectNear(lo, Vector(-1, -3, -2));
    expectNear(hi, Vector(1, 3, 2));
    // A box needs a chain to take its ids from; without one nothing is built.
    EXPECT_EQ(buildBox(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), nullptr), nullptr);
    // Faces run from 0 to 5, and an index past the end gives null.
    EXPECT_EQ(box->getFace(6), nullptr);
    EXPECT_EQ(box->getVertices(nullptr), 0);
}

TEST(ManipulatorShapes, SizesAndMajorAxis)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<BboxObject> cube(buildBox(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
    // The axes are compared in the order x, z, y and a later one must be strictly longer to win,
    // so a cube reports x.
    expectNear(cube->getMajorAxis(), Vector(1, 0, 0));
    std::unique_ptr<BboxObject> tall(buildBox(Vector(), Vector(1, 0, 0), Vector(0, 0, 2), Vector(0, 2, 0), &chain));
    expectNear(tall->getMajorAxis(), Vector(0, 0, 2));  // z wins over y on a tie
    // All vertices at negative x: the half-size along x is 0.
    for (int i = 0; i < 8; ++i)
        cube->getVertex(i)->position.x = -1.0 - i;
    // The x values now run from -1 to -8. Their spread of 7 does not count: a half-size comes from
    // the positive side, and there is no vertex there.
    cube->updateSizes();
    EXPECT_EQ(cube->halfX, 0.0);
}

TEST(ManipulatorShapes, ATwelveSidedCylinderAlongZ)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    const double L = 2.5;
    std::unique_ptr<CylinderObject> c(buildCylinder(Vector(), 1.0, L, Vector(0, 0, 1), &chain));
    ASSERT_NE(c, nullptr);
    // Each end has 12 vertices and 12 edges, and 12 more edges join the ends. The 12 side faces
    // come first, then the two caps as faces 12 and 13.
    EXPECT_EQ(c->getVertexCount(), 24);
    EXPECT_EQ(c->getEdgeCount(), 36);
    EXPECT_EQ(c->getFaceCount(), 14);
    // L is the half-length. The vertices are 30 degrees apart starting at +y, so vertex 3 is a
    // quarter turn on, at +x.
    expectNear(c->getVertex(0)->position, Vector(0, 1, -L));
    expectNear(c->getVertex(3)->position, Vector(1, 0, -L));
    EXPECT_TRUE(c->getFace(0)->isSide());
    EXPECT_FALSE(c->getFace(12)->isSide());
    expectNear(c->getMajorAxis(), Vector(0, 0, L));
    c->setRadius(2.0);
    expectNear(c->getVertex(3)->position, Vector(2, 0, -L));
    // The sizes are worked out again from the vertices, so this fails if setRadius changed the
    // number but left the vertices behind.
    c->updateSizes();
    EXPECT_NEAR(c->radius, 2.0, 1e-12);
    EXPECT_NEAR(c->halfLength, L, 1e-12);
}

// A tie is settled here in favour of the later axis, the opposite of getMajorAxis, where the
// earlier one wins.
TEST(ManipulatorShapes, PaddingTheCrossSectionUsesTheLargestSizeAndTheLastOfEqualOnes)
{
    struct Case {
        // Sizes are listed as x, z, y like the arguments, while the mask is an ordinary x, y, z
        // vector. A 0 in the mask marks the long axis, which gets no padding.
        double x, z, y;
        Vector mask;
    } cases[] = {
        {3, 1, 2, {0, 1, 1}},  // x largest: pad across y and z
        {1, 3, 2, {1, 1, 0}},  // z largest
        {1, 2, 3, {1, 0, 1}},  // y largest
        {2, 2, 1, {1, 1, 0}},  // x and z tied: z comes after x
        {2, 1, 2, {1, 0, 1}},  // x and y tied: y comes last
        {1, 2, 2, {1, 0, 1}},  // z and y tied: y comes last
        {2, 2, 2, {1, 0, 1}},  // all tied: y
    };
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    for (const Case& c : cases) {
        expectNear(crossSectionMask(c.x, c.z, c.y), c.mask);
        // Padding changes the box, so each case starts from a new one.
        std::unique_ptr<BboxObject> box(buildBox(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
        box->padCrossSection(0.5, c.x, c.z, c.y);
        // For the first case, 3, 1, 2 with a pad of 0.5 gives x = 3, z = 1.5 and y = 2.5.
        EXPECT_DOUBLE_EQ(box->halfX, c.x + 0.5 * c.mask.x);
        EXPECT_DOUBLE_EQ(box->halfZ, c.z + 0.5 * c.mask.z);
        EXPECT_DOUBLE_EQ(box->halfY, c.y + 0.5 * c.mask.y);
        // The half-sizes do not tell whether the corners followed to usable places, so every
        // coordinate is checked as well.
        for (int i = 0; i < 8; ++i) {
            const Vector p = box->getVertex(i)->position;
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
}

TEST(ManipulatorShapes, EdgeDirectionsAndFaceNormalsAreOriented)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<BboxObject> box(buildBox(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
    box->getEdge(0)->direction = Vector(-1, 0, 0);
    box->getEdge(1)->direction = Vector(1, -1, 0);
    // The result is the number of edges turned round. One negative component is enough to turn the
    // whole vector, so (1, -1, 0) is counted although its opposite has a negative component as
    // well.
    EXPECT_EQ(box->orientEdgeDirections(), 2);
    expectNear(box->getEdge(0)->direction, Vector(1, 0, 0));
    expectNear(box->getEdge(1)->direction, Vector(-1, 1, 0));  // still has a negative component
    box->getFace(2)->normal = -box->getFace(2)->normal;
    EXPECT_EQ(box->orientFaceNormals(), 1);
    // A second run finds nothing to turn: the first left every normal pointing outward.
    EXPECT_EQ(box->orientFaceNormals(), 0);
}

TEST(ManipulatorShapes, RecentringMovesThePositionToTheVertices)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<BboxObject> box(buildBox(Vector(1, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
    // Turned a quarter about z: local x is world y.
    double o[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The first four entries are where local x goes, (0, 1, 0), and the next four where local y
    // goes, (-1, 0, 0).
    box->setOrientationMatrix(o);
    // toParent and toLocal turn a direction and leave the position out: the box stands at (1, 0,
    // 0), yet that is not added.
    expectNear(box->toParent(Vector(1, 0, 0)), Vector(0, 1, 0));
    expectNear(box->toLocal(Vector(0, 1, 0)), Vector(1, 0, 0));
    for (int i = 0; i < 8; ++i)
        box->getVertex(i)->position += Vector(2, 0, 0);
    box->recentre();
    // The shift of 2 along local x is 2 along world y once turned, so the position goes from (1,
    // 0, 0) to (1, 2, 0).
    expectNear(box->getPosition(), Vector(1, 2, 0));
    // Vertices 0 and 5 are opposite corners. Their middle is back at the local origin, so the
    // shift was moved into the position and not applied twice.
    expectNear(centroidOf(std::vector<VrtxObject*>{box->getVertex(0), box->getVertex(5)}.data(), 2), Vector());
}

TEST(ManipulatorProjection, MouseDistanceAlongAnAxis)
{
    const ManipulatorView view = topView();
    double d = 99.0;
    // The part of the mouse offset across the axis, here 0.3, has no effect on the distance.
    ASSERT_TRUE(mouseDistanceAlongAxis(view, Vector(), Vector(1, 0, 0), mouseXAt(2), mouseYAt(0.3), d));
    EXPECT_NEAR(d, 2.0, 1e-9);
    ASSERT_TRUE(mouseDistanceAlongAxis(view, Vector(1, 1, 0), Vector(0, 1, 0), mouseXAt(4), mouseYAt(-2), d));
    // The distance is signed and counts from the axis origin: from y = 1 to y = -2 is -3.
    EXPECT_NEAR(d, -3.0, 1e-9);
    // A diagonal axis: the foot of the mouse point on it.
    const Vector diagonal = unitVector(Vector(1, 1, 0));
    ASSERT_TRUE(mouseDistanceAlongAxis(view, Vector(), diagonal, mouseXAt(2), mouseYAt(0), d));
    // The foot of (2, 0) on the diagonal is (1, 1), at a distance of sqrt(2).
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-9);
    // Far along a short direction the distance is clamped.
    ASSERT_TRUE(mouseDistanceAlongAxis(view, Vector(), Vector(1e5, 0, 0), mouseXAt(4), mouseYAt(0), d));
    EXPECT_EQ(d, 10000.0);
    // The limit works the same way on the negative side, with the sign kept.
    ASSERT_TRUE(mouseDistanceAlongAxis(view, Vector(), Vector(1e5, 0, 0), mouseXAt(-4), mouseYAt(0), d));
    EXPECT_EQ(d, -10000.0);
}

TEST(ManipulatorProjection, AnAxisSeenEndOnGivesNoDistance)
{
    const ManipulatorView view = topView();
    // 7 is a marker: on failure the output must stay as the caller set it. The z axis projects to
    // a single point in this view, so there is no line on the screen to measure along.
    double d = 7.0;
    EXPECT_FALSE(mouseDistanceAlongAxis(view, Vector(1, 1, 0), Vector(0, 0, 1), mouseXAt(3), mouseYAt(2), d));
    EXPECT_EQ(d, 7.0);
    EXPECT_FALSE(mouseDistanceAlongAxis(view, Vector(), Vector(0, 0, -1), mouseXAt(0), mouseYAt(0), d));
    EXPECT_EQ(d, 7.0);
}

TEST(ManipulatorProjection, RingsSeenEdgeOnAndFaceOn)
{
    const ManipulatorView view = topView();
    // The arguments are the ring's axis, its centre and a tolerance in degrees. A ring is edge-on
    // when its axis is square to the view ray.
    EXPECT_TRUE(isEdgeOn(view, Vector(1, 0, 0), Vector(), 3.0));  // view ray in the ring's plane
    EXPECT_TRUE(isEdgeOn(view, Vector(0, 1, 0), Vector(1, 2, 0), 3.0));
    EXPECT_FALSE(isEdgeOn(view, Vector(0, 0, 1), Vector(), 3.0));  // view ray along the axis
    // Tilted by 10 degrees out of edge-on.
    const double t = 10.0 * M_PI / 180.0;
    EXPECT_FALSE(isEdgeOn(view, Vector(std::cos(t), 0, std::sin(t)), Vector(), 3.0));
    // The same ring, 10 degrees off, passes once the tolerance is 11.
    EXPECT_TRUE(isEdgeOn(view, Vector(std::cos(t), 0, std::sin(t)), Vector(), 11.0));
}

TEST(ManipulatorProjection, CircleSegmentCounts)
{
    // The count is 120 for each unit and no less than 120: 0.5 would give 60 and is raised, 3
    // gives 360.
    EXPECT_EQ(manipulator::circleSegments(0.5), 120);
    EXPECT_EQ(manipulator::circleSegments(1.0), 120);
    EXPECT_EQ(manipulator::circleSegments(3.0), 360);
}

TEST(TransformFrameGeometry, AFrameOnAUnitCube)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<TransformFrame> frame(
        buildTransformFrame(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->kind, frameKind);
    // Half the half-diagonal of a face: 0.5 * sqrt(1 + 1). The expected values are rounded to four
    // places, hence the wide tolerance.
    EXPECT_NEAR(frame->radius, 0.7071, 1e-4);
    EXPECT_NEAR(2.0 * frame->radius, 1.4142, 1e-4);  // the axes' half-length
    // The handles: faces 5 (+x), 3 (+y), 1 (-z); edges 6, 7, 11.
    EXPECT_EQ(frame->translationHandle(0), frame->getFace(5));
    EXPECT_EQ(frame->translationHandle(1), frame->getFace(3));
    EXPECT_EQ(frame->translationHandle(2), frame->getFace(1));
    EXPECT_EQ(frame->rotationHandle(0), frame->getEdge(6));
    EXPECT_EQ(frame->rotationHandle(1), frame->getEdge(7));
    EXPECT_EQ(frame->rotationHandle(2), frame->getEdge(11));
    // A box of half-sizes 1, 2, 3: half the largest face half-diagonal.
    std::unique_ptr<TransformFrame> other(
        buildTransformFrame(Vector(), Vector(1, 0, 0), Vector(0, 0, 2), Vector(0, 3, 0), &chain));
    // The largest face has the half-sizes 2 and 3, so its half-diagonal is sqrt(4 + 9).
    EXPECT_NEAR(other->radius, 0.5 * std::sqrt(13.0), 1e-12);
}

TEST(TransformFrameGeometry, HandlePointsUnderTheMouse)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<TransformFrame> frame(
        buildTransformFrame(Vector(), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), &chain));
    const ManipulatorView view = topView();
    Vector p;
    ASSERT_TRUE(frame->handlePoint(view, frame->translationHandle(0), mouseXAt(1.2), mouseYAt(0.4), p));
    // The mouse at (1.2, 0.4) is brought onto the axis, which drops the 0.4.
    expectNear(p, Vector(1.2, 0, 0));
    // The z ring seen face-on: the point on the ring toward the mouse.
    ASSERT_TRUE(frame->handlePoint(view, frame->rotationHandle(2), mouseXAt(0), mouseYAt(3), p));
    expectNear(p, Vector(0, frame->radius, 0));
    // The x ring seen edge-on: a line of length 2R across the view.
    ASSERT_TRUE(frame->handlePoint(view, frame->rotationHandle(0), mouseXAt(0), mouseYAt(3), p));
    // The mouse at y = 3 is beyond the end of that line, so the point stops at the radius.
    EXPECT_NEAR(vectorLength(p), frame->radius, 1e-9);
    // A vertex is neither an axis nor a ring handle, so there is no point to give.
    EXPECT_FALSE(frame->handlePoint(view, frame->getVertex(0), 0, 0, p));
}

TEST_F(ChainFixture, TheChainBuildsItsBoxesAndRegistersTheFrameAndMember)
{
    EXPECT_EQ(chain->getReferenceBox()->id, 1);
    // The reference box takes ids 1 to 27 for itself and its parts, so the enclosing box starts at
    // 28.
    EXPECT_EQ(chain->getEnclosingBox()->id, 28);
    EXPECT_EQ(chain->getEnclosingBox()->kind, 0);
    EXPECT_EQ(chain->shapes().size(), 1u);
    // Frame parts and member parts, each with its shape: 2 x 27.
    EXPECT_EQ(chain->parts().size(), 54u);
    // The frame sits on the enclosing box and takes its id.
    EXPECT_EQ(chain->getFrame()->id, chain->getEnclosingBox()->id);
    // The size passed to the chain is the full extent: 2 gives half-sizes of 1, and so the radius
    // sqrt(2) / 2.
    EXPECT_NEAR(chain->getFrame()->radius, std::sqrt(2.0) / 2.0, 1e-12);
    EXPECT_EQ(chain->mode, ShapeChain::transformMode);
    EXPECT_EQ(chain->kind, 0);
    // The frame matrix loses its translation.
    EXPECT_EQ(chain->frameMatrix[12], 0.0);
    EXPECT_EQ(chain->frameMatrix[14], 0.0);
}

TEST_F(ChainFixture, DraggingTheSameHandleAgainContinuesFromThePreviousTotal)
{
    const int xHandle = chain->getFrame()->translationHandle(0)->id;
    // The box's local z runs along world y (the frame pairs its second
    // column with the z size).
    const int yHandle = chain->getFrame()->translationHandle(2)->id;
    // The picker decides which handle is hit, so the start point need not lie on it. What counts
    // is the distance along the axis from press to release.
    drag(xHandle, 0.5, 0.0, 1.5, 0.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].amount, 1.0, eps);
    EXPECT_EQ(sent[0].kind, 0);
    EXPECT_TRUE(sent[0].restart);  // a new handle restarts from the saved transforms
    expectNear(sent[0].axis, Vector(1, 0, 0));
    // The frame and the enclosing box follow the drag themselves, even though the sink here only
    // records.
    expectNear(chain->getFrame()->getPosition(), Vector(1, 0, 0));
    expectNear(chain->getEnclosingBox()->getPosition(), Vector(1, 0, 0));

    drag(xHandle, 1.5, 0.0, 2.0, 0.0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NEAR(sent[1].amount, 1.5, eps);  // 1 from the first drag and 0.5 more
    // Amounts are totals for the handle, not steps. Without a restart the receiver must not add
    // 1.5 on top of the 1 it already has.
    EXPECT_FALSE(sent[1].restart);

    drag(xHandle, 1.5, 0.0, 0.5, 0.0);  // back against the axis
    ASSERT_EQ(sent.size(), 3u);
    // 1.5 from before plus 0.5 - 1.5 gives 0.5.
    EXPECT_NEAR(sent[2].amount, 0.5, eps);

    drag(yHandle, 0.5, 0.5, 0.5, 2.5);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[3].restart);
    // The new handle's own amount only; its handle face is the -z one, so
    // the axis points down world y and the move up counts negative.
    EXPECT_NEAR(sent[3].amount, -2.0, eps);
    expectNear(sent[3].axis, Vector(0, -1, 0));
}

TEST_F(ChainFixture, TheKeysTRAndFZeroBothTotals)
{
    const int xHandle = chain->getFrame()->translationHandle(0)->id;
    drag(xHandle, 0.5, 0.0, 1.5, 0.0);
    EXPECT_NEAR(chain->offset[0], 1.0, eps);
    for (int key : {ShapeChain::keyT, ShapeChain::keyR, ShapeChain::keyF}) {
        // Both totals are set again for each key, so every key is shown to clear them by itself.
        chain->offset[0] = chain->offset[1] = 1.0;
        chain->onKeyPress(key);
        EXPECT_EQ(chain->offset[0], 0.0);
        EXPECT_EQ(chain->offset[1], 0.0);
        EXPECT_EQ(chain->mode, ShapeChain::transformMode);
    }
    // This holds because F is the last key in the loop.
    EXPECT_EQ(chain->kind, 2);
    EXPECT_TRUE(chain->freeTransform);
}

TEST_F(ChainFixture, AFreeTransformRotatesOnARingAndTranslatesOnAnAxis)
{
    chain->onKeyPress(ShapeChain::keyF);
    const double R = chain->getFrame()->radius;
    // In the chain's own frame index 1 turns about world z, whereas a frame built directly, as in
    // HandlePointsUnderTheMouse, has that ring at index 2.
    const int zRing = chain->getFrame()->rotationHandle(1)->id;  // local y is world z
    // The radius 0.7071 is rounded to a pixel at 0.7, which does no harm: both points stay on the
    // axes, and the angle between them is exactly 90 degrees.
    drag(zRing, R, 0.0, 0.0, R);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 1);
    expectNear(sent[0].axis, Vector(0, 0, 1));
    // Start 0 minus current pi / 2 is negative, although the turn is counter-clockwise on the
    // screen.
    EXPECT_NEAR(sent[0].amount, -M_PI / 2.0, 1e-9);  // start angle minus the current one
    // The frame and the box turn with the mouse: local x now along world y.
    const double* o = chain->getFrame()->orientation;
    expectNear(Vector(o[0], o[1], o[2]), Vector(0, 1, 0));
    const double* e = chain->getEnclosingBox()->orientation;
    expectNear(Vector(e[0], e[1], e[2]), Vector(0, 1, 0));
    EXPECT_EQ(chain->kind, 2);  // back to both after the release

    const int xHandle = chain->getFrame()->translationHandle(0)->id;
    drag(xHandle, 0.0, 0.5, 0.0, 1.0);  // the x axis now points along world y
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].kind, 0);
    // The move from y = 0.5 to y = 1 lies along the turned axis. The quarter turn from the ring is
    // not part of this amount.
    EXPECT_NEAR(sent[1].amount, 0.5, 1e-9);
    expectNear(sent[1].axis, Vector(0, 1, 0));
}

TEST_F(ChainFixture, ConstrainedTranslationStopsAtItsLimit)
{
    chain->settings().setConstrained(true);
    // The arguments are the axis, the upper and then the lower limit.
    chain->settings().setLimits(0, 0.75, -0.25);
    const int xHandle = chain->getFrame()->translationHandle(0)->id;
    // The mouse travels 3, but the total stops at 0.75, and the frame stops with it.
    drag(xHandle, 0.5, 0.0, 3.5, 0.0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].amount, 0.75, eps);
    expectNear(chain->getFrame()->getPosition(), Vector(0.75, 0, 0));
    // A move of -4.25 takes the total far below the lower limit, so the limit itself is sent.
    drag(xHandle, 1.25, 0.0, -3.0, 0.0);
    EXPECT_NEAR(sent.back().amount, -0.25, eps);
    double upper = 0, lower = 0;
    bool symmetric = true;
    EXPECT_TRUE(chain->settings().getLimits(0, upper, lower, symmetric));
    EXPECT_FALSE(symmetric);
    // A symmetric axis takes both its limits from the one symmetric value: 2 gives +2 and -2.
    chain->settings().setSymmetric(1, true);
    chain->settings().setSymmetricLimit(2.0);
    EXPECT_TRUE(chain->settings().getLimits(1, upper, lower, symmetric));
    EXPECT_TRUE(symmetric);
    EXPECT_EQ(upper, 2.0);
    EXPECT_EQ(lower, -2.0);
    // Axes run from 0 to 2; another index has no limits.
    EXPECT_FALSE(chain->settings().getLimits(3, upper, lower, symmetric));
}

TEST_F(ChainFixture, MovesWithNothingHoveredOrWithCtrlHeld)
{
    pick = 0;
    // The result tells the caller whether the chain used the move: 0 for no, 1 for yes.
    EXPECT_EQ(chain->onMouseMove(10, 10, false), 0);  // left to the camera
    pick = chain->getFrame()->translationHandle(0)->id;
    EXPECT_EQ(chain->onMouseMove(mouseXAt(1), mouseYAt(0), false), 1);
    EXPECT_EQ(chain->hovered, pick);
    // While Ctrl is down the hovered handle is held, even though the picker now reports another
    // one.
    chain->onKeyPress(ShapeChain::keyControl);
    const int frozen = chain->hovered;
    pick = chain->getFrame()->translationHandle(1)->id;
    chain->onMouseMove(mouseXAt(0), mouseYAt(1), false);
    EXPECT_EQ(chain->hovered, frozen);
    chain->onKeyRelease();
    chain->onMouseMove(mouseXAt(0), mouseYAt(1), false);
    EXPECT_EQ(chain->hovered, pick);
    // Mouse positions are kept inside the viewport.
    chain->onMouseMove(-20, 500, false);
    // -20 is raised to 0 and 500 is lowered to 100, the far edge of the viewport.
    EXPECT_EQ(chain->mouseX, 0);
    EXPECT_EQ(chain->mouseY, 100);
}

TEST_F(ChainFixture, EscCancelsAndTheRightButtonApplies)
{
    std::vector<bool> ended;
    chain->endManipulation = [&](bool apply) { ended.push_back(apply); };
    chain->onKeyPress(ShapeChain::keyEscape);
    chain->onMousePress(5, 5, ShapeChain::rightButton);
    chain->onMouseRelease();
    // Comparing the whole vector checks the count as well as the order: Esc ends once without
    // applying, and the press and release of the right button together end once with applying.
    EXPECT_EQ(ended, (std::vector<bool>{false, true}));
}

TEST_F(ChainFixture, ManipulatingOnlyLeavesTheEditingKeysInert)
{
    for (int key : {ShapeChain::keyE, ShapeChain::keyX, ShapeChain::keyS, ShapeChain::keyC, ShapeChain::keyH,
                    ShapeChain::keyDelete, ShapeChain::keyN}) {
        chain->onKeyPress(key);
        EXPECT_EQ(chain->mode, ShapeChain::transformMode) << key;
    }
    // The same key E now changes the mode, so it was the setting that held it back above.
    chain->settings().setManipulateOnly(false);
    chain->onKeyPress(ShapeChain::keyE);
    EXPECT_EQ(chain->mode, ShapeChain::editMode);
    chain->onKeyPress(ShapeChain::keyD);
    EXPECT_FALSE(chain->visible);
}

TEST(NodeConstraint, LimitsPerAxis)
{
    Constraint c;
    for (int axis = 0; axis < 3; ++axis) {
        // The starting 5 shows that getLimits writes zeros even when it returns false, unlike
        // mouseDistanceAlongAxis, which leaves its output alone.
        double upper = 5, lower = 5;
        EXPECT_FALSE(c.getLimits(axis, upper, lower));
        EXPECT_EQ(upper, 0.0);
        EXPECT_EQ(lower, 0.0);
        EXPECT_FALSE(c.hasLimit(0, axis));
        EXPECT_FALSE(c.getAxisFlag(axis));
    }
    EXPECT_EQ(c.getValue(), 0.0);

    c.setLimits(1, 1000, -1000);
    double upper = 0, lower = 0;
    EXPECT_TRUE(c.getLimits(1, upper, lower));
    EXPECT_EQ(upper, 1000.0);  // upper first, then lower
    EXPECT_EQ(lower, -1000.0);
    EXPECT_TRUE(c.hasLimit(0, 1));
    EXPECT_FALSE(c.hasLimit(1, 1));  // the second set stays empty

    c.setLimits(2, 0, 0);
    // getLimits tells whether limits were set, and zeros count as set. hasLimit, by contrast, says
    // no for a pair of zeros, so the two cannot stand in for each other.
    EXPECT_TRUE(c.getLimits(2, upper, lower));
    EXPECT_EQ(upper, 0.0);
    EXPECT_EQ(lower, 0.0);
    EXPECT_FALSE(c.hasLimit(0, 2));

    c.setLimits(3, 1, 1);  // ignored
    c.setLimits(-1, 1, 1);
    // An axis outside 0 to 2 is ignored when set and reported as having no limit; a set index of 2
    // is refused in the same way.
    EXPECT_FALSE(c.getLimits(3, upper, lower));
    EXPECT_FALSE(c.hasLimit(0, 3));
    EXPECT_FALSE(c.hasLimit(2, 0));
}

TEST(ManipulatorShapes, CopiesAreDetachedAndSpawnedShapesAreFlat)
{
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ShapeChain chain(nullptr, Vector(), Vector(), Vector(1, 1, 1), identity);
    std::unique_ptr<BboxObject> box(buildBox(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 0, 2), Vector(0, 3, 0), &chain));
    // The caller owns what clonePart returns. A copy belongs to no shape and no chain, which the
    // id and index of -1 and the null owner show.
    std::unique_ptr<PickObject> face(box->getFace(5)->clonePart());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->id, -1);
    EXPECT_EQ(face->owner, nullptr);
    auto* faceCopy = static_cast<FaceObject*>(face.get());
    EXPECT_EQ(faceCopy->getIndex(), -1);
    expectNear(faceCopy->normal, box->getFace(5)->normal);
    expectNear(faceCopy->centroid, box->getFace(5)->centroid);
    // The face copy has vertices of its own, so moving them leaves the box as it was.
    EXPECT_NE(faceCopy->vertices[0], box->getFace(5)->vertices[0]);
    std::unique_ptr<PickObject> vertex(box->getVertex(1)->clonePart());
    EXPECT_EQ(vertex->id, -1);
    expectNear(vertex->getPosition(), Vector(1, 3, 2));
    // Edges cannot be copied on their own, so callers must be ready for null.
    EXPECT_EQ(box->getEdge(0)->clonePart(), nullptr);

    std::unique_ptr<PickObject> whole(box->clonePart());
    auto* boxCopy = dynamic_cast<BboxObject*>(whole.get());
    ASSERT_NE(boxCopy, nullptr);
    EXPECT_EQ(boxCopy->halfZ, 2.0);
    expectNear(boxCopy->getPosition(), Vector(1, 2, 3));

    // A box spawned on the +x face is flat along x and sits on that face.
    std::unique_ptr<Shape> spawned(box->spawnFromFace(box->getFace(5)));
    auto* flat = dynamic_cast<BboxObject*>(spawned.get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->halfX, 0.0);
    EXPECT_EQ(flat->halfY, 3.0);
    // The centre moves from x = 1 by the half-size 1 to the face at x = 2. The sizes across the
    // face are kept.
    expectNear(flat->getPosition(), Vector(2, 2, 3));
    std::unique_ptr<CylinderObject> c(buildCylinder(Vector(), 1.0, 2.0, Vector(1, 0, 0), &chain));
    // Face 13 is the cap at the +x end, so the disc sits one half-length of 2 from the centre and
    // has no thickness.
    std::unique_ptr<Shape> disc(c->spawnFromFace(c->getFace(13)));
    auto* flatCylinder = dynamic_cast<CylinderObject*>(disc.get());
    ASSERT_NE(flatCylinder, nullptr);
    EXPECT_EQ(flatCylinder->halfLength, 0.0);
    expectNear(flatCylinder->getPosition(), Vector(2, 0, 0));
    Vector a, b, cc;
    c->getLocalAxes(a, b, cc);
    // The axes carry the sizes: the first has the half-length 2 and the second the radius 1.
    expectNear(a, Vector(2, 0, 0));
    expectNear(b, Vector(0, 0, 1));
}
