// Registration of a viewpoint by matched objects on real objects and nodes:
// the geometry read from points, pipes, planes and spheres, the lists of the
// "Viewpoint Registration" window with their drops and menus, picking pairs,
// verifying, registering and unregistering, and objects and viewpoints that
// go away while they are listed.

#include "ModelTreeFixture.h"

#include "modeller/dialogs/RegistrationTablePopUp.h"
#include "modeller/model/ObjectRegistration.h"
#include "modeller/model/RegistrationTable.h"
#include "modeller/view3d/dialogs/RegistrationWindowsInstall.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/ListViewIcons.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/solids/SphereBuilder.h"

#include <Eigen/Geometry>

#include <QApplication>
#include <QLineEdit>
#include <QTextEdit>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;

// A static that lives as long as the process, which is why SetUp clears it. Each element holds the
// text and the kind, 0 for the refusals and failures in these tests and 1 for a successful
// registration.
Messages& shown()
{
    static Messages m;
    return m;
}

// Takes the place of the message box and answers 1 at once, so no test waits for a click. A null
// text is stored as an empty one, because a std::string must not be built from null.
int recordMessage(const char* text, int kind)
{
    shown().emplace_back(text != nullptr ? text : "", kind);
    return 1;
}

// The window's picks, answered in order; an exhausted script answers Esc.
struct Pick {
    ThreeDEntity* object;
    int expectedType;
};
std::deque<Pick>& picks()
{
    static std::deque<Pick> p;
    return p;
}
std::vector<int>& askedTypes()
{
    static std::vector<int> t;
    return t;
}
// The type is noted before the script is looked at, so a pick that ends with Esc is recorded too:
// five scripted picks leave six types in the picking test.
ThreeDEntity* scriptedPick(threeDrawClass_c*, int fitType)
{
    askedTypes().push_back(fitType);
    if (picks().empty())
        return nullptr;
    ThreeDEntity* object = picks().front().object;
    picks().pop_front();
    return object;
}

Vector vec(const Eigen::Vector3d& p) { return Vector(p.x(), p.y(), p.z()); }

