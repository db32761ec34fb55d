// Cylinders and cones built face by face, placed by their transforms, the
// cylinder rebuilt with one end moved, and the revolved and cut cone.

#include "BuilderChecks.h"
#include "SolidsFixture.h"

#include "modeller/solids/ConeBuilders.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/SphereBuilder.h"

#include "kernel/Queries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

class CylinderBuilders : public SolidsTest {};
class ConeBuilders : public SolidsTest {};

constexpr double kPi = std::numbers::pi;

// Compares each coordinate on its own, so the tolerance is per axis and not a distance between the
// points.
void expectNear(const SPAposition& a, const SPAposition& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// Relies on the side face coming first in the body, as the builders here order it; the cast is not
// checked. A cylinder is a CONE with zero slope, and its radius is the length of the major axis of
// its base circle.
double sideRadius(BODY* body)
{
    return static_cast<CONE*>(bodyFaces(body)[0]->geometry())->major_axis().len();
}

TEST_F(CylinderBuilders, RadiusFloorOnlyForPlacedCylinders)
{
    // The floor is not a plain clamp: a placed radius of 0.0009 becomes 0.01, while 0.001 is
    // already accepted and kept. The in-place builder takes 0.0009 as given.
    struct Case {
        bool placed;
        double given, built;
    } cases[] = {{true, 0.0009, 0.01}, {true, 0.001, 0.001}, {false, 0.0009, 0.0009}};
    for (const Case& c : cases) {
        BODY* body = nullptr;
        const outcome o = c.placed ? api_make_cyl_pos(0, 0, 0, 1, 0, 0, c.given, body)
                                   : api_make_cyl_in_place(0, 0, 0, 1, 0, 0, c.given, body);
        ASSERT_TRUE(o.ok());
        ASSERT_NE(body, nullptr);
        EXPECT_DOUBLE_EQ(sideRadius(body), c.built) << c.given;
    }
}

TEST_F(CylinderBuilders, AlongXTheSeamPointsDownAndFacesComeSideStartFar)
{
    const double r = 0.5, L = 2.0;
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cyl_in_place(0, 0, 0, L, 0, 0, r, body).ok());
    const std::vector<FACE*> faces = bodyFaces(body);
    ASSERT_EQ(faces.size(), 3u);
    ASSERT_TRUE(is_CONE(faces[0]->geometry()));
    ASSERT_TRUE(is_PLANE(faces[1]->geometry()));
    ASSERT_TRUE(is_PLANE(faces[2]->geometry()));
    const CONE* side = static_cast<CONE*>(faces[0]->geometry());
    EXPECT_EQ(side->sine_angle(), 0.0);
    EXPECT_EQ(side->cosine_angle(), 1.0);
    // The plane normals point out of the solid, against the axis at the start cap and along it at
    // the far cap.
    EXPECT_NEAR(static_cast<PLANE*>(faces[1]->geometry())->normal().x(), -1.0, 1e-12);
    EXPECT_NEAR(static_cast<PLANE*>(faces[2]->geometry())->normal().x(), 1.0, 1e-12);
    // The side face's first loop runs on the start circle, its second on the far one.
    LOOP* first = faces[0]->loop();
    // The side wall is a band with two separate borders, so its face needs a second loop.
    ASSERT_NE(first->next(), nullptr);
    EXPECT_EQ(first->start()->sense(), REVERSED);
    // The wall and each cap must refer to the same edge object, not to two equal circles; this
    // sharing is what joins the faces into a closed body.
    EXPECT_EQ(first->start()->edge(), faces[1]->loop()->start()->edge());
    EXPECT_EQ(first->next()->start()->edge(), faces[2]->loop()->start()->edge());
    // Each border is one closed circle with a single vertex, so its only coedge is its own
    // successor.
    EXPECT_EQ(first->start()->next(), first->start());
    EXPECT_EQ(first->start()->edge()->convexity(), 9);
    const std::vector<SPAposition> vertices = vertexPositions(body);
    ASSERT_EQ(vertices.size(), 2u);
    // The vertex on each circle marks the seam. For an axis along +X it lies at -Z from the
    // centre, so here at z = -0.5 on both ends.
    expectNear(vertices[0], SPAposition(0, 0, -r));
    expectNear(vertices[1], SPAposition(L, 0, -r));
    EXPECT_EQ(checkFindings(body), "");
    EXPECT_NEAR(facetedVolume(body), kPi * r * r * L, 1e-3 * kPi * r * r * L);
}

