/*
 * Checks parametric solids from rule evaluation to finished kernel body. A test gives a primitive
 * named dimensions and a definition with formulas, or sets its sizes directly, then compares
 * values, bounding boxes, key points, dimension lines and messages with numbers worked out by
 * hand. The base fixture restarts the kernel and empties the run log for each test, and at the end
 * deletes the bodies registered through kept. A derived fixture adds a temporary program folder
 * with a standards folder beside it, so that bodies can also be read from files with various
 * names, endings and locations.
 */
#include "CatalogueFixture.h"
#include "FixedDimensions.h"

#include "modeller/components/ForgeDefinitions.h"
#include "modeller/components/ForgePrimitiveFamily.h"

#include "core/NativePath.h"
#include "kernel/Construction.h"
#include "kernel/KernelFile.h"
#include "kernel/Queries.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/model/support/EncryptedFile.h"
#include "modeller/shell/RunLog.h"
#include "scanexchange/ProcessingHooks.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A definition of the primitive code with the rules given as name and formula.
std::unique_ptr<ForgePrimitiveDefinition> definitionOf(int type,
                                                       const std::vector<std::pair<std::string, std::string>>& rules)
{
    auto definition = std::make_unique<ForgePrimitiveDefinition>(type);
    for (const auto& [name, formula] : rules)
        definition->addRule(std::make_unique<ForgeRule>(name, formula, true));
    return definition;
}

// The body's box in the primitive's frame, its transform included.
SPAbox placedBox(BODY* body)
{
    // A body without a transform gives a null pointer here, so its box is taken from the geometry
    // as it stands.
    return get_body_box(body, body->transform() ? &body->transform()->transform() : nullptr);
}

