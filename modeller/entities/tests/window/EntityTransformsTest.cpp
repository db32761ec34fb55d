/*
 * Checks transform arithmetic against results worked out by hand: conversions between ACIS
 * transforms, 16-element matrices and rotation vectors, placement through nested nodes and groups,
 * and dragging with snapping. TransformTree builds a world, viewpoint and scan chain without a
 * window. Manipulation fills the window's ManipulationState by hand, and since applyManipulation
 * reads and changes that shared state, the calls within a test depend on the ones before them.
 */
#include "EntityFixture.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ManipulationState.h"

#include "core/RelativeTransform.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

using EntityTransforms = EntityTest;

constexpr double pi = std::numbers::pi;

void expectNear(const Vector& v, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

Vector through(const SPAtransf& t, double x, double y, double z)
{
    return transformPosition(SPAposition(x, y, z), t);
}

TEST_F(EntityTransforms, MatrixConversions)
{
    double m[16];
    // The indices divisible by 5 (0, 5, 10, 15) are the diagonal of a 4 x 4 matrix, so this is the
    // identity.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
    Vector r, t;
    matrixToRotationTranslation(m, r, t);
    expectNear(r, 0, 0, 0);
    expectNear(t, 0, 0, 0);
    // The translation sits in elements 12 to 14, the last row, as points are multiplied from the
    // left.
    m[12] = 1;
    m[13] = 2;
    m[14] = 3;
    matrixToRotationTranslation(m, r, t);
    expectNear(t, 1, 2, 3);

    // A scale of 2 is lost: nine elements no larger than 1.
    transfToMatrixClamped(scale_transf(2.0) * rotate_transf(0.3, SPAvector(0, 0, 1)), m);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_LE(std::fabs(m[i * 4 + j]), 1.0);
        EXPECT_EQ(m[i * 4 + 3], 0.0);
    }
    EXPECT_EQ(m[15], 1.0);

    double id[16];
    // Without a body the call returns 0 but must still fill the matrix with the identity, so the
    // caller has usable values.
    EXPECT_EQ(getBodyTransformMatrix(nullptr, id), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(id[i], i % 5 == 0 ? 1.0 : 0.0);

    placementMatrix(Vector(0, 0, 0), Vector(1, 2, 3), m);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(m[12], 1.0);
    EXPECT_EQ(m[13], 2.0);
    EXPECT_EQ(m[14], 3.0);
    EXPECT_EQ(m[15], 1.0);
}

TEST_F(EntityTransforms, RotationVectorRoundTrip)
{
    // A quarter turn about z, then a shift: the matrix splits back into them.
    const Vector r(0, 0, pi / 2), t(4, 5, 6);
    double m[16];
    // Products apply from left to right: first the rotation, then the shift. In the other order
    // the shift would be turned as well and t2 would not come out as (4, 5, 6).
    transfToMatrix(rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z)), m);
    Vector r2, t2;
    matrixToRotationTranslation(m, r2, t2);
    expectNear(r2, 0, 0, pi / 2);
    expectNear(t2, 4, 5, 6);
    // makeTransfFromRotation(-r, -t) undoes it.
    const SPAtransf back = makeTransfFromRotation(-r2, -t2);
    // The point (1, 2, 3) turns to (-2, 1, 3) and shifts to (2, 6, 9). Going back, the shift must
    // be taken off before the turn is undone, which gives (1, 2, 3) again.
    expectNear(through(rotationTransf(r) * translate_transf(SPAvector(4, 5, 6)) * back, 1, 2, 3), 1, 2, 3);
    // The direction of a rotation vector is the axis and its length the angle in radians.
    expectNear(transfRotationVector(rotate_transf(0.25, SPAvector(1, 0, 0))), 0.25, 0, 0);
}

TEST_F(EntityTransforms, TranslatePlacementAndWorkingTransform)
{
    PlainObject o;
    EXPECT_EQ(o.translatePlacement(Vector(1, 0, 0), 5), 1);
    EXPECT_TRUE(o.getHasTransform());
    EXPECT_EQ(o.matrixData()[12], 5.0);
    EXPECT_EQ(o.matrixData()[13], 0.0);
    EXPECT_EQ(o.matrixData()[15], 1.0);
    // A half turn about z through (5, 1, 0) takes the origin shifted by 5 to (5, 2, 0).
    o.resetWorkingTransform();
    // The expected 5 in element 12 also shows that the reset returns to the placement. From the
    // identity, the same half turn would take the origin to (10, 2, 0).
    o.rotateWorkingTransform(Vector(0, 0, 1), pi, Vector(5, 1, 0));
    EXPECT_NEAR(o.matrixData()[12], 5.0, 1e-9);
    EXPECT_NEAR(o.matrixData()[13], 2.0, 1e-9);
    EXPECT_NEAR(o.matrixData()[0], -1.0, 1e-9);
}