TEST_F(CylinderBuilders, PlacedCylinderKeepsItsGeometryAlongXAndMovesByTransform)
{
    BODY* body = nullptr;
    // The ends differ by (0, 0, 4), so the cylinder is modelled from x = 0 to x = 4 at the local
    // origin, and the transform turns +X to +Z and moves it to (1, 2, 3).
    ASSERT_TRUE(api_make_cyl_pos(1, 2, 3, 1, 2, 7, 0.25, body).ok());
    ASSERT_NE(body->transform(), nullptr);
    // These positions are read before the body's transform is applied, which is why they show
    // local coordinates; placed() below applies it.
    const std::vector<SPAposition> vertices = vertexPositions(body);
    ASSERT_EQ(vertices.size(), 2u);
    expectNear(vertices[0], SPAposition(0, 0, -0.25));
    expectNear(vertices[1], SPAposition(4, 0, -0.25));
    // The axis reaches from the start to the end in the model.
    const CONE* side = static_cast<CONE*>(bodyFaces(body)[0]->geometry());
    expectNear(placed(body, side->centre()), SPAposition(1, 2, 3));
    expectNear(placed(body, SPAposition(4, 0, 0)), SPAposition(1, 2, 7));
    EXPECT_EQ(checkFindings(body), "");
}

TEST_F(CylinderBuilders, CoincidentEndsGiveNoBody)
{
    BODY* body = nullptr;
    // Equal end points give no axis direction, so both builders must refuse them and leave the
    // body pointer null.
    EXPECT_FALSE(api_make_cyl_pos(1, 1, 1, 1, 1, 1, 0.1, body).ok());
    EXPECT_EQ(body, nullptr);
    EXPECT_FALSE(api_make_cyl_in_place(1, 1, 1, 1, 1, 1, 0.1, body).ok());
    EXPECT_EQ(body, nullptr);
}

TEST_F(CylinderBuilders, PlaceholderCarriesPlacementAndLengthOnly)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cyl_placeholder(0, 0, 0, 0, 2, 0, 0.1, body).ok());
    // No lump means no geometry at all: the body exists only to carry its transform and the label.
    EXPECT_EQ(body->lump(), nullptr);
    ATTRIB_LABEL* label = findLabelAttrib(body);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->label, "length 2.000000");
    EXPECT_EQ(label->linkedEntity, nullptr);
    // The local axis runs along +X, so the point at the full length, (2, 0, 0), must land on the
    // given end (0, 2, 0).
    expectNear(placed(body, SPAposition(2, 0, 0)), SPAposition(0, 2, 0));

    // A length whose text is long stays within the label.
    BODY* huge = nullptr;
    // Written out in full, this length has 150 digits before the point, far more than the label
    // holds. The nearest double lies just under 1e150, so the digits begin with 9999 and not with
    // 1.
    ASSERT_TRUE(api_make_cyl_placeholder(0, 0, 0, 1e150, 0, 0, 0.1, huge).ok());
    const std::string text = findLabelAttrib(huge)->label;
    EXPECT_EQ(text.rfind("length 9999", 0), 0u) << text;
    // The text is cut at 63 characters, which leaves room for the terminator in 64.
    EXPECT_EQ(text.size(), 63u);
}

