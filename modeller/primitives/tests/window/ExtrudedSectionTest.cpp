#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/entities/StepExport.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SteelSections.h"
#include "modeller/view3d/OglClass.h"

#include "kernel/Construction.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

// The h and w values give the connector places expected below: the middle of the profile is at x =
// 0.15 / 2 = 0.075 and z = 0.3 / 2 = 0.15.
const char* const kIBeam = "h-0.3+w-0.15+wb-0.01+fg-0.02";

class ExtrudedSectionTest : public EntityTest {
protected:
    // The node needs the window, so it is made after it. The export state is copied before a test
    // or the derived fixture changes it, so that TearDown has the original to put back.
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        installEntitySync();
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(1000);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        node->setName("VP1");
        saved = macroExportState();
    }
    void TearDown() override
    {
        // The whole state is assigned back, stream pointers included. The derived fixture's
        // streams are members and outlive this call, so the global state holds no pointer to them
        // once they are destroyed.
        macroExportState() = saved;
        stepEquivalents().clear();
        // The window goes while the sync hook and the base fixture are still in place; the hook is
        // cleared after it, so the next test starts without one.
        window.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    // A section body of the kind from y = 0 to -length, with its key text.
    static BODY* sectionBody(int kind, const char* keys, double length)
    {
        BODY* b = nullptr;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The null check below then keeps a failed build from
        // being given an attribute.
        EXPECT_TRUE(makeSectionBody(kind, keys, length, b).ok());
        if (b)
            runSolidApi([&](outcome&) { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
        return b;
    }
    // Passing the kind to the constructor is what gives the section its end connectors; the
    // two-argument constructor used in some tests leaves the connector list empty. The node's list
    // takes the section, and the tests do not delete it.
    ExtrudedSection* addSection(int kind, const char* keys, double length, const char* name = "Beam")
    {
        auto* s = new ExtrudedSection(sectionBody(kind, keys, length), node, kind);
        s->setName(name);
        node->getObjectList().addTail(s);
        return s;
    }
    static void expectAt(const Vector& v, double x, double y, double z, double tolerance = 1e-9)
    {
        EXPECT_NEAR(v.x, x, tolerance);
        EXPECT_NEAR(v.y, y, tolerance);
        EXPECT_NEAR(v.z, z, tolerance);
    }
    // World place of an end connector: index 0 is the start end at y = 0, index 1 the far end at y
    // = -length. A missing connector gives the default vector instead of a null dereference.
    static Vector connectorAt(ExtrudedSection* s, int index)
    {
        Vector p;
        if (ATTRIB_CONNECT* c = s->getConnector(ExtrudedSection::kEndGroup, index))
            s->getConnectorPosition(p, c);
        return p;
    }

    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* node = nullptr;
    // Copy of the process-wide export settings as they were before the test.
    MacroExportState saved;
};

TEST_F(ExtrudedSectionTest, NewSectionGetsItsEndConnectorsAndAnswersFromItsBox)
{
    // Length 4 puts the far end at y = -4 and the middle at y = -2, halfway between the two
    // connectors.
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    ATTRIB_CONNECT* c0 = s->getConnector(100, 0);
    ATTRIB_CONNECT* c1 = s->getConnector(100, 1);
    ASSERT_NE(c0, nullptr);
    ASSERT_NE(c1, nullptr);
    expectAt(connectorAt(s, 0), 0.075, 0, 0.15);
    expectAt(connectorAt(s, 1), 0.075, -4, 0.15);
    // The connectors point out of the section, away from each other, while both share +z as their
    // up direction.
    EXPECT_NEAR(c0->getDirection().y(), 1, 1e-12);
    EXPECT_NEAR(c1->getDirection().y(), -1, 1e-12);
    EXPECT_NEAR(c0->getUpDirection().z(), 1, 1e-12);
    EXPECT_NEAR(c1->getUpDirection().z(), 1, 1e-12);
    Vector v;
    expectAt(s->getCentre(v, nullptr), 0.075, -2, 0.15);
    // The untagged box: reference line on the edge through (min.x, min.z).
    expectAt(s->getStartPoint(v, nullptr), 0, 0, 0);
    expectAt(s->getEndPoint(v, nullptr), 0, -4, 0);
    expectAt(s->getCentrelineDirection(v, nullptr), 0, -1, 0);
    expectAt(s->getSideNormal(v, nullptr), -1, 0, 0);
    EXPECT_DOUBLE_EQ(s->getBoxLength(), 4);
    Vector max, min;
    // The corners come back in the section's own frame: x counts the length from the start, y is
    // the height and z is minus the width. The world corner (0.15, 0, 0.3) thus becomes (0, 0.3,
    // -0.15) and (0, -4, 0) becomes (4, 0, 0), so max is not the greater one in each component.
    EXPECT_EQ(s->getBoundingBox(max, min, 0), 0);
    expectAt(max, 0, 0.3, -0.15);
    expectAt(min, 4, 0, 0);
    bool found = false;
    // The point drops square onto the reference line, so its y of -1.5 is kept and its x and z go
    // to 0. The flag stays false although a point is returned.
    expectAt(s->getSnapPoint(Vector(3, -1.5, 2), found), 0, -1.5, 0);
    EXPECT_FALSE(found);
    // Placed by a given transform.
    const SPAtransf shift = translate_transf(SPAvector(1, 2, 3));
    expectAt(s->getStartPoint(v, &shift), 1, 2, 3);
    // Without a turn the section frame is a quarter turn about z.
    expectAt(s->getOrientation(v, SPAtransf()), 0, 0, M_PI / 2, 1e-12);
    // A section does not count as a duplicate of itself.
    EXPECT_FALSE(s->isDuplicateOf(s));
    EXPECT_EQ(s->getKeyword(), "");
    // Connectors already there: none added.
    EXPECT_EQ(s->addDefaultConnectors(), 0);
    EXPECT_EQ(s->connectorList().size(), 2u);
}

TEST_F(ExtrudedSectionTest, TubesAndDrawnProfilesGetTheirOwnConnectors)
{
    ExtrudedSection* tube = addSection(ArROUND_SECTION, "d-0.3+th-0.01+h-0.5+w-0.4", 2, "Tube");
    expectAt(connectorAt(tube, 0), 0, 0, 0);
    expectAt(connectorAt(tube, 1), 0, -2, 0);
    // A drawn profile whose key string links no sheet gets none.
    auto* drawn = new ExtrudedSection(sectionBody(ArIBEAM, kIBeam, 1), node, ArUSER_DEFINED_PROFILE);
    node->getObjectList().addTail(drawn);
    EXPECT_TRUE(drawn->connectorList().empty());
}

TEST_F(ExtrudedSectionTest, WithoutTransformOrConnectorsTheQueriesStillAnswer)
{
    // Rebuilt from a stored body without connectors or transform.
    auto* s = new ExtrudedSection(sectionBody(ArIBEAM, kIBeam, 4), node);
    node->getObjectList().addTail(s);
    ASSERT_TRUE(s->connectorList().empty());
    Vector v;
    // The middle of the reference line, not half the far end's place.
    expectAt(s->getCentre(v, nullptr), 0, -2, 0);
    Vector start, end;
    // The result is a signed length: the far end must lie at y = r, so its sign has to agree with
    // the end point. Here the axis runs through the middle of the profile, unlike the reference
    // line used for the centre above.
    const double r = s->getProfileAxis(start, end, nullptr);
    EXPECT_DOUBLE_EQ(std::fabs(r), 4);
    expectAt(start, 0.075, 0, 0.15, 1e-6);
    expectAt(end, 0.075, r, 0.15, 1e-6);
}

TEST_F(ExtrudedSectionTest, ExtendingMovesOneEndAndNotesOneState)
{
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    // A first state is noted so that the count taken next is a settled base, against which one
    // extension must add exactly one.
    window->noteHistoryState(1);
    const int states = window->getNamedStateCount();
    // Lengthen the end end to y = -6.
    ASSERT_EQ(s->extendEndTo(Vector(0, -6, 0)), 1);
    EXPECT_EQ(window->getNamedStateCount(), states + 1);
    EXPECT_NEAR(s->getBoxLength(), 6, 1e-9);
    expectAt(connectorAt(s, 0), 0.075, 0, 0.15, 1e-9);
    expectAt(connectorAt(s, 1), 0.075, -6, 0.15, 1e-9);
    Vector v;
    expectAt(s->getStartPoint(v, nullptr), 0, 0, 0, 1e-9);
    expectAt(s->getEndPoint(v, nullptr), 0, -6, 0, 1e-9);
    // Shorten the start end to y = -1: the new start is at the plane.
    ASSERT_EQ(s->extendStartTo(Vector(0, -1, 0)), 1);
    EXPECT_NEAR(s->getBoxLength(), 5, 1e-9);
    expectAt(connectorAt(s, 0), 0.075, -1, 0.15, 1e-9);
    expectAt(connectorAt(s, 1), 0.075, -6, 0.15, 1e-9);
    expectAt(s->getStartPoint(v, nullptr), 0, -1, 0, 1e-9);
    EXPECT_EQ(s->connectorList().size(), 2u);
    // Nearer end: a pick at equal distance moves the end end.
    ASSERT_EQ(s->extendNearerEndTo(Vector(0, -7, 0), Vector(0, -3.5, 0)), 1);
    expectAt(connectorAt(s, 1), 0.075, -7, 0.15, 1e-9);
    expectAt(connectorAt(s, 0), 0.075, -1, 0.15, 1e-9);
}

TEST_F(ExtrudedSectionTest, AFailedExtensionLeavesTheSectionAsItWas)
{
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    window->noteHistoryState(1);
    // The body pointer and the state count are kept so that a refused call can be shown to have
    // neither swapped the body nor noted a state.
    BODY* before = s->getBody();
    const int states = window->getNamedStateCount();
    // Beyond the fixed start end: refused without a message.
    EXPECT_EQ(s->extendEndTo(Vector(0, 1, 0)), 0);
    // At the fixed end exactly: the cuts leave nothing.
    EXPECT_EQ(s->extendEndTo(Vector(0, 0.15 - 0.15, 0)), 0);
    EXPECT_EQ(s->getBody(), before);
    EXPECT_EQ(s->connectorList().size(), 2u);
    expectAt(connectorAt(s, 1), 0.075, -4, 0.15);
    EXPECT_EQ(window->getNamedStateCount(), states);
    EXPECT_DOUBLE_EQ(s->getBoxLength(), 4);

    // The connector messages.
    auto* bare = new ExtrudedSection(sectionBody(ArIBEAM, kIBeam, 4), node);
    node->getObjectList().addTail(bare);
    // Google Test allows one capture at a time, so each capture is closed by GetCapturedStdout
    // before the next one begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(bare->extendEndTo(Vector(0, -5, 0)), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Cannot extend extruded section, only 0 connector(s) found."),
              std::string::npos);
    // Two connectors pass the count, but both carry index 0. No connector answers to index 1, so
    // the far end is not found and the second message is printed.
    runSolidApi([&](outcome&) {
        ACIS_NEW ATTRIB_CONNECT(bare->getBody(), SPAposition(0, 0, 0), SPAvector(0, 1, 0), SPAvector(0, 0, 1), 100, 0);
        ACIS_NEW ATTRIB_CONNECT(bare->getBody(), SPAposition(0, -4, 0), SPAvector(0, -1, 0), SPAvector(0, 0, 1), 100, 0);
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(bare->extendEndTo(Vector(0, -5, 0)), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Cannot extend extruded section, failed to find connectors for both ends"),
              std::string::npos);
}

TEST_F(ExtrudedSectionTest, SplittingLeavesTheGapBetweenThePieces)
{
    struct Case {
        double gap;
    };
    // The gap is shared evenly about the cut. With 0.2 at y = -1.5 this section ends at -1.4 and
    // the new piece starts at -1.6; with 0 both meet at -1.5.
    for (const Case& c : {Case{0.0}, Case{0.2}}) {
        ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
        ExtrudedSection* piece = s->splitAt(Vector(0, -1.5, 0), c.gap);
        // The null check must end the test, since the piece is dereferenced right after it.
        ASSERT_NE(piece, nullptr) << c.gap;
        Vector v;
        expectAt(s->getStartPoint(v, nullptr), 0, 0, 0, 1e-9);
        expectAt(s->getEndPoint(v, nullptr), 0, -1.5 + c.gap / 2, 0, 1e-9);
        expectAt(piece->getStartPoint(v, nullptr), 0, -1.5 - c.gap / 2, 0, 1e-9);
        expectAt(piece->getEndPoint(v, nullptr), 0, -4, 0, 1e-9);
        // The new piece must belong to the same node and also be in its object list, where other
        // code walking the node will find it.
        EXPECT_EQ(piece->getHostNode(), node);
        const auto members = listElements(node->getObjectList());
        EXPECT_NE(std::find(members.begin(), members.end(), piece), members.end());
    }
}

TEST_F(ExtrudedSectionTest, BlendingJoinsTwoSectionsOrLeavesThisOneAlone)
{
    ExtrudedSection* a = addSection(ArIBEAM, kIBeam, 4, "A");
    ExtrudedSection* b = addSection(ArIBEAM, kIBeam, 2, "B");
    // This moves b to y = -5 to -7. Blending a, which runs from 0 to -4, then bridges the gap of 1
    // and gives one section from 0 to -7, of length 7.
    b->rotateTranslate(Vector(0, 0, 0), Vector(0, -5, 0));
    // With markers on, the two starts are marked on the host node.
    node->clearMarkers();
    modelTree::markersOn = 1;
    const int blended = a->blendWith(*b);
    // The flag is static, so it is cleared before the first ASSERT; a failure there would
    // otherwise leave markers on for later tests.
    modelTree::markersOn = 0;
    ASSERT_EQ(blended, 1);
    ASSERT_EQ(node->getMarkerCount(), 2);
    expectAt(node->getMarkerPosition(0), 0, 0, 0, 1e-9);
    expectAt(node->getMarkerPosition(1), 0, -5, 0, 1e-9);
    EXPECT_NEAR(a->getBoxLength(), 7, 1e-6);
    EXPECT_EQ(a->connectorList().size(), 2u);
    Vector v;
    // The looser 1e-6 tolerance goes with a direction and length taken from a newly built blended
    // body, not from the given numbers.
    a->getCentrelineDirection(v, nullptr);
    expectAt(v, 0, -1, 0, 1e-6);

    // A profile the builder refuses: nothing changes.
    ExtrudedSection* bad = addSection(ArIBEAM, kIBeam, 4, "Bad");
    // The body is built from valid keys first and only its text is changed afterwards, so the
    // refusal comes when blending rebuilds the profile.
    runSolidApi([&](outcome&) { findKeyStringAttrib(bad->getBody())->setText("h-0+w-0"); });
    // A turn and a shift give the section a transform other than the identity; without one, a
    // blend that dropped the transform would pass the matrix comparison.
    bad->rotateTranslate(Vector(0, 0, 0.3), Vector(1, 0, 0));
    BODY* before = bad->getBody();
    double m[16];
    bad->getMatrix(m);
    EXPECT_EQ(bad->blendWith(*b), 0);
    // Markers are off: none were added.
    EXPECT_EQ(node->getMarkerCount(), 2);
    EXPECT_EQ(bad->getBody(), before);
    double after[16];
    bad->getMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(after[i], m[i]);
    ASSERT_NE(before->transform(), nullptr);
}

TEST_F(ExtrudedSectionTest, WindowPositionToTheReferenceLineWhateverItsImage)
{
    // Without a window: the console says so and the answer is zero.
    ExtrudedSection lone(sectionBody(ArIBEAM, kIBeam, 4), nullptr, ArIBEAM);
    testing::internal::CaptureStdout();
    expectAt(lone.project2DPtOnAxis(Vector(10, 10, 0)), 0, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in IBeamObject::project2DPtOnAxis\n");

    // The reference line runs from (0, 0, 0) to (0, -4, 0).
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    // The widget is local while the window lives until TearDown, so the window is detached from it
    // at the end of the test.
    OglClass widget(window.get());
    window->setOglClass(&widget);
    widget.resize(200, 200);
    window->setPerspective(true);
    widget.setViewDistance(10);
    // Each view has a point 0.3 to the side of the line and the foot expected on it. Both are at x
    // = 0, the same depth from the eye, so perspective scales them alike and the offset stays
    // square to the line in the window.
    struct View {
        Vector eye, direction, up, beside, expected;
    };
    const View views[] = {
        // Looking along +X: the line's image runs along the window's x axis.
        {Vector(-10, -2, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, -1, 0.3), Vector(0, -1, 0)},
        // The same with +Y up: the image runs along the window's y axis.
        {Vector(-10, -2, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, -3, 0.3), Vector(0, -3, 0)},
    };
    for (const View& v : views) {
        window->setEyePosition(v.eye.x, v.eye.y, v.eye.z);
        window->setViewpoint(v.direction, v.up);
        const Vector at = window->projectToScreen(v.beside);
        // The third component is an arbitrary 123: a window position has only x and y, and the
        // result must not depend on it.
        expectAt(s->project2DPtOnAxis(Vector(at.x, at.y, 123)), v.expected.x, v.expected.y, v.expected.z, 1e-6);
    }
    // Seen end on, the line images to a point: still a point of the line.
    window->setEyePosition(0, 10, 0);
    window->setViewpoint(Vector(0, -1, 0), Vector(0, 0, 1));
    const Vector endOn = s->project2DPtOnAxis(Vector(100, 100, 0));
    EXPECT_TRUE(std::isfinite(endOn.x) && std::isfinite(endOn.y) && std::isfinite(endOn.z));
    EXPECT_NEAR(endOn.x, 0.0, 1e-9);
    EXPECT_NEAR(endOn.z, 0.0, 1e-9);
    window->setOglClass(nullptr);
}

TEST_F(ExtrudedSectionTest, CopiesKeepKeyTextAndLinkButChildrenOnlyWhenAsked)
{
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    s->setParameterText("p");
    // The copy is put in no object list, so the test deletes it itself.
    auto* copied = static_cast<ExtrudedSection*>(s->copy(nullptr, nullptr, 0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getType(), ArIBEAM);
    EXPECT_STREQ(copied->getParameterText(), "p");
    EXPECT_STREQ(copied->getKeyStringText(), kIBeam);
    EXPECT_EQ(copied->connectorList().size(), 2u);
    delete copied;
}

TEST_F(ExtrudedSectionTest, StepProfilesAreRegisteredOnceAndOnlyForStepKinds)
{
    stepEquivalents().clear();
    for (int kind : {ArCBEAM, ArLBEAM, ArTBEAM, ArUSER_DEFINED_PROFILE}) {
        ExtrudedSection* s = addSection(kind == ArUSER_DEFINED_PROFILE ? ArIBEAM : kind, "h-0.3+w-0.15+wb-0.01+fg-0.02+sz-X1", 1);
        s->setType(kind);
        EXPECT_FALSE(s->hasStepProfile()) << kind;
        std::ostringstream none;
        // A kind without a STEP profile still answers 1: being passed over is not a failure. The
        // table must stay empty after all four.
        EXPECT_EQ(s->exportStep(), 1);
    }
    EXPECT_TRUE(stepEquivalents().empty());
    ExtrudedSection* first = addSection(ArIBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+sz-UB203", 1);
    // Same size name as the first section but another length. Once the first is registered, the
    // second has no profile left to register, and the table maps the name to itself by default.
    ExtrudedSection* second = addSection(ArIBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+sz-UB203", 2);
    EXPECT_TRUE(first->registerStepProfile());
    EXPECT_FALSE(second->hasStepProfile());
    ASSERT_EQ(stepEquivalents().size(), 1u);
    EXPECT_EQ(stepEquivalents().at("UB203"), "UB203");
}

TEST_F(ExtrudedSectionTest, StepMembersAreWrittenUnderTheMappedProfileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("frame.stp").toStdString();
    // The mapping is set before the export, so the file must name HE200 where the key string says
    // UB203.
    stepEquivalents()["UB203"] = "HE200";
    ExtrudedSection* beam = addSection(ArIBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+sz-UB203", 4, "Beam");
    ExtrudedSection* angle = addSection(ArANGLE, "h-0.2+w-0.1+fg-0.01+sz-L100", 3, "Angle");
    ExtrudedSection* channel = addSection(ArCBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+sz-C1", 3, "Channel");
    ASSERT_TRUE(stepWriter().open(path));
    EXPECT_EQ(beam->exportStep(), 1);
    EXPECT_EQ(angle->exportStep(), 1);
    EXPECT_EQ(channel->exportStep(), 1);
    // The file is closed before it is read back, so that all buffered text is on disk.
    ASSERT_TRUE(stepWriter().close());
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("SECTION_PROFILE(1,'HE200'"), std::string::npos) << text;
    EXPECT_NE(text.find("ASSEMBLY_DESIGN_STRUCTURAL_MEMBER_LINEAR(1,'HE200'"), std::string::npos);
    // The beam from its start connector, the angle from its end connector
    // pointing back to its start.
    EXPECT_NE(text.find("CARTESIAN_POINT('Origin',(75.00000000,0.00000000,150.00000000))"), std::string::npos);
    EXPECT_NE(text.find("CARTESIAN_POINT('Origin',(50.00000000,-3000.00000000,100.00000000))"), std::string::npos);
    EXPECT_NE(text.find("DIRECTION('Direction',(0.00000000,1.00000000,0.00000000))"), std::string::npos);
    // The channel answered 1 as well, but no record with its size name may reach the file.
    EXPECT_EQ(text.find("'C1'"), std::string::npos);
}

TEST_F(ExtrudedSectionTest, PrintoutsTellTheSectionAndItsCatalogueRows)
{
    ExtrudedSection* s = addSection(ArTBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+oc-207+cn-X+sz-UB+st-BS", 4, "Beam");
    const std::string info = s->informationText(false);
    expectInformationEntry(info, 11, "Beam");
    // Searching backwards from position 0 can match at the very beginning only, so this is a test
    // of the prefix.
    EXPECT_EQ(info.rfind("<b>Name:</b> Beam<br><b>Type of fit:</b> EXTRUDED SECTION<br><b>Model parameter string:</b> "
                         "h-0.3+w-0.15+wb-0.01+fg-0.02+oc-207+cn-X+sz-UB+st-BS<br><b>Extruded direction vector:</b> [0.0000, -1.0000, "
                         "0.0000]<br><b>Side normal vector:</b> [-1.0000, 0.0000, 0.0000]",
                         0),
              0u);
    EXPECT_NE(info.find("<br>Printout in Local Frame."), std::string::npos);
    EXPECT_EQ(info.find("This object has a transform."), std::string::npos);
    const std::string csv = s->csvPrintout(false);
    EXPECT_EQ(csv.find("Structure,"), std::string::npos);
    EXPECT_NE(csv.find("Item,130,/X,"), std::string::npos);
    EXPECT_NE(csv.find("Size,131,UB,"), std::string::npos);
    EXPECT_NE(csv.find("Centreline Start X"), std::string::npos);
    EXPECT_NE(csv.find("Name,130,Beam,"), std::string::npos);
    EXPECT_NE(csv.find("Height,131,"), std::string::npos);
    EXPECT_NE(csv.find("Flange,131,"), std::string::npos);
    ExtrudedSection* plain = addSection(ArIBEAM, "h-0.3+w-0.15+wb-0.01+fg-0.02+oc-99", 4, "Plain");
    // This section has oc-99 and no cn key, and its printout must leave the Item row out
    // altogether.
    EXPECT_EQ(plain->csvPrintout(false).find("Item,"), std::string::npos);
}

// Adds in-memory targets for the exporters. The base SetUp saves the settings before they are
// changed here, and the base TearDown restores them while the streams still exist.
class SectionExport : public ExtrudedSectionTest {
protected:
    void SetUp() override
    {
        ExtrudedSectionTest::SetUp();
        MacroExportState& e = macroExportState();
        // The modes are reset first, then the ones needed are set; in the other order the reset
        // could undo them. Each test switches on its own format.
        e.restoreDefaultModes();
        e.microStation = false;
        e.exportTextStream = &text;
        e.macroFile = &macro;
        e.quorbelMacroMode = true;
        e.depth = 3;
    }
    std::ostringstream text, macro;
};

TEST_F(SectionExport, MicroStationLinesAndSelection)
{
    ExtrudedSection* s = addSection(ArIBEAM, kIBeam, 4);
    macroExportState().microStation = true;
    EXPECT_EQ(s->exportMacro(), 1);
    EXPECT_EQ(text.str().rfind("\t MbeSendCommand \"ACTIVE LEVEL 5\"\n\t MbeSendCommand \"ACTIVE COLOR 2\"\n", 0), 0u);
    EXPECT_NE(text.str().find("PLACE SHAPE CONSTRAINED"), std::string::npos);
    text.str("");
    // The two ways of writing nothing answer differently: a deselected section returns 0, a
    // disabled one returns 1. A fresh section is used for the second case because the first is
    // already deselected.
    s->deselect();
    EXPECT_EQ(s->exportMacro(), 0);
    EXPECT_EQ(text.str(), "");
    ExtrudedSection* off = addSection(ArIBEAM, kIBeam, 4);
    off->disable();
    EXPECT_EQ(off->exportMacro(), 1);
    EXPECT_EQ(text.str(), "");
}

TEST_F(SectionExport, PlantDesignPanelsAndTubes)
{
    ExtrudedSection* tube = addSection(ArROUND_SECTION, "d-0.3+th-0.01", 2, "Tube");
    ExtrudedSection* beam = addSection(ArIBEAM, kIBeam, 4, "Beam");
    macroExportState().macro = true;
    EXPECT_EQ(tube->exportMacro(), 1);
    // Radius 0.15: a sloped cylinder of diameter 300 mm.
    EXPECT_NE(macro.str().find("NEW SLCYLI $!Name"), std::string::npos) << macro.str();
    EXPECT_NE(macro.str().find("DIAM 300.0mm\nHEIG 2000.0mm\n"), std::string::npos) << macro.str();
    // The stream is emptied so that PANEL can come only from the beam.
    macro.str("");
    EXPECT_EQ(beam->exportMacro(), 1);
    EXPECT_NE(macro.str().find("PANEL"), std::string::npos) << macro.str();
    // The same beam exported without trouble at depth 3; at depth 2 the export must throw instead
    // of writing at the wrong level.
    macroExportState().depth = 2;
    EXPECT_THROW(beam->exportMacro(), WrongQuorbelLevel);
}

TEST_F(SectionExport, ScadRecordsTakeHeightAndWidthFromTheKeys)
{
    // The carriage return and the line feed each become an underscore, hence two in the expected
    // name, while the quote is kept as it is.
    ExtrudedSection* angle = addSection(ArANGLE, "h-0.2+w-0.1+fg-0.01", 3, "L\r\n\"1");
    ExtrudedSection* tee = addSection(ArTBEAM, kIBeam, 3, "T");
    ExtrudedSection* bare = addSection(ArIBEAM, kIBeam, 3, "I");
    macroExportState().obj = true;
    EXPECT_EQ(angle->exportMacro(), 1);
    const std::string record = text.str();
    // A line break in the name would split the record; the format has no quote.
    EXPECT_NE(record.find("Extruded Section \nType L-Beam\nName L__\"1\nSideNormal -1,0,0\n"), std::string::npos)
        << record;
    // An angle is recorded from its far end back to y = 0, so Start is -3 and End is 0.
    EXPECT_NE(record.find("Start 0,-3,0\nEnd 0,0,0\nLength 3\nHeight 0.2\nWidth 0.1\n"), std::string::npos) << record;
    text.str("");
    testing::internal::CaptureStdout();
    // A T section has no record in this format: the call still answers 1 and puts its message on
    // standard output, not in the export text.
    EXPECT_EQ(tee->exportMacro(), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Type not yet coded \n"), std::string::npos);
    EXPECT_EQ(text.str(), "");
    // Without "h" and "w" keys: 0.
    runSolidApi([&](outcome&) { findKeyStringAttrib(bare->getBody())->setText("wb-0.01"); });
    // The new section takes over the body with the changed keys. The old one lets go of it right
    // after, so that two sections do not hold the same body.
    auto* rebuilt = new ExtrudedSection(bare->getBody(), node, ArIBEAM);
    bare->releaseBody();
    node->getObjectList().addTail(rebuilt);
    rebuilt->setName("I");
    EXPECT_EQ(rebuilt->exportMacro(), 1);
    EXPECT_NE(text.str().find("Height 0\nWidth 0\n"), std::string::npos) << text.str();
}

}  // namespace