// Prepares a window with a reference viewpoint and a second viewpoint opened for registration.
// Objects are described by world positions and built in the frame of their node, as if the second
// viewpoint already stood at R and t, while its real placement is still zero. A correct
// registration therefore has to find exactly R and t.
class ObjectRegistrationTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        // Widgets are created further down, and these need an application to exist first.
        testApplication();
        ModelTreeTest::SetUp();
        shown().clear();
        picks().clear();
        askedTypes().clear();
        // The message entry and the pick function are shared by the whole process, so the earlier
        // values are kept here and put back in TearDown.
        previousBox = setMessageBoxEntry(recordMessage);
        previousPick = objectPickFunction();
        status = std::make_unique<QTextEdit>();
        // Only the status field is handed over. The prompts of the picking loop end up in it and
        // are read by statusText().
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        // The table's lists reach it through the browser's hooks, as the
        // program's start-up fills them.
        installRegistrationHooks();
        window = std::make_unique<threeDrawMulti_c>(false);
        // The registration window's title is built from the base name of this path, "plant".
        window->setFileName("C:/models/site/plant.wzm");
        reference = addViewpoint(*window, "Reference");
        viewpoint = addViewpoint(*window, "Scan-7");
        openObjectRegistration(viewpoint);
        table = currentRegistrationTable();
        // A fatal failure in SetUp keeps the test body from running, so the tests use table
        // without checking it again.
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        objectPickFunction() = previousPick;
        // The window is destroyed while the status field and the recording message entry are still
        // in place. The field is then unregistered before it is deleted, so that the main window
        // keeps no pointer to it.
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        setMessageBoxEntry(previousBox);
        ModelTreeTest::TearDown();
    }

    // The pose of the viewpoint's scan in the world: objects are made in the
    // viewpoint's frame at the world positions carried back by it.
    Eigen::Matrix3d R = Eigen::AngleAxisd(0.4, Eigen::Vector3d(0.2, -0.3, 1).normalized()).toRotationMatrix();
    // Together with the turn of 0.4 radians about a slanted axis this gives a pose without a zero
    // component, so a swapped axis or a wrong sign shows up in the result.
    Eigen::Vector3d t{3, -1, 0.5};
    // A world position in the frame of node: through the placements of its
    // viewpoint and scan node, the viewpoint being registered at its pose.
    Eigen::Vector3d local(const RotVkNode* node, const Eigen::Vector3d& world) const
    {
        // Gathered from the node upwards and ended at level 1, so the world view's own placement
        // is left out.
        std::vector<const RotVkNode*> chain;
        for (const RotVkNode* n = node; n != nullptr && n->getLevel() >= 1; n = n->getParentNode())
            chain.push_back(n);
        Eigen::Vector3d p = world;
        // Undone from the outside in. If a scan node S hangs in a viewpoint V, a world point is
        // V(S(p)), so V has to be inverted first and S after it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Eigen::Matrix3d turn = R;
            Eigen::Vector3d shift = t;
            // The viewpoint being registered still has its old placement, so the pose to be found
            // is used for it. The other nodes are taken as they are placed at this moment.
            if (*it != viewpoint) {
                const Vector& r = (*it)->getRotation();
                const Vector& tr = (*it)->getTranslation();
                const Eigen::Vector3d axis(r.x, r.y, r.z);
                // The rotation vector is axis times angle. A zero vector has no direction to
                // normalize and means no turn.
                turn = axis.norm() > 0 ? Eigen::AngleAxisd(axis.norm(), axis.normalized()).toRotationMatrix()
                                       : Eigen::Matrix3d::Identity();
                shift = Eigen::Vector3d(tr.x, tr.y, tr.z);
            }
            // Inverts world = turn * p + shift. The transpose serves as the inverse because turn
            // is a pure rotation.
            p = turn.transpose() * (p - shift);
        }
        return p;
    }

    // Names the object and puts it in the node's object list. It does not set the host node: the
    // objects made below get theirs through the constructor, and other() assigns it by hand.
    template <class T>
    T* hang(T* object, RotVkNode* node, const char* name)
    {
        object->setName(name);
        node->getObjectList().addTail(object);
        return object;
    }
    PointObject* point(RotVkNode* node, const Eigen::Vector3d& world, const char* name)
    {
        const Eigen::Vector3d p = local(node, world);
        return hang(new PointObject(vec(p), node, name), node, name);
    }
    PipeObject* pipe(RotVkNode* node, const Eigen::Vector3d& a, const Eigen::Vector3d& b, const char* name)
    {
        // Both ends go through the same rigid transform, so the pipe keeps its length in every
        // frame.
        const Eigen::Vector3d pa = local(node, a), pb = local(node, b);
        return hang(new PipeObject(vec(pa), vec(pb), Vector(1, 0, 0), 0.05, node, name, nullptr, "4"), node, name);
    }
    PlaneObject* plane(RotVkNode* node, const std::vector<Eigen::Vector3d>& corners, const char* name)
    {
        std::vector<SPAposition> at;
        // The corners are carried over one by one. A rigid move keeps them in one plane and in the
        // same order.
        for (const auto& c : corners) {
            const Eigen::Vector3d p = local(node, c);
            at.emplace_back(p.x(), p.y(), p.z());
        }
        return hang(new PlaneObject(makePolygonSheet(at.data(), static_cast<int>(at.size())), node), node, name);
    }
    SphereObject* sphere(RotVkNode* node, const Eigen::Vector3d& centre, const char* name)
    {
        // Only the centre has to be carried over, since a turn does not change a sphere.
        const Eigen::Vector3d c = local(node, centre);
        return hang(new SphereObject(makeSphereBody(SPAposition(c.x(), c.y(), c.z()), 0.3), node), node, name);
    }
    // Makes an object that has a type number but no real geometry, for the drops that are refused
    // by type alone.
    TestObject* other(RotVkNode* node, int type, const char* name)
    {
        auto* object = new TestObject(name, type);
        object->assignHostNode(node);
        node->getObjectList().addTail(object);
        return object;
    }

    // A pair dropped into the lists from the nodes' lists.
    void dropPair(ThreeDEntity* unregistered, ThreeDEntity* ref)
    {
        // A pair is formed by position, the nth entry of one list with the nth of the other, so
        // both drops have to succeed. The asserts leave only this helper: a failed first drop
        // skips the second, but the calling test goes on.
        ASSERT_TRUE(copyEntityToRegTable(unregistered->getHostNode(), table->getUnregisteredList(), unregistered));
        ASSERT_TRUE(copyEntityToRegTable(ref->getHostNode(), table->getReferenceList(), ref));
    }
    // The registered scene: three points, two pipes and a plane of the site.
    void matchedScene()
    {
        // Six pairs are dropped in this order: three points that do not lie on one line, a pipe, a
        // plane and a sphere. The success message and the list count checked later depend on that
        // number.
        const std::vector<Eigen::Vector3d> pts = {{10, 0, 0}, {12, 4, 1}, {8, 6, 2}};
        for (int i = 0; i < 3; ++i) {
            const std::string n = "P" + std::to_string(i);
            // Both points get the same world position, but their stored coordinates differ because
            // each is expressed in the frame of its own node.
            dropPair(point(viewpoint, pts[static_cast<std::size_t>(i)], n.c_str()),
                     point(reference, pts[static_cast<std::size_t>(i)], n.c_str()));
        }
        dropPair(pipe(viewpoint, {5, 5, 0}, {5, 5, 3}, "Pipe-1"), pipe(reference, {5, 5, 0}, {5, 5, 3}, "Pipe-1"));
        const std::vector<Eigen::Vector3d> floor = {{0, 0, 0.2}, {9, 0, 0.2}, {9, 9, 0.2}, {0, 9, 0.2}};
        dropPair(plane(viewpoint, floor, "Floor"), plane(reference, floor, "Floor"));
        dropPair(sphere(viewpoint, {1, 2, 3}, "Ball"), sphere(reference, {1, 2, 3}, "Ball"));
    }

    // The viewpoint's objects carried into the world view's frame.
    MatchedObjects unregisteredInWorld() const
    {
        // The geometry is read through the viewpoint's current placement, so the result changes
        // once it has been registered. The order is that of the list, which makes points[1] the
        // second point dropped.
        std::vector<ThreeDEntity*> objects;
        table->getUnregisteredList()->collectObjects(objects);
        return matchedGeometry(objects, viewpoint->getWorldView());
    }
    MatchedObjects referencesInWorld() const
    {
        std::vector<ThreeDEntity*> objects;
        table->getReferenceList()->collectObjects(objects);
        return matchedGeometry(objects, viewpoint->getWorldView());
    }
    // Reads the names from the list's own entries, while rows() reads the text in the widget.
    // Comparing both with the same expectation shows that the data and the display agree.
    std::vector<std::string> names(RegistrationListView* list) const
    {
        std::vector<std::string> out;
        for (RegistrationEntity* e : list->getEntries())
            out.emplace_back(e->getObject()->getName());
        return out;
    }
    std::vector<std::string> rows(RegistrationListView* list) const
    {
        std::vector<std::string> out;
        GenericListView* view = list->getListView();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            out.push_back(view->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    std::string statusText() const { return status->toPlainText().toStdString(); }

    std::unique_ptr<QTextEdit> status;
    MessageBoxEntry previousBox = nullptr;
    ObjectPickFunction previousPick = nullptr;
    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* reference = nullptr;
    RotVkNode* viewpoint = nullptr;
    RegistrationTable* table = nullptr;
};

// The icon a row of the entry's object shows as matched or mismatched.
QImage expectedIcon(RegistrationEntity* entry, bool match)
{
    // The match and mismatch arguments are opposites, so flipping match gives the other icon for
    // the same object. If there is no pixmap the image is null.
    ThreeDEntity* o = entry->getObject();
    const QPixmap* pixmap = chooseListIcon(o->getType(), o->getEntityKind(), o->isEnabled(), o->isSelected(), false,
                                           match, !match, o->hasPlan(), false, 0);
    return pixmap != nullptr ? pixmap->toImage() : QImage();
}
QImage rowIcon(RegistrationEntity* entry)
{
    const QIcon icon = entry->getTreeItem()->icon(0);
    // Takes the pixmap at a size the icon really has, so nothing is scaled and the images can be
    // compared by content. An icon without sizes gives a null image.
    const QList<QSize> sizes = icon.availableSizes();
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.front()).toImage();
}