TEST_F(CylinderBuilders, VectorPlaceholderTurnsLocalYTowardsTheRollPoint)
{
    BODY* body = nullptr;
    // The vectors are start, end and roll point. Seen from the start, the roll point lies at (4,
    // 0, 1); without its part along the Z axis (4, 0, 0) remains. Only its direction counts, so
    // local Y becomes the unit vector +X.
    ASSERT_TRUE(api_make_cyl_placeholder(Vector(1, 0, 0), Vector(1, 0, 3), Vector(5, 0, 1), 0.1, body).ok());
    EXPECT_STREQ(findLabelAttrib(body)->label, "length 3.000000");
    expectNear(placed(body, SPAposition(3, 0, 0)), SPAposition(1, 0, 3));
    // Local +Y points from the axis towards the roll reference (+X here).
    const SPAposition y = placed(body, SPAposition(0, 1, 0));
    expectNear(y, SPAposition(2, 0, 0));
}

TEST_F(CylinderBuilders, VectorPlaceholderWithTheRollPointOnTheAxisStillPlacesTheAxis)
{
    // Roll points on the axis line (ahead, behind, at the start) give no roll plane.
    for (const Vector roll : {Vector(1, 0, 1), Vector(1, 0, -2), Vector(1, 0, 0)}) {
        // Each of these roll points has no part across the axis, so normalizing that part would
        // mean dividing by zero. The builder must choose some other direction for local Y.
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_cyl_placeholder(Vector(1, 0, 0), Vector(1, 0, 3), roll, 0.1, body).ok());
        expectNear(placed(body, SPAposition(0, 0, 0)), SPAposition(1, 0, 0));
        expectNear(placed(body, SPAposition(3, 0, 0)), SPAposition(1, 0, 3));
        const SPAposition y = placed(body, SPAposition(0, 1, 0));
        // Any roll is accepted here. Local Y only has to stay perpendicular to the axis, so z
        // remains 0, and keep unit length about the point (1, 0, 0).
        EXPECT_NEAR(y.z(), 0.0, 1e-9);
        EXPECT_NEAR(std::hypot(y.x() - 1.0, y.y()), 1.0, 1e-9);
    }
}

TEST_F(CylinderBuilders, MovedEndFollowsTheNearerEnd)
{
    BODY* reference = nullptr;
    ASSERT_TRUE(api_make_cyl_in_place(0, 0, 0, 2, 0, 0, 0.3, reference).ok());
    const std::vector<FACE*> old = bodyFaces(reference);
    // Faces come as side, start cap, far cap, so index 1 leads to the circle at end A and index 2
    // to the one at end B. The lookups below use the same order.
    const ELLIPSE* oldA = static_cast<ELLIPSE*>(old[1]->loop()->start()->edge()->geometry());

    // Q nearer end B: B moves to P, A's circle is copied.
    BODY* moved = nullptr;
    // The first point is P, the new end, and the second is Q, which selects the end to move. Q at
    // x = 1.9 is 1.9 from A and 0.1 from B, so B goes to x = 5 and the length grows from 2 to 5.
    ASSERT_TRUE(api_make_cyl_pe(SPAposition(5, 0, 0), SPAposition(1.9, 0, 0), reference, moved).ok());
    std::vector<FACE*> faces = bodyFaces(moved);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_TRUE(is_CONE(faces[0]->geometry()));
    const ELLIPSE* a = static_cast<ELLIPSE*>(faces[1]->loop()->start()->edge()->geometry());
    const ELLIPSE* b = static_cast<ELLIPSE*>(faces[2]->loop()->start()->edge()->geometry());
    expectNear(a->centre(), SPAposition(0, 0, 0));
    expectNear(b->centre(), SPAposition(5, 0, 0));
    // Exact equality is meant: the circle that stays is copied from the reference, so not even
    // rounding may change its major axis.
    EXPECT_EQ(a->major_axis(), oldA->major_axis());
    EXPECT_NEAR(a->normal().x(), -1, 1e-12);
    EXPECT_NEAR(sideRadius(moved), 0.3, 1e-12);
    EXPECT_EQ(checkFindings(moved), "");
    EXPECT_NEAR(facetedVolume(moved), kPi * 0.09 * 5, 2e-3);

    // Q as far from both ends: A moves, both circles are fresh.
    BODY* even = nullptr;
    // Q lies 1 from either end. The tie goes to A, which moves to x = -1, while B keeps its place
    // at x = 2.
    ASSERT_TRUE(api_make_cyl_pe(SPAposition(-1, 0, 0), SPAposition(1, 0, 0), reference, even).ok());
    faces = bodyFaces(even);
    expectNear(static_cast<ELLIPSE*>(faces[1]->loop()->start()->edge()->geometry())->centre(), SPAposition(-1, 0, 0));
    expectNear(static_cast<ELLIPSE*>(faces[2]->loop()->start()->edge()->geometry())->centre(), SPAposition(2, 0, 0));
}