// Compares component by component. The default tolerance suits values computed directly; callers
// pass 1e-6 where an angle has gone through rounded text.
void expectNear(const Vector& a, const Vector& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A fresh kernel and a run log of the test's own.
class PrimitiveTest : public ::testing::Test {
protected:
    // The kernel is stopped before it is started, so entities and settings left by an earlier test
    // cannot reach this one.
    void SetUp() override
    {
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        // The process id keeps test programs running at the same time from writing to one
        // another's log.
        logPath = ::testing::TempDir() + "primitives_" + std::to_string(::getpid()) + ".log";
        if (runLog.is_open())
            runLog.close();
        // Resets the stream's error flags, not its text; the truncating open below is what empties
        // the file.
        runLog.clear();
        runLog.open(logPath, std::ios::out | std::ios::trunc);
    }

    void TearDown() override
    {
        // Bodies belong to the running kernel, so they must be deleted before api_stop_modeller.
        // By now the primitives local to the test are gone, and the pointers in this list are what
        // is left to delete by.
        for (BODY* body : bodies)
            api_del_entity(body);
        runLog.close();
        std::remove(logPath.c_str());
        api_stop_modeller();
    }

    std::string runLogText()
    {
        // The file is read back through a second stream, which sees only what has been flushed. An
        // empty result means that nothing was logged since SetUp.
        runLog.flush();
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The body, kept for deletion at the end of the test.
    BODY* kept(BODY* body)
    {
        // Null is passed through without being stored, so a call can be wrapped before its result
        // is checked. A pointer already listed is not added again, since a primitive may return
        // the same body twice and TearDown must delete it once.
        if (body && std::find(bodies.begin(), bodies.end(), body) == bodies.end())
            bodies.push_back(body);
        return body;
    }

    // The names the rule formulas may use. With d = 0.2 and l = 1.5, "d*10" gives 2 and "l*60"
    // gives 90.
    FixedDimensions dimensions{{{"d", 0.2}, {"l", 1.5}}};
    std::vector<BODY*> bodies;
    std::string logPath;
};

// Placement is held as three position and three orientation values. They read as zero until the
// rules are evaluated, and the text lists them with eight decimals and a trailing separator.
TEST_F(PrimitiveTest, PlacementRulesAndPlacementText)
{
    auto definition = definitionOf(PrimitiveBox, {{"posx", "1"},
                                                  {"posy", "d*10"},
                                                  {"posz", "l*2"},
                                                  {"orix", "0"},
                                                  {"oriy", "0"},
                                                  {"oriz", "0"}});
    ForgeBox box(&dimensions, definition.get());
    std::string text;
    box.getPlacementText(text, false);
    EXPECT_EQ(text, "0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, 0.00000000, ");
    // The qualified name bypasses the box's override: the base version evaluates the six placement
    // rules, while the override looks for xlen, ylen and zlen, which this definition lacks.
    ASSERT_TRUE(box.ForgePrimitive::evaluateParameters()) << definition->getMessage();
    // The same string is passed again without being cleared, so the expected text also shows that
    // the old content is replaced.
    box.getPlacementText(text, true);
    EXPECT_EQ(text, "POS, 1.00000000, 2.00000000, 3.00000000, ORI, 0.00000000, 0.00000000, 0.00000000, ");
    box.getPlacementText(text, false);
    EXPECT_EQ(text, "1.00000000, 2.00000000, 3.00000000, 0.00000000, 0.00000000, 0.00000000, ");

    // The first rule missing stops the evaluation and names the rule.
    auto partial = definitionOf(PrimitiveBox, {{"posx", "1"}, {"posy", "2"}, {"posz", "3"}, {"orix", "0"}});
    // Both oriy and oriz are absent, but only oriy is reported because evaluation stops there.
    // Values found before the stop stay set: the third position value is still 3.
    ForgeBox stopped(&dimensions, partial.get());
    EXPECT_FALSE(stopped.ForgePrimitive::evaluateParameters());
    EXPECT_EQ(partial->getMessage(), ", primitiveId (0) Rule 'oriy' not found for this component!");
    EXPECT_DOUBLE_EQ(stopped.orientationValue(0).getValue(), 0.0);
    EXPECT_DOUBLE_EQ(stopped.positionValue(2).getValue(), 3.0);

    // Without a definition there are no rules to look up, so both the placement and the size
    // evaluation fail instead of falling back to zeros.
    ForgeBox alone(&dimensions, nullptr);
    EXPECT_FALSE(alone.ForgePrimitive::evaluateParameters());
    EXPECT_FALSE(alone.evaluateParameters());
}

TEST_F(PrimitiveTest, PositionAndOrientationThroughATransform)
{
    const double quarter = M_PI / 2;
    // A torus built from bare sizes still has a definition, which carries the torus code.
    ForgeTorus bend(0.1, 0.3, 90.0);
    EXPECT_EQ(bend.getDefinition()->getPrimitiveType(), PrimitiveTorus);
    // A stand-alone primitive with a placement of its own.
    struct Stand : ForgePrimitive {
        // Gives the base class a placement without any rules. The null body and the centre at the
        // origin are fillers that this test does not use.
        Stand() : ForgePrimitive(PrimitiveBox, Vector(1, 2, 3), Vector(0, 0, M_PI / 2)) {}
        BODY* makeBody() override { return nullptr; }
        void getCentre(Vector& c) const override { c = Vector(); }
    } placed;
    Vector v;
    placed.getPosition(v);
    expectNear(v, Vector(1, 2, 3));
    placed.getOrientation(v);
    expectNear(v, Vector(0, 0, quarter));

    // An identity matrix must give back the same angles, so this checks the way from angles to
    // matrix and back by itself, before a real turn is mixed in.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    placed.getOrientation(v, identity);
    expectNear(v, Vector(0, 0, quarter), 1e-12);
    placed.getPosition(v, identity);
    expectNear(v, Vector(1, 2, 3));

    // Column by column: a quarter turn about Z and a move by (10, 0, 0).
    const double moved[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    // The primitive's own position (1, 2, 3) goes through the matrix: x = -2 + 10 = 8, y = 1, z =
    // 3.
    placed.getPosition(v, moved);
    expectNear(v, Vector(8, 1, 3));
    // The block is read row by row as stored: the transpose of the turn,
    // which undoes the primitive's own quarter turn.
    placed.getOrientation(v, moved);
    expectNear(v, Vector(0, 0, 0), 1e-12);
}

// One class with its rules in evaluation order. The entries of values match the rules by index,
// and missing is the name of the last rule, because the test drops that one.
struct RuleSetCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rules;
    std::vector<double> values;
    const char* missing;  // the message of the rule left out
};

// The overrides evaluate the size rules alone: no placement rules are given here, and the complete
// sets still succeed.
TEST_F(PrimitiveTest, EachClassEvaluatesItsOwnRulesInOrder)
{
    const RuleSetCase cases[] = {
        {"box", {{"xlen", "d"}, {"ylen", "l"}, {"zlen", "d+l"}}, {0.2, 1.5, 1.7}, "zlen"},
        {"cone", {{"radius1", "d"}, {"radius2", "d/2"}, {"len", "l"}, {"offset", "d/4"}}, {0.2, 0.1, 1.5, 0.05}, "offset"},
        {"cylinder", {{"radius", "d"}, {"len", "l"}}, {0.2, 1.5}, "len"},
        {"sphere", {{"radius", "d"}, {"sliceSize", "d/2"}}, {0.2, 0.1}, "sliceSize"},
        {"torus", {{"radiusInternal", "d"}, {"radiusExternal", "d*2"}, {"angle", "l*60"}}, {0.2, 0.4, 90.0}, "angle"},
    };
    for (const RuleSetCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each class runs twice, first with all its rules and then without the last, so that the
        // values before the gap can be checked as well as the message.
        for (bool complete : {true, false}) {
            auto rules = c.rules;
            if (!complete)
                rules.pop_back();
            // The definition has the box code for all five classes. Which rule names are looked up
            // depends on the primitive's class, not on this code.
            auto definition = definitionOf(PrimitiveBox, rules);
            std::unique_ptr<ForgePrimitive> primitive;
            // Pointers to members of the concrete class, taken before ownership moves to the base
            // pointer. Moving a unique_ptr leaves the object where it is, so they stay valid as
            // long as primitive lives.
            std::vector<const ForgeVariable*> variables;
            const std::string what = c.what;
            if (what == "box") {
                auto p = std::make_unique<ForgeBox>(&dimensions, definition.get());
                variables = {&p->xlen, &p->ylen, &p->zlen};
                primitive = std::move(p);
            } else if (what == "cone") {
                auto p = std::make_unique<ForgeCone>(&dimensions, definition.get());
                variables = {&p->radius1, &p->radius2, &p->len, &p->offset};
                primitive = std::move(p);
            } else if (what == "cylinder") {
                auto p = std::make_unique<ForgeCylinder>(&dimensions, definition.get());
                variables = {&p->radius, &p->len};
                primitive = std::move(p);
            } else if (what == "sphere") {
                auto p = std::make_unique<ForgeSphere>(&dimensions, definition.get());
                variables = {&p->radius, &p->sliceSize};
                primitive = std::move(p);
            } else {
                auto p = std::make_unique<ForgeTorus>(&dimensions, definition.get());
                variables = {&p->radiusInternal, &p->radiusExternal, &p->angle};
                primitive = std::move(p);
            }
            // Called through the base pointer, so virtual dispatch picks the rules of the concrete
            // class.
            EXPECT_EQ(primitive->evaluateParameters(), complete);
            // With the last rule dropped, the variables before it must still hold their values: a
            // cone without offset has radius1, radius2 and len set.
            const std::size_t evaluated = complete ? variables.size() : variables.size() - 1;
            for (std::size_t i = 0; i < evaluated; ++i)
                EXPECT_DOUBLE_EQ(variables[i]->getValue(), c.values[i]) << i;
            if (!complete) {
                EXPECT_EQ(definition->getMessage(),
                          std::string(", primitiveId (0) Rule '") + c.missing + "' not found for this component!");
            }
        }
    }
    // Unlike the classes above, these two have no size rules of their own, so a null definition is
    // no failure for them. The profile also makes no body and hands back the type code it was
    // given.
    ForgeSatFile file(&dimensions, nullptr);
    ForgeProfile profile(&dimensions, nullptr, 200);
    EXPECT_TRUE(file.evaluateParameters());
    EXPECT_TRUE(profile.evaluateParameters());
    EXPECT_EQ(profile.getComponentTypeCode(), 200);
    EXPECT_EQ(profile.makeBody(), nullptr);
}

// A radius and slice with the expected shape: dish is true for a cap, false for the whole sphere.
struct SphereCase {
    double radius, slice;
    bool dish;
};

// Slices of zero, below zero, equal to the radius, between radius and diameter, and beyond the
// diameter give the whole sphere. Only 0.25 on a radius of 0.5 gives a cap.
TEST_F(PrimitiveTest, SphereIsADishOnlyForASliceWithinItsRadius)
{
    const double r = 0.5;
    const SphereCase cases[] = {
        {r, 0.0, false},
        {r, -0.1, false},
        {r, r, false},
        {r, 0.8, false},
        {r, 1.2, false},
        {r, r / 2, true},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.slice);
        // Dimensions and definition may be null when no rules are evaluated; the sizes are then
        // set directly on the variables.
        ForgeSphere sphere(nullptr, nullptr);
        sphere.radius.setValue(c.radius);
        sphere.sliceSize.setValue(c.slice);
        BODY* body = kept(sphere.makeBody());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(sphere.makeBody(), body);  // kept, not made again
        const SPAbox box = placedBox(body);
        if (c.dish) {
            // The cap of the sphere cut at the slice: rim on the origin,
            // 2 sqrt(r^2 - r^2/4) across, pole at the slice's height r/2 on
            // the axis, and every point on the sphere about (s - r, 0, 0).
            const double cut = 2 * std::sqrt(r * r - r * r / 4);
            // For r = 0.5 the cut is 2 * sqrt(0.25 - 0.0625), about 0.866. The box then runs from
            // 0 to 0.25 along X, with the sphere's centre at x = -0.25.
            EXPECT_DOUBLE_EQ(sphere.getCutDiameter(), cut);
            const double s = r / 2;
            EXPECT_NEAR(box.low().x(), 0.0, 1e-6);
            EXPECT_NEAR(box.high().x(), s, 1e-6);
            EXPECT_NEAR(box.high().y() - box.low().y(), cut, 1e-6);
            EXPECT_NEAR(box.high().z() - box.low().z(), cut, 1e-6);
            ENTITY_LIST vertices;
            ASSERT_TRUE(api_get_vertices(body, vertices).ok());
            // Guards the loop below, which would pass without checking anything if the body had no
            // vertices.
            ASSERT_GT(vertices.count(), 0);
            for (int i = 0; i < vertices.count(); ++i) {
                const SPAposition p = static_cast<VERTEX*>(vertices[i])->geometry()->coords();
                EXPECT_NEAR(distance_to_point(p, SPAposition(s - r, 0, 0)), r, 1e-6);
            }
        } else {
            // The whole sphere is centred on the origin, so its top is at r and its width is 2r,
            // whatever slice was set.
            EXPECT_NEAR(box.high().x() - box.low().x(), 2 * r, 1e-6);
            EXPECT_NEAR(box.high().z(), r, 1e-6);
        }
    }
    // A slice beyond the radius reports the full diameter, 1.0. The chord at that depth would be 2
    // * sqrt(0.25 - 0.09) = 0.8, so the expected value tells the two apart. No body has to be made
    // first.
    ForgeSphere deep(nullptr, nullptr);
    deep.radius.setValue(r);
    deep.sliceSize.setValue(0.8);
    EXPECT_DOUBLE_EQ(deep.getCutDiameter(), 2 * r);
    ForgeSphere none(nullptr, nullptr);
    // A radius this small counts as no size, and makeBody returns null instead of a tiny sphere.
    none.radius.setValue(0.000001);
    EXPECT_EQ(none.makeBody(), nullptr);
}

// The sizes are tested at every makeBody call, ahead of the body kept from an earlier one.
// Otherwise a box shrunk to nothing would go on returning its old solid.
TEST_F(PrimitiveTest, BoxWithinTheToleranceHasNoBodyEvenAfterOneWasMade)
{
    ForgeBox box(nullptr, nullptr);
    box.xlen.setValue(0.5);
    box.ylen.setValue(0.2);
    box.zlen.setValue(0.1);
    BODY* body = kept(box.makeBody());
    ASSERT_NE(body, nullptr);
    const SPAbox extent = placedBox(body);
    // The box is centred on its origin in all three directions, so the low corner is minus half of
    // each length.
    expectNear(Vector(extent.low().x(), extent.low().y(), extent.low().z()), Vector(-0.25, -0.1, -0.05));
    // Unchanged sizes return the kept body, the same pointer and not an equal copy.
    EXPECT_EQ(box.makeBody(), body);
    box.zlen.setValue(0.000001);
    EXPECT_EQ(box.makeBody(), nullptr);
    box.zlen.setValue(0.1);
    // With zlen restored, xlen alone must be enough for the refusal, here from just below zero.
    box.xlen.setValue(-0.000001);
    EXPECT_EQ(box.makeBody(), nullptr);
    // A size within the tolerance is an ordinary outcome, not an error, so nothing goes to the run
    // log.
    EXPECT_EQ(runLogText(), "");
}

// What a, b and c hold depends on the shape: internal radius, external radius and angle for a
// torus; radius and length for a cylinder, which leaves c unused; both radii and the length for a
// cone.
struct SizeCase {
    const char* what;
    double a, b, c;
    bool body;
};

// A torus needs an internal radius that is not negative and is smaller than the external one, and
// an angle above zero. A cylinder needs a radius and a length. A cone needs both radii, so one
// running to a point has no body, while equal radii are accepted.
TEST_F(PrimitiveTest, ConesCylindersAndToriNeedTheirSizes)
{
    const SizeCase cases[] = {
        {"torus", 0.1, 0.3, 90, true},
        {"torus", 0.3, 0.3, 90, false},
        {"torus", 0.4, 0.3, 90, false},
        {"torus", 0.1, 0.3, 0, false},
        {"torus", -0.1, 0.3, 90, false},
        {"cylinder", 0.1, 2, 0, true},
        {"cylinder", 0.000001, 2, 0, false},
        {"cylinder", 0.1, 0, 0, false},
        {"cone", 0.2, 0.2, 1, true},
        {"cone", 0.2, 0.1, 1, true},
        {"cone", 0.2, 0.000001, 1, false},
        {"cone", 0.2, 0.1, 0, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.a << " " << c.b << " " << c.c);
        BODY* body = nullptr;
        const std::string what = c.what;
        if (what == "torus") {
            ForgeTorus torus(c.a, c.b, c.c);
            body = kept(torus.makeBody());
        } else if (what == "cylinder") {
            ForgeCylinder cylinder(nullptr, nullptr);
            cylinder.radius.setValue(c.a);
            cylinder.len.setValue(c.b);
            body = kept(cylinder.makeBody());
        } else {
            ForgeCone cone(nullptr, nullptr);
            cone.radius1.setValue(c.a);
            cone.radius2.setValue(c.b);
            cone.len.setValue(c.c);
            body = kept(cone.makeBody());
            if (c.body) {
                // Equal radii give kind 0, a narrowing cone kind 1.
                EXPECT_EQ(cone.getTaperKind(), c.a == c.b ? 0 : 1);
            }
        }
        // The pointer is only compared with null, so this line serves the refused sizes and the
        // good ones alike.
        EXPECT_EQ(body != nullptr, c.body);
    }
    EXPECT_EQ(runLogText(), "");
}

// Both radii and the offset of the far end, with the highest and lowest z that the body's box must
// have.
struct SnoutCase {
    double r1, r2, offset;
    double top, bottom;  // of the body
};

// The near circle is centred on the origin, the far one at height offset, so the extremes come
// from the two ends. For radii 0.5 and 0.4 with offset 0.1, the tops are 0.5 and 0.1 + 0.4 = 0.5,
// which is the flat side; the bottoms are -0.5 and -0.3, so the box ends at -0.5.
TEST_F(PrimitiveTest, EccentricSnoutKeepsItsFlatSide)
{
    // The offset equals the change of radius: one side runs flat from end to end.
    const SnoutCase cases[] = {
        {0.5, 0.4, 0.1, 0.5, -0.5},   // narrowing, raised: flat top
        {0.4, 0.5, 0.1, 0.6, -0.4},   // widening, raised: flat bottom
        {0.5, 0.4, -0.1, 0.5, -0.5},  // narrowing, lowered: flat bottom
        {0.4, 0.5, -0.1, 0.4, -0.6},  // widening, lowered: flat top
        {0.5, 0.1, 0.4, 0.5, -0.5},   // steep: the flat top stays at the larger end's top
        {0.5, 0.25, -0.25, 0.5, -0.5},
    };
    for (const SnoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r1 << " " << c.r2 << " " << c.offset);
        ForgeCone snout(nullptr, nullptr);
        snout.radius1.setValue(c.r1);
        snout.radius2.setValue(c.r2);
        snout.len.setValue(2.0);
        snout.offset.setValue(c.offset);
        BODY* body = kept(snout.makeBody());
        ASSERT_NE(body, nullptr);
        const SPAbox box = placedBox(body);
        // The body starts at the placement point and runs along +X for its length; it is not
        // centred on the origin as the box is.
        EXPECT_NEAR(box.low().x(), 0.0, 1e-9);
        EXPECT_NEAR(box.high().x(), 2.0, 1e-9);
        EXPECT_NEAR(box.high().z(), c.top, 1e-9);
        EXPECT_NEAR(box.low().z(), c.bottom, 1e-9);
        // The far end's centre is where the key points say.
        std::vector<Vector> points;
        snout.addKeyPoints(points);
        ASSERT_EQ(points.size(), 2u);
        expectNear(points[1], Vector(2.0, 0, c.offset));
        // Kind 1 narrows from the first end to the second and kind 2 widens. The sign of the
        // offset plays no part.
        EXPECT_EQ(snout.getTaperKind(), c.r2 < c.r1 ? 1 : 2);
    }
    EXPECT_EQ(runLogText(), "");
}

