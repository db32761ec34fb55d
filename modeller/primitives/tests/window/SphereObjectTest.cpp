/*
 * Checks sphere objects through construction, duplicate tests, information texts, copying,
 * rebuilding, export, undo and saving to a file. The fixture gives each test a new window with one
 * viewpoint node. Spheres put in that node's object list pass to the window, which deletes them,
 * while those made directly stay with the test. The export tests aim stream pointers in one shared
 * export state at local streams, so the fixture copies that state before a test and puts it back
 * afterwards.
 */
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/primitives/tests/InformationEntryCheck.h"

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/ObjectFactory.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/solids/SphereBuilder.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <memory>
#include <sstream>

namespace {

class SphereTest : public EntityTest {
protected:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
        installEntitySync();
        window = std::make_unique<threeDrawMulti_c>(true);
        node = new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        node->setName("VP1");
        saved = macroExportState();
    }
    void TearDown() override
    {
        // The test's local streams are already gone here, so the saved copy also removes the
        // pointers that still lead to them.
        macroExportState() = saved;
        // The window deletes its objects while the sync hook is still installed; the hook is
        // cleared only afterwards.
        window.reset();
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
    // A sphere held by the viewpoint's object list (the window deletes it).
    SphereObject* addSphere(const Vector& centre, double radius, const char* name)
    {
        auto* s = new SphereObject(centre, radius, node);
        s->setName(name);
        // Constructing a sphere on the node does not list it. This call hands it over, so a sphere
        // made without it must be deleted by the test.
        node->getObjectList().addTail(s);
        return s;
    }
    static void expectAt(const Vector& v, double x, double y, double z)
    {
        EXPECT_NEAR(v.x, x, 1e-9);
        EXPECT_NEAR(v.y, y, 1e-9);
        EXPECT_NEAR(v.z, z, 1e-9);
    }

    std::unique_ptr<threeDrawMulti_c> window;
    // Hangs under the window's root node and goes with the window, so it is not deleted
    // separately.
    RotVkNode* node = nullptr;
    MacroExportState saved;
};

TEST_F(SphereTest, FittedSphereReadsItsGeometryBackFromTheBody)
{
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.25, "Ball");
    ASSERT_NE(s->getBody(), nullptr);
    EXPECT_EQ(s->getType(), ArSPHERE);
    EXPECT_EQ(s->getKeyword(), "SPHERE");
    EXPECT_DOUBLE_EQ(s->getRadius(), 0.25);
    Vector c;
    expectAt(s->getCentre(c, nullptr), 1, 2, 3);
    bool found = false;
    // The snap point is the centre however far away the given point lies, and found is set to
    // true.
    expectAt(s->getSnapPoint(Vector(9, 9, 9), found), 1, 2, 3);
    EXPECT_TRUE(found);
    // A transform passed to getCentre moves the result and not the sphere: x = 1 + 10 = 11.
    const SPAtransf shift = translate_transf(SPAvector(10, 0, 0));
    expectAt(s->getCentre(c, &shift), 11, 2, 3);
    // rfind with position 0 matches at the start only, so this compares the first columns and
    // leaves the rest of the row open.
    EXPECT_EQ(s->csvPrintout(false).rfind("Name,130,Ball,Type,130,SPHERE", 0), 0u);
}

TEST_F(SphereTest, FactoryAndRebuildConstructorsTakeTheStoredBody)
{
    // The factory's sphere: the node attribute gets the sphere's fit type.
    ThreeDEntity* loaded = createObjectForBody(makeSphereBody(SPAposition(0, 0, 1), 0.5), node, ArSPHERE);
    auto* sphere = dynamic_cast<SphereObject*>(loaded);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getType(), ArSPHERE);
    const ATTRIB_NODE_PTR* a = findNodePtrAttrib(sphere->getBody());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectType, ArSPHERE);
    sphere->setName("Loaded");
    // The rebuild form takes type and name from that attribute.
    BODY* body = sphere->releaseBody();
    delete loaded;
    SphereObject rebuilt(body, node);
    EXPECT_EQ(rebuilt.getType(), ArSPHERE);
    EXPECT_STREQ(rebuilt.getName(), "Loaded");
    EXPECT_DOUBLE_EQ(rebuilt.getRadius(), 0.5);
}