TEST_F(CylinderBuilders, MovedEndIsTakenIntoThePlacedBodysCoordinates)
{
    BODY* reference = nullptr;
    ASSERT_TRUE(api_make_cyl_pos(0, 0, 1, 0, 0, 3, 0.2, reference).ok());
    BODY* moved = nullptr;
    // The reference starts at z = 1 and its local X runs along model Z. P at z = 6 is therefore 6
    // - 1 = 5 along the local axis, which is where the new far circle is expected.
    ASSERT_TRUE(api_make_cyl_pe(SPAposition(0, 0, 6), SPAposition(0, 0, 3), reference, moved).ok());
    // The result has no transform of its own, so its coordinates are those of the reference body's
    // local system.
    EXPECT_EQ(moved->transform(), nullptr);
    const std::vector<FACE*> faces = bodyFaces(moved);
    expectNear(static_cast<ELLIPSE*>(faces[2]->loop()->start()->edge()->geometry())->centre(), SPAposition(5, 0, 0));
}

TEST_F(CylinderBuilders, MovedEndNeedsTwoCircularEndsAndACylinder)
{
    BODY* sphere = nullptr;
    ASSERT_TRUE(api_make_sphere(SPAposition(0, 0, 0), 1.0, sphere).ok());
    BODY* cuboid = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cuboid).ok());
    BODY* empty = nullptr;
    // The sphere has no edges, the cuboid has only straight ones, and the last reference is a null
    // pointer. All three must end in the same failure and not in a crash.
    for (BODY* reference : {sphere, cuboid, empty}) {
        BODY* moved = nullptr;
        EXPECT_EQ(api_make_cyl_pe(SPAposition(3, 0, 0), SPAposition(1, 0, 0), reference, moved).error_number(),
                  solidApiFailure);
        EXPECT_EQ(moved, nullptr);
    }
}

TEST_F(ConeBuilders, FaceByFaceConeStartsAtTheLargerEnd)
{
    // Covers the larger radius given first, given second, and equal radii, where the cone turns
    // into a cylinder.
    struct Case {
        double r1, r2;
    } cases[] = {{0.4, 0.2}, {0.2, 0.4}, {0.3, 0.3}};
    for (const Case& c : cases) {
        BODY* body = makeCone(SPAposition(0, 0, 0), SPAposition(3, 0, 0), c.r1, c.r2);
        ASSERT_NE(body, nullptr);
        const std::vector<FACE*> faces = bodyFaces(body);
        ASSERT_EQ(faces.size(), 3u);
        const CONE* side = static_cast<CONE*>(faces[0]->geometry());
        const double big = std::max(c.r1, c.r2), small = std::min(c.r1, c.r2);
        // Face 1 carries the larger circle whichever end it was given for. With 0.2 and 0.4 it is
        // therefore the circle at the second point.
        EXPECT_NEAR(static_cast<ELLIPSE*>(faces[1]->loop()->start()->edge()->geometry())->major_axis().len(), big,
                    1e-12);
        EXPECT_NEAR(static_cast<ELLIPSE*>(faces[2]->loop()->start()->edge()->geometry())->major_axis().len(), small,
                    1e-12);
        if (c.r1 == c.r2) {
            // Equal radii must give exactly 0 and 1, not nearly so, because the surface then
            // counts as a true cylinder.
            EXPECT_EQ(side->sine_angle(), 0.0);
            EXPECT_EQ(side->cosine_angle(), 1.0);
        }
        EXPECT_EQ(checkFindings(body), "");
        // Frustum volume pi * h / 3 * (R^2 + R * r + r^2) with h = 3. Radii 0.4 and 0.2 give pi *
        // 0.28, about 0.880.
        const double frustum = kPi * 3 / 3 * (big * big + big * small + small * small);
        EXPECT_NEAR(facetedVolume(body), frustum, 2e-3 * frustum) << c.r1 << " " << c.r2;
    }
}