// Placement and sizes are combined here: the local axis along X is turned to Y and then moved by P
// before centres, key points and extents are read.
TEST_F(PrimitiveTest, CentresKeyPointsAndExtents)
{
    const Vector P(1, 2, 3);
    const double quarterAboutZ[3] = {0, 0, M_PI / 2};  // +X turns to +Y
    // std::to_string keeps six decimals, so the angle arrives as 1.570796, about 3.3e-7 short of a
    // quarter turn. Over a length of 2 that shifts a point by some 6.5e-7, hence the tolerance of
    // 1e-6 below.
    auto placement = definitionOf(PrimitiveBox, {{"posx", "1"}, {"posy", "2"}, {"posz", "3"}, {"orix", "0"}, {"oriy", "0"}, {"oriz", std::to_string(quarterAboutZ[2])}});
    ForgeCone cone(&dimensions, placement.get());
    // Only placement rules exist in this definition, so the base version is called by name and the
    // sizes are set by hand afterwards.
    ASSERT_TRUE(cone.ForgePrimitive::evaluateParameters());
    cone.len.setValue(2);
    cone.offset.setValue(0.4);
    cone.radius1.setValue(0.3);
    cone.radius2.setValue(0.3);
    Vector centre;
    cone.getCentre(centre);
    // Half the length and half the offset give the local point (1, 0, 0.2). Turned to (0, 1, 0.2)
    // and moved by P it becomes (1, 3, 3.2).
    expectNear(centre, Vector(1, 3, 3.2), 1e-6);
    std::vector<Vector> points;
    cone.addKeyPoints(points);
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[0], P);
    expectNear(points[1], Vector(1, 4, 3.4), 1e-6);
    EXPECT_NEAR(cone.getExtentAlong(Vector(0, 1, 0)), 2.0, 1e-6);
    // The extent is measured between the key points on the axis, so the radius of 0.3 adds nothing
    // across it.
    EXPECT_NEAR(cone.getExtentAlong(Vector(1, 0, 0)), 0.0, 1e-6);
    // The taper kind looks at the radii alone: they are equal, so an offset of 0.4 still gives 0.
    EXPECT_EQ(cone.getTaperKind(), 0);

    ForgeCylinder cylinder(&dimensions, placement.get());
    ASSERT_TRUE(cylinder.ForgePrimitive::evaluateParameters());
    cylinder.len.setValue(2);
    cylinder.getCentre(centre);
    expectNear(centre, Vector(1, 3, 3), 1e-6);
    points.clear();
    cylinder.addKeyPoints(points);
    ASSERT_EQ(points.size(), 2u);
    expectNear(points[1], Vector(1, 4, 3), 1e-6);
    // Looking against the axis gives the same positive length, so the direction's sign does not
    // matter.
    EXPECT_NEAR(cylinder.getExtentAlong(Vector(0, -1, 0)), 2.0, 1e-6);
    EXPECT_TRUE(cylinder.countsTowardCentre());
    // A cylinder with almost no length is left out of the centre, so it cannot pull the result
    // toward itself.
    cylinder.len.setValue(0.000009);
    EXPECT_FALSE(cylinder.countsTowardCentre());

    ForgeBox box(&dimensions, placement.get());
    ASSERT_TRUE(box.ForgePrimitive::evaluateParameters());
    points.clear();
    box.addKeyPoints(points);
    ASSERT_EQ(points.size(), 1u);
    expectNear(points[0], P);
    // The box has a single key point, its position, so there is no distance to measure in any
    // direction and the extent is exactly zero.
    EXPECT_EQ(box.getExtentAlong(Vector(1, 0, 0)), 0.0);
    EXPECT_EQ(box.getTaperKind(), 0);

    ForgeTorus torus(0.1, 0.3, 90.0);  // centreline radius 0.2
    torus.getCentre(centre);
    expectNear(centre, Vector(0.1, 0, 0.1));
    // A profile gives fixed answers without any rules or sizes: centre at the origin, taper kind
    // 1, and counted toward the centre.
    ForgeProfile profile(nullptr, nullptr, 201);
    profile.getCentre(centre);
    expectNear(centre, Vector());
    EXPECT_EQ(profile.getTaperKind(), 1);
    EXPECT_TRUE(profile.countsTowardCentre());
}