TEST_F(SphereTest, SameSphereByRadiusRatioAndCentreDistance)
{
    // The smaller radius must be at least about 0.8 of the larger, in either order: 0.4 / 0.5 =
    // 0.8 passes and 0.39 / 0.5 = 0.78 fails. The centres may be 0.05 apart, a limit that itself
    // still counts as the same, but not 0.06.
    struct Case {
        double r1, r2, apart;
        bool same;
    } cases[] = {
        {0.5, 0.4, 0.04, true},
        {0.4, 0.5, 0.04, true},
        {0.5, 0.39, 0.04, false},
        {0.5, 0.5, 0.06, false},
        {0.5, 0.5, 0.05, true},
    };
    for (const Case& c : cases) {
        SphereObject a(Vector(0, 0, 0), c.r1, node);
        SphereObject b(Vector(c.apart, 0, 0), c.r2, node);
        EXPECT_EQ(a.isDuplicateOf(&b, nullptr, nullptr), c.same) << c.r1 << " " << c.r2 << " " << c.apart;
    }
    // Under the models' transforms.
    SphereObject a(Vector(0, 0, 0), 0.5, node), b(Vector(5, 0, 0), 0.5, node);
    // The third argument places the other sphere: b moves from x = 5 to 0 and falls on a. Without
    // it the centres are 5 apart and the spheres differ.
    const SPAtransf back = translate_transf(SPAvector(-5, 0, 0));
    EXPECT_FALSE(a.isDuplicateOf(&b));
    EXPECT_TRUE(a.isDuplicateOf(&b, nullptr, &back));
    // The cone object holds the same sphere geometry in the same place, so it is the kind of
    // object that rules it out, not the shape.
    ConeObject cone(makeSphereBody(SPAposition(0, 0, 0), 0.5), node);
    EXPECT_FALSE(a.isDuplicateOf(&cone, nullptr, nullptr));
}

TEST_F(SphereTest, InformationTextsNameTheirFrameAndKeepLongNames)
{
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.25, "Ball");
    GlobalVariables options(std::string("/nonexistent"));
    OptionsCommands commands(&options);
    PyxFunctionality* previous = pyxFnc;
    // The sphere gets its options through this global pointer, so changing the local options below
    // changes the texts it writes.
    pyxFnc = &commands;
    options.defaultIOUnits = 0;
    // Both texts must follow the option on each call. The loop ends with world = 1, and the
    // long-name check below relies on that.
    for (int world : {0, 1}) {
        options.ObjectInfoInWorldCoords = world;
        const std::string text = s->informationText(false);
        expectInformationEntry(text, 5, "Ball");
        const std::string ending = world ? "<br>Printout in World Frame." : "<br>Printout in Local Frame.";
        ASSERT_GT(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
        EXPECT_EQ(text.rfind("<b>Name:</b> Ball<br><b>Type of fit:</b> SPHERE<br><b>Radius:</b> ", 0), 0u);
        const std::string csv = s->csvPrintout(false);
        const std::string frame = world ? ",Transform,130,No, ,130,World Frame" : ",Transform,130,No, ,130,Local Frame";
        EXPECT_EQ(csv.substr(csv.size() - frame.size()), frame);
        EXPECT_NE(csv.find(",Radius,131,"), std::string::npos);
    }
    // A name far beyond any fixed buffer is written whole.
    const std::string longName(5000, 'n');
    s->setName(longName.c_str());
    const std::string text = s->informationText(false);
    EXPECT_NE(text.find(longName + "<br><b>Type of fit:</b> SPHERE"), std::string::npos);
    // The last ten characters are enough to tell the frames apart, since the local text would end
    // in "cal Frame.".
    EXPECT_EQ(text.substr(text.size() - 10), "rld Frame.");
    pyxFnc = previous;
}