class TransformTree : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        world = new RotVkNode(nullptr, nullptr, "baseNode");
        viewpoint = new RotVkNode(nullptr, world, "ViewNode");
        viewpoint->setName("VP");
        scan = new RotVkNode(nullptr, viewpoint, "ImageNode");
        scan->setName("Scan");
    }
    void TearDown() override
    {
        // Deleted from the innermost node outwards, so that no node outlives its parent.
        delete scan;
        delete viewpoint;
        delete world;
        EntityTest::TearDown();
    }
    void place(RotVkNode* node, const Vector& r, const Vector& t)
    {
        node->setTransform(r, t);
        // Refreshed after each change, so that the queries that follow work with the new
        // placement.
        node->refreshMatrices();
    }
    RotVkNode* world = nullptr;
    RotVkNode* viewpoint = nullptr;
    RotVkNode* scan = nullptr;
};

TEST_F(TransformTree, NoTransformAnywhereGivesTheIdentity)
{
    PlainObject o(makeCube(), scan);
    const SPAtransf t = ThreeDEntity::getTransfToWorld(&o, scan, true);
    expectNear(through(t, 1, 2, 3), 1, 2, 3);
    EXPECT_TRUE(ThreeDEntity::getTransfToWorld(nullptr, nullptr, true).identity());
}

TEST_F(TransformTree, TransfToWorldGoesFromWorldIntoTheEntityFrame)
{
    place(viewpoint, Vector(0, 0, pi / 2), Vector(10, 0, 0));
    place(scan, Vector(0, 0, 0), Vector(0, 1, 0));
    // The scan's origin lies at viewpoint (0, 1, 0), world (10, 0, 0) + Rz(90)(0, 1, 0) = (9, 0, 0).
    const SPAtransf toNode = ThreeDEntity::getTransfToWorld(nullptr, scan, true);
    // The transform takes world points into the node's frame. Its inverse puts the frame's origin
    // into the world, the form in which most checks below are written.
    expectNear(through(toNode, 9, 0, 0), 0, 0, 0);
    expectNear(through(toNode.inverse(), 0, 0, 0), 9, 0, 0);

    // A group translated by (0, 0, 2) inside the scan node: members' frame.
    GenericGroupObjectL group(scan, nullptr, 0, ArPIPE_FLOW, "Flow", GbGROUP);
    group.rotateTranslate(Vector(), Vector(0, 0, 2));
    auto* pipe = new PlainObject(makeCube(), scan);
    // The link is made by hand on both sides, the parent pointer here and the children list next.
    pipe->setParentEntity(&group);
    group.getChildren().addTail(pipe);
    auto* inner = new PlainObject(makeCube(), scan);
    inner->setParentEntity(pipe);
    pipe->getChildren().addTail(inner);
    // Objects between the entity and the group are skipped; the group counts once.
    const SPAtransf t = ThreeDEntity::getTransfToWorld(inner, scan, true);
    // The z of 2 is the group's shift, counted once although the inner object is two levels below
    // the group.
    expectNear(through(t.inverse(), 0, 0, 0), 9, 0, 2);
    // Without its own transform the group stands at the scan's origin, so the z of 2 is gone.
    expectNear(through(ThreeDEntity::getTransfToWorld(&group, scan, false).inverse(), 0, 0, 0), 9, 0, 0);

    // The object's own body transform comes in with "with own" only.
    pipe->applyTransform(translate_transf(SPAvector(1, 0, 0)));
    // The pipe's shift of 1 along x is turned by the viewpoint's quarter turn into 1 along world
    // y, giving (9, 1, 2).
    expectNear(through(ThreeDEntity::getTransfToWorld(pipe, scan, true).inverse(), 0, 0, 0), 9, 1, 2);
    expectNear(through(ThreeDEntity::getTransfToWorld(pipe, scan, false).inverse(), 0, 0, 0), 9, 0, 2);

    // From the viewpoint's frame down to the scan: the scan's own placement only.
    expectNear(through(ThreeDEntity::getTransfFromToNode(&group, viewpoint, false), 0, 0, 0), 0, 1, 0);
}

TEST_F(TransformTree, RelativeTransformCarriesAIntoB)
{
    place(viewpoint, Vector(), Vector(5, 0, 0));
    RotVkNode other(nullptr, world, "ViewNode");
    other.setName("Other");
    place(&other, Vector(0, 0, pi), Vector(0, 3, 0));
    // A point at viewpoint (1, 0, 0) is world (6, 0, 0), other's frame Rz(180)^-1 ((6, 0, 0) - (0, 3, 0)).
    const SPAtransf r = getRelativeTransform(viewpoint, &other, nullptr, nullptr);
    // The difference is (6, -3, 0), and the half turn reverses x and y to give (-6, 3, 0).
    expectNear(through(r, 1, 0, 0), -6, 3, 0);
    // From a node to itself, either the exact identity or one with rounding errors below 1e-12 is
    // accepted.
    EXPECT_TRUE(getRelativeTransform(viewpoint, viewpoint, nullptr, nullptr) == SPAtransf() ||
                vectorLength(through(getRelativeTransform(viewpoint, viewpoint, nullptr, nullptr), 1, 2, 3) -
                             Vector(1, 2, 3)) < 1e-12);
}