TEST_F(ConeBuilders, PlacedConeKeepsItsRadiiAtTheGivenEnds)
{
    BODY* body = nullptr;
    // The larger radius, 0.3, belongs to the second point. The local geometry starts at the larger
    // end, so the transform has to put that local start at (0, 5, 0) or the radii would change
    // places.
    ASSERT_TRUE(api_make_cone_pos(0, 1, 0, 0, 5, 0, 0.1, 0.3, body).ok());
    ASSERT_NE(body->transform(), nullptr);
    const std::vector<FACE*> faces = bodyFaces(body);
    const ELLIPSE* larger = static_cast<ELLIPSE*>(faces[1]->loop()->start()->edge()->geometry());
    EXPECT_NEAR(larger->major_axis().len(), 0.3, 1e-12);
    expectNear(placed(body, larger->centre()), SPAposition(0, 5, 0));
}

struct OffsetCase {
    double sx, ex, e;
};

double endX(BODY* body, bool largest)
{
    const SPAbox box = get_body_box(body);
    return largest ? box.high().x() : box.low().x();
}

TEST_F(ConeBuilders, OffsetConeIsCutFlatAtBothEnds)
{
    // A negligible offset, a real one, and no offset with the axis running backwards. Whichever
    // way it runs, the body must span x = 0 to 2.
    const OffsetCase cases[] = {{0, 2, 0.000005}, {0, 2, 0.1}, {2, 0, 0.0}};
    for (const OffsetCase& c : cases) {
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_cone_offset(c.sx, 0, 0, c.ex, 0, 0, 0.5, 0.3, c.e, body).ok()) << c.e;
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(endX(body, false), 0.0, 1e-9) << c.e;
        EXPECT_NEAR(endX(body, true), 2.0, 1e-9) << c.e;
        EXPECT_EQ(checkFindings(body), "") << c.e;
        std::vector<FACE*> faces = bodyFaces(body);
        int planes = 0;
        for (FACE* f : faces)
            planes += is_PLANE(f->geometry()) ? 1 : 0;
        EXPECT_EQ(planes, 2) << c.e;
        // Below this bound the cone is taken as coaxial and compared with the frustum formula: pi
        // * 2 / 3 * 0.49, about 1.026.
        if (c.e < 0.01) {
            const double frustum = kPi * 2 / 3 * (0.25 + 0.15 + 0.09);
            EXPECT_NEAR(facetedVolume(body), frustum, 2e-3 * frustum);
        } else {
            // The smaller end is raised by the offset; the larger end keeps
            // its full height, so it still reaches down to -0.5.
            const SPAbox box = get_body_box(body);
            // The top of the raised end is only at 0.1 + 0.3 = 0.4, because the offset is less
            // than the fall in radius of 0.2. The larger end still sets the height.
            EXPECT_NEAR(box.high().z(), 0.5, 5e-3);
            EXPECT_NEAR(box.low().z(), -0.5, 1e-9);
        }
    }
}

struct EndSection {
    SPAposition centre;
    double zRadius = 0;  // the section's half-height
    double yRadius = 0;  // its half-width
};