TEST_F(SphereTest, CopyTakesBodyNameAndChildrenInOrder)
{
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.25, "Ball");
    auto* first = new SphereObject(Vector(0, 0, 0), 0.1, node);
    first->setName("first");
    auto* second = new SphereObject(Vector(0, 0, 1), 0.1, node);
    second->setName("second");
    for (SphereObject* child : {first, second}) {
        // The parent pointer and the parent's child list are separate links, and both have to be
        // set by hand.
        child->setParentEntity(s);
        s->getChildren().addTail(child);
    }
    // A null node keeps the copy on the node of the original, and the 1 brings the children along.
    std::unique_ptr<ThreeDEntity> made(s->copy(nullptr, nullptr, 1));
    auto* copy = dynamic_cast<SphereObject*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBody(), s->getBody());
    EXPECT_STREQ(copy->getName(), "Ball");
    EXPECT_EQ(copy->getHostNode(), node);
    Vector c;
    expectAt(copy->getCentre(c, nullptr), 1, 2, 3);
    std::vector<std::string> names;
    for (ThreeDEntity* child : listElements(copy->getChildren())) {
        names.push_back(child->getName());
        // The copied children must point to the copy; a pointer left on the original would tie the
        // two trees together.
        EXPECT_EQ(child->getParentEntity(), copy);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
    for (ThreeDEntity* child : listElements(copy->getChildren()))
        delete child;
    copy->getChildren().removeAll();
    // removeAll only drops the entries, so the children are still deleted one by one. The list is
    // emptied first because s lives on in the window and must not keep pointers to deleted
    // children.
    s->getChildren().removeAll();
    delete first;
    delete second;
    std::unique_ptr<ThreeDEntity> shallow(s->copy(node, nullptr, 0));
    EXPECT_EQ(shallow->getChildren().count, 0);
}

TEST_F(SphereTest, RebuildKeepsCentreRadiusAndPlacement)
{
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.25, "Ball");
    // Moves the body by a transform after it was built, so the centre goes from z = 3 to z = 4. A
    // rebuild that lost the shift would give 3, and one that applied it twice would give 5.
    ASSERT_TRUE(inBracket([&] { api_transform_entity(s->getBody(), translate_transf(SPAvector(0, 0, 1))); }).ok());
    BODY* old = s->getBody();
    s->rebuildBody();
    ASSERT_NE(s->getBody(), nullptr);
    // Only the addresses are compared; the old body is not read after the rebuild.
    EXPECT_NE(s->getBody(), old);
    EXPECT_DOUBLE_EQ(s->getRadius(), 0.25);
    ASSERT_NE(s->getBody()->transform(), nullptr);
    Vector c;
    // Where it was: the placement is not applied twice.
    expectAt(s->getCentre(c, nullptr), 1, 2, 4);
    EXPECT_STREQ(s->getName(), "Ball");
    // The new body needs its own node attribute with the fit type, since the rebuild constructor
    // reads the type from there.
    EXPECT_EQ(findNodePtrAttrib(s->getBody())->objectType, ArSPHERE);
}