// A dimension line is a list of points in the primitive's frame, asked for by the name of a size.
// The call returns false when it has no line to give.
TEST_F(PrimitiveTest, DimensionLines)
{
    ForgeTorus torus(0.1, 0.3, 90.5);
    std::vector<Vector> points;
    ASSERT_TRUE(torus.getDimensionLine("angle", points));
    // The bend centre, one point a degree from 0 to 89, the centre again.
    ASSERT_EQ(points.size(), 92u);
    // The bend centre lies below the origin by the mean radius, (0.1 + 0.3) / 2 = 0.2. The arc
    // runs on the internal radius, so its first point is at z = -0.2 + 0.1 = -0.1.
    expectNear(points.front(), Vector(0, 0, -0.2));
    expectNear(points[1], Vector(0, 0, -0.1));
    // The centre takes index 0, so the point for degree k is at index k + 1 and degree 89 is at
    // 90.
    expectNear(points[91 - 1], Vector(0.1 * std::sin(89 * M_PI / 180), 0, -0.2 + 0.1 * std::cos(89 * M_PI / 180)));
    expectNear(points.back(), Vector(0, 0, -0.2));
    points.clear();
    ASSERT_TRUE(torus.getDimensionLine("radiusExternal", points));
    ASSERT_EQ(points.size(), 4u);
    // The height is that of the outer side: bend centre -0.2 plus external radius 0.3.
    expectNear(points[2], Vector(-0.3, 0, 0.1));

    ForgeBox box(nullptr, nullptr);
    box.xlen.setValue(0.5);
    box.ylen.setValue(0.2);
    box.zlen.setValue(0.1);
    points.clear();
    ASSERT_TRUE(box.getDimensionLine("zlen", points));
    ASSERT_EQ(points.size(), 4u);
    // The point is level with the top face, half of zlen, and stands clear of the box, whose side
    // ends at x = 0.25.
    expectNear(points[1], Vector(0.5, 0, 0.05));

    ForgeSphere sphere(nullptr, nullptr);
    sphere.radius.setValue(0.3);
    points.clear();
    ASSERT_TRUE(sphere.getDimensionLine("radius", points));
    expectNear(points[1], Vector(-0.3, 0, 0.3));

    // Names a class does not have, and sizes too small: nothing appended.
    points.clear();
    ForgeCylinder thin(nullptr, nullptr);
    // The length is set but the radius is not, and that is enough to refuse the line for the
    // length.
    thin.len.setValue(1);
    EXPECT_FALSE(thin.getDimensionLine("len", points));
    EXPECT_FALSE(box.getDimensionLine("radius", points));
    EXPECT_FALSE(torus.getDimensionLine("len", points));
    // A rule name need not have a line: sliceSize is evaluated for a sphere but cannot be drawn.
    EXPECT_FALSE(sphere.getDimensionLine("sliceSize", points));
    ForgeTorus flat(0.1, 0.3, 0.0);
    EXPECT_FALSE(flat.getDimensionLine("angle", points));
    ForgeSatFile file(nullptr, nullptr);
    EXPECT_FALSE(file.getDimensionLine("len", points));
    // The list was not cleared between the refusals, so this one check covers all of them.
    EXPECT_TRUE(points.empty());
}