// The section bounding the planar end face nearest to x.
EndSection endSectionAt(BODY* body, double x)
{
    // When no face qualifies this is returned with both radii 0, so the comparisons of the caller
    // fail instead of passing by chance.
    EndSection found;
    double best = 1e300;
    for (FACE* f : bodyFaces(body)) {
        // An end section is a flat face with exactly one loop, and that loop is one closed
        // ellipse. Everything else is passed over, the curved side included.
        if (!is_PLANE(f->geometry()) || !f->loop() || f->loop()->next())
            continue;
        const std::vector<COEDGE*> ring = loopCoedges(f->loop());
        if (ring.size() != 1 || !is_ELLIPSE(ring[0]->edge()->geometry()))
            continue;
        const ELLIPSE* e = static_cast<const ELLIPSE*>(ring[0]->edge()->geometry());
        if (std::fabs(e->centre().x() - x) >= best)
            continue;
        best = std::fabs(e->centre().x() - x);
        const SPAvector major = e->major_axis();
        // The kernel's * between two vectors is the cross product. The normal crossed with the
        // major axis gives the direction of the minor axis, and the ratio scales it to length.
        const SPAvector minor = e->radius_ratio() * (e->normal() * major);
        found.centre = e->centre();
        // A point on the ellipse is major * cos t + minor * sin t, so its greatest z is the
        // hypotenuse of the two z parts. This holds however the axes are turned, so it does not
        // matter which of them is the upright one.
        found.zRadius = std::hypot(major.z(), minor.z());
        found.yRadius = std::hypot(major.y(), minor.y());
    }
    return found;
}