// ---- interactive manipulation ------------------------------------------------

class Manipulation : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = window->getRootNode();
        object = new PlainObject(makeCube(), node);
        state = &window->getManipulationState();
        state->clear();
        // The entities, start matrices and current matrices are parallel lists: the same index
        // means the same object, so one entry goes into each.
        state->entities.push_back(object);
        std::array<double, 16> id{};
        for (int i = 0; i < 16; ++i)
            id[static_cast<std::size_t>(i)] = i % 5 == 0 ? 1.0 : 0.0;
        state->startMatrices.push_back(id);
        state->currentMatrices.push_back(id);
        // These angles are in degrees, while applyManipulation is given radians.
        state->snapAngles = {0, 90, -90, 180};
    }
    void TearDown() override
    {
        // Drops the pointer to the object from the window's state before the object is deleted.
        state->clear();
        delete object;
        delete window;
        EntityTest::TearDown();
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    PlainObject* object = nullptr;
    ManipulationState* state = nullptr;
};

TEST_F(Manipulation, NoStartMatricesChangesNothing)
{
    state->startMatrices.clear();
    // With no start matrix there is nothing to move from: the call returns false and leaves the
    // last axis at zero.
    EXPECT_FALSE(object->applyManipulation(Vector(0, 0, 1), 0.5, 1, 0));
    expectNear(object->getLastManipulationAxis(), 0, 0, 0);
}

TEST_F(Manipulation, TranslationAlongTheAxis)
{
    EXPECT_TRUE(object->applyManipulation(Vector(1, 0, 0), 0.0, 0, 0));
    EXPECT_EQ(state->currentMatrices[0], state->startMatrices[0]);
    EXPECT_TRUE(object->applyManipulation(Vector(1, 0, 0), 2.5, 0, 0));
    EXPECT_EQ(state->currentMatrices[0][12], 2.5);
    EXPECT_EQ(object->matrixData()[12], 2.5);
    EXPECT_EQ(state->lastTranslation, 2.5);
    // Reset, then nothing more: everything stays where it is.
    EXPECT_TRUE(object->applyManipulation(Vector(1, 0, 0), 0.0, 0, 1));
    // The reset made the current matrix the new start, so a later drag counts from 2.5 instead of
    // from 0.
    EXPECT_EQ(state->startMatrices[0][12], 2.5);
    EXPECT_EQ(object->matrixData()[12], 2.5);
}

TEST_F(Manipulation, RotationSnapsWhenItCrossesACandidate)
{
    const Vector z(0, 0, 1);
    const double deg = pi / 180;
    // A drag that starts inside the zone of the candidate at 90 degrees does not snap there.
    object->applyManipulation(z, 88 * deg, 1, 0);
    EXPECT_FALSE(state->snapped);
    EXPECT_FALSE(object->isHighlighted());
    // Each angle counts from the start matrix and not from the previous call, hence the cosine of
    // the angle itself.
    EXPECT_NEAR(object->matrixData()[0], std::cos(88 * deg), 1e-12);
    // Crossing it snaps: the rotation sticks at 90 degrees, highlighted.
    object->applyManipulation(z, 91 * deg, 1, 0);
    EXPECT_TRUE(state->snapped);
    EXPECT_TRUE(object->isHighlighted());
    EXPECT_NEAR(object->matrixData()[0], 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(object->matrixData()[1]), 1.0, 1e-9);
    // At 94 degrees the drag is still within the zone and the object stays at 90; at 100 it is
    // released.
    object->applyManipulation(z, 94 * deg, 1, 0);
    EXPECT_NEAR(object->matrixData()[0], 0.0, 1e-9);
    // Leaving the zone releases it, and coming back without crossing does not snap again.
    object->applyManipulation(z, 100 * deg, 1, 0);
    EXPECT_FALSE(state->snapped);
    EXPECT_NEAR(object->matrixData()[0], std::cos(100 * deg), 1e-12);
    // Going from 100 to 93 enters the zone again but does not pass 90, so the object follows the
    // drag freely.
    object->applyManipulation(z, 93 * deg, 1, 0);
    EXPECT_FALSE(state->snapped);
    EXPECT_NEAR(object->matrixData()[0], std::cos(93 * deg), 1e-12);
}

}  // namespace