TEST_F(SphereTest, ExportWritesOneRecordSetForEachMode)
{
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.5, "O'Ball");
    MacroExportState& e = macroExportState();
    e.restoreDefaultModes();
    std::ostringstream text, ddp, macro;
    e.exportTextStream = &text;
    e.ddpFile = &ddp;
    e.macroFile = &macro;
    e.quorbelMacroMode = true;
    e.labelCounter = 1;
    e.depth = 3;
    e.microStation = true;
    // All outputs are switched on together, so one call must fill the three streams, with the
    // command and the "Spheres" record both going to the text stream.
    e.ddp = e.macro = e.ascii = true;
    EXPECT_EQ(s->exportMacro(), 1);
    EXPECT_NE(text.str().find("\t MbeSendCommand \"PLACE SPHERE ICON \""), std::string::npos);
    // Lengths are scaled by 1000 here: the centre (1, 2, 3) becomes 1000 2000 3000 and the radius
    // 0.5 appears as the diameter 1000.
    EXPECT_EQ(ddp.str().rfind("003 O'Ball1\n903 1000.0000 2000.0000 3000.0000\n903 1000.0000 1000.0000\n", 0), 0u);
    // This record scales by 100 and turns the sign of y, so the centre becomes 100, -200, 300 and
    // the radius 50.
    EXPECT_NE(text.str().find(",\"Spheres\",100.0000,-200.0000,300.0000,50.0000,49.5000,"), std::string::npos);
    int dishes = 0;
    std::istringstream lines(macro.str());
    for (std::string l; std::getline(lines, l);)
        dishes += l == "NEW DISH $!Name";
    // The macro builds the sphere from two dishes, each as high as the radius (500 mm) and as wide
    // as the diameter (1000 mm).
    EXPECT_EQ(dishes, 2);
    EXPECT_NE(macro.str().find("height  500.0mm\ndiameter 1000.0mm\nori Z is x 90.0000 y 90.0000 z wrt world\n"),
              std::string::npos);

    // Not selected: nothing, and 0.
    text.str("");
    ddp.str("");
    macro.str("");
    // A new sphere starts out selected, which is why the first export wrote without any selection
    // call.
    s->deselect();
    EXPECT_EQ(s->exportMacro(), 0);
    EXPECT_EQ(text.str() + ddp.str() + macro.str(), "");
}

TEST_F(SphereTest, PlantDesignExportEndsOutsideEquipment)
{
    SphereObject* s = addSphere(Vector(0, 0, 0), 0.5, "Ball");
    MacroExportState& e = macroExportState();
    e.restoreDefaultModes();
    e.microStation = false;
    std::ostringstream macro;
    e.macroFile = &macro;
    e.quorbelMacroMode = true;
    e.macro = true;
    e.depth = 2;
    // At depth 2 the macro export throws before it has written anything, so no half-finished
    // record is left in the stream.
    EXPECT_THROW(s->exportMacro(), WrongQuorbelLevel);
    EXPECT_EQ(macro.str(), "");
    // Through the export walk the export ends with the message.
    EXPECT_EQ(ThreeDEntity::macroTraverse(s), 0);
    EXPECT_EQ(macro.str(), "");
}