TEST_F(ObjectRegistrationTest, OpeningShowsTheViewpointInTheWindowWithEmptyLists)
{
    RegistrationTablePopUp* popUp = registrationTablePopUp(*table);
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->getFrame()->isVisible());
    EXPECT_EQ(popUp->getFrame()->title().toStdString(), "plant [registration]");
    EXPECT_EQ(popUp->getViewpointName().toStdString(), "Scan-7");
    EXPECT_EQ(table->getParentNode(), viewpoint);
    ASSERT_NE(table->getReferenceList()->getListView(), nullptr);
    EXPECT_EQ(table->getReferenceList()->getListView()->headerItem()->text(0).toStdString(), "Reference");
    EXPECT_EQ(table->getUnregisteredList()->getListView()->headerItem()->text(0).toStdString(), "Unregistered");

    // A second viewpoint reuses the window and its lists, emptied.
    dropPair(point(viewpoint, {1, 1, 1}, "A"), point(reference, {1, 1, 1}, "A"));
    // The addresses are kept to show after the second opening that the same widgets are still in
    // use, not new ones with the same look.
    GenericListView* views[] = {table->getReferenceList()->getListView(),
                                table->getUnregisteredList()->getListView()};
    RotVkNode* second = addViewpoint(*window, "Scan-8");
    // Dismissed first, so that registering the second viewpoint has to bring the window back up by
    // itself.
    popUp->dismiss();
    second->registerWithObjects();
    EXPECT_EQ(currentRegistrationTable(), table);
    EXPECT_EQ(registrationTablePopUp(*table), popUp);
    EXPECT_TRUE(popUp->getFrame()->isVisible());
    EXPECT_EQ(popUp->getViewpointName().toStdString(), "Scan-8");
    EXPECT_EQ(table->getReferenceList()->getListView(), views[0]);
    EXPECT_EQ(table->getUnregisteredList()->getListView(), views[1]);
    EXPECT_EQ(table->getReferenceList()->count(), 0);
    EXPECT_EQ(table->getUnregisteredList()->getListView()->topLevelItemCount(), 0);
    EXPECT_EQ(table->getParentNode(), second);
}