TEST_F(ConeBuilders, EccentricReducerKeepsItsFlatSide)
{
    // The offset equals the fall in radius, so the top of the reducer is flat;
    // lowered by a negative offset, the bottom is.
    struct Case {
        // Start x, end x, the radius at each, and the offset e. In each case |e| equals the
        // difference of the radii, which is what makes one side flat.
        double sx, ex, r1, r2, e;
        double largeX, smallX;  // where the larger and smaller ends lie
        double tol;
        // How much narrower than high the end sections may be: the cut
        // across the tilted cone is an ellipse, the narrower the steeper.
        double width = 0.02;
    } cases[] = {
        {0, 2, 0.5, 0.4, 0.1, 0, 2, 1e-9},   // along +X
        {2, 0, 0.5, 0.4, 0.1, 2, 0, 1e-9},   // along -X
        {0, 2, 0.4, 0.5, 0.1, 2, 0, 1e-9},   // the larger radius given second
        {0, 2, 0.5, 0.2, 0.3, 0, 2, 1e-9},   // a steeper taper
        {0, 2, 0.5, 0.4, -0.1, 0, 2, 1e-9},  // lowered, along +X
        {2, 0, 0.5, 0.4, -0.1, 2, 0, 1e-9},  // lowered, along -X
        {0, 2, 0.4, 0.5, -0.1, 2, 0, 1e-9},  // lowered, the larger radius given second
        {0, 2, 0.5, 0.2, -0.3, 0, 2, 1e-9},  // lowered, a steeper taper
        // Short and steep: the flat side must not sag below the larger
        // end's top (a tilt made from the slanted length did, to 0.498).
        {0, 1, 0.5, 0.25, 0.25, 0, 1, 1e-9, 0.05},
        {0, 0.5, 0.5, 0.1, 0.4, 0, 0.5, 1e-9, 0.2},
        {1, 0, 0.5, 0.25, -0.25, 1, 0, 1e-9, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << " " << c.ex << " " << c.r1 << " " << c.r2 << " " << c.e);
        // The expected values go by larger and smaller end, not by first and second, because the
        // radii may be given in either order.
        const double large = std::max(c.r1, c.r2), small = std::min(c.r1, c.r2);
        BODY* body = nullptr;
        ASSERT_TRUE(api_make_cone_offset(c.sx, 0, 0, c.ex, 0, 0, c.r1, c.r2, c.e, body).ok());
        ASSERT_NE(body, nullptr);
        // The result alone is not enough: a kernel error on the way would show up in the run log,
        // so that must stay empty too.
        EXPECT_EQ(runLogText(), "");
        EXPECT_EQ(checkFindings(body), "");
        const std::vector<FACE*> faces = bodyFaces(body);
        ASSERT_EQ(faces.size(), 3u);
        EXPECT_TRUE(is_CONE(faces[0]->geometry()));

        const SPAbox box = get_body_box(body);
        EXPECT_NEAR(std::min(box.low().x(), box.high().x()), std::min(c.sx, c.ex), 1e-9);
        EXPECT_NEAR(box.high().x(), std::max(c.sx, c.ex), 1e-9);
        // The flat side, and the other side of the larger end.
        EXPECT_NEAR(box.high().z(), large, c.tol);
        // The smaller end never reaches past the larger one. Raised by 0.1 with radius 0.4 it
        // spans -0.3 to 0.5; lowered by 0.1 it spans -0.5 to 0.3.
        EXPECT_NEAR(box.low().z(), -large, c.tol);

        // The larger end stays where it was given; the smaller one is raised
        // by the offset. The cut across the slightly tilted cone leaves them a
        // little narrower than high.
        const EndSection largeEnd = endSectionAt(body, c.largeX);
        const EndSection smallEnd = endSectionAt(body, c.smallX);
        expectNear(largeEnd.centre, SPAposition(c.largeX, 0, 0), c.tol);
        expectNear(smallEnd.centre, SPAposition(c.smallX, 0, c.e), c.tol);
        EXPECT_NEAR(largeEnd.zRadius, large, c.tol);
        EXPECT_NEAR(smallEnd.zRadius, small, c.tol);
        // The narrowing grows with the slope. For 0.5 down to 0.1 over a length of 0.5, the flat
        // and the sloping side meet at about 58 degrees, so the cone is tilted by 29 and its
        // section is some 17 percent narrower than high. That case therefore allows 0.2.
        EXPECT_NEAR(largeEnd.yRadius, large, c.width * large);
        EXPECT_NEAR(smallEnd.yRadius, small, c.width * small);
        const double flatSide = c.e > 0 ? 1.0 : -1.0;
        // The sign picks the top for a raised end and the bottom for a lowered one. With e = -0.1
        // both ends give -0.5: 0 - 0.5 and -0.1 - 0.4.
        EXPECT_NEAR(largeEnd.centre.z() + flatSide * largeEnd.zRadius, smallEnd.centre.z() + flatSide * smallEnd.zRadius,
                    c.tol);
    }
}

TEST_F(ConeBuilders, OffsetConeWiderThanTheCuttingSquareFails)
{
    BODY* body = nullptr;
    // A radius of 80 is more than the cutting square can cover. The call must fail as a whole and
    // hand back no partly cut cone.
    const outcome o = api_make_cone_offset(0, 0, 0, 10, 0, 0, 80, 60, 0, body);
    EXPECT_EQ(o.error_number(), solidApiFailure);
    EXPECT_EQ(body, nullptr);
    // The entry in the log names makeConePos as its place, although the call made was the offset
    // one.
    EXPECT_NE(runLogText().find("API Error:1201 in file: src\\ApiTRV\\makeConePos"), std::string::npos);
}

TEST_F(ConeBuilders, OffsetConeStopsAtAFailedSweep)
{
    // Makes the sweep fail inside the builder. The kernel's own number must reach the log, while
    // the caller sees only the general failure.
    kernel_fail_next("api_sweep_with_options", 1300);
    BODY* body = nullptr;
    EXPECT_EQ(api_make_cone_offset(0, 0, 0, 2, 0, 0, 0.5, 0.3, 0, body).error_number(), solidApiFailure);
    EXPECT_EQ(body, nullptr);
    EXPECT_NE(runLogText().find("API Error:1300"), std::string::npos);
}

}  // namespace