// A program folder with the standards folder beside it, holding the
// kernel files of the catalogue primitives.
class KernelFilePrimitiveTest : public PrimitiveTest {
protected:
    // The base fixture comes first because writeBox needs a running kernel. The test key is set
    // before any file is enciphered or read, as both must use the same one.
    void SetUp() override
    {
        PrimitiveTest::SetUp();
        useTestCipherKey();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("standards"));
        // The program directory ends in a slash and names bin, so the standards folder is found as
        // its neighbour, not inside it.
        setProgramDirectory(root.filePath("bin").toStdString() + "/");
    }

    void TearDown() override
    {
        // The temporary folder disappears with the fixture, so the program directory must stop
        // pointing at it before the next test.
        setProgramDirectory("");
        PrimitiveTest::TearDown();
    }

    // Takes paths with forward slashes below the temporary root, while the names given to the
    // primitives use backslashes.
    std::string native(const std::string& relative) const { return root.path().toStdString() + "/" + relative; }

    // A box of 1 x 2 x 3 saved at the native relative path, enciphered or as text.
    void writeBox(const std::string& relative, bool enciphered)
    {
        // The target folder may not exist yet, and opening a file for writing does not create it.
        std::filesystem::create_directories(std::filesystem::path(native(relative)).parent_path());
        BODY* box = nullptr;
        // Three different lengths make the box recognisable: a height of 3 after reading shows
        // that the content came through.
        ASSERT_TRUE(api_make_cuboid(1, 2, 3, box).ok());
        ENTITY_LIST list;
        list.add(box);
        if (enciphered) {
            ASSERT_TRUE(saveEncryptedKernelFile(suitePath(native(relative)), list));
        } else {
            std::FILE* file = std::fopen(native(relative).c_str(), "w");
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(api_save_entity_list(file, TRUE, list).ok());
            // Closing writes out the buffered text; the primitive opens the file by name later and
            // must find it complete.
            std::fclose(file);
        }
        // This box exists only to be saved and never reaches kept, so it is deleted here.
        api_del_entity(box);
    }

    void writeText(const std::string& relative, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(native(relative)).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // when the function returns.
        std::ofstream(native(relative)) << text;
    }

    static double boxHeight(BODY* body)
    {
        const SPAbox box = placedBox(body);
        return box.high().z() - box.low().z();
    }

    // Removes the folder and its content when the fixture is destroyed, which is after TearDown.
    QTemporaryDir root;
};