TEST_F(ObjectRegistrationTest, RegisterMovesTheViewpointSoItsObjectsLieOnTheirReferences)
{
    matchedScene();
    ASSERT_TRUE(table->registerObjects());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], (std::pair<std::string, int>(
                              "The registration was successful.\n6 matches were used to compute the transformation.",
                              1)));
    // The viewpoint stores its rotation as axis times angle, so R is brought to the same form
    // before the two are compared. The vector has a length of 0.4.
    const Eigen::AngleAxisd expected(R);
    const Vector& r = viewpoint->getRotation();
    EXPECT_LT((Eigen::Vector3d(r.x, r.y, r.z) - expected.angle() * expected.axis()).norm(), 1e-6);
    const Vector& tr = viewpoint->getTranslation();
    EXPECT_LT((Eigen::Vector3d(tr.x, tr.y, tr.z) - t).norm(), 1e-6);
    EXPECT_EQ(viewpoint->getViewStatic(), 1);
    EXPECT_TRUE(table->hasRegistered());
    // Carried by the viewpoint's new placement, every object lies on its reference.
    const MatchedObjects moved = unregisteredInWorld();
    // Both sets are already in the world frame, so an identity rotation and a zero shift ask
    // whether they coincide as they stand.
    EXPECT_TRUE(objectsCoincide(referencesInWorld(), moved, Eigen::Matrix3d::Identity(), Eigen::Vector3d::Zero()));
    EXPECT_LT((moved.points[1] - Eigen::Vector3d(12, 4, 1)).norm(), 1e-6);
    // The lists stay for another run.
    EXPECT_EQ(table->getReferenceList()->count(), 6);
}

TEST_F(ObjectRegistrationTest, PlacedViewpointsAndScanNodesAreReadThroughTheirPlacements)
{
    // The references stand in a viewpoint that is placed itself; some of
    // the viewpoint's objects hang on a placed scan node of it.
    reference->setTransform(Vector(0, 0, 0.7), Vector(-4, 2, 1));
    // The placement has to be final before any point is made: local() reads it at that moment, and
    // a later change would carry the finished points along.
    reference->refreshMatrices();
    auto* scan = new RotVkNode(window.get(), viewpoint, "ImageNode");
    scan->setTransform(Vector(0.1, -0.2, 0.3), Vector(0.5, 0.5, -0.2));
    scan->refreshMatrices();
    const std::vector<Eigen::Vector3d> pts = {{10, 0, 0}, {12, 4, 1}, {8, 6, 2}, {9, 9, 9}};
    // Points 0 and 2 hang on the scan node and points 1 and 3 directly on the viewpoint, so the
    // solver gets objects from two different frames in one list.
    for (std::size_t i = 0; i < pts.size(); ++i)
        dropPair(point(i % 2 == 0 ? scan : viewpoint, pts[i], "P"), point(reference, pts[i], "P"));
    dropPair(pipe(scan, {5, 5, 0}, {5, 5, 3}, "Pipe-1"), pipe(reference, {5, 5, 0}, {5, 5, 3}, "Pipe-1"));
    ASSERT_TRUE(table->registerObjects());
    // The return value is also true when the solver fails, so only the kind of the message tells
    // whether the viewpoint was registered.
    EXPECT_EQ(shown().back().second, 1) << shown().back().first;
    const Vector& tr = viewpoint->getTranslation();
    // The scan node's own shift must not leak into the result: the viewpoint alone has to end at
    // t.
    EXPECT_LT((Eigen::Vector3d(tr.x, tr.y, tr.z) - t).norm(), 1e-6);
    const MatchedObjects moved = unregisteredInWorld();
    EXPECT_TRUE(objectsCoincide(referencesInWorld(), moved, Eigen::Matrix3d::Identity(), Eigen::Vector3d::Zero()));
    EXPECT_LT((moved.points[0] - Eigen::Vector3d(10, 0, 0)).norm(), 1e-6);
}

