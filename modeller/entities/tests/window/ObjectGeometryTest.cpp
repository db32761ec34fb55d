// Objects checked against the kernel and the tree, their bounds, interior
// samples, menu adjustments, flow connectors and run geometry, and their
// printouts and connection diagnostics.
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/BendSolver.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

#include "kernel/Geometry.h"
#include "kernel/KernelFile.h"
#include "modeller/solids/CylinderBuilders.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// An application object for the tree's widgets, unless a test before made one.
void application()
{
    // Static storage is needed because QApplication keeps references to argc and argv for as long
    // as it lives, well past the end of this function.
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process. It is never deleted here, so the tests that
    // follow find it through instance() and make no second one.
    if (QCoreApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// An object that answers whether a plan is attached, and the kinds the run
// operations ask about.
class KindObject : public PlainObject {
public:
    using PlainObject::PlainObject;
    // Answers from a plain field, so the menu test can switch the plan on and off without
    // attaching one.
    bool hasPlan() override { return plan; }
    // The flow and single-component tests set the field behind this after construction. The
    // turning test leaves it false and gives its actuator the key "oc+106" instead.
    bool isActuator() const override { return actuator; }
    bool plan = false;
    bool actuator = false;
};

// Gives each test a window with two sibling nodes below its root. Objects normally live under
// node; elsewhere only serves as the wrong parent in checks. The helpers build bodies inside a
// kernel bracket and hang the objects wrapped around them into the tree.
class ObjectGeometry : public EntityTest {
public:
    void SetUp() override
    {
        // Comes before the window is built, since Qt widgets cannot be created without an
        // application object.
        application();
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        elsewhere = new RotVkNode(window, window->getRootNode(), "Elsewhere");
    }
    void TearDown() override
    {
        // The active window is global state that some tests point at this fixture's window. It is
        // reset before the window goes, so that no later test is left with a pointer to a deleted
        // one.
        setActiveThreeDrawWindow(nullptr);
        // Both nodes were built on the window and its root node, so they are deleted while these
        // still exist.
        delete elsewhere;
        delete node;
        delete window;
        EntityTest::TearDown();
    }

    // The group goes to the end of the object list of its node, which is node unless at is given.
    // No test deletes what this returns.
    GenericGroupObjectL* addGroup(const char* name, RotVkNode* at = nullptr)
    {
        RotVkNode* n = at ? at : node;
        auto* g = new GenericGroupObjectL(n, nullptr, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        n->getObjectList().addTail(g);
        return g;
    }
    // An object of the fit type on body, a member of group (or at the top of the node).
    KindObject* addObject(const char* name, BODY* body, int type, GenericGroupObjectL* group, RotVkNode* at = nullptr)
    {
        // The chosen node is both the host given to the constructor and, for an object without a
        // group, the owner of the list it enters.
        RotVkNode* n = at ? at : node;
        auto* o = new KindObject(body, n, type);
        o->setName(name);
        // Membership is recorded on both sides, as parent of the object and as child of the group.
        // A member is not entered in the node's own list as well; it is reached through its group.
        if (group) {
            o->setParentEntity(group);
            group->getChildren().addTail(o);
        } else {
            n->getObjectList().addTail(o);
        }
        return o;
    }
    // Attaches keys written as name+value and joined by '-', as in "oc+101-ro+0.5-ri+0.3-an+90".
    // The attribute changes the model, so it is made inside a bracket.
    static void addKeyString(BODY* body, const char* text)
    {
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(body, text, nullptr); });
    }
    static BODY* emptyBody()
    {
        // A body without lumps has no geometry of its own, which forces the object on it to take
        // its box from a reference object.
        BODY* b = nullptr;
        inBracket([&] { b = ACIS_NEW BODY(); });
        return b;
    }
    // A cube whose first connection records the second as partner without being connected.
    static BODY* damagedConnectorBody()
    {
        // Two unconnected connectors, ids 0 and 1, are written to text, one link is altered there,
        // and the text is read back. Going through the text changes the partner link alone,
        // whereas connectConnectors would give a proper connection.
        BODY* body = makeCube();
        addConnector(body, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
        addConnector(body, SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 1);
        ENTITY_LIST list;
        list.add(body);
        std::string text;
        EXPECT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
        std::istringstream in(text);
        std::string patched;
        bool done = false;
        // The saved text is treated as one record per line, split into words at white space. Lines
        // that do not match are copied unchanged.
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> t;
            for (std::string w; words >> w;)
                t.push_back(w);
            // The length test protects the access to t[20], and the closing "#" makes sure that
            // the whole record is on this line. Once done is set, later connector records stay as
            // they were, so only one side names a partner.
            if (!done && t.size() > 21 && t.front() == "connection-trv-attrib" && t.back() == "#") {
                t[20] = t[2];  // the partner link: the next attribute, the second connection
                line.clear();
                // Rejoining puts one space before each word. The words keep their order and
                // number, so the record still reads back.
                for (const std::string& w : t)
                    line += " " + w;
                done = true;
            }
            patched += line + "\n";
        }
        ENTITY_LIST back;
        EXPECT_TRUE(restore_entity_list_from_string(patched, TRUE, back).ok());
        // If no record matched, the body would come back undamaged and the tests built on it would
        // prove nothing.
        EXPECT_TRUE(done);
        // Null when nothing was restored; the test that uses this asserts on it before building an
        // object.
        return back.count() > 0 ? static_cast<BODY*>(back[0]) : nullptr;
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa". A row of stars searched together with its newline still counts once,
    // because the newline fixes where the match ends.
    static int count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
    RotVkNode* elsewhere = nullptr;
};

// ---------------------------------------------------------------- checks

TEST_F(ObjectGeometry, ASoundObjectPassesItsCheck)
{
    KindObject* pipe = addObject("P1", makeCube(), ArPIPE, nullptr);
    EXPECT_EQ(pipe->checkBody(node), 0);
    // A null expected node is accepted and is not itself a problem.
    EXPECT_EQ(pipe->checkBody(nullptr), 0);
    const std::string log = runLogText();
    EXPECT_NE(log.find("Checking entity P1\nno problems\n"), std::string::npos);
    // Rows of '#' frame the dump of a faulty object, so a sound one must leave none in the log.
    EXPECT_EQ(log.find("####"), std::string::npos);
    EXPECT_FALSE(pipe->hasProblem());
}

TEST_F(ObjectGeometry, AnObjectUnderTheWrongNodeIsAProblemAndDumped)
{
    GenericGroupObjectL* group = addGroup("G");
    KindObject* pipe = addObject("P1", makeCube(), ArPIPE, group);
    // The pipe's host is node, and so is that of its group, but the check is told to expect
    // elsewhere. This one mismatch yields both warnings and the dump.
    EXPECT_EQ(pipe->checkBody(elsewhere), 1);
    EXPECT_TRUE(pipe->hasProblem());
    const std::string log = runLogText();
    EXPECT_NE(log.find("Warning:  3DEntity does not have correct RotVkNode parent\n"), std::string::npos);
    EXPECT_NE(log.find("Warning: AcisNode of 3DEntity is not the same as RotVkNode parent\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(52, '#') + "\nP1\nlocarPar->getAcisEntity() : "), std::string::npos);
    EXPECT_NE(log.find("locarPar->getName() : G\n"), std::string::npos);
    // hostName may give null, which must not be appended to a std::string, so an empty text stands
    // in for it.
    EXPECT_NE(log.find(std::string("getHostNode()->getName() : ") + (hostName(node) ? hostName(node) : "") + "\n"),
              std::string::npos);
    EXPECT_NE(log.find("type : ArPIPE (7)\n"), std::string::npos);
    EXPECT_NE(log.find("\t attribute type : ArPIPE (7)\n"), std::string::npos);
    EXPECT_NE(log.find(std::string(52, '#') + "\n" + std::string(45, '*') + "\n\t attribute: "), std::string::npos);
    // The search above accounts for the star row that follows the '#' frame and opens the
    // attribute part; the count demands exactly one more.
    EXPECT_EQ(count(log, std::string(45, '*') + "\n"), 2);
}

TEST_F(ObjectGeometry, CatalogueTypesHaveNoEnumeratorNameInTheDump)
{
    KindObject* c = addObject("C", makeCube(), ArSTANDARD_COMPONENT, nullptr);
    EXPECT_EQ(c->checkBody(elsewhere), 1);
    // The leading newline ties the match to the object's own type line, because the attribute's
    // line has a tab and more text before "type". The name is blank, which leaves two spaces
    // before the number.
    EXPECT_NE(runLogText().find("\ntype :  (27)\n"), std::string::npos);
}

TEST_F(ObjectGeometry, SplineGeometryIsAProblem)
{
    BODY* body = makeCube();
    inBracket([&] {
        SPAposition net[16];
        // Builds a 4 by 4 control net with i running along x and j along y: i = 0 gives x = -0.5
        // and i = 3 gives x = 0.5, all at z = -0.5. The net is flat, so the check must go by the
        // kind of geometry and not by its shape.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                net[4 * i + j] = SPAposition(i / 3.0 - 0.5, j / 3.0 - 0.5, -0.5);
        // Only the first face gets the spline; one such face is enough to make the whole object a
        // problem.
        body->lump()->shell()->face()->set_geometry(ACIS_NEW SPLINE(net));
    });
    KindObject* o = addObject("S", body, ArUNKNOWN, nullptr);
    EXPECT_EQ(o->checkBody(node), 1);
    EXPECT_NE(runLogText().find("Checking entity S\nThis Entity contains a SPLINE.\n"), std::string::npos);
}

TEST_F(ObjectGeometry, AConnectorLinkedButNotConnectedIsAProblem)
{
    BODY* body = damagedConnectorBody();
    ASSERT_NE(body, nullptr);
    KindObject* o = addObject("D", body, ArPIPE, nullptr);
    EXPECT_EQ(o->checkBody(node), 1);
    EXPECT_NE(runLogText().find("Connector id 0 type 0 has non-null connectedTo but isConnected is false\n"),
              std::string::npos);
    // The dump of such a connector names the partner it still records.
    setActiveThreeDrawWindow(window);
    // The dump looks up the owners of connectors in the active window, so that is set first.
    // Without it the line would say "Object not found" in place of D.
    dumpConnector(o->getConnector(0, 0), "Heading");
    const std::string log = runLogText();
    EXPECT_NE(log.find("Heading\nConnector type 0 id 0 on "), std::string::npos);
    EXPECT_NE(log.find(" D with parentage\nis not connected\nbut connectedTo is not NULL\nATTRIB_CONNECT_TYPE\n "
                       "connected to "),
              std::string::npos);
}

// ---------------------------------------------------------------- bounds and samples

TEST_F(ObjectGeometry, BodyBoxesAndTheReferenceOfABodylessPipe)
{
    KindObject* cube = addObject("C", makeCube(), ArCONE, nullptr);
    Vector mx, mn;
    // The maximum corner comes first and the minimum second. The cube is centred on the origin
    // with edge 1, so the corners are at 0.5 and -0.5.
    EXPECT_EQ(cube->getBoundingBox(mx, mn, 0), 1);
    EXPECT_NEAR(mx.x, 0.5, 1e-9);
    EXPECT_NEAR(mn.z, -0.5, 1e-9);

    // The Reference group below the world view holds the unit pipe of diameter 0.1.
    GenericGroupObjectL* reference = addGroup("Reference", window->getRootNode());
    // The cylinder runs from (0, 0, 0) to (1, 0, 0) with radius 0.05. Its object is named "0.1"
    // after the diameter, which is what the key "da+0.1" of the pipe below is matched with.
    BODY* unit = nullptr;
    ASSERT_TRUE(api_make_cyl_in_place(0, 0, 0, 1, 0, 0, 0.05, unit).ok());
    addObject("0.1", unit, ArPIPE, reference, window->getRootNode());
    BODY* bare = emptyBody();
    addKeyString(bare, "da+0.1");
    KindObject* pipe = addObject("P", bare, ArPIPE, nullptr);
    // Compared by pointer: the pipe is given the shared body itself, not a copy, so changing it
    // through one pipe would affect whatever else refers to it.
    EXPECT_EQ(pipe->getReferenceBody(), unit);
    pipe->setLength(2.5f);
    // The reference box is stretched along x only: 1 * 2.5 gives 2.5, while y keeps the radius
    // 0.05.
    EXPECT_EQ(pipe->getBodyBox(mx, mn), 1);
    EXPECT_NEAR(mx.x, 2.5, 1e-6);
    EXPECT_NEAR(mn.x, 0.0, 1e-9);
    EXPECT_NEAR(mx.y, 0.05, 1e-9);

    // No reference of that size: the corners keep their start values.
    BODY* other = emptyBody();
    addKeyString(other, "da+0.3");
    KindObject* lost = addObject("Q", other, ArPIPE, nullptr);
    EXPECT_EQ(lost->getReferenceBody(), nullptr);
    // The result is 1 even though no box was found. What tells the cases apart is the inverted
    // box, with its maximum of -1e10 below its minimum of 1e10.
    EXPECT_EQ(lost->getBodyBox(mx, mn), 1);
    EXPECT_EQ(mx.x, -1e10);
    EXPECT_EQ(mn.x, 1e10);
}

// A catalogue component's reference object has no name of its own: the
// component stands for the one of its library and component keys.
TEST_F(ObjectGeometry, ABodylessCatalogueComponentsBoxIsItsReferencesBox)
{
    GenericGroupObjectL* reference = addGroup("Reference", window->getRootNode());
    BODY* shared = makeCube();
    addKeyString(shared, "cl+ASME-cn+ELL90_4-oc+101");
    addObject("", shared, ArSTANDARD_COMPONENT, reference, window->getRootNode());
    // This decoy has the same cl and oc values and differs only in cn, so a lookup that ignored cn
    // could return the wrong body.
    BODY* other = makeCube();
    addKeyString(other, "cl+ASME-cn+ELL45_4-oc+101");
    addObject("", other, ArSTANDARD_COMPONENT, reference, window->getRootNode());

    BODY* bare = emptyBody();
    addKeyString(bare, "cl+ASME-cn+ELL90_4-oc+101");
    KindObject* elbow = addObject("ASME/ELL90_4", bare, ArSTANDARD_COMPONENT, nullptr);
    EXPECT_EQ(elbow->getReferenceBody(), shared);
    Vector mx, mn;
    elbow->getBodyBox(mx, mn);
    EXPECT_NEAR(mx.x, 0.5, 1e-9);
    EXPECT_NEAR(mn.z, -0.5, 1e-9);

    BODY* unknown = emptyBody();
    // The library exists in the Reference group but the component does not, and a partial match
    // must not be accepted.
    addKeyString(unknown, "cl+ASME-cn+TEE_4-oc+104");
    EXPECT_EQ(addObject("ASME/TEE_4", unknown, ArSTANDARD_COMPONENT, nullptr)->getReferenceBody(), nullptr);
}

TEST_F(ObjectGeometry, InteriorSamplesOfAUnitCube)
{
    KindObject* cube = addObject("C", makeCube(), ArCONE, nullptr);
    std::vector<Vector> points;
    // Sampling prints the box to standard output, minimum corner first, which is the reverse of
    // the order of getBoundingBox. Capturing allows the text to be checked.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cube->sampleInteriorPoints(0.5, &points));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("-0.5 -0.5 -0.5\n0.5 0.5 0.5\n"), std::string::npos);
    // Step 0.25, six cells per axis, of which the four whose centres lie inside are kept.
    ASSERT_EQ(points.size(), 64u);
    for (const Vector& p : points) {
        for (double c : {p.x, p.y, p.z}) {
            EXPECT_LT(std::fabs(c), 0.5);
            // The six cells span -0.75 to 0.75, with centres at 0.125, 0.375 and 0.625 on either
            // side of 0. The outermost lie outside the cube, which leaves 4 * 4 * 4 = 64 points.
            // Subtracting 0.125 from the others gives 0 or 0.25, a whole number of steps.
            EXPECT_NEAR(std::fabs(std::fmod(std::fabs(c) - 0.125, 0.25)), 0.0, 1e-6);
        }
    }
    // The points are placed where the body is.
    cube->applyTransform(translate_transf(SPAvector(1, 0, 0)));
    // Emptied so that the count below is that of the second sampling alone.
    points.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(cube->sampleInteriorPoints(0.5, &points));
    // The text is not needed, but the call is: it ends the capture, and GoogleTest allows only one
    // capture of standard output at a time.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(points.size(), 64u);
    for (const Vector& p : points)
        EXPECT_GT(p.x, 0.5);
    // A spacing that is no positive number, or so fine that the grid could
    // not be walked, gives nothing rather than an endless walk.
    for (double bad : {0.0, -1.0, std::nan(""), 1e-5}) {
        testing::internal::CaptureStdout();
        points.clear();
        // For 1e-5 the step would be 5e-6, which means 200000 cells along each edge of the cube
        // and about 8e15 in all. NaN needs care in the range test, since every ordered comparison
        // with it is false.
        EXPECT_FALSE(cube->sampleInteriorPoints(bad, &points));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(points.empty());
    }
    EXPECT_NE(runLogText().find("are too many for C"), std::string::npos);
}

// ---------------------------------------------------------------- menus

TEST_F(ObjectGeometry, MenuEntriesThatDoNotApplyAreHidden)
{
    // One object and the entries expected to be hidden for it; null keys mean no key string. The
    // diameter entry goes once a pipe has a "da" key. A plane loses either the attach entry or the
    // relocate and detach entries, depending on its plan. Cloning stays only for the plane below
    // the survey viewpoint.
    struct Case {
        int type;
        const char* keys;
        bool plan;
        bool survey;
        std::vector<int> hidden;
    } cases[] = {
        {ArCONE, nullptr, false, false, {MeCLONE_PLANE}},
        {ArPIPE, nullptr, false, false, {MeCLONE_PLANE}},
        {ArPIPE, "da+0.1", false, false, {MeCLONE_PLANE, MeCHANGE_DIAMETER}},
        {ArPLANE, nullptr, false, false, {MeCLONE_PLANE, MeRELOCATE_PLAN, MeDETACH_PLAN}},
        {ArPLANE, nullptr, true, false, {MeCLONE_PLANE, MeATTACH_PLAN}},
        {ArPLANE, nullptr, true, true, {MeATTACH_PLAN}},
    };
    // The survey viewpoint of a new model.
    RotVkNode* survey = window->getRootNode()->getChildNode(2);
    // The viewpoint is found by its position among the root's children, so the next check confirms
    // that child 2 is the expected one before anything is hung below it.
    ASSERT_NE(survey, nullptr);
    ASSERT_EQ(survey->getTrafficLight(), 124);
    RotVkNode* scan = new RotVkNode(window, survey, "Scan");
    for (const Case& c : cases) {
        BODY* body = makeCube();
        if (c.keys)
            addKeyString(body, c.keys);
        KindObject* o = addObject("O", body, c.type, nullptr, c.survey ? scan : node);
        o->plan = c.plan;
        // Starts all zero, and a nonzero flag means hidden. The eight slots after the last named
        // entry are searched too, so a flag set just past it would show up as a difference.
        unsigned char flags[MeDUMP_OBJECT_DETAILS + 8] = {};
        o->adjustMenuPopulationFlags(flags);
        std::vector<int> hidden;
        for (int i = 0; i < MeDUMP_OBJECT_DETAILS + 8; ++i)
            if (flags[i])
                hidden.push_back(i);
        std::vector<int> want = c.hidden;
        // The hidden entries are gathered in ascending order, so the expected list is sorted to
        // match, whatever the numeric values of the enumerators.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(hidden, want) << c.type << " " << c.plan << " " << c.survey;
    }
    // This node is local to the test and unknown to TearDown, so it is removed here while the
    // window still exists.
    delete scan;
}

// ---------------------------------------------------------------- runs

TEST_F(ObjectGeometry, FlowConnectorsOfAPipeInItsRun)
{
    GenericGroupObjectL* group = addGroup("G");
    BODY* pb = makeCube();
    ATTRIB_CONNECT* p0 = addConnector(pb, SPAposition(-0.5, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* p1 = addConnector(pb, SPAposition(0.5, 0, 0), SPAvector(1, 0, 0), 0, 1);
    KindObject* pipe = addObject("P", pb, ArPIPE, group);
    BODY* ab = makeCube();
    ATTRIB_CONNECT* a0 = addConnector(ab, SPAposition(0.5, 0, 0), SPAvector(1, 0, 0), 0, 1);
    KindObject* before = addObject("A", ab, ArPIPE, group);
    BODY* bb = makeCube();
    ATTRIB_CONNECT* b0 = addConnector(bb, SPAposition(-0.5, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    KindObject* after = addObject("B", bb, ArPIPE, group);
    // Makes the run A - P - B. The three cubes all sit at the origin and the joined ends do not
    // coincide, so it is the recorded connections and not the positions that define the run.
    inBracket([&] {
        Global3DEntity::connectConnectors(p0, a0);
        Global3DEntity::connectConnectors(p1, b0);
    });
    ATTRIB_CONNECT* in = nullptr;
    ATTRIB_CONNECT* out = nullptr;
    int inIndex = 0, outIndex = 0;
    // Without a previous object: out is the first connected end in body order, in the second.
    EXPECT_TRUE(pipe->getFlowConnectors(nullptr, nullptr, in, out, inIndex, outIndex));
    EXPECT_EQ(out, p0);
    EXPECT_EQ(in, p1);
    // The indexes are not connector ids: p0 has id 0 but index 2, and p1 has id 1 and index 1.
    EXPECT_EQ(outIndex, 2);
    EXPECT_EQ(inIndex, 1);
    // The connector leading to the previous object becomes in, though it is the later one.
    EXPECT_TRUE(pipe->getFlowConnectors(after, nullptr, in, out, inIndex, outIndex));
    EXPECT_EQ(in, p1);
    EXPECT_EQ(out, p0);
    // Naming the object on the other side reverses the flow: coming from A, the pipe is entered at
    // p0 and left at p1.
    EXPECT_TRUE(pipe->getFlowConnectors(before, nullptr, in, out, inIndex, outIndex));
    EXPECT_EQ(in, p0);
    EXPECT_EQ(out, p1);
    // A partner that is an actuator is never chosen.
    after->actuator = true;
    // Only p0 still has an acceptable partner, so it is taken as out and nothing is left for in.
    // The outputs are written even though the result is false, so callers have to look at the
    // result first.
    EXPECT_FALSE(pipe->getFlowConnectors(nullptr, nullptr, in, out, inIndex, outIndex));
    EXPECT_EQ(out, p0);
    EXPECT_EQ(in, nullptr);
    // Outside a group there is no flow.
    KindObject* loose = addObject("L", makeCube(), ArPIPE, nullptr);
    // After the call before, out still held p0; the failure has to reset both outputs to null.
    EXPECT_FALSE(loose->getFlowConnectors(nullptr, nullptr, in, out, inIndex, outIndex));
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ObjectGeometry, SingleComponentGroups)
{
    GenericGroupObjectL* one = addGroup("One");
    addObject("A", makeCube(), ArPIPE, one);
    EXPECT_TRUE(isSingleComponentGroup(one));
    GenericGroupObjectL* two = addGroup("Two");
    KindObject* first = addObject("A", makeCube(), ArSTANDARD_COMPONENT, two);
    addObject("B", makeCube(), ArPIPE, two);
    EXPECT_FALSE(isSingleComponentGroup(two));
    // The group keeps its two members, but the actuator no longer counts, which leaves the pipe as
    // the single component.
    first->actuator = true;
    EXPECT_TRUE(isSingleComponentGroup(two));
    EXPECT_FALSE(isSingleComponentGroup(nullptr));
}

TEST_F(ObjectGeometry, SignedAnglesBetweenConnectors)
{
    BODY* pb = makeCube();
    addConnector(pb, SPAposition(-0.5, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* p1 = addConnector(pb, SPAposition(0.5, 0, 0), SPAvector(1, 0, 0), 0, 1);
    KindObject* pipe = addObject("P", pb, ArPIPE, nullptr);
    BODY* qb = makeCube();
    ATTRIB_CONNECT* same = addConnector(qb, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* across = addConnector(qb, SPAposition(0, 0, 0), SPAvector(0, 1, 0), 0, 1);
    addObject("Q", qb, ArPIPE, nullptr);
    // Equal directions give pi, not 0, because connectors that meet point against each other.
    EXPECT_NEAR(pipe->getSignedAngleTo(p1, same), M_PI, 1e-12);
    EXPECT_NEAR(pipe->getSignedAngleTo(p1, across), M_PI / 2, 1e-12);
}

TEST_F(ObjectGeometry, TheBendSolverOfAnElbowBetweenTwoPipes)
{
    BODY* eb = makeCube();
    addKeyString(eb, "oc+101-ro+0.5-ri+0.3-an+90");
    ATTRIB_CONNECT* e0 = addConnector(eb, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* e1 = addConnector(eb, SPAposition(0, 0, 0), SPAvector(0, 1, 0), 0, 1);
    KindObject* elbow = addObject("E", eb, ArSTANDARD_COMPONENT, nullptr);
    // The keys and both connectors are there, yet without connected pipes the result is null.
    EXPECT_EQ(elbow->makeBendSolverForElbow(), nullptr);  // the pipes are missing
    KindObject* pipes[2];
    ATTRIB_CONNECT* ends[2] = {e0, e1};
    for (int i = 0; i < 2; ++i) {
        BODY* b = makeCube();
        // Each pipe has its near end at the origin, where both elbow connectors lie, and its far
        // end 2 away at x = -2. The far end is what pipe1OtherEnd reports.
        ATTRIB_CONNECT* near = addConnector(b, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
        addConnector(b, SPAposition(-2, 0, 0), SPAvector(-1, 0, 0), 0, 1);
        pipes[i] = addObject(i == 0 ? "P1" : "P2", b, ArPIPE, nullptr);
        inBracket([&] { Global3DEntity::connectConnectors(ends[i], near); });
    }
    testing::internal::CaptureStdout();
    BendSolver* solver = elbow->makeBendSolverForElbow();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(solver, nullptr);
    // Both radii come from the keys ro and ri: (0.5 + 0.3) / 2 = 0.4 for the bend and (0.5 - 0.3)
    // / 2 = 0.1 for the pipe. The key "an+90" is in degrees, the solver's angle in radians.
    EXPECT_NEAR(solver->bendRadius(), 0.4, 1e-12);
    EXPECT_NEAR(solver->pipeRadius(), 0.1, 1e-12);
    EXPECT_NEAR(solver->angle(), M_PI / 2, 1e-12);
    EXPECT_NEAR(solver->pipe1OtherEnd().x, -2.0, 1e-12);
    EXPECT_NE(printed.find("pipe1BendEnd: 0,0,0\npipe1OtherEnd: -2,0,0\npipe2BendEnd: 0,0,0\n"), std::string::npos);
    // Once the solver is made, the elbow and both of its pipes must stand unselected.
    EXPECT_FALSE(elbow->isSelected());
    EXPECT_FALSE(pipes[0]->isSelected());
    EXPECT_FALSE(pipes[1]->isSelected());
    // The solver belongs to the caller, who has to delete it.
    delete solver;
    KindObject* tee = addObject("T", makeCube(), ArSTANDARD_COMPONENT, nullptr);
    EXPECT_EQ(tee->makeBendSolverForElbow(), nullptr);
}

TEST_F(ObjectGeometry, TurningAboutAConnector)
{
    BODY* pb = makeCube();
    addConnector(pb, SPAposition(1, 0, 0), SPAvector(0, 0, 1), 0, 0);
    KindObject* pipe = addObject("P", pb, ArPIPE, nullptr);
    EXPECT_EQ(pipe->rotateAboutConnector(M_PI / 2, nullptr), 1);
    const double* m = pipe->matrixData();
    // The axis runs through (1, 0, 0) along z. A quarter turn about the origin would take that
    // point to (0, 1, 0), so the translation that holds it in place is (1, 0, 0) - (0, 1, 0) = (1,
    // -1, 0). The matrix is stored by columns, with the translation in elements 12 to 14.
    EXPECT_NEAR(m[12], 1.0, 1e-9);
    EXPECT_NEAR(m[13], -1.0, 1e-9);
    EXPECT_NEAR(m[0], 0.0, 1e-9);
    EXPECT_NEAR(m[1], 1.0, 1e-9);
    EXPECT_TRUE(pipe->getHasTransform());
    // The turn has to reach the kernel body as well as the object's matrix, or the two would
    // disagree about the placement.
    ASSERT_NE(pb->transform(), nullptr);
    EXPECT_NEAR(pb->transform()->transform().translation().y(), -1.0, 1e-9);
    // An actuator without its branch-point connector stays as it is.
    BODY* ab = makeCube();
    addKeyString(ab, "oc+106");
    addConnector(ab, SPAposition(1, 0, 0), SPAvector(0, 0, 1), 0, 0);
    KindObject* actuator = addObject("A", ab, ArSTANDARD_COMPONENT, nullptr);
    EXPECT_EQ(actuator->rotateAboutConnector(1.0, nullptr), 0);
    // A refused turn must leave the body untouched, without even an identity transform.
    EXPECT_EQ(ab->transform(), nullptr);
    KindObject* sphere = addObject("S", makeCube(), ArSPHERE, nullptr);
    EXPECT_EQ(sphere->rotateAboutConnector(1.0, nullptr), 0);
}

TEST_F(ObjectGeometry, DistanceBetweenEndPlanes)
{
    BODY* pb = makeCube();
    addKeyString(pb, "dd+1");
    addConnector(pb, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addConnector(pb, SPAposition(2, 0, 0), SPAvector(1, 0, 0), 0, 1);
    KindObject* pipe = addObject("P", pb, ArPIPE, nullptr);
    // Adds up the distances from each point to the end plane nearest to it: 0.3 from x = 0 and 2 -
    // 1.5 = 0.5 from x = 2 make 0.8. The call below swaps the sides, and 0.3 + 0.4 gives 0.7.
    EXPECT_NEAR(pipe->measureBetweenEndPlanes(Vector(0.3, 0.5, 0), Vector(1.5, 0.5, 0)), 0.8, 1e-6);
    EXPECT_NEAR(pipe->measureBetweenEndPlanes(Vector(1.7, 0.5, 0), Vector(0.4, 0.5, 0)), 0.7, 1e-6);
    KindObject* bare = addObject("B", makeCube(), ArPIPE, nullptr);
    // Without connectors there are no end planes, and the result is 0.
    EXPECT_EQ(bare->measureBetweenEndPlanes(Vector(), Vector()), 0.0);
}

// ---------------------------------------------------------------- printouts

TEST_F(ObjectGeometry, ConnectorItemsOfTheCsvPrintout)
{
    BODY* tb = makeCube();
    // The "ct" value is read in triples of type, id and subtype: 0,0,1 then 0,1,1 then 0,2,2. The
    // last one is why connector 0:2 is printed with subtype 2.
    addKeyString(tb, "ct+0,0,1,0,1,1,0,2,2");
    ATTRIB_CONNECT* t0 = addConnector(tb, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    addConnector(tb, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 1);
    ATTRIB_CONNECT* t2 = addConnector(tb, SPAposition(0, 0, 0), SPAvector(0, 1, 0), 0, 2);
    KindObject* tee = addObject("T", tb, ArSTANDARD_COMPONENT, nullptr);
    BODY* ab = makeCube();
    ATTRIB_CONNECT* a = addConnector(ab, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    // The comma in the name would split the CSV item, so it is expected back with a backslash
    // before it. The partner with an empty name is printed as "unnamed object".
    addObject("a,b", ab, ArPIPE, nullptr);
    BODY* ub = makeCube();
    ATTRIB_CONNECT* u = addConnector(ub, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addObject("", ub, ArPIPE, nullptr);
    inBracket([&] {
        Global3DEntity::connectConnectors(t0, a);
        Global3DEntity::connectConnectors(t2, u);
    });
    std::string printout;
    tee->writeConnectorsCsv(printout);
    EXPECT_EQ(printout,
              ",Connector,136,0:0,Id,137,0,Type,137,0,Subtype,137,1,\tConnected To,136,a\\,b"
              ",Connector,136,0:1,Id,137,1,Type,137,0,Subtype,137,1"
              ",Connector,136,0:2,Id,137,2,Type,137,0,Subtype,137,2,\tConnected To,136,unnamed object");
    // Without "ct", or with a "ct" that is no list of triples, there are no connector items.
    KindObject* pipe = addObject("P", makeCube(), ArPIPE, nullptr);
    // The pipe does have a connector, so the empty printout is due to the missing "ct" key and not
    // to a lack of connectors.
    addConnector(pipe->getBody(), SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    printout.clear();
    pipe->writeConnectorsCsv(printout);
    EXPECT_EQ(printout, "");
    BODY* bb = makeCube();
    addKeyString(bb, "ct+0,0");
    addConnector(bb, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    KindObject* bad = addObject("X", bb, ArSTANDARD_COMPONENT, nullptr);
    bad->writeConnectorsCsv(printout);
    EXPECT_EQ(printout, "");
}

TEST_F(ObjectGeometry, MacroPlaceholdersTakeThePlacedPoints)
{
    KindObject* o = addObject("M", makeCube(), ArSTANDARD_COMPONENT, nullptr);
    o->applyTransform(translate_transf(SPAvector(1, 0, 0)));
    // A point is placed by the object and multiplied by 1000: (1, 2, 3) moved by (1, 0, 0) is (2,
    // 2, 3), printed as 2000, 2000, 3000. A positive last field adds a line "3027" with that
    // number, 0 adds nothing, and -1 marks a direction.
    std::vector<MacroPlaceholder> records = {{0, Vector(1, 2, 3), 0}, {1, Vector(0, 0, 1), 5}};
    std::string out;
    EXPECT_TRUE(o->fillMacroPlaceholders(records, "A %0 B %1 C", out));
    EXPECT_EQ(out, "A 2000.000000 2000.000000 3000.000000 B 1000.000000 0.000000 1000.000000 \n3027 5 C");
    // Directions are turned but neither moved nor scaled.
    EXPECT_TRUE(o->fillMacroPlaceholders({{2, Vector(0, 0, 1), -1}}, "d %2", out));
    EXPECT_EQ(out, "d 0.000000 0.000000 1.000000");
    // "%1" is not the start of "%10".
    EXPECT_TRUE(o->fillMacroPlaceholders({{1, Vector(0, 0, 0), 0}}, "%10 %1", out));
    EXPECT_EQ(out, "%10 1000.000000 0.000000 0.000000");
    // A missing placeholder stops the filling; what was not reached stays.
    EXPECT_FALSE(o->fillMacroPlaceholders({{3, Vector(), 0}, {0, Vector(), 0}}, "%0", out));
    // The records are taken in the order given. The text has no "%3", so filling ends at the first
    // record and "%0" is never replaced, but out still receives the text.
    EXPECT_EQ(out, "%0");
}

TEST_F(ObjectGeometry, ConnectionReportsAndTheConnectorDump)
{
    GenericGroupObjectL* group = addGroup("G");
    BODY* ab = makeCube();
    ATTRIB_CONNECT* a = addConnector(ab, SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 1);
    KindObject* first = addObject("P1", ab, ArPIPE, group);
    BODY* bb = makeCube();
    ATTRIB_CONNECT* b = addConnector(bb, SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    addObject("P2", bb, ArPIPE, group);
    inBracket([&] { Global3DEntity::connectConnectors(a, b); });
    // A partner that sits on a face of its body counts as on that body.
    BODY* fb = makeCube();
    ATTRIB_CONNECT* onFace = nullptr;
    inBracket([&] {
        // The connector is attached to a face instead of the body, so finding its body means going
        // up from the face.
        onFace = ACIS_NEW ATTRIB_CONNECT(fb->lump()->shell()->face(), SPAposition(0, 0, 0), SPAvector(0, 0, -1),
                                         SPAvector(1, 0, 0), 0, 0);
    });
    addObject("P3", fb, ArPIPE, group);
    ATTRIB_CONNECT* c = addConnector(ab, SPAposition(0, 0, 1), SPAvector(0, 0, 1), 0, 0);
    inBracket([&] { Global3DEntity::connectConnectors(c, onFace); });
    // The set is global and gathers the bodies met while printing. It is emptied before the call
    // so that the counts come from it alone, and afterwards so that nothing is left for other
    // tests.
    connectedBodies().clear();
    EXPECT_TRUE(first->printConnections());
    EXPECT_EQ(connectedBodies().count(bb), 1u);
    EXPECT_EQ(connectedBodies().count(fb), 1u);
    EXPECT_EQ(runLogText().find("Connector on P1"), std::string::npos);
    connectedBodies().clear();

    setActiveThreeDrawWindow(window);
    dumpConnector(a, "Title");
    std::string log = runLogText();
    EXPECT_NE(log.find("Title\nConnector type 0 id 1 on "), std::string::npos);
    EXPECT_NE(log.find(" P1 with parentage\nG\nis connected\n connected to "), std::string::npos);
    EXPECT_NE(log.find(" P2 parentage\nG\n"), std::string::npos);
    // Owners outside the active window are not found.
    setActiveThreeDrawWindow(nullptr);
    // The connection itself is still reported from the attribute. Only the owners depend on the
    // window, and each is printed as 0 with "Object not found".
    dumpConnector(b, "");
    log = runLogText();
    EXPECT_NE(log.find("Connector type 0 id 0 on 0 Object not found for entity with parentage\nis connected\n "
                       "connected to 0 Object not found for entity parentage\n"),
              std::string::npos);
}

TEST_F(ObjectGeometry, NearestVertexOfAShownObject)
{
    KindObject* o = addObject("C", makeCube(), ArCONE, nullptr);
    o->applyTransform(translate_transf(SPAvector(2, 0, 0)));
    testing::internal::CaptureStdout();
    o->printNearestVertex();
    std::string printed = testing::internal::GetCapturedStdout();
    // The cube now spans x from 1.5 to 2.5, so the vertices nearest the origin are at (1.5, ±0.5,
    // ±0.5), at a distance of sqrt(2.25 + 0.25 + 0.25) = 1.658312395. Four vertices tie, so the
    // match stops after x. Searching backwards from position 0 tests for a prefix.
    EXPECT_EQ(printed.rfind("C 1.658312395 1.5 ", 0), 0u) << printed;
    // A deselected object counts as hidden and prints nothing at all, not even its name.
    o->deselect();
    testing::internal::CaptureStdout();
    o->printNearestVertex();
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");
}

}  // namespace