TEST_F(KernelFilePrimitiveTest, ComponentFilesAreReadThroughTheirExtension)
{
    // discipline\standard\\cell library\name.sae, whatever ".sat" the
    // parts hold: the name's end decides how it is read.
    writeBox("standards/Piping/ANSI B16.5/flanges.cel/FLG.sae", true);
    writeBox("standards/Piping/ANSI.sat/flanges.cel/FLG.sae", true);
    const KernelFileParts parts[] = {
        {"Piping", "ANSI B16.5", "flanges.cel", "FLG"},
        {"Piping", "ANSI.sat", "flanges.cel", "FLG"},
    };
    for (const KernelFileParts& p : parts) {
        ForgeSatFile file(&dimensions, nullptr, &p);
        // The expected name keeps backslashes and a doubled separator before the cell library, yet
        // it must find the file written above under single forward slashes.
        EXPECT_EQ(file.getFileName(), "Piping\\" + p.standard + "\\\\flanges.cel\\FLG.sae");
        BODY* first = kept(file.makeBody());
        ASSERT_NE(first, nullptr) << p.standard << " " << file.getMessage();
        EXPECT_NEAR(boxHeight(first), 3.0, 1e-9);
        // Read again at every call.
        BODY* second = kept(file.makeBody());
        // Other solids keep their body, but a file primitive makes a new one at each call and
        // holds on to none. Each result therefore has to be registered for deletion separately.
        EXPECT_NE(second, first);
        EXPECT_EQ(file.getBody(), nullptr);
        EXPECT_FALSE(file.hasError());
    }
    EXPECT_EQ(runLogText(), "");
}