TEST_F(ObjectRegistrationTest, UnregisterTakesBackOnlyTheLatestRegistration)
{
    matchedScene();
    ASSERT_TRUE(table->registerObjects());
    // Copies of the values, needed as a yardstick after the viewpoint has been moved again.
    const Vector afterFirstR = viewpoint->getRotation(), afterFirstT = viewpoint->getTranslation();
    // A nudge by hand, then a second registration puts it back.
    viewpoint->setTransform(afterFirstR, afterFirstT + Vector(0.02, 0, 0));
    viewpoint->refreshMatrices();
    ASSERT_TRUE(table->registerObjects());
    EXPECT_LT(vectorLength(viewpoint->getTranslation() - afterFirstT), 1e-6);
    // The saved placement is the one from just before the latest run, that is the nudged one, and
    // not the zero placement from before the first run.
    EXPECT_LT(vectorLength(table->getSavedTranslation() - (afterFirstT + Vector(0.02, 0, 0))), 1e-9);

    ASSERT_TRUE(table->unregisterObjects());
    // Taking back the second registration leaves the viewpoint 0.02 off in x, as it was after the
    // nudge. The first registration stays in force.
    EXPECT_LT(vectorLength(viewpoint->getTranslation() - (afterFirstT + Vector(0.02, 0, 0))), 1e-9);
    EXPECT_LT(vectorLength(viewpoint->getRotation() - afterFirstR), 1e-9);
    EXPECT_EQ(table->getReferenceList()->count(), 0);
    EXPECT_EQ(table->getUnregisteredList()->count(), 0);
    EXPECT_FALSE(table->hasRegistered());

    // Unregister with nothing registered only empties the lists.
    dropPair(point(viewpoint, {1, 1, 1}, "A"), point(reference, {1, 1, 1}, "A"));
    const Vector before = viewpoint->getTranslation();
    // The registration was already taken back, so the saved placement must not be applied a second
    // time. The call still succeeds and the viewpoint stays where it is.
    ASSERT_TRUE(table->unregisterObjects());
    EXPECT_LT(vectorLength(viewpoint->getTranslation() - before), 1e-12);
    EXPECT_EQ(table->getUnregisteredList()->count(), 0);
    EXPECT_EQ(table->getUnregisteredList()->getListView()->topLevelItemCount(), 0);
}

TEST_F(ObjectRegistrationTest, SolverFailuresShowTheirMessageAndLeaveTheViewpoint)
{
    // One pipe each: too few; points in a line: not enough information.
    dropPair(pipe(viewpoint, {0, 0, 0}, {0, 0, 4}, "Pipe"), pipe(reference, {0, 0, 0}, {0, 0, 4}, "Pipe"));
    // Returns true although nothing gets registered. The false result belongs to lists that do not
    // pass verification, and these do: one entry each, of the same type.
    ASSERT_TRUE(table->registerObjects());
    table->clearLists();
    for (int i = 0; i < 3; ++i)
        dropPair(point(viewpoint, {1.0 * i, 1.0 * i, 0}, "L"), point(reference, {1.0 * i, 1.0 * i, 0}, "L"));
    // The points (0,0,0), (1,1,0) and (2,2,0) lie on one line. A turn about that line leaves all
    // of them in place, so the rotation cannot be determined.
    ASSERT_TRUE(table->registerObjects());
    table->clearLists();
    // A reference half a metre away from where the pair's others put it.
    dropPair(point(viewpoint, {0, 0, 0}, "A"), point(reference, {0, 0, 0}, "A"));
    dropPair(point(viewpoint, {5, 0, 0}, "B"), point(reference, {5, 0, 0}, "B"));
    // A and C are 5 apart in the viewpoint but 5.5 apart in the reference, and no rigid move can
    // change a distance.
    dropPair(point(viewpoint, {0, 5, 0}, "C"), point(reference, {0, 5.5, 0}, "C"));
    ASSERT_TRUE(table->registerObjects());
    EXPECT_EQ(shown(), (Messages{{"Lists do not contain enough objects!\nAdd further matches and try again.", 0},
                                 {"The given matches do not provide enough information!\nAdd further matches and "
                                  "try again.",
                                  0},
                                 {"The objects in the lists do not match or are too noisy!\nCheck objects and try "
                                  "again.",
                                  0}}));
    // Compared with exactly zero: a failed solve must not write any placement, not even a tiny
    // one.
    EXPECT_EQ(vectorLength(viewpoint->getRotation()), 0.0);
    EXPECT_EQ(vectorLength(viewpoint->getTranslation()), 0.0);
    EXPECT_FALSE(table->hasRegistered());
}