TEST_F(SphereTest, BesideACatalogueComponentTheComponentWritesTheGroup)
{
    auto* group = new GenericGroupObjectL(node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    node->getObjectList().addTail(group);
    auto* s = new SphereObject(Vector(0, 0, 0), 0.5, node);
    auto* component = new StandardComponent(makeCube(), node);
    // The casts give both pointers one type; a braced list of two different pointer types would
    // not compile in this loop.
    for (Global3DEntity* member : {static_cast<Global3DEntity*>(s), static_cast<Global3DEntity*>(component)}) {
        member->setParentEntity(group);
        group->getChildren().addTail(member);
        node->getObjectList().addTail(member);
    }
    MacroExportState& e = macroExportState();
    e.restoreDefaultModes();
    e.microStation = false;
    std::ostringstream ddp;
    e.ddp = true;
    e.ddpFile = &ddp;
    e.depth = 5;
    // Of the three settings tried, only depth 5 with the component export inactive makes the
    // sphere stand back. Activating that export, or going to depth 4, makes it write again.
    EXPECT_EQ(s->exportMacro(), 0);
    EXPECT_EQ(ddp.str(), "");
    e.componentExportActive = true;
    EXPECT_EQ(s->exportMacro(), 1);
    EXPECT_NE(ddp.str(), "");
    e.componentExportActive = false;
    e.depth = 4;
    EXPECT_EQ(s->exportMacro(), 1);
    // The members are also in the viewpoint's list, through which the window deletes them, so the
    // group gives up its pointers first.
    group->getChildren().removeAll();
}

TEST_F(SphereTest, SavedAndOpenedAgainAndThroughUndoAndRedo)
{
    window->setHistoryLevel(100);
    // This first state has no sphere. With the two noted below there are three states, so two undo
    // steps lead back to the empty list.
    window->noteHistoryState(1);
    SphereObject* s = addSphere(Vector(1, 2, 3), 0.25, "Ball");
    window->noteHistoryState(1);
    s->rebuildBody();
    s->setName("Ball 2");
    window->noteHistoryState(1);

    // Looks the sphere up afresh after every step instead of trusting s. It returns null for more
    // than one sphere as well as for none, so a duplicate left by undo or redo fails too.
    auto onlySphere = [](RotVkNode* n) -> SphereObject* {
        SphereObject* found = nullptr;
        int count = 0;
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            if (auto* sphere = dynamic_cast<SphereObject*>(e)) {
                found = sphere;
                ++count;
            }
        return count == 1 ? found : nullptr;
    };
    // A failed ASSERT in here leaves only the lambda, and the test itself goes on.
    auto expectBall = [&](SphereObject* sphere, const char* name) {
        ASSERT_NE(sphere, nullptr);
        EXPECT_STREQ(sphere->getName(), name);
        EXPECT_EQ(sphere->getType(), ArSPHERE);
        EXPECT_DOUBLE_EQ(sphere->getRadius(), 0.25);
        Vector c;
        expectAt(sphere->getCentre(c, nullptr), 1, 2, 3);
    };

    ASSERT_NE(window->undo(), 0);
    expectBall(onlySphere(node), "Ball");
    ASSERT_NE(window->undo(), 0);
    EXPECT_EQ(node->getObjectList().count, 0);
    ASSERT_NE(window->redo(), 0);
    expectBall(onlySphere(node), "Ball");
    ASSERT_NE(window->redo(), 0);
    expectBall(onlySphere(node), "Ball 2");

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = suitePath(folder.path().toStdString()) + "\\spheres.sat";
    ASSERT_TRUE(window->saveModelFile(path));
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c reopened(false);
    reopened.loadModel(reader);
    RotVkNode* viewpoint = nullptr;
    // The reopened window has its own nodes, so the viewpoint is found by name. The null check
    // comes first because a node may have no name, and the std::string makes the comparison one of
    // text and not of addresses.
    for (int i = 0; i < reopened.getRootNode()->getChildCount(); ++i)
        if (RotVkNode* child = reopened.getRootNode()->getChildNode(i); child->getName() && child->getName() == std::string("VP1"))
            viewpoint = child;
    ASSERT_NE(viewpoint, nullptr);
    expectBall(onlySphere(viewpoint), "Ball 2");
}

}  // namespace

namespace {

TEST_F(SphereTest, BodyCentreRuleServesSpheresAndPointsAlike)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_sphere(SPAposition(1, 2, 3), 0.01, body).ok());
    Vector c;
    expectAt(sphereBodyCentre(body, c, nullptr), 1, 2, 3);
    ASSERT_TRUE(inBracket([&] { api_transform_entity(body, translate_transf(SPAvector(0, 0, 1))); }).ok());
    expectAt(sphereBodyCentre(body, c, nullptr), 1, 2, 4);
    const SPAtransf identity;
    // A given transform replaces the body's own instead of adding to it: the identity brings z
    // back from 4 to 3, while null uses the body's own.
    expectAt(sphereBodyCentre(body, c, &identity), 1, 2, 3);
    BODY* cube = makeCube();
    // A body without a sphere and a null body both yield the origin instead of failing.
    expectAt(sphereBodyCentre(cube, c, nullptr), 0, 0, 0);
    expectAt(sphereBodyCentre(nullptr, c, nullptr), 0, 0, 0);
    // No object owns these two bodies, so the test deletes them itself.
    inBracket([&] {
        api_del_entity(body);
        api_del_entity(cube);
    });
}

}  // namespace