// A file that does not exist gives no body and no message, while a wrong ending or damaged content
// is reported. Only the end of the name counts: box.sat.txt is refused although it contains ".sat"
// and holds a readable body.
TEST_F(KernelFilePrimitiveTest, TextFilesAndTheirFailures)
{
    writeBox("standards/box.sat", false);
    writeText("standards/broken.sat", "this is no kernel file\n");
    writeBox("standards/box.txt", false);
    writeBox("standards/box.sat.txt", false);
    struct Case {
        const char* name;
        bool body;
        const char* message;
    } cases[] = {
        {"box.sat", true, ""},
        {"missing.sat", false, ""},
        {"missing.sae", false, ""},
        {"box.txt", false, "File does not have default extension (.sat)!"},
        {"box.sat.txt", false, "File does not have default extension (.sat)!"},
        {"broken.sat", false, "Error reading from SAT file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgeSatFile file(&dimensions, nullptr);
        file.setFileName(c.name);
        BODY* body = kept(file.makeBody());
        EXPECT_EQ(body != nullptr, c.body);
        // A damaged file is named on the next line, and where the restore
        // stopped on the one after.
        const QStringList lines = QString::fromStdString(file.getMessage()).split('\n');
        // Splitting an empty message still gives one empty line, so front is valid for the cases
        // without a message and their line count is 1.
        EXPECT_EQ(lines.front().toStdString(), c.message);
        if (std::string(c.name) == "broken.sat") {
            ASSERT_EQ(lines.size(), 3) << file.getMessage();
            EXPECT_TRUE(lines[1].endsWith("/broken.sat")) << file.getMessage();
            EXPECT_TRUE(lines[2].contains("in the header") || lines[2].contains("in record")) << file.getMessage();
        } else {
            EXPECT_EQ(lines.size(), 1) << file.getMessage();
        }
    }
    // The log collects over the whole loop, and the text must match to the letter, including the
    // backslashes and the number.
    EXPECT_NE(runLogText().find("in file: src\\Forge\\forgeSatFile at line: 78"), std::string::npos);
    // Having no name is not an error: there is simply nothing to read. A refused name, by
    // contrast, leaves the name empty but sets the error.
    ForgeSatFile unnamed(&dimensions, nullptr);
    EXPECT_EQ(unnamed.getFileName(), "");
    EXPECT_EQ(unnamed.makeBody(), nullptr);
    EXPECT_FALSE(unnamed.hasError());
}

// Two checks are covered. Each part of a component name must be plain, which is decided when the
// name is set; a name given whole is judged at makeBody by where its path leads.
TEST_F(KernelFilePrimitiveTest, NamesThatLeaveTheStandardsFolderAreRefused)
{
    // Files a name climbing out of the folder would reach.
    writeBox("outside.sae", true);
    writeBox("bin/FLG.sae", true);
    // Covers parent steps in different parts, both kinds of slash, a colon after a drive letter or
    // inside a name, and two dots in the middle of a name, which are refused even without a
    // separator.
    const KernelFileParts refused[] = {
        {"..", "..", "", "outside"},
        {"Piping", "..\\..", "x", "outside"},
        {"Piping", "ANSI", "a/b", "FLG"},
        {"Piping", "ANSI", "cel", "..\\..\\bin\\FLG"},
        {"C:", "ANSI", "cel", "FLG"},
        {"Piping", "ANSI", "cel", "FLG:stream"},
        {"Piping", "ANSI", "cel", "a..b"},
    };
    for (const KernelFileParts& p : refused) {
        SCOPED_TRACE(p.discipline + "|" + p.standard + "|" + p.cellLibrary + "|" + p.componentName);
        ForgeSatFile file(&dimensions, nullptr, &p);
        EXPECT_EQ(file.getFileName(), "");
        EXPECT_EQ(file.makeBody(), nullptr);
        // The error from setting the name is still there after makeBody, so a caller may ask for
        // the reason late.
        EXPECT_TRUE(file.hasError());
        EXPECT_NE(file.getMessage().find("is not a plain name!"), std::string::npos) << file.getMessage();
        ForgeSatFile renamed(&dimensions, nullptr);
        // Setting the parts after construction goes through the same check and reports it by its
        // return value, which a constructor cannot do.
        EXPECT_FALSE(renamed.setFileName(p));
    }

    // A name given whole, or a link inside the folder, that leads out of it.
    std::filesystem::create_directory_symlink(root.path().toStdString(), native("standards/link"));
    // One name steps up directly, one goes through the link to the root, and one leaves, returns
    // and leaves again. All three lead to outside.sae, which exists, so the message checked below
    // shows that the location was the reason.
    for (const char* name : {"..\\outside.sae", "link\\outside.sae", "..\\standards\\..\\outside.sae"}) {
        SCOPED_TRACE(name);
        ForgeSatFile file(&dimensions, nullptr);
        file.setFileName(name);
        EXPECT_EQ(file.makeBody(), nullptr);
        EXPECT_NE(file.getMessage().find("lies outside the standards folder!"), std::string::npos)
            << file.getMessage();
    }
    // A link that stays inside is followed.
    writeBox("standards/Piping/box.sae", true);
    // The counterpart of the link above: it leads to another folder within standards, so links as
    // such are not refused, only their targets outside.
    std::filesystem::create_directory_symlink(native("standards/Piping"), native("standards/alias"));
    ForgeSatFile inside(&dimensions, nullptr);
    inside.setFileName("alias\\box.sae");
    EXPECT_NE(kept(inside.makeBody()), nullptr) << inside.getMessage();
}

}  // namespace