TEST_F(ObjectRegistrationTest, VerificationFailsInOrderAndMarksThePairsItChecked)
{
    // Empty lists: the reference list is checked first; no solve, no move.
    EXPECT_FALSE(table->registerObjects());
    PointObject* a = point(viewpoint, {1, 0, 0}, "A");
    // Now only the unregistered list has an entry. The missing reference is reported as before,
    // because that list is looked at first.
    ASSERT_TRUE(copyEntityToRegTable(viewpoint, table->getUnregisteredList(), a));
    EXPECT_FALSE(table->verifyMatchings());
    ASSERT_TRUE(copyEntityToRegTable(reference, table->getReferenceList(), point(reference, {1, 0, 0}, "A")));
    ASSERT_TRUE(copyEntityToRegTable(reference, table->getReferenceList(), point(reference, {2, 0, 0}, "B")));
    // One entry stands against two, so with both lists filled the count is what fails.
    EXPECT_FALSE(table->verifyMatchings());
    table->getReferenceList()->deleteAll();
    table->getUnregisteredList()->deleteAll();
    EXPECT_FALSE(table->verifyMatchings());

    // A pipe paired with a plane: the first pair matched, the second not.
    dropPair(point(viewpoint, {1, 0, 0}, "A"), point(reference, {1, 0, 0}, "A"));
    dropPair(pipe(viewpoint, {0, 0, 0}, {0, 0, 3}, "Pipe"),
             plane(reference, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, "Plane"));
    dropPair(point(viewpoint, {2, 0, 0}, "B"), point(reference, {2, 0, 0}, "B"));
    // Three entries in each list pass the count, and the pairs are then compared by type from the
    // front until one fails.
    EXPECT_FALSE(table->verifyMatchings());
    const auto ref = table->getReferenceList()->getEntries();
    const auto unreg = table->getUnregisteredList()->getEntries();
    EXPECT_EQ(rowIcon(ref[0]), expectedIcon(ref[0], true));
    EXPECT_EQ(rowIcon(unreg[0]), expectedIcon(unreg[0], true));
    EXPECT_EQ(rowIcon(ref[1]), expectedIcon(ref[1], false));
    EXPECT_EQ(rowIcon(unreg[1]), expectedIcon(unreg[1], false));
    // Shows that the two icons differ for this object. If they were the same picture, the checks
    // above would pass whatever the row displayed.
    EXPECT_NE(rowIcon(unreg[1]), expectedIcon(unreg[1], true));
    // The pair after the failing one is not checked.
    EXPECT_NE(rowIcon(ref[2]), expectedIcon(ref[2], true));

    // An unregistered object that has since moved out of the viewpoint.
    table->clearLists();
    PointObject* moved = point(viewpoint, {3, 0, 0}, "M");
    dropPair(moved, point(reference, {3, 0, 0}, "M"));
    // The entry was dropped while the object still belonged to the viewpoint, so the check made on
    // dropping could not refuse it. Verification has to look at the host node again.
    moved->assignHostNode(reference);
    EXPECT_FALSE(table->registerObjects());
    // The types agree, so the row is already marked as matched when the check of the host node
    // fails.
    EXPECT_EQ(rowIcon(table->getUnregisteredList()->getEntries()[0]),
              expectedIcon(table->getUnregisteredList()->getEntries()[0], true));

    // One message for each failed call, in the order of the calls: both lists empty, no reference,
    // unequal counts, both empty again, a type mismatch and an object of another viewpoint.
    EXPECT_EQ(shown(), (Messages{
                           {"There are no objects to reference against!\nVerification failed.", 0},
                           {"There are no objects to reference against!\nVerification failed.", 0},
                           {"There must be the same number of objects in each list!\nVerification failed.", 0},
                           {"There are no objects to reference against!\nVerification failed.", 0},
                           {"One or more objects do not match!\nVerification failed.", 0},
                           {"Unregistered objects must be from\nthe Viewpoint you want to register!\nVerification "
                            "failed.",
                            0},
                       }));
    // Only the reference list empty is a different message.
    table->clearLists();
    ASSERT_TRUE(copyEntityToRegTable(reference, table->getReferenceList(), point(reference, {1, 0, 0}, "A")));
    EXPECT_FALSE(table->verifyMatchings());
    EXPECT_EQ(shown().back().first, "There are no objects to register!\nVerification failed.");
}

TEST_F(ObjectRegistrationTest, DropsRefuseCloudsGroupsAndForeignObjects)
{
    const std::pair<int, const char*> refused[] = {
        {ArCLOUD, "Cannot register using clouds!\nSelect ordinary objects and try again."},
        {ArCOMPOSITE_GROUP, "Cannot register using composites or flows!\nSelect ordinary objects and try again."},
        {ArPIPE_FLOW, "Cannot register using composites or flows!\nSelect ordinary objects and try again."},
    };
    // Each type is tried on both lists with an object that belongs to the viewpoint, so the type
    // is the only reason left for the unregistered list to refuse it.
    for (const auto& [type, text] : refused)
        for (RegistrationListView* list : {table->getReferenceList(), table->getUnregisteredList()}) {
            shown().clear();
            EXPECT_FALSE(copyEntityToRegTable(viewpoint, list, other(viewpoint, type, "G")));
            EXPECT_EQ(shown(), (Messages{{text, 0}}));
            EXPECT_EQ(list->count(), 0);
        }

    // An object of another viewpoint: refused by the unregistered list only.
    shown().clear();
    PointObject* foreign = point(reference, {1, 2, 3}, "F");
    EXPECT_FALSE(copyEntityToRegTable(reference, table->getUnregisteredList(), foreign));
    EXPECT_EQ(shown(),
              (Messages{{"Object must be from the Viewpoint you want to register!\nPlease correct and try again.", 0}}));
    EXPECT_EQ(table->getUnregisteredList()->count(), 0);
    EXPECT_TRUE(copyEntityToRegTable(reference, table->getReferenceList(), foreign));
    // The same object may be entered twice: the second drop is accepted and gets its own entry and
    // its own row.
    EXPECT_TRUE(copyEntityToRegTable(reference, table->getReferenceList(), foreign));
    EXPECT_EQ(names(table->getReferenceList()), (std::vector<std::string>{"F", "F"}));
    EXPECT_EQ(rows(table->getReferenceList()), (std::vector<std::string>{"F", "F"}));

    // Through the list views' hook: rows that are no object of the model
    // (a node, an entry of the other registration list) are refused silently.
    shown().clear();
    auto copy = listEntityHooks().copyEntityToRegTable;
    ASSERT_NE(copy, nullptr);
    RegistrationEntity* entry = table->getReferenceList()->getEntries()[0];
    EXPECT_FALSE(copy(table->getReferenceList(), table->getUnregisteredList(), entry));
    EXPECT_FALSE(copy(viewpoint, table->getUnregisteredList(), reference));
    EXPECT_TRUE(copy(viewpoint, table->getUnregisteredList(), point(viewpoint, {0, 0, 0}, "Own")));
    // Covers all three calls: the two refusals give no message, and neither does the accepted
    // drop.
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(names(table->getUnregisteredList()), (std::vector<std::string>{"Own"}));
}

TEST_F(ObjectRegistrationTest, EntriesMoveWithinTheirListAndTheMenusRemoveThem)
{
    RegistrationListView* list = table->getReferenceList();
    // Empties the list first, so that each case starts from A to E whatever the case before it
    // left behind.
    auto fill = [&] {
        list->deleteAll();
        for (const char* n : {"A", "B", "C", "D", "E"})
            ASSERT_TRUE(copyEntityToRegTable(reference, list, point(reference, {0, 0, 0}, n)));
    };
    struct MoveCase {
        int dragged;
        int target;  // -1: empty space
        std::vector<std::string> order;
    };
    // An entry dropped on another lands directly behind it: A on C gives B C A D E, and E on B
    // gives A B E C D. Dropped on empty space it goes to the end, and dropped on itself it changes
    // nothing.
    const MoveCase cases[] = {
        {0, 2, {"B", "C", "A", "D", "E"}},
        {4, 1, {"A", "B", "E", "C", "D"}},
        {1, -1, {"A", "C", "D", "E", "B"}},
        {2, 2, {"A", "B", "C", "D", "E"}},
    };
    for (const MoveCase& c : cases) {
        fill();
        // Taken before the move, so that both indices of the case refer to the original order.
        const auto entries = list->getEntries();
        RegistrationEntity* target = c.target >= 0 ? entries[static_cast<std::size_t>(c.target)] : nullptr;
        // The call reports success even for an entry dropped on itself.
        EXPECT_TRUE(listEntityHooks().moveEntityWithinRegTable(list, entries[static_cast<std::size_t>(c.dragged)],
                                                               target));
        EXPECT_EQ(names(list), c.order);
        EXPECT_EQ(rows(list), c.order);
    }
    // Without a dragged entry there is nothing to move, and the call returns false.
    EXPECT_FALSE(moveEntityWithinRegTable(list, nullptr, nullptr));

    // "&Remove" on an entry, "&Remove All" on one list's background.
    fill();
    ASSERT_TRUE(copyEntityToRegTable(viewpoint, table->getUnregisteredList(), point(viewpoint, {0, 0, 0}, "U")));
    // Menu 0 belongs to a list's background and menu 1 to an entry, while 2 gives null.
    ASSERT_NE(getRegistrationMenu(1), nullptr);
    EXPECT_EQ(getRegistrationMenu(0)->front().text, "&Remove All");
    EXPECT_EQ(getRegistrationMenu(1)->front().text, "&Remove");
    EXPECT_EQ(getRegistrationMenu(2), nullptr);
    EXPECT_EQ(linkCallRegTable(list, list->getEntries()[1], 0, 0), 1);
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_EQ(rows(list), (std::vector<std::string>{"A", "C", "D", "E"}));
    EXPECT_EQ(linkCallRegTable(list, list->getEntries()[0], 0, 5), 1);  // unknown entry: nothing
    EXPECT_EQ(list->count(), 4);
    // A null entry means the background was clicked, so the first entry of that menu empties the
    // whole list. The other list keeps its one object.
    EXPECT_EQ(linkCallRegTable(list, nullptr, 0, 0), 1);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->getListView()->topLevelItemCount(), 0);
    EXPECT_EQ(table->getUnregisteredList()->count(), 1);
    // The result is 1 for a call with a list, even if the entry is unknown, and -1 when there is
    // no list.
    EXPECT_EQ(linkCallRegTable(nullptr, nullptr, 0, 0), -1);
}

TEST_F(ObjectRegistrationTest, PickingAddsPairsUntilEsc)
{
    PointObject* mine = point(viewpoint, {1, 0, 0}, "Mine");
    PipeObject* myPipe = pipe(viewpoint, {0, 0, 0}, {0, 0, 2}, "My pipe");
    PointObject* theirs = point(reference, {1, 0, 0}, "Theirs");
    PointObject* stray = point(reference, {5, 0, 0}, "Stray");
    objectPickFunction() = scriptedPick;
    // A reference object picked first; then a pair, with a pick of the
    // viewpoint's own point as its reference in between; then a pipe
    // whose reference pick ends with Esc.
    picks() = {{stray, -1}, {mine, -1}, {mine, ArPOINT}, {theirs, ArPOINT}, {myPipe, -1}};
    // The stray is refused and the first prompt is repeated. Mine is accepted, refused as its own
    // reference, and then paired with Theirs. My pipe opens a third round, which the exhausted
    // script ends with Esc.
    EXPECT_TRUE(table->addMatchings());
    // The first pick of a pair is asked for with -1 and takes a point as well as a pipe. The
    // reference is then asked for with the type of the object just picked, and a refused pick
    // repeats the same question.
    EXPECT_EQ(askedTypes(), (std::vector<int>{-1, -1, ArPOINT, ArPOINT, -1, ArPIPE}));
    // A pair enters the lists only when both halves are known, so the pipe whose reference was
    // never picked is in neither list and the counts stay equal.
    EXPECT_EQ(names(table->getUnregisteredList()), (std::vector<std::string>{"Mine"}));
    EXPECT_EQ(names(table->getReferenceList()), (std::vector<std::string>{"Theirs"}));
    EXPECT_EQ(rows(table->getReferenceList()), (std::vector<std::string>{"Theirs"}));
    EXPECT_EQ(shown(), (Messages{{"Object must be from the Viewpoint\nyou want to register!\nPlease try again.", 0},
                                 {"The reference object must not be from\nthe Viewpoint being registered!\nPlease "
                                  "try again.",
                                  0}}));
    // Esc at the reference prompt: the pipe is no longer highlighted; the
    // last whole pair stays highlighted.
    EXPECT_FALSE(myPipe->isHighlighted());
    EXPECT_TRUE(theirs->isHighlighted());
    EXPECT_NE(statusText().find("Done."), std::string::npos);

    // Esc at the first prompt; with no pick installed every pick is Esc.
    objectPickFunction() = nullptr;
    // Ending with Esc counts as a normal end, so the result is true and the pair found before
    // stays.
    EXPECT_TRUE(table->addMatchings());
    EXPECT_NE(statusText().find("Selecting registration correspondences: done."), std::string::npos);
    EXPECT_EQ(table->getReferenceList()->count(), 1);
}

TEST_F(ObjectRegistrationTest, ObjectsAndViewpointsThatGoAwayLeaveTheTable)
{
    PointObject* gone = point(reference, {1, 0, 0}, "Gone");
    dropPair(point(viewpoint, {1, 0, 0}, "A"), gone);
    dropPair(point(viewpoint, {2, 0, 0}, "B"), point(reference, {2, 0, 0}, "B"));
    // The object is deleted directly, without a call to the table. Its entry and its row have to
    // disappear on their own, or the list would keep a pointer to freed memory.
    delete gone;
    EXPECT_EQ(names(table->getReferenceList()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(rows(table->getReferenceList()), (std::vector<std::string>{"B"}));

    // The viewpoint goes, with its objects: the window is hidden and the
    // table works on no viewpoint.
    delete viewpoint;
    // The fixture's own pointer is cleared as well, since local() compares nodes with it when the
    // last point is made below.
    viewpoint = nullptr;
    EXPECT_EQ(table->getParentNode(), nullptr);
    EXPECT_FALSE(registrationTablePopUp(*table)->getFrame()->isVisible());
    EXPECT_EQ(table->getUnregisteredList()->count(), 0);
    // With no viewpoint to work on each action returns false.
    EXPECT_FALSE(table->addMatchings());
    EXPECT_FALSE(table->unregisterObjects());
    EXPECT_FALSE(table->registerObjects());
    // The point belongs to the reference viewpoint, and with no viewpoint being registered the
    // unregistered list has no host node to accept it for.
    EXPECT_FALSE(copyEntityToRegTable(reference, table->getUnregisteredList(), point(reference, {0, 0, 0}, "X")));
}

}  // namespace
